# Installation (make install, PREFIX and DESTDIR) and the Debian package
# (make package). The data folder goes to share/lumora/Data, which the
# programs find from their own folder as ../share/lumora/Data, and the
# modules to lib/lumora (../lib/lumora): bin/, lib/ and share/ are fixed here
# so that those relations always hold.
set(LMO_APP_ID org.lumora.lmoplayer)
set(LMO_DATA_DEST share/lumora)

install(TARGETS lmoplayer lmotool RUNTIME DESTINATION bin)
# The modules loaded on first use (video, the mixer, the long tail of picture
# formats):
# the programs look for them in ../lib/lumora from their own folder.
install(TARGETS lmo_video_module lmo_magick_module lmo_mixer_module LIBRARY DESTINATION lib/lumora)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/Data/ DESTINATION ${LMO_DATA_DEST}/Data)

# The demo presentation with its media beside it, as the build writes it.
set(LMO_DEMO_DIR ${CMAKE_SOURCE_DIR}/examples/demo)
install(DIRECTORY ${LMO_DEMO_DIR}/ DESTINATION ${LMO_DATA_DEST}/demo
  PATTERN "media" EXCLUDE
  PATTERN "demo.json" EXCLUDE)

# Desktop integration: menu entry, file type, icon, AppStream metainfo, man
# pages, bash completion.
set(LMO_PACKAGING ${CMAKE_SOURCE_DIR}/packaging)
configure_file(${LMO_PACKAGING}/${LMO_APP_ID}.metainfo.xml ${CMAKE_BINARY_DIR}/packaging/${LMO_APP_ID}.metainfo.xml @ONLY)
configure_file(${LMO_PACKAGING}/man/lmoplayer.1 ${CMAKE_BINARY_DIR}/packaging/lmoplayer.1 @ONLY)
configure_file(${LMO_PACKAGING}/man/lmotool.1 ${CMAKE_BINARY_DIR}/packaging/lmotool.1 @ONLY)
install(FILES ${LMO_PACKAGING}/${LMO_APP_ID}.desktop DESTINATION share/applications)
install(FILES ${LMO_PACKAGING}/${LMO_APP_ID}.mime.xml DESTINATION share/mime/packages RENAME ${LMO_APP_ID}.xml)
install(DIRECTORY ${LMO_PACKAGING}/icons/hicolor DESTINATION share/icons)
install(FILES ${CMAKE_BINARY_DIR}/packaging/${LMO_APP_ID}.metainfo.xml DESTINATION share/metainfo)
install(FILES ${CMAKE_BINARY_DIR}/packaging/lmoplayer.1 ${CMAKE_BINARY_DIR}/packaging/lmotool.1
  DESTINATION share/man/man1)
install(FILES ${LMO_PACKAGING}/completion/lmotool DESTINATION share/bash-completion/completions)

# Installed straight onto this machine (no DESTDIR): bring the desktop's
# caches up to date so the file type and the menu entry work at once. A
# package leaves this to the triggers of the packages that own the caches.
install(CODE [[
  if("$ENV{DESTDIR}" STREQUAL "")
    find_program(LMO_UPDATE_MIME update-mime-database)
    find_program(LMO_UPDATE_DESKTOP update-desktop-database)
    if(LMO_UPDATE_MIME)
      execute_process(COMMAND ${LMO_UPDATE_MIME} "${CMAKE_INSTALL_PREFIX}/share/mime")
    endif()
    if(LMO_UPDATE_DESKTOP)
      execute_process(COMMAND ${LMO_UPDATE_DESKTOP} "${CMAKE_INSTALL_PREFIX}/share/applications")
    endif()
  endif()
]])

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lumora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Lumora")
set(CPACK_PACKAGE_CONTACT "Lumora developers <lumora@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Lumora presentation player")
# The summary is the package's one-line synopsis; this is the long text.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "lmoplayer plays Lumora presentations (.lmo files) full-screen: slides of
pictures, texts, coloured rectangles, sounds and videos with tile, mask and
cross-fade transitions. lmotool inspects, checks, converts and renders them.")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The libraries the programs load, as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation2, timgm6mb-soundfont")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "zenity | kdialog")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)
