/*
 * Reads the test switches from the environment anew on every call. A flag counts only when its
 * value is exactly "1". A number counts only when it is a plain unsigned decimal that fits 32
 * bits, and otherwise the caller falls back to its default.
 */
#include "test_controls.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr uint32_t DefaultVersion = 100;

bool FlagIsSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && std::strcmp(value, "1") == 0;
}

std::optional<uint32_t> DecimalSetting(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] < '0' || value[0] > '9') {
        return std::nullopt;
    }
    uint64_t number = 0;
    for (const char* digit = value; *digit != '\0'; ++digit) {
        if (*digit < '0' || *digit > '9') {
            return std::nullopt;
        }
        number = number * 10 + static_cast<uint64_t>(*digit - '0');
        // The value is kept in 64 bits and checked after each digit, so "4294967296" is refused at
        // its last digit instead of wrapping. Leading zeros are accepted, and an empty value fails
        // the first-character check.
        if (number > UINT32_MAX) {
            return std::nullopt;
        }
    }
    return static_cast<uint32_t>(number);
}

}  // namespace

uint32_t ReportedVersion() {
    return DecimalSetting("LUNAR_STANDIN_VERSION").value_or(DefaultVersion);
}

bool OpenShouldFail() { return FlagIsSet("LUNAR_STANDIN_FAIL_OPEN"); }

bool CallsShouldFail() { return FlagIsSet("LUNAR_STANDIN_FAIL_CALL"); }

std::optional<uint32_t> ResultSizeOverride() {
    return DecimalSetting("LUNAR_STANDIN_RESULT_SIZE");
}

bool TraceEnabled() { return FlagIsSet("LUNAR_STANDIN_TRACE"); }

bool DllDirectoryShown() { return FlagIsSet("LUNAR_STANDIN_SHOW_DLL_DIRECTORY"); }
