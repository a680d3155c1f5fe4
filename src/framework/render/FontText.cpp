#include "framework/render/FontText.h"

#include "framework/render/ApplicationServices.h"
#include "framework/render/Renderer.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace VX
{

using Platform::RoundToInteger;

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

namespace
{

// Fits the text from a start offset to the paragraph's end into a width, line after line,
// without copying what is left of the paragraph. The break is the last space (after the
// line's first character) whose prefix is not wider than the limit, in the piece that ends at
// the next space; a whole line fits only when strictly narrower. Prefix widths grow with their
// length, so any search finds the same space: this one starts at the previous line's number
// of words, which in running text is right or nearly so, and most lines take two measurements.
// Every piece is copied into one locked buffer, so the fitter makes no string of its own; the
// renderer may still allocate to measure it (the "GDI+" one makes UTF-8 copies of the text).
class LineFitter
{
public:
    // The text's lines to fit are at most longest units long.
    LineFitter(LMeasurementRenderer& renderer, const ConstRCPtr<LFont>& font, std::int32_t maxWidth,
               const String& text, std::uint32_t longest)
        : m_renderer(renderer), m_font(font), m_limit(static_cast<float>(maxWidth)), m_text(text),
          m_pieceUnits(m_piece.Lock(longest + 1))
    {
    }

    // How many characters from start fit.
    std::uint32_t Fit(std::uint32_t start, std::uint32_t end)
    {
        m_start = start;
        m_length = end - start;
        m_spaces.clear();
        m_scanned = 1;
        const std::uint32_t count = FitLine();
        m_hint = std::max<std::size_t>(m_low, 1);
        return count;
    }

private:
    const wchar_t* Units() const { return m_text.GetText(); }

    // Spaces after the line's first character, found only as far as the search looks.
    bool HasSpace(std::size_t k)
    {
        const wchar_t* units = Units() + m_start;
        for (; m_spaces.size() < k && m_scanned < m_length; ++m_scanned)
            if (units[m_scanned] == L' ')
                m_spaces.push_back(static_cast<std::int32_t>(m_scanned));
        return m_spaces.size() >= k;
    }

    bool Fits(std::uint32_t count, bool strictly = false)
    {
        std::copy_n(Units() + m_start, count, m_pieceUnits);
        m_pieceUnits[count] = 0;
        const float width = MeasureWidth(m_renderer, m_font, m_piece);
        return strictly ? width < m_limit : width <= m_limit;
    }

    bool SpaceFits(std::size_t k) { return Fits(static_cast<std::uint32_t>(m_spaces[k - 1])); }

    std::uint32_t FitLine()
    {
        // m_low: the last space known to fit (1-based; 0: none); high: the first known not
        // to fit, or past the last.
        m_low = 0;
        std::size_t high = 0;
        std::size_t step = 1;
        const std::size_t hint = m_hint;
        if (HasSpace(hint) && SpaceFits(hint))
        {
            m_low = hint;
            for (;;)
            {
                if (!HasSpace(m_low + step))
                {
                    high = m_spaces.size() + 1;
                    break;
                }
                if (!SpaceFits(m_low + step))
                {
                    high = m_low + step;
                    break;
                }
                m_low += step;
                step *= 2;
            }
        }
        else
        {
            high = HasSpace(hint) ? hint : m_spaces.size() + 1;
            while (high > 1 && m_low == 0)
            {
                const std::size_t k = high > step ? high - step : 1;
                if (SpaceFits(k))
                    m_low = k;
                else
                    high = k;
                step *= 2;
            }
        }
        while (high - m_low > 1)
        {
            const std::size_t mid = m_low + (high - m_low) / 2;
            if (SpaceFits(mid))
                m_low = mid;
            else
                high = mid;
        }
        const bool moreSpaces = HasSpace(m_low + 1);
        if (!moreSpaces && Fits(m_length, true))
            return m_length;
        std::uint32_t piece = m_length;
        if (m_low > 0)
        {
            const std::int32_t space = m_spaces[m_low - 1];
            if (moreSpaces)
                piece = static_cast<std::uint32_t>(m_spaces[m_low]);
            const std::int32_t hyphen = LastHyphenBefore(piece, static_cast<std::uint32_t>(space));
            if (hyphen > space && Fits(static_cast<std::uint32_t>(hyphen + 1)))
                return static_cast<std::uint32_t>(hyphen + 1);
            return static_cast<std::uint32_t>(space);
        }
        if (moreSpaces)
            piece = static_cast<std::uint32_t>(m_spaces[0]);
        for (;;)
        {
            // No break at a space: after a hyphen before the last character, else the word whole.
            const std::int32_t hyphen = piece > 0 ? LastHyphenBefore(piece - 1) : -1;
            if (hyphen < 0)
                return piece;
            if (Fits(static_cast<std::uint32_t>(hyphen + 1)))
                return static_cast<std::uint32_t>(hyphen + 1);
            piece = static_cast<std::uint32_t>(hyphen + 1);
        }
    }

    // -1 when none lies in [from, end).
    std::int32_t LastHyphenBefore(std::uint32_t end, std::uint32_t from = 0) const
    {
        const wchar_t* units = Units() + m_start;
        for (std::uint32_t i = end; i-- > from;)
            if (units[i] == L'-')
                return static_cast<std::int32_t>(i);
        return -1;
    }

    LMeasurementRenderer& m_renderer;
    const ConstRCPtr<LFont>& m_font;
    const float m_limit;
    const String& m_text;
    std::uint32_t m_start = 0;
    std::uint32_t m_length = 0;
    std::vector<std::int32_t> m_spaces;
    std::uint32_t m_scanned = 1;
    std::size_t m_low = 0;
    std::size_t m_hint = 1;
    String m_piece;
    wchar_t* const m_pieceUnits;
};

bool IsBlank(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n';
}

} // namespace

std::uint32_t LFontText::GetFittingCharCount(LMeasurementRenderer& renderer, const ConstRCPtr<LFont>& font,
                                             std::int32_t maxWidth, const String& line)
{
    return LineFitter(renderer, font, maxWidth, line, line.GetLength()).Fit(0, line.GetLength());
}

void LFontText::WrapText(LMeasurementRenderer& renderer, std::int32_t maxWidth, StringArray& out) const
{
    out.RemoveAll();
    const wchar_t* units = m_text.GetText();
    const std::uint32_t length = m_text.GetLength();
    LineFitter fitter(renderer, m_font, maxWidth, m_text, length);
    // The paragraphs between line breaks, as splitting at them gives: none after a final break.
    std::uint32_t paragraph = 0;
    do
    {
        const wchar_t* const breakAt = std::find(units + paragraph, units + length, *kLineSeparator);
        const std::uint32_t end = static_cast<std::uint32_t>(breakAt - units);
        std::uint32_t start = paragraph;
        do
        {
            const std::uint32_t count = fitter.Fit(start, end);
            out.Add(count == length ? m_text : String(units + start, count));
            // Blanks after a break start no line; trailing blanks of a paragraph make none.
            start += count;
            while (start < end && IsBlank(units[start]))
                ++start;
        } while (start < end);
        paragraph = end + 1;
    } while (paragraph < length);
}

std::uint32_t LFontText::GetLineCount()
{
    // Every paint asks: the lines stay laid out until the text, font or area change.
    if (m_rects.GetCount() != 0 && m_lines.GetCount() != 0)
        return m_rects.GetCount();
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
