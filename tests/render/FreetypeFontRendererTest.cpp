/*
 * Tests the FreeType font renderer on two real font files, by recording what it hands to a glyph
 * processor. For a string, the renderer calls Begin, asks WantsGlyph for each character, loads the
 * glyphs the processor does not know, passes them to ProcessGlyph with pen and box, and calls End.
 * The fixture links the files into a temporary font folder and installs an adapter as the
 * application's renderer, so that fonts get their ascent and descent from the renderer under test.
 * Tests then read the recorded glyphs, counters and bounds.
 */
#include "framework/render/ApplicationServices.h"
#include "framework/render/FontFileInfo.h"
#include "framework/render/Renderer.h"
#include "framework/render/freetype/FreetypeFontRenderer.h"
#include "platform/testing/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <unistd.h>
#include <vector>

namespace
{

using VX::ConstRCPtr;
using VX::LFont;
using VX::LFontFileInfo;
using VX::LFreetypeFontRenderer;
using VX::LGlyphProcessor;
using VX::RCPtr;
using VX::String;
using VX::Platform::Testing::TempFolder;

const char* const kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kDejaVuMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

// Records the walk and, like the drawing processors, accumulates bounds and answers known glyphs
// from its own table when asked to.
class RecordingProcessor : public LGlyphProcessor
{
public:
    // Starts a new record for each walk: glyphs and bounds are cleared, while the counters and the
    // cache carry over. References into processed are therefore invalid after the next walk.
    void Begin(const ConstRCPtr<LFont>& font, std::int32_t mode) override
    {
        ++begins;
        lastMode = mode;
        m_font = font;
        m_bounds = Bounds();
        processed.clear();
    }
    void End() override { ++ends; }
    // Returning 0 means the record has been filled in and nothing needs loading; a nonzero answer
    // makes the renderer load the glyph. The bitmap is deliberately left out when answering from
    // the cache, so a test can tell the two ways apart.
    std::uint16_t WantsGlyph(GlyphRecord& record) override
    {
        ++asked;
        const auto known = cache.find(record.character);
        if (!answerFromCache || known == cache.end())
            return 7;
        std::copy(std::begin(known->second.box), std::end(known->second.box), record.box);
        record.advanceX = known->second.advanceX;
        record.advanceY = known->second.advanceY;
        record.glyphIndex = known->second.glyphIndex;
        return 0;
    }
    void ProcessGlyph(GlyphRecord& record) override
    {
        processed.push_back(record);
        if (answerFromCache)
            cache[record.character] = record;
        // Vertical values grow downwards, so box[1] is negative for the part above the baseline.
        // The box holds left, top, right and bottom in that order.
        const float top = record.penY + record.box[1];
        m_bounds.left = std::min(m_bounds.left, record.penX);
        m_bounds.top = std::min(m_bounds.top, top);
        // Advances are in 64ths of a pixel, and the shift drops the fraction. The right bound
        // follows the advance, not the edge of the glyph's box.
        m_bounds.right = std::max(m_bounds.right, record.penX + static_cast<float>(record.advanceX >> 6));
        m_bounds.bottom = std::max(m_bounds.bottom, top + record.box[3] - record.box[1]);
    }
    Bounds GetBounds(Bounds& out) override
    {
        out = m_bounds;
        return m_bounds;
    }

    int begins = 0;
    int ends = 0;
    int asked = 0;
    std::int32_t lastMode = -1;
    bool answerFromCache = false;
    std::vector<GlyphRecord> processed;
    // Keyed by character alone, so a walk in a second font is answered with the entry stored by
    // the first.
    std::map<std::int32_t, GlyphRecord> cache;

private:
    ConstRCPtr<LFont> m_font;
    Bounds m_bounds;
};

// The application's renderer, measuring through the font renderer (as the OpenGL renderer
// does), so that fonts take their line metrics from FreeType.
class FontRendererMeasurement : public VX::LMeasurementRenderer
{
public:
    // Keeps a plain pointer and does not own the renderer, so the renderer has to outlive any
    // measuring done through this adapter.
    explicit FontRendererMeasurement(VX::LFontRenderer* renderer) : m_renderer(renderer) {}
    VXRESULT GetFontMetrics(const ConstRCPtr<LFont>& font, std::int32_t& height, std::int32_t& ascent,
                            std::int32_t& descent) override
    {
        return m_renderer->GetFontMetrics(font, height, ascent, descent);
    }
    void MeasureText(VX::RectT<float>& out, const String& text, const ConstRCPtr<LFont>& font) override
    {
        m_renderer->MeasureText(out, text, font);
    }

private:
    VX::LFontRenderer* m_renderer;
};

class Services : public VX::LDefaultApplicationServices
{
public:
    // Reads the member on each call, so the renderer can be set or cleared after the services have
    // been installed.
    ConstRCPtr<VX::LMeasurementRenderer> GetRenderer() override { return renderer; }
    ConstRCPtr<VX::LMeasurementRenderer> renderer;
};

class FreetypeFonts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A folder of its own limits the font index to these two faces, whatever else the machine
        // has installed. The test needs both DejaVu files at their usual paths.
        ASSERT_EQ(::symlink(kDejaVuSans, (folder.Path() + "/DejaVuSans.ttf").c_str()), 0);
        ASSERT_EQ(::symlink(kDejaVuMono, (folder.Path() + "/DejaVuSansMono.ttf").c_str()), 0);
        LFontFileInfo::SetFontFolders({String(folder.Path().c_str())});
        processor = RCPtr<RecordingProcessor>(new RecordingProcessor);
        renderer = LFreetypeFontRenderer::Create(processor, processor);
        ASSERT_TRUE(LFreetypeFontRenderer::IsReady());
        // Set last, because the adapter needs the finished renderer. From here on, a font asked
        // for its ascent or descent gets it from FreeType.
        services.renderer = ConstRCPtr<VX::LMeasurementRenderer>(new FontRendererMeasurement(renderer.Get()));
    }
    void TearDown() override
    {
        // The adapter goes first, since it points to the renderer released on the next line.
        services.renderer = nullptr;
        renderer = nullptr;
        LFontFileInfo::SetFontFolders({});
    }

    // Sizes in these tests are their own: fonts keep the metrics first measured for them.
    static ConstRCPtr<LFont> Sans(float size) { return LFont::Get(String(L"DejaVu Sans"), size, 0); }
    static ConstRCPtr<LFont> Mono(float size) { return LFont::Get(String(L"DejaVu Sans Mono"), size, 0); }

    TempFolder folder;
    Services services;
    // Has to stay below services: it is built from it, and members are destroyed in reverse order,
    // so it ends while services still exists.
    VX::AppServices::ScopedServices scoped{services};
    RCPtr<RecordingProcessor> processor;
    RCPtr<LFreetypeFontRenderer> renderer;
};

TEST_F(FreetypeFonts, metrics_are_the_size_metrics_of_the_face_at_96_dpi)
{
    // 12.25 points at 96 dpi: an em of 16.33 pixels.
    std::int32_t height = 0, ascent = 0, descent = 0;
    ASSERT_EQ(renderer->GetFontMetrics(Sans(12.25f), height, ascent, descent), 0);
    // The ascent is negative because it is measured downwards from the baseline: from -16 to 4
    // makes the height of 20.
    EXPECT_EQ(ascent, -16);
    EXPECT_EQ(descent, 4);
    EXPECT_EQ(height, 20);
    EXPECT_GE(height, descent - ascent);
}

TEST_F(FreetypeFonts, a_walk_hands_each_glyph_with_its_box_bitmap_and_pen_to_the_processor)
{
    // The escape ends before the x, which is not a hex digit. U+FFFF is a noncharacter, so the
    // face has no glyph for it.
    const String text(L"Hi\xFFFFx");
    // The result counts all four characters walked, including the one that has no glyph.
    EXPECT_EQ(renderer->RenderText(text, Sans(12.5f), processor, 10, 0, 15), 4);
    EXPECT_EQ(processor->begins, 1);
    EXPECT_EQ(processor->ends, 1);
    EXPECT_EQ(processor->lastMode, 15);
    EXPECT_EQ(processor->asked, 4);
    ASSERT_EQ(processor->processed.size(), 3u) << "a character without a glyph is not handed on";

    // These three refer into processed and are good only until the next RenderText call below,
    // whose Begin clears it.
    const auto& h = processor->processed[0];
    const auto& i = processor->processed[1];
    const auto& x = processor->processed[2];
    EXPECT_EQ(h.character, L'H');
    EXPECT_EQ(h.position, 10);
    EXPECT_EQ(i.position, 1);
    EXPECT_EQ(x.position, 2) << "the missing character moves the position on";
    EXPECT_EQ(h.penX, 0.0f);
    EXPECT_NE(h.glyphIndex, 0);
    EXPECT_EQ(h.advanceX % 64, 0) << "hinted advances are whole pixels";
    EXPECT_EQ(i.penX, static_cast<float>(h.advanceX) / 64.0f);
    EXPECT_EQ(x.penX, i.penX + static_cast<float>(i.advanceX) / 64.0f) << "the missing glyph does not move the pen";

    // "H" at 16.67 pixels: a capital of about 12 pixels standing on the baseline.
    EXPECT_EQ(h.box[3], 0);
    EXPECT_EQ(h.box[1], -12);
    ASSERT_TRUE(h.bitmap);
    EXPECT_EQ(h.bitmap->GetWidth(), h.box[2] - h.box[0]);
    EXPECT_EQ(h.bitmap->GetHeight(), h.box[3] - h.box[1]);
    // The curved x is anti-aliased from 8 points on, monochrome below.
    auto grays = [](const LGlyphProcessor::GlyphRecord& record) {
        // Counts partly covered pixels and fully covered ones separately: a monochrome glyph has
        // none of the first kind.
        int count = 0, set = 0;
        for (std::int32_t y = 0; y < record.bitmap->GetHeight(); ++y)
            for (std::int32_t px = 0; px < record.bitmap->GetWidth(); ++px)
            {
                const unsigned char v = *record.bitmap->GetPixelAddress(px, y);
                count += v != 0 && v != 0xFF;
                set += v == 0xFF;
            }
        return std::make_pair(count, set);
    };
    EXPECT_GT(grays(x).first, 0);
    renderer->RenderText(String(L"x"), Sans(7.5f), processor, 0, 0, 15);
    ASSERT_EQ(processor->processed.size(), 1u);
    const auto mono = grays(processor->processed[0]);
    EXPECT_EQ(mono.first, 0);
    EXPECT_GT(mono.second, 0);
    // One byte per pixel without padding, even for monochrome glyphs, which FreeType itself
    // delivers packed eight pixels to a byte.
    EXPECT_EQ(processor->processed[0].bitmap->GetStride(), processor->processed[0].bitmap->GetWidth());
    renderer->RenderText(String(L"x"), Sans(8.0f), processor, 0, 0, 15);
    EXPECT_GT(grays(processor->processed[0]).first, 0);
}

TEST_F(FreetypeFonts, kerning_pairs_come_closer_only_in_faces_with_kerning)
{
    const ConstRCPtr<LFont> sans = Sans(30.5f);
    renderer->RenderText(String(L"AV"), sans, processor, 0, 0, 3);
    ASSERT_EQ(processor->processed.size(), 2u);
    const auto a = processor->processed[0];
    const auto v = processor->processed[1];
    // Without kerning, the V would start exactly one advance after the A, as it does in the
    // monospaced face below.
    EXPECT_LT(v.penX, a.penX + static_cast<float>(a.advanceX) / 64.0f) << "AV is a kerning pair";

    // Monospaced faces have no kerning: no pair comes closer.
    renderer->RenderText(String(L"AV"), Mono(30.5f), processor, 0, 0, 3);
    ASSERT_EQ(processor->processed.size(), 2u);
    const auto& ma = processor->processed[0];
    EXPECT_EQ(processor->processed[1].penX, ma.penX + static_cast<float>(ma.advanceX) / 64.0f);
}

TEST_F(FreetypeFonts, a_first_glyph_reaching_left_of_the_pen_starts_at_the_origin_only_with_kerning)
{
    // The processor's table answers a box reaching 3 pixels left of the pen.
    processor->answerFromCache = true;
    // The walk puts "m" into the cache and the next line then alters its left edge, so later walks
    // are answered with a box that no real glyph has to provide.
    for (const ConstRCPtr<LFont>& font : {Sans(31.5f), Mono(31.5f)})
    {
        renderer->RenderText(String(L"m"), font, processor, 0, 0, 3);
        processor->cache[L'm'].box[0] = -3;
    }
    renderer->RenderText(String(L"mm"), Sans(31.5f), processor, 0, 0, 3);
    ASSERT_EQ(processor->processed.size(), 2u);
    // The pen starts at 3 so that a box reaching to -3 begins at 0. All later glyphs shift along
    // with it.
    EXPECT_EQ(processor->processed[0].penX, 3.0f);
    EXPECT_EQ(processor->processed[1].penX, 3.0f + static_cast<float>(processor->processed[0].advanceX) / 64.0f)
        << "only the first glyph is moved";
    renderer->RenderText(String(L"m"), Mono(31.5f), processor, 0, 0, 3);
    ASSERT_EQ(processor->processed.size(), 1u);
    // In the face without kerning the pen stays at 0, and the glyph reaches left of the origin.
    EXPECT_EQ(processor->processed[0].penX, 0.0f);
}

TEST_F(FreetypeFonts, glyphs_the_processor_knows_are_not_loaded_again)
{
    processor->answerFromCache = true;
    const ConstRCPtr<LFont> font = Sans(13.5f);
    renderer->RenderText(String(L"aba"), font, processor, 0, 0, 3);
    ASSERT_EQ(processor->processed.size(), 3u);
    EXPECT_TRUE(processor->processed[0].bitmap);
    EXPECT_FALSE(processor->processed[2].bitmap) << "the second a came from the processor's table";
    EXPECT_EQ(processor->processed[2].glyphIndex, processor->processed[0].glyphIndex);
    // A copy, because the next walk clears processed. In that walk all three glyphs come from the
    // table, and their stored advances and glyph indexes must lead to the same pen positions.
    const auto first = processor->processed;
    renderer->RenderText(String(L"aba"), font, processor, 0, 0, 3);
    for (std::size_t k = 0; k < 3; ++k)
        EXPECT_EQ(processor->processed[k].penX, first[k].penX) << k;
}

TEST_F(FreetypeFonts, measuring_gives_advance_plus_one_and_reaches_from_ascent_to_descent)
{
    const ConstRCPtr<LFont> mono = Mono(14.5f);
    VX::RectT<float> out;
    renderer->MeasureText(out, String(L"m"), mono);
    EXPECT_EQ(processor->lastMode, 3);
    ASSERT_EQ(processor->processed.size(), 1u);
    EXPECT_EQ(out.x, 0.0f);
    // For a single glyph the right bound is its whole-pixel advance, and measuring adds one pixel
    // to that.
    EXPECT_EQ(out.width, static_cast<float>(processor->processed[0].advanceX >> 6) + 1);
    EXPECT_EQ(out.y, static_cast<float>(mono->GetAscent()));
    EXPECT_EQ(out.height, static_cast<float>(mono->GetDescent() - mono->GetAscent()));

    // Pinned bounds of a line: a text change in the walk would show here first.
    renderer->MeasureText(out, String(L"Kestrel II"), Sans(9.0f));
    // Top -12 and height 15 put the lower edge at 3; the width of 54 includes the extra pixel.
    EXPECT_EQ(out, VX::RectT<float>(0, -12, 54, 15));

    renderer->MeasureText(out, String(), Sans(9.0f));
    // Nothing is walked for an empty text, so just the extra pixel remains.
    EXPECT_EQ(out.width, 1.0f);
}

TEST_F(FreetypeFonts, fonts_whose_file_cannot_be_opened_measure_and_draw_nothing)
{
    // Known to the index, but FreeType cannot open it.
    TempFolder broken;
    const std::string path = broken.WriteFile("broken.ttf", std::string(64, 'x'));
    LFontFileInfo::AddFamily()->SetFamilyName(String(L"Unopenable"));
    // AddFamily appends, so the family just named is the last one in the list.
    LFontFileInfo::GetFamilyList().GetAt(LFontFileInfo::GetFamilyList().GetCount() - 1)->SetFile(0, String(path.c_str()));

    const ConstRCPtr<LFont> font = LFont::Get(String(L"Unopenable"), 10.0f, 0);
    // Arbitrary different values, to show that a failed call leaves all three outputs untouched.
    std::int32_t height = 7, ascent = 8, descent = 9;
    EXPECT_EQ(renderer->GetFontMetrics(font, height, ascent, descent), E_FAIL);
    EXPECT_EQ(height, 7);
    EXPECT_EQ(ascent, 8);
    EXPECT_EQ(descent, 9);
    EXPECT_EQ(renderer->RenderText(String(L"abc"), font, processor, 0, 0, 15), 0);
    // The walk is given up before Begin, so a processor does not see a Begin or End for such a
    // font.
    EXPECT_EQ(processor->begins, 0);
}

TEST_F(FreetypeFonts, a_second_renderer_rescans_and_the_last_one_shuts_freetype_down)
{
    RCPtr<LFreetypeFontRenderer> second = LFreetypeFontRenderer::Create(processor, processor);
    renderer = nullptr;
    ASSERT_TRUE(LFreetypeFontRenderer::IsReady());
    std::int32_t height = 0, ascent = 0, descent = 0;
    // Asked of second directly and not through the font, because the adapter in services still
    // refers to the first renderer.
    EXPECT_EQ(second->GetFontMetrics(Sans(12.25f), height, ascent, descent), 0);
    EXPECT_EQ(height, 20);
    second = nullptr;
    EXPECT_FALSE(LFreetypeFontRenderer::IsReady());
    // The shutdown also empties the font index, so the family list has to be filled again before
    // faces can be found.
    EXPECT_EQ(LFontFileInfo::GetFamilyList().GetCount(), 0u);
}

} // namespace
