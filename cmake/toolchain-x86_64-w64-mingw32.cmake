# Cross build for 64-bit Windows with Debian's mingw-w64 compiler:
#   cmake -S . -B build-windows/x86_64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-x86_64-w64-mingw32.cmake
# scripts/build-windows.sh does this, with the Boost sources that the build needs.

set(mingw_target x86_64-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
# ctest runs the Windows test programs under 64-bit Wine (scripts/test-windows.sh prepares it).
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-toolchain.cmake)
