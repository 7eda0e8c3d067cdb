/*
 * Checks two number readers against tables of text, expected acceptance and expected value.
 * ReadHexadecimalOffset reads hexadecimal into 32 unsigned bits, and ReadFormatSelector chooses
 * decimal, hexadecimal or octal by prefix within signed 32-bit range. Both stop at the first
 * character that is not a digit, and refuse text with no digits or a value out of range.
 */
#include "number_reading.h"

#include <gtest/gtest.h>

namespace {

// One row: the input text, whether the reader must accept it, and the value it must store when it
// does.
struct OffsetCase {
    const char* text;
    bool accepted;
    uint32_t value;
};

TEST(ReadHexadecimalOffset, ReadsWhatTheHexConversionReads) {
    // "-1" wraps to 0xFFFFFFFF, while "100000000" needs 33 bits and is refused; "0x" and "0xg"
    // read only the leading 0.
    const OffsetCase cases[] = {
        {"1f", true, 0x1F},         {"1F", true, 0x1F},
        {"0x1F", true, 0x1F},       {"0X1f", true, 0x1F},
        {"  \t1F", true, 0x1F},     {"+1F", true, 0x1F},
        {"12zz", true, 0x12},       {"0", true, 0},
        {"0x", true, 0},            {"0xg", true, 0},
        {"FFFFFFFF", true, 0xFFFFFFFFu},
        {"00000000FFFFFFFF", true, 0xFFFFFFFFu},
        {"-1", true, 0xFFFFFFFFu},  {"-0", true, 0},
        {"80000000", true, 0x80000000u},
        // Nothing to read, or more than 32 bits: refused instead of undefined.
        {"", false, 0},             {"   ", false, 0},
        {"zz", false, 0},           {"x1F", false, 0},
        {"-", false, 0},            {"+x", false, 0},
        {"100000000", false, 0},    {"-100000000", false, 0},
        {"FFFFFFFFFFFFFFFFFFFF", false, 0},
    };
    for (const OffsetCase& c : cases) {
        // The value is compared only on acceptance, so this starting value exposes a reader that
        // reports success without storing.
        uint32_t value = 0xDEADBEEF;
        EXPECT_EQ(ReadHexadecimalOffset(c.text, value), c.accepted) << '"' << c.text << '"';
        if (c.accepted) {
            EXPECT_EQ(value, c.value) << '"' << c.text << '"';
        }
    }
}

struct SelectorCase {
    const char* text;
    bool accepted;
    int32_t value;
};

TEST(ReadFormatSelector, ReadsDecimalHexadecimalAndOctalLikeTheIntegerConversion) {
    // "019" reads as octal 01 and stops at 9, giving 1; "0x80000000" is refused because 2147483648
    // exceeds the int32 maximum.
    const SelectorCase cases[] = {
        {"16", true, 16},           {"0x10", true, 16},
        {"020", true, 16},          {"-1", true, -1},
        {"+7", true, 7},            {" \n 3", true, 3},
        {"12zz", true, 12},         {"0", true, 0},
        {"08", true, 0},            {"0x", true, 0},
        {"-0x10", true, -16},       {"019", true, 1},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, -2147483647 - 1},
        {"0x7FFFFFFF", true, 2147483647},
        {"017777777777", true, 2147483647},
        // Nothing to read, or outside the signed 32-bit range: refused.
        {"", false, 0},             {"abc", false, 0},
        {"--1", false, 0},          {"x10", false, 0},
        {"2147483648", false, 0},   {"-2147483649", false, 0},
        {"0x80000000", false, 0},   {"0xFFFFFFFF", false, 0},
        {"99999999999999999999", false, 0},
    };
    for (const SelectorCase& c : cases) {
        int32_t value = 12345;
        EXPECT_EQ(ReadFormatSelector(c.text, value), c.accepted) << '"' << c.text << '"';
        if (c.accepted) {
            EXPECT_EQ(value, c.value) << '"' << c.text << '"';
        }
    }
}

}  // namespace
