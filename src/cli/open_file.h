#pragma once

#include <cstdio>
#include <memory>

// A file that is closed on every path out of the scope that opened it. Where the close must be
// checked (after writing), release() it and close it by hand.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using OpenFile = std::unique_ptr<std::FILE, FileCloser>;
