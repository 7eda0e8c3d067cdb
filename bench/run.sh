#!/usr/bin/env bash
# What one run of blockcodec costs, and whether file data stays out of the heap. Builds the
# optimised tool twice under bench/build/: with Boost and the C++ runtime as shared libraries,
# and as the project links it by default, with both inside the executable ("static-runtime").
# Makes its inputs there, then measures side by side:
#   - wall time of one --decompress and one --compress run (insert mode) of a 64 KiB block,
#     against the same work done without the tool (cp; dd conv=notrunc at the offset);
#   - heap bytes allocated by one run for blocks of 1 byte, 4 KiB and 64 KiB, which must be
#     equal, and the peak resident memory of one run;
#   - the read and write requests on the input and output files, which must be one each, going
#     straight between the file and WorkBuffer.
# Prints one table and a one-line summary; exits 1 when a heap or request check fails.
#
#   bench/run.sh     as root, so that missing tools can be installed
#   BENCH_ROUNDS=6 BENCH_RUNS=10 bench/run.sh
#                    the timings alternate the commands in rounds (default 6) of this many
#                    runs of each command (default 10)
set -euo pipefail
bench_dir=$(cd "$(dirname "$0")" && pwd)
source "$bench_dir/../scripts/setup.sh"

rounds=${BENCH_ROUNDS:-6}
runs_per_round=${BENCH_RUNS:-10}
offset_hex=12345            # where the block sits in the larger file; not block-aligned
offset=$((16#$offset_hex))
sizes=(000001 004096 065536)
codec=(-t 1 -y 0)           # the stand-in's own codec

blockcodec_install_build_tools
blockcodec_install_packages hyperfine valgrind strace time python3 binutils util-linux

release=$bench_dir/build/release
static=$bench_dir/build/static-runtime
work=$bench_dir/build/work
# The project links Boost and the C++ runtime statically by default; the shared-runtime build
# shows what that saves.
blockcodec_build "$release" -DCMAKE_BUILD_TYPE=Release -DBLOCKCODEC_TESTS=OFF \
    -DBLOCKCODEC_STATIC_RUNTIME=OFF
blockcodec_build "$static" -DCMAKE_BUILD_TYPE=Release -DBLOCKCODEC_TESTS=OFF
for tree in "$release" "$static"; do
    if [ ! -f "$tree/Lunar Compress.so" ]; then
        echo "bench: $tree has no \"Lunar Compress.so\"; the stand-in library did not build." >&2
        exit 1
    fi
done
# Heap, memory and file requests are measured on the build that the project ships.
tool=$static/blockcodec

rm -rf "$work"
mkdir -p "$work"
python3 "$bench_dir/make_inputs.py" "$work"

# For each size: the block inserted into a copy of the larger file, the block alone, and a
# round trip that proves the runs below measure a tool that works.
for size in "${sizes[@]}"; do
    cp "$work/base.rom" "$work/rom-$size.bin"
    "$tool" -c -i "$work/data-$size.bin" -o "$work/rom-$size.bin" -a "$offset_hex" "${codec[@]}" >/dev/null
    "$tool" -c -i "$work/data-$size.bin" -o "$work/block-$size.bin" -a 0 "${codec[@]}" >/dev/null
    "$tool" -d -i "$work/rom-$size.bin" -o "$work/out-$size.bin" -a "$offset_hex" "${codec[@]}" >/dev/null
    if ! cmp -s "$work/out-$size.bin" "$work/data-$size.bin"; then
        echo "bench: the block of $((10#$size)) bytes did not come back from a round trip." >&2
        exit 1
    fi
done
cp "$work/rom-065536.bin" "$work/timed-rom.bin"
cp "$work/rom-065536.bin" "$work/floor-rom.bin"

# The commands that are timed and measured, on the 64 KiB block. The floors do the same file
# work without the tool: copy the decompressed bytes into a new file, write the compressed
# block into the larger file at the offset.
decompress_args=(-d -i "$work/rom-065536.bin" -o "$work/timed-out.bin" -a "$offset_hex" "${codec[@]}")
compress_args=(-c -i "$work/data-065536.bin" -o "$work/timed-rom.bin" -a "$offset_hex" "${codec[@]}")
decompress_floor=(cp "$work/data-065536.bin" "$work/floor-out.bin")
compress_floor=(dd "if=$work/block-065536.bin" "of=$work/floor-rom.bin" bs=64k "seek=$offset"
                oflag=seek_bytes conv=notrunc status=none)
# One command line for hyperfine, which splits it as a shell would.
quoted() { printf '%q ' "$@"; }

echo "Timing (hyperfine, $rounds rounds of $runs_per_round runs of each command)..." >&2
time_exports() { for round in $(seq "$rounds"); do echo "$work/time-$1-$round.json"; done; }
for round in $(seq "$rounds"); do
    for command in decompress compress; do
        floor="${command}_floor[@]" args="${command}_args[@]"
        dynamic_run=(-n shared-runtime "$(quoted "$release/blockcodec" "${!args}")")
        static_run=(-n blockcodec "$(quoted "$static/blockcodec" "${!args}")")
        # The two builds take turns at running first, so that neither gains from its place.
        if [ $((round % 2)) -eq 1 ]; then
            tool_runs_in_order=("${dynamic_run[@]}" "${static_run[@]}")
        else
            tool_runs_in_order=("${static_run[@]}" "${dynamic_run[@]}")
        fi
        hyperfine --shell=none --warmup 3 --runs "$runs_per_round" --style basic \
            --export-json "$work/time-$command-$round.json" \
            -n floor "$(quoted "${!floor}")" "${tool_runs_in_order[@]}" >&2
    done
done

echo "Heap (valgrind memcheck), peak memory (/usr/bin/time), requests (strace)..." >&2
heap_bytes() {
    valgrind --tool=memcheck --log-file="$work/valgrind.log" "$@" >/dev/null
    sed -n 's/.*total heap usage: .* frees, \([0-9,]*\) bytes allocated.*/\1/p' "$work/valgrind.log" | tr -d ,
}
peak_rss_kib() {
    /usr/bin/time -v -o "$work/time.log" "$@" >/dev/null
    sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.log"
}
# The dynamic loader's own count of its start-up work (the relocations and the time spent on
# them and on mapping the shared objects), the median of five runs: the part of a run that
# linking the runtime statically would save, measured apart from the noise of process start.
loader_startup() {
    local run
    for run in 1 2 3 4 5; do
        LD_DEBUG=statistics "$@" 2>&1 >/dev/null |
            sed -n 's/.*total startup time in dynamic loader: \([0-9]*\) cycles.*/\1/p'
    done | sort -n | sed -n 3p
}
loader_relocations() {
    LD_DEBUG=statistics "$@" 2>&1 >/dev/null | sed -n 's/.*final number of relocations: *//p'
}

# Without address randomisation the tool's image loads where its auxiliary vector says, so
# WorkBuffer's address is that load address plus the symbol's offset in the file.
no_randomisation=(setarch "$(uname -m)" -R)
entry_in_file=$(readelf -h "$tool" | sed -n 's/.*Entry point address: *//p')
# (The tool run without options ends with status 1 after its option error.)
entry_in_memory=$({ LD_SHOW_AUXV=1 "${no_randomisation[@]}" "$tool" 2>/dev/null || true; } |
                  sed -n 's/^AT_ENTRY: *//p' | tail -n 1)
work_buffer_offset=0x$(nm --defined-only "$tool" | awk '$3 == "WorkBuffer" { print $1 }')
if readelf -h "$tool" | grep -q 'Type: *DYN'; then
    work_buffer=$(printf '0x%x' $((entry_in_memory - entry_in_file + work_buffer_offset)))
else
    work_buffer=$(printf '0x%x' $((work_buffer_offset)))
fi
file_requests() {
    local input=$1 output=$2 library_flag=$3
    shift 3
    "${no_randomisation[@]}" strace -f -o "$work/strace.log" \
        -e trace=openat,close,read,write,pread64,pwrite64,readv,writev \
        -e raw=read,write,pread64,pwrite64 "$@" >/dev/null
    python3 "$bench_dir/count_file_syscalls.py" "$work/strace.log" "$input" "$output" \
        "$work_buffer" $library_flag
}

failures=()
declare -A heap requests loader
for size in "${sizes[@]}"; do
    data=$work/data-$size.bin rom=$work/rom-$size.bin out=$work/out-$size.bin
    heap[decompress,$size]=$(heap_bytes "$tool" -d -i "$rom" -o "$out" -a "$offset_hex" "${codec[@]}")
    heap[compress,$size]=$(heap_bytes "$tool" -c -i "$data" -o "$rom" -a "$offset_hex" "${codec[@]}")
    requests[decompress,$size]=$(file_requests "$rom" "$out" --library-reads-input \
        "$tool" -d -i "$rom" -o "$out" -a "$offset_hex" "${codec[@]}")
    requests[compress,$size]=$(file_requests "$data" "$rom" "" \
        "$tool" -c -i "$data" -o "$rom" -a "$offset_hex" "${codec[@]}")
done
for command in decompress compress; do
    args="${command}_args[@]"
    for build in tool static; do
        executable=$release/blockcodec
        [ "$build" = static ] && executable=$static/blockcodec
        loader[$command,$build]="$(loader_relocations "$executable" "${!args}") relocations, $(
            loader_startup "$executable" "${!args}" | awk '{ printf "%.2f M", $1 / 1e6 }') cycles"
    done
done
rss_decompress=$(peak_rss_kib "$tool" "${decompress_args[@]}")
rss_compress=$(peak_rss_kib "$tool" "${compress_args[@]}")
rss_decompress_floor=$(peak_rss_kib "${decompress_floor[@]}")
rss_compress_floor=$(peak_rss_kib "${compress_floor[@]}")

# A ratio as a change: 0.85 is -15%.
percent() { awk -v ratio="$1" 'BEGIN { printf "%+.0f%%", (ratio - 1) * 100 }'; }

# The figures of one command, in the order of the table's rows.
declare -A cell
for command in decompress compress; do
    mapfile -t timing < <(python3 "$bench_dir/timing_summary.py" $(time_exports "$command"))
    mapfile -t against_tool < <(python3 "$bench_dir/timing_summary.py" --base 1 $(time_exports "$command"))
    read -r floor_median floor_q1 floor_q3 _ <<<"${timing[0]}"
    read -r tool_median tool_q1 tool_q3 tool_runs ratio ratio_low ratio_high _ <<<"${timing[1]}"
    read -r _ _ _ _ static_ratio _ _ _ <<<"${timing[2]}"
    read -r _ _ _ _ static_wall _ _ static_cpu <<<"${against_tool[2]}"
    cell[$command,floor]="$floor_median ms ($floor_q1-$floor_q3)"
    cell[$command,tool]="$tool_median ms ($tool_q1-$tool_q3)"
    cell[$command,ratio]="$ratio (rounds: $ratio_low-$ratio_high)"
    cell[$command,ratio_value]=$ratio
    cell[$command,static]="$static_ratio; wall $(percent "$static_wall"), CPU $(percent "$static_cpu")"
    cell[$command,static_wall]=$(percent "$static_wall")
    cell[$command,static_ratio_value]=$static_ratio

    heaps=()
    for size in "${sizes[@]}"; do heaps+=("${heap[$command,$size]}"); done
    cell[$command,heap]=$(IFS=/; echo "${heaps[*]}")
    if [ "$(printf '%s\n' "${heaps[@]}" | sort -u | wc -l)" -ne 1 ]; then
        failures+=("$command allocates different heap bytes for different block sizes (${cell[$command,heap]})")
    fi

    reads=() writes=() others=() straight=yes
    for size in "${sizes[@]}"; do
        read -r input_opens input_reads input_writes _ output_reads output_writes direct \
            <<<"${requests[$command,$size]}"
        reads+=("$input_reads") writes+=("$output_writes") others+=($((input_writes + output_reads)))
        [ "$direct" = yes ] || straight=no
        label="$command of a $((10#$size))-byte block"
        if [ "$command" = compress ] && [ "$input_reads" -ne 1 ]; then
            failures+=("$label read its input in $input_reads requests")
        fi
        if [ "$command" = decompress ] && [ "$input_opens" -ne 1 ]; then
            failures+=("$label opened its input $input_opens times, not once through the library")
        fi
        if [ "$output_writes" -ne 1 ]; then
            failures+=("$label wrote its output in $output_writes requests")
        fi
        if [ $((input_writes + output_reads)) -ne 0 ]; then
            failures+=("$label wrote its input or read its output")
        fi
        if [ "$direct" != yes ]; then
            failures+=("$label moved file data through memory other than WorkBuffer")
        fi
    done
    if [ "$command" = decompress ]; then
        cell[$command,reads]="0, by design (library: $(IFS=/; echo "${reads[*]}"))"
    else
        cell[$command,reads]=$(IFS=/; echo "${reads[*]}")
    fi
    cell[$command,writes]=$(IFS=/; echo "${writes[*]}")
    cell[$command,others]=$(IFS=/; echo "${others[*]}")
    cell[$command,straight]=$straight
done
cell[decompress,rss]="$rss_decompress KiB (cp: $rss_decompress_floor KiB)"
cell[compress,rss]="$rss_compress KiB (dd: $rss_compress_floor KiB)"

row() { printf '| %-46s | %-34s | %-34s |\n' "$1" "$2" "$3"; }
echo
echo "blockcodec, one run on a 64 KiB block at offset 0x$offset_hex: Release build, $(nproc) cores, $tool_runs timed runs of each command in $rounds rounds"
echo
row "measure" "--decompress" "--compress (insert)"
row "$(printf -- '-%.0s' {1..46})" "$(printf -- '-%.0s' {1..34})" "$(printf -- '-%.0s' {1..34})"
row "floor (cp / dd conv=notrunc): median (IQR)" "${cell[decompress,floor]}" "${cell[compress,floor]}"
row "shared-runtime build: median (IQR)" "${cell[decompress,tool]}" "${cell[compress,tool]}"
row "ratio shared-runtime build / floor" "${cell[decompress,ratio]}" "${cell[compress,ratio]}"
row "default build: ratio to floor; vs. shared" "${cell[decompress,static]}" "${cell[compress,static]}"
row "loader start-up, shared runtime" "${loader[decompress,tool]}" "${loader[compress,tool]}"
row "loader start-up, default build" "${loader[decompress,static]}" "${loader[compress,static]}"
row "heap bytes, block of 1 B / 4 KiB / 64 KiB" "${cell[decompress,heap]}" "${cell[compress,heap]}"
row "peak resident memory, 64 KiB" "${cell[decompress,rss]}" "${cell[compress,rss]}"
row "tool's reads of input, 1 B / 4 KiB / 64 KiB" "${cell[decompress,reads]}" "${cell[compress,reads]}"
row "writes of output, 1 B / 4 KiB / 64 KiB" "${cell[decompress,writes]}" "${cell[compress,writes]}"
row "reads of output, writes of input" "${cell[decompress,others]}" "${cell[compress,others]}"
row "each request straight at WorkBuffer" "${cell[decompress,straight]}" "${cell[compress,straight]}"
echo

if [ ${#failures[@]} -ne 0 ]; then
    echo "FAIL: $(IFS=';'; echo "${failures[*]}" | sed 's/;/; /g')."
    exit 1
fi
echo "PASS: the same heap bytes (${heap[decompress,065536]} and ${heap[compress,065536]}) whatever the block size, one read and one write request straight at WorkBuffer; a run takes ${cell[decompress,static_ratio_value]}x (decompress) and ${cell[compress,static_ratio_value]}x (compress) the floor's time, ${cell[decompress,static_wall]} and ${cell[compress,static_wall]} against a shared-runtime build."
