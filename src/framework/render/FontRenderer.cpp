/*
 * Measures a text by walking it through the text processor and widening the bounds gathered there
 * to the font's ascent and descent.
 */
#include "framework/render/FontRenderer.h"

#include <algorithm>

namespace VX
{

void LFontRenderer::MeasureText(RectT<float>& out, const String& text, const ConstRCPtr<LFont>& font)
{
    out = RectT<float>();
    if (!font)
        return;
    RenderText(text, font, m_textProcessor, 0, 0, 3);
    LGlyphProcessor::Bounds bounds;
    GetTextBounds(bounds);
    const float ascent = static_cast<float>(font->GetAscent());
    const float descent = static_cast<float>(font->GetDescent());
    // Ascents are negative: with bounds.top -2 and ascent -12 the top is -12, so low glyphs keep
    // the full line height.
    const float top = std::min(bounds.top, ascent);
    out = RectT<float>(bounds.left, top, bounds.right + 1 - bounds.left, std::max(bounds.bottom, descent) - top);
}

void LFontRenderer::GetTextBounds(LGlyphProcessor::Bounds& out)
{
    out = LGlyphProcessor::Bounds();
    if (m_textProcessor)
        m_textProcessor->GetBounds(out);
}

} // namespace VX
