// Typing in the real editor's number boxes, at 96 and at 192 dots per inch: selected digits stay
// readable over their highlight, text the editor copied is offered by another box's context menu,
// and lower-case hexadecimal digits typed into a palette reach the engine. The pictures of the
// selected box go to the screenshots folder (selected-96.png, selected-192.png).
#include "EndToEndDriver.h"

#include "editor/Application.h"
#include "framework/controlbase/LRootWindow.h"
#include "framework/controls/TextBox.h"
#include "framework/window/OSWindow.h"

#include <X11/keysym.h>

#include <algorithm>

namespace EndToEnd
{
namespace
{

std::string KnobCc(int knob)
{
    return "viewDevice/knobBank1/knob" + std::to_string(knob + 1) + "/cc/parameterControl/textBox";
}

// The product skin's highlight and the colour of text over it.
constexpr std::uint32_t kHighlight = 0xF08A2C;
constexpr std::uint32_t kSelectedText = 0x111214;

Point Centre(const Rect& rect)
{
    return {rect.x + rect.width / 2, rect.y + rect.height / 2};
}

// The window may still be laying itself out when it first shows: a click at that fraction of the
// control's width reaches it.
bool TakesClicks(Driver& driver, const std::string& path, double across = 0.5)
{
    return Driver::WaitUntil(
        [&] {
            const std::optional<Rect> at = driver.FindControl(path);
            return at && driver.ControlAt({at->x + static_cast<int>(at->width * across), at->y + at->height / 2})
                                 .rfind(path, 0) == 0;
        },
        10000);
}

int Distance(std::uint32_t a, std::uint32_t b)
{
    int sum = 0;
    for (int shift : {16, 8, 0})
        sum += std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
    return sum;
}

class TextEntry : public EditorEndToEnd
{
};

TEST_P(TextEntry, selected_digits_stay_readable_over_their_highlight)
{
    const int dpi = GetParam();
    std::vector<std::uint32_t> pixels;
    Rect box{};
    std::string text;
    const int status = RunEditor([&](Driver& driver) {
        ASSERT_TRUE(TakesClicks(driver, KnobCc(0)));
        ASSERT_TRUE(driver.Click(KnobCc(0)));
        driver.Key(XK_a, true);
        driver.Type("36");
        EXPECT_TRUE(driver.WaitForText(KnobCc(0), "36"));
        driver.Key(XK_a, true);
        text = driver.ControlText(KnobCc(0));
        box = *driver.FindControl(KnobCc(0));
        // Until the selection shows.
        Driver::WaitUntil(
            [&] {
                driver.Settle();
                pixels = driver.ReadSettledScreen(box);
                return std::any_of(pixels.begin(), pixels.end(),
                                   [](std::uint32_t pixel) { return Distance(pixel, kHighlight) < 24; });
            },
            15000);
        EXPECT_TRUE(driver.WritePng(ScreenshotFolder() + "/selected-" + std::to_string(dpi) + ".png", box));
    });
    EXPECT_EQ(status, 0);
    ASSERT_EQ(text, "36");
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(box.width) * static_cast<std::size_t>(box.height));
    // The highlight's extent, then the columns inside it where a pixel is nearer the text's colour
    // than the highlight's: the caret makes one, the two digits many.
    int left = box.width, right = -1, highlighted = 0;
    for (std::size_t i = 0; i < pixels.size(); ++i)
        if (Distance(pixels[i], kHighlight) < 24)
        {
            const int x = static_cast<int>(i % static_cast<std::size_t>(box.width));
            left = std::min(left, x), right = std::max(right, x), ++highlighted;
        }
    ASSERT_GT(highlighted, 0) << "no highlight in the box";
    int inkColumns = 0;
    for (int x = left; x <= right; ++x)
        for (int y = 0; y < box.height; ++y)
        {
            const std::uint32_t pixel = pixels[static_cast<std::size_t>(y * box.width + x)];
            if (Distance(pixel, kSelectedText) < Distance(pixel, kHighlight))
            {
                ++inkColumns;
                break;
            }
        }
    EXPECT_GE(inkColumns, 3 * dpi / 96 + 2) << "the selected digits are hidden under the highlight";
}

TEST_P(TextEntry, a_number_copied_with_the_context_menu_is_pasted_over_another_with_it)
{
    std::string before, pasted;
    Block block{};
    const int status = RunEditor([&](Driver& driver) {
        ASSERT_TRUE(TakesClicks(driver, KnobCc(0)));
        ASSERT_TRUE(driver.Click(KnobCc(0)));
        driver.Key(XK_a, true);
        driver.Type("123\n");
        EXPECT_TRUE(driver.WaitForEngine(KnobParam(0, 0), {123}));
        driver.Key(XK_a, true);
        driver.ClickAt(Centre(*driver.FindControl(KnobCc(0))), 3);
        ASSERT_TRUE(driver.Click(KnobCc(0) + "/contextMenu/ItemControl2")) << "Copy";

        before = driver.ControlText(KnobCc(1));
        driver.ClickAt(Centre(*driver.FindControl(KnobCc(1))), 3);
        ASSERT_TRUE(driver.Click(KnobCc(1) + "/contextMenu/ItemControl3")) << "Paste";
        driver.WaitForText(KnobCc(1), "123");
        pasted = driver.ControlText(KnobCc(1));
        driver.Key(XK_Return);
        driver.WaitForEngine(KnobParam(1, 0), {123});
        block = driver.EngineBlock();
    });
    EXPECT_EQ(status, 0);
    EXPECT_NE(before, "123");
    EXPECT_EQ(pasted, "123") << "Paste did nothing";
    EXPECT_EQ(ParamBytes(block, KnobParam(1, 0)), std::vector<std::uint8_t>{123});
}

TEST_P(TextEntry, lower_case_digits_typed_into_the_palette_set_the_colour)
{
    const std::string selector = "viewDevice/padBank1/pad3/onColor/parameterControl";
    std::string shown;
    Block block{};
    const int status = RunEditor([&](Driver& driver) {
        ASSERT_TRUE(TakesClicks(driver, selector, 0.9));
        ASSERT_TRUE(driver.Click(selector, 0.9));
        driver.Settle();
        ASSERT_TRUE(driver.Click(selector + "/view/colorTextBox"));
        driver.Key(XK_a, true);
        driver.Type("ffff00");
        driver.WaitForText(selector + "/view/colorTextBox", "FFFF00");
        shown = driver.ControlText(selector + "/view/colorTextBox");
        driver.Key(XK_Return);
        driver.WaitForEngine(PadParam(2, 5), {0x01, 0x7F, 0x01, 0x7F, 0x00, 0x00});
        block = driver.EngineBlock();
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(shown, "FFFF00");
    EXPECT_EQ(ParamBytes(block, PadParam(2, 5)), (std::vector<std::uint8_t>{0x01, 0x7F, 0x01, 0x7F, 0x00, 0x00}));
}

// Tab neither selects a number box's text nor moves its caret, which the editor put before the
// number when it wrote it: a digit typed goes in front of the number, and Ctrl+A first replaces it.
TEST_P(TextEntry, tab_leaves_the_caret_before_a_number_the_editor_wrote)
{
    const std::string from = Pad(0) + "note/parameterControl/numericUpDown/textBox";
    const std::string into = Pad(1) + "note/parameterControl/numericUpDown/textBox";
    std::string reached, typed;
    int caret = -1, selected = -1;
    Block block{};
    const int status = RunEditor([&](Driver& driver) {
        Block program = driver.EngineBlock();
        SetParamBytes(program, PadParam(1, 0), {36});
        driver.SetEngineBlock(program);
        ASSERT_TRUE(driver.WaitForText(into, "36"));
        ASSERT_TRUE(TakesClicks(driver, from));
        ASSERT_TRUE(driver.Click(from));
        for (int i = 0; i < 20 && reached != into; ++i)
        {
            driver.Key(XK_Tab);
            reached = driver.FocusPath();
        }
        ASSERT_EQ(reached, into);
        EXPECT_TRUE(driver.OnUi([&] {
            VX::OSWindow* window = VX::GetEditorApplication()->GetMainWindow();
            const auto* box = dynamic_cast<const VX::LTextBox*>(window->GetRootWindow()->GetFocusControl().Get());
            if (box)
            {
                caret = box->GetCaret();
                selected = box->GetSelectionLength();
            }
        }));
        driver.Type("4");
        driver.WaitForText(into, "436");
        typed = driver.ControlText(into);
        driver.Key(XK_a, true);
        driver.Type("45\n");
        driver.WaitForEngine(PadParam(1, 0), {45});
        block = driver.EngineBlock();
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(caret, 0) << "the caret is before the number";
    EXPECT_EQ(selected, 0) << "nothing is selected";
    EXPECT_EQ(typed, "436") << "the digit went in front of the number";
    EXPECT_EQ(ParamBytes(block, PadParam(1, 0)), std::vector<std::uint8_t>{45}) << "Ctrl+A, then the new value";
}

INSTANTIATE_TEST_SUITE_P(Densities, TextEntry, ::testing::Values(96, 192), DensityName);

} // namespace
} // namespace EndToEnd
