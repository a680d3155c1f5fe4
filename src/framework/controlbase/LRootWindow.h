#pragma once
// VX::LRootWindow: the framework side of one top-level window. It owns the root control of a
// control tree, turns what the operating-system window reports into framework terms (hit
// testing, hover, capture, focus, drop target), collects invalidated rectangles into a dirty
// region and draws the tree when the window paints. It is a distributor with its own queue,
// so controls register for "NID_IDLE" and other notifications on their root window.
// UI thread only, except the dirty region, which any thread may add to.

#include "framework/controlbase/LControl.h"
#include "framework/core/Locks.h"
#include "framework/core/NotificationCenter.h"
#include "framework/core/NotificationDistributor.h"
#include "framework/render/Geometry.h"
#include "framework/render/RectRegion.h"
#include "framework/render/Renderer.h"

#include <cstdint>

namespace VX
{

class LGlobalHotKeyManager;
class IWindowOSServices;

class LRootWindow : public LNotificationDistributor, public LNotificationQueue
{
public:
    // services may be null (a root window without an operating-system window).
    static RCPtr<LRootWindow> Create(const ConstRCPtr<LRenderer>& renderer, IWindowOSServices* services);
    ~LRootWindow() override;

    // ---- the tree
    // Empty name: no root control; else the named descriptor of the current skin.
    VXRESULT CreateRootControl(const String& name);
    VXRESULT SetRootControl(const ConstRCPtr<LControl>& control);
    const RCPtr<LControl>& GetRootControl() const { return m_rootControl; }

    // ---- window geometry (client area in screen coordinates)
    Rect GetWindowRect();
    Point GetWindowSize();
    void SetWindowRect(const Rect& rect);
    bool ConstrainWindowSize(Point& size);
    void RepaintNow();

    // ---- invalidation and paint
    void InvalidateRect(const Rect& rect);
    void TakeDirtyRegion(LRectRegion& out);
    void Paint(const LRectRegion& region);

    // ---- input from the operating-system window
    void HandleMouseButton(std::int32_t action, std::int32_t button, std::int32_t modifiers, const Point& point,
                           std::int32_t index);
    void HandleMouseMove(const Point& point, std::int32_t modifiers, std::int32_t index);
    void HandleMouseWheel(const Point& point, std::int32_t modifiers, std::int32_t direction);
    void HandleCaptureLost();
    void DispatchKey(const ConstRCPtr<LKeyParam>& key);
    void HandleResize(const Point& size);
    virtual RCPtr<LControl> FindControlAt(const Point& point, Point& local, bool updateHover);

    // ---- focus, capture, hover and cursor, called by the controls
    void SetFocusControl(const ConstRCPtr<LControl>& control);
    void ClearFocusControl();
    void RestoreFocus();
    void ResetFocus();
    const RCPtr<LControl>& GetFocusControl() const { return m_focusControl; }
    const RCPtr<LControl>& GetLastFocusControl() const { return m_lastFocusControl; }
    // E_INVALIDARG for null.
    VXRESULT SetCaptureControl(const ConstRCPtr<LControl>& control);
    void ReleaseCaptureControl();
    const RCPtr<LControl>& GetCaptureControl() const { return m_captureControl; }
    void SetHoverControl(const ConstRCPtr<LControl>& control);
    const RCPtr<LControl>& GetHoverControl() const { return m_hoverControl; }
    void ActivateNextRootWindow(const ConstRCPtr<LKeyParam>& key);
    std::int32_t GetModifierState();
    std::int32_t GetMouseButtons();
    Point GetCursorPosition();
    // Returns the cursor it replaced.
    std::int32_t SetCursor(std::int32_t cursor);
    // The window's own hot keys; null until a manager exists.
    LGlobalHotKeyManager* GetHotKeyManager() const;
    // The window title through the operating-system window.
    void SetTitle(const String& title);
    VXRESULT EndModal(std::int32_t result);
    void RequestClose();
    bool ProcessQueues(bool idle);

    IWindowOSServices* GetServices() const { return m_services; }
    const ConstRCPtr<LRenderer>& GetRenderer() const { return m_renderer; }

    VXRESULT ReleaseInternalReferences() override;

protected:
    LRootWindow(const ConstRCPtr<LRenderer>& renderer, IWindowOSServices* services);

private:
    ConstRCPtr<LRenderer> m_renderer;
    IWindowOSServices* m_services;
    Rect m_windowRect{0, 0, 1024, 768};
    RCPtr<LControl> m_rootControl;
    LRectRegion m_dirtyRegion;
    Mutex m_regionLock;
    RCPtr<LControl> m_focusControl;
    RCPtr<LControl> m_lastFocusControl;
    RCPtr<LControl> m_hoverControl;
    RCPtr<LControl> m_captureControl;
};

} // namespace VX
