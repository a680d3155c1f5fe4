#pragma once
// A colour as four floats from 0 to 1, and its packed 0xAARRGGBB form. Plain value.

#include "framework/core/String.h"

#include <cstdint>

namespace VX
{

struct Color
{
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
    float alpha = 0.0f;

    constexpr Color() = default;
    constexpr Color(float r, float g, float b, float a) : red(r), green(g), blue(b), alpha(a) {}

    static Color FromARGB(std::uint32_t argb);
    // Each channel from its byte of 0xAARRGGBB.
    void SetFromARGB(std::uint32_t argb) { *this = FromARGB(argb); }
    // Each channel times 255, half away from zero, clamped to a byte.
    std::uint32_t ToARGB() const;

    // Skin text: an optional "0x", then 2 hexadecimal digits (alpha only), 6 (red, green,
    // blue; alpha kept) or 8 (0xAARRGGBB). Any other text leaves the colour as it was and
    // answers false.
    bool Parse(const String& text);
    bool Parse(const char* text);

    bool operator==(const Color&) const = default;
};

} // namespace VX
