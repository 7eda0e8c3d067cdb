#!/usr/bin/env bash
# Rebuilds examples/rom.bin: 4 KiB of filler bytes (0xFF) with a block of repeated text that
# the stand-in library compressed, inserted at offset 0x1F0 by the tool itself.
#   examples/make_rom.sh path/to/blockcodec
# The tool must have the stand-in "Lunar Compress" beside it, as a build tree has.
set -euo pipefail
tool=$(realpath "$1")
cd "$(dirname "$0")"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for verse in 1 2 3 4 5 6 7 8; do
    printf 'Verse %d: the ROM keeps its text in one compressed block.\n' "$verse"
    printf 'The same words come back again and again, so the block stays small.\n'
done >"$work/text.txt"

head -c 4096 /dev/zero | tr '\0' '\377' >rom.bin
"$tool" -c -i "$work/text.txt" -o rom.bin -a 1F0 -t 1 -y 0
