# Front door: `make run` builds the portable folder and starts KELDA from it, `make test`
# builds and runs every test. Each target first installs the Debian packages it needs
# (Debian 12, as root).

BUILD_DIR ?= build
JOBS ?= $(shell nproc)

PACKAGES_BUILD := qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite cmake ninja-build g++ \
                  tango-icon-theme fonts-arphic-uming fonts-wqy-microhei
# The find's pinyin table is compiled from the Unihan readings.
PACKAGES_FIND := unicode-data bzip2
# The global hotkey grabs its key under X11 through xcb.
PACKAGES_HOTKEY := libxcb1-dev
# Translations (Qt's own Chinese texts, lupdate/lrelease and their CMake functions) and the
# SVG renderer that draws the pictures at twice their size.
PACKAGES_L10N := qt6-translations-l10n qt6-l10n-tools qt6-tools-dev librsvg2-bin
PACKAGES_TEST := xvfb xauth xdotool trayer imagemagick
# The end-to-end test's window manager (minimising needs one) and xwininfo/xprop.
PACKAGES_TEST += openbox x11-utils
PACKAGES_BENCH := libbenchmark-dev libsqlite3-dev time
PACKAGES_FUZZ := clang libclang-rt-14-dev llvm
PACKAGES_WINCHECK := g++ g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 wine wine64
# The Windows program: Qt and SQLite built from Debian's source packages (apt-get source
# unpacks with dpkg-source; SQLite's amalgamation is made with tclsh) by the posix-thread
# mingw-w64 compilers, then the folder and its zip.
PACKAGES_WINDOWS := g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix \
                    binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev dpkg-dev tcl make zip
# Its checks: the Qt Test suite and the real program under wine on a virtual display with a
# window manager (wine draws its own tray window); python3 changes the list as Linux would.
PACKAGES_WINDOWS_CHECK := wine wine64 xvfb xauth xdotool x11-utils imagemagick openbox python3
# The portable folder: the plug-ins it carries (Qt's Chinese translation comes with
# PACKAGES_L10N, which deps-build installs first), readelf and strip, and what Qt Core without
# ICU is built with (its Debian source, fetched with apt-get source, and Debian's own
# libraries for Core).
PACKAGES_PORTABLE := qt6-wayland qt6-gtk-platformtheme qt6-xdgdesktopportal-platformtheme \
                     libqt6svg6 binutils dpkg-dev libglib2.0-dev libb2-dev libzstd-dev \
                     libdouble-conversion-dev libpcre2-dev zlib1g-dev
# Its check: a minimal Debian root, a virtual display, screenshots, the tables of a list.
PACKAGES_PORTABLE_CHECK := mmdebstrap xvfb xdotool x11-utils imagemagick desktop-file-utils \
                           sqlite3

# The user's build: Release, no tests, no warnings as errors (a newer compiler's new warning
# must not stop it). The folder's data/ holds the user's list and survives every target.
# CI sets RELEASE_DIR=$(BUILD_DIR): the test build has the same Release flags, so its program
# goes into the folder instead of a second build of it.
RELEASE_DIR ?= $(BUILD_DIR)-release
DIST_DIR := dist/KELDA

.PHONY: run test bench bench-build bench-portable configure build deps-build deps-test deps-bench format clean
.PHONY: asan fuzz deps-fuzz
.PHONY: wincheck deps-wincheck
.PHONY: windows windows-check bench-windows deps-windows deps-windows-check
.PHONY: portable portable-check deps-portable deps-portable-check keep-old-data

define install_missing
	@missing=""; for p in $(1); do dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $$missing; \
	fi
endef

deps-build:
	$(call install_missing,$(PACKAGES_BUILD) $(PACKAGES_L10N) $(PACKAGES_FIND) $(PACKAGES_HOTKEY))

deps-test: deps-build
	$(call install_missing,$(PACKAGES_TEST))

deps-bench: deps-build
	$(call install_missing,$(PACKAGES_BENCH))

deps-fuzz: deps-build
	$(call install_missing,$(PACKAGES_FUZZ))

deps-wincheck:
	$(call install_missing,$(PACKAGES_WINCHECK))

deps-windows: deps-build
	$(call install_missing,$(PACKAGES_WINDOWS))

deps-windows-check: deps-windows
	$(call install_missing,$(PACKAGES_WINDOWS_CHECK))

deps-portable: deps-build
	$(call install_missing,$(PACKAGES_PORTABLE))

deps-portable-check: deps-portable
	$(call install_missing,$(PACKAGES_PORTABLE_CHECK))

# The host build with the tests, warnings as errors; wincheck takes its icon from it too.
configure: deps-build
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DKELDA_TESTS=ON -DKELDA_WERROR=ON

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# An older `make run` kept the list in $(BUILD_DIR)/app/data: it moves to the portable folder,
# and is never deleted when both exist.
keep-old-data:
	@if [ -d $(BUILD_DIR)/app/data ]; then \
	  if [ -e $(DIST_DIR)/data ]; then \
	    echo "Both $(BUILD_DIR)/app/data and $(DIST_DIR)/data exist: keep one, move the other away"; \
	    exit 1; \
	  fi; \
	  mkdir -p $(DIST_DIR) && mv $(BUILD_DIR)/app/data $(DIST_DIR)/data && \
	  echo "Moved the list from $(BUILD_DIR)/app/data to $(DIST_DIR)/data"; \
	fi

# dist/KELDA/ is the folder a user copies to a stick; `make run` starts KELDA from there.
portable: deps-portable keep-old-data
	if [ "$(RELEASE_DIR)" = "$(BUILD_DIR)" ]; then $(MAKE) configure; else \
	  cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DKELDA_TESTS=OFF \
	        -DKELDA_WERROR=OFF; fi
	cmake --build $(RELEASE_DIR) -j $(JOBS) --target kelda
	core=$$(resources/portable/build-qt-core.sh) && \
	resources/portable/make_portable.sh $(RELEASE_DIR)/app/kelda $(DIST_DIR) "$$core"

run: portable
	$(DIST_DIR)/kelda

# The portable folder starts and draws Chinese in a minimal Debian root without Qt and
# without CJK fonts (made once and kept in $(RELEASE_DIR)/portable-check).
portable-check: portable deps-portable-check
	tests/portable/run_portable_check.sh $(DIST_DIR) $(RELEASE_DIR)/portable-check

test: deps-test deps-bench build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

# Release build of the benchmark alone (it reuses the test fixtures, so no other test is built).
bench-build: deps-bench
	cmake -S . -B $(BUILD_DIR)-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKELDA_TESTS=ON -DKELDA_BENCH=ON
	cmake --build $(BUILD_DIR)-bench -j $(JOBS) --target kelda_bench

bench: bench-build
	$(BUILD_DIR)-bench/bench/kelda_bench

# The start-up figures with KELDA started from the portable folder.
bench-portable: bench-build portable
	KELDA_BENCH_PORTABLE_DIR=$(CURDIR)/$(DIST_DIR) $(BUILD_DIR)-bench/bench/kelda_bench \
	    --benchmark_filter=start_up

# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer (gcc): any
# report fails the test it occurs in. Suppressions, each explained, are in tests/sanitizers/.
SANITIZE_FLAGS := -O1 -fsanitize=address,undefined -fno-sanitize-recover=undefined \
                  -fno-omit-frame-pointer
SUPPRESSIONS := $(CURDIR)/tests/sanitizers
SANITIZER_ENV := \
  ASAN_OPTIONS=detect_leaks=1:check_initialization_order=1:strict_string_checks=1:suppressions=$(SUPPRESSIONS)/asan.supp \
  LSAN_OPTIONS=suppressions=$(SUPPRESSIONS)/lsan.supp:print_suppressions=0 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

asan: deps-test
	cmake -S . -B $(BUILD_DIR)-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKELDA_TESTS=ON \
	      -DKELDA_WERROR=ON "-DCMAKE_CXX_FLAGS=$(SANITIZE_FLAGS)" \
	      "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined"
	cmake --build $(BUILD_DIR)-asan -j $(JOBS)
	cd $(BUILD_DIR)-asan && $(SANITIZER_ENV) ctest --output-on-failure -j $(JOBS)

# libFuzzer (clang): each target runs FUZZ_SECONDS on its seeds and kept crash inputs in
# tests/fuzz/<target>/; a crash input is written to $(BUILD_DIR)-fuzz/crashes/.
FUZZ_SECONDS ?= 60
FUZZ_TARGETS := fuzz_paths fuzz_pe_icon fuzz_ficon fuzz_import
FUZZ_FLAGS := -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined \
              -fno-omit-frame-pointer

fuzz: deps-fuzz
	cmake -S . -B $(BUILD_DIR)-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DKELDA_TESTS=OFF -DKELDA_FUZZ=ON \
	      "-DCMAKE_CXX_FLAGS=$(FUZZ_FLAGS)"
	cmake --build $(BUILD_DIR)-fuzz -j $(JOBS) --target $(FUZZ_TARGETS)
	@mkdir -p $(BUILD_DIR)-fuzz/crashes
	@for target in $(FUZZ_TARGETS); do \
	  mkdir -p $(BUILD_DIR)-fuzz/corpus/$$target; \
	  log=$(BUILD_DIR)-fuzz/$$target.log; \
	  echo "Fuzzing $$target for $(FUZZ_SECONDS) s (log: $$log)"; \
	  if ! $(BUILD_DIR)-fuzz/tests/fuzz/$$target -max_total_time=$(FUZZ_SECONDS) -timeout=10 \
	       -rss_limit_mb=2048 -print_final_stats=1 \
	       -artifact_prefix=$(BUILD_DIR)-fuzz/crashes/$$target- \
	       $(BUILD_DIR)-fuzz/corpus/$$target tests/fuzz/$$target >$$log 2>&1; then \
	    tail -n 60 $$log; exit 1; \
	  fi; \
	  grep -E '^stat::number_of_executed_units|^Done' $$log || true; \
	done

# The Win32 half of the platform layer, cross-compiled with mingw-w64 and checked against the
# real Win32 calls under wine, in a throwaway wine prefix inside $(BUILD_DIR)/wincheck. The
# application icon for the resources is made by the host build first.
wincheck: deps-wincheck configure
	cmake --build $(BUILD_DIR) --target kelda_app_icon
	tests/win32/wincheck.sh $(BUILD_DIR)/wincheck $(BUILD_DIR)/core/generated/kelda.ico

# The Windows program, cross-built against a Qt for Windows made once from Debian's source
# (resources/windows/build-qt-windows.sh, kept in /var/cache/kelda). The tools the build runs
# (packers, icon maker) come from the native build. dist/KELDA-windows/ is the folder a
# Windows user copies to a stick, dist/KELDA-windows.zip the same as one file. Its tests are
# built in the same folder, so the checks reuse the program's objects.
WIN_BUILD_DIR := $(BUILD_DIR)-windows
WIN_DIST_DIR := dist/KELDA-windows
WIN_HOST_TOOLS := kelda_pack_pinyin kelda_pack_pictures kelda_make_app_icon

windows: deps-windows configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target $(WIN_HOST_TOOLS)
	resources/windows/build-qt-windows.sh >/dev/null
	qt=$$(resources/windows/build-qt-windows.sh --prefix) && \
	cmake -S . -B $(WIN_BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DKELDA_TESTS=ON \
	      -DKELDA_WERROR=ON -DCMAKE_TOOLCHAIN_FILE=$$qt/lib/cmake/Qt6/qt.toolchain.cmake \
	      -DQT_CHAINLOAD_TOOLCHAIN_FILE=$(CURDIR)/resources/windows/mingw-toolchain.cmake \
	      -DKELDA_HOST_TOOLS_DIR=$(CURDIR)/$(BUILD_DIR)/core
	cmake --build $(WIN_BUILD_DIR) -j $(JOBS) --target kelda
	resources/windows/make_windows_folder.sh $(WIN_BUILD_DIR)/app/kelda.exe \
	    $$(resources/windows/build-qt-windows.sh --prefix) $(WIN_DIST_DIR)

# The Qt Test suite built for Windows and run under wine, then the folder end to end under
# wine on a virtual display (screenshots in $(WIN_BUILD_DIR)/shots/).
windows-check: windows deps-windows-check
	cmake --build $(WIN_BUILD_DIR) -j $(JOBS)
	tests/win32/run_wine_suite.sh $(WIN_BUILD_DIR) $$(resources/windows/build-qt-windows.sh --prefix)
	tests/win32/run_wine_e2e.sh $(WIN_DIST_DIR) $(WIN_BUILD_DIR)

# The Windows start-up figure under wine (bench/README.md).
bench-windows: windows-check
	bench/wine_startup.sh $(WIN_DIST_DIR) $(WIN_BUILD_DIR)

format:
	find app core ui tests bench -name '*.cpp' -o -name '*.h' | xargs clang-format -i

# Build folders and the portable folder's program files go; its data/ stays.
clean: keep-old-data
	rm -rf $(BUILD_DIR) $(BUILD_DIR)-bench $(BUILD_DIR)-asan $(BUILD_DIR)-fuzz $(RELEASE_DIR) \
	       $(WIN_BUILD_DIR)
	[ ! -d $(DIST_DIR) ] || find $(DIST_DIR) -mindepth 1 -maxdepth 1 ! -name data -exec rm -rf {} +
