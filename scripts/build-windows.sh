#!/usr/bin/env bash
# Installs what is missing and cross-builds the tool for Windows with mingw-w64:
#   build-windows/i686/     32-bit, the tool's real platform
#   build-windows/x86_64/   64-bit
# each with blockcodec.exe, a release build without debug sections (they are kept apart in
# blockcodec.exe.debug), and the stand-in "Lunar Compress.dll" beside it.
set -euo pipefail
source "$(dirname "$0")/setup.sh"
source "$(dirname "$0")/windows-setup.sh"

# Debian ships no mingw build of Boost, so Boost.Program_options is compiled from the source
# package of the Boost whose headers are installed. Prints the folder of its src/*.cpp; the
# download and the unpacked sources are kept in the build tree and fetched only once.
blockcodec_boost_program_options_sources() {
    local boost_version
    boost_version=$(sed -nE 's/^#define BOOST_LIB_VERSION "([0-9]+)_([0-9]+)"/\1.\2/p' \
        /usr/include/boost/version.hpp)
    local package version
    read -r package version < <(dpkg-query -W -f='${source:Package} ${source:Version}\n' \
        "libboost-program-options$boost_version-dev")

    local folder=$BLOCKCODEC_WINDOWS_ROOT/boost
    local unpacked=$folder/$package-$version
    if [ ! -f "$unpacked/unpacked" ]; then
        mkdir -p "$folder/download"
        if ! compgen -G "$folder/download/${package}_*.orig.tar.*" >/dev/null; then
            echo "Fetching the source of $package $version..." >&2
            (cd "$folder/download" &&
                blockcodec_private_apt_get "$folder/apt" deb-src "" \
                    source --download-only "$package=$version")
        fi
        rm -rf "$unpacked"
        mkdir -p "$unpacked"
        tar -xf "$(compgen -G "$folder/download/${package}_*.orig.tar.*")" -C "$unpacked" \
            --strip-components=1 --wildcards '*/libs/program_options/src/*.cpp'
        touch "$unpacked/unpacked"
    fi
    echo "$unpacked/libs/program_options/src"
}

blockcodec_install_packages g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix \
    libboost-program-options-dev dpkg-dev xz-utils
boost_sources=$(blockcodec_boost_program_options_sources)

for architecture in i686 x86_64; do
    echo "Building for Windows on $architecture..." >&2
    blockcodec_build "$BLOCKCODEC_WINDOWS_ROOT/$architecture" \
        -DCMAKE_TOOLCHAIN_FILE="$BLOCKCODEC_ROOT/cmake/toolchain-$architecture-w64-mingw32.cmake" \
        -DBLOCKCODEC_BOOST_PROGRAM_OPTIONS_SOURCES="$boost_sources"
done
