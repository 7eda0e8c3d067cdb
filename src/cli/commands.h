#pragma once

#include <string>

// The tool's two commands. Each takes the five option strings by value, in this order, reports
// on standard output as it goes, and returns 1 once the output file is written, 0 after a
// failure it has already reported.

// Has Lunar Compress decompress the block at `address` in `input` into a new or emptied
// `output`.
int DecompressFile(std::string input, std::string output, std::string address, std::string type1,
                   std::string type2);

// Has Lunar Compress compress all of `input` (at most 64 KiB) and writes the result into
// `output` at `address`, or into a new or emptied `output` when `address` is 0.
int CompressFile(std::string input, std::string output, std::string address, std::string type1,
                 std::string type2);
