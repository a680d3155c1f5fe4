#pragma once
// The test's view of the editor's windows under a window manager, from a connection of its own.

#include "EndToEndDriver.h"

// Xlib after the driver: its macros clash with names there.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include <poll.h>

namespace EndToEnd
{

inline constexpr const char* kMainClass = "Kestrel2ProgramEditorMainWindowClass";
inline constexpr const char* kDialogClass = "VXFrameworkWindow";

// The test's own connection: it finds the editor's windows below the window manager's frames,
// reads what the manager wrote on them and asks the manager for changes, as a pager would.
// The window's parent in the tree (a manager's frame, or the root); 0 once the window is gone.
inline ::Window ParentOf(Display* display, ::Window window)
{
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count))
        return 0;
    if (children)
        XFree(children);
    return parent;
}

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
            // Into the middle of what shows of the window, as a hand would: a pointer held at the
            // screen's edge turns a manager's virtual desktop (fvwm3) to the next page.
            const Rect client = VX::Platform::Intersect(ClientRect(window), Screen());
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

    // The work area the manager publishes (the first desktop's), else the screen.
    Rect WorkArea()
    {
        const std::vector<long> area = Longs(DefaultRootWindow(m_display), "_NET_WORKAREA", XA_CARDINAL);
        if (area.size() < 4 || area[2] <= 0 || area[3] <= 0)
            return Screen();
        return {static_cast<int>(area[0]), static_cast<int>(area[1]), static_cast<int>(area[2]),
                static_cast<int>(area[3])};
    }

    // The corner of the page a manager with a virtual desktop shows (fvwm3's), else 0,0.
    Point Viewport()
    {
        const std::vector<long> viewport = Longs(DefaultRootWindow(m_display), "_NET_DESKTOP_VIEWPORT", XA_CARDINAL);
        if (viewport.size() < 2)
            return {};
        return {static_cast<int>(viewport[0]), static_cast<int>(viewport[1])};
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
    ::Window Parent(::Window window) { return ParentOf(m_display, window); }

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

} // namespace EndToEnd
