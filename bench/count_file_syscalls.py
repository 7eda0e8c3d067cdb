"""Counts the read and write requests that one run made on its input and its output file, from
an strace log written with

  strace -f -o LOG -e trace=openat,close,read,write,pread64,pwrite64,readv,writev \
         -e raw=read,write,pread64,pwrite64

It follows every descriptor that openat returned for either path until it is closed, so a
reopened file or a reused descriptor number is counted right. The temporary file that replaces
the output ("OUTPUT.blockcodec-XXXXXX.tmp", renamed over it once complete) counts as the output.
Prints one line:

  input_opens input_reads input_writes output_opens output_reads output_writes straight

where `straight` is "yes" when each counted read of the input (unless --library-reads-input)
and each write of the output gave WORK_BUFFER_ADDRESS as its buffer, so that the bytes went
between the file and WorkBuffer with no copy through any other memory.

  count_file_syscalls.py LOG INPUT OUTPUT WORK_BUFFER_ADDRESS [--library-reads-input]

--library-reads-input: the input is opened and read by the library, not by the tool (the
decompress command hands its path to LunarOpenFile); its reads are counted but their buffers,
the library's own, are not judged.
"""

import re
import sys

CALL = re.compile(r"^(?:\d+\s+)?(\w+)\((.*)\)\s+=\s+(-?\w+)")
QUOTED = re.compile(r'"((?:[^"\\]|\\.)*)"')
READS = {"read", "pread64", "readv"}
WRITES = {"write", "pwrite64", "writev"}
# Buffers of the vector forms are behind an iovec that strace does not show raw.
WITH_PLAIN_BUFFER = {"read", "pread64", "write", "pwrite64"}


def main():
    log, input_path, output_path, address = sys.argv[1:5]
    library_reads_input = "--library-reads-input" in sys.argv[5:]
    work_buffer = int(address, 16)

    open_files = {}  # descriptor -> "input" or "output"
    counts = {(which, kind): 0 for which in ("input", "output")
              for kind in ("opens", "reads", "writes")}
    straight = True

    with open(log, encoding="utf-8", errors="replace") as lines:
        for line in lines:
            call = CALL.match(line)
            if not call:
                continue
            name, arguments, result = call.groups()
            if name == "openat":
                path = QUOTED.search(arguments)
                if path is None or result.startswith("-"):
                    continue
                opened = path.group(1)
                which = {input_path: "input", output_path: "output"}.get(opened)
                if opened.startswith(output_path + ".blockcodec-"):
                    which = "output"
                if which:
                    open_files[int(result)] = which
                    counts[which, "opens"] += 1
                continue
            first, *rest = [argument.strip() for argument in arguments.split(",")]
            descriptor = int(first, 0)
            if name == "close":
                open_files.pop(descriptor, None)
                continue
            which = open_files.get(descriptor)
            if which is None or name not in READS | WRITES:
                continue
            kind = "reads" if name in READS else "writes"
            counts[which, kind] += 1
            judged = (which, kind) == ("output", "writes") or (
                (which, kind) == ("input", "reads") and not library_reads_input)
            if judged and (name not in WITH_PLAIN_BUFFER or int(rest[0], 16) != work_buffer):
                straight = False

    print(counts["input", "opens"], counts["input", "reads"], counts["input", "writes"],
          counts["output", "opens"], counts["output", "reads"], counts["output", "writes"],
          "yes" if straight else "no")


if __name__ == "__main__":
    main()
