#pragma once
// What a window system backend provides: native windows, translated events, waiting, and the
// screen's state. The rules of the loop stay in WindowSystem; a backend only reports and obeys.
// Everything here runs on the UI thread.

#include "platform/GLContext.h"
#include "platform/MessageBox.h"
#include "platform/Window.h"

#include <poll.h>

#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace VX::Platform::Detail
{

class INativeWindow
{
public:
    // Destroys the system's window.
    virtual ~INativeWindow() = default;

    virtual std::uint64_t GetHandle() const = 0;
    virtual void SetTitle(std::string_view utf8) = 0;
    // Asks for the client area at client (clamped, screen coordinates) by sending position, the
    // client area's corner as the window's static gravity has it (less the manager's rule).
    virtual void SetClientRect(const Rect& client, Point position) = 0;
    // Where the display has the client area now (screen coordinates), as far as the events read
    // so far tell.
    virtual Rect GetClientRectNow() const = 0;
    // The display has told more of the window's place, size, frame or state than has been
    // delivered: what has reached the program is read now, to be delivered in order.
    virtual bool HasGeometryPending() { return false; }
    // The frame the window manager draws or has announced; none while a manager runs that has
    // told nothing yet. Without a manager, no frame. Before the window first shows, a manager
    // that offers to announce the frame is asked once, and its answer awaited up to waitMs.
    virtual std::optional<FrameExtents> GetFrameExtents(int waitMs) const = 0;
    virtual void Show(ShowCommand command) = 0;
    virtual void BringToTop() = 0;
    virtual void SetTopMost(bool topMost) = 0;
    virtual void SetEnabled(bool enabled) = 0;
    virtual void SetFocus() = 0;
    virtual void SetCapture(bool captured) = 0;
    virtual void SetCursor(CursorId cursor) = 0;
    virtual bool Present(const PixelView& pixels, std::span<const Rect> rects) = 0;
    virtual void SetIcons(std::span<const IconImage> icons) = 0;
    // A GL context drawing into the window; null (with error) where the system offers none.
    virtual std::unique_ptr<IGLContext> CreateGLContext(std::string* error)
    {
        if (error)
            *error = "this window system has no OpenGL";
        return nullptr;
    }
};

struct KeyState
{
    bool down = false;
    bool toggled = false;
};

// The system's side, for a backend that must know the loop's state while translating.
class IBackendHost
{
public:
    // The window exists, is enabled and is not blocked by a message box.
    virtual bool AcceptsInput(WindowId window) const = 0;
    virtual bool HasFocus(WindowId window) const = 0;

protected:
    ~IBackendHost() = default;
};

// Draws a message box and finds its buttons.
class IMessageBoxView
{
public:
    virtual ~IMessageBoxView() = default;
    virtual Point GetClientSize() const = 0;
    // pressed: the index of the button held down, or -1.
    virtual void Paint(Window& box, const MessageBoxModel& model, int pressed) = 0;
    // The index of the button at the point (client coordinates), or -1.
    virtual int HitTest(Point point) const = 0;
};

struct MessageBoxRequest
{
    WindowId owner = 0;
    std::string text;
    std::string caption;
    std::uint32_t flags = 0;
};

class IWindowBackend
{
public:
    virtual ~IWindowBackend() = default;

    virtual void Attach(IBackendHost& host) = 0;

    virtual WindowStatus CreateWindow(WindowId id, const WindowOptions& options,
                                      std::unique_ptr<INativeWindow>& window) = 0;

    // Appends every event available now without blocking.
    virtual void CollectEvents(std::vector<WindowEvent>& events) = 0;
    // Blocks until the backend may have events, one of fds is ready (revents filled in) or the
    // time-out (ms, -1 none, 0 only a look) has passed.
    virtual void Wait(std::span<pollfd> fds, int timeoutMs) = 0;

    // Pixels per inch.
    virtual int GetDensity() = 0;
    virtual Rect GetScreenRect() = 0;
    virtual Rect GetWorkArea() = 0;
    virtual Point GetPointerPosition() = 0;
    // Moves the pointer to a screen position; false when the system refused.
    virtual bool MovePointer(Point screenPosition) = 0;
    // Hides or shows the pointer over this program's windows.
    virtual void SetPointerVisible(bool visible) = 0;
    virtual std::uint32_t GetPointerButtons() = 0;
    virtual KeyState GetKeyState(std::uint32_t virtualKey) = 0;
    // The window of this system under the pointer, or 0 for another program's or none.
    virtual WindowId GetWindowUnderPointer() = 0;

    // A cursor by the framework's name ("UI_CURSOR_IBEAM"); 0 (the arrow) for unknown names.
    virtual CursorId LoadCursor(std::string_view name) = 0;
    // A cursor from straight ARGB pixels; 0 when it cannot be made.
    virtual CursorId CreateCursor(const IconImage& image, Point hotSpot) = 0;

    virtual std::unique_ptr<IMessageBoxView> CreateMessageBoxView(const MessageBoxRequest& request,
                                                                  const MessageBoxModel& model) = 0;
    // The box is shown and about to run its loop, then it has closed with the answer.
    virtual void MessageBoxOpened(Window&, const MessageBoxRequest&) {}
    virtual void MessageBoxClosed(const MessageBoxRequest&, int /*answer*/) {}
};

} // namespace VX::Platform::Detail
