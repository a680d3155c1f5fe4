/*
 * Stores a colorizer's values as given and turns a skin's type word into the number its
 * constructor takes.
 */
#include "framework/render/Colorizer.h"

namespace VX
{

LColorizer::LColorizer(const String& name, std::int32_t type, const Color& color, const Color& endColor, float startX,
                       float startY, float endX, float endY)
    : m_name(name), m_colorType(type), m_color(color), m_endColor(endColor), m_startX(startX), m_startY(startY),
      m_endX(endX), m_endY(endY)
{
}

// Reports no error, so a caller cannot tell a misspelt word from a plain solid.
std::int32_t LColorizer::ColorTypeFromText(const String& text)
{
    if (text == L"LinearGradient")
        return ColorType_LinearGradient;
    if (text == L"RadialGradient")
        return ColorType_RadialGradient;
    return ColorType_Solid;
}

} // namespace VX
