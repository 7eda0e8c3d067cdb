// The library's load and unload, as Windows reports them to the DLL's entry point.

#include <windows.h>

#include <cstdio>

#include "test_controls.h"
#include "trace.h"

namespace {

// What the DLL directory stands for in the search, not how it is spelled: a bare "C:" is the
// current folder of drive C, so it is resolved as Windows resolves any path.
void ShowDllDirectory() {
    char directory[MAX_PATH];
    const DWORD length = GetDllDirectoryA(MAX_PATH, directory);
    if (length == 0 || length >= MAX_PATH) {
        std::printf("[stand-in] DLL directory: none\n");
        return;
    }
    char resolved[MAX_PATH];
    const DWORD resolved_length = GetFullPathNameA(directory, MAX_PATH, resolved, nullptr);
    if (resolved_length == 0 || resolved_length >= MAX_PATH) {
        std::printf("[stand-in] DLL directory: %s, which does not resolve\n", directory);
        return;
    }
    std::printf("[stand-in] DLL directory: %s\n", resolved);
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        Trace("loaded");
        if (DllDirectoryShown()) ShowDllDirectory();
    } else if (reason == DLL_PROCESS_DETACH) {
        Trace("unloaded");
    }
    return TRUE;
}
