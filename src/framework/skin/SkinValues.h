#pragma once
// The value forms of skin and string documents, read from UTF-8 attribute text. Every parser is
// total (any text gives a value) and ignores the C library's locale.

#include <cstdint>
#include <string_view>

namespace VX::SkinValues
{

// True exactly for "True".
bool ParseBool(std::string_view text);
// Decimal with optional sign and fraction and exponent, after leading blanks; stops at the
// first other character. No number gives 0; out-of-range values saturate at the float range.
float ParseReal(std::string_view text);
// Decimal with optional sign after leading blanks, stopping at the first other character;
// no digits give 0; saturates at the 32-bit range.
std::int32_t ParseWhole(std::string_view text);
// "0x" and up to four hexadecimal digits (a fifth is not read); otherwise ParseWhole.
std::int32_t ParseNumber(std::string_view text);

// A skin colour as 0xAARRGGBB: optional "0x" or "0X", then 2 digits set the alpha alone, 6 set
// red, green and blue with alpha 0, 8 set all four. Any other length, or any character that is
// not a hexadecimal digit, gives transparent black (0).
std::uint32_t ParseColorWord(std::string_view text);

} // namespace VX::SkinValues
