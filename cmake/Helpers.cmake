# lmo_add_test(NAME <name> SOURCES <files...> LIBS <libs...> [SERIAL])
# One GoogleTest executable per subsystem; its tests are registered with CTest
# when ctest runs (no test binary runs at build time). SERIAL: tests paced in
# real time, which ctest runs alone so that other tests do not slow them.
function(lmo_add_test)
  cmake_parse_arguments(T "SERIAL" "NAME" "SOURCES;LIBS" ${ARGN})
  set(T_SERIAL_PROPERTY)
  if(T_SERIAL)
    set(T_SERIAL_PROPERTY RUN_SERIAL TRUE)
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  add_dependencies(${T_NAME} lmo_modules)
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${T_NAME} PRIVATE
    LMO_SOURCE_DIR="${CMAKE_SOURCE_DIR}" LMO_CORPUS_DIR="${CMAKE_SOURCE_DIR}/../shared/corpus")
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  include(GoogleTest)
  gtest_discover_tests(${T_NAME} DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    PROPERTIES ENVIRONMENT "LMO_DATA_DIR=${CMAKE_BINARY_DIR}/bin/Data" ${T_SERIAL_PROPERTY})
endfunction()

# lmo_add_fuzzer(NAME <name> SOURCES <files...> LIBS <libs...>)
function(lmo_add_fuzzer)
  cmake_parse_arguments(F "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${F_NAME} ${F_SOURCES})
  add_dependencies(${F_NAME} lmo_modules)
  target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
  target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${F_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  add_dependencies(lmo_fuzzers ${F_NAME})
endfunction()

# lmo_add_bench(NAME <name> SOURCES <files...> LIBS <libs...>)
function(lmo_add_bench)
  cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${B_NAME} ${B_SOURCES})
  add_dependencies(${B_NAME} lmo_modules)
  target_link_libraries(${B_NAME} PRIVATE ${B_LIBS} benchmark::benchmark)
  set_target_properties(${B_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()

# Modules of our own that the programs load on first use (dlopen; see
# Platform/Core/Module.h). They are written beside the programs (bin/) and
# installed to lib/lumora; every executable depends on lmo_modules so that a
# program built alone finds them.
add_custom_target(lmo_modules)
# lmo_place_module(<target> <file name without .so>)
function(lmo_place_module TARGET NAME)
  set_target_properties(${TARGET} PROPERTIES PREFIX "" OUTPUT_NAME ${NAME}
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
  add_dependencies(lmo_modules ${TARGET})
endfunction()
