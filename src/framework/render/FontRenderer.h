#pragma once
// Text drawn and measured glyph by glyph, without the system's text services: a font renderer
// walks a text's glyphs and hands each to a glyph processor, which decides what it needs of the
// glyph (nothing when it has it cached) and caches, draws or measures it. UI thread only.

#include "framework/core/RefCountedObject.h"
#include "framework/core/Result.h"
#include "framework/core/String.h"
#include "framework/render/Font.h"
#include "framework/render/Geometry.h"
#include "framework/render/PixelBuffer.h"

#include <cstdint>

namespace VX
{

class LGlyphProcessor : public virtual LRefCountedObject
{
public:
    // Bits of the mode given to Begin.
    enum Mode : std::int32_t
    {
        ModeMeasure = 2, // accumulate the bounds
        ModeUpload = 4,  // upload new glyph images at once
        ModeDraw = 8,
    };
    // Bits WantsGlyph answers; 0 means the processor filled the record from its own cache.
    enum Wants : std::uint16_t
    {
        WantsIndex = 1, // glyph index and advance
        WantsBox = 2,
        WantsBitmap = 4,
    };

    // Left, top, right, bottom in pixels, y growing downwards.
    struct Bounds
    {
        float left = 0;
        float top = 0;
        float right = 0;
        float bottom = 0;
        bool operator==(const Bounds&) const = default;
    };

    struct GlyphRecord
    {
        // The start argument at first, then i + 1 after each character i that had a glyph.
        std::int32_t position = 0;
        std::int32_t character = 0; // UTF-16 code unit
        float penX = 0;             // pixels from the text origin
        float penY = 0;
        // Left, top, right, bottom of the glyph in pixels from the pen, y down.
        std::int8_t box[4] = {};
        std::int16_t advanceX = 0; // 1/64 pixel
        std::int16_t advanceY = 0;
        std::int32_t glyphIndex = 0;
        // One byte of coverage per pixel; null when the glyph was not rendered.
        ConstRCPtr<LPixelBuffer<unsigned char>> bitmap;
    };

    // What a processor keeps of a glyph it has seen; character 0 is the empty glyph.
    struct SCachedGlyph
    {
        std::int32_t character = 0;
        std::int32_t glyphIndex = 0;
        std::int8_t box[4] = {};
        std::int16_t advanceX = 0;
        std::int16_t advanceY = 0;
        std::uint16_t atlasX = 0; // top-left of the glyph image in its atlas
        std::uint16_t atlasY = 0;
    };

    virtual void Begin(const ConstRCPtr<LFont>& font, std::int32_t mode) = 0;
    virtual void End() = 0;
    virtual std::uint16_t WantsGlyph(GlyphRecord& record) = 0;
    virtual void ProcessGlyph(GlyphRecord& record) = 0;
    // The bounds accumulated since Begin.
    virtual Bounds GetBounds(Bounds& out) = 0;
};

class LFontRenderer : public virtual LRefCountedObject
{
public:
    // Walks text through the text processor (mode 3) and answers x = left, y = min(top,
    // ascent), width = right + 1 - left, height = max(bottom, descent) - y.
    virtual void MeasureText(RectT<float>& out, const String& text, const ConstRCPtr<LFont>& font);
    // Pixels; the ascent negative, above the baseline. Writes nothing on failure.
    virtual VXRESULT GetFontMetrics(const ConstRCPtr<LFont>& font, std::int32_t& height, std::int32_t& ascent,
                                    std::int32_t& descent) = 0;
    // Walks the glyphs of text through processor; the number of characters handled. maxWidth is
    // not used.
    virtual std::int32_t RenderText(const String& text, const ConstRCPtr<LFont>& font,
                                    const ConstRCPtr<LGlyphProcessor>& processor, std::int32_t start,
                                    std::int32_t maxWidth, std::int32_t mode) = 0;
    // The text processor's bounds, or four zeros without one.
    virtual void GetTextBounds(LGlyphProcessor::Bounds& out);

    const ConstRCPtr<LGlyphProcessor>& GetTextProcessor() const { return m_textProcessor; }

protected:
    LFontRenderer(const ConstRCPtr<LGlyphProcessor>& firstProcessor, const ConstRCPtr<LGlyphProcessor>& textProcessor)
        : m_firstProcessor(firstProcessor), m_textProcessor(textProcessor)
    {
    }
    void ReleaseProcessors()
    {
        m_firstProcessor = nullptr;
        m_textProcessor = nullptr;
    }

private:
    ConstRCPtr<LGlyphProcessor> m_firstProcessor;
    ConstRCPtr<LGlyphProcessor> m_textProcessor;
};

} // namespace VX
