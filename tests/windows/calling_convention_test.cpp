// Loads the stand-in Lunar Compress.dll beside this program through the real binding and calls
// its five typed entry points many times over: on 32-bit Windows this is what shows that the
// binding's pointer types have the library's calling convention.

#include "entry_point_call_loop.h"
#include "lunar_binding.h"
#include "test_checks.h"

int main() {
    if (CHECK(LoadLunarCompress())) {
        RunEntryPointCallLoop(LunarEntryPoints, "calling-convention-block.bin");
        FreeLunarCompress();
    }
    return TestResult();
}
