// Return and Escape right after a colour palette opens, on the real editor through XTest, at both
// densities, without a window manager and under openbox: opened by a click or by Return on pad
// 1's red off colour, the palette's focus is on the red button (not on black, the button that is
// on), Return there keeps red in the engine and on the swatch, and so does Escape; a colour that
// is none of the sixteen opens on the number box, where Return keeps it too.
#include "EndToEndDriver.h"
#include "ScopedWindowManager.h"

#include "editor/Application.h"
#include "editor/ColorControls.h"
#include "framework/controlbase/LRootWindow.h"
#include "framework/controls/Button.h"
#include "framework/window/OSWindow.h"

#include <X11/keysym.h>

#include <algorithm>
#include <optional>
#include <string>

namespace EndToEnd
{
namespace
{

const std::string kPad1 = Pad(0);
const std::string kSelector = kPad1 + "offColor/parameterControl";
const std::string kPalette = kSelector + "/view";
const std::string kSwatch = kPad1 + "offColor/dynamicColorLabel";
const std::string kNoteBox = kPad1 + "note/parameterControl/numericUpDown/textBox";
const int kOffColour = PadParam(0, 4);
constexpr std::uint32_t kRed = 0xFFFF0000u;
constexpr std::uint32_t kOther = 0xFF123456u; // none of the sixteen

// A helper of this file, not of the driver: whether a Return on the palette has done all it
// will. A colour button clicks only once its pressed look has shown, so the button must have
// clicked: it is on and the palette holds its colour. Any other focus acts on the key at once.
bool ReturnSettled(Driver& driver)
{
    bool settled = false;
    const bool asked = driver.OnUi([&] {
        const VX::RCPtr<VX::LApplication> application = VX::GetEditorApplication();
        VX::OSWindow* window = application ? application->GetMainWindow() : nullptr;
        const VX::RCPtr<VX::LControl> focus = window ? window->GetRootWindow()->GetFocusControl() : nullptr;
        const auto* button = dynamic_cast<const VX::LButton*>(focus.Get());
        const auto* palette = focus ? dynamic_cast<const VX::LColorPaletteView*>(focus->GetParent().Get()) : nullptr;
        if (!button || !palette)
        {
            settled = true;
            return;
        }
        const std::string name = VX::ToUtf8(button->GetName());
        const int index = name.rfind("color", 0) == 0 ? std::atoi(name.c_str() + 5) - 1 : -1;
        const double held = palette->ValueFromPosition(palette->GetNormalizedValue());
        settled = !button->IsFlashing() && button->GetNormalizedValue() >= 0.5 && index >= 0 && index < 16 &&
                  static_cast<std::uint32_t>(held) == (VX::LColorPaletteView::Palette[index] & 0xFFFFFFu);
    });
    return asked && settled;
}

// The swatch's middle shows the colour, give or take the little its look lays over it.
bool SwatchShows(Driver& driver, std::uint32_t argb)
{
    const std::optional<Rect> at = driver.FindControl(kSwatch);
    if (!at)
        return false;
    const std::uint32_t pixel = driver.PixelAt({at->x + at->width / 2, at->y + at->height / 2});
    for (const int shift : {0, 8, 16})
        if (std::abs(static_cast<int>((pixel >> shift) & 0xFF) - static_cast<int>((argb >> shift) & 0xFF)) > 8)
            return false;
    return true;
}

// What one scenario saw, checked once the editor has ended.
struct Seen
{
    std::uint32_t colourBefore = 0;
    bool swatchBefore = false;
    std::string clickFocus, keyFocus, otherFocus; // the focus the palette opened with
    bool clickReturnSettled = false, keyReturnSettled = false, otherReturnSettled = false;
    std::uint32_t afterClickReturn = 0, afterClickEscape = 0, afterKeyReturn = 0, afterOtherReturn = 0;
    bool swatchAfterClickReturn = false, swatchAfterKeyReturn = false;
    bool closed[4] = {false, false, false, false};
    bool otherShown = false;
    std::string otherText;
};

class PaletteReturn : public EditorEndToEnd
{
protected:
    // Escape, then the palette is gone and the editor has done all it was sent.
    static bool Close(Driver& driver)
    {
        driver.Key(XK_Escape);
        const bool closed = Driver::WaitUntil([&] { return !driver.HasControl(kPalette); }, 5000);
        driver.Settle();
        return closed;
    }
    static bool Opened(Driver& driver)
    {
        return Driver::WaitUntil([&] { return driver.HasControl(kPalette); }, 5000);
    }
    static std::uint32_t Colour(Driver& driver) { return ColourOf(driver.EngineBlock(), kOffColour); }

    void Scenario()
    {
        Seen s;
        const int status = RunEditor([&](Driver& driver) {
            // The window may still be laying itself out, and a window manager placing it.
            ASSERT_TRUE(Driver::WaitUntil(
                [&] {
                    const std::optional<Rect> at = driver.FindControl(kSelector);
                    return at && driver.ControlAt({at->x + at->width * 9 / 10, at->y + at->height / 2}) == kSelector;
                },
                10000));
            s.colourBefore = Colour(driver);
            s.swatchBefore = SwatchShows(driver, s.colourBefore);

            // By the pointer: a click opens, Return, then Escape.
            ASSERT_TRUE(driver.Click(kSelector, 0.9));
            ASSERT_TRUE(Opened(driver));
            s.clickFocus = driver.FocusPath();
            if (const std::optional<Rect> palette = driver.FindControl(kPalette))
            {
                // The palette as it opens, its focus on the colour held, to look at.
                std::string picture = ::testing::UnitTest::GetInstance()->current_test_info()->name();
                std::replace(picture.begin(), picture.end(), '/', '-');
                EXPECT_TRUE(driver.WritePng(ScreenshotFolder() + "/palette-opened-" + picture + ".png", *palette));
            }
            driver.Key(XK_Return);
            s.clickReturnSettled = Driver::WaitUntil([&] { return ReturnSettled(driver); }, 5000);
            s.closed[0] = Close(driver);
            s.afterClickReturn = Colour(driver);
            s.swatchAfterClickReturn = SwatchShows(driver, s.afterClickReturn);

            // Escape right after a click opened it.
            ASSERT_TRUE(driver.Click(kSelector, 0.9));
            ASSERT_TRUE(Opened(driver));
            s.closed[1] = Close(driver);
            s.afterClickEscape = Colour(driver);

            // By the keys: from pad 1's note, Tab to the selector, Return opens, Return again.
            ASSERT_TRUE(driver.Click(kNoteBox));
            for (int i = 0; i < 20 && driver.FocusPath() != kSelector; ++i)
                driver.Key(XK_Tab);
            ASSERT_EQ(driver.FocusPath(), kSelector);
            driver.Key(XK_Return);
            ASSERT_TRUE(Opened(driver));
            s.keyFocus = driver.FocusPath();
            driver.Key(XK_Return);
            s.keyReturnSettled = Driver::WaitUntil([&] { return ReturnSettled(driver); }, 5000);
            s.closed[2] = Close(driver);
            s.afterKeyReturn = Colour(driver);
            s.swatchAfterKeyReturn = SwatchShows(driver, s.afterKeyReturn);

            // A colour none of the buttons has, from the controller's side.
            Block block = driver.EngineBlock();
            SetParamBytes(block, kOffColour, {0x00, 0x12, 0x00, 0x34, 0x00, 0x56});
            driver.SetEngineBlock(block);
            s.otherShown = driver.WaitForText(kPalette + "/colorTextBox", "123456");
            ASSERT_EQ(driver.FocusPath(), kSelector);
            driver.Key(XK_Return);
            ASSERT_TRUE(Opened(driver));
            s.otherFocus = driver.FocusPath();
            driver.Key(XK_Return);
            s.otherReturnSettled = Driver::WaitUntil([&] { return ReturnSettled(driver); }, 5000);
            s.closed[3] = Close(driver);
            s.afterOtherReturn = Colour(driver);
            s.otherText = driver.ControlText(kPalette + "/colorTextBox");
        });
        EXPECT_EQ(status, 0);
        ASSERT_EQ(s.colourBefore, kRed) << "pad 1's off colour is red, which black's button is not";
        EXPECT_TRUE(s.swatchBefore);

        EXPECT_EQ(s.clickFocus, kPalette + "/color2") << "a click opened the palette on another colour than red";
        EXPECT_TRUE(s.clickReturnSettled);
        EXPECT_EQ(s.afterClickReturn, kRed) << "Return after a click changed the colour";
        EXPECT_TRUE(s.swatchAfterClickReturn) << "the swatch does not show the engine's colour";
        EXPECT_EQ(s.afterClickEscape, kRed) << "Escape right after opening changed the colour";

        EXPECT_EQ(s.keyFocus, kPalette + "/color2") << "Return opened the palette on another colour than red";
        EXPECT_TRUE(s.keyReturnSettled);
        EXPECT_EQ(s.afterKeyReturn, kRed) << "Return, Return changed the colour";
        EXPECT_TRUE(s.swatchAfterKeyReturn) << "the swatch does not show the engine's colour";

        EXPECT_TRUE(s.otherShown) << "the colour from the controller did not reach the palette";
        EXPECT_EQ(s.otherFocus, kPalette + "/colorTextBox") << "a colour of no button opens on the number box";
        EXPECT_TRUE(s.otherReturnSettled);
        EXPECT_EQ(s.afterOtherReturn, kOther) << "Return, Return changed a colour of no button";
        EXPECT_EQ(s.otherText, "123456");
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(s.closed[i]) << "Escape left the palette open, " << i;
    }
};

using PaletteReturnUnderOpenbox = UnderWindowManager<PaletteReturn, WindowManager::Openbox>;

TEST_P(PaletteReturn, return_and_escape_right_after_opening_keep_the_colour_without_a_window_manager)
{
    Scenario();
}

TEST_P(PaletteReturnUnderOpenbox, return_and_escape_right_after_opening_keep_the_colour)
{
    Scenario();
}

INSTANTIATE_TEST_SUITE_P(Densities, PaletteReturn, ::testing::Values(96, 192), DensityName);
INSTANTIATE_TEST_SUITE_P(Densities, PaletteReturnUnderOpenbox, ::testing::Values(96, 192), DensityName);

} // namespace
} // namespace EndToEnd
