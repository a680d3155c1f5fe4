// The editor's windows under window managers, as their frames offer them. Under openbox: a
// window without a maximise box offers no maximise, and the About box keeps its size when
// another program asks for a new one. And the main window's placement over restarts with one
// settings folder, under openbox, fluxbox, icewm, cwm, awesome, lwm, wm2, pekwm, i3 and bspwm and
// without a manager, at both densities: every start, ended by Alt+F4 or by SIGTERM, opens the
// window where, and as large as, the last one left it, its frame where the last one's stood, with
// its title bar on the screen, and under a floating manager or none shows the picture of the
// controller whole; a window moved by the manager comes back where it was moved; a window left
// maximised comes back maximised and, un-maximised, returns to the place and size it had before;
// a window closed without a manager keeps its size and its corner under openbox's frame; and
// under a tiling manager, which gives the window the room it decides whatever its size hints say,
// the window comes to rest. Managers differ in how they frame a window and when they tell:
// openbox and icewm answer a request for the frame before the window shows (openbox at 96 dpi
// draws the frame anew once the window gives up being sized by the user), fluxbox says it answers
// but writes the frame only once it manages the window, as awesome does, i3 writes it only when
// asked, lwm, wm2 and pekwm never write it (the window tree shows their frame), and cwm and bspwm
// draw no frame: they give the window an X border.
#include "EndToEndDriver.h"
#include "ScopedWindowManager.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <unistd.h>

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

    // Alt+F4 on the keyboard: the manager closes the active window, the editor's own key does
    // without one and under the managers that bind none. A manager may give a new window the
    // keyboard a while after it shows: the keys wait for it (and go anyway when it never comes).
    // Where the keyboard follows the pointer, the pointer goes into the window first, as a
    // person's hand would.
    void PressAltF4(::Window window, bool pointerFocus)
    {
        if (pointerFocus)
        {
            const Rect client = ClientRect(window);
            XTestFakeMotionEvent(m_display, DefaultScreen(m_display), client.x + client.width / 2,
                                 client.y + client.height / 2, CurrentTime);
            XSync(m_display, False);
        }
        Driver::WaitUntil(
            [&] {
                ::Window focus = 0;
                int revert = 0;
                XGetInputFocus(m_display, &focus, &revert);
                return focus == window;
            },
            10000);
        const KeyCode alt = XKeysymToKeycode(m_display, XK_Alt_L);
        const KeyCode f4 = XKeysymToKeycode(m_display, XK_F4);
        XTestFakeKeyEvent(m_display, alt, True, CurrentTime);
        XTestFakeKeyEvent(m_display, f4, True, CurrentTime);
        XTestFakeKeyEvent(m_display, f4, False, CurrentTime);
        XTestFakeKeyEvent(m_display, alt, False, CurrentTime);
        XSync(m_display, False);
    }

    // The window sits in a frame of the manager's.
    bool Reparented(::Window window) { return Parent(window) != DefaultRootWindow(m_display); }

    // The window's own X border, which a manager that draws no frame may give it.
    int BorderWidth(::Window window)
    {
        XWindowAttributes attributes{};
        return XGetWindowAttributes(m_display, window, &attributes) ? attributes.border_width : 0;
    }

    // The frame as the window tree has it, on the screen: the window's ancestor just below the
    // root (the window itself where nothing reparents it), its X border included, whose place
    // is its border's outer corner.
    Rect OuterRect(::Window window)
    {
        for (::Window parent = Parent(window); parent && parent != DefaultRootWindow(m_display);
             parent = Parent(parent))
            window = parent;
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(m_display, window, &attributes))
            return {};
        return {attributes.x, attributes.y, attributes.width + 2 * attributes.border_width,
                attributes.height + 2 * attributes.border_width};
    }

    Rect Screen()
    {
        const int screen = DefaultScreen(m_display);
        return {0, 0, DisplayWidth(m_display, screen), DisplayHeight(m_display, screen)};
    }

    struct Activity
    {
        int configures = 0;
        double processorSeconds = 0;
        double wallSeconds = 0;

        std::string Text() const
        {
            char text[128];
            std::snprintf(text, sizeof text, "%d configure events and %.2f s of processor time in %.2f s", configures,
                          processorSeconds, wallSeconds);
            return text;
        }
    };
    // The configure events the window gets over that span, and the processor time of this
    // process (the editor's) meanwhile; the calling thread does nothing but wait for the events.
    Activity Watch(::Window window, std::chrono::milliseconds span)
    {
        XSelectInput(m_display, window, StructureNotifyMask);
        XSync(m_display, False);
        Activity activity;
        const double processorFrom = ProcessorSeconds();
        const auto from = std::chrono::steady_clock::now();
        const auto until = from + span;
        for (auto now = from; now < until; now = std::chrono::steady_clock::now())
        {
            pollfd connection{ConnectionNumber(m_display), POLLIN, 0};
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - now);
            (void)poll(&connection, 1, static_cast<int>(left.count()));
            while (XPending(m_display))
            {
                XEvent event;
                XNextEvent(m_display, &event);
                if (event.type == ConfigureNotify && event.xconfigure.window == window)
                    ++activity.configures;
            }
        }
        activity.processorSeconds = ProcessorSeconds() - processorFrom;
        activity.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
        XSelectInput(m_display, window, NoEventMask);
        return activity;
    }

    Display* Get() const { return m_display; }

private:
    ::Window Parent(::Window window)
    {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(m_display, window, &root, &parent, &children, &count))
            return 0;
        if (children)
            XFree(children);
        return parent;
    }

    static double ProcessorSeconds()
    {
        timespec time{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &time);
        return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) / 1e9;
    }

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


// A point, and a window's place and size, as a person reads them.
std::string Text(const Point& point)
{
    return std::to_string(point.x) + "," + std::to_string(point.y);
}

std::string Text(const Rect& rect)
{
    return std::to_string(rect.x) + "," + std::to_string(rect.y) + " " + std::to_string(rect.width) + "x" +
           std::to_string(rect.height);
}

using FramesUnderOpenbox = UnderWindowManager<EditorEndToEnd, WindowManager::Openbox>;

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

// A window manager and a density.
struct Setting
{
    WindowManager manager;
    int dpi;
};

std::string SettingName(const ::testing::TestParamInfo<Setting>& info)
{
    return std::string(NameOf(info.param.manager)) + "_" + std::to_string(info.param.dpi);
}

void PrintTo(const Setting& setting, std::ostream* out)
{
    *out << NameOf(setting.manager) << " at " << setting.dpi << " dpi";
}

// Alt+F4, which each manager's configuration and, without one, the editor itself take as
// closing the window; or SIGTERM, as the end of a session sends it.
enum class Ending
{
    Close,
    Terminate
};

const char* NameOf(Ending ending)
{
    return ending == Ending::Close ? "Alt+F4" : "SIGTERM";
}

// The main window as a start showed it.
struct Shown
{
    enum Side
    {
        kLeft,
        kRight,
        kTop,
        kBottom
    };

    Rect client;
    std::vector<long> frame; // left, right, top, bottom; empty while the manager wrote none
    int border = 0;          // the window's own X border, around the client area
    Rect outer;              // the frame as the window tree has it
    bool maximised = false;

    // What the manager draws around the client area on that side: as it wrote it, or as the
    // tree has it where it wrote nothing (lwm, wm2 and pekwm never do).
    int Around(Side side) const
    {
        if (frame.size() == 4)
            return border + static_cast<int>(frame[side]);
        switch (side)
        {
        case kLeft: return client.x - outer.x;
        case kRight: return outer.x + outer.width - (client.x + client.width);
        case kTop: return client.y - outer.y;
        case kBottom: return outer.y + outer.height - (client.y + client.height);
        }
        return 0;
    }
    Rect FrameRect() const
    {
        return {client.x - Around(kLeft), client.y - Around(kTop), client.width + Around(kLeft) + Around(kRight),
                client.height + Around(kTop) + Around(kBottom)};
    }
    // Where the frame stands, as a person sees it: its outer corner, border included.
    Point FrameCorner() const { return {outer.x, outer.y}; }
    bool operator==(const Shown&) const = default;
};

std::string Text(const Shown& shown)
{
    std::string frame;
    for (long extent : shown.frame)
        frame += " " + std::to_string(extent);
    return Text(shown.client) + (frame.empty() ? " without frame extents" : " in a frame of" + frame) +
           (shown.border ? ", with a border of " + std::to_string(shown.border) : "") + ", the frame at " +
           Text(shown.outer) +
           (shown.maximised ? ", maximised" : "");
}

// The main window's placement over restarts with one settings folder, under each window manager
// and without one. The manager is started before the test's first connection and goes after the
// editor; a test may start one between two starts.
class Placement : public EditorEndToEndBase, public ::testing::WithParamInterface<Setting>
{
protected:
    using Act = std::function<void(Driver&, WindowManagerView&, ::Window)>;
    using Wanted = std::function<bool(const Shown&)>;

    int Dpi() const override { return GetParam().dpi; }
    int Scale() const { return GetParam().dpi / 96; }

    void SetUp() override
    {
        m_current = GetParam().manager;
        if (m_current != WindowManager::Absent)
        {
            StartManager(m_current);
            if (HasFatalFailure())
                return;
        }
        EditorEndToEndBase::SetUp();
    }
    void TearDown() override
    {
        EditorEndToEndBase::TearDown();
        m_manager.reset();
    }

    void StartManager(WindowManager manager)
    {
        if (const char* display = DisplayOfDensity(Dpi()))
        {
            m_manager.emplace(manager, display);
            m_current = manager;
            ASSERT_TRUE(m_manager->Running()) << m_manager->Failure();
        }
    }

    // One start of the editor: once the manager has framed the window and it rests (as wanted,
    // when that is given, or as it stands after a while), act runs, and the editor is ended.
    // The window as it rested.
    Shown Start(Ending ending, const Wanted& wanted = {}, const Act& act = {}, const std::string& picture = {})
    {
        Shown shown;
        std::optional<bool> ended; // once the end was asked for
        std::mutex mutex;
        std::condition_variable over;
        bool done = false;
        std::thread watchdog([&] {
            std::unique_lock lock(mutex);
            if (!over.wait_for(lock, kStartLimit, [&] { return done; }))
                EndStuckEditor();
        });
        EXPECT_EQ(RunEditor([&](Driver& driver) {
                      WindowManagerView view;
                      ASSERT_TRUE(view.Connected());
                      const ::Window main = view.Find(kMainClass);
                      ASSERT_NE(main, 0u);
                      // Read while a connection holds the server: one without a manager resets
                      // when its last client goes, and turns connections away meanwhile.
                      m_screen = view.Screen();
                      EXPECT_TRUE(Driver::WaitUntil([&] { return Framed(view, main); }, 10000))
                          << NameOf(m_current) << " did not frame the window";
                      shown = Rest(driver, view, main, wanted);
                      if (act)
                          act(driver, view, main);
                      if (!picture.empty())
                      {
                          const Rect seen = VX::Platform::Intersect(view.OuterRect(main), view.Screen());
                          EXPECT_TRUE(driver.WritePng(ScreenshotFolder() + "/" + picture, seen));
                      }
                      if (ending == Ending::Close)
                          view.PressAltF4(main, FocusFollowsPointer(m_current));
                      else
                          ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
                      ended = Driver::WaitUntil([&] { return !driver.OnUi([] {}); }, 20000);
                  }),
                  0);
        {
            std::lock_guard lock(mutex);
            done = true;
        }
        over.notify_all();
        watchdog.join();
        EXPECT_NE(ended, false) << NameOf(ending) << " did not end the editor";
        return shown;
    }

    // A start whose editor still ran then: the test ends after it.
    bool Stuck() const { return m_stuck; }

    // The window once its placement has judged where it rests and it is unchanged over two settles
    // of the editor's loop, with the manager's answers between them, and is as wanted; as it stands
    // when that does not come.
    static Shown Rest(Driver& driver, WindowManagerView& view, ::Window main, const Wanted& wanted = {})
    {
        Shown now = Look(view, main);
        int unchanged = 0;
        Driver::WaitUntil(
            [&] {
                driver.Settle();
                const Shown next = Look(view, main);
                unchanged = next == now && driver.MainWindowSettled() ? unchanged + 1 : 0;
                now = next;
                return unchanged >= 2 && (!wanted || wanted(now));
            },
            8000);
        return now;
    }

    static Shown Look(WindowManagerView& view, ::Window main)
    {
        return {view.ClientRect(main), view.FrameExtents(main), view.BorderWidth(main), view.OuterRect(main),
                view.IsMaximised(main)};
    }

    // The screen, as the first start found it.
    Rect Screen() const { return m_screen; }

    // The picture of the controller at its own size (1280x550 at 96 dpi), all of it on the
    // screen: what every start shows under a floating manager or none. A tiling manager decides
    // the size itself.
    bool PictureWhole(const Shown& shown) const
    {
        return Tiles(m_current) ||
               (shown.client.width == 1280 * Scale() && shown.client.height == 550 * Scale() &&
                VX::Platform::Intersect(shown.client, m_screen) == shown.client);
    }
    void ExpectPictureWhole(const Shown& shown, int start) const
    {
        EXPECT_TRUE(PictureWhole(shown)) << "start " << start << ": the window shows at " << Text(shown)
                                         << ", not the " << 1280 * Scale() << "x" << 550 * Scale()
                                         << " picture whole on the " << m_screen.width << "x" << m_screen.height
                                         << " screen";
    }

    // The title bar, the frame's top band (the frame's width, its top side high), lies on the
    // screen where a person can take it: its top edge on the screen, and nothing but the side
    // borders beyond the screen's left or right edge.
    void ExpectTitleBarOnScreen(const Shown& shown, int start) const
    {
        const Rect frame = shown.FrameRect(), screen = Screen();
        const int top = shown.Around(Shown::kTop);
        EXPECT_TRUE(frame.y >= screen.y && frame.y + top <= screen.y + screen.height)
            << "start " << start << ": the title bar spans y " << frame.y << " to " << frame.y + top
            << ", off the screen's " << screen.y << " to " << screen.y + screen.height << "; the window at "
            << Text(shown);
        EXPECT_TRUE(frame.x >= screen.x - shown.Around(Shown::kLeft) &&
                    frame.x + frame.width <= screen.x + screen.width + shown.Around(Shown::kRight))
            << "start " << start << ": the title bar spans x " << frame.x << " to " << frame.x + frame.width
            << ", more than its side borders beyond the screen's " << screen.x << " to " << screen.x + screen.width
            << "; the window at " << Text(shown);
    }

private:
    // Far beyond a start that goes as it should, and beyond the driver's wait for the editor's
    // loop to answer once the window shows.
    static constexpr std::chrono::seconds kStartLimit{40};

    // A manager can keep the editor's loop too busy to answer the driver, or to end: what the
    // window goes through is measured from outside, and the manager is stopped so that the
    // editor ends. Runs beside the driver, while the test waits for the editor.
    void EndStuckEditor()
    {
        m_stuck = true;
        WindowManagerView view;
        const ::Window main = view.Connected() ? view.Find(kMainClass) : 0;
        const WindowManagerView::Activity activity =
            main ? view.Watch(main, std::chrono::seconds(3)) : WindowManagerView::Activity{};
        ADD_FAILURE() << "the editor still runs " << kStartLimit.count() << " s after its start, its window with "
                      << activity.Text()
                      << (m_manager ? std::string("; ") + NameOf(m_current) + " is stopped so that the editor ends"
                                    : "");
        if (m_manager)
            m_manager->Stop();
    }

    // What each manager has done once it has framed the window and the editor has answered.
    bool Framed(WindowManagerView& view, ::Window main) const
    {
        switch (m_current)
        {
        case WindowManager::Absent: return true;
        case WindowManager::Openbox:
        {
            // Only "HighDPI" has a maximise box; at 96 dpi the window gives up its resize handle
            // once openbox has offered to maximise it, and openbox draws the frame anew.
            const auto actions = view.AllowedActions(main);
            return actions && WindowManagerView::OffersMaximise(*actions) == (Scale() == 2) &&
                   !view.FrameExtents(main).empty();
        }
        case WindowManager::Fluxbox: return view.AllowedActions(main) && !view.FrameExtents(main).empty();
        case WindowManager::Icewm:
        {
            // icewm offers to maximise any window without a largest size, which "HighDPI" is.
            const auto actions = view.AllowedActions(main);
            return actions && WindowManagerView::OffersMaximise(*actions) == (Scale() == 2) &&
                   !view.FrameExtents(main).empty() && view.Reparented(main);
        }
        // awesome writes the frame once it manages the window.
        case WindowManager::Awesome: return !view.FrameExtents(main).empty();
        // They write no frame: the frame they put the window in is all they add. i3 writes the
        // frame only when asked for it before the window shows.
        case WindowManager::Lwm:
        case WindowManager::Wm2:
        case WindowManager::Pekwm:
        case WindowManager::I3: return view.Reparented(main);
        // Neither writes a frame, an action or a selection: the border is all they add, set
        // before the window shows.
        case WindowManager::Cwm:
        case WindowManager::Bspwm: return view.BorderWidth(main) > 0;
        }
        return false;
    }

    std::optional<ScopedWindowManager> m_manager;
    WindowManager m_current = WindowManager::Absent;
    Rect m_screen{};
    bool m_stuck = false;
};

using MovedByTheManager = Placement;
using FrameChange = Placement;
using RestUnderTiling = Placement;
using Maximised = Placement;

// Five starts, ended in turn by Alt+F4 and by SIGTERM. Under a floating manager or none, the
// picture of the controller shows whole at each: the client area as large as the picture and all
// of it on the screen, even where the screen is just as wide as the picture (1280 pixels at 96
// dpi) and the manager draws side borders. A tiling manager decides the size itself.
TEST_P(Placement, every_start_opens_the_window_as_the_last_one_left_it_with_its_title_bar_on_the_screen)
{
    const Shown first = Start(Ending::Close, [&](const Shown& now) { return PictureWhole(now); });
    if (Stuck())
        return;
    EXPECT_FALSE(first.client.IsEmpty()) << "the first start showed no window";
    ExpectPictureWhole(first, 1);
    ExpectTitleBarOnScreen(first, 1);
    Ending previous = Ending::Close;
    for (int start = 2; start <= 5; ++start)
    {
        const Ending ending = start % 2 ? Ending::Close : Ending::Terminate;
        const std::string png =
            start == 5 ? "placement-" + std::string(NameOf(GetParam().manager)) + "-" + std::to_string(Dpi()) + ".png"
                       : "";
        const Shown shown = Start(
            ending,
            [&](const Shown& now) {
                return now.client == first.client && now.FrameCorner() == first.FrameCorner() && PictureWhole(now);
            },
            {}, png);
        if (Stuck())
            return;
        EXPECT_EQ(shown.client, first.client) << "start " << start << " after " << NameOf(previous)
                                              << ": the window shows at " << Text(shown) << ", the first start at "
                                              << Text(first);
        // The frame too stands where it stood: one that moves by its sides at every start walks
        // off the screen.
        EXPECT_TRUE(shown.FrameCorner() == first.FrameCorner())
            << "start " << start << " after " << NameOf(previous) << ": the frame's corner at "
            << Text(shown.FrameCorner()) << ", at the first start at " << Text(first.FrameCorner())
            << "; the window at " << Text(shown) << ", at the first start at " << Text(first);
        ExpectPictureWhole(shown, start);
        ExpectTitleBarOnScreen(shown, start);
        previous = ending;
    }
}

// Moved as a pager moves it, from another program's connection.
TEST_P(MovedByTheManager, comes_back_where_it_was_moved)
{
    Shown before, moved;
    // Moved from where the window settles, not from a place the editor is about to leave: the
    // picture whole, or as the start leaves it after a while when it does not come.
    const Wanted settled = [&](const Shown& now) { return PictureWhole(now); };
    Start(Ending::Terminate, settled, [&](Driver& driver, WindowManagerView& view, ::Window main) {
        before = Look(view, main);
        // Right and down as far as the frame stays on the screen: a window that sticks out is
        // pulled back onto it at the next start.
        const Rect frame = before.FrameRect(), screen = view.Screen();
        const int right = std::clamp(screen.width - (frame.x + frame.width), 0, 40 * Scale());
        const int down = std::clamp(screen.height - (frame.y + frame.height), 0, 60 * Scale());
        XMoveWindow(view.Get(), main, before.client.x + right, before.client.y + down);
        XSync(view.Get(), False);
        ASSERT_TRUE(Driver::WaitUntil(
            [&] {
                const Rect now = view.ClientRect(main);
                return now.x != before.client.x || now.y != before.client.y;
            },
            10000))
            << NameOf(GetParam().manager) << " did not move the window";
        moved = Rest(driver, view, main);
        // The position is the client area's or the frame's corner as the window's gravity says,
        // and some managers take it as the frame's whatever it says (pekwm, lwm): where the
        // frame went elsewhere, it is asked again, by the difference.
        const Point target{before.FrameCorner().x + right, before.FrameCorner().y + down};
        const Point off{moved.FrameCorner().x - target.x, moved.FrameCorner().y - target.y};
        if (off.x != 0 || off.y != 0)
        {
            XMoveWindow(view.Get(), main, before.client.x + right - off.x, before.client.y + down - off.y);
            XSync(view.Get(), False);
            moved = Rest(driver, view, main, [&](const Shown& now) { return now.FrameCorner() == target; });
        }
        EXPECT_TRUE(moved.FrameCorner() == target)
            << "moved from " << Text(before) << " to put the frame's corner at " << Text(target)
            << ", the window rests at " << Text(moved);
    });
    if (Stuck())
        return;
    const Shown back = Start(Ending::Close, [&](const Shown& now) { return now.client == moved.client; });
    EXPECT_EQ(back.client, moved.client) << "moved from " << Text(before) << " to " << Text(moved)
                                         << ", back at " << Text(back);
    ExpectTitleBarOnScreen(back, 2);
}

// Closed without a window manager, started under openbox: the frame openbox adds goes around
// the window where it was, and does not eat into it. On a screen as wide as the window (1280
// pixels at 96 dpi) the client area stays on the screen whole and the side borders hang off.
TEST_P(FrameChange, a_window_closed_without_a_manager_keeps_its_size_and_its_corner_under_openbox)
{
    const Shown bare = Start(Ending::Close);
    if (Stuck())
        return;
    StartManager(WindowManager::Openbox);
    ASSERT_FALSE(HasFatalFailure());
    const Rect screen = WindowManagerView().Screen();
    const auto kept = [&](const Shown& now) {
        const Rect frame = now.FrameRect();
        if (now.client.width != bare.client.width || now.client.height != bare.client.height ||
            frame.y != bare.client.y)
            return false;
        if (frame.x >= 0 && frame.x + frame.width <= screen.width)
            return frame.x == bare.client.x;
        return now.client.x >= 0 && now.client.x + now.client.width <= screen.width;
    };
    const Shown framed = Start(Ending::Close, kept);
    if (Scale() == 1)
    {
        EXPECT_EQ(bare.client.width, 1280);
        EXPECT_EQ(bare.client.height, 550);
    }
    EXPECT_TRUE(kept(framed)) << "closed without a manager at " << Text(bare) << ", shown under openbox at "
                              << Text(framed) << " (the frame's corner at " << framed.FrameRect().x << ","
                              << framed.FrameRect().y << ")";
}

// A tiling manager gives the window the room it decides, whatever its size hints say; once it
// has, the window rests: a few configure events at most in three seconds, and almost no
// processor time.
TEST_P(RestUnderTiling, left_alone_the_window_rests)
{
    WindowManagerView::Activity activity;
    Start(Ending::Close, {}, [&](Driver&, WindowManagerView& view, ::Window main) {
        activity = view.Watch(main, std::chrono::seconds(3));
    });
    if (Stuck())
        return;
    EXPECT_LE(activity.configures, 4) << activity.Text();
    EXPECT_LT(activity.processorSeconds, 0.1 * activity.wallSeconds) << activity.Text();
}

// Maximised and ended by Alt+F4, then started twice: it comes back maximised each time. Then,
// un-maximised, it returns to the place and size it had before maximising; ended by Alt+F4 so,
// the next start opens it there. Only "HighDPI" has a maximise box.
TEST_P(Maximised, comes_back_maximised_and_once_un_maximised_where_it_was_before)
{
    const char* manager = NameOf(GetParam().manager);
    Shown before, maximised;
    Start(Ending::Close, {}, [&](Driver& driver, WindowManagerView& view, ::Window main) {
        before = Look(view, main);
        view.Maximise(main, true);
        maximised = Rest(driver, view, main, [&](const Shown& now) {
            return now.maximised && now.client.width > before.client.width;
        });
    });
    if (Stuck())
        return;
    ASSERT_TRUE(maximised.maximised && maximised.client.width > before.client.width)
        << manager << " did not maximise the window at " << Text(before) << ": it shows at " << Text(maximised);

    const auto back = [&](const Shown& now) { return now.maximised && now.client == maximised.client; };
    Shown restored;
    Ending previous = Ending::Close;
    for (int start = 2; start <= 3; ++start)
    {
        const Ending ending = start == 2 ? Ending::Terminate : Ending::Close;
        Act unmaximise;
        if (start == 3)
            unmaximise = [&](Driver& driver, WindowManagerView& view, ::Window main) {
                view.Maximise(main, false);
                restored = Rest(driver, view, main, [&](const Shown& now) {
                    return !now.maximised && now.client == before.client;
                });
            };
        const Shown shown = Start(ending, back, unmaximise);
        if (Stuck())
            return;
        EXPECT_TRUE(back(shown)) << "start " << start << " after " << NameOf(previous) << ": the window shows at "
                                 << Text(shown) << ", maximised at " << Text(maximised);
        previous = ending;
    }
    EXPECT_TRUE(!restored.maximised && restored.client == before.client)
        << "un-maximised under " << manager << ", the window shows at " << Text(restored)
        << ", before maximising at " << Text(before);

    const Shown last = Start(Ending::Close, [&](const Shown& now) { return now.client == before.client; });
    EXPECT_TRUE(!last.maximised && last.client == before.client)
        << "start 4 after un-maximising: the window shows at " << Text(last) << ", before maximising at "
        << Text(before);
}

INSTANTIATE_TEST_SUITE_P(Managers, Placement,
                         ::testing::Values(Setting{WindowManager::Absent, 96}, Setting{WindowManager::Absent, 192},
                                           Setting{WindowManager::Openbox, 96}, Setting{WindowManager::Openbox, 192},
                                           Setting{WindowManager::Fluxbox, 96}, Setting{WindowManager::Fluxbox, 192},
                                           Setting{WindowManager::Icewm, 96}, Setting{WindowManager::Icewm, 192},
                                           Setting{WindowManager::Cwm, 96}, Setting{WindowManager::Cwm, 192},
                                           Setting{WindowManager::Awesome, 96}, Setting{WindowManager::Awesome, 192},
                                           Setting{WindowManager::Lwm, 96}, Setting{WindowManager::Lwm, 192},
                                           Setting{WindowManager::Wm2, 96}, Setting{WindowManager::Wm2, 192},
                                           Setting{WindowManager::Pekwm, 96}, Setting{WindowManager::Pekwm, 192},
                                           Setting{WindowManager::I3, 96}, Setting{WindowManager::I3, 192},
                                           Setting{WindowManager::Bspwm, 96}, Setting{WindowManager::Bspwm, 192}),
                         SettingName);
// The floating managers: a tiling one puts the window back where it decides.
INSTANTIATE_TEST_SUITE_P(Managers, MovedByTheManager,
                         ::testing::Values(Setting{WindowManager::Openbox, 96}, Setting{WindowManager::Openbox, 192},
                                           Setting{WindowManager::Fluxbox, 96}, Setting{WindowManager::Fluxbox, 192},
                                           Setting{WindowManager::Icewm, 96}, Setting{WindowManager::Icewm, 192},
                                           Setting{WindowManager::Cwm, 96}, Setting{WindowManager::Cwm, 192},
                                           Setting{WindowManager::Awesome, 96}, Setting{WindowManager::Awesome, 192},
                                           Setting{WindowManager::Lwm, 96}, Setting{WindowManager::Lwm, 192},
                                           Setting{WindowManager::Wm2, 96}, Setting{WindowManager::Wm2, 192},
                                           Setting{WindowManager::Pekwm, 96}, Setting{WindowManager::Pekwm, 192}),
                         SettingName);
// The first run without a manager; the test starts openbox for the second.
INSTANTIATE_TEST_SUITE_P(Managers, FrameChange,
                         ::testing::Values(Setting{WindowManager::Absent, 96}, Setting{WindowManager::Absent, 192}),
                         SettingName);
INSTANTIATE_TEST_SUITE_P(Managers, RestUnderTiling,
                         ::testing::Values(Setting{WindowManager::I3, 96}, Setting{WindowManager::I3, 192},
                                           Setting{WindowManager::Bspwm, 96}, Setting{WindowManager::Bspwm, 192}),
                         SettingName);
// "HighDPI" is the skin with a maximise box.
INSTANTIATE_TEST_SUITE_P(Managers, Maximised,
                         ::testing::Values(Setting{WindowManager::Openbox, 192}, Setting{WindowManager::Icewm, 192}),
                         SettingName);

INSTANTIATE_TEST_SUITE_P(Densities, FramesUnderOpenbox, ::testing::Values(96, 192), DensityName);

} // namespace
} // namespace EndToEnd
