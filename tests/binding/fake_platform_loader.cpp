/*
 * Implements the three loader operations over in-memory maps in place of a real dynamic loader.
 * MakeLoadable registers libraries by bare name. A load of a registered name hands out a fresh
 * handle, counts one reference and remembers the library. Each lookup through that handle hands
 * out a fresh address unless the name is listed as missing, and keeps it for AddressHandedOut.
 * Every call, whether it succeeds or not, is appended to the log.
 */
#include "fake_platform_loader.h"

#include <cstdint>
#include <map>
#include <utility>

namespace {

struct FakeLibrary {
    std::set<std::string> missing_exports;
};

struct FakeLoaderState {
    std::map<std::string, FakeLibrary> loadable;  // by bare name
    std::map<PlatformModule, const FakeLibrary*> loaded;
    // Keyed by handle and name, so the same export looked up through two loads keeps both
    // addresses.
    std::map<std::pair<PlatformModule, std::string>, PlatformCodeAddress> addresses;
    std::vector<PlatformCall> calls;
    int references = 0;
};

FakeLoaderState& State() {
    static FakeLoaderState state;
    return state;
}

// Never reset, so that a handle or address from an earlier load or an earlier test can never
// be mistaken for one from a later load.
std::uintptr_t last_value_handed_out = 0;

// Handles and addresses share this one counter and none is ever null. For example, if the counter
// stands at 0x30, a load gets 0x40 and its first lookup gets 0x50.
std::uintptr_t NextValue() {
    last_value_handed_out += 0x10;
    return last_value_handed_out;
}

const char* KindName(PlatformCall::Kind kind) {
    switch (kind) {
        case PlatformCall::Kind::Load:
            return "load";
        case PlatformCall::Kind::Resolve:
            return "resolve";
        case PlatformCall::Kind::Unload:
            return "unload";
    }
    return "?";
}

}  // namespace

void PrintTo(const PlatformCall& call, std::ostream* stream) {
    *stream << KindName(call.kind);
    if (!call.name.empty()) {
        *stream << " \"" << call.name << "\"";
    }
    *stream << " module " << call.module;
}

// Replacing the state leaves last_value_handed_out as it is, which keeps later handles apart from
// earlier ones.
void ResetFakePlatformLoader() { State() = FakeLoaderState(); }

void MakeLoadable(const std::string& bare_name, std::set<std::string> missing_exports) {
    State().loadable[bare_name] = FakeLibrary{std::move(missing_exports)};
}

const std::vector<PlatformCall>& RecordedPlatformCalls() { return State().calls; }

void ForgetRecordedPlatformCalls() { State().calls.clear(); }

PlatformCodeAddress AddressHandedOut(PlatformModule module, const std::string& export_name) {
    const auto found = State().addresses.find({module, export_name});
    return found == State().addresses.end() ? nullptr : found->second;
}

int ReferencesHeld() { return State().references; }

PlatformModule PlatformLoadLibrary(const char* bare_name) {
    FakeLoaderState& state = State();
    PlatformModule module = nullptr;
    const auto library = state.loadable.find(bare_name);
    if (library != state.loadable.end()) {
        module = reinterpret_cast<PlatformModule>(NextValue());
        state.loaded[module] = &library->second;
        ++state.references;
    }
    // A failed load is logged too, with a null module, which is how tests see the first name tried
    // before the second.
    state.calls.push_back({PlatformCall::Kind::Load, bare_name, module});
    return module;
}

PlatformCodeAddress PlatformResolveExport(PlatformModule module, const char* export_name) {
    FakeLoaderState& state = State();
    state.calls.push_back({PlatformCall::Kind::Resolve, export_name, module});
    const auto library = state.loaded.find(module);
    // An unknown or already unloaded handle resolves to null just as a missing name does; the call
    // was logged above either way.
    if (library == state.loaded.end() || library->second->missing_exports.count(export_name)) {
        return nullptr;
    }
    const PlatformCodeAddress address = reinterpret_cast<PlatformCodeAddress>(NextValue());
    state.addresses[{module, export_name}] = address;
    return address;
}

void PlatformUnloadLibrary(PlatformModule module) {
    FakeLoaderState& state = State();
    state.calls.push_back({PlatformCall::Kind::Unload, std::string(), module});
    // Only a handle that is still loaded gives back a reference, so unloading twice cannot push
    // the count below zero.
    if (state.loaded.erase(module) != 0) {
        --state.references;
    }
}
