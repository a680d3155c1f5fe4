/*
 * Hands out shared fonts from one list and measures their line metrics on demand. Get looks in the
 * list through FindIndex and makes a font when nothing matches; ReleaseInternalReferences uses the
 * same search to take an entry out. The metric getters go through Measure while the height is
 * negative, so without a renderer they keep answering the unmeasured values.
 */
#include "framework/render/Font.h"

#include "framework/render/ApplicationServices.h"
#include "framework/render/Renderer.h"

#include <atomic>

namespace VX
{

namespace
{

std::atomic<std::int32_t> g_lastUniqueId{0};

bool SameFace(const String& a, const String& b)
{
    // Two strings on one buffer are equal without a look at their characters.
    return a.GetTextBuffer() == b.GetTextBuffer() || a.EqualsNoCase(b.GetText());
}

} // namespace

RCPtrArray<LFont, 1, 0>& LFont::GetFontList()
{
    // Kept to the very end: statics destroyed at exit may still release fonts.
    static auto* list = new RCPtrArray<LFont, 1, 0>;
    return *list;
}

// The counter is raised before it is read, so 0 stays free for GetUniqueID to answer for a null
// font.
LFont::LFont(const String& faceName, float size, std::int32_t style)
    : m_faceName(faceName), m_size(size), m_style(style), m_uniqueId(++g_lastUniqueId)
{
}

std::int32_t LFont::FindIndex(const String& faceName, float size, std::int32_t style)
{
    const RCPtrArray<LFont, 1, 0>& list = GetFontList();
    // The test runs before the decrement, so the unsigned index stops after 0: a count of 3 visits
    // 2, 1, 0.
    for (std::uint32_t i = list.GetCount(); i-- > 0;)
    {
        const LFont* font = list.GetAtConst(i).Get();
        if (font && font->m_size == size && font->m_style == style && SameFace(font->m_faceName, faceName))
            return static_cast<std::int32_t>(i);
    }
    return -1;
}

ConstRCPtr<LFont> LFont::Get(const String& faceName, float size, std::int32_t style)
{
    const std::int32_t index = FindIndex(faceName, size, style);
    if (index >= 0)
        return GetFontList().GetAtConst(static_cast<std::uint32_t>(index));
    ConstRCPtr<LFont> font(new LFont(faceName, size, style));
    GetFontList().Add(RCPtr<LFont>(font));
    return font;
}

void LFont::Measure()
{
    ConstRCPtr<LMeasurementRenderer> renderer = AppServices::GetRenderer();
    if (renderer)
        renderer->GetFontMetrics(ConstRCPtr<LFont>(this), m_height, m_ascent, m_descent);
}

std::int32_t LFont::GetHeight()
{
    if (m_height < 0)
        Measure();
    return m_height;
}

std::int32_t LFont::GetAscent()
{
    if (m_height < 0)
        Measure();
    return m_ascent;
}

std::int32_t LFont::GetDescent()
{
    if (m_height < 0)
        Measure();
    return m_descent;
}

bool LFont::operator!=(const LFont& other) const
{
    if (m_faceName.GetTextBuffer() != other.m_faceName.GetTextBuffer() && !m_faceName.Equals(other.m_faceName.GetText()))
        return true;
    return m_size != other.m_size || m_style != other.m_style;
}

VXRESULT LFont::ReleaseInternalReferences()
{
    const std::int32_t index = FindIndex(m_faceName, m_size, m_style);
    if (index < 0)
        return E_FAIL;
    // A later Get for the same face, size and style makes a new object with a new id.
    GetFontList().RemoveItems(static_cast<std::uint32_t>(index), 1);
    return S_OK;
}

} // namespace VX
