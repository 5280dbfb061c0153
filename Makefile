# Front door to the CMake build.
#   make build        release build into build/ (executables in build/bin/)
#   make test         install what is missing, check the code's format, build,
#                     run every test, then again
#                     under AddressSanitizer + UndefinedBehaviorSanitizer, the
#                     picture and player tests under ThreadSanitizer, then a
#                     short smoke run of every fuzz target
#   make play         play the demo presentation (make play FILE=path for another)
#   make tsan         the picture and player tests under ThreadSanitizer (the
#                     decode-ahead worker runs beside the show), in build-tsan/
#   make format       apply .clang-format to every C/C++ file; make format-check
#                     (part of make test) fails when a file differs from it
#   make bench        build and run the benchmarks
#   make fuzz         long fuzzing run (FUZZ_SECONDS per target, default 3600)
#   make install      build and install under PREFIX (default /usr/local);
#                     DESTDIR=dir stages the installation there
#   make package      build the Debian package (build/lumora_*.deb)

JOBS        ?= $(shell nproc)
BUILD       ?= build
ASAN_BUILD  ?= build-asan
FUZZ_BUILD  ?= build-fuzz
BENCH_BUILD ?= build-bench
TSAN_BUILD  ?= build-tsan
TSAN_TESTS  ?= platform_core_tests test_slideobjects_show test_player
FILE        ?= examples/demo/demo.lmo
FUZZ_SMOKE_SECONDS ?= 5
FUZZ_SECONDS ?= 3600
PREFIX      ?= /usr/local
WERROR      ?= $(if $(CI),ON,OFF)

export LSAN_OPTIONS := suppressions=$(CURDIR)/scripts/lsan.supp:print_suppressions=0
# The modules loaded on first use (lmo-video.so, lmo-magick.so) carry their own
# copy of our static libraries, bound to the program's by symbol interposition,
# so AddressSanitizer sees each of those globals registered twice; level 1
# still reports two definitions of one name whose sizes differ.
export ASAN_OPTIONS := detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_odr_violation=1
export UBSAN_OPTIONS := print_stacktrace=1:halt_on_error=1

FORMAT_FILES = git ls-files -z '*.cpp' '*.h' '*.c'

.PHONY: deps build test format format-check test-release test-asan tsan fuzz-smoke fuzz play bench clean install package

deps:
	@scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DLMO_WERROR=$(WERROR)
	cmake --build $(BUILD) -j$(JOBS)

test-release: build
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS) --timeout 300

test-asan: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLMO_SANITIZE=ON -DLMO_WERROR=$(WERROR)
	cmake --build $(ASAN_BUILD) -j$(JOBS)
	cd $(ASAN_BUILD) && ctest --output-on-failure -j$(JOBS) --timeout 600

# The flags go in through CMAKE_CXX_FLAGS, so the compiler cache is shared with
# other ThreadSanitizer builds made the same way.
tsan: deps
	cmake -S . -B $(TSAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLMO_WERROR=$(WERROR) \
	  -DCMAKE_CXX_FLAGS="-fsanitize=thread -fno-omit-frame-pointer" -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread
	cmake --build $(TSAN_BUILD) -j$(JOBS) --target $(TSAN_TESTS)
	@cd $(TSAN_BUILD)/tests && for t in $(TSAN_TESTS); do \
	  echo "== $$t under ThreadSanitizer"; \
	  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$(CURDIR)/scripts/tsan.supp" LMO_DATA_DIR=$(abspath $(TSAN_BUILD))/bin/Data \
	    ./$$t --gtest_brief=1 || exit 1; \
	done

fuzz-build: deps
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLMO_FUZZ=ON -DLMO_TESTS=OFF \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
	cmake --build $(FUZZ_BUILD) -j$(JOBS) --target lmo_fuzzers

fuzz-smoke: fuzz-build
	scripts/run-fuzzers.sh $(FUZZ_BUILD)/fuzz $(FUZZ_SMOKE_SECONDS) --smoke

fuzz: fuzz-build
	scripts/run-fuzzers.sh $(FUZZ_BUILD)/fuzz $(FUZZ_SECONDS)

format: deps
	$(FORMAT_FILES) | xargs -0 clang-format -i --style=file

format-check: deps
	$(FORMAT_FILES) | xargs -0 clang-format --dry-run --Werror --style=file

test: format-check test-release test-asan tsan fuzz-smoke

# FILE may hold blanks; the player answers only with a message box when the
# file is missing, so that is checked here to make make fail too.
play: build
	@test -f "$(FILE)" || { echo "make play: no presentation file \"$(FILE)\"" >&2; exit 1; }
	"$(BUILD)/bin/lmoplayer" "$(FILE)"

install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

package: build
	cd $(BUILD) && cpack -G DEB

bench: deps
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DLMO_BENCH=ON -DLMO_TESTS=OFF
	cmake --build $(BENCH_BUILD) -j$(JOBS)
	@for b in $(BENCH_BUILD)/bench/bench_*; do \
	  if [ -f "$$b" ] && [ -x "$$b" ]; then "$$b" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true || exit 1; fi; \
	done
	bench/transitions/xfade-anchor.sh
	bench/video/mpv-anchor.sh $(BENCH_BUILD)/bench
	cmake --build $(BENCH_BUILD) -j$(JOBS) --target lmotool
	bench/export/export-anchor.sh $(BENCH_BUILD)/bin/lmotool
	cmake --build $(BENCH_BUILD) -j$(JOBS) --target lmoplayer screen-probe
	bench/onscreen/onscreen-anchor.sh $(BENCH_BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(BENCH_BUILD)
