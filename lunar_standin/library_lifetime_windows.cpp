// The library's load and unload, as Windows reports them to the DLL's entry point.

#include <windows.h>

#include "trace.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        Trace("loaded");
    } else if (reason == DLL_PROCESS_DETACH) {
        Trace("unloaded");
    }
    return TRUE;
}
