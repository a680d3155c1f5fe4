// The keys a user reaches for, on the real editor through XTest, without a window manager and
// under openbox: Return and Escape close the About box and open nothing, Escape closes an open
// palette, Down opens a focused colour selector and Tab then Return picks a colour, and Tab
// into a control out of sight in a window of 900 x 400 (at 96 dpi) scrolls it into view.
#include "EndToEndDriver.h"
#include "ScopedWindowManager.h"

#include "editor/Application.h"
#include "editor/ColorControls.h"
#include "framework/controlbase/LControl.h"
#include "framework/controlbase/LRootWindow.h"
#include "framework/window/OSWindow.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <unistd.h>

namespace EndToEnd
{
namespace
{

std::string NoteBox(int pad) { return Pad(pad) + "note/parameterControl/numericUpDown/textBox"; }

// The test's own connection, for what XTest does not do: find windows and ask for a size.
struct Connection
{
    Connection()
    {
        // A busy server may turn a connection away for a moment.
        for (int attempt = 0; attempt < 20 && !display; ++attempt)
        {
            if (attempt > 0)
                usleep(100000);
            display = XOpenDisplay(nullptr);
        }
    }
    ~Connection()
    {
        if (display)
            XCloseDisplay(display);
    }
    bool Shows(const char* className) { return FindShownWindow(display, DefaultRootWindow(display), className) != 0; }
    // The keyboard goes to a window of that class.
    bool Focused(const char* className)
    {
        ::Window focus = 0;
        int revert = 0;
        XGetInputFocus(display, &focus, &revert);
        const ::Window shown = FindShownWindow(display, DefaultRootWindow(display), className);
        return shown && focus == shown;
    }
    Display* display = nullptr;
};

int Byte(const Block& block, int offset)
{
    const std::vector<std::uint8_t> bytes = ParamBytes(block, offset);
    return bytes.size() == 1 ? bytes[0] : -1;
}

class Keys : public EditorEndToEnd
{
protected:
    void Scenario(bool withManager)
    {
        Connection x;
        ASSERT_TRUE(x.display);
        Helpers().Add("xdg-open", "", 0);
        const std::string selector = Pad(0) + "offColor/parameterControl";
        bool aboutOpened[2] = {false, false}, aboutClosed[2] = {false, false}, focusBack[2] = {false, false};
        bool escapeClosed = false, downOpened = false, paletteClosed = false, scrolled = false;
        std::string onColor3, reached;
        Block picked{}, typed{};
        const int status = RunEditor([&](Driver& driver) {
            const ::Window main =
                FindShownWindow(x.display, DefaultRootWindow(x.display), "Kestrel2ProgramEditorMainWindowClass");
            ASSERT_NE(main, 0u);
            const auto resize = [&](int width, int height) {
                const int scale = driver.Scale();
                XResizeWindow(x.display, main, width * scale, height * scale);
                XSync(x.display, False);
                const bool done = Driver::WaitUntil(
                    [&] {
                        const Rect rect = driver.MainWindowRect();
                        return rect.width == width * scale && rect.height == height * scale;
                    },
                    10000);
                driver.Settle();
                return done;
            };
            // Sized by another program only once the start has been judged: until then a size
            // the window did not ask for is taken for a manager's cut, and asked away once.
            ASSERT_TRUE(Driver::WaitUntil([&] { return driver.MainWindowSettled(); }, 10000));
            // The whole controller in sight, whatever size the window was left at.
            ASSERT_TRUE(resize(1280, 550));

            // The selector keeps the focus when Escape closes the palette its click opened.
            const std::optional<Rect> at = driver.FindControl(selector);
            ASSERT_TRUE(at);
            // The window may still be laying itself out, and a window manager placing it.
            Driver::WaitUntil([&] { return driver.ControlAt({at->x + at->width * 9 / 10, at->y + at->height / 2}) ==
                                           selector; },
                              10000);
            ASSERT_TRUE(driver.Click(selector, 0.9));
            ASSERT_TRUE(Driver::WaitUntil([&] { return driver.HasControl(selector + "/view"); }, 5000));
            driver.Key(XK_Escape);
            escapeClosed = Driver::WaitUntil([&] { return !driver.HasControl(selector + "/view"); }, 5000);
            driver.Key(XK_Down);
            downOpened = Driver::WaitUntil([&] { return driver.HasControl(selector + "/view"); }, 5000);
            // The palette opens on the colour held; Tab goes round its colours to the third.
            for (int i = 0; i < 20 && driver.FocusPath() != selector + "/view/color3"; ++i)
                driver.Key(XK_Tab);
            onColor3 = driver.FocusPath();
            driver.Key(XK_Return);
            Driver::WaitUntil([&] { return ColourOf(driver.EngineBlock(), PadParam(0, 4)) == 0xFFFFA500u; }, 5000);
            picked = driver.EngineBlock();
            driver.Key(XK_Escape);
            paletteClosed = Driver::WaitUntil([&] { return !driver.HasControl(selector + "/view"); }, 5000);

            // A window smaller than the controller: Tab from pad 2's note to pad 4's.
            ASSERT_TRUE(resize(900, 400));
            ASSERT_TRUE(driver.Click(NoteBox(1)));
            for (int i = 0; i < 20 && reached != NoteBox(3); ++i)
            {
                driver.Key(XK_Tab);
                reached = driver.FocusPath();
            }
            driver.Settle();
            const std::optional<Rect> box = driver.FindControl(NoteBox(3));
            const Rect window = driver.MainWindowRect();
            scrolled = box && box->x >= window.x && box->y >= window.y &&
                       box->x + box->width <= window.x + window.width &&
                       box->y + box->height <= window.y + window.height &&
                       driver.ControlAt({box->x + box->width / 2, box->y + box->height / 2}) == NoteBox(3);
            driver.Key(XK_End);
            for (int i = 0; i < 3; ++i)
                driver.Key(XK_BackSpace);
            driver.Type("77\n");
            driver.WaitForEngine(PadParam(3, 0), {77});
            typed = driver.EngineBlock();
            EXPECT_TRUE(driver.WritePng(ScreenshotFolder() + "/keys-small-window-" + std::to_string(GetParam()) +
                                            (withManager ? "-openbox" : "") + ".png",
                                        window));

            // Return, then Escape, each on a fresh About box.
            for (const unsigned long key : {XK_Return, XK_Escape})
            {
                const int i = key == XK_Return ? 0 : 1;
                driver.PostMenuCommand(L"NID_MENU_HELP_ABOUT_REQ");
                aboutOpened[i] = Driver::WaitUntil([&] { return x.Focused("VXFrameworkWindow"); }, 10000);
                driver.Key(key);
                aboutClosed[i] = Driver::WaitUntil([&] { return !x.Shows("VXFrameworkWindow"); }, 10000);
                // A window manager that hands the focus back late would take it from the next box.
                focusBack[i] = Driver::WaitUntil([&] { return x.Focused("Kestrel2ProgramEditorMainWindowClass"); },
                                                 10000);
            }
        });
        EXPECT_EQ(status, 0);
        for (int i = 0; i < 2; ++i)
        {
            EXPECT_TRUE(aboutOpened[i]) << (i ? "Escape" : "Return") << ": the About box did not show";
            EXPECT_TRUE(aboutClosed[i]) << (i ? "Escape" : "Return") << " left the About box open";
            EXPECT_TRUE(focusBack[i]) << (i ? "Escape" : "Return") << ": the main window did not get the keyboard back";
        }
        EXPECT_TRUE(Helpers().GetCalls("xdg-open").empty()) << "the support address was opened";
        EXPECT_TRUE(escapeClosed) << "Escape left the palette open";
        EXPECT_TRUE(downOpened) << "Down did not open the focused selector";
        EXPECT_EQ(onColor3, selector + "/view/color3");
        EXPECT_EQ(ColourOf(picked, PadParam(0, 4)), 0xFF000000u | VX::LColorPaletteView::Palette[2])
            << "Return did not pick the focused colour";
        EXPECT_TRUE(paletteClosed);
        EXPECT_EQ(reached, NoteBox(3)) << "Tab never reached pad 4's note";
        EXPECT_TRUE(scrolled) << "pad 4's note is out of sight";
        EXPECT_EQ(Byte(typed, PadParam(3, 0)), 77);
    }
};

TEST_P(Keys, close_the_about_box_and_the_palette_pick_a_colour_and_tab_scrolls_without_a_window_manager)
{
    Scenario(false);
}

using KeysUnderOpenbox = UnderWindowManager<Keys, WindowManager::Openbox>;

TEST_P(KeysUnderOpenbox, close_the_about_box_and_the_palette_pick_a_colour_and_tab_scrolls)
{
    Scenario(true);
}

INSTANTIATE_TEST_SUITE_P(Densities, Keys, ::testing::Values(96, 192), DensityName);
INSTANTIATE_TEST_SUITE_P(Densities, KeysUnderOpenbox, ::testing::Values(96, 192), DensityName);

} // namespace
} // namespace EndToEnd
