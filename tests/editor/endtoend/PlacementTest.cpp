// The main window's placement over restarts, each ended by Alt+F4 as a person ends it: every
// start opens the window where, and as large as, the last one closed it. Under openbox at 96
// dpi the window gives up being sized by the user once openbox offers to maximise it, and the
// frame openbox then draws (without its resize handle) is not the one it announced before the
// window showed; the placement must not lose the difference at every start.
#include "EndToEndDriver.h"
#include "ScopedOpenbox.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace EndToEnd
{
namespace
{

constexpr const char* kMainClass = "Kestrel2ProgramEditorMainWindowClass";

// A window's place and size as a person reads them.
std::string Text(const Rect& rect)
{
    return std::to_string(rect.x) + "," + std::to_string(rect.y) + " " + std::to_string(rect.width) + "x" +
           std::to_string(rect.height);
}

// The test's own connection, as a pager's: the editor's main window below its frame, and what
// the window manager wrote on it.
class ScreenView
{
public:
    ScreenView() : m_display(XOpenDisplay(nullptr)) {}
    ~ScreenView()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    ScreenView(const ScreenView&) = delete;
    ScreenView& operator=(const ScreenView&) = delete;

    bool Connected() const { return m_display != nullptr; }

    ::Window FindMain() { return Find(DefaultRootWindow(m_display)); }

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

    // Once the manager has written its actions: whether it offers to maximise the window.
    std::optional<bool> OffersMaximise(::Window window)
    {
        const std::vector<long> actions = Longs(window, "_NET_WM_ALLOWED_ACTIONS", XA_ATOM);
        if (actions.empty())
            return std::nullopt;
        const Atom horizontal = XInternAtom(m_display, "_NET_WM_ACTION_MAXIMIZE_HORZ", False);
        const Atom vertical = XInternAtom(m_display, "_NET_WM_ACTION_MAXIMIZE_VERT", False);
        return std::any_of(actions.begin(), actions.end(), [&](long action) {
            return static_cast<Atom>(action) == horizontal || static_cast<Atom>(action) == vertical;
        });
    }

    // Left, right, top, bottom; empty before the manager wrote them.
    std::vector<long> FrameExtents(::Window window) { return Longs(window, "_NET_FRAME_EXTENTS", XA_CARDINAL); }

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

    ::Window Find(::Window under)
    {
        XClassHint hint{};
        if (XGetClassHint(m_display, under, &hint))
        {
            const bool match = hint.res_class && std::strcmp(hint.res_class, kMainClass) == 0;
            XFree(hint.res_name);
            XFree(hint.res_class);
            XWindowAttributes attributes{};
            if (match && XGetWindowAttributes(m_display, under, &attributes) && attributes.map_state == IsViewable)
                return under;
        }
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        ::Window found = 0;
        if (XQueryTree(m_display, under, &root, &parent, &children, &count))
        {
            for (unsigned i = 0; i < count && !found; ++i)
                found = Find(children[i]);
            if (children)
                XFree(children);
        }
        return found;
    }

    Display* m_display;
};

class PlacementOverRestarts : public EditorEndToEnd
{
protected:

    // Starts the editor that many times with one settings folder, each start ended by Alt+F4;
    // every start must show the window as the first one did.
    void ExpectSamePlacement(int starts, const std::string& picture)
    {
        const int scale = GetParam() / 96;
        std::optional<Rect> first;
        for (int start = 1; start <= starts; ++start)
        {
            Rect shown{};
            bool same = false, closed = false;
            std::vector<long> frame;
            EXPECT_EQ(RunEditor([&](Driver& driver) {
                          ScreenView view;
                          ASSERT_TRUE(view.Connected());
                          const ::Window main = view.FindMain();
                          ASSERT_NE(main, 0u);
                          if (m_manager)
                          {
                              // Only "HighDPI" has a maximise box; at 96 dpi the window gives up
                              // its resize handle once openbox has offered to maximise it, and
                              // openbox draws the frame anew.
                              ASSERT_TRUE(Driver::WaitUntil(
                                  [&] {
                                      const std::optional<bool> offers = view.OffersMaximise(main);
                                      return offers && *offers == (scale == 2) && !view.FrameExtents(main).empty();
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

    std::optional<ScopedOpenbox> m_manager;
};

// openbox takes the screen before the editor's test connects to it.
class PlacementUnderOpenbox : public PlacementOverRestarts
{
protected:
    void SetUp() override
    {
        if (const char* display = std::getenv(GetParam() == 96 ? "DISPLAY" : "VX_HIGHDPI_DISPLAY"); display && *display)
        {
            m_manager.emplace(display);
            ASSERT_TRUE(m_manager->Running()) << m_manager->Failure();
        }
        PlacementOverRestarts::SetUp();
    }
    void TearDown() override
    {
        PlacementOverRestarts::TearDown();
        m_manager.reset();
    }
};

using PlacementWithoutWindowManager = PlacementOverRestarts;

TEST_P(PlacementUnderOpenbox, every_start_opens_the_window_as_the_last_one_closed_it)
{
    ExpectSamePlacement(GetParam() == 96 ? 5 : 3, "placement-openbox-" + std::to_string(GetParam()) + ".png");
}

TEST_P(PlacementWithoutWindowManager, every_start_opens_the_window_as_the_last_one_closed_it)
{
    ExpectSamePlacement(3, {});
}

const auto kDensityName = [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param); };
INSTANTIATE_TEST_SUITE_P(Densities, PlacementUnderOpenbox, ::testing::Values(96, 192), kDensityName);
INSTANTIATE_TEST_SUITE_P(Densities, PlacementWithoutWindowManager, ::testing::Values(96), kDensityName);

} // namespace
} // namespace EndToEnd
