#!/usr/bin/env bash
# Builds both Windows trees and tests them under Wine:
#   - that each blockcodec.exe is a console program importing only Windows' own DLLs, shipped
#     without debug sections, and that the stand-in "Lunar Compress.dll" exports the 26 plain
#     names;
#   - the Windows test programs (tests/windows), inside Wine;
#   - the end-to-end suites of the Linux build, the same cases and expected texts, against each
#     Windows exe: x86_64 under 64-bit Wine, i686 under 32-bit Wine. The runs have a mount
#     namespace of their own, with a small tmpfs as drive S: for the write-failure cases, and an
#     empty folder as drive R: for a tool at the root of a drive.
#
#   scripts/test-windows.sh                       the Linux tree in build/
#   LINUX_BUILD_DIR=dir scripts/test-windows.sh   another Linux tree
#
# Where the kernel does not run 32-bit x86 code, qemu-i386 is registered with binfmt_misc for
# it: in a private binfmt_misc of a user namespace, which leaves the machine as it was
# (BLOCKCODEC_BINFMT=private), else in the machine's own (BLOCKCODEC_BINFMT=machine); by
# default the first that works, and with BLOCKCODEC_BINFMT=none in neither. Where 32-bit code
# still cannot run, the i686 runs are skipped with a note, except in CI (CI set), which fails.
set -euo pipefail
source "$(dirname "$0")/setup.sh"
source "$(dirname "$0")/windows-setup.sh"

architectures=(x86_64 i686)
linux_build=${LINUX_BUILD_DIR:-$BLOCKCODEC_ROOT/build}
wine_folder=$BLOCKCODEC_WINDOWS_ROOT/wine

# --- The builds and their binaries -------------------------------------------------------------

pe_format() { objdump -p "$1" | sed -nE 's/.*file format (.*)$/\1/p'; }
pe_imports() { objdump -p "$1" | sed -nE 's/^\s*DLL Name: (.*)$/\1/p' | LC_ALL=C sort -u; }
pe_exports() {
    objdump -p "$1" | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' |
        sed -nE 's/^\s*\[ *[0-9]+\] (.*)$/\1/p' | LC_ALL=C sort
}

# The 26 export names, from the one list that declares them.
expected_exports() {
    sed -nE 's/^LUNAR_(CALLED_EXPORT\([^,]+, *|UNCALLED_EXPORT\()([A-Za-z0-9_]+).*/\2/p' \
        "$BLOCKCODEC_ROOT/src/library_binding/lunar_exports.inc" | LC_ALL=C sort
}

check_failures=0
check() {
    local what=$1
    shift
    if "$@"; then
        echo "ok: $what"
    else
        echo "FAILED: $what"
        check_failures=$((check_failures + 1))
    fi
}

only_windows_imports() {
    local name
    for name in $(pe_imports "$1"); do
        case ${name,,} in
            kernel32.dll | msvcrt.dll) ;;
            *) echo "  $1 imports $name" >&2; return 1 ;;
        esac
    done
}
has_format() { [ "$(pe_format "$1")" = "$2" ]; }
is_console_program() {
    has_format "$1" "$2" && [[ $(objdump -p "$1") =~ $'\n'Subsystem[^$'\n']*'(Windows CUI)' ]]
}
exports_all_plain_names() { diff <(expected_exports) <(pe_exports "$1") >&2; }
exports_all_but_one() {
    [ "$(LC_ALL=C comm -23 <(expected_exports) <(pe_exports "$1") | wc -l)" -eq 1 ]
}

check_windows_build() {
    local tree=$BLOCKCODEC_WINDOWS_ROOT/$1 format=$2
    check "$1 blockcodec.exe is a $format console program" \
        is_console_program "$tree/blockcodec.exe" "$format"
    check "$1 blockcodec.exe imports only KERNEL32.dll and msvcrt.dll" \
        only_windows_imports "$tree/blockcodec.exe"
    check "$1 Lunar Compress.dll is $format" has_format "$tree/Lunar Compress.dll" "$format"
    check "$1 Lunar Compress.dll imports only KERNEL32.dll and msvcrt.dll" \
        only_windows_imports "$tree/Lunar Compress.dll"
    check "$1 Lunar Compress.dll exports the 26 plain names" \
        exports_all_plain_names "$tree/Lunar Compress.dll"
    check "$1 missing-export/Lunar Compress.dll lacks exactly one of them" \
        exports_all_but_one "$tree/missing-export/Lunar Compress.dll"
    check_shipped_exe "$1"
}

# The exe that users copy carries no debug sections: they are kept apart, in
# blockcodec.exe.debug beside it.
has_debug_sections() { [[ $(objdump -h "$1") == *' .debug_'* ]]; }
has_no_debug_sections() { ! has_debug_sections "$1"; }
check_shipped_exe() {
    local tree=$BLOCKCODEC_WINDOWS_ROOT/$1
    check "$1 blockcodec.exe has no .debug_ sections" has_no_debug_sections "$tree/blockcodec.exe"
    check "$1 blockcodec.exe.debug holds them" has_debug_sections "$tree/blockcodec.exe.debug"
}

# --- 32-bit x86 code on a kernel that may not run it --------------------------------------------

runs_32bit_programs() { /usr/lib/wine/wine --version >/dev/null 2>&1; }

# A static qemu-i386 of the backports suite: Debian 12's own qemu-user is about a hundred times
# slower at Wine and crashes while a prefix is made. Fetched and unpacked once.
qemu_i386() {
    local folder=$BLOCKCODEC_WINDOWS_ROOT/qemu
    if [ ! -x "$folder/qemu-i386" ]; then
        echo "Fetching qemu-i386..." >&2
        local codename
        codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
        rm -f "$folder"/qemu-user_*.deb
        mkdir -p "$folder" &&
            (cd "$folder" && blockcodec_private_apt_get "$folder/apt" deb \
                "$codename-backports" download qemu-user) &&
            dpkg-deb --fsys-tarfile "$folder"/qemu-user_*.deb |
            tar -x -O ./usr/bin/qemu-i386 >"$folder/qemu-i386.part" &&
            chmod +x "$folder/qemu-i386.part" &&
            mv "$folder/qemu-i386.part" "$folder/qemu-i386" || return 1
    fi
    echo "$folder/qemu-i386"
}

# Registers qemu-i386 for 32-bit x86 ELF programs in the binfmt_misc mounted at $1. The F flag
# has the kernel open the interpreter now, so that it serves in any mount namespace.
register_qemu_i386() {
    [ -e "$1/blockcodec-qemu-i386" ] && return 0
    local magic='\x7f\x45\x4c\x46\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
    local mask='\xff\xff\xff\xff\xff\xfe\xfe\xfc\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
    echo ":blockcodec-qemu-i386:M::$magic:$mask:$(qemu_i386):F" >"$1/register"
}

# The machine's binfmt_misc, mounted first where it is not.
use_machine_binfmt() {
    local mount_point=/proc/sys/fs/binfmt_misc
    if [ ! -e "$mount_point/register" ]; then
        mount -t binfmt_misc binfmt_misc "$mount_point" 2>/dev/null || return 1
    fi
    register_qemu_i386 "$mount_point" 2>/dev/null && runs_32bit_programs
}

# A private binfmt_misc, in a user and mount namespace of this script's own (Linux 6.7 on).
private_binfmt_works() {
    unshare --user --map-root-user --mount "$BASH" "$0" --probe-private-binfmt >/dev/null 2>&1
}
mount_private_binfmt() {
    mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc &&
        register_qemu_i386 /proc/sys/fs/binfmt_misc && runs_32bit_programs
}

# --- Wine ----------------------------------------------------------------------------------------

install_wine() {
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
        dpkg --add-architecture i386
    fi
    blockcodec_install_packages --no-install-recommends wine64 wine32:i386
}

# One 64-bit prefix for both architectures, everything Wine writes inside the build tree, and no
# Mono, Gecko, menu entries or debugger: a crash must end the program with its status, not
# print a backtrace on its standard output.
enter_wine_environment() {
    export WINEPREFIX=$wine_folder/prefix
    export HOME=$wine_folder/home
    export TMPDIR=$wine_folder/tmp
    export WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d;winedbg.exe=d"
    unset DISPLAY WAYLAND_DISPLAY
    mkdir -p "$HOME" "$TMPDIR"
}

# Makes the prefix before the first test, so that its messages stay out of the tests' output;
# again when it was made while 32-bit programs could not run, since it then lacks its 32-bit
# half for good.
prepare_wine_prefix() {
    local kind=$1 marker=$wine_folder/prefix-made-for
    if [ -d "$WINEPREFIX" ] && [ "$(cat "$marker" 2>/dev/null)" != "$kind" ] &&
        [ "$kind" = x86_64-and-i686 ]; then
        rm -rf "$WINEPREFIX"
    fi
    if [ ! -d "$WINEPREFIX" ]; then
        echo "Making the Wine prefix..." >&2
        /usr/lib/wine/wine64 wineboot -i >"$wine_folder/wineboot.log" 2>&1
        /usr/lib/wine/wineserver64 -w
        echo "$kind" >"$marker"
    fi
}

# --- A small file system for the write-failure cases -------------------------------------------

# A tmpfs of 256 KiB, mounted in this script's own mount namespace, so that the Wine server,
# which opens the files, sees it, and nobody outside does; drive S: of the prefix reaches it.
# The end-to-end suites fill it up to make writes fail for want of room.
mount_small_file_system() {
    local folder=$wine_folder/small-fs
    mkdir -p "$folder"
    mount -t tmpfs -o size=256k,mode=0777 blockcodec-small-fs "$folder"
    ln -sfn "$folder" "$WINEPREFIX/dosdevices/s:"
    export BLOCKCODEC_TEST_SMALL_FS=$folder
    export BLOCKCODEC_TEST_SMALL_FS_DRIVE=S:
}

# --- A drive root for the tests -----------------------------------------------------------------

# Maps drive R: of the prefix to an empty folder, where an end-to-end case puts the exe at the
# root of a drive (the DLL search must then name "R:\", not the drive's current folder "R:").
map_test_drive_root() {
    local folder=$wine_folder/drive-r
    rm -rf "$folder"
    mkdir -p "$folder"
    ln -sfn "$folder" "$WINEPREFIX/dosdevices/r:"
    export BLOCKCODEC_TEST_DRIVE=R: BLOCKCODEC_TEST_DRIVE_FOLDER=$folder
}

# --- The test runs -------------------------------------------------------------------------------

passed=0
failed=0
skipped=0
suite_failures=0

# Runs the Windows test programs of one tree inside Wine.
run_windows_programs() {
    local log=$wine_folder/logs/$1-windows-programs.log
    if ctest --test-dir "$BLOCKCODEC_WINDOWS_ROOT/$1" --output-on-failure >"$log" 2>&1; then
        echo "ok: $1 Windows test programs"
    else
        echo "FAILED: $1 Windows test programs"
        suite_failures=$((suite_failures + 1))
        cat "$log"
    fi
    local summary total failures
    summary=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" || echo "0 failed out of 0")
    failures=$(sed -nE 's/.* ([0-9]+) tests? failed out of.*/\1/p' <<<"$summary")
    total=$(sed -nE 's/.*failed out of ([0-9]+).*/\1/p' <<<"$summary")
    passed=$((passed + total - failures))
    failed=$((failed + failures))
}

gtest_count() { sed -nE "s/^\[  $2 +\] ([0-9]+) tests?[.,].*/\1/p" "$1" | tail -n 1; }

# Runs every end-to-end suite of the Linux build against one Windows tree, the suites side by
# side, and reports each.
run_end_to_end_suites() {
    local architecture=$1 runner=$2 tree=$BLOCKCODEC_WINDOWS_ROOT/$1
    local tests=()
    mapfile -t tests < <(find "$linux_build" -path '*/CMakeFiles' -prune -o \
        -type f -executable -name '*_end_to_end' -print | sort)
    if [ ${#tests[@]} -eq 0 ]; then
        echo "FAILED: no end-to-end suites in $linux_build"
        suite_failures=$((suite_failures + 1))
        return
    fi

    local test
    for test in "${tests[@]}"; do
        local log=$wine_folder/logs/$architecture-$(basename "$test").log
        (
            export BLOCKCODEC_TEST_EXE=$tree/blockcodec.exe
            export BLOCKCODEC_TEST_LIBRARY="$tree/Lunar Compress.dll"
            export BLOCKCODEC_TEST_MISSING_EXPORT_LIBRARY="$tree/missing-export/Lunar Compress.dll"
            export BLOCKCODEC_TEST_RUNNER=$runner
            export BLOCKCODEC_TEST_NEWLINE=crlf
            status=0
            "$test" >"$log" 2>&1 || status=$?
            echo "$status" >"$log.status"
        ) &
        # As many at once as there are cores.
        while [ "$(jobs -rp | wc -l)" -ge "$(nproc)" ]; do wait -n || true; done
    done
    wait

    for test in "${tests[@]}"; do
        local name log status
        name=$(basename "$test")
        log=$wine_folder/logs/$architecture-$name.log
        status=$(cat "$log.status")
        local ok fail skip
        ok=$(gtest_count "$log" PASSED)
        fail=$(gtest_count "$log" FAILED)
        skip=$(gtest_count "$log" SKIPPED)
        passed=$((passed + ${ok:-0}))
        failed=$((failed + ${fail:-0}))
        skipped=$((skipped + ${skip:-0}))
        if [ "$status" -eq 0 ]; then
            echo "ok: $architecture $name (${ok:-0} passed, ${skip:-0} skipped)"
        else
            echo "FAILED: $architecture $name (exit status $status)"
            suite_failures=$((suite_failures + 1))
            cat "$log"
        fi
    done
}

run_wine_tests() {
    local with_i686=$1
    # The runs need a mount namespace of their own, for the small file system.
    if [ "${in_private_mounts:-}" != yes ]; then
        exec unshare --mount --propagation private "$BASH" "$0" --wine-tests "$with_i686"
    fi
    install_wine
    enter_wine_environment
    mkdir -p "$wine_folder/logs"
    if [ "$with_i686" = yes ]; then
        prepare_wine_prefix x86_64-and-i686
    else
        prepare_wine_prefix x86_64
    fi
    mount_small_file_system
    map_test_drive_root
    # One server for all the runs, so that each does not start its own; stopped on every path.
    # A server left over from elsewhere would not see the small file system: it goes first.
    /usr/lib/wine/wineserver64 -k 2>/dev/null || true
    trap '/usr/lib/wine/wineserver64 -k 2>/dev/null || true' EXIT
    trap 'exit 130' INT TERM
    /usr/lib/wine/wineserver64 -p
    # Wine's own background processes (services.exe and the like) start with the first program
    # and stay as long as the server: started here, they hold no test's output pipes open.
    /usr/lib/wine/wine64 wineboot </dev/null >>"$wine_folder/wineboot.log" 2>&1

    local architecture
    for architecture in "${architectures[@]}"; do
        local runner=/usr/lib/wine/wine64
        if [ "$architecture" = i686 ]; then
            [ "$with_i686" = yes ] || continue
            runner=/usr/lib/wine/wine
        fi
        echo "== $architecture under Wine"
        run_windows_programs "$architecture"
        run_end_to_end_suites "$architecture" "$runner"
    done

    echo "Windows: $passed passed, $failed failed, $skipped skipped"
    [ "$suite_failures" -eq 0 ]
}

# Says on a line of its own why the i686 runs cannot be made, then runs the others; in CI,
# where they must run, it fails instead.
skip_i686_runs() {
    echo "$1: the i686 runs are skipped."
    if [ -n "${CI:-}" ]; then
        exit 1
    fi
    run_wine_tests no
}

# --- Inside the private namespace ---------------------------------------------------------------

case ${1:-} in
    --probe-private-binfmt)
        mount_private_binfmt
        exit
        ;;
    --in-private-binfmt)
        mount_private_binfmt
        in_private_mounts=yes
        run_wine_tests yes
        exit
        ;;
    --wine-tests)
        in_private_mounts=yes
        run_wine_tests "$2"
        exit
        ;;
esac

# --- Main ---------------------------------------------------------------------------------------

"$BLOCKCODEC_ROOT/scripts/build-windows.sh"
blockcodec_install_build_tools
blockcodec_build "$linux_build"

echo "== the Windows binaries"
check_windows_build i686 pei-i386
check_windows_build x86_64 pei-x86-64
if [ "$check_failures" -ne 0 ]; then
    exit 1
fi

install_wine
binfmt=${BLOCKCODEC_BINFMT:-auto}
if runs_32bit_programs; then
    run_wine_tests yes
elif [ "$binfmt" = none ]; then
    skip_i686_runs "32-bit x86 programs cannot run here (BLOCKCODEC_BINFMT=none)"
elif ! qemu_i386 >/dev/null; then
    skip_i686_runs "32-bit x86 programs cannot run here, and qemu-i386 could not be fetched"
elif [[ $binfmt =~ ^(auto|private)$ ]] && private_binfmt_works; then
    exec unshare --user --map-root-user --mount "$BASH" "$0" --in-private-binfmt
elif [[ $binfmt =~ ^(auto|machine)$ ]] && use_machine_binfmt; then
    run_wine_tests yes
else
    skip_i686_runs "32-bit x86 programs cannot run here, and no binfmt_misc takes qemu-i386"
fi
