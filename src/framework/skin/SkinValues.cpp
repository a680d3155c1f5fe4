/*
 * Turns attribute text into booleans, floats, integers and colour words, each parser working only
 * on the view it is given and keeping no state between calls. The signed decimal parsers skip
 * blanks, take the sign off, read the magnitude and put the sign back last. ParseNumber handles
 * its hexadecimal form itself and passes other text to ParseWhole. Bad text yields false or zero,
 * so a caller cannot tell it from a real zero.
 */
#include "framework/skin/SkinValues.h"

#include "platform/AsciiText.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <limits>

namespace VX::SkinValues
{

namespace
{

std::string_view SkipBlanks(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && Platform::IsAsciiBlank(text[i]))
        ++i;
    return text.substr(i);
}

} // namespace

bool ParseBool(std::string_view text)
{
    return text == "True";
}

float ParseReal(std::string_view text)
{
    text = SkipBlanks(text);
    bool negative = false;
    // The sign is taken off here because std::from_chars rejects a leading '+'. The check on the
    // next character then also refuses a second sign, so "+-5" gives 0.
    if (!text.empty() && (text[0] == '+' || text[0] == '-'))
    {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    // Only the plain decimal form: no "inf", "nan" or hexadecimal floats.
    if (text.empty() || !((text[0] >= '0' && text[0] <= '9') || text[0] == '.'))
        return 0.0f;
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value,
                                               std::chars_format::general);
    // Here end points just past the number, so text after it cannot affect the search for the
    // exponent: "1e999" becomes FLT_MAX and "1e-999" becomes 0.
    if (error == std::errc::result_out_of_range)
    {
        // from_chars leaves value alone: decide between overflow and underflow by the exponent.
        std::string_view digits(text.data(), static_cast<std::size_t>(end - text.data()));
        const std::size_t e = digits.find_first_of("eE");
        const bool tiny = e != std::string_view::npos && e + 1 < digits.size() && digits[e + 1] == '-';
        value = tiny ? 0.0 : static_cast<double>(FLT_MAX);
    }
    else if (error != std::errc())
        return 0.0f;
    // A value such as 1e39 fits a double but not a float, and narrowing it unclamped would be
    // undefined behaviour.
    if (!std::isfinite(value) || value > FLT_MAX)
        value = FLT_MAX;
    const float result = static_cast<float>(value);
    return negative ? -result : result;
}

std::int32_t ParseWhole(std::string_view text)
{
    text = SkipBlanks(text);
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-'))
    {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    std::int64_t value = 0;
    // The negative limit is one larger, so "-2147483648" is read exactly. Checking after each
    // digit keeps the 64-bit value far from overflow.
    const std::int64_t limit = negative ? 0x80000000LL : 0x7FFFFFFFLL;
    for (char c : text)
    {
        if (c < '0' || c > '9')
            break;
        value = value * 10 + (c - '0');
        if (value > limit)
        {
            value = limit;
            // Keep reading nothing more: the result is saturated.
            break;
        }
    }
    return static_cast<std::int32_t>(negative ? -value : value);
}

std::int32_t ParseNumber(std::string_view text)
{
    // Blanks are not skipped before this test and only a lower-case 'x' counts, so "0X10" goes to
    // ParseWhole, which stops at the 'X' and returns 0.
    if (text.size() >= 2 && text[0] == '0' && text[1] == 'x')
    {
        std::int32_t value = 0;
        // Stopping at index 6 caps the result at 0xFFFF: "0x12345" gives 0x1234.
        for (std::size_t i = 2; i < text.size() && i < 6; ++i)
        {
            const int digit = Platform::HexDigitValue(text[i]);
            if (digit < 0)
                break;
            value = value * 16 + digit;
        }
        return value;
    }
    return ParseWhole(text);
}

std::uint32_t ParseColorWord(std::string_view text)
{
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text.remove_prefix(2);
    // The length is checked after the prefix is gone, and eight digits at most exactly fill the 32
    // bits.
    if (text.size() != 2 && text.size() != 6 && text.size() != 8)
        return 0;
    std::uint32_t value = 0;
    for (char c : text)
    {
        const int digit = Platform::HexDigitValue(c);
        if (digit < 0)
            return 0;
        value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    // "80" becomes 0x80000000.
    if (text.size() == 2)
        return value << 24;
    return value; // 6 digits leave the alpha byte 0
}

} // namespace VX::SkinValues
