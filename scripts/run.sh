#!/usr/bin/env bash
# Installs what is missing, builds the tool if needed, then runs build/blockcodec with the
# arguments given. Its exit status is the tool's.
set -euo pipefail
source "$(dirname "$0")/setup.sh"

blockcodec_install_build_tools
blockcodec_build "$BLOCKCODEC_ROOT/build"
exec "$BLOCKCODEC_ROOT/build/blockcodec" "$@"
