// Glyph placement in the per-font atlases, on the CPU: no GL is current in these tests.

#include "framework/render/opengl/GLGlyphRenderer.h"

#include <gtest/gtest.h>

namespace
{

using VX::ConstRCPtr;
using VX::LFont;
using VX::LGLGlyphRenderer;
using VX::LGlyphProcessor;
using VX::LPixelBuffer;
using VX::RCPtr;
using VX::String;

using CachedFont = LGLGlyphRenderer::LCachedFont;

// The glyph's own pixels hold the value and the 3 spare bytes of each row hold 0x11, so a copy
// made at the wrong stride shows up as 0x11 in the atlas.
ConstRCPtr<LPixelBuffer<unsigned char>> Glyph(std::int32_t width, std::int32_t height, unsigned char value)
{
    // A stride wider than the glyph: rows must be copied at the source's own stride.
    std::vector<unsigned char> pixels(static_cast<std::size_t>((width + 3) * height), 0x11);
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x)
            pixels[static_cast<std::size_t>(y * (width + 3) + x)] = value;
    return LPixelBuffer<unsigned char>::Create(width, height, width + 3, pixels.data());
}

TEST(GLGlyphAtlas, glyphs_are_placed_left_to_right_with_a_pixel_of_padding)
{
    const RCPtr<CachedFont> font = CachedFont::Create(LFont::Get(String(L"Atlas Face"), 9.0f, 0));
    ASSERT_TRUE(font->GetAtlas());
    EXPECT_EQ(font->GetAtlas()->GetWidth(), 512);
    EXPECT_EQ(font->GetAtlas()->GetStride(), 512);
    EXPECT_EQ(font->GetAtlas()->GetHeight(), 16) << "9 rows for the font size, grown to a power of two";
    EXPECT_EQ(font->GetRowHeight(), 9);

    // Each placement reserves the glyph plus one pixel on every side: 10 x 12 moves the cursor
    // from 0 to 12 and raises the row to 14, with the pixels starting at (1, 1). The 3 x 5 glyph
    // then lands at 12 + 1 = 13 and leaves the cursor at 17.
    EXPECT_EQ(font->PlaceGlyph(Glyph(10, 12, 0xAA)), (VX::PointT<std::int32_t>{1, 1}));
    EXPECT_EQ(font->GetRowCursor(), 12);
    EXPECT_EQ(font->GetRowHeight(), 14);
    EXPECT_EQ(font->PlaceGlyph(Glyph(3, 5, 0xBB)), (VX::PointT<std::int32_t>{13, 1}));
    EXPECT_EQ(*font->GetAtlas()->GetPixelAddress(1, 1), 0xAA);
    EXPECT_EQ(*font->GetAtlas()->GetPixelAddress(10, 12), 0xAA);
    EXPECT_EQ(*font->GetAtlas()->GetPixelAddress(11, 1), 0x00) << "padding, not the source's stride bytes";
    EXPECT_EQ(*font->GetAtlas()->GetPixelAddress(0, 0), 0x00);
    // The second glyph covers columns 13 to 15 and rows 1 to 5, so this is its last pixel, as (10,
    // 12) is the last of the first glyph.
    EXPECT_EQ(*font->GetAtlas()->GetPixelAddress(15, 5), 0xBB);
    const VX::RectT<float> dirty = font->GetDirtyRect();
    EXPECT_EQ(dirty.x, 0.0f);
    EXPECT_EQ(dirty.y, 0.0f);
    EXPECT_GE(dirty.Right(), 17.0f);
    EXPECT_GE(dirty.Bottom(), 14.0f);

    // An empty glyph (a space) takes its padding only.
    EXPECT_EQ(font->PlaceGlyph(ConstRCPtr<LPixelBuffer<unsigned char>>()), (VX::PointT<std::int32_t>{18, 1}));
    EXPECT_EQ(font->GetRowCursor(), 19);
}

TEST(GLGlyphAtlas, a_block_reaching_the_right_edge_opens_a_row_below_the_tallest_and_the_atlas_doubles)
{
    // The tallest reservation is 30 + 2 = 32 and the cursor runs 22, 44, 510. A 1 x 1 glyph needs
    // 3 columns and 510 + 3 is past 512, so it opens the row at 32; 32 + 3 rows need a height of
    // 64.
    const RCPtr<CachedFont> font = CachedFont::Create(LFont::Get(String(L"Atlas Face"), 9.0f, 0));
    font->PlaceGlyph(Glyph(20, 30, 1));
    font->PlaceGlyph(Glyph(20, 10, 2));
    // 44 so far; 464 more reach exactly x = 510, the next would reach 512.
    font->PlaceGlyph(Glyph(464, 4, 3));
    EXPECT_EQ(font->GetRowCursor(), 510);
    EXPECT_EQ(font->PlaceGlyph(Glyph(1, 1, 4)), (VX::PointT<std::int32_t>{1, 33}))
        << "a new row under the 32 rows of the tallest reservation";
    EXPECT_EQ(font->GetRowTop(), 32);
    EXPECT_EQ(font->GetAtlas()->GetHeight(), 64);

    // Rows of 300 pixels in all: the atlas doubles to 512 and the new rows read as zeros.
    font->PlaceGlyph(Glyph(500, 266, 5));
    // The 1 x 1 glyph left the cursor at 3 and 3 + 502 = 505 still fits, so the row only grows, to
    // 268. 32 + 268 = 300 rows take the next power of two, 512.
    EXPECT_EQ(font->GetRowTop(), 32) << "it still fits the row";
    EXPECT_EQ(font->GetAtlas()->GetHeight(), 512);
    EXPECT_EQ(*font->GetAtlas()->GetPixelAddress(300, 400), 0);
    EXPECT_EQ(*font->GetAtlas()->GetPixelAddress(1, 1), 1) << "growing keeps what was placed";
    EXPECT_EQ(font->GetDirtyRect(), VX::RectT<float>(0, 0, 512, 512)) << "a grown atlas is dirty as a whole";
    EXPECT_EQ(font->GetUploadCount(), 0) << "nothing is uploaded without a GL context";
}

TEST(GLGlyphAtlas, known_glyphs_are_answered_from_the_table_and_measured_bounds_hold_the_origin)
{
    const RCPtr<LGLGlyphRenderer> processor = LGLGlyphRenderer::Create();
    const ConstRCPtr<LFont> font = LFont::Get(String(L"Atlas Face"), 12.0f, 0);
    processor->Begin(font, 3);
    LGlyphProcessor::GlyphRecord record;
    record.character = 'a';
    // A character not yet in the font's table answers 7; the caller then fills in the record and
    // hands it to ProcessGlyph.
    EXPECT_EQ(processor->WantsGlyph(record), 7);
    record.glyphIndex = 68;
    // 468 in 1/64 pixel is about 7.3 pixels and counts as 7, so the right bound below is penX 4 +
    // 7 = 11.
    record.advanceX = 7 * 64 + 20;
    const std::int8_t box[4] = {1, -9, 7, 1};
    std::copy(std::begin(box), std::end(box), record.box);
    record.bitmap = Glyph(6, 10, 0x80);
    record.penX = 4;
    processor->ProcessGlyph(record);
    processor->End();

    LGlyphProcessor::Bounds bounds;
    processor->GetBounds(bounds);
    EXPECT_EQ(bounds, (LGlyphProcessor::Bounds{0, -9, 11, 1})) << "advance in whole pixels; the origin is inside";

    const auto cached = processor->FindCachedFont(font);
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->GetGlyphCount(), 1);
    EXPECT_EQ(cached->FindGlyph('a').atlasX, 1);

    processor->Begin(font, 3);
    LGlyphProcessor::GlyphRecord again;
    again.character = 'a';
    // For a known glyph WantsGlyph answers 0 and fills index, advance and box from the table
    // itself, so no new bitmap is needed.
    EXPECT_EQ(processor->WantsGlyph(again), 0);
    EXPECT_EQ(again.glyphIndex, 68);
    EXPECT_EQ(again.advanceX, 7 * 64 + 20);
    EXPECT_EQ(again.box[1], -9);
    processor->ProcessGlyph(again);
    EXPECT_EQ(cached->GetGlyphCount(), 1);
    EXPECT_EQ(cached->GetRowCursor(), 8) << "a known glyph is not placed again";
    processor->End();

    // The 0 has a second meaning here: 'b' is not in the table, but End has closed the walk.
    LGlyphProcessor::GlyphRecord orphan;
    orphan.character = 'b';
    EXPECT_EQ(processor->WantsGlyph(orphan), 0) << "outside a walk nothing is wanted";
}

} // namespace
