#pragma once

// A stand-in for the platform's dynamic loader, linked into the binding's unit tests in place
// of the real one. It loads only the libraries it is told about, hands out handles and export
// addresses that are distinct across the whole test process (and never valid code: nothing
// may call them), and records every call the binding makes, in order.

#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "platform_loader.h"

// One call that the binding made of the loader.
struct PlatformCall {
    enum class Kind { Load, Resolve, Unload };

    Kind kind;
    // Load: the bare name asked for. Resolve: the export name asked for. Unload: empty.
    std::string name;
    // Load: the handle handed back (null when nothing loaded). Resolve and Unload: the handle
    // the binding passed in.
    PlatformModule module;

    bool operator==(const PlatformCall& other) const {
        return kind == other.kind && name == other.name && module == other.module;
    }
};

// Readable failure messages in the tests.
void PrintTo(const PlatformCall& call, std::ostream* stream);

// Forgets every library, every recorded call and every reference, as at the start of a test.
// Handles and addresses handed out later still differ from those handed out before.
void ResetFakePlatformLoader();

// From now on a load under `bare_name` succeeds, with a library that exports every name
// except `missing_exports`.
void MakeLoadable(const std::string& bare_name, std::set<std::string> missing_exports = {});

// Every call since the last reset, in the order the binding made them.
const std::vector<PlatformCall>& RecordedPlatformCalls();
void ForgetRecordedPlatformCalls();

// The address that resolving `export_name` through `module` handed out; null when that lookup
// found nothing or was never made.
PlatformCodeAddress AddressHandedOut(PlatformModule module, const std::string& export_name);

// References taken by successful loads and not yet released by an unload.
int ReferencesHeld();
