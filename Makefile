# make play  - installs what is missing, builds the game, its tools and the demo data, and starts the game
# make test  - installs what is missing, builds and runs every test: plain, under ASan+UBSan, and the fuzzers;
#              ends with the time each phase took
# make bench - builds and runs the benchmarks
# make contact-sheet - draws every generated level as a map and its start frame into build/contact-sheet
# make fuzz-long - runs the fuzzers for FUZZ_LONG_SECONDS (3600) each, keeping what they find

JOBS     ?= $(shell nproc)
FUZZ_SECONDS ?= 20
FUZZ_LONG_SECONDS ?= 3600
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1
export CCACHE_SLOPPINESS := time_macros
CMAKE_GEN := -G Ninja

.PHONY: all deps build build-asan build-fuzz test test-plain test-asan test-fuzz fuzz-long bench play contact-sheet clean

all: build

deps:
	@bash tools/install-deps.sh

# What each build and test step runs; make test runs them as its timed phases.
BUILD_PLAIN = cmake -S . -B build $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo && \
  cmake --build build -j $(JOBS)
# The sanitized build (clang) holds the fuzz targets too: they link the same instrumented libraries.
CONFIGURE_ASAN = cmake -S . -B build-asan $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DQEL_SANITIZE=ON -DQEL_FUZZ=ON \
  -DQEL_BENCH=OFF -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
BUILD_ASAN = $(CONFIGURE_ASAN) && cmake --build build-asan -j $(JOBS)
BUILD_FUZZ = $(CONFIGURE_ASAN) && cmake --build build-asan -j $(JOBS) --target QelFuzzers
RUN_PLAIN = ctest --test-dir build -j $(JOBS) --output-on-failure --timeout 300

build: deps
	$(BUILD_PLAIN)

build-asan: deps
	$(BUILD_ASAN)

build-fuzz: deps
	$(BUILD_FUZZ)

test-plain: build
	$(RUN_PLAIN)

# GCC 12's and clang 14's sanitizer runtimes take a dynamic TLS block that happens to start 16 bytes
# into a page for an old glibc's header and read the words before it, which crashes the leak checker
# now and then at exit (of processes that load the GL driver, mostly). Its __tls_get_addr hook is off.
SANITIZER_TLS_OPTIONS = intercept_tls_get_addr=0

RUN_ASAN = ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:$(SANITIZER_TLS_OPTIONS) LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:$(SANITIZER_TLS_OPTIONS) UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan -j $(JOBS) --output-on-failure --timeout 600
# The fuzz targets run all at once, each for FUZZ_SECONDS.
RUN_FUZZ = bash tools/run-fuzzers.sh build-asan $(FUZZ_SECONDS)

test-asan: build-asan
	$(RUN_ASAN)

test-fuzz: build-fuzz
	@$(RUN_FUZZ)

# The corpus each target grows stays in build-asan/fuzz-corpus, so the next long run goes on from it.
fuzz-long: build-fuzz
	@FUZZ_CORPUS=keep bash tools/run-fuzzers.sh build-asan $(FUZZ_LONG_SECONDS)

# The demo data is made by tools built with each compiler; both must make the same bytes (a value
# drawn in a call's arguments, whose order is the compiler's, once made them differ).
SAME_DATA = diff -rq --exclude=Pelamira --exclude=VQEditor build/game build-asan/game

# The phases of test-plain, test-asan and test-fuzz in turn, each timed; the times are printed at
# the end, also when a phase fails (the run stops there).
test: deps
	@bash tools/time-phases.sh \
	  "plain build" '$(BUILD_PLAIN)' "plain suite" '$(RUN_PLAIN)' \
	  "sanitizer build" '$(BUILD_ASAN)' "same data from both builds" '$(SAME_DATA)' \
	  "sanitizer suite" '$(RUN_ASAN)' \
	  "fuzz run" '$(RUN_FUZZ)'

bench: build
	@bash tools/run-benchmarks.sh build

# The game starts in its own folder, where it finds "Config.cfg" and its data; only the game, the
# tools that make the data and the data are built, no test or benchmark. Without a display
# (and without SDL_VIDEODRIVER set to a headless driver) it would only fail after the build, so that
# is checked first; the README says how to run it headless. PLAY_ARGS go to the game, e.g.
# "-level Data/Levels/Level03.vql"; without them it goes on with the player's story level (there is
# no menu yet to choose one from).
PLAY_ARGS ?=
play: deps
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ] && [ -z "$$SDL_VIDEODRIVER" ]; then \
	  echo "make play: no display to open the game's window on (DISPLAY and WAYLAND_DISPLAY are not set)." >&2; \
	  echo "To run the game without a display, see \"Running headless\" in README.md, e.g." >&2; \
	  echo "  make build && cd build/game && SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ./Pelamira" >&2; \
	  exit 1; \
	fi
	cmake -S . -B build $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build build -j $(JOBS) --target Pelamira PelamiraData
	cd build/game && ./Pelamira $(PLAY_ARGS)

# Every generated level as a map and as the frame of its start, in build/contact-sheet (README,
# "Looking at the levels").
contact-sheet: build
	cd build && SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=offscreen ./tools/ContactSheet --data game --out contact-sheet
	cd build && QEL_CONTACT_SHEET_DIR=$(CURDIR)/build/contact-sheet SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \
	  LP_NUM_THREADS=0 ./tests/GameTests --gtest_filter='DemoLevelLookGlTest.*'

clean:
	rm -rf build build-asan
