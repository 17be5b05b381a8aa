# Cross build for 64-bit Windows with Debian's mingw-w64 toolchain:
#   cmake -S . -B build-windows -G Ninja \
#         -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake \
#         -DKORVANE_QT_WINDOWS=$(tools/build-qt-windows.sh)    (or -DKORVANE_GUI=OFF)
# The POSIX-threads variant of g++ is the one whose libstdc++ has the C++23
# library (std::expected, std::jthread...). Programs are linked statically
# against libgcc and libstdc++, so an .exe needs only the system's DLLs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KORVANE_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KORVANE_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KORVANE_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${KORVANE_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${KORVANE_MINGW_TRIPLET})
# The static Qt for the window (tools/build-qt-windows.sh prints its folder);
# its moc, rcc and uic are the Linux Qt's of the same version.
if(KORVANE_QT_WINDOWS)
  list(APPEND CMAKE_FIND_ROOT_PATH ${KORVANE_QT_WINDOWS})
  set(QT_HOST_PATH /usr CACHE PATH "Qt for the build machine")
  set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "Its CMake packages")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Windows 7 is the oldest system whose API the platform files use.
add_compile_definitions(_WIN32_WINNT=0x0601 WINVER=0x0601 UNICODE _UNICODE)
# <windows.h> without its rarely used parts and without the min and max
# macros that break std::min and std::max.
add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX)
# mingw-w64 declares the reentrant time functions (localtime_r, gmtime_r) of
# POSIX only when asked to.
add_compile_definitions(_POSIX_THREAD_SAFE_FUNCTIONS=200112L)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Tests and test discovery run the .exe files under wine, with a wine prefix
# of the build tree's own (made on first start) and wine's chatter off.
find_program(KORVANE_WINE64 NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
if(NOT KORVANE_WINE64)
  find_program(KORVANE_WINE64 NAMES wine64 wine)
endif()
if(KORVANE_WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR
      env WINEPREFIX=${CMAKE_BINARY_DIR}/wine WINEDEBUG=-all ${KORVANE_WINE64})
endif()
# Discovering the tests needs wine; do it when the tests run, not at build
# time, so that building never waits on wine.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
