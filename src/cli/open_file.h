#pragma once

#include <cstdio>
#include <memory>

// A file that is closed on every path out of the scope that opened it. Where the close must be
// checked (after writing), release() it and close it by hand.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using OpenFile = std::unique_ptr<std::FILE, FileCloser>;

// Takes `stream` (null or open) without its stream buffer, so that each fread and fwrite is one
// request straight between the file and WorkBuffer. A buffered stream would copy file data
// through its buffer on the heap, split a write into a block-aligned part and the rest, and
// read the output back around the seek of an insert.
inline OpenFile Unbuffered(std::FILE* stream) {
    OpenFile file(stream);
    if (file) {
        std::setvbuf(file.get(), nullptr, _IONBF, 0);
    }
    return file;
}

// Opens `path` in `mode` ("rb", "wb", "r+b") without a stream buffer. Null when it cannot be
// opened.
inline OpenFile OpenUnbuffered(const char* path, const char* mode) {
    return Unbuffered(std::fopen(path, mode));
}
