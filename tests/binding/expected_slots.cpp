/*
 * Builds, once per process, the list of table slots that the binding tests check against. Each
 * entry pairs a slot's name with its byte offset in LunarEntryPointTable and a reader that returns
 * what the slot holds at the moment it is called. The list is written out by hand, so it changes
 * only when edited here.
 */
#include "expected_slots.h"

#include <cstddef>

namespace {

// Typed and untyped slots alike are compared as the loader's plain code address.
template <typename Slot>
PlatformCodeAddress AsAddress(Slot slot) {
    // A reinterpret_cast between function-pointer types keeps the address, so an untyped slot
    // passes through as it is and a typed one reads as the same address the loader handed out.
    return reinterpret_cast<PlatformCodeAddress>(slot);
}

}  // namespace

#define EXPECTED_SLOT(field)                                    \
    ExpectedSlot {                                              \
        #field, offsetof(LunarEntryPointTable, field),          \
            [] { return AsAddress(LunarEntryPoints.field); }    \
    }

const std::vector<ExpectedSlot>& ExpectedSlots() {
    static const std::vector<ExpectedSlot> slots = {
        EXPECTED_SLOT(LunarVersion),
        EXPECTED_SLOT(LunarCloseFile),
        EXPECTED_SLOT(LunarOpenFile),
        EXPECTED_SLOT(LunarGetFileSize),
        EXPECTED_SLOT(LunarReadFile),
        EXPECTED_SLOT(LunarWriteFile),
        EXPECTED_SLOT(LunarSNEStoPC),
        EXPECTED_SLOT(LunarPCtoSNES),
        EXPECTED_SLOT(LunarDecompress),
        EXPECTED_SLOT(LunarRecompress),
        EXPECTED_SLOT(LunarEraseArea),
        EXPECTED_SLOT(LunarExpandROM),
        EXPECTED_SLOT(LunarVerifyFreeSpace),
        EXPECTED_SLOT(LunarCreatePixelMap),
        EXPECTED_SLOT(LunarCreateBppMap),
        EXPECTED_SLOT(LunarSNEStoPCRGB),
        EXPECTED_SLOT(LunarPCtoSNESRGB),
        EXPECTED_SLOT(LunarRender8x8),
        EXPECTED_SLOT(LunarWriteRatArea),
        EXPECTED_SLOT(LunarEraseRatArea),
        EXPECTED_SLOT(LunarGetRatAreaSize),
        EXPECTED_SLOT(LunarOpenRAMFile),
        EXPECTED_SLOT(LunarSaveRAMFile),
        EXPECTED_SLOT(LunarIPSCreate),
        EXPECTED_SLOT(LunarIPSApply),
        EXPECTED_SLOT(LunarSetFreeBytes),
    };
    return slots;
}
