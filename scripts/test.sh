#!/usr/bin/env bash
# Installs what is missing, builds the tool and its tests, and runs the whole suite.
#   scripts/test.sh                 the build in build/
#   BUILD_DIR=dir scripts/test.sh -DBLOCKCODEC_SANITIZE=ON   another tree, other CMake options
set -euo pipefail
source "$(dirname "$0")/setup.sh"

build_dir=${BUILD_DIR:-$BLOCKCODEC_ROOT/build}
blockcodec_install_build_tools
blockcodec_build "$build_dir" "$@"
ctest --test-dir "$build_dir" --output-on-failure --parallel "$(nproc)"
