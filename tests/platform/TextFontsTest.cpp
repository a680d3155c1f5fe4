/*
 * Checks how a face name and style lead to a font file, and which metrics, advances and pixels
 * that file yields. The first two tests resolve against the fonts installed on the machine, so
 * they compare file names or one lookup with another. The tests on the fixture pin a single file
 * first, which lets them state exact metrics and pixel rows. The pin outlives the fixture object,
 * so it is set before and replaced after each of those tests.
 */
#include "platform/Canvas.h"
#include "platform/TextFonts.h"

#include <gtest/gtest.h>

using namespace VX::Platform;

namespace
{

const std::string kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A path without a slash comes back whole: the search then yields npos, and npos + 1 wraps to 0.
std::string FileName(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

class PinnedFont : public ::testing::Test
{
protected:
    void SetUp() override { PinFontFile(kDejaVu); }
    void TearDown() override { PinFontFile(""); }
};

} // namespace

// The lower-case row shows that case does not matter, and the underlined row that underlining has
// no part in choosing the file.
TEST(TextFonts, windows_core_faces_resolve_to_their_liberation_faces)
{
    struct Case
    {
        const char* face;
        int style;
        const char* file;
    } const cases[] = {
        {"Arial", 0, "LiberationSans-Regular.ttf"},
        {"arial", kTextBold, "LiberationSans-Bold.ttf"},
        {"Arial", kTextBold | kTextItalic | kTextUnderline, "LiberationSans-BoldItalic.ttf"},
        {"Times New Roman", 0, "LiberationSerif-Regular.ttf"},
        {"Courier New", kTextItalic, "LiberationMono-Italic.ttf"},
        {"DejaVu Sans", 0, "DejaVuSans.ttf"},
    };
    for (const Case& c : cases)
    {
        const FontFileMatch match = ResolveFontFace(c.face, c.style);
        EXPECT_EQ(FileName(match.path), c.file) << c.face;
        EXPECT_FALSE(match.isFallback) << c.face;
        // These families have real bold and italic files, so nothing may be made up from the
        // regular one.
        EXPECT_FALSE(match.synthesizeBold || match.synthesizeItalic) << c.face;
    }
}

TEST(TextFonts, unknown_faces_fall_back_to_sans_serif_for_metrics_and_drawing)
{
    // The reference is looked up rather than named, because the sans-serif file depends on the
    // machine.
    const FontFileMatch sans = ResolveFontFace("sans-serif", 0);
    for (const char* face : {"No Such Face 123", ""})
    {
        const FontFileMatch match = ResolveFontFace(face, 0);
        EXPECT_TRUE(match.isFallback) << face;
        EXPECT_EQ(match.path, sans.path) << face;
        auto font = TextFont::Open(face, 0, 12);
        ASSERT_TRUE(font) << face;
        EXPECT_EQ(font->GetMatch().path, sans.path);
        EXPECT_GT(font->GetDesignMetrics().emHeight, 0);
        EXPECT_GT(font->MeasureAdvance("Hello"), 0);
    }
}

TEST_F(PinnedFont, every_face_uses_the_pinned_file_and_its_design_metrics)
{
    auto font = TextFont::Open("Arial", 0, 12);
    ASSERT_TRUE(font);
    EXPECT_EQ(font->GetMatch().path, kDejaVu);
    const FontDesignMetrics& m = font->GetDesignMetrics();
    EXPECT_EQ(m.emHeight, 2048);
    EXPECT_EQ(m.cellAscent, 1901);
    EXPECT_EQ(m.cellDescent, 483);
    // Equals ascent plus descent, 1901 + 483, so this file adds no gap between lines.
    EXPECT_EQ(m.lineSpacing, 2384);
    // The file has no bold face: it is made up.
    EXPECT_TRUE(TextFont::Open("Arial", kTextBold, 12)->GetMatch().synthesizeBold);

    // A font of size 0 still knows its metrics and measures nothing.
    auto empty = TextFont::Open("Arial", 0, 0);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->GetDesignMetrics().emHeight, 2048);
    EXPECT_EQ(empty->MeasureAdvance("abc"), 0);
}

TEST_F(PinnedFont, advances_add_up_count_trailing_blanks_and_survive_bad_text)
{
    auto font = TextFont::Open("DejaVu Sans", 0, 16);
    ASSERT_TRUE(font);
    const double a = font->MeasureAdvance("a"), b = font->MeasureAdvance("b");
    EXPECT_GT(a, 5);
    EXPECT_DOUBLE_EQ(font->MeasureAdvance("ab"), a + b); // hinted advances are whole pixels
    EXPECT_GT(font->MeasureAdvance("a  "), a);
    EXPECT_EQ(font->MeasureAdvance(""), 0);
    // The explicit length of 3 keeps the NUL and the b in the string; without it the constructor
    // itself would stop at the NUL.
    EXPECT_EQ(font->MeasureAdvance(std::string("a\0b", 3)), a); // ends at NUL
    EXPECT_GT(font->MeasureAdvance("\xFF\xC3"), 0);          // replacement characters
    EXPECT_DOUBLE_EQ(font->MeasureAdvance("a"), a);          // the font still works
    // Each advance is rounded to whole pixels at its own size, so doubling the size need not
    // double the sum exactly; six letters get three pixels of slack.
    EXPECT_NEAR(TextFont::Open("DejaVu Sans", 0, 32)->MeasureAdvance("abcdef"), 2 * font->MeasureAdvance("abcdef"), 3);
}

TEST_F(PinnedFont, text_is_drawn_in_its_colour_on_the_baseline)
{
    auto font = TextFont::Open("DejaVu Sans", 0, 20);
    ASSERT_TRUE(font);
    auto surface = PixelSurface::Create(80, 40);
    Canvas canvas(*surface);
    canvas.Translate(5, 0);
    canvas.DrawText(*font, "HH", 0, 30, 0xFF0000FF);
    // The bounds start inside out, so the first inked pixel sets all four.
    int inked = 0, left = 80, right = -1, top = 40, bottom = -1;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 80; ++x)
        {
            // Colour is read with alpha divided out, so half-covered edge pixels must show the
            // full blue too.
            const std::uint32_t p = surface->GetStraightPixel(x, y);
            if ((p >> 24) == 0)
                continue;
            EXPECT_EQ(p & 0xFFFFFF, 0x0000FFu) << x << "," << y;
            ++inked;
            left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
        }
    EXPECT_GT(inked, 40);
    EXPECT_EQ(bottom, 29); // capitals sit on the baseline
    EXPECT_NEAR(top, 30 - 15, 1); // cap height of 20-pixel DejaVu Sans
    EXPECT_GE(left, 5);
    EXPECT_LE(right, 5 + static_cast<int>(font->MeasureAdvance("HH")));

    // Underline draws below the baseline across the advance.
    auto underlined = TextFont::Open("DejaVu Sans", kTextUnderline, 20);
    auto other = PixelSurface::Create(80, 40);
    Canvas otherCanvas(*other);
    otherCanvas.DrawText(*underlined, "HH", 0, 30, 0xFF0000FF);
    // Nothing is translated here, so the advance covers columns 0 to this one.
    const int last = static_cast<int>(underlined->MeasureAdvance("HH")) - 1;
    int underlineRows = 0;
    // The exact row depends on the font's underline position, so four rows are searched. Just one
    // may be solid at both ends, which also fixes the thickness at one pixel.
    for (int y = 30; y < 34; ++y)
        underlineRows += other->GetPixel(0, y) == 0xFF0000FFu && other->GetPixel(last, y) == 0xFF0000FFu;
    EXPECT_EQ(underlineRows, 1);
    EXPECT_EQ(other->GetPixel(0, 29), 0u);
}
