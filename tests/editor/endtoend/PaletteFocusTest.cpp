// The keyboard after a colour number the palette refused, on the real editor through XTest, at
// both densities, without a window manager and under openbox: Return and Tab keep the refused
// entry in the open palette; Escape closes it, the box shows the colour held again, and Tab,
// Shift+Tab and typing work on; a click on pad 6's note box closes the palette and that box takes
// the digits typed; six digits still set the colour.
#include "EndToEndDriver.h"
#include "ScopedWindowManager.h"

#include "editor/Application.h"
#include "framework/controlbase/LControl.h"
#include "framework/controlbase/LRootWindow.h"
#include "framework/window/OSWindow.h"

#include <X11/keysym.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

namespace EndToEnd
{
namespace
{

const std::string kPad6 = Pad(5);
const std::string kSelector = kPad6 + "offColor/parameterControl";
const std::string kPalette = kSelector + "/view";
const std::string kColourBox = kPalette + "/colorTextBox";
const std::string kNoteBox = kPad6 + "note/parameterControl/numericUpDown/textBox";
const int kOffColour = PadParam(5, 4);
const int kNote = PadParam(5, 0);

std::string Digits(std::uint32_t argb)
{
    char text[8];
    std::snprintf(text, sizeof text, "%06X", argb & 0xFFFFFFu);
    return text;
}

// What one scenario saw, checked once the editor has ended.
struct Seen
{
    std::string heldColour;            // the colour box's text before the entry
    std::string afterReturn, afterTab; // the focus after Return, then Tab, on the refused entry
    bool stayedOpen = false;           // and the palette stayed open
    bool closedByEscape = false;
    std::string afterEscape, textAfterEscape, afterTabOut;
    bool noteTyped = false; // digits typed into pad 6's note reached the engine
    std::string tabbedTo;
    bool closedByClick = false;
    std::string afterClick, textAfterClick;
    bool clickTyped = false;
    std::uint32_t colourBefore = 0, colourAfterRefusals = 0;
    std::vector<std::uint8_t> noteBefore;
    bool sixTaken = false;
    bool closedAfterSix = false;
};

class PaletteFocus : public EditorEndToEnd
{
protected:
    // Opens the palette, goes to "Color #" by Tab, selects its text and types the entry, then
    // Return; false when a step could not be made.
    static bool EnterColour(Driver& driver, const std::string& entry)
    {
        if (!driver.Click(kSelector, 0.9) ||
            !Driver::WaitUntil([&] { return driver.HasControl(kPalette); }, 5000))
            return false;
        for (int i = 0; i < 20 && driver.FocusPath() != kColourBox; ++i)
            driver.Key(XK_Tab);
        if (driver.FocusPath() != kColourBox)
            return false;
        driver.Key(XK_a, true);
        driver.Type(entry);
        if (!driver.WaitForText(kColourBox, entry))
            return false;
        driver.Key(XK_Return);
        return true;
    }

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
            s.colourBefore = ColourOf(driver.EngineBlock(), kOffColour);
            s.noteBefore = ParamBytes(driver.EngineBlock(), kNote);
            s.heldColour = driver.ControlText(kColourBox);

            // A refused entry, then Escape.
            ASSERT_TRUE(EnterColour(driver, "F00"));
            s.afterReturn = driver.FocusPath();
            driver.Key(XK_Tab);
            s.afterTab = driver.FocusPath();
            s.stayedOpen = driver.HasControl(kPalette);
            if (const std::optional<Rect> palette = driver.FindControl(kPalette))
            {
                // The open palette with its refused entry, to look at.
                std::string picture = ::testing::UnitTest::GetInstance()->current_test_info()->name();
                std::replace(picture.begin(), picture.end(), '/', '-');
                EXPECT_TRUE(driver.WritePng(ScreenshotFolder() + "/palette-" + picture + ".png", *palette));
            }
            driver.Key(XK_Escape);
            s.closedByEscape = Driver::WaitUntil([&] { return !driver.HasControl(kPalette); }, 5000);
            s.afterEscape = driver.FocusPath();
            s.textAfterEscape = driver.ControlText(kColourBox);
            driver.Key(XK_Tab);
            s.afterTabOut = driver.FocusPath();
            // Back by Shift+Tab to pad 6's note, then digits into it.
            for (int i = 0; i < 20 && driver.FocusPath() != kNoteBox; ++i)
                driver.Key(XK_Tab, false, true);
            s.tabbedTo = driver.FocusPath();
            driver.Key(XK_a, true);
            driver.Type("61\n");
            s.noteTyped = driver.WaitForEngine(kNote, {61});

            // A refused entry, then a click on pad 6's note.
            ASSERT_TRUE(EnterColour(driver, "ABC"));
            ASSERT_TRUE(driver.Click(kNoteBox));
            s.closedByClick = Driver::WaitUntil([&] { return !driver.HasControl(kPalette); }, 5000);
            s.afterClick = driver.FocusPath();
            s.textAfterClick = driver.ControlText(kColourBox);
            driver.Key(XK_a, true);
            driver.Type("62\n");
            s.clickTyped = driver.WaitForEngine(kNote, {62});
            s.colourAfterRefusals = ColourOf(driver.EngineBlock(), kOffColour);

            // Six digits still take.
            ASSERT_TRUE(EnterColour(driver, "12AB7F"));
            s.sixTaken = Driver::WaitUntil(
                [&] { return ColourOf(driver.EngineBlock(), kOffColour) == 0xFF12AB7Fu; }, 5000);
            driver.Key(XK_Escape);
            s.closedAfterSix = Driver::WaitUntil([&] { return !driver.HasControl(kPalette); }, 5000);
        });
        EXPECT_EQ(status, 0);
        EXPECT_EQ(s.heldColour, Digits(s.colourBefore));
        EXPECT_NE(s.noteBefore, std::vector<std::uint8_t>{61}) << "the note to type is there already";
        EXPECT_EQ(s.afterReturn, kColourBox) << "Return on a refused entry keeps the focus in the box";
        EXPECT_EQ(s.afterTab, kColourBox) << "so does Tab";
        EXPECT_TRUE(s.stayedOpen);
        EXPECT_TRUE(s.closedByEscape) << "Escape left the palette open";
        EXPECT_EQ(s.afterEscape, kSelector) << "the focus stays on the selector";
        EXPECT_EQ(s.textAfterEscape, s.heldColour) << "the refused entry stays in the hidden box";
        EXPECT_NE(s.afterTabOut, kSelector) << "Tab does not move";
        EXPECT_NE(s.afterTabOut.rfind(kPalette, 0), 0u) << "Tab went into the closed palette";
        EXPECT_EQ(s.tabbedTo, kNoteBox) << "Shift+Tab never reached pad 6's note";
        EXPECT_TRUE(s.noteTyped) << "digits typed into pad 6's note did not reach the engine";
        EXPECT_TRUE(s.closedByClick) << "a click on pad 6's note left the palette open";
        EXPECT_EQ(s.afterClick, kNoteBox) << "the click did not focus pad 6's note";
        EXPECT_EQ(s.textAfterClick, s.heldColour);
        EXPECT_TRUE(s.clickTyped) << "digits typed after the click did not reach the engine";
        EXPECT_EQ(s.colourAfterRefusals, s.colourBefore) << "a refused entry changed the colour";
        EXPECT_TRUE(s.sixTaken) << "six digits did not set the colour";
        EXPECT_TRUE(s.closedAfterSix);
    }
};

using PaletteFocusUnderOpenbox = UnderWindowManager<PaletteFocus, WindowManager::Openbox>;

TEST_P(PaletteFocus, a_refused_colour_number_leaves_the_keyboard_working_without_a_window_manager)
{
    Scenario();
}

TEST_P(PaletteFocusUnderOpenbox, a_refused_colour_number_leaves_the_keyboard_working)
{
    Scenario();
}

INSTANTIATE_TEST_SUITE_P(Densities, PaletteFocus, ::testing::Values(96, 192), DensityName);
INSTANTIATE_TEST_SUITE_P(Densities, PaletteFocusUnderOpenbox, ::testing::Values(96, 192), DensityName);

} // namespace
} // namespace EndToEnd
