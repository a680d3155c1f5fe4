// The splash window on a connection of its own: an unmanaged window (no frame, no focus), in a
// 32-bit visual with alpha when a compositor owns the screen's manager selection, else in the
// default visual.

#include "platform/SplashWindow.h"
#include "platform/linux/X11Detail.h"

#include <X11/Xatom.h>
#include <X11/Xcursor/Xcursor.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <bit>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

namespace VX::Platform
{

namespace
{
// Shows a splash picture through Xlib. OpenSplashDisplay returns what an installed factory makes
// or, without one, the X11 display below, once that has proved it can be woken and the screen
// takes its pixels. CreateWindow has to succeed before Present shows anything; Present keeps a
// copy of the picture, from which ProcessEvents repaints exposed parts. Wait sleeps on the X
// connection and an eventfd together, so Wake can end the sleep without calling Xlib. The factory
// is read and replaced only under g_factoryLock.
std::mutex g_factoryLock;
SplashDisplayFactory g_factory;

bool IsArgbLayout(const Visual* visual)
{
    // With these masks the pixel 0x336699 has red 0x33, green 0x66 and blue 0x99. The top byte is
    // in no mask, so visuals with and without alpha both pass.
    return visual->red_mask == 0xFF0000 && visual->green_mask == 0xFF00 && visual->blue_mask == 0xFF;
}

class X11SplashDisplay final : public ISplashDisplay
{
public:
    explicit X11SplashDisplay(Display* display) : m_display(display)
    {
        // Non-blocking, so neither the write in Wake nor the read in Wait can stall its thread. A
        // failure leaves -1, which CanWake reports.
        m_wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        m_screen = DefaultScreen(display);
        m_root = RootWindow(display, m_screen);
        m_visual = DefaultVisual(display, m_screen);
        m_depth = DefaultDepth(display, m_screen);

        char name[32];
        // Screen 0 gives _NET_WM_CM_S0. The owner is looked up once, here; a compositor that
        // starts or stops later does not change the visual.
        std::snprintf(name, sizeof name, "_NET_WM_CM_S%d", m_screen);
        const Atom manager = XInternAtom(display, name, False);
        XVisualInfo info{};
        if (XGetSelectionOwner(display, manager) != None &&
            XMatchVisualInfo(display, m_screen, 32, TrueColor, &info) && IsArgbLayout(info.visual))
        {
            // Visual, depth and colormap change together: a window whose visual differs from its
            // parent's needs a colormap made for that visual, or the server answers BadMatch.
            m_visual = info.visual;
            m_depth = 32;
            m_alpha = true;
            m_colormap = XCreateColormap(display, m_root, m_visual, AllocNone);
        }
    }

    ~X11SplashDisplay() override
    {
        // What belongs to the connection is released before it closes. The tests matter because a
        // display can be dropped before CreateWindow made anything.
        if (m_window)
            XDestroyWindow(m_display, m_window);
        if (m_gc)
            XFreeGC(m_display, m_gc);
        if (m_cursor)
            XFreeCursor(m_display, m_cursor);
        if (m_colormap)
            XFreeColormap(m_display, m_colormap);
        XCloseDisplay(m_display);
        if (m_wakeFd >= 0)
            ::close(m_wakeFd);
    }

    bool CanWake() const { return m_wakeFd >= 0; }

    // The pixels go to the server as they are: 32 bits per pixel, ARGB in the host's order.
    bool CanPresent() const
    {
        const bool littleEndian = std::endian::native == std::endian::little;
        // The comparison passes when server and host agree on byte order, both little-endian or
        // both big-endian; otherwise each word would arrive with its bytes reversed.
        return (m_depth == 24 || m_depth == 32) && IsArgbLayout(m_visual) &&
               (ImageByteOrder(m_display) == LSBFirst) == littleEndian;
    }

    Rect GetWorkArea() override
    {
        // The whole screen stands unless the property has the right format, four values and a
        // positive size.
        Rect area{0, 0, DisplayWidth(m_display, m_screen), DisplayHeight(m_display, m_screen)};
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        const Atom workArea = XInternAtom(m_display, "_NET_WORKAREA", False);
        if (XGetWindowProperty(m_display, m_root, workArea, 0, 4, False, XA_CARDINAL, &type, &format, &count, &after,
                               &data) == Success &&
            data && format == 32 && count >= 4)
        {
            // Xlib returns 32-bit items as longs, which take 8 bytes each on 64-bit Linux, so
            // reading them as 32-bit integers would misplace the values.
            const long* values = reinterpret_cast<const long*>(data);
            if (values[2] > 0 && values[3] > 0)
                area = Rect{static_cast<std::int32_t>(values[0]), static_cast<std::int32_t>(values[1]),
                            static_cast<std::int32_t>(values[2]), static_cast<std::int32_t>(values[3])};
        }
        if (data)
            XFree(data);
        return area;
    }

    bool HasAlpha() const override { return m_alpha; }

    bool CreateWindow(const Rect& rect, const std::string& className) override
    {
        // One window per display object. X also rejects a window of zero width or height.
        if (m_window || rect.IsEmpty() || !CanPresent())
            return false;
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        attributes.background_pixel = 0;
        // Needed even at border width 0: the default copies the parent's border, which fails when
        // the depths differ.
        attributes.border_pixel = 0;
        attributes.event_mask = ExposureMask;
        unsigned long mask = CWOverrideRedirect | CWBackPixel | CWBorderPixel | CWEventMask;
        if (m_colormap)
        {
            attributes.colormap = m_colormap;
            mask |= CWColormap;
        }
        m_window = XCreateWindow(m_display, m_root, rect.x, rect.y, static_cast<unsigned>(rect.width),
                                 static_cast<unsigned>(rect.height), 0, m_depth, InputOutput, m_visual, mask, &attributes);
        if (!m_window)
            return false;
        m_width = rect.width;
        m_height = rect.height;

        XClassHint hint{};
        // XClassHint wants mutable char pointers, hence a local copy that outlives the call.
        std::string instance = className;
        hint.res_name = instance.data();
        hint.res_class = instance.data();
        XSetClassHint(m_display, m_window, &hint);
        XStoreName(m_display, m_window, "");
        const Atom windowType = XInternAtom(m_display, "_NET_WM_WINDOW_TYPE", False);
        const Atom splashType = XInternAtom(m_display, "_NET_WM_WINDOW_TYPE_SPLASH", False);
        XChangeProperty(m_display, m_window, windowType, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&splashType), 1);
        // The pointer says "starting" over the picture.
        m_cursor = XcursorLibraryLoadCursor(m_display, "left_ptr_watch");
        if (m_cursor)
            XDefineCursor(m_display, m_window, m_cursor);
        m_gc = XCreateGC(m_display, m_window, 0, nullptr);
        XMapRaised(m_display, m_window);
        XSync(m_display, False);
        return true;
    }

    bool Present(const PixelView& pixels) override
    {
        // The size must equal the window's exactly, because PutLast describes m_last by m_width
        // and m_height.
        if (!m_window || pixels.width != m_width || pixels.height != m_height || !pixels.data)
            return false;
        m_last.resize(static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height));
        // Rows are copied singly since the source stride, in bytes, may exceed the row: at width
        // 300 each row is 1200 bytes, and a stride of 1216 skips 16. The copy is packed.
        for (int y = 0; y < m_height; ++y)
            std::memcpy(&m_last[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width)],
                        pixels.data + static_cast<std::ptrdiff_t>(y) * pixels.stride,
                        static_cast<std::size_t>(m_width) * 4);
        PutLast(0, 0, m_width, m_height);
        XSync(m_display, False);
        return true;
    }

    void Wait(int timeoutMs) override
    {
        // Events Xlib has already read no longer make the socket readable, so poll could sleep
        // while they wait.
        if (XPending(m_display) > 0)
            return;
        pollfd fds[2] = {{ConnectionNumber(m_display), POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
        ::poll(fds, 2, timeoutMs);
        if (fds[1].revents & POLLIN)
        {
            // Reading resets the counter, so several wakes merge into one; left unread, it would
            // make every later poll return at once.
            std::uint64_t value = 0;
            [[maybe_unused]] auto read = ::read(m_wakeFd, &value, sizeof value);
        }
    }

    void Wake() override
    {
        // An eventfd takes 8-byte values and adds them up. A wake sent before Wait begins stays in
        // the counter and is not lost.
        const std::uint64_t one = 1;
        [[maybe_unused]] auto written = ::write(m_wakeFd, &one, sizeof one);
    }

    void ProcessEvents() override
    {
        while (XPending(m_display) > 0)
        {
            XEvent event{};
            XNextEvent(m_display, &event);
            // Before the first Present there is no picture, so early exposures are skipped.
            if (event.type == Expose && event.xexpose.window == m_window && !m_last.empty())
                PutLast(event.xexpose.x, event.xexpose.y, event.xexpose.width, event.xexpose.height);
        }
        XFlush(m_display);
    }

    std::uint64_t GetWindowHandle() const override { return m_window; }

private:
    void PutLast(int x, int y, int width, int height)
    {
        // The image borrows m_last without copying it; the last argument is the packed row length
        // in bytes.
        XImage* image = XCreateImage(m_display, m_visual, static_cast<unsigned>(m_depth), ZPixmap, 0,
                                     reinterpret_cast<char*>(m_last.data()), static_cast<unsigned>(m_width),
                                     static_cast<unsigned>(m_height), 32, m_width * 4);
        if (!image)
            return;
        XPutImage(m_display, m_window, m_gc, image, x, y, x, y, static_cast<unsigned>(width),
                  static_cast<unsigned>(height));
        // XDestroyImage would otherwise free the vector's memory.
        image->data = nullptr; // ours
        XDestroyImage(image);
    }

    Display* m_display;
    int m_screen = 0;
    ::Window m_root = 0;
    Visual* m_visual = nullptr;
    int m_depth = 24;
    bool m_alpha = false;
    Colormap m_colormap = 0;
    ::Window m_window = 0;
    GC m_gc = nullptr;
    Cursor m_cursor = 0;
    int m_width = 0;
    int m_height = 0;
    // Empty until the first Present, then m_width * m_height pixels without gaps between rows.
    std::vector<std::uint32_t> m_last;
    int m_wakeFd = -1;
};
} // namespace

namespace Detail
{
std::unique_ptr<ISplashDisplay> OpenX11SplashDisplay(std::string& error)
{
    Display* display = OpenX11Display();
    if (!display)
    {
        error = "the display cannot be opened";
        return nullptr;
    }
    // From here the object owns the connection, so the early returns below close it through the
    // destructor.
    auto splash = std::make_unique<X11SplashDisplay>(display);
    // Without its wake-up descriptor the splash thread would never hear the UI thread's messages.
    if (!splash->CanWake())
    {
        error = "no descriptor is free for the splash thread's wake-ups";
        return nullptr;
    }
    if (!splash->CanPresent())
    {
        error = "the screen's pixel format is not ARGB";
        return nullptr;
    }
    return splash;
}
} // namespace Detail

std::unique_ptr<ISplashDisplay> OpenSplashDisplay(std::string& error)
{
    // The factory is copied under the lock but called outside it, so one that calls
    // InstallSplashDisplayFactory does not deadlock.
    SplashDisplayFactory factory;
    {
        std::lock_guard lock(g_factoryLock);
        factory = g_factory;
    }
    return factory ? factory(error) : Detail::OpenX11SplashDisplay(error);
}

SplashDisplayFactory InstallSplashDisplayFactory(SplashDisplayFactory factory)
{
    std::lock_guard lock(g_factoryLock);
    // After the swap the parameter holds the previous factory; passing the returned value back
    // restores it, and an empty one brings back the X11 display.
    std::swap(g_factory, factory);
    return factory;
}

} // namespace VX::Platform
