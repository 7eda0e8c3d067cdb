#pragma once

#include <cstdint>
#include <cstdio>

// The few file operations whose form differs between POSIX and Windows. Exactly one of
// platform_files_posix.cpp and platform_files_windows.cpp is compiled in.

// True when both paths name existing files and they are one and the same file (the same
// device and inode, or on Windows the same volume and file index), whatever the names.
bool IsSameExistingFile(const char* first_path, const char* second_path);

// The size of an open file, from the file system's status of it. False when the status cannot
// be had.
bool QueryOpenFileSize(std::FILE* file, uint64_t& size);

// Moves to `position` bytes from the start of the file, with 64-bit file positions so that any
// 32-bit offset can be reached.
bool SeekFromStart(std::FILE* file, uint64_t position);
