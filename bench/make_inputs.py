"""Writes the benchmark's inputs into the directory given, the same bytes on every run:

  data-065536.bin  64 KiB of 4 KiB stretches of repetitive text and of random bytes, in turn, so
                   that the codec meets both kinds of data
  data-004096.bin  its first 4 KiB
  data-000001.bin  its first byte
  base.rom         256 KiB of random bytes, the larger file that a block is written into

The names of one kind have one length, so that a run's path strings, and the heap that they
take, are the same whatever the size of its input.
"""

import pathlib
import random
import sys

BLOCK_SIZE = 65536
STRETCH_SIZE = 4096
ROM_SIZE = 256 * 1024
PHRASE = b"The quick brown fox jumps over the lazy dog. 0123456789\n"


def mixed_block(generator):
    text = (PHRASE * (STRETCH_SIZE // len(PHRASE) + 1))[:STRETCH_SIZE]
    stretches = [text if index % 2 == 0 else generator.randbytes(STRETCH_SIZE)
                 for index in range(BLOCK_SIZE // STRETCH_SIZE)]
    return b"".join(stretches)


def main():
    directory = pathlib.Path(sys.argv[1])
    block = mixed_block(random.Random(1))
    for size in (1, 4096, BLOCK_SIZE):
        (directory / f"data-{size:06d}.bin").write_bytes(block[:size])
    (directory / "base.rom").write_bytes(random.Random(2).randbytes(ROM_SIZE))


if __name__ == "__main__":
    main()
