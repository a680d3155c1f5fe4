#pragma once
// A font by face name, size and style, interned: one process-wide list holds every font made,
// and asking again for the same face (without case), size and style answers the same object,
// so fonts compare and key caches by identity. Line metrics are measured once, on first use,
// through the application's measuring renderer. UI thread only.

#include "framework/containers/RCPtrArray.h"
#include "framework/core/RefCountedObject.h"
#include "framework/core/String.h"

#include <cstdint>

namespace VX
{

class LFont : public virtual LRefCountedObject
{
public:
    enum Style : std::int32_t
    {
        Regular = 0,
        Bold = 1,
        Italic = 2,
        // Only the system font carries these.
        Underline = 4,
        StrikeOut = 8,
    };

    static ConstRCPtr<LFont> Get(const String& faceName, float size, std::int32_t style);
    // The matching font's index in the list, searched from the end; -1 when there is none.
    static std::int32_t FindIndex(const String& faceName, float size, std::int32_t style);
    // Every font ever made, in the order made. Never destroyed.
    static RCPtrArray<LFont, 1, 0>& GetFontList();
    // From 1 in the order fonts are made; renderer caches key per-font data by it.
    static std::int32_t GetUniqueID(const ConstRCPtr<LFont>& font) { return font ? font->m_uniqueId : 0; }

    const String& GetFaceName() const { return m_faceName; }
    float GetSize() const { return m_size; }
    std::int32_t GetStyle() const { return m_style; }

    // Each measures first while the height is negative (unmeasured, or a renderer that could
    // not measure). The height is -1 and the others 0 until then.
    std::int32_t GetHeight();
    std::int32_t GetAscent();
    std::int32_t GetDescent();
    bool IsMeasured() const { return m_height >= 0; }

    // Differ in face name text (with case), size or style. Fonts from Get never differ only
    // in case, but two made apart may.
    bool operator!=(const LFont& other) const;

    // Removes the font's entry from the list: E_FAIL when there is none.
    VXRESULT ReleaseInternalReferences() override;

protected:
    LFont(const String& faceName, float size, std::int32_t style);

private:
    void Measure();

    String m_faceName;
    float m_size;
    std::int32_t m_style;
    std::int32_t m_height = -1;
    std::int32_t m_ascent = 0;
    std::int32_t m_descent = 0;
    std::int32_t m_uniqueId;
};

} // namespace VX
