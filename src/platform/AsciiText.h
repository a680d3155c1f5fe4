#pragma once
// Character tests for the plain-ASCII text formats every layer reads (numbers, colours, escaped
// bytes); they ignore the locale on purpose.

namespace VX::Platform
{

// The value of a hexadecimal digit of either case, or -1 for any other character.
template <class C>
constexpr int HexDigitValue(C c)
{
    if (c >= '0' && c <= '9')
        return static_cast<int>(c - '0');
    if (c >= 'a' && c <= 'f')
        return static_cast<int>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return static_cast<int>(c - 'A' + 10);
    return -1;
}

// Space, tab, line feed, carriage return, vertical tab or form feed.
constexpr bool IsAsciiBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

} // namespace VX::Platform
