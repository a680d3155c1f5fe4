/*
 * Converts a colour between four floats, a packed 32-bit number and skin text. Both Parse
 * overloads run the same template, which unpacks its bytes through FromARGB, so text and packed
 * numbers scale alike. ToARGB goes the other way and passes each channel through ChannelByte for
 * rounding and clamping.
 */
#include "framework/render/Color.h"

#include "platform/AsciiText.h"
#include "platform/WholeNumbers.h"

#include <cmath>

namespace VX
{

using Platform::RoundToWhole;

namespace
{

constexpr float kByteFactor = 0.003921569f;

std::uint32_t ChannelByte(float value)
{
    // NaN fails both range tests below and would reach the integer cast, where the result is
    // undefined.
    if (std::isnan(value))
        return 0;
    // Rounding comes before the range tests: 0.5 becomes 127.5 and then 128.
    const double rounded = RoundToWhole(static_cast<double>(value) * 255.0);
    if (rounded <= 0.0)
        return 0;
    if (rounded >= 255.0)
        return 255;
    return static_cast<std::uint32_t>(rounded);
}

template <class C>
bool ParseDigits(Color& color, const C* text)
{
    if (!text)
        return false;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text += 2;
    std::uint32_t value = 0;
    std::size_t length = 0;
    for (; text[length] != 0; ++length)
    {
        const int digit = Platform::HexDigitValue(text[length]);
        if (digit < 0)
            return false;
        // Tested before the shift, so a ninth digit fails instead of pushing the first out of the
        // 32 bits.
        if (length >= 8)
            return false;
        value = value << 4 | static_cast<std::uint32_t>(digit);
    }
    const Color packed = Color::FromARGB(value);
    switch (length)
    {
    case 2:
        // "80" gives 128 * kByteFactor, about 0.502.
        color.alpha = static_cast<float>(value & 0xFFu) * kByteFactor;
        return true;
    case 6:
        color.red = packed.red;
        color.green = packed.green;
        color.blue = packed.blue;
        return true;
    case 8:
        color = packed;
        return true;
    default:
        return false;
    }
}

} // namespace

Color Color::FromARGB(std::uint32_t argb)
{
    return Color(static_cast<float>(argb >> 16 & 0xFFu) * kByteFactor, static_cast<float>(argb >> 8 & 0xFFu) * kByteFactor,
                 static_cast<float>(argb & 0xFFu) * kByteFactor, static_cast<float>(argb >> 24 & 0xFFu) * kByteFactor);
}

std::uint32_t Color::ToARGB() const
{
    return ChannelByte(alpha) << 24 | ChannelByte(red) << 16 | ChannelByte(green) << 8 | ChannelByte(blue);
}

bool Color::Parse(const String& text)
{
    return ParseDigits(*this, text.GetText());
}

bool Color::Parse(const char* text)
{
    return ParseDigits(*this, text);
}

} // namespace VX
