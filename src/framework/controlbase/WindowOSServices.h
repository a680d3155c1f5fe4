#pragma once
// What a root window asks of the world around it. IWindowOSServices is its operating-system
// window (built in the window layer above); IRootWindowApplication is the application's side:
// key and pointer state outside any window, the list of root windows and the named cursors.
// Both are narrow on purpose, so that the control base can be driven by fakes in tests.

#include "framework/core/RefCountedObject.h"
#include "framework/core/Result.h"
#include "framework/core/String.h"
#include "framework/render/Geometry.h"
#include "framework/render/RenderContextInfo.h"

#include <cstdint>

namespace VX
{

class LRootWindow;

// Rectangles are (x, y, width, height) in client coordinates unless named otherwise. UI thread
// only, except Invalidate and InvalidateRect, which any thread may call (a worker that
// invalidates wakes the loop).
class IWindowOSServices
{
public:
    // E_FAIL without a window.
    virtual VXRESULT SetTitle(const String& title) = 0;
    virtual void Invalidate() = 0;
    virtual void InvalidateRect(const Rect& rect) = 0;
    // Left unchanged when the window cannot say.
    virtual void GetClientRect(Rect& rect) = 0;
    virtual void ScreenToClient(Point& point) = 0;
    virtual void ClientToScreen(Point& point) = 0;
    // The client area lands on the rectangle, given in screen coordinates.
    virtual VXRESULT SetClientRect(const Rect& rect) = 0;
    // Whether the window was visible.
    virtual bool Show(std::int32_t command) = 0;
    // Redraws what is invalid at once.
    virtual VXRESULT Update() = 0;
    virtual VXRESULT BringToTop() = 0;
    virtual VXRESULT SetTopMost(bool topMost) = 0;
    // In a modal loop ends it with the result; otherwise closes the window.
    virtual VXRESULT EndModal(std::int32_t result) = 0;
    virtual std::int32_t RunModal() = 0;
    virtual bool IsModal() = 0;
    virtual bool IsActive() = 0;
    virtual bool HasFocus() = 0;
    // Takes the keyboard focus.
    virtual VXRESULT SetFocus() = 0;
    // Returns the cursor it replaced.
    virtual std::int32_t SetCursor(std::int32_t cursor) = 0;
    virtual Point GetCursorPos() = 0;
    // 1 left, 2 middle, 4 right.
    virtual std::int32_t GetMouseButtons() = 0;
    virtual WindowHandle GetWindowHandle() = 0;
    virtual void SetTextInputState(std::int32_t value) = 0;

protected:
    ~IWindowOSServices() = default;
};

// UI thread only.
class IRootWindowApplication
{
public:
    virtual ~IRootWindowApplication() = default;

    virtual bool IsKeyDown(std::uint32_t virtualKey) = 0;
    // 1 left, 2 middle, 4 right, whichever window is active.
    virtual std::int32_t GetMouseButtons() = 0;
    // In screen coordinates.
    virtual Point GetCursorPos() = 0;
    // E_FAIL when the pointer cannot be moved; callers go on without it.
    virtual VXRESULT SetCursorPos(std::int32_t, std::int32_t) { return E_FAIL; }
    // A help text for the status bar; E_FAIL while the application has none.
    virtual VXRESULT SetStatusText(const String&, bool /*immediate*/) { return E_FAIL; }
    // The status bar's own text again; E_FAIL while there is none.
    virtual VXRESULT RefreshStatusText(bool /*immediate*/) { return E_FAIL; }
    // The application's root windows, the main window first.
    virtual std::uint32_t GetRootWindowCount() = 0;
    virtual RCPtr<LRootWindow> GetRootWindowAt(std::uint32_t index) = 0;
    // Null when no root window is active.
    virtual RCPtr<LRootWindow> GetActiveRootWindow() = 0;
    // The cursor of that name ("UI_CURSOR_ARROW", ...).
    virtual std::int32_t GetCursor(const String& name) = 0;
};

namespace RootWindowApplication
{

// Installs the application's side (null restores the default, which has no key down, no
// button pressed, the pointer at (0, 0), no list of root windows, none active and every
// cursor 0) and answers the one installed before. It must outlive its installation.
IRootWindowApplication* Install(IRootWindowApplication* application);
IRootWindowApplication& Get();

// Installs an application for a scope.
class Scoped
{
public:
    explicit Scoped(IRootWindowApplication& application) : m_previous(Install(&application)) {}
    ~Scoped() { Install(m_previous); }
    Scoped(const Scoped&) = delete;
    Scoped& operator=(const Scoped&) = delete;

private:
    IRootWindowApplication* m_previous;
};

} // namespace RootWindowApplication

} // namespace VX
