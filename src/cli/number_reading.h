#pragma once

#include <cstdint>
#include <string>

// Readers for the offset and the format selectors. They accept what the C library's "%X" and
// "%i" conversions accept (leading white space, a sign, a 0x prefix, and for "%i" a leading 0
// for octal) and stop at the first character that cannot continue the number, ignoring the
// rest. Unlike the conversions, they refuse a string that does not begin with a number, and a
// number that does not fit in 32 bits, instead of leaving the value undefined.

// An unsigned hexadecimal number ("%X"): "1f", "1F" and "0x1F" all read as 31. A minus sign
// negates modulo 2^32, as the C library's unsigned conversions do.
bool ReadHexadecimalOffset(const std::string& text, uint32_t& value);

// A signed integer in decimal, 0x hexadecimal or 0 octal ("%i"): "16", "0x10" and "020" all
// read as 16. The value must lie in the range of a signed 32-bit integer.
bool ReadFormatSelector(const std::string& text, int32_t& value);
