#include "lunar_binding.h"

LunarEntryPointTable LunarEntryPoints;

namespace {

// Where each slot's lookup result goes, in table order. The casts from the loader's generic
// code address to each slot's real type happen here and nowhere else: function pointers
// convert to each other losslessly, and the typed slot is what the commands call through.
template <typename Slot>
void StoreSlot(Slot& slot, PlatformCodeAddress address) {
    slot = reinterpret_cast<Slot>(address);
}

}  // namespace

bool LoadLunarCompress() {
    if (LunarEntryPoints.ModuleHandle != nullptr) {
        return true;
    }

    LunarEntryPoints.ModuleHandle = PlatformLoadLibrary("Lunar Compress");
    if (LunarEntryPoints.ModuleHandle == nullptr) {
        LunarEntryPoints.ModuleHandle = PlatformLoadLibrary("Lunar_Compress");
    }
    if (LunarEntryPoints.ModuleHandle == nullptr) {
        return false;
    }

    // Every export is looked up even after one is missing, so the slots always reflect the
    // whole of this attempt.
    int found = 0;
#define LUNAR_BIND(name)                                                                  \
    {                                                                                     \
        PlatformCodeAddress address = PlatformResolveExport(LunarEntryPoints.ModuleHandle, #name); \
        StoreSlot(LunarEntryPoints.name, address);                                        \
        if (address != nullptr) {                                                         \
            ++found;                                                                      \
        }                                                                                 \
    }
#define LUNAR_CALLED_EXPORT(result, name, parameters) LUNAR_BIND(name)
#define LUNAR_UNCALLED_EXPORT(name) LUNAR_BIND(name)
#include "lunar_exports.inc"
#undef LUNAR_BIND

    if (found == LunarExportCount) {
        return true;
    }
    FreeLunarCompress();
    return false;
}

bool FreeLunarCompress() {
    if (LunarEntryPoints.ModuleHandle == nullptr) {
        return true;
    }
    PlatformUnloadLibrary(LunarEntryPoints.ModuleHandle);
    LunarEntryPoints.ModuleHandle = nullptr;
    return true;
}
