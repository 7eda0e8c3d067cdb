#pragma once

#include <cstdint>

#include "lunar_calling_convention.h"
#include "platform_loader.h"

// An export that is bound by name but never called: its signature is not needed, only proof
// that the library has it.
using LunarUntypedEntry = PlatformCodeAddress;

// The process-wide binding of Lunar Compress: one slot per export, in the library's export
// order, then the module handle. It lives in zero-filled static storage, so every slot starts
// null.
//
// The slots are written by LoadLunarCompress alone and are never cleared; after an unload or a
// failed load they still hold what the last lookups gave. ModuleHandle is the only mark of a
// usable table: a slot may be called only while ModuleHandle is non-null.
struct LunarEntryPointTable {
#define LUNAR_CALLED_EXPORT(result, name, parameters) result(LUNAR_CALL* name) parameters;
#define LUNAR_UNCALLED_EXPORT(name) LunarUntypedEntry name;
#include "lunar_exports.inc"
    PlatformModule ModuleHandle;
};

extern LunarEntryPointTable LunarEntryPoints;

// How many exports the table binds; every one of them must resolve.
constexpr int LunarExportCount = 0
#define LUNAR_CALLED_EXPORT(result, name, parameters) +1
#define LUNAR_UNCALLED_EXPORT(name) +1
#include "lunar_exports.inc"
    ;

// Loads Lunar Compress under "Lunar Compress" or, only when that name does not load,
// "Lunar_Compress", and binds all of its exports. True when the library is loaded and every
// slot is bound; false leaves nothing loaded. While loaded, it returns true at once and takes
// no further reference.
bool LoadLunarCompress();

// Unloads the library if it is loaded and clears ModuleHandle; the slots stay as they are.
// Always returns true.
bool FreeLunarCompress();
