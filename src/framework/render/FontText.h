#pragma once
// A text laid out in one font inside a text area of whole pixels: split at line breaks or
// word-wrapped to the area's width, each line placed by a horizontal and a vertical alignment
// factor. Layout is lazy: the lines, then their rectangles, are kept until a setter changes
// what they depend on. Everything is measured through the application's measuring renderer.
// UI thread only.

#include "framework/containers/Array.h"
#include "framework/core/RefCountedObject.h"
#include "framework/core/StringArray.h"
#include "framework/render/Font.h"
#include "framework/render/Geometry.h"

#include <cstdint>

namespace VX
{

class LMeasurementRenderer;

class LFontText : public virtual LRefCountedObject
{
public:
    static ConstRCPtr<LFontText> Create(const String& text, const ConstRCPtr<LFont>& font);

    // Each answers whether the change counted; an equal value changes nothing.
    bool SetText(const String& text);
    // Counts when exactly one of old and new is null or the fonts differ in value; the new
    // reference is kept whenever it is another object.
    bool SetFont(const ConstRCPtr<LFont>& font);
    // A new wrap flag or area discards the lines; a new alignment only their rectangles.
    bool SetWrap(bool wrap);
    bool SetHorizontalAlignment(float alignment);
    bool SetVerticalAlignment(float alignment);
    bool SetTextAreaWidth(std::int32_t width);
    bool SetTextAreaHeight(std::int32_t height);

    const String& GetText() const { return m_text; }
    const ConstRCPtr<LFont>& GetFont() const { return m_font; }
    bool GetWrap() const { return m_wrap; }
    float GetHorizontalAlignment() const { return m_horizontalAlignment; }
    float GetVerticalAlignment() const { return m_verticalAlignment; }
    std::int32_t GetTextAreaWidth() const { return m_areaWidth; }
    std::int32_t GetTextAreaHeight() const { return m_areaHeight; }

    // Lays out and places what is not cached; the number of line rectangles.
    std::uint32_t GetLineCount();
    // Valid for i below GetLineCount.
    const String& GetLine(std::uint32_t i) const { return m_lines.GetAtConst(i); }
    // Four zeros for an index at or past the line count.
    const RectT<float>& GetLineRect(std::uint32_t i) const;
    // The widest line of the unwrapped text, rounded up from 0.01 past a whole pixel.
    std::int32_t GetWidth() const;
    // Line count times font height for the text laid out at wrapWidth; caches nothing.
    std::int32_t GetHeight(std::int32_t wrapWidth) const;
    // The size of the placed lines together with the area's origin.
    void GetBounds(std::int32_t& width, std::int32_t& height);

    // For the layout's own use and tests: how many characters of line fit in maxWidth.
    static std::uint32_t GetFittingCharCount(LMeasurementRenderer& renderer, const ConstRCPtr<LFont>& font,
                                             std::int32_t maxWidth, const String& line);
    void WrapText(LMeasurementRenderer& renderer, std::int32_t maxWidth, StringArray& out) const;

    bool HasLines() const { return m_lines.GetCount() != 0; }
    bool HasLineRects() const { return m_rects.GetCount() != 0; }

protected:
    LFontText(const String& text, const ConstRCPtr<LFont>& font) : m_text(text), m_font(font) {}

private:
    void CalculateLineRects(LMeasurementRenderer& renderer);
    void Discard(bool lines);

    String m_text;
    ConstRCPtr<LFont> m_font;
    float m_horizontalAlignment = 0.0f;
    float m_verticalAlignment = 0.0f;
    bool m_wrap = false;
    std::int32_t m_areaWidth = 0;
    std::int32_t m_areaHeight = 0;
    StringArray m_lines;
    Array<RectT<float>> m_rects;
};

} // namespace VX
