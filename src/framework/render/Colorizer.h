#pragma once
// A skin's named colour: a solid colour, or a linear or radial gradient between two colours
// and two points. Built once by the skin loader and shared by the parts that use it. Immutable.

#include "framework/core/RefCountedObject.h"
#include "framework/core/String.h"
#include "framework/render/Color.h"

#include <cstdint>

namespace VX
{

class LColorizer : public virtual LRefCountedObject
{
public:
    enum ColorType : std::int32_t
    {
        ColorType_Solid = 0,
        ColorType_LinearGradient = 1,
        ColorType_RadialGradient = 2,
    };

    LColorizer(const String& name, std::int32_t type, const Color& color, const Color& endColor, float startX,
               float startY, float endX, float endY);

    // "LinearGradient" and "RadialGradient" (exact case); any other word is solid.
    static std::int32_t ColorTypeFromText(const String& text);

    // The name.
    String ToString() const override { return m_name; }

    const String& GetName() const { return m_name; }
    std::int32_t GetColorType() const { return m_colorType; }
    const Color& GetColor() const { return m_color; }
    const Color& GetEndColor() const { return m_endColor; }
    float GetStartX() const { return m_startX; }
    float GetStartY() const { return m_startY; }
    float GetEndX() const { return m_endX; }
    float GetEndY() const { return m_endY; }

    // A gradient type with two different colours; a gradient between equal colours is solid.
    bool IsGradient() const { return m_colorType != ColorType_Solid && !(m_color == m_endColor); }

private:
    String m_name;
    std::int32_t m_colorType;
    Color m_color;
    Color m_endColor;
    float m_startX;
    float m_startY;
    float m_endX;
    float m_endY;
};

} // namespace VX
