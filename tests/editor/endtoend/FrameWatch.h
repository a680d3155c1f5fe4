#pragma once
// Every place the main window's frame and client area take from the moment the window is first
// mapped, watched from a connection of the test's own: a window that shows and then moves is seen
// moving, however quickly it does so.

#include "EndToEndDriver.h"

// Xlib after the driver: its macros clash with names there.
#include <X11/Xlib.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace EndToEnd
{

// Where the frame and the client area stood in turn, each place once for as long as it held.
struct Trail
{
    // The frame's outer corner, from the server's own notices of the top-level window that holds
    // the main window: nothing is missed.
    std::vector<Point> frame;
    // The client area's corner on the screen, read at each notice and every few milliseconds.
    std::vector<Point> client;
    // The win_gravity of the window's WM_NORMAL_HINTS once it rested; -1 where it has none.
    int gravity = -1;

    std::string Text() const;
};

class FrameWatch
{
public:
    // Watches the display DISPLAY names for the shown window of that class; selected on the root
    // before it returns, so that a window mapped after that is seen from its map on.
    explicit FrameWatch(const char* className);
    ~FrameWatch();
    FrameWatch(const FrameWatch&) = delete;
    FrameWatch& operator=(const FrameWatch&) = delete;

    bool Watching() const { return m_display != nullptr; }
    // Ends the watch while main still shows: its trail since the map.
    Trail Stop(::Window main);

private:
    struct Notice
    {
        int type;
        ::Window window;
        Point at;
    };

    void Run();

    Display* m_display = nullptr;
    std::string m_className;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    // Written by the watch's thread until it ends.
    std::vector<Notice> m_notices;
    ::Window m_main = 0;
    std::vector<Point> m_client;
};

// The window's win_gravity as its WM_NORMAL_HINTS have it; -1 where they give none.
int WinGravity(Display* display, ::Window window);
const char* GravityName(int gravity);

} // namespace EndToEnd
