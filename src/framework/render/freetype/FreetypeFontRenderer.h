#pragma once
// The font renderer on FreeType: the fonts of the system's font files (found by LFontFileInfo),
// sized in points at 96 dots per inch, glyphs loaded through a cache of at most 8 open faces,
// 16 sizes and 4 MiB. The FreeType objects are shared by every font renderer of the process
// and go with the last of them. UI thread only.

#include "framework/render/FontRenderer.h"

namespace VX
{

class LFreetypeFontRenderer : public LFontRenderer
{
public:
    // Indexes the fonts folders, then sets FreeType up; a failed set-up is silent and leaves a
    // renderer that measures nothing.
    static RCPtr<LFreetypeFontRenderer> Create(const ConstRCPtr<LGlyphProcessor>& firstProcessor,
                                               const ConstRCPtr<LGlyphProcessor>& textProcessor);
    ~LFreetypeFontRenderer() override;

    // E_FAIL, and nothing written, when the font's face cannot be opened at its size.
    VXRESULT GetFontMetrics(const ConstRCPtr<LFont>& font, std::int32_t& height, std::int32_t& ascent,
                            std::int32_t& descent) override;
    // 0 without calling the processor when the face cannot be opened at the font's size; else
    // the text's length. Size 8 and above renders anti-aliased glyphs, smaller ones monochrome
    // glyphs widened to bytes of 0x00 and 0xFF.
    std::int32_t RenderText(const String& text, const ConstRCPtr<LFont>& font,
                            const ConstRCPtr<LGlyphProcessor>& processor, std::int32_t start, std::int32_t maxWidth,
                            std::int32_t mode) override;

    // Whether FreeType and its cache are set up.
    static bool IsReady();

protected:
    LFreetypeFontRenderer(const ConstRCPtr<LGlyphProcessor>& firstProcessor,
                          const ConstRCPtr<LGlyphProcessor>& textProcessor);
};

} // namespace VX
