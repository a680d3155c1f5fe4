// The editor's windows under a window manager (openbox), as its frames offer them: a window
// without a maximise box offers no maximise, the About box keeps its size when another program
// asks for a new one, and a main window left maximised comes back maximised over restarts and,
// un-maximised, returns to the place and size it had before. And the main window's placement
// over restarts, each ended by Alt+F4 as a person ends it, with openbox and without: every start
// opens the window where, and as large as, the last one closed it. Under openbox at 96 dpi the
// window gives up being sized by the user once openbox offers to maximise it, and the frame
// openbox then draws (without its resize handle) is not the one it announced before the window
// showed; the placement must not lose the difference at every start.
#include "EndToEndDriver.h"
#include "ScopedWindowManager.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace EndToEnd
{
namespace
{

constexpr const char* kMainClass = "Kestrel2ProgramEditorMainWindowClass";
constexpr const char* kDialogClass = "VXFrameworkWindow";

// The test's own connection: it finds the editor's windows below the window manager's frames,
// reads what the manager wrote on them and asks the manager for changes, as a pager would.
class WindowManagerView
{
public:
    WindowManagerView() : m_display(XOpenDisplay(nullptr)) {}
    ~WindowManagerView()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    WindowManagerView(const WindowManagerView&) = delete;
    WindowManagerView& operator=(const WindowManagerView&) = delete;

    bool Connected() const { return m_display != nullptr; }

    // The shown window of that class, or 0.
    ::Window Find(const char* className) { return FindShownWindow(m_display, DefaultRootWindow(m_display), className); }

    std::vector<std::string> Atoms(::Window window, const char* property)
    {
        std::vector<std::string> names;
        for (const long atom : Longs(window, property, XA_ATOM))
            if (char* name = XGetAtomName(m_display, static_cast<Atom>(atom)))
            {
                names.emplace_back(name);
                XFree(name);
            }
        return names;
    }

    // Left, right, top, bottom; empty before the manager wrote them.
    std::vector<long> FrameExtents(::Window window) { return Longs(window, "_NET_FRAME_EXTENTS", XA_CARDINAL); }

    // The actions the manager offers, once it has written them.
    std::optional<std::vector<std::string>> AllowedActions(::Window window)
    {
        std::vector<std::string> actions = Atoms(window, "_NET_WM_ALLOWED_ACTIONS");
        if (actions.empty())
            return std::nullopt;
        return actions;
    }

    static bool OffersMaximise(const std::vector<std::string>& actions)
    {
        return std::any_of(actions.begin(), actions.end(),
                           [](const std::string& action) { return action.starts_with("_NET_WM_ACTION_MAXIMIZE"); });
    }

    bool IsMaximised(::Window window)
    {
        const std::vector<std::string> state = Atoms(window, "_NET_WM_STATE");
        auto has = [&](const char* name) { return std::find(state.begin(), state.end(), name) != state.end(); };
        return has("_NET_WM_STATE_MAXIMIZED_VERT") && has("_NET_WM_STATE_MAXIMIZED_HORZ");
    }

    // What the user's maximise box or double click asks of the manager.
    void Maximise(::Window window, bool maximise)
    {
        XEvent request{};
        request.xclient.type = ClientMessage;
        request.xclient.window = window;
        request.xclient.message_type = XInternAtom(m_display, "_NET_WM_STATE", False);
        request.xclient.format = 32;
        request.xclient.data.l[0] = maximise ? 1 : 0;
        request.xclient.data.l[1] = static_cast<long>(XInternAtom(m_display, "_NET_WM_STATE_MAXIMIZED_VERT", False));
        request.xclient.data.l[2] = static_cast<long>(XInternAtom(m_display, "_NET_WM_STATE_MAXIMIZED_HORZ", False));
        request.xclient.data.l[3] = 2; // from the user
        XSendEvent(m_display, DefaultRootWindow(m_display), False, SubstructureRedirectMask | SubstructureNotifyMask,
                   &request);
        XFlush(m_display);
    }

    // The client area on the screen.
    Rect ClientRect(::Window window)
    {
        XWindowAttributes attributes{};
        int x = 0, y = 0;
        ::Window child = 0;
        if (!XGetWindowAttributes(m_display, window, &attributes) ||
            !XTranslateCoordinates(m_display, window, DefaultRootWindow(m_display), 0, 0, &x, &y, &child))
            return {};
        return {x, y, attributes.width, attributes.height};
    }

    // Alt+F4 on the keyboard: openbox closes the active window, the editor's own key does
    // without a manager.
    void PressAltF4()
    {
        const KeyCode alt = XKeysymToKeycode(m_display, XK_Alt_L);
        const KeyCode f4 = XKeysymToKeycode(m_display, XK_F4);
        XTestFakeKeyEvent(m_display, alt, True, CurrentTime);
        XTestFakeKeyEvent(m_display, f4, True, CurrentTime);
        XTestFakeKeyEvent(m_display, f4, False, CurrentTime);
        XTestFakeKeyEvent(m_display, alt, False, CurrentTime);
        XSync(m_display, False);
    }

    Display* Get() const { return m_display; }

private:
    std::vector<long> Longs(::Window window, const char* property, Atom type)
    {
        std::vector<long> values;
        Atom actual = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(m_display, window, XInternAtom(m_display, property, False), 0, 256, False, type, &actual,
                               &format, &count, &after, &data) == Success &&
            data)
        {
            if (format == 32)
                values.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + count);
            XFree(data);
        }
        return values;
    }

    Display* m_display;
};


// A window's place and size as a person reads them.
std::string Text(const Rect& rect)
{
    return std::to_string(rect.x) + "," + std::to_string(rect.y) + " " + std::to_string(rect.width) + "x" +
           std::to_string(rect.height);
}

class PlacementOverRestarts : public EditorEndToEnd
{
protected:
    // Starts the editor that many times with one settings folder, each start ended by Alt+F4;
    // every start must show the window as the first one did.
    void ExpectSamePlacement(int starts, bool underManager, const std::string& picture)
    {
        const int scale = GetParam() / 96;
        std::optional<Rect> first;
        for (int start = 1; start <= starts; ++start)
        {
            Rect shown{};
            bool same = false, closed = false;
            std::vector<long> frame;
            EXPECT_EQ(RunEditor([&](Driver& driver) {
                          WindowManagerView view;
                          ASSERT_TRUE(view.Connected());
                          const ::Window main = view.Find(kMainClass);
                          ASSERT_NE(main, 0u);
                          if (underManager)
                          {
                              // Only "HighDPI" has a maximise box; at 96 dpi the window gives up
                              // its resize handle once openbox has offered to maximise it, and
                              // openbox draws the frame anew.
                              ASSERT_TRUE(Driver::WaitUntil(
                                  [&] {
                                      const auto actions = view.AllowedActions(main);
                                      return actions && WindowManagerView::OffersMaximise(*actions) == (scale == 2) &&
                                             !view.FrameExtents(main).empty();
                                  },
                                  10000))
                                  << "start " << start << ": openbox's offer did not settle";
                          }
                          driver.Settle();
                          if (first)
                              same = Driver::WaitUntil(
                                  [&] {
                                      driver.Settle();
                                      return (shown = view.ClientRect(main)) == *first;
                                  },
                                  10000);
                          else
                              shown = view.ClientRect(main);
                          frame = view.FrameExtents(main);
                          // The last start as the user sees it, to look at.
                          if (start == starts && !picture.empty())
                          {
                              EXPECT_TRUE(driver.WritePng(ScreenshotFolder() + "/" + picture, shown));
                          }
                          view.PressAltF4();
                          closed = Driver::WaitUntil([&] { return !driver.OnUi([] {}); }, 20000);
                      }),
                      0);
            EXPECT_TRUE(closed) << "start " << start << ": Alt+F4 did not close the editor";
            if (!first)
            {
                EXPECT_FALSE(shown.IsEmpty()) << "the first start showed no window";
                first = shown;
                continue;
            }
            std::string drawn;
            for (long extent : frame)
                drawn += " " + std::to_string(extent);
            EXPECT_TRUE(same) << "start " << start << ": the window shows at " << Text(shown) << " in a frame of"
                              << drawn << ", the first start at " << Text(*first);
        }
    }

};

using FramesUnderOpenbox = UnderWindowManager<EditorEndToEnd, WindowManager::Openbox>;
using MaximisedUnderOpenbox = UnderWindowManager<EditorEndToEnd, WindowManager::Openbox>;

TEST_P(FramesUnderOpenbox, no_maximise_without_a_maximise_box_and_the_about_box_keeps_its_size)
{
    const int scale = GetParam() / 96;
    std::optional<std::vector<std::string>> mainActions, aboutActions;
    Rect aboutBefore{}, aboutAfter{}, aboutMoved{};
    bool moveSeen = false;
    EXPECT_EQ(RunEditor([&](Driver& driver) {
                  WindowManagerView view;
                  ASSERT_TRUE(view.Connected());
                  const ::Window main = view.Find(kMainClass);
                  ASSERT_NE(main, 0u);
                  // Only "HighDPI" has a maximise box; the manager hears of a frame without one
                  // once it has offered its actions, so the test waits for the answer to settle.
                  Driver::WaitUntil(
                      [&] {
                          mainActions = view.AllowedActions(main);
                          return mainActions && WindowManagerView::OffersMaximise(*mainActions) == (scale == 2);
                      },
                      10000);

                  driver.PostMenuCommand(L"NID_MENU_HELP_ABOUT_REQ");
                  ::Window about = 0;
                  ASSERT_TRUE(Driver::WaitUntil([&] { return (about = view.Find(kDialogClass)) != 0; }, 10000))
                      << "the About box did not show";
                  Driver::WaitUntil(
                      [&] {
                          aboutActions = view.AllowedActions(about);
                          return aboutActions && !WindowManagerView::OffersMaximise(*aboutActions);
                      },
                      10000);

                  // Asked for a new size as `xdotool windowsize` asks, then for a move: the
                  // manager answers requests in order, so once the move shows the resize has
                  // been answered too.
                  aboutBefore = view.ClientRect(about);
                  XResizeWindow(view.Get(), about, static_cast<unsigned>(aboutBefore.width + 300 * scale),
                                static_cast<unsigned>(aboutBefore.height + 200 * scale));
                  XMoveWindow(view.Get(), about, aboutBefore.x - 20 * scale, aboutBefore.y - 20 * scale);
                  XSync(view.Get(), False);
                  moveSeen = Driver::WaitUntil(
                      [&] {
                          aboutMoved = view.ClientRect(about);
                          return aboutMoved.x != aboutBefore.x || aboutMoved.y != aboutBefore.y;
                      },
                      10000);
                  driver.Settle();
                  aboutAfter = view.ClientRect(about);
                  // The About box as it stands after the request, to look at.
                  EXPECT_TRUE(driver.WritePng(ScreenshotFolder() + "/about-openbox-" + std::to_string(96 * scale) +
                                                  ".png",
                                              aboutAfter));
                  driver.Key(XK_Escape);
                  Driver::WaitUntil([&] { return view.Find(kDialogClass) == 0; }, 10000);
              }),
              0);

    ASSERT_TRUE(mainActions.has_value()) << "openbox wrote no actions on the main window";
    EXPECT_EQ(WindowManagerView::OffersMaximise(*mainActions), scale == 2)
        << (scale == 2 ? "\"HighDPI\" has a maximise box" : "\"Skin1\" has none");
    ASSERT_TRUE(aboutActions.has_value()) << "openbox wrote no actions on the About box";
    EXPECT_FALSE(WindowManagerView::OffersMaximise(*aboutActions));
    EXPECT_EQ(std::find(aboutActions->begin(), aboutActions->end(), "_NET_WM_ACTION_RESIZE"), aboutActions->end());
    EXPECT_EQ(aboutBefore.width, 500 * scale);
    EXPECT_EQ(aboutBefore.height, 200 * scale);
    EXPECT_TRUE(moveSeen) << "the move after the resize was never answered";
    EXPECT_EQ(aboutAfter.width, aboutBefore.width);
    EXPECT_EQ(aboutAfter.height, aboutBefore.height);
}

// Closed maximised and started again three times, then un-maximised.
TEST_P(MaximisedUnderOpenbox, comes_back_maximised_and_then_returns_to_where_it_was)
{
    Rect before{};
    EXPECT_EQ(RunEditor([&](Driver&) {
                  WindowManagerView view;
                  ASSERT_TRUE(view.Connected());
                  const ::Window main = view.Find(kMainClass);
                  ASSERT_NE(main, 0u);
                  before = view.ClientRect(main);
                  view.Maximise(main, true);
                  ASSERT_TRUE(Driver::WaitUntil(
                      [&] { return view.IsMaximised(main) && view.ClientRect(main).width > before.width; }, 10000))
                      << "openbox did not maximise the window";
              }),
              0);

    std::vector<Rect> backs;
    for (int run = 1; run <= 3; ++run)
    {
        bool cameBackMaximised = false, restored = false;
        Rect back{}, after{};
        EXPECT_EQ(RunEditor([&](Driver& driver) {
                      WindowManagerView view;
                      ASSERT_TRUE(view.Connected());
                      const ::Window main = view.Find(kMainClass);
                      ASSERT_NE(main, 0u);
                      cameBackMaximised = Driver::WaitUntil(
                          [&] { return view.IsMaximised(main) && view.ClientRect(main).width > before.width; }, 10000);
                      driver.Settle();
                      back = view.ClientRect(main);
                      if (run < 3)
                          return;
                      view.Maximise(main, false);
                      restored = Driver::WaitUntil(
                          [&] { return !view.IsMaximised(main) && (after = view.ClientRect(main)) == before; }, 10000);
                      driver.Settle();
                      after = view.ClientRect(main);
                  }),
                  0);
        EXPECT_TRUE(cameBackMaximised) << "start " << run << ": back at " << back.x << "," << back.y << " "
                                       << back.width << "x" << back.height;
        // The same maximised window at every start.
        if (!backs.empty())
            EXPECT_EQ(back, backs.front()) << "start " << run;
        backs.push_back(back);
        if (run == 3)
        {
            EXPECT_TRUE(restored);
            EXPECT_EQ(after, before) << "un-maximised at " << after.x << "," << after.y << " " << after.width << "x"
                                     << after.height << ", first at " << before.x << "," << before.y << " "
                                     << before.width << "x" << before.height;
        }
    }
}

using PlacementUnderOpenbox = UnderWindowManager<PlacementOverRestarts, WindowManager::Openbox>;
using PlacementWithoutWindowManager = PlacementOverRestarts;

TEST_P(PlacementUnderOpenbox, every_start_opens_the_window_as_the_last_one_closed_it)
{
    ExpectSamePlacement(GetParam() == 96 ? 5 : 3, true, "placement-openbox-" + std::to_string(GetParam()) + ".png");
}

TEST_P(PlacementWithoutWindowManager, every_start_opens_the_window_as_the_last_one_closed_it)
{
    ExpectSamePlacement(3, false, {});
}

INSTANTIATE_TEST_SUITE_P(Densities, PlacementUnderOpenbox, ::testing::Values(96, 192), DensityName);
INSTANTIATE_TEST_SUITE_P(Densities, PlacementWithoutWindowManager, ::testing::Values(96), DensityName);
INSTANTIATE_TEST_SUITE_P(Densities, FramesUnderOpenbox, ::testing::Values(96, 192), DensityName);
// "HighDPI" is the skin with a maximise box.
INSTANTIATE_TEST_SUITE_P(Densities, MaximisedUnderOpenbox, ::testing::Values(192), DensityName);

} // namespace
} // namespace EndToEnd
