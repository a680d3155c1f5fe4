#include "SidePanel.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <string>
#include <vector>

namespace EndToEnd
{

namespace
{

std::vector<long> RootCardinals(Display* display, const char* name)
{
    std::vector<long> values;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, DefaultRootWindow(display), XInternAtom(display, name, False), 0, 64, False,
                           XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
        data)
    {
        if (format == 32)
            values.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + count);
        XFree(data);
    }
    return values;
}

} // namespace

SidePanel::SidePanel(const std::string& display, int width) : m_display(XOpenDisplay(display.c_str()))
{
    if (!m_display)
    {
        m_failure = "the X server " + display + " cannot be reached";
        return;
    }
    const int screen = DefaultScreen(m_display);
    const int height = DisplayHeight(m_display, screen);
    XSetWindowAttributes attributes{};
    // A colour of its own, to tell it on a picture of the screen.
    attributes.background_pixel = 0x3a5f8a;
    m_window = XCreateWindow(m_display, DefaultRootWindow(m_display), 0, 0, static_cast<unsigned>(width),
                             static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent, CWBackPixel,
                             &attributes);
    XSizeHints hints{};
    hints.flags = PPosition | PSize | USPosition;
    hints.x = 0;
    hints.y = 0;
    hints.width = width;
    hints.height = height;
    XSetWMNormalHints(m_display, m_window, &hints);
    XStoreName(m_display, m_window, "panel");
    const Atom dock = XInternAtom(m_display, "_NET_WM_WINDOW_TYPE_DOCK", False);
    XChangeProperty(m_display, m_window, XInternAtom(m_display, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&dock), 1);
    // left, right, top, bottom; then each side's start and end: the left strip the screen's height.
    const long partial[12] = {width, 0, 0, 0, 0, height - 1, 0, 0, 0, 0, 0, 0};
    XChangeProperty(m_display, m_window, XInternAtom(m_display, "_NET_WM_STRUT_PARTIAL", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(partial), 12);
    XChangeProperty(m_display, m_window, XInternAtom(m_display, "_NET_WM_STRUT", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(partial), 4);
    XMapWindow(m_display, m_window);
    XSync(m_display, False);
    // xfwm4 goes on setting itself up for a second after it has taken the screen, many times that
    // on a busy machine: the bound is only for a manager that never leaves the strip out.
    const bool leftOut = Driver::WaitUntil(
        [&] {
            // A manager that has just taken the screen may still drop a request to map (openbox
            // does, before it has taken in the windows already there): asked again.
            XWindowAttributes attributes{};
            if (XGetWindowAttributes(m_display, m_window, &attributes) && attributes.map_state == IsUnmapped)
            {
                XMapWindow(m_display, m_window);
                XSync(m_display, False);
            }
            const std::vector<long> area = RootCardinals(m_display, "_NET_WORKAREA");
            return area.size() >= 4 && area[0] == width && area[0] + area[2] == DisplayWidth(m_display, screen);
        },
        60000);
    if (!leftOut)
    {
        std::string area;
        for (const long value : RootCardinals(m_display, "_NET_WORKAREA"))
            area += " " + std::to_string(value);
        m_failure = "the work area does not leave out a " + std::to_string(width) + " px panel at the left: it is" +
                    (area.empty() ? " not published" : area);
    }
}

SidePanel::~SidePanel()
{
    if (m_display)
        XCloseDisplay(m_display);
}

} // namespace EndToEnd
