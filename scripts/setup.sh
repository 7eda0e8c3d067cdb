# Sourced by the other scripts: installs what the build needs and configures and builds a tree.
# Needs root for the installs (apt-get), as on the project's machines.

BLOCKCODEC_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Installs the Debian packages named, those of them that are missing. A first argument
# --no-install-recommends is handed on to apt-get.
blockcodec_install_packages() {
    local options=()
    if [ "${1:-}" = --no-install-recommends ]; then
        options+=("$1")
        shift
    fi
    local missing=()
    local package
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
            missing+=("$package")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "Installing ${missing[*]}..." >&2
        apt-get update -qq >&2
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${options[@]}" "${missing[@]}" >&2
    fi
}

blockcodec_install_build_tools() {
    blockcodec_install_packages g++ cmake make libboost-program-options-dev libgtest-dev
}

# Configures (once) and builds the tree in $1, with any further CMake arguments.
blockcodec_build() {
    local build_dir=$1
    shift
    if [ ! -f "$build_dir/CMakeCache.txt" ]; then
        cmake -S "$BLOCKCODEC_ROOT" -B "$build_dir" "$@" >&2
    fi
    cmake --build "$build_dir" --parallel "$(nproc)" >&2
}
