#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// The few file operations whose form differs between POSIX and Windows. Exactly one of
// platform_files_posix.cpp and platform_files_windows.cpp is compiled in.

// True when both paths name existing files and they are one and the same file (the same
// device and inode, or on Windows the same volume and file index), whatever the names.
bool IsSameExistingFile(const char* first_path, const char* second_path);

// What an open file is, as far as reading it whole goes: only a regular file knows its size
// before it is read. A pipe, a FIFO, a terminal or a device reports 0 bytes, or anything.
enum class FileKind { RegularFile, Directory, Other };

struct FileStatus {
    FileKind kind;
    uint64_t size;
};

// The kind and size of an open file, from the file system's status of it. False when the
// status cannot be had.
bool QueryOpenFileStatus(std::FILE* file, FileStatus& status);

// Moves to `position` bytes from the start of the file, with 64-bit file positions so that any
// 32-bit offset can be reached.
bool SeekFromStart(std::FILE* file, uint64_t position);

// True for a pipe, a FIFO, a terminal or a character device: a stream that has no positions,
// so that a failed seek to its start says nothing about whether it can be written.
bool IsUnseekableStream(std::FILE* file);

// What an output name stands for, before its content is replaced.
enum class OutputKind {
    Missing,         // no file by that name yet
    ReplaceableFile, // a regular file that may be written
    UnwritableFile,  // a file that exists but may not be written (read-only, say)
    Other,           // a FIFO, a device, a directory, or a name that cannot be looked at
};

OutputKind InspectOutput(const char* path);

// A new file that takes an output's place only once it is complete: it is written beside the
// file it replaces (beside the file that a symbolic link names, so that the link stays), under a
// name that says whose it is, and then renamed over it. Room for a resolved target path and
// the suffix of the temporary name.
constexpr std::size_t ReplacementPathSize = 4096 + 64;

struct ReplacementFile {
    char target[ReplacementPathSize];
    char temporary[ReplacementPathSize];
};

// Creates the temporary file, with the permissions of the file it is to replace (or those a
// new file gets), and opens it for writing. Null, with nothing created, when no
// such file can be made there (the folder may not be written, say).
std::FILE* CreateReplacementFile(const char* output_path, ReplacementFile& replacement);

// Renames the closed temporary file over the target, in one step: whoever looks finds either
// the old file or the new one. False, with the temporary file left for DiscardReplacementFile,
// when the rename fails.
bool CommitReplacementFile(const ReplacementFile& replacement);

// Removes the closed temporary file.
void DiscardReplacementFile(const ReplacementFile& replacement);

// Makes sure that the `size` bytes of `block` can be written at `offset` without running out of
// room: when they reach past the end of the file, the file is first grown to `offset + size`,
// with the space for them reserved. When that fails, the file gets its old length back and the
// result is false; nothing inside the old length is touched either way.
bool MakeRoomForBlock(std::FILE* file, uint64_t offset, const unsigned char* block, uint32_t size);

// A file size limit is to be reported as a failed write, not end the process with a signal
// halfway through it. Nothing to do where there is no such signal.
void IgnoreFileSizeLimitSignal();
