#pragma once
// A panel at the screen's left edge, as a desktop's dock or task bar stands: a window of type
// _NET_WM_WINDOW_TYPE_DOCK, the screen's full height, that reserves its strip (_NET_WM_STRUT and
// _NET_WM_STRUT_PARTIAL), so that a manager that honours struts leaves it out of the work area.

#include "EndToEndDriver.h"

// Xlib after the driver: its macros clash with names there.
#include <X11/Xlib.h>

#include <string>

namespace EndToEnd
{

class SidePanel
{
public:
    // Shown on that display, width pixels wide; the manager running there frames it.
    SidePanel(const std::string& display, int width);
    ~SidePanel();
    SidePanel(const SidePanel&) = delete;
    SidePanel& operator=(const SidePanel&) = delete;

    // The manager has left the panel's strip out of the work area; otherwise Failure() says why not.
    bool Standing() const { return m_failure.empty(); }
    const std::string& Failure() const { return m_failure; }

private:
    Display* m_display = nullptr;
    ::Window m_window = 0;
    std::string m_failure;
};

} // namespace EndToEnd
