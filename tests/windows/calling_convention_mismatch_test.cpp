// The calling-convention test turned against itself: the same loop, with one entry point called
// through a pointer of the wrong convention (cdecl, where the library is stdcall). It must
// fail; ctest counts it passed only when it does. Should it ever pass, the loop no longer
// detects a wrong convention and the calling-convention test proves nothing.
//
// Built for 32-bit Windows only, where the two conventions differ.

#include "entry_point_call_loop.h"
#include "lunar_binding.h"
#include "test_checks.h"

namespace {

struct MismatchedEntryPoints {
    decltype(LunarEntryPointTable::LunarVersion) LunarVersion;
    decltype(LunarEntryPointTable::LunarCloseFile) LunarCloseFile;
    uint32_t(__cdecl* LunarOpenFile)(const char* file_name, uint32_t file_mode);
    decltype(LunarEntryPointTable::LunarDecompress) LunarDecompress;
    decltype(LunarEntryPointTable::LunarRecompress) LunarRecompress;
};

}  // namespace

int main() {
    if (CHECK(LoadLunarCompress())) {
        const MismatchedEntryPoints entry_points = {
            LunarEntryPoints.LunarVersion, LunarEntryPoints.LunarCloseFile,
            reinterpret_cast<decltype(MismatchedEntryPoints::LunarOpenFile)>(
                LunarEntryPoints.LunarOpenFile),
            LunarEntryPoints.LunarDecompress, LunarEntryPoints.LunarRecompress};
        RunEntryPointCallLoop(entry_points, "calling-convention-mismatch-block.bin");
        FreeLunarCompress();
    }
    return TestResult();
}
