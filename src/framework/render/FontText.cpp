#include "framework/render/FontText.h"

#include "framework/render/ApplicationServices.h"
#include "framework/render/Renderer.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace VX
{

namespace
{

const wchar_t* const kLineSeparator = L"\n";

// The width of a piece: a measured x other than 0 is folded into the width.
float MeasureWidth(LMeasurementRenderer& renderer, const ConstRCPtr<LFont>& font, const String& text,
                   RectT<float>* measured = nullptr)
{
    RectT<float> r;
    renderer.MeasureText(r, text, font);
    if (measured)
        *measured = r;
    return r.x != 0.0f ? r.width + r.x : r.width;
}

std::int32_t FontHeight(const ConstRCPtr<LFont>& font)
{
    return font ? font->GetHeight() : 0;
}

std::int32_t LastIndexOf(const String& text, wchar_t c, std::uint32_t end)
{
    const wchar_t* units = text.GetText();
    for (std::uint32_t i = end; i-- > 0;)
        if (units[i] == c)
            return static_cast<std::int32_t>(i);
    return -1;
}

// Leading spaces, tabs, carriage returns and line feeds removed. Unlike String::TrimLeft, a
// text of blanks only becomes empty: trailing blanks of a paragraph must not make a line.
String SkipBlanks(const String& text)
{
    const wchar_t* units = text.GetText();
    std::uint32_t first = 0;
    while (units[first] == L' ' || units[first] == L'\t' || units[first] == L'\r' || units[first] == L'\n')
        ++first;
    return first == 0 ? text : text.MidToEnd(static_cast<std::int32_t>(first));
}

} // namespace

ConstRCPtr<LFontText> LFontText::Create(const String& text, const ConstRCPtr<LFont>& font)
{
    return ConstRCPtr<LFontText>(new LFontText(text, font));
}

void LFontText::Discard(bool lines)
{
    if (lines)
        m_lines.RemoveAll();
    m_rects.RemoveAll();
}

bool LFontText::SetText(const String& text)
{
    if (text.GetTextBuffer() == m_text.GetTextBuffer() || m_text.Equals(text.GetText()))
        return false;
    m_text = text;
    Discard(true);
    return true;
}

bool LFontText::SetFont(const ConstRCPtr<LFont>& font)
{
    bool counted;
    if (!font || !m_font)
        counted = static_cast<bool>(font) != static_cast<bool>(m_font);
    else
        counted = *m_font != *font;
    if (counted)
        Discard(true);
    if (font.Get() != m_font.Get())
        m_font = font;
    return counted;
}

bool LFontText::SetWrap(bool wrap)
{
    if (wrap == m_wrap)
        return false;
    m_wrap = wrap;
    Discard(true);
    return true;
}

bool LFontText::SetHorizontalAlignment(float alignment)
{
    if (alignment == m_horizontalAlignment)
        return false;
    m_horizontalAlignment = alignment;
    Discard(false);
    return true;
}

bool LFontText::SetVerticalAlignment(float alignment)
{
    if (alignment == m_verticalAlignment)
        return false;
    m_verticalAlignment = alignment;
    Discard(false);
    return true;
}

bool LFontText::SetTextAreaWidth(std::int32_t width)
{
    if (width == m_areaWidth)
        return false;
    m_areaWidth = width;
    Discard(true);
    return true;
}

bool LFontText::SetTextAreaHeight(std::int32_t height)
{
    if (height == m_areaHeight)
        return false;
    m_areaHeight = height;
    Discard(true);
    return true;
}

std::uint32_t LFontText::GetFittingCharCount(LMeasurementRenderer& renderer, const ConstRCPtr<LFont>& font,
                                             std::int32_t maxWidth, const String& line)
{
    const float limit = static_cast<float>(maxWidth);
    // The break is the last space (after index 0) whose prefix is not wider than the limit, in
    // the piece that ends at the next space; a whole line fits only when strictly narrower.
    // Prefix widths grow with their length, so a search from the start (doubling, then
    // halving) finds the same space as walking back from the end, and the whole line needs
    // measuring only when every prefix fits: a few short measurements instead of one long one
    // per word.
    // Spaces after index 0, found only as far as the search looks.
    const wchar_t* units = line.GetText();
    const std::uint32_t length = line.GetLength();
    std::vector<std::int32_t> spaces;
    std::uint32_t scanned = 1;
    const auto hasSpace = [&](std::size_t k) {
        for (; spaces.size() < k && scanned < length; ++scanned)
            if (units[scanned] == L' ')
                spaces.push_back(static_cast<std::int32_t>(scanned));
        return spaces.size() >= k;
    };
    const auto fits = [&](std::size_t k) { return MeasureWidth(renderer, font, line.Left(spaces[k - 1])) <= limit; };
    std::size_t low = 0;  // the last space known to fit (1-based; 0: none)
    std::size_t high = 1; // the first space known not to fit, or past the last
    while (hasSpace(high) && fits(high))
    {
        low = high;
        high *= 2;
    }
    if (!hasSpace(high))
        high = spaces.size() + 1;
    while (high - low > 1)
    {
        const std::size_t mid = low + (high - low) / 2;
        if (fits(mid))
            low = mid;
        else
            high = mid;
    }
    const bool moreSpaces = hasSpace(low + 1);
    if (!moreSpaces && MeasureWidth(renderer, font, line) < limit)
        return length;
    String piece = line;
    if (low > 0)
    {
        const std::int32_t space = spaces[low - 1];
        if (moreSpaces)
            piece = line.Left(spaces[low]);
        const std::int32_t hyphen = LastIndexOf(piece, L'-', piece.GetLength());
        if (hyphen + 1 > space && MeasureWidth(renderer, font, piece.Left(hyphen + 1)) <= limit)
            return static_cast<std::uint32_t>(hyphen + 1);
        return static_cast<std::uint32_t>(space);
    }
    if (moreSpaces)
        piece = line.Left(spaces[0]);
    for (;;)
    {
        // No break at a space: after a hyphen before the last character, else the word whole.
        const std::uint32_t length = piece.GetLength();
        const std::int32_t hyphen = length > 0 ? LastIndexOf(piece, L'-', length - 1) : -1;
        if (hyphen < 0)
            return length;
        const String upToHyphen = piece.Left(hyphen + 1);
        if (MeasureWidth(renderer, font, upToHyphen) <= limit)
            return static_cast<std::uint32_t>(hyphen + 1);
        piece = upToHyphen;
    }
}

void LFontText::WrapText(LMeasurementRenderer& renderer, std::int32_t maxWidth, StringArray& out) const
{
    out.RemoveAll();
    StringArray paragraphs;
    m_text.SplitInto(paragraphs, kLineSeparator);
    for (std::uint32_t p = 0; p < paragraphs.GetCount(); ++p)
    {
        String rest = paragraphs.GetAtConst(p);
        const std::uint32_t length = rest.GetLength();
        std::uint32_t count = GetFittingCharCount(renderer, m_font, maxWidth, rest);
        String pending = count < length ? rest.Left(static_cast<std::int32_t>(count)) : rest;
        while (length - rest.GetLength() + count < length)
        {
            rest = SkipBlanks(rest.MidToEnd(static_cast<std::int32_t>(count)));
            if (rest.IsEmpty())
                break;
            out.Add(pending);
            count = GetFittingCharCount(renderer, m_font, maxWidth, rest);
            pending = rest.Left(static_cast<std::int32_t>(count));
        }
        out.Add(pending);
    }
}

std::uint32_t LFontText::GetLineCount()
{
    const ConstRCPtr<LMeasurementRenderer> renderer = AppServices::GetRenderer();
    if (m_lines.GetCount() == 0)
    {
        if (m_wrap)
            WrapText(*renderer, m_areaWidth, m_lines);
        else
            m_text.SplitInto(m_lines, kLineSeparator);
    }
    if (m_rects.GetCount() == 0)
        CalculateLineRects(*renderer);
    return m_rects.GetCount();
}

void LFontText::CalculateLineRects(LMeasurementRenderer& renderer)
{
    m_rects.RemoveAll();
    if (m_lines.GetCount() == 0)
        m_lines.Add(String());
    const std::int64_t count = m_lines.GetCount();
    const std::int64_t height = FontHeight(m_font);
    // Signed: a block taller than its area starts above it and stays centred.
    const float top = static_cast<float>(static_cast<std::int64_t>(m_areaHeight) - height * count) * m_verticalAlignment;
    for (std::uint32_t i = 0; i < m_lines.GetCount(); ++i)
    {
        RectT<float> measured;
        const float width = MeasureWidth(renderer, m_font, m_lines.GetAtConst(i), &measured);
        const float x = (static_cast<float>(m_areaWidth) - width) * m_horizontalAlignment;
        const float y = static_cast<float>(height * i) + top;
        m_rects.Add(RectT<float>(x, y, width, measured.height));
    }
}

const RectT<float>& LFontText::GetLineRect(std::uint32_t i) const
{
    static const RectT<float> zero;
    return i < m_rects.GetCount() ? m_rects.GetAtConst(i) : zero;
}

std::int32_t LFontText::GetWidth() const
{
    const ConstRCPtr<LMeasurementRenderer> renderer = AppServices::GetRenderer();
    StringArray lines;
    m_text.SplitInto(lines, kLineSeparator);
    float widest = 0.0f;
    for (std::uint32_t i = lines.GetCount(); i-- > 0;)
        widest = std::max(widest, MeasureWidth(*renderer, m_font, lines.GetAtConst(i)));
    return TruncateToInteger(static_cast<double>(widest) + 0.99);
}

std::int32_t LFontText::GetHeight(std::int32_t wrapWidth) const
{
    StringArray lines;
    if (m_wrap)
        WrapText(*AppServices::GetRenderer(), wrapWidth, lines);
    else
        m_text.SplitInto(lines, kLineSeparator);
    return SaturateToInteger(static_cast<std::int64_t>(lines.GetCount()) * FontHeight(m_font));
}

void LFontText::GetBounds(std::int32_t& width, std::int32_t& height)
{
    const std::uint32_t count = GetLineCount();
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const RectT<float>& r = m_rects.GetAtConst(i);
        left = std::min(left, r.x);
        top = std::min(top, r.y);
        right = std::max(right, r.x + r.width);
        bottom = std::max(bottom, r.y + r.height);
    }
    width = RoundToInteger(ClampToFloatCoordinate(static_cast<double>(right) - left));
    height = RoundToInteger(ClampToFloatCoordinate(static_cast<double>(bottom) - top));
}

} // namespace VX
