#include "platform_files.h"

#include <sys/stat.h>
#include <sys/types.h>

bool IsSameExistingFile(const char* first_path, const char* second_path) {
    struct stat first {};
    struct stat second {};
    if (stat(first_path, &first) != 0 || stat(second_path, &second) != 0) {
        return false;
    }
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool QueryOpenFileSize(std::FILE* file, uint64_t& size) {
    struct stat status {};
    if (fstat(fileno(file), &status) != 0 || status.st_size < 0) {
        return false;
    }
    size = static_cast<uint64_t>(status.st_size);
    return true;
}

bool SeekFromStart(std::FILE* file, uint64_t position) {
    static_assert(sizeof(off_t) >= 8, "64-bit file positions are needed to reach every offset");
    return fseeko(file, static_cast<off_t>(position), SEEK_SET) == 0;
}
