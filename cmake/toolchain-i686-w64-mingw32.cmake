# Cross build for 32-bit Windows, the tool's real platform, with Debian's mingw-w64 compiler:
#   cmake -S . -B build-windows/i686 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-i686-w64-mingw32.cmake
# scripts/build-windows.sh does this, with the Boost sources that the build needs.

set(mingw_target i686-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR x86)
# ctest runs the Windows test programs under 32-bit Wine (scripts/test-windows.sh prepares it).
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-toolchain.cmake)
