#include "framework/render/ApplicationServices.h"
#include "framework/render/FontText.h"
#include "framework/render/testing/RecordingRenderer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using VX::ConstRCPtr;
using VX::LFont;
using VX::LFontText;
using VX::RectT;
using VX::String;
using VX::Testing::LRecordingRenderer;

// Every character 10 pixels wide, lines 16 high.
class FontTextTest : public ::testing::Test
{
protected:
    // The members declared below are initialised before this body runs, so renderer already exists
    // when it gets its metrics and is installed.
    FontTextTest()
    {
        renderer->SetMetrics({16, -12, 4, 10.0f});
        VX::AppServices::SetStandInRenderer(renderer);
    }
    ~FontTextTest() override { VX::AppServices::SetStandInRenderer(nullptr); }

    ConstRCPtr<LFontText> Make(const wchar_t* text, bool wrap = false, int width = 0, int height = 0)
    {
        ConstRCPtr<LFontText> layout = LFontText::Create(String(text), font);
        layout->SetWrap(wrap);
        layout->SetTextAreaWidth(width);
        layout->SetTextAreaHeight(height);
        return layout;
    }

    static std::vector<std::string> Lines(LFontText& layout)
    {
        std::vector<std::string> lines;
        const std::uint32_t count = layout.GetLineCount();
        for (std::uint32_t i = 0; i < count; ++i)
            lines.push_back(layout.GetLine(i).ToNarrow().GetText());
        return lines;
    }

    // Characters of different widths, so the break points are not multiples of one width.
    void UseUnevenWidths()
    {
        // Example: "wi-" is 13 + 4 + 8 = 25 wide. Widths simply add up, so a shorter piece of a
        // line is never wider than a longer one.
        renderer->SetTextWidth([](const String& text) {
            float width = 0.0f;
            for (std::uint32_t i = 0; i < text.GetLength(); ++i)
                width += text.GetText()[i] == L'w' ? 13.0f : text.GetText()[i] == L'i' ? 4.0f : 8.0f;
            return width;
        });
    }

    // The same numbers in every run.
    class Random
    {
    public:
        explicit Random(std::uint32_t seed) : m_seed(seed) {}
        std::uint32_t operator()(std::uint32_t range)
        {
            // Unsigned arithmetic wraps by definition, so the sequence is repeatable. The upper
            // half is used because the low bits of this kind of generator repeat quickly. The
            // range must not be 0.
            m_seed = m_seed * 1103515245u + 12345u;
            return (m_seed >> 16) % range;
        }

    private:
        std::uint32_t m_seed;
    };

    VX::RCPtr<LRecordingRenderer> renderer = LRecordingRenderer::Create();
    ConstRCPtr<LFont> font = LFont::Get(String(L"Layout Test Face"), 9.0f, 0);
};

TEST_F(FontTextTest, wraps_at_spaces_and_hyphens_by_the_width_rules)
{
    // At 10 pixels a character, "aaa bb" is 60 wide and a whole line must be narrower than the
    // area, so 60 breaks it; a shortened piece may be equal, so "aaaaaa" fits. With trailing
    // blanks, "one two" plus three blanks is 100 in an area of 80: cutting at the last blank
    // leaves 90, still too wide, and cutting at the one before leaves 80, which fits. That keeps
    // one blank on the line, and the remaining blanks start no new one.
    struct Case
    {
        const char* what;
        const wchar_t* text;
        int width;
        std::vector<std::string> lines;
    } cases[] = {
        {"empty text", L"", 50, {""}},
        {"a line exactly as wide as the area is broken", L"aaa bb", 60, {"aaa", "bb"}},
        {"a shortened piece exactly as wide fits", L"aaaaaa bb", 60, {"aaaaaa", "bb"}},
        {"the third word goes to the next line", L"one two six", 80, {"one two", "six"}},
        {"a hyphenated word breaks after its hyphen when that fits", L"see well-known", 120, {"see well-", "known"}},
        {"else at the space before it", L"see well-known", 80, {"see", "well-", "known"}},
        {"a single long word stays whole", L"abcdefghijkl", 50, {"abcdefghijkl"}},
        {"trailing blanks make no extra line", L"one two   ", 80, {"one two "}},
        {"leading blanks stay on the first line only", L"  ab cd\n  ef", 50, {"  ab", "cd", "  ef"}},
        {"paragraphs: an empty one gives an empty line", L"ab\n\ncd\n", 100, {"ab", "", "cd"}},
        {"carriage returns stay with their line", L"ab\r\ncd", 100, {"ab\r", "cd"}},
        {"a text of one line break", L"\n", 100, {""}},
        {"several breaks in one paragraph", L"aa bb cc dd ee", 60, {"aa bb", "cc dd", "ee"}},
        {"many short words", L"a b c d e f g h i j k l m n o p", 50, {"a b c", "d e f", "g h i", "j k l", "m n o", "p"}},
    };
    for (const Case& c : cases)
    {
        ConstRCPtr<LFontText> layout = Make(c.text, true, c.width, 100);
        EXPECT_EQ(Lines(*layout), c.lines) << c.what;
    }
    // Without wrapping only the line breaks split.
    EXPECT_EQ(Lines(*Make(L"one two six\nx", false, 20)), (std::vector<std::string>{"one two six", "x"}));
}

// The fitting rule walked literally: shorten at the last space while the piece before it is
// too wide, then break after a later hyphen or at the space; without a space, after a hyphen.
std::uint32_t ReferenceFit(VX::LMeasurementRenderer& renderer, const ConstRCPtr<LFont>& font, int maxWidth,
                           const String& line)
{
    // The right edge counts, not the bare width, so an offset at the start of the measured box
    // uses up room too.
    const auto width = [&](const String& text) {
        RectT<float> r;
        renderer.MeasureText(r, text, font);
        return r.width + r.x;
    };
    const auto lastOf = [](const String& text, wchar_t c, std::uint32_t end) {
        for (std::uint32_t i = end; i-- > 0;)
            if (text.GetText()[i] == c)
                return static_cast<int>(i);
        return -1;
    };
    // Strictly less here, but "not greater" for the shortened pieces below: a whole line of
    // exactly maxWidth still goes through the search for a break.
    if (width(line) < static_cast<float>(maxWidth))
        return line.GetLength();
    String piece = line;
    // Each pass either returns or makes piece shorter, so the walk ends.
    for (;;)
    {
        const int space = lastOf(piece, L' ', piece.GetLength());
        // A blank at index 0 does not count as a break, since it would give an empty line and the
        // caller would make no progress. Such a piece is treated like one without blanks.
        if (space > 0)
        {
            const String before = piece.Left(space);
            if (width(before) > static_cast<float>(maxWidth))
            {
                piece = before;
                continue;
            }
            // The piece before the space fits by now. A hyphen behind that space is preferred if
            // the text up to and including it fits too: "see well-" is 90, so it is taken at 120
            // and refused at 80.
            const int hyphen = lastOf(piece, L'-', piece.GetLength());
            if (hyphen + 1 > space && width(piece.Left(hyphen + 1)) <= static_cast<float>(maxWidth))
                return static_cast<std::uint32_t>(hyphen + 1);
            return static_cast<std::uint32_t>(space);
        }
        // The last character is left out of the search: a piece already cut after its hyphen would
        // otherwise find the same hyphen again and never get shorter. The length test keeps the
        // unsigned subtraction from wrapping on an empty piece.
        const int hyphen = piece.GetLength() > 0 ? lastOf(piece, L'-', piece.GetLength() - 1) : -1;
        if (hyphen < 0)
            return piece.GetLength();
        if (width(piece.Left(hyphen + 1)) <= static_cast<float>(maxWidth))
            return static_cast<std::uint32_t>(hyphen + 1);
        // Too wide even up to this hyphen, so look for an earlier one. With 10-pixel characters
        // and a maximum of 20, "ab-cd-ef" shrinks to "ab-cd-", then to "ab-", which has no earlier
        // hyphen and is returned whole, 3 characters, although it is 30 wide.
        piece = piece.Left(hyphen + 1);
    }
}

TEST_F(FontTextTest, fitting_finds_the_break_of_the_literal_walk_on_random_lines)
{
    UseUnevenWidths();
    Random next(12345);
    const wchar_t alphabet[] = L"wia- ";
    for (int round = 0; round < 400; ++round)
    {
        std::wstring text;
        const std::uint32_t length = 1 + next(40);
        // The range 5 covers the five characters of the alphabet and leaves out the terminating
        // null.
        for (std::uint32_t i = 0; i < length; ++i)
            text += alphabet[next(5)];
        const String line(text.c_str());
        // Runs from 0 to 199, so areas narrower than a single character are covered as well.
        const int maxWidth = static_cast<int>(next(200));
        EXPECT_EQ(LFontText::GetFittingCharCount(*renderer, font, maxWidth, line),
                  ReferenceFit(*renderer, font, maxWidth, line))
            << "\"" << std::string(text.begin(), text.end()) << "\" in " << maxWidth;
    }
    renderer->SetTextWidth(nullptr);
}

// Lines of very different word counts one after the other, so the search for each break
// starts far from it in both directions; now and then a line break starts a paragraph, an
// empty one or one led by a blank.
TEST_F(FontTextTest, wrapping_breaks_every_line_where_the_literal_walk_does)
{
    UseUnevenWidths();
    Random next(777);
    for (int round = 0; round < 200; ++round)
    {
        std::wstring text;
        const std::uint32_t words = 1 + next(60);
        for (std::uint32_t w = 0; w < words; ++w)
        {
            if (w)
            {
                const std::uint32_t gap = next(16);
                // Out of 16 values, two give a double blank, one a line break, one an empty
                // paragraph followed by a leading blank, and the other twelve a single blank.
                text += gap < 2 ? L"  " : gap == 2 ? L"\n" : gap == 3 ? L"\n\n " : L" ";
            }
            // Mostly short words, now and then a long or hyphenated one.
            const std::uint32_t length = next(6) == 0 ? 1 + next(25) : 1 + next(4);
            // The inner draw opens the range to the hyphen for one character in ten on average;
            // the range 4 stops before it.
            for (std::uint32_t i = 0; i < length; ++i)
                text += L"wiaa-"[next(next(10) == 0 ? 5 : 4)];
        }
        const int width = 20 + static_cast<int>(next(300));

        std::vector<std::string> expected;
        // Splits at line breaks and wraps each paragraph by itself. The text always ends in a word
        // character, so the case of a final line break, which the layout gives no extra line, does
        // not arise here.
        for (std::size_t from = 0, end = 0; end != std::wstring::npos; from = end + 1)
        {
            end = text.find(L'\n', from);
            String rest(text.substr(from, end == std::wstring::npos ? std::wstring::npos : end - from).c_str());
            for (;;)
            {
                const std::uint32_t count = ReferenceFit(*renderer, font, width, rest);
                expected.push_back(rest.Left(static_cast<std::int32_t>(count)).ToNarrow().GetText());
                // Blanks at a break belong to neither line, except those that the fit itself kept
                // at the end of the first.
                std::uint32_t start = count;
                while (start < rest.GetLength() && rest.GetText()[start] == L' ')
                    ++start;
                // When only blanks are left, the paragraph ends here instead of adding an empty
                // line.
                if (count >= rest.GetLength() || start == rest.GetLength())
                    break;
                rest = rest.MidToEnd(static_cast<std::int32_t>(start));
            }
        }
        EXPECT_EQ(Lines(*Make(text.c_str(), true, width, 100)), expected)
            << "\"" << std::string(text.begin(), text.end()) << "\" in " << width;
    }
    renderer->SetTextWidth(nullptr);
}

TEST_F(FontTextTest, lines_are_placed_by_the_alignment_factors_and_the_font_height)
{
    // The offset is the free space times the factor. For the first case the two lines take 32 of
    // 50 pixels in height, so the first starts at 18 * 0.5 = 9; "ab" is 20 of 100 wide and starts
    // at 40, "cdef" at 30. Free space may be negative: "abc" is 30 wide in 20, so right alignment
    // puts it at -10.
    struct Case
    {
        const wchar_t* text;
        float horizontal, vertical;
        int areaWidth, areaHeight;
        std::vector<RectT<float>> rects;
    } cases[] = {
        {L"ab\ncdef", 0.5f, 0.5f, 100, 50, {{40, 9, 20, 16}, {30, 25, 40, 16}}},
        {L"a\n\nb", 0.0f, 0.0f, 100, 50, {{0, 0, 10, 16}, {0, 16, 0, 16}, {0, 32, 10, 16}}},
        {L"", 0.5f, 1.0f, 100, 50, {{50, 34, 0, 16}}},
        {L"abc", 1.0f, 0.5f, 20, 16, {{-10, 0, 30, 16}}},
        // Taller than the area: starts above it, still centred.
        {L"a\nb\nc", 0.0f, 0.5f, 10, 10, {{0, -19, 10, 16}, {0, -3, 10, 16}, {0, 13, 10, 16}}},
    };
    for (const Case& c : cases)
    {
        ConstRCPtr<LFontText> layout = Make(c.text, false, c.areaWidth, c.areaHeight);
        layout->SetHorizontalAlignment(c.horizontal);
        layout->SetVerticalAlignment(c.vertical);
        ASSERT_EQ(layout->GetLineCount(), c.rects.size());
        for (std::uint32_t i = 0; i < c.rects.size(); ++i)
            EXPECT_EQ(layout->GetLineRect(i), c.rects[i])
                << "line " << i << " " << LRecordingRenderer::Text(layout->GetLineRect(i));
        // An index just past the last line answers an empty rectangle.
        EXPECT_EQ(layout->GetLineRect(layout->GetLineCount()), (RectT<float>(0, 0, 0, 0)));
    }
}

TEST_F(FontTextTest, setters_discard_exactly_what_they_invalidate)
{
    ConstRCPtr<LFontText> layout = Make(L"one two six", true, 80, 40);
    // Lays the text out first, so that there are stored lines for the setters to keep or discard.
    layout->GetLineCount();
    const auto measured = [&] { return renderer->GetMeasureTextCount(); };
    const int afterLayout = measured();

    EXPECT_FALSE(layout->SetHorizontalAlignment(0.0f));
    EXPECT_FALSE(layout->SetText(String(L"one two six")));
    EXPECT_FALSE(layout->SetTextAreaWidth(80));
    // The other case of the face answers the very font already set, because the font list ignores
    // case.
    EXPECT_FALSE(layout->SetFont(LFont::Get(String(L"LAYOUT TEST FACE"), 9.0f, 0)));
    EXPECT_TRUE(layout->HasLines() && layout->HasLineRects());
    layout->GetLineCount();
    EXPECT_EQ(measured(), afterLayout) << "nothing measured again";

    EXPECT_TRUE(layout->SetHorizontalAlignment(0.5f));
    EXPECT_TRUE(layout->HasLines());
    EXPECT_FALSE(layout->HasLineRects());
    layout->GetLineCount();
    // Alignment moves lines without changing where they break, so each of "one two" and "six" is
    // measured once more and the wrapping is not repeated.
    EXPECT_EQ(measured(), afterLayout + 2) << "only the two lines placed again";

    EXPECT_TRUE(layout->SetVerticalAlignment(0.5f));
    EXPECT_TRUE(layout->HasLines());
    layout->GetLineCount();
    // Unlike alignment, a new area height throws away the lines themselves, not just their
    // rectangles.
    EXPECT_TRUE(layout->SetTextAreaHeight(41));
    EXPECT_FALSE(layout->HasLines());
    layout->GetLineCount();
    EXPECT_TRUE(layout->SetWrap(false));
    EXPECT_FALSE(layout->HasLines() || layout->HasLineRects());
    EXPECT_EQ(layout->GetLineCount(), 1u);
    EXPECT_TRUE(layout->SetText(String(L"other")));
    EXPECT_FALSE(layout->HasLines());
    layout->GetLineCount();

    // A font equal in value is kept as the new reference but discards nothing.
    class Twin : public LFont
    {
    public:
        // Built past LFont::Get, so it is a different object with the same face, size and style.
        Twin() : LFont(String(L"Layout Test Face"), 9.0f, 0) {}
    };
    const ConstRCPtr<LFont> twin(new Twin);
    EXPECT_FALSE(layout->SetFont(twin));
    EXPECT_EQ(layout->GetFont().Get(), twin.Get());
    EXPECT_TRUE(layout->HasLines());
    EXPECT_TRUE(layout->SetFont(LFont::Get(String(L"Layout Test Face"), 10.0f, 0)));
    EXPECT_FALSE(layout->HasLines());
    layout->GetLineCount();
    EXPECT_TRUE(layout->SetFont(nullptr));
    EXPECT_FALSE(layout->HasLines());
    // With null already set there is no change to report.
    EXPECT_FALSE(layout->SetFont(nullptr));
}

TEST_F(FontTextTest, width_height_and_bounds)
{
    renderer->SetTextWidth([](const String& text) { return static_cast<float>(text.GetLength()) * 10.0f + 0.5f; });
    ConstRCPtr<LFontText> layout = Make(L"ab\ncdef", true, 25, 100);
    EXPECT_EQ(layout->GetWidth(), 41) << "the wider line, 40.5 + 0.99 cut; the wrap width ignored";
    // "cdef" is 40.5 wide in 25 but has nowhere to break, which leaves two lines of 16.
    EXPECT_EQ(layout->GetHeight(25), 32) << "a word with no space or hyphen is not broken";
    EXPECT_FALSE(layout->HasLines()) << "GetWidth and GetHeight cache nothing";
    // The argument is the wrap width, not the area width of 0 that Make set. "aa bb" is 50.5, over
    // 40, so each word gets its own line: 3 * 16 = 48.
    EXPECT_EQ(Make(L"aa bb cc", true)->GetHeight(40), 48);
    EXPECT_EQ(Make(L"aa bb cc", false)->GetHeight(40), 16);

    renderer->SetTextWidth(nullptr);
    ConstRCPtr<LFontText> right = Make(L"ab", false, 100, 30);
    right->SetHorizontalAlignment(1.0f);
    int width = 0, height = 0;
    right->GetBounds(width, height);
    // "ab" is 20 wide and lies from 80 to 100; bounds taken from the text alone would be 20.
    EXPECT_EQ(width, 100) << "the area's origin is inside, so the right edge is the width";
    EXPECT_EQ(height, 16);
    ConstRCPtr<LFontText> centred = Make(L"a\nb\nc", false, 10, 10);
    centred->SetVerticalAlignment(0.5f);
    centred->GetBounds(width, height);
    // The lines run from -19 to 29, and the part above the area counts as well.
    EXPECT_EQ(height, 48);
}

TEST_F(FontTextTest, without_a_measuring_renderer_text_measures_empty)
{
    VX::AppServices::SetStandInRenderer(VX::LRenderer::Create(VX::RendererTypeDirect3D, {}, nullptr));
    // The face must not be used by a test with a working renderer, since a font keeps metrics once
    // they are measured.
    ConstRCPtr<LFontText> layout = LFontText::Create(String(L"some words here"), LFont::Get(String(L"Never Measured"), 9, 0));
    layout->SetWrap(true);
    layout->SetTextAreaWidth(30);
    // Without measurement the text has no width, so it fits the 30 pixels and is not wrapped.
    EXPECT_EQ(layout->GetLineCount(), 1u);
    EXPECT_EQ(layout->GetWidth(), 0);
    EXPECT_EQ(layout->GetHeight(30), -1) << "one line of an unmeasured font";
}

} // namespace
