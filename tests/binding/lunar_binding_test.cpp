// LoadLunarCompress and FreeLunarCompress against the fake loader: which platform calls they
// make, in which order, what they leave in the table, and which references they hold.

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "expected_slots.h"
#include "fake_platform_loader.h"
#include "lunar_binding.h"

namespace {

// The two bare names in the order LoadLunarCompress tries them; the fake loads only the ones a
// test has registered with MakeLoadable.
const std::string kFirstName = "Lunar Compress";
const std::string kSecondName = "Lunar_Compress";

PlatformCall Load(const std::string& name, PlatformModule module) {
    return {PlatformCall::Kind::Load, name, module};
}
PlatformCall FailedLoad(const std::string& name) {
    return {PlatformCall::Kind::Load, name, nullptr};
}
PlatformCall Unload(PlatformModule module) {
    return {PlatformCall::Kind::Unload, std::string(), module};
}

// The 26 lookups of one binding attempt, in table order.
std::vector<PlatformCall> ResolveEveryExport(PlatformModule module) {
    std::vector<PlatformCall> calls;
    for (const ExpectedSlot& slot : ExpectedSlots()) {
        calls.push_back({PlatformCall::Kind::Resolve, slot.name, module});
    }
    return calls;
}

// Joins groups of expected calls in order. For example, {{Load}, 26 resolves, {Unload}} becomes
// one 28-entry vector to compare with the log.
std::vector<PlatformCall> Calls(std::initializer_list<std::vector<PlatformCall>> parts) {
    std::vector<PlatformCall> calls;
    for (const std::vector<PlatformCall>& part : parts) {
        calls.insert(calls.end(), part.begin(), part.end());
    }
    return calls;
}

// The handle that the recorded load of `name` handed out; null when there was none.
PlatformModule ModuleLoadedAs(const std::string& name) {
    // Takes the first successful load of that name in the log. Where the log was emptied between
    // two attempts, this finds the newer handle.
    for (const PlatformCall& call : RecordedPlatformCalls()) {
        if (call.kind == PlatformCall::Kind::Load && call.name == name && call.module) {
            return call.module;
        }
    }
    // Reports without aborting and returns null, so the test goes on and fails its call comparison
    // with a readable message.
    ADD_FAILURE() << "no successful load of \"" << name << "\"";
    return nullptr;
}

class LunarBindingTest : public ::testing::Test {
protected:
    // The binding is process-wide: every test starts and ends unloaded, with a fresh fake.
    void SetUp() override { StartUnloaded(); }
    void TearDown() override { StartUnloaded(); }

    // Freeing first releases any handle still held, and that unload goes to the old fake state.
    // The reset then forgets libraries, calls and references, while the slots keep whatever the
    // last load stored.
    static void StartUnloaded() {
        FreeLunarCompress();
        ResetFakePlatformLoader();
    }

    // Binds a complete library once and unloads it again, so that every slot holds an address
    // and a later lookup that finds nothing has to overwrite it. Returns what the slots hold.
    static std::vector<PlatformCodeAddress> FillEverySlotThroughAnEarlierLoad() {
        // The complete library's lookups give every slot a non-null address; after the free and
        // the reset, only the slots still hold that load's results.
        MakeLoadable(kFirstName);
        EXPECT_TRUE(LoadLunarCompress());
        FreeLunarCompress();
        ResetFakePlatformLoader();
        const std::vector<PlatformCodeAddress> slots = SlotContents();
        for (const PlatformCodeAddress slot : slots) {
            EXPECT_NE(slot, nullptr);
        }
        return slots;
    }

    static std::vector<PlatformCodeAddress> SlotContents() {
        std::vector<PlatformCodeAddress> contents;
        // Reads in ExpectedSlots order, so two snapshots can be compared position by position.
        for (const ExpectedSlot& slot : ExpectedSlots()) {
            contents.push_back(slot.read());
        }
        return contents;
    }

    // Every slot holds what resolving its name through `module` gave: null for the names in
    // `missing`, the fake's address for all others.
    static void ExpectSlotsFrom(PlatformModule module, const std::set<std::string>& missing = {}) {
        for (const ExpectedSlot& slot : ExpectedSlots()) {
            // After an earlier load has filled every slot, a null here shows that the failed
            // lookup overwrote an older address.
            if (missing.count(slot.name)) {
                EXPECT_EQ(slot.read(), nullptr) << slot.name;
            } else {
                EXPECT_NE(slot.read(), nullptr) << slot.name;
                // Matching the exact address the fake gave for this handle and name shows that the
                // slot came from this load and not from an earlier one.
                EXPECT_EQ(slot.read(), AddressHandedOut(module, slot.name)) << slot.name;
            }
        }
    }
};

TEST_F(LunarBindingTest, TableHoldsTheSlotsInExportOrderThenTheHandle) {
    // The hand-written list and the binding's own count must both say 26, so an export added or
    // dropped on either side fails here.
    ASSERT_EQ(ExpectedSlots().size(), 26u);
    EXPECT_EQ(LunarExportCount, 26);
    std::size_t next_offset = 0;
    for (const ExpectedSlot& slot : ExpectedSlots()) {
        EXPECT_EQ(slot.offset, next_offset) << slot.name;
        // Each slot must start where the previous one ends, each taking the size of one code
        // address, so no field is missing, reordered or padded.
        next_offset = slot.offset + sizeof(PlatformCodeAddress);
    }
    EXPECT_EQ(offsetof(LunarEntryPointTable, ModuleHandle), next_offset);
    // The handle follows the last slot and ends the struct: 26 slots plus one handle, with no
    // trailing padding.
    EXPECT_EQ(sizeof(LunarEntryPointTable), next_offset + sizeof(PlatformModule));
}

TEST_F(LunarBindingTest, BindsEveryExportOfTheLibraryUnderTheFirstName) {
    MakeLoadable(kFirstName);
    MakeLoadable(kSecondName);

    // Both names can load, yet the expected log has a single load, of the first name only.
    EXPECT_TRUE(LoadLunarCompress());

    const PlatformModule module = ModuleLoadedAs(kFirstName);
    EXPECT_EQ(RecordedPlatformCalls(),
              Calls({{Load(kFirstName, module)}, ResolveEveryExport(module)}));
    EXPECT_EQ(LunarEntryPoints.ModuleHandle, module);
    ExpectSlotsFrom(module);
    EXPECT_EQ(ReferencesHeld(), 1);
}

TEST_F(LunarBindingTest, TriesTheSecondNameOnlyAfterTheFirstFailsToLoad) {
    MakeLoadable(kSecondName);

    // The first name fails, so the log starts with a null-module load of it before the second name
    // succeeds.
    EXPECT_TRUE(LoadLunarCompress());

    const PlatformModule module = ModuleLoadedAs(kSecondName);
    EXPECT_EQ(RecordedPlatformCalls(),
              Calls({{FailedLoad(kFirstName), Load(kSecondName, module)},
                     ResolveEveryExport(module)}));
    EXPECT_EQ(LunarEntryPoints.ModuleHandle, module);
    ExpectSlotsFrom(module);
    EXPECT_EQ(ReferencesHeld(), 1);
}

TEST_F(LunarBindingTest, ALibraryUnderTheSecondNameThatLacksAnExportIsRefused) {
    // One missing export under the second name still ends in an unload of that handle, a null
    // ModuleHandle and no references held.
    MakeLoadable(kSecondName, {"LunarOpenFile"});

    EXPECT_FALSE(LoadLunarCompress());

    const PlatformModule module = ModuleLoadedAs(kSecondName);
    EXPECT_EQ(RecordedPlatformCalls(),
              Calls({{FailedLoad(kFirstName), Load(kSecondName, module)},
                     ResolveEveryExport(module), {Unload(module)}}));
    EXPECT_EQ(LunarEntryPoints.ModuleHandle, nullptr);
    EXPECT_EQ(ReferencesHeld(), 0);
}

TEST_F(LunarBindingTest, ALibraryUnderTheFirstNameThatLacksAnExportIsRefusedWithoutTryingTheSecond) {
    MakeLoadable(kFirstName, {"LunarRecompress"});
    MakeLoadable(kSecondName);

    // A refused first library does not fall back to the second name, even though that name can
    // load; the log ends with the unload.
    EXPECT_FALSE(LoadLunarCompress());

    const PlatformModule module = ModuleLoadedAs(kFirstName);
    EXPECT_EQ(RecordedPlatformCalls(),
              Calls({{Load(kFirstName, module)}, ResolveEveryExport(module), {Unload(module)}}));
    EXPECT_EQ(LunarEntryPoints.ModuleHandle, nullptr);
    EXPECT_EQ(ReferencesHeld(), 0);
}

struct MissingExports {
    const char* label;
    std::set<std::string> names;
};

void PrintTo(const MissingExports& missing, std::ostream* stream) { *stream << missing.label; }

std::set<std::string> EveryExportName() {
    std::set<std::string> names;
    for (const ExpectedSlot& slot : ExpectedSlots()) {
        names.insert(slot.name);
    }
    return names;
}

class LunarBindingMissingExportTest : public LunarBindingTest,
                                      public ::testing::WithParamInterface<MissingExports> {};

// A single missing export anywhere in the order is enough to refuse the library, and the
// lookups go on past it.
TEST_P(LunarBindingMissingExportTest, MakesEveryLookupThenUnloadsAndFails) {
    const std::set<std::string>& missing = GetParam().names;
    // Without the earlier load the slots would already be null, and a lookup that wrote nothing
    // would go unnoticed.
    FillEverySlotThroughAnEarlierLoad();
    MakeLoadable(kFirstName, missing);

    EXPECT_FALSE(LoadLunarCompress());

    const PlatformModule module = ModuleLoadedAs(kFirstName);
    // All 26 lookups are made in every case; the Every case, for example, makes 26 failing lookups
    // before its single unload.
    EXPECT_EQ(RecordedPlatformCalls(),
              Calls({{Load(kFirstName, module)}, ResolveEveryExport(module), {Unload(module)}}));
    EXPECT_EQ(LunarEntryPoints.ModuleHandle, nullptr);
    EXPECT_EQ(ReferencesHeld(), 0);
    // Not cleared: what this attempt's lookups gave, null where they found nothing.
    ExpectSlotsFrom(module, missing);
}

// The labels become the test-name suffixes, for example
// Positions/LunarBindingMissingExportTest.MakesEveryLookupThenUnloadsAndFails/Last.
INSTANTIATE_TEST_SUITE_P(
    Positions, LunarBindingMissingExportTest,
    ::testing::Values(MissingExports{"First", {"LunarVersion"}},
                      MissingExports{"Middle", {"LunarVerifyFreeSpace"}},
                      MissingExports{"Last", {"LunarSetFreeBytes"}},
                      MissingExports{"OneThatTheCommandsCall", {"LunarDecompress"}},
                      MissingExports{"FirstAndLast", {"LunarVersion", "LunarSetFreeBytes"}},
                      MissingExports{"Every", EveryExportName()}),
    [](const ::testing::TestParamInfo<MissingExports>& param_info) {
        return std::string(param_info.param.label);
    });

TEST_F(LunarBindingTest, WhenNeitherNameLoadsNothingIsLookedUpOrUnloadedAndTheSlotsStay) {
    const std::vector<PlatformCodeAddress> earlier = FillEverySlotThroughAnEarlierLoad();

    // After the reset no name is loadable, so both loads fail and no lookup or unload follows.
    EXPECT_FALSE(LoadLunarCompress());

    EXPECT_EQ(RecordedPlatformCalls(),
              (std::vector<PlatformCall>{FailedLoad(kFirstName), FailedLoad(kSecondName)}));
    EXPECT_EQ(LunarEntryPoints.ModuleHandle, nullptr);
    EXPECT_EQ(ReferencesHeld(), 0);
    // Equality with the snapshot shows that an attempt which never gets a handle leaves every slot
    // as the previous load left it.
    EXPECT_EQ(SlotContents(), earlier);
}

TEST_F(LunarBindingTest, LoadWhileLoadedMakesNoPlatformCallAndTakesNoFurtherReference) {
    MakeLoadable(kFirstName);
    ASSERT_TRUE(LoadLunarCompress());
    const PlatformModule module = LunarEntryPoints.ModuleHandle;
    ForgetRecordedPlatformCalls();

    // The early return on a non-null handle gives an empty log and still only one reference.
    EXPECT_TRUE(LoadLunarCompress());

    EXPECT_EQ(RecordedPlatformCalls(), std::vector<PlatformCall>());
    EXPECT_EQ(LunarEntryPoints.ModuleHandle, module);
    ExpectSlotsFrom(module);
    EXPECT_EQ(ReferencesHeld(), 1);

    // One unload is enough, since the second load took nothing.
    EXPECT_TRUE(FreeLunarCompress());
    EXPECT_EQ(RecordedPlatformCalls(), std::vector<PlatformCall>{Unload(module)});
    EXPECT_EQ(ReferencesHeld(), 0);
}

TEST_F(LunarBindingTest, FreeUnloadsOnceClearsTheHandleAndKeepsTheSlots) {
    MakeLoadable(kFirstName);
    ASSERT_TRUE(LoadLunarCompress());
    const PlatformModule module = LunarEntryPoints.ModuleHandle;
    ForgetRecordedPlatformCalls();

    EXPECT_TRUE(FreeLunarCompress());
    EXPECT_EQ(RecordedPlatformCalls(), std::vector<PlatformCall>{Unload(module)});
    EXPECT_EQ(LunarEntryPoints.ModuleHandle, nullptr);
    EXPECT_EQ(ReferencesHeld(), 0);
    ExpectSlotsFrom(module);

    // A second free finds nothing loaded.
    EXPECT_TRUE(FreeLunarCompress());
    // The log is the same as after the first free, because the null handle makes the second call
    // return before it reaches the loader.
    EXPECT_EQ(RecordedPlatformCalls(), std::vector<PlatformCall>{Unload(module)});
    ExpectSlotsFrom(module);
}

TEST_F(LunarBindingTest, FreeWhileUnloadedMakesNoPlatformCall) {
    // SetUp has already freed, so the handle is null and this call returns true without any
    // unload.
    EXPECT_TRUE(FreeLunarCompress());
    EXPECT_EQ(RecordedPlatformCalls(), std::vector<PlatformCall>());
    EXPECT_EQ(LunarEntryPoints.ModuleHandle, nullptr);
}

TEST_F(LunarBindingTest, LoadingAgainAfterAnUnloadLooksEveryExportUpAgain) {
    MakeLoadable(kFirstName);
    ASSERT_TRUE(LoadLunarCompress());
    const PlatformModule first = LunarEntryPoints.ModuleHandle;
    FreeLunarCompress();
    ForgetRecordedPlatformCalls();

    // The new load gets a new handle from the fake's counter, and the slots must match that
    // handle's addresses, which shows every export was looked up again.
    EXPECT_TRUE(LoadLunarCompress());

    const PlatformModule second = ModuleLoadedAs(kFirstName);
    EXPECT_NE(second, first);
    EXPECT_EQ(RecordedPlatformCalls(),
              Calls({{Load(kFirstName, second)}, ResolveEveryExport(second)}));
    EXPECT_EQ(LunarEntryPoints.ModuleHandle, second);
    ExpectSlotsFrom(second);
    EXPECT_EQ(ReferencesHeld(), 1);
}

TEST_F(LunarBindingTest, AFailedLoadLeavesNothingThatChangesTheNextAttempt) {
    // Neither name loads, then the second does: both names are tried again from the start.
    EXPECT_FALSE(LoadLunarCompress());
    MakeLoadable(kSecondName);
    ForgetRecordedPlatformCalls();

    EXPECT_TRUE(LoadLunarCompress());

    const PlatformModule module = ModuleLoadedAs(kSecondName);
    EXPECT_EQ(RecordedPlatformCalls(),
              Calls({{FailedLoad(kFirstName), Load(kSecondName, module)},
                     ResolveEveryExport(module)}));
    EXPECT_EQ(LunarEntryPoints.ModuleHandle, module);
}

TEST_F(LunarBindingTest, ALoadRefusedForAMissingExportIsRetriedUnderTheFirstName) {
    MakeLoadable(kFirstName, {"LunarIPSApply"});
    MakeLoadable(kSecondName);
    ASSERT_FALSE(LoadLunarCompress());
    const PlatformModule refused = ModuleLoadedAs(kFirstName);
    // Registering the first name again replaces its library with a complete one, so the retry
    // binds the first name.
    MakeLoadable(kFirstName);
    ForgetRecordedPlatformCalls();

    EXPECT_TRUE(LoadLunarCompress());

    const PlatformModule module = ModuleLoadedAs(kFirstName);
    // A different handle shows that the refused load was released and a new one taken; exactly one
    // reference remains.
    EXPECT_NE(module, refused);
    EXPECT_EQ(RecordedPlatformCalls(),
              Calls({{Load(kFirstName, module)}, ResolveEveryExport(module)}));
    ExpectSlotsFrom(module);
    EXPECT_EQ(ReferencesHeld(), 1);
}

}  // namespace
