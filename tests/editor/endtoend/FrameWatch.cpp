#include "FrameWatch.h"
#include "WindowManagerView.h"

#include <X11/Xutil.h>

#include <poll.h>

#include <mutex>

namespace EndToEnd
{

namespace
{

std::string Points(const std::vector<Point>& points)
{
    std::string text;
    for (const Point& point : points)
        text += (text.empty() ? "" : " -> ") + std::to_string(point.x) + "," + std::to_string(point.y);
    return text.empty() ? "none" : text;
}

XErrorHandler g_previousHandler = nullptr;

// The windows watched are other programs', which may go at any moment: a request about one that went
// is answered with an error, which Xlib's own handler takes for the end of the process.
int IgnoreWindowsGone(Display* display, XErrorEvent* error)
{
    if (error->error_code == BadWindow || error->error_code == BadDrawable)
        return 0;
    return g_previousHandler ? g_previousHandler(display, error) : 0;
}

::Window TopLevel(Display* display, ::Window window)
{
    const ::Window root = DefaultRootWindow(display);
    for (;;)
    {
        const ::Window parent = ParentOf(display, window);
        if (parent == 0)
            return 0;
        if (parent == root)
            return window;
        window = parent;
    }
}

} // namespace

std::string Trail::Text() const
{
    return "the frame's corner at " + Points(frame) + ", the client area's at " + Points(client) +
           ", win_gravity " + GravityName(gravity);
}

int WinGravity(Display* display, ::Window window)
{
    XSizeHints hints{};
    long supplied = 0;
    if (!XGetWMNormalHints(display, window, &hints, &supplied) || !(hints.flags & PWinGravity))
        return -1;
    return hints.win_gravity;
}

const char* GravityName(int gravity)
{
    switch (gravity)
    {
    case -1: return "none";
    case NorthWestGravity: return "NorthWest";
    case NorthGravity: return "North";
    case NorthEastGravity: return "NorthEast";
    case WestGravity: return "West";
    case CenterGravity: return "Center";
    case EastGravity: return "East";
    case SouthWestGravity: return "SouthWest";
    case SouthGravity: return "South";
    case SouthEastGravity: return "SouthEast";
    case StaticGravity: return "Static";
    }
    return "unknown";
}

FrameWatch::FrameWatch(const char* className) : m_className(className)
{
    static std::once_flag handlerSet;
    std::call_once(handlerSet, [] { g_previousHandler = XSetErrorHandler(IgnoreWindowsGone); });
    // A server without a manager resets as its last client goes, and turns connections away meanwhile.
    Driver::WaitUntil([&] { return (m_display = XOpenDisplay(nullptr)) != nullptr; }, 5000);
    if (!m_display)
        return;
    XSelectInput(m_display, DefaultRootWindow(m_display), SubstructureNotifyMask);
    XSync(m_display, False);
    m_thread = std::thread([this] { Run(); });
}

FrameWatch::~FrameWatch()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_display)
        XCloseDisplay(m_display);
}

void FrameWatch::Run()
{
    bool mapSeen = false;
    Point lastClient{-100000, -100000};
    while (!m_stop)
    {
        // A move of the frame or of the client in it comes with a notice, which ends the wait at
        // once; a move inside a frame of frames comes with none here, and the wait's end catches it.
        pollfd connection{ConnectionNumber(m_display), POLLIN, 0};
        (void)poll(&connection, 1, 20);
        while (XPending(m_display))
        {
            XEvent event;
            XNextEvent(m_display, &event);
            switch (event.type)
            {
            case CreateNotify:
                m_notices.push_back({CreateNotify, event.xcreatewindow.window,
                                     {event.xcreatewindow.x, event.xcreatewindow.y}});
                break;
            case ConfigureNotify:
                // The root's children as they really move; a manager's word to the client comes
                // only to those who select on the client.
                if (event.xconfigure.event == DefaultRootWindow(m_display))
                    m_notices.push_back(
                        {ConfigureNotify, event.xconfigure.window, {event.xconfigure.x, event.xconfigure.y}});
                break;
            case MapNotify:
                if (event.xmap.event == DefaultRootWindow(m_display))
                {
                    m_notices.push_back({MapNotify, event.xmap.window, {}});
                    mapSeen = true;
                }
                break;
            default: break;
            }
        }
        // Only once something mapped: the editor has its X connection, whose error handler takes a
        // window that goes while the tree is walked.
        if (!m_main && mapSeen)
        {
            m_main = FindShownWindow(m_display, DefaultRootWindow(m_display), m_className.c_str());
            if (m_main)
            {
                // Woken by the client's own notices too.
                XSelectInput(m_display, m_main, StructureNotifyMask);
                XFlush(m_display);
            }
        }
        if (m_main)
        {
            int x = 0, y = 0;
            ::Window child = 0;
            if (XTranslateCoordinates(m_display, m_main, DefaultRootWindow(m_display), 0, 0, &x, &y, &child) &&
                (x != lastClient.x || y != lastClient.y))
            {
                lastClient = {x, y};
                m_client.push_back(lastClient);
            }
        }
    }
}

Trail FrameWatch::Stop(::Window main)
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    Trail trail;
    if (!m_display)
        return trail;
    trail.client = m_client;
    trail.gravity = WinGravity(m_display, main);
    const ::Window frame = TopLevel(m_display, main);
    // The frame's place as created and configured, from its first map on.
    std::optional<Point> at;
    bool mapped = false;
    for (const Notice& notice : m_notices)
    {
        if (notice.window != frame)
            continue;
        if (notice.type == CreateNotify || notice.type == ConfigureNotify)
            at = notice.at;
        if (notice.type == MapNotify)
            mapped = true;
        if (mapped && at && (trail.frame.empty() || !(trail.frame.back() == *at)))
            trail.frame.push_back(*at);
    }
    return trail;
}

} // namespace EndToEnd
