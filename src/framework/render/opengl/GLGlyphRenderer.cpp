/*
 * Turns a run of glyphs into atlas entries, textured quads and text bounds. Begin picks or creates
 * the font's atlas and resets the bounds; then, for each glyph, WantsGlyph looks it up and
 * ProcessGlyph places it if it was new, draws it and measures it, as the mode asks. The two share
 * m_glyph, so they must be called in that order for the same record. Atlas rows fill from left to
 * right and then downwards, and changes wait in a dirty rectangle until an upload.
 */
#include "framework/render/opengl/GLGlyphRenderer.h"

#include "framework/render/opengl/GLApi.h"

#include <algorithm>
#include <cstring>

namespace VX
{

namespace
{

// The smallest rectangle holding both; an empty one takes the other's place.
RectT<float> UnionOf(const RectT<float>& a, const RectT<float>& b)
{
    if (a.IsEmpty())
        return b;
    if (b.IsEmpty())
        return a;
    const float left = std::min(a.x, b.x), top = std::min(a.y, b.y);
    return {left, top, std::max(a.Right(), b.Right()) - left, std::max(a.Bottom(), b.Bottom()) - top};
}

std::int32_t PowerOfTwoAtLeast(std::int32_t value)
{
    // Values up to 1 give 1, and 17 gives 32. The cap at 2^30 stops the doubling before it
    // overflows 32 bits.
    std::int32_t p = 1;
    while (p < value && p < (1 << 30))
        p *= 2;
    return p;
}

} // namespace

// Cached fonts ---------------------------------------------------------------------------------

RCPtr<LGLGlyphRenderer::LCachedFont> LGLGlyphRenderer::LCachedFont::Create(const ConstRCPtr<LFont>& font)
{
    RCPtr<LCachedFont> cached(new LCachedFont(font));
    // The first row is at least as tall as the font's size, and the atlas exists from the start.
    cached->Reserve(0, font ? static_cast<std::int32_t>(font->GetSize()) : 0);
    return cached;
}

void LGLGlyphRenderer::LCachedFont::Reserve(std::int32_t width, std::int32_t height)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    // A block that would reach the right edge opens a new row below the tallest block of this one.
    if (m_rowCursor + width >= kAtlasWidth)
    {
        m_rowCursor = 0;
        m_rowTop += m_rowHeight;
        m_rowHeight = 0;
    }
    m_rowHeight = std::max(m_rowHeight, height);
    if (!m_atlas)
        m_atlas = LPixelBuffer<unsigned char>::Create(kAtlasWidth, m_rowHeight, kAtlasWidth);
    const std::int32_t needed = m_rowTop + height;
    // The new height is never below the old one, because needed has already reached it. With
    // m_rowTop 40 and a block 30 high, 70 rows are needed, so a 64-row atlas grows to 128. The
    // whole atlas becomes dirty, since the texture must change size too.
    if (needed >= m_atlas->GetHeight())
    {
        m_atlas->SetHeight(PowerOfTwoAtLeast(needed));
        m_dirty = RectT<float>(0, 0, static_cast<float>(kAtlasWidth), static_cast<float>(m_atlas->GetHeight()));
    }
}

void LGLGlyphRenderer::LCachedFont::CopyGlyph(const ConstRCPtr<LPixelBuffer<unsigned char>>& bitmap, std::int32_t x,
                                              std::int32_t y)
{
    const std::int32_t width = bitmap ? bitmap->GetWidth() : 0;
    const std::int32_t height = bitmap ? bitmap->GetHeight() : 0;
    for (std::int32_t row = 0; row < height; ++row)
    {
        unsigned char* target = m_atlas->GetPixelAddress(x, y + row);
        const unsigned char* source = bitmap->GetPixelAddress(0, row);
        // A row that would cross the right edge is skipped whole instead of being cut, so the copy
        // cannot run on into the next row.
        if (target && source && x + width <= kAtlasWidth)
            std::memcpy(target, source, static_cast<std::size_t>(width));
    }
    // The margin keeps this rectangle from being empty even for a null bitmap, where it is 2 x 2.
    m_dirty = UnionOf(m_dirty, RectT<float>(static_cast<float>(x - 1), static_cast<float>(y - 1),
                                            static_cast<float>(width + 2), static_cast<float>(height + 2)));
}

PointT<std::int32_t> LGLGlyphRenderer::LCachedFont::PlaceGlyph(const ConstRCPtr<LPixelBuffer<unsigned char>>& bitmap)
{
    const std::int32_t width = bitmap ? std::min(bitmap->GetWidth(), kAtlasWidth - 2) : 0;
    const std::int32_t height = bitmap ? bitmap->GetHeight() : 0;
    // Must come before the position is read, as it may move the cursor to a new row. At cursor
    // 500, a glyph 9 wide takes 11 columns and stays; one 10 wide reaches 512 and starts the next
    // row at x 1.
    Reserve(width + 2, height + 2);
    const PointT<std::int32_t> at{m_rowCursor + 1, m_rowTop + 1};
    CopyGlyph(bitmap, at.x, at.y);
    m_rowCursor += width + 2;
    return at;
}

void LGLGlyphRenderer::LCachedFont::UploadAtlas()
{
    if (!(m_dirty.width > 1.1920929e-7f) || !(m_dirty.height > 1.1920929e-7f) || !m_atlas)
        return;
    // Returns with the dirty rectangle kept, so glyphs placed without GL are uploaded by a later
    // call.
    if (!detail::GL().IsLoaded())
        return;
    LGLImage image;
    image.Describe(GL_ALPHA, GL_UNSIGNED_BYTE, m_atlas->GetData(), kAtlasWidth, m_atlas->GetHeight(), kAtlasWidth, 1);
    Upload(image, GL_ALPHA, Nearest, 1.0f);
    m_dirty = RectT<float>();
    ++m_uploads;
}

const LGlyphProcessor::SCachedGlyph& LGLGlyphRenderer::LCachedFont::FindGlyph(std::int32_t character) const
{
    static const SCachedGlyph empty;
    return m_glyphs.Find(character, empty);
}

// The processor --------------------------------------------------------------------------------

RCPtr<LGLGlyphRenderer> LGLGlyphRenderer::Create()
{
    return RCPtr<LGLGlyphRenderer>(new LGLGlyphRenderer);
}

ConstRCPtr<LGLGlyphRenderer::LCachedFont> LGLGlyphRenderer::FindCachedFont(const ConstRCPtr<LFont>& font) const
{
    const std::int32_t key = FontKey(font);
    for (int i = 0; i < m_fonts.GetCapacity(); ++i)
        if (m_fonts.GetEntry(i).key == key && m_fonts.GetEntry(i).object)
            return m_fonts.GetEntry(i).object;
    return ConstRCPtr<LCachedFont>();
}

void LGLGlyphRenderer::Begin(const ConstRCPtr<LFont>& font, std::int32_t mode)
{
    m_mode = mode;
    m_bounds = Bounds();
    m_current = nullptr;
    // Without a font m_current stays null, so the glyph calls that follow do nothing and the
    // bounds stay as reset.
    if (!font)
        return;
    ConstRCPtr<LCachedFont>& slot = m_fonts.Acquire(font);
    if (!slot)
        slot = LCachedFont::Create(font);
    m_current = slot;
    // Brings the texture up to date with glyphs placed by earlier passes that did not upload.
    if (mode & ModeUpload)
        m_current->UploadAtlas();
}

void LGLGlyphRenderer::End()
{
    m_current = nullptr;
}

std::uint16_t LGLGlyphRenderer::WantsGlyph(GlyphRecord& record)
{
    if (!m_current)
        return 0;
    m_glyph = m_current->FindGlyph(record.character);
    // Character 0 marks a glyph not in the table, so the caller is asked for its index, box and
    // image. ProcessGlyph makes the same test to decide whether to place it.
    if (m_glyph.character == 0)
        return WantsIndex | WantsBox | WantsBitmap;
    std::copy(std::begin(m_glyph.box), std::end(m_glyph.box), record.box);
    record.advanceX = m_glyph.advanceX;
    record.advanceY = m_glyph.advanceY;
    record.glyphIndex = m_glyph.glyphIndex;
    return 0;
}

void LGLGlyphRenderer::ProcessGlyph(GlyphRecord& record)
{
    if (!m_current)
        return;
    if (m_glyph.character == 0)
    {
        m_glyph.character = record.character;
        std::copy(std::begin(record.box), std::end(record.box), m_glyph.box);
        m_glyph.advanceX = record.advanceX;
        m_glyph.advanceY = record.advanceY;
        m_glyph.glyphIndex = record.glyphIndex;
        const PointT<std::int32_t> at = m_current->PlaceGlyph(record.bitmap);
        m_glyph.atlasX = static_cast<std::uint16_t>(std::clamp(at.x, 0, 0xFFFF));
        m_glyph.atlasY = static_cast<std::uint16_t>(std::clamp(at.y, 0, 0xFFFF));
        m_current->AddGlyph(m_glyph);
        // Has to precede the drawing below, whose quad samples the texture.
        if (m_mode & ModeUpload)
            m_current->UploadAtlas();
    }
    if (!(m_mode & (ModeMeasure | ModeDraw)))
        return;
    const float l = m_glyph.box[0], t = m_glyph.box[1], r = m_glyph.box[2], b = m_glyph.box[3];
    const float ax = m_glyph.atlasX, ay = m_glyph.atlasY;
    const float px = record.penX, py = record.penY;
    if (m_mode & ModeDraw)
    {
        // y 0 is the top of the line: the baseline lies the ascent below it.
        const float ascent = m_current->GetFont() ? static_cast<float>(m_current->GetFont()->GetAscent()) : 0.0f;
        // Both rectangles are passed as left, top, right and bottom, not as a position with a
        // size. A box from 1 to 9 across, placed at atlas x 13, samples from 13 to 21.
        m_current->Draw(RectT<float>(ax, ay, ax + r - l, ay + b - t),
                        RectT<float>(l + px, t - ascent - py, r + px, b - ascent - py));
    }
    if (m_mode & ModeMeasure)
    {
        const float left = std::min(m_bounds.left, px), top = std::min(m_bounds.top, py + t);
        m_bounds.left = left;
        m_bounds.top = top;
        // The right edge follows the advance, not the image, so a blank glyph still widens the
        // text. The shift divides by 64 and drops the fraction: 650 adds 10.
        m_bounds.right = std::max(m_bounds.right, px + static_cast<float>(m_glyph.advanceX >> 6));
        m_bounds.bottom = std::max(m_bounds.bottom, py + t + (b - t));
    }
}

LGlyphProcessor::Bounds LGLGlyphRenderer::GetBounds(Bounds& out)
{
    // End leaves the bounds alone, so they can be read until the next Begin resets them.
    out = m_bounds;
    return m_bounds;
}

} // namespace VX
