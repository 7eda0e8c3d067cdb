#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The steps that both commands take, in the order they take them. Each step that can fail
// prints its one failure text on standard output itself and returns false (or 0), so a command
// reads as a list of steps that returns 0 at the first one that fails.

// 511 characters and the terminating zero.
constexpr std::size_t PathBufferSize = 512;

struct CommandPaths {
    char input[PathBufferSize];
    char output[PathBufferSize];
};

struct CommandParameters {
    uint32_t offset;
    int32_t format1;
    int32_t format2;
};

// Copies both paths into their buffers and refuses a path that does not fit, and two names of
// one file: the same name twice, or two names of one existing file.
bool CheckPaths(const std::string& input, const std::string& output, CommandPaths& paths);

// Reads the offset as hexadecimal and the two format selectors as integers; refuses a value
// that is not a 32-bit number, naming its option.
bool ReadParameters(const std::string& address, const std::string& type1,
                    const std::string& type2, CommandParameters& parameters);

// Loads Lunar Compress; every later path must go through ReleaseLibrary or FreeLunarCompress.
bool LoadLibraryForCommand();

// The library's version, the two format selectors and the offset under the command's label.
void PrintLibraryReport(const CommandParameters& parameters, const char* offset_line_format);

// Closes the library's file and unloads it, then judges the result of the command's one
// compression call: 0 is the command's own failure, and more than WorkBuffer holds is refused.
bool ReleaseLibrary(uint32_t call_result, const char* failure_line);

void PrintSizeReport(uint32_t compressed_size, uint32_t uncompressed_size);

// The output write: the first `size` bytes of WorkBuffer go into the output file in one write
// request; "Done!" is printed and 1 returned once the file is safely closed. Every failure
// leaves an existing output as it was.
//
// Replaces the whole output file with the bytes (the overwrite of both commands). A regular
// file is replaced by a complete new one, never emptied first; a FIFO, a device or a pipe is
// written directly.
int ReplaceOutputFile(const char* path, uint32_t size);

// Writes the bytes into the existing output file at `offset`, leaving the rest of it in place
// (the compress command's insert). Where the block reaches past the end of the file, the file
// must first be able to hold it.
int WriteIntoOutputFile(const char* path, uint32_t offset, uint32_t size);
