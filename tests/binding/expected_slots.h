#pragma once

// The 26 slots of LunarEntryPoints as the tests expect them, written out here on their own
// rather than taken from the binding's export list, so that a name dropped, misspelt or moved
// in that list shows up as a failure.

#include <cstddef>
#include <vector>

#include "lunar_binding.h"

struct ExpectedSlot {
    const char* name;
    std::size_t offset;                 // where the field lies in the table
    PlatformCodeAddress (*read)();      // what the field holds now, as a plain address
};

// The slots in the order of the table's fields, which is also the order of the lookups.
const std::vector<ExpectedSlot>& ExpectedSlots();
