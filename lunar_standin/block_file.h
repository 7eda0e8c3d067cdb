#pragma once

#include <cstdint>
#include <optional>

#include "block_codec.h"

// The one file that the library holds open between LunarOpenFile and LunarCloseFile, the way
// the real library keeps its ROM file.

// Opens `path` for reading, closing any file opened before. False when it cannot be opened;
// then no file is open.
bool OpenBlockFile(const char* path);

// Closes the open file; nothing when none is open.
void CloseBlockFile();

// Decodes the block that starts `offset` bytes into the open file into `output`, writing at
// most `capacity` bytes. Nothing when no file is open, when the offset lies past the file's end
// or beyond what the C runtime can seek to, or when the block does not decode (see
// DecodeBlock). Never reads past the end of the file.
std::optional<DecodedBlock> DecodeBlockInFile(uint32_t offset, unsigned char* output,
                                              uint32_t capacity);
