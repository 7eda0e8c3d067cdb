// The dynamic loader on Windows: LoadLibraryA, GetProcAddress and FreeLibrary.
//
// The bare name goes to LoadLibraryA unchanged: Windows adds ".dll" itself and looks in the
// executable's own directory first, which is where users put Lunar Compress.dll.

#include "platform_loader.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

PlatformModule PlatformLoadLibrary(const char* bare_name) {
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
