# Two entry points, both from a fresh Debian 12 machine as root:
#   make run    builds Korvane and starts it beside a sample table
#   make test   builds everything and runs every test
BUILD ?= build
SAMPLE_DIR ?= $(BUILD)/exemple
CMAKE_FLAGS ?=

.PHONY: run test setup build sanitize windows-packages windows test-windows clean

setup:
	bash tools/setup-debian.sh

build: setup
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)
	cmake --build $(BUILD)

run: build
	mkdir -p $(SAMPLE_DIR)
	$(BUILD)/tools/korvane-exemple $(SAMPLE_DIR)/ANNUAIRE.DBF
	cd $(SAMPLE_DIR) && $(abspath $(BUILD))/app/korvane

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $$(nproc)

# The engine, the walk and the command line under AddressSanitizer and
# UndefinedBehaviorSanitizer.
sanitize: setup
	cmake -S . -B $(BUILD)-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKORVANE_GUI=OFF -DKORVANE_SANITIZE=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD)-sanitize
	cd $(BUILD)-sanitize && ctest --output-on-failure -j $$(nproc)

# Korvane cross-built for 64-bit Windows: korvane.exe and korvane-cli.exe in
# $(BUILD)-windows/app and $(BUILD)-windows/cli, the installer and the zip in
# $(BUILD)-windows. The window links a static Qt built from Debian's sources
# of the installed Qt, once, into ~/.cache/korvane (tools/build-qt-windows.sh).
WINDOWS_PACKAGES = g++-mingw-w64-x86-64-posix googletest wine64 nsis zip dpkg-dev
windows-packages:
	bash tools/setup-debian.sh $(WINDOWS_PACKAGES)

windows: windows-packages
	qt=$$(bash tools/build-qt-windows.sh) && \
	cmake -S . -B $(BUILD)-windows -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake -DKORVANE_GUI=ON -DKORVANE_QT_WINDOWS=$$qt $(CMAKE_FLAGS)
	cmake --build $(BUILD)-windows

# Their tests, run under wine64.
test-windows: windows
	bash tools/test-windows.sh $(BUILD)-windows

clean:
	rm -rf $(BUILD) $(BUILD)-sanitize $(BUILD)-windows
