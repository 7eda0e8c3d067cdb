// The dynamic loader on POSIX systems: dlopen, dlsym and dlclose.
//
// Windows' LoadLibraryA gives a bare name the extension ".dll" and looks in the executable's
// own directory first. The same bare name here becomes "<name>.so", looked for first beside
// the running executable and then through the dynamic loader's own search (LD_LIBRARY_PATH and
// the system's directories). The current working directory is never searched on its own
// account, so a library planted there cannot take the real one's place.

#include "platform_loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>

namespace {

// The directory of the running executable, with a trailing '/'; empty when it cannot be told.
std::string ExecutableDirectory() {
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    if (length <= 0 || static_cast<size_t>(length) >= sizeof path) {
        return std::string();
    }
    std::string directory(path, static_cast<size_t>(length));
    const std::string::size_type slash = directory.rfind('/');
    if (slash == std::string::npos) {
        return std::string();
    }
    directory.erase(slash + 1);
    return directory;
}

PlatformModule OpenLibraryFile(const std::string& file) {
    return dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
}

}  // namespace

PlatformModule PlatformLoadLibrary(const char* bare_name) {
    const std::string file_name = std::string(bare_name) + ".so";

    const std::string directory = ExecutableDirectory();
    if (!directory.empty()) {
        if (PlatformModule module = OpenLibraryFile(directory + file_name)) {
            return module;
        }
    }
    // A name without a slash makes dlopen use its default search.
    return OpenLibraryFile(file_name);
}

PlatformCodeAddress PlatformResolveExport(PlatformModule module, const char* export_name) {
    // dlsym hands out a data pointer; POSIX guarantees that it converts to a function pointer.
    void* address = dlsym(module, export_name);
    PlatformCodeAddress code;
    static_assert(sizeof code == sizeof address, "code and data addresses differ in size");
    std::memcpy(&code, &address, sizeof code);
    return code;
}

void PlatformUnloadLibrary(PlatformModule module) {
    dlclose(module);
}
