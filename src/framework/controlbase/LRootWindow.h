#pragma once
// VX::LRootWindow: the framework side of one top-level window. It owns the root control of a
// control tree, turns what the operating-system window reports into framework terms (hit
// testing, hover, capture, focus, drop target), collects invalidated rectangles into a dirty
// region and draws the tree when the window paints. It is a distributor with its own queue,
// so controls register for "NID_IDLE" and other notifications on their root window.
// UI thread only, except the dirty region, which any thread may add to, and the key queue.

#include "framework/containers/RCPtrQueue.h"
#include "framework/controlbase/LControl.h"
#include "framework/controlbase/WindowOSServices.h"
#include "framework/core/Holder.h"
#include "framework/core/Locks.h"
#include "framework/core/NotificationCenter.h"
#include "framework/core/NotificationDistributor.h"
#include "framework/core/StringArray.h"
#include "framework/render/Geometry.h"
#include "framework/render/RectRegion.h"
#include "framework/render/Renderer.h"

#include <atomic>
#include <cstdint>

namespace VX
{

class LGlobalHotKeyManager;

// A root control that closes itself when its window is asked to close (the dialog) implements
// this; the root window then leaves the closing to it.
class IRootCloseHandler
{
public:
    // result 2: cancelled.
    virtual VXRESULT Close(std::int32_t result) = 0;

protected:
    ~IRootCloseHandler() = default;
};

class LRootWindow : public LNotificationDistributor, public LNotificationQueue
{
public:
    static constexpr std::uint32_t PointerCount = 10;
    using FileList = LWrapper<StringArray>;

    // services may be null (a root window without an operating-system window).
    static RCPtr<LRootWindow> Create(const ConstRCPtr<LRenderer>& renderer, IWindowOSServices* services);
    ~LRootWindow() override;

    // ---- the tree
    // Empty name: no root control; else the named descriptor of the current skin.
    VXRESULT CreateRootControl(const String& name);
    VXRESULT SetRootControl(const ConstRCPtr<LControl>& control);
    // The control becomes the root control (a skin change hands the window its new tree).
    VXRESULT ApplySkin(const ConstRCPtr<LControl>& control) { return SetRootControl(control); }
    const RCPtr<LControl>& GetRootControl() const { return m_rootControl; }

    // ---- window geometry (client area in screen coordinates)
    Rect GetWindowRect();
    Point GetWindowSize();
    void SetWindowRect(const Rect& rect);
    bool ConstrainWindowSize(Point& size);
    void RepaintNow();
    // The rectangle read again from the window, all of it invalidated and redrawn at once.
    void ApplyWindowSize();

    // ---- invalidation and paint
    // From any thread.
    void InvalidateRect(const Rect& rect);
    // From any thread.
    void TakeDirtyRegion(LRectRegion& out);
    // The next TakeDirtyRegion covers the whole window (after a resize or a display change).
    void SetRepaintAll() { m_repaintAll = true; }
    void Paint(const LRectRegion& region);
    // Draws control with the controls that do not clip to their parents after it, in Z order.
    void DrawControls(const ConstRCPtr<LControl>& control, const LRectRegion& region, bool deferred);
    void PaintBeyondRoot(const LControl& root, const LRectRegion& region, const Point& window);

    // ---- input from the operating-system window
    // action 0 press, 1 release, 2 double click; button 1, 2 or 4; index 0 the mouse.
    void HandleMouseButton(std::int32_t action, std::int32_t button, std::int32_t modifiers, const Point& point,
                           std::int32_t index);
    void HandleMouseMove(const Point& point, std::int32_t modifiers, std::int32_t index);
    // direction 0 vertical negative, 1 vertical positive, 2 horizontal negative, 3 positive.
    void HandleMouseWheel(const Point& point, std::int32_t modifiers, std::int32_t direction);
    void HandleCaptureLost();
    // Hides the tool tip and hands the key to the focus control.
    void DispatchKey(const ConstRCPtr<LKeyParam>& key);
    // Queued for the next idle pass; from any thread.
    void QueueKey(const ConstRCPtr<LKeyParam>& key);
    void HandleResize(const Point& size);
    virtual RCPtr<LControl> FindControlAt(const Point& point, Point& local, bool updateHover);
    // The control under the pointer found again (content moved under a still pointer).
    void RefreshActiveControl();

    // ---- file drag and drop
    void SetDragFiles(const ConstRCPtr<FileList>& files);
    // Whether the control under the point takes the files.
    bool UpdateDropTarget(const Point& point);
    // 0 taken, 1 not.
    std::int32_t DropFiles();
    void ClearDrag();
    const RCPtr<LControl>& GetDropTargetControl() const { return m_dropTargetControl; }

    // ---- focus, capture, hover and cursor, called by the controls
    void SetFocusControl(const ConstRCPtr<LControl>& control);
    void ClearFocusControl();
    void RestoreFocus();
    void ResetFocus();
    const RCPtr<LControl>& GetFocusControl() const { return m_focusControl; }
    const RCPtr<LControl>& GetLastFocusControl() const { return m_lastFocusControl; }
    // E_INVALIDARG for null.
    VXRESULT SetCaptureControl(const ConstRCPtr<LControl>& control);
    VXRESULT ReleaseCaptureControl();
    const RCPtr<LControl>& GetCaptureControl() const { return m_captureControl; }
    void SetHoverControl(const ConstRCPtr<LControl>& control);
    const RCPtr<LControl>& GetHoverControl() const { return m_hoverControl; }
    const RCPtr<LControl>& GetToolTipControl() const { return m_toolTipControl; }
    void ActivateNextRootWindow(const ConstRCPtr<LKeyParam>& key);
    // 0x1 Control, 0x8 Shift, 0x40 Alt.
    std::int32_t GetModifierState();
    std::int32_t GetMouseButtons();
    // The pressed-button bits of one pointer as the events delivered them; 0 past the last.
    std::int32_t GetButtonState(std::int32_t index) const;
    Point GetCursorPosition();
    // Returns the cursor it replaced; 0 is the arrow.
    std::int32_t SetCursor(std::int32_t cursor);
    // Tells the window whether a text field has the keyboard: value goes through while flag is
    // set and control has the focus, 0 when flag is clear.
    void SetTextInputState(bool flag, const ConstRCPtr<LControl>& control, std::int32_t value);
    // The window's own hot keys; never null.
    LGlobalHotKeyManager* GetHotKeyManager() const;
    // Posts what it is handed into this window's queue.
    ConstRCPtr<LNotificationReceiver> GetNotificationReceiver() const { return GetPostingReceiver(); }
    // The window title through the operating-system window.
    void SetTitle(const String& title);
    // E_FAIL without a window; the modal loop ends at the next idle pass.
    VXRESULT EndModal(std::int32_t result);
    bool IsEndModalPending() const { return m_endModalPending; }
    void RequestClose();
    // The keys queued, this window's notifications (then its "NID_IDLE" when idle) and a
    // pending end of the modal loop. True when notifications remain.
    bool ProcessQueues(bool idle);
    bool ProcessQueuedKeys(bool idle) { return ProcessQueues(idle); }

    IWindowOSServices* GetServices() const { return m_services.load(); }
    const ConstRCPtr<LRenderer>& GetRenderer() const { return m_renderer; }

    VXRESULT ReleaseInternalReferences() override;

protected:
    LRootWindow(const ConstRCPtr<LRenderer>& renderer, IWindowOSServices* services);

private:
    bool IsActive() const
    {
        IWindowOSServices* services = m_services.load();
        return services && services->IsActive();
    }
    void HideToolTip();
    // Each control of the focus chain, up to the first that holds pressed, hears of the press.
    void TellFocusOfPress(const RCPtr<LControl>& pressed);
    // Lets go of the root control, and of the count its reference back to this window holds;
    // answers it (null without one).
    RCPtr<LControl> TakeRootControl();
    // The target of a press: the capture control with the point made relative to it, else
    // the control under the point (hover updated).
    RCPtr<LControl> FindPointerTarget(const Point& point, Point& local);
    // The point relative to control's place in the window.
    static Point ToControl(const LControl& control, const Point& point);
    // Whose tool tip shows while control is under the pointer; null for none.
    RCPtr<LControl> FindToolTipOwner(const RCPtr<LControl>& control) const;
    // A collected control, clipped only by its own bounds, with what it collects in turn.
    void DrawDeferred(const RCPtr<LControl>& control, const LRectRegion& region);

    ConstRCPtr<LRenderer> m_renderer;
    // Read by InvalidateRect on any thread; cleared on the UI thread when the window goes.
    std::atomic<IWindowOSServices*> m_services;
    Rect m_windowRect{0, 0, 1024, 768};
    RCPtr<LControl> m_rootControl;
    LRectRegion m_dirtyRegion;
    Mutex m_regionLock;
    std::atomic<bool> m_repaintAll{false};
    std::int32_t m_doubleClickBits = 0;
    RCPtr<LGlobalHotKeyManager> m_hotKeyManager;
    RCPtr<LControl> m_focusControl;
    RCPtr<LControl> m_lastFocusControl;
    RCPtr<LControl> m_hoverControl;
    RCPtr<LControl> m_dropTargetControl;
    RCPtr<LControl> m_toolTipControl;
    RCPtr<LControl> m_captureControl;
    bool m_endModalPending = false;
    std::int32_t m_endModalResult = 0;
    Mutex m_keyQueueLock;
    RCPtrQueue<LKeyParam, 256, Mutex> m_keyQueue{&m_keyQueueLock};
    std::int32_t m_buttonStates[PointerCount] = {};
    ConstRCPtr<FileList> m_draggedFiles;
    bool m_dropAccepted = false;
};

} // namespace VX
