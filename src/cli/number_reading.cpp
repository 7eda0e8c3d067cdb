#include "number_reading.h"

namespace {

constexpr uint64_t UnsignedLimit = 0xFFFFFFFFu;
constexpr uint64_t SignedMagnitudeLimit = 0x80000000u;  // |INT32_MIN|

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 99;
}

bool HasHexPrefix(const std::string& text, std::string::size_type at) {
    return at + 1 < text.size() && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X');
}

// The magnitude of the number at the start of `text` and its sign, in `base` (0 picks the base
// from the prefix, as "%i" does). False when no digit starts the number or the magnitude
// exceeds `limit`.
bool ReadMagnitude(const std::string& text, int base, uint64_t limit, bool& negative,
                   uint64_t& magnitude) {
    std::string::size_type at = 0;
    while (at < text.size() && IsSpace(text[at])) ++at;

    negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }

    // A "0x" with no hexadecimal digit after it reads as the number 0 followed by "x...".
    if ((base == 16 || base == 0) && HasHexPrefix(text, at) && at + 2 < text.size() &&
        DigitValue(text[at + 2]) < 16) {
        at += 2;
        base = 16;
    } else if (base == 0) {
        base = (at < text.size() && text[at] == '0') ? 8 : 10;
    }

    const std::string::size_type first_digit = at;
    magnitude = 0;
    while (at < text.size() && DigitValue(text[at]) < base) {
        magnitude = magnitude * static_cast<uint64_t>(base) +
                    static_cast<uint64_t>(DigitValue(text[at]));
        if (magnitude > limit) return false;
        ++at;
    }
    return at > first_digit;
}

}  // namespace

bool ReadHexadecimalOffset(const std::string& text, uint32_t& value) {
    bool negative = false;
    uint64_t magnitude = 0;
    if (!ReadMagnitude(text, 16, UnsignedLimit, negative, magnitude)) return false;
    const uint32_t unsigned_magnitude = static_cast<uint32_t>(magnitude);
    value = negative ? 0u - unsigned_magnitude : unsigned_magnitude;
    return true;
}

bool ReadFormatSelector(const std::string& text, int32_t& value) {
    bool negative = false;
    uint64_t magnitude = 0;
    if (!ReadMagnitude(text, 0, SignedMagnitudeLimit, negative, magnitude)) return false;
    if (!negative && magnitude == SignedMagnitudeLimit) return false;
    value = negative ? static_cast<int32_t>(-static_cast<int64_t>(magnitude))
                     : static_cast<int32_t>(magnitude);
    return true;
}
