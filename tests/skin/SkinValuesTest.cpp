/*
 * Runs tables of attribute texts through the parsers for numbers, reals, flags and colours, and
 * checks that malformed or oversized text still gives a defined value.
 */
#include "framework/skin/SkinValues.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <limits>

namespace
{

using namespace VX::SkinValues;

TEST(SkinValues, numbers_read_four_hexadecimal_digits_or_a_saturated_decimal)
{
    // The columns are the results of ParseNumber and ParseWhole. Only ParseNumber knows the
    // hexadecimal form, and it stops after four digits, so 0x12345 gives 0x1234; ParseWhole stops
    // at the x and gives 0.
    const struct
    {
        const char* text;
        std::int32_t number;
        std::int32_t whole;
    } cases[] = {
        {"0x10", 16, 0},
        {"0x12345", 0x1234, 0},
        {"0xFfA", 0xFFA, 0},
        {"0x7c04", 0x7C04, 0},
        {"0x", 0, 0},
        {"0xg1", 0, 0},
        {"0X10", 0, 0}, // only a lower-case x starts the hexadecimal form
        {"42", 42, 42},
        {"  -15", -15, -15},
        {"+7px", 7, 7},
        {"2.5", 2, 2},
        {"", 0, 0},
        {"-", 0, 0},
        {"abc", 0, 0},
        {"2147483647", 2147483647, 2147483647},
        {"2147483648", 2147483647, 2147483647},
        {"99999999999999999999", 2147483647, 2147483647},
        {"-2147483648", std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::min()},
        {"-99999999999999999999", std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::min()},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(ParseNumber(c.text), c.number) << c.text;
        EXPECT_EQ(ParseWhole(c.text), c.whole) << c.text;
    }
}

TEST(SkinValues, reals_and_flags_are_total)
{
    // Reading stops at the first character that does not fit, so "3,5" gives 3. Overflow ends at
    // the largest finite float, and "inf" and "nan" count as no number.
    const struct
    {
        const char* text;
        float value;
    } cases[] = {
        {"0.5", 0.5f},     {" -2.25", -2.25f}, {"1e2", 100.0f},   {".5", 0.5f},   {"3,5", 3.0f},
        {"+1.5x", 1.5f},   {"", 0.0f},         {"x1", 0.0f},      {"-", 0.0f},    {"inf", 0.0f},
        {"nan", 0.0f},     {"1e999", FLT_MAX}, {"-1e999", -FLT_MAX}, {"1e-999", 0.0f}, {"0x10", 0.0f},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseReal(c.text), c.value) << c.text;

    // Only this exact spelling is true.
    EXPECT_TRUE(ParseBool("True"));
    for (const char* text : {"true", "TRUE", "1", "", "True "})
        EXPECT_FALSE(ParseBool(text)) << text;
}

TEST(SkinValues, colours_by_digit_count_and_anything_else_transparent_black)
{
    // Two digits set only alpha, six leave alpha 0 and eight fill the whole word. "0x-1FFFF" has
    // six characters after the prefix, so counting them is not enough; each has to be a digit.
    const struct
    {
        const char* text;
        std::uint32_t argb;
    } cases[] = {
        {"0x80", 0x80000000u},      {"FF0000", 0x00FF0000u},   {"0xFFEEE8AA", 0xFFEEE8AAu},
        {"0X00ff00", 0x0000FF00u},  {"ffffffff", 0xFFFFFFFFu}, {"0x123", 0u},
        {"0x12345", 0u},            {"0x123456789", 0u},       {"", 0u},
        {"0x", 0u},                 {"0xFF00GG", 0u},          {"0x-1FFFF", 0u},
        {" 0xFF", 0u},              {"0xFFFFFF ", 0u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseColorWord(c.text), c.argb) << c.text;
}

} // namespace
