// The dynamic loader on Windows: LoadLibraryA, GetProcAddress and FreeLibrary.
//
// The bare name goes to LoadLibraryA unchanged: Windows adds ".dll" itself and looks in the
// executable's own directory first, which is where users put Lunar Compress.dll. The current
// directory is taken out of the search, as on POSIX systems, so that a DLL planted where the
// tool happens to be run cannot take the real one's place: naming a DLL directory replaces the
// current directory in the search order. The executable's own directory serves, since it is
// searched first anyway. (SetDllDirectoryA("") means the same on Windows, but Wine ignores it.)

#include "platform_loader.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace {

void SearchNotTheCurrentDirectory() {
    char directory[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, directory, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        SetDllDirectoryA("");
        return;
    }
    char* last_separator = nullptr;
    for (char* c = directory; *c != '\0'; ++c) {
        if (*c == '\\' || *c == '/') last_separator = c;
    }
    if (last_separator == nullptr) {
        SetDllDirectoryA("");
        return;
    }
    // A drive root keeps its separator: "C:" alone names the current folder of drive C, which
    // would put the current directory back into the search.
    if (last_separator == directory + 2 && directory[1] == ':') ++last_separator;
    *last_separator = '\0';
    SetDllDirectoryA(directory);
}

}  // namespace

PlatformModule PlatformLoadLibrary(const char* bare_name) {
    SearchNotTheCurrentDirectory();
    return LoadLibraryA(bare_name);
}

PlatformCodeAddress PlatformResolveExport(PlatformModule module, const char* export_name) {
    // FARPROC is the loader's "some function"; void (*)() says the same without claiming a
    // result type, and is the one function-pointer type that GCC lets any other be cast to
    // without a cast-function-type warning.
    return reinterpret_cast<PlatformCodeAddress>(
        GetProcAddress(static_cast<HMODULE>(module), export_name));
}

void PlatformUnloadLibrary(PlatformModule module) {
    FreeLibrary(static_cast<HMODULE>(module));
}
