// The root window: its tree, window geometry, dirty region and paint, the routing of pointer,
// wheel and key input to controls, hover, capture and focus tracking, file drops, and the
// idle processing of its queues.

#include "framework/controlbase/LRootWindow.h"

#include "framework/controlbase/detail/LayoutMath.h"
#include "framework/render/ApplicationServices.h"
#include "framework/render/Look.h"
#include "framework/render/Renderer.h"
#include "framework/skin/ControlFactory.h"
#include "framework/skin/HotKeys.h"
#include "framework/skin/StringTable.h"
#include "platform/VirtualKeys.h"

#include <algorithm>
#include <vector>

namespace VX
{

using Platform::FloorWithTolerance;

namespace
{

// Positive extents, then every edge on a whole pixel.
RectT<double> Normalize(RectT<double> rect)
{
    // A negative width means the rectangle was given from its right edge, so x moves left and the
    // sign flips: x 10, width -4 becomes x 6, width 4.
    if (rect.width < 0.0)
    {
        rect.x += rect.width;
        rect.width = -rect.width;
    }
    if (rect.height < 0.0)
    {
        rect.y += rect.height;
        rect.height = -rect.height;
    }
    // The edges are made whole, not the extents, so two rectangles that share an edge still share
    // it afterwards. With x 1.6 and width 2.6 the edges 1.6 and 4.2 become 1 and 4, giving width
    // 3, where flooring the width itself would give 2.
    const double left = FloorWithTolerance(rect.x);
    const double top = FloorWithTolerance(rect.y);
    const double right = FloorWithTolerance(rect.x + rect.width);
    const double bottom = FloorWithTolerance(rect.y + rect.height);
    return RectT<double>(left, top, right - left, bottom - top);
}

// The overlap; false when it is empty.
bool Intersect(const Rect& a, const Rect& b, Rect& out)
{
    // The edges are compared in 64 bits because x + width can pass the 32-bit limit for a
    // rectangle far to the right.
    const std::int64_t left = std::max<std::int64_t>(a.x, b.x);
    const std::int64_t top = std::max<std::int64_t>(a.y, b.y);
    const std::int64_t right = std::min<std::int64_t>(std::int64_t(a.x) + a.width, std::int64_t(b.x) + b.width);
    const std::int64_t bottom = std::min<std::int64_t>(std::int64_t(a.y) + a.height, std::int64_t(b.y) + b.height);
    // Rectangles that merely touch do not overlap: 0 to 10 against 10 to 20 gives left 10 and
    // right 10, so the result is false and out is cleared.
    if (right <= left || bottom <= top)
    {
        out = Rect();
        return false;
    }
    // Narrowing loses nothing here: left and top are one of the inputs' own coordinates, and the
    // overlap is no larger than either input.
    out = Rect(static_cast<std::int32_t>(left), static_cast<std::int32_t>(top), static_cast<std::int32_t>(right - left),
               static_cast<std::int32_t>(bottom - top));
    return true;
}

// The list every paint collects its non-clipping controls into.
RCPtrArray<LControl>& DeferredControls()
{
    // One list serves every root window and every level of the drawing recursion. DrawControls
    // must therefore take its entries out before it draws any of them.
    static RCPtrArray<LControl> list;
    return list;
}

// Stands in until an application is installed: no key or button is down, the cursor is at the
// origin and there are no other windows. With a window count of 0, ActivateNextRootWindow keeps
// the focus inside its own window.
class LDefaultRootWindowApplication : public IRootWindowApplication
{
public:
    bool IsKeyDown(std::uint32_t) override { return false; }
    std::int32_t GetMouseButtons() override { return 0; }
    Point GetCursorPos() override { return Point(); }
    std::uint32_t GetRootWindowCount() override { return 0; }
    RCPtr<LRootWindow> GetRootWindowAt(std::uint32_t) override { return nullptr; }
    RCPtr<LRootWindow> GetActiveRootWindow() override { return nullptr; }
    std::int32_t GetCursor(const String&) override { return 0; }
};

std::atomic<IRootWindowApplication*>& InstalledApplication()
{
    // Held in a function so that it is ready for a caller that runs during static initialization.
    // The pointer is borrowed: whoever installs an application keeps it alive while it is
    // installed.
    static std::atomic<IRootWindowApplication*> installed{nullptr};
    return installed;
}

} // namespace

namespace RootWindowApplication
{

IRootWindowApplication* Install(IRootWindowApplication* application)
{
    // The former application is handed back so that the caller can put it in place again;
    // installing null brings the defaults back.
    return InstalledApplication().exchange(application);
}

IRootWindowApplication& Get()
{
    static LDefaultRootWindowApplication defaults;
    // Loaded once, so the test and the dereference see the same pointer even if another thread
    // installs something in between.
    IRootWindowApplication* installed = InstalledApplication().load();
    return installed ? *installed : defaults;
}

} // namespace RootWindowApplication

// ---- creation and the tree

RCPtr<LRootWindow> LRootWindow::Create(const ConstRCPtr<LRenderer>& renderer, IWindowOSServices* services)
{
    return RCPtr<LRootWindow>(new LRootWindow(renderer, services));
}

LRootWindow::LRootWindow(const ConstRCPtr<LRenderer>& renderer, IWindowOSServices* services)
    : m_renderer(renderer), m_services(services)
{
    AttachOwnDistributor(*this);
    // The manager is given the posting receiver, so what it reports waits in this window's queue
    // until ProcessQueues runs, instead of being handled in the middle of the call that raised it.
    m_hotKeyManager = LGlobalHotKeyManager::Create(GetPostingReceiver());
}

// Defined here because the header merely declares LGlobalHotKeyManager, and letting go of the
// manager needs the full type.
LRootWindow::~LRootWindow() = default;

LGlobalHotKeyManager* LRootWindow::GetHotKeyManager() const
{
    // The pointer is borrowed from the window; a caller that outlives the window must not keep it.
    return m_hotKeyManager.Get();
}

VXRESULT LRootWindow::CreateRootControl(const String& name)
{
    if (name.GetLength() == 0)
        return SetRootControl(nullptr);
    // Without a factory the present tree stays untouched, since the failure is returned before
    // SetRootControl is reached.
    const RCPtr<LControlFactory> factory = LControlFactory::GetInstance();
    if (!factory)
        return E_FAIL;
    const RCPtr<LControl> control = factory->CreateControl(name, this);
    return SetRootControl(control);
}

VXRESULT LRootWindow::SetRootControl(const ConstRCPtr<LControl>& control)
{
    // Destroying the old tree can drop the last outside reference to this window; this one keeps
    // it alive to the end of the method.
    const RCPtr<LRootWindow> self(this);
    // These go before the old tree is destroyed, so that nothing called during Destroy finds a
    // dying control as focus, hover, capture or drop target.
    m_focusControl = nullptr;
    m_lastFocusControl = nullptr;
    m_hoverControl = nullptr;
    m_captureControl = nullptr;
    m_dropTargetControl = nullptr;

    if (m_rootControl && m_rootControl.Get() != control.Get())
    {
        // The tip belongs to the tree that goes.
        m_toolTipControl = nullptr;
        // TakeRootControl has emptied m_rootControl by the time Destroy runs, so a call back into
        // the window sees no root rather than a half-destroyed one.
        TakeRootControl()->Destroy();
        // The old tree's hot keys go with it; the new root's are loaded further down.
        m_hotKeyManager->GetHotKeyTable() = HotKeyTable();
    }
    else
    {
        // The same control again: it stays, and only its window-filling placement is renewed.
        TakeRootControl();
    }

    // Null leaves the window without a tree. The hot key table is empty by then if there was a
    // root before, and nothing is invalidated.
    if (!control)
        return S_OK;

    const RCPtr<LControl> root(control);
    m_rootControl = root;
    if (root->GetDescriptor() && root->GetDescriptor()->GetCreateParams())
        m_hotKeyManager->LoadHotKeys(root->GetDescriptor()->GetCreateParams().Get(), String(L"GHK"));
    // A control that already has a root window or a parent keeps it. When the same root is set
    // again it still refers to this window, and only the count below has to be restored.
    if (!root->GetRootWindowRef() && !root->GetParent())
        root->SetRootWindow(ConstRCPtr<LRootWindow>(this));
    // The control refers back to this window: that reference is one of its own.
    if (root->GetRootWindowRef().Get() == this)
        AdjustInternalCount(1);

    if (const RCPtr<LLayoutDescriptor>& layout = root->GetLayout())
    {
        // The new placement keeps the layout's control and docking for each axis and replaces the
        // rest: offset 0, and a relative extent of 1.0 with nothing absolute added, which is the
        // whole window.
        AxisPosition position[2];
        AxisSize size[2];
        for (int axis = 0; axis < 2; ++axis)
        {
            position[axis].Control = layout->Position[axis].Control;
            position[axis].IsDocked = layout->Position[axis].IsDocked;
            position[axis].Anchor = 0.0f;
            position[axis].Kind = 1;
            position[axis].Relative = 0.0f;
            position[axis].Absolute = 0.0;
            size[axis].Control = layout->Size[axis].Control;
            size[axis].Kind = 1;
            size[axis].Relative = 1.0f;
            size[axis].Absolute = 0.0;
        }
        root->SetPlacement(position[0], size[0], position[1], size[1]);
    }

    // The focus was cleared above, so the new root takes it unless something has claimed it since.
    // When the window lacks the keyboard focus, the window is asked for it instead of the control.
    if (!m_focusControl && m_services)
    {
        if (m_services.load()->HasFocus())
            root->SetFocus(true);
        else
            m_services.load()->SetFocus();
    }
    // GetWindowSize also refreshes the stored rectangle, against which InvalidateRect clips; the
    // order lets the whole current area become dirty.
    const Point size = GetWindowSize();
    InvalidateRect(Rect(0, 0, size.x, size.y));
    return S_OK;
}

RCPtr<LControl> LRootWindow::TakeRootControl()
{
    // Undoes the count added in SetRootControl. It has to run while the control still refers to
    // this window, so before Destroy: afterwards the test could fail and the count would stay one
    // too high.
    const RCPtr<LControl> root = m_rootControl;
    // The control's reference back to this window was counted as one of its own.
    if (root && root->GetRootWindowRef().Get() == this)
        AdjustInternalCount(-1);
    m_rootControl = nullptr;
    return root;
}

// ---- window geometry

Rect LRootWindow::GetWindowRect()
{
    if (m_services)
    {
        // The lock is held around the copies of m_windowRect and not across the calls into the
        // window, so other threads can go on invalidating while the window answers.
        Rect client;
        {
            MutexLock lock(m_regionLock);
            client = Rect(0, 0, m_windowRect.width, m_windowRect.height);
        }
        m_services.load()->GetClientRect(client);
        // The client origin is turned into screen coordinates while the size stays: origin (0, 0)
        // of a client area that starts at (200, 100) on the screen gives a rectangle at (200,
        // 100).
        Point origin(client.x, client.y);
        m_services.load()->ClientToScreen(origin);
        MutexLock lock(m_regionLock);
        m_windowRect = Rect(origin.x, origin.y, client.width, client.height);
    }
    MutexLock lock(m_regionLock);
    return m_windowRect;
}

Point LRootWindow::GetWindowSize()
{
    const Rect rect = GetWindowRect();
    return Point(rect.width, rect.height);
}

void LRootWindow::SetWindowRect(const Rect& rect)
{
    // GetWindowRect asks the window first, so the comparison is with its real place and not with a
    // stale copy.
    if (rect == GetWindowRect())
        return;
    if (!m_services)
    {
        // Without a window only the stored rectangle follows, for the layout to read.
        MutexLock lock(m_regionLock);
        m_windowRect = rect;
        return;
    }
    // The window is moved before the new rectangle is stored, and outside the lock, as the window
    // may report the change while it is being made.
    m_services.load()->SetClientRect(rect);
    {
        MutexLock lock(m_regionLock);
        m_windowRect = rect;
    }
    if (const RCPtr<LControl> root = m_rootControl)
        root->InvalidateInParent(RectT<double>(0.0, 0.0, root->GetSize().x, root->GetSize().y), true);
}

bool LRootWindow::ConstrainWindowSize(Point& size)
{
    // Kept for the return value, which tells the caller whether the size had to be changed.
    const Point proposed = size;
    const RCPtr<LControl> root = m_rootControl;
    if (root && root->GetLayout())
    {
        const Rect window = GetWindowRect();
        const Rect work = AppServices::GetWorkArea();
        // The work area is expressed relative to the window, because the layout computes in window
        // coordinates: with the window at (200, 100) it starts at (-200, -100).
        const RectT<double> screen(-static_cast<double>(window.x), -static_cast<double>(window.y), work.width,
                                   work.height);
        RectT<double> frame;
        LControl::CalculateFrame(*root->GetLayout(), nullptr, screen, proposed.ToDouble(),
                                 GetCursorPosition().ToDouble(), frame);
        // The limits below are applied to positive, whole-pixel extents. They may bring in
        // fractions again, so the frame is normalized a second time after them.
        frame = Normalize(frame);
        PointT<double> position = frame.TopLeft();
        PointT<double> extent(frame.width, frame.height);
        root->ApplyMinimum(position, extent);
        // The maximum is applied after the minimum, so it has the last word where the two
        // contradict each other.
        root->ApplyMaximum(position, extent);
        frame = Normalize(RectT<double>(position.x, position.y, extent.x, extent.y));
        size = PointT<double>(frame.width, frame.height).RoundToInt();
    }
    // Holds without a root control too: a proposed 0 by 50 becomes 1 by 50, and the method returns
    // true.
    size.x = std::max(size.x, 1);
    size.y = std::max(size.y, 1);
    return size != proposed;
}

void LRootWindow::RepaintNow()
{
    // Reading the size renews m_windowRect, so the invalidation that follows is clipped to the
    // present size and not to the one before a resize.
    const Point size = GetWindowSize();
    InvalidateRect(Rect(0, 0, size.x, size.y));
    if (m_services)
        m_services.load()->Update();
}

void LRootWindow::ApplyWindowSize()
{
    // The rectangle is read again inside RepaintNow, through GetWindowSize, so no separate step is
    // needed for it here.
    RepaintNow();
}

// ---- invalidation and paint

void LRootWindow::InvalidateRect(const Rect& rect)
{
    Rect overlap;
    {
        // The lock ends with this block, before the window is told, so a window that answers by
        // taking the dirty region does not find the lock held.
        MutexLock lock(m_regionLock);
        if (!Intersect(rect, Rect(0, 0, m_windowRect.width, m_windowRect.height), overlap))
            return;
        // AddRect takes edges, not extents: a rectangle at (5, 5) of 10 by 10 is added as 5, 5,
        // 15, 15.
        m_dirtyRegion.AddRect(overlap.x, overlap.y, overlap.x + overlap.width, overlap.y + overlap.height);
    }
    // Read once: another thread may be here while the window goes.
    if (IWindowOSServices* services = m_services.load())
        services->InvalidateRect(overlap);
}

void LRootWindow::TakeDirtyRegion(LRectRegion& out)
{
    // The exchange reads and clears the request in one step, so a request made by another thread
    // afterwards is kept for the next call.
    if (m_repaintAll.exchange(false))
    {
        Rect whole;
        {
            MutexLock lock(m_regionLock);
            whole = Rect(0, 0, m_windowRect.width, m_windowRect.height);
        }
        // InvalidateRect takes m_regionLock itself, which is why the size was copied in a block of
        // its own.
        InvalidateRect(whole);
    }
    out.Clear();
    MutexLock lock(m_regionLock);
    // Copying and clearing happen under one lock: a rectangle added by another thread lands either
    // in this region or in the next one and is not lost between them.
    out.AppendRects(m_dirtyRegion);
    m_dirtyRegion.Clear();
}

void LRootWindow::Paint(const LRectRegion& region)
{
    const RCPtr<LControl> root = m_rootControl;
    if (!root || region.IsEmpty() || !m_renderer)
        return;
    // Another frame is still being drawn: this paint would land inside it.
    if (const LRenderContextInfo* context = m_renderer->GetCurrentContext();
        context && !context->GetStateStack().empty())
    {
        // The region passed in has already been taken, so the window is asked for a whole new
        // paint; otherwise this part would stay undrawn.
        if (m_services)
            m_services.load()->Invalidate();
        return;
    }

    // The clip is the root's rectangle cut down to the bounds of the region. A root from 0 to 800
    // with bounds from 100 to 300 is clipped to left 100, width 200.
    double left = root->GetPosition().x;
    double top = root->GetPosition().y;
    double right = left + root->GetSize().x;
    double bottom = top + root->GetSize().y;
    std::int32_t boundsLeft = 0;
    std::int32_t boundsTop = 0;
    std::int32_t boundsRight = 0;
    std::int32_t boundsBottom = 0;
    if (region.GetBounds(boundsLeft, boundsTop, boundsRight, boundsBottom))
    {
        left = std::max<double>(left, boundsLeft);
        top = std::max<double>(top, boundsTop);
        right = std::min<double>(right, boundsRight);
        bottom = std::min<double>(bottom, boundsBottom);
    }
    const Point window = GetWindowSize();
    // Held for the frame: the clips inside take no reference of their own.
    const ConstRCPtr<LRenderer> renderer = m_renderer;
    // Goes first because it wipes what it covers; after DrawControls it would erase controls that
    // reach beyond the root.
    PaintBeyondRoot(*root, region, window);
    CAutoClip clip(renderer, RectT<double>(0.0, 0.0, window.x, window.y),
                   RectT<double>(left, top, right - left, bottom - top), nullptr, false);
    DrawControls(root, region, false);
}

// A window manager may give the window more room than the root control takes (a tiling one
// gives it the screen). The room shows what the skin paints behind the root control: its look's
// client part, laid over the window as if the control filled it, as one without a maximum size
// does. Nothing else draws there but controls that leave their parents (an open list), so the
// room is wiped first: what such a control leaves goes even when the look paints nothing.
void LRootWindow::PaintBeyondRoot(const LControl& root, const LRectRegion& region, const Point& window)
{
    const Rect covered =
        RectT<double>(root.GetPosition().x, root.GetPosition().y, root.GetSize().x, root.GetSize().y).RoundToInt();
    // The usual case: the root reaches all four window edges, so nothing lies beyond it. The sums
    // are made in 64 bits so that a very large root cannot wrap around to a negative edge.
    if (covered.x <= 0 && covered.y <= 0 && std::int64_t(covered.x) + covered.width >= window.x &&
        std::int64_t(covered.y) + covered.height >= window.y)
        return;
    LRectRegion beyond;
    beyond.AppendRects(region);
    // What remains is the dirty part outside the root. A root of 800 by 600 at the origin of a
    // 1000 by 700 window leaves the strip right of 800 and the one below 600.
    beyond.SubtractRect(covered.x, covered.y, SaturateToInteger(std::int64_t(covered.x) + covered.width),
                        SaturateToInteger(std::int64_t(covered.y) + covered.height));
    if (beyond.IsEmpty())
        return;
    Array<Rect> rects;
    beyond.GetRects(rects);
    // A root without a look, or a look without a client part, leaves background null; the area is
    // then wiped and nothing is drawn on it.
    const RCPtr<LLook>& look = root.GetLook(-1);
    const ConstRCPtr<LVisualPart> background = look ? look->GetClientPart() : nullptr;
    const Rect whole(0, 0, window.x, window.y);
    for (std::uint32_t i = 0; i < rects.GetCount(); ++i)
    {
        const Rect& rect = rects.GetAt(i);
        // The background is drawn at full window size for each rectangle and cut by this clip, so
        // its pieces line up however the region is divided.
        CAutoClip clip(m_renderer, whole.ToDouble(), rect.ToDouble(), nullptr, false);
        m_renderer->FillRect(rect, Color(0.0f, 0.0f, 0.0f, 0.0f), false);
        if (background)
            (void)background->DrawAt(*m_renderer, whole);
    }
}

void LRootWindow::DrawControls(const ConstRCPtr<LControl>& control, const LRectRegion& region, bool deferred)
{
    RCPtrArray<LControl>& shared = DeferredControls();
    // Starts from an empty list, so what is in it after Draw comes from this control alone.
    shared.RemoveAll();
    // Draw puts controls that do not clip to their parents into the list instead of drawing them;
    // they are drawn below, on top of the rest.
    control->Draw(m_renderer, region, shared, deferred);

    const std::uint32_t count = shared.GetCount();
    if (count == 1)
    {
        // The recursion empties the shared list; the control is held here meanwhile.
        const RCPtr<LControl> only = shared.GetAt(0);
        shared.RemoveAll();
        DrawDeferred(only, region);
    }
    else if (count > 1)
    {
        // The copies hold references while the shared list is emptied and refilled by the
        // recursion under DrawDeferred.
        std::vector<RCPtr<LControl>> sorted;
        sorted.reserve(count);
        for (std::uint32_t i = 0; i < count; ++i)
            sorted.push_back(shared.GetAt(i));
        shared.RemoveAll();
        // The sort is stable, so controls of equal Z order keep the order in which they were
        // collected, and one without a layout counts as 0. Orders 2, 0, 2 are drawn as 0, then the
        // first 2, then the second.
        std::stable_sort(sorted.begin(), sorted.end(), [](const RCPtr<LControl>& a, const RCPtr<LControl>& b) {
            const std::int32_t za = a->GetLayout() ? a->GetLayout()->Z_Order : 0;
            const std::int32_t zb = b->GetLayout() ? b->GetLayout()->Z_Order : 0;
            return za < zb;
        });
        // Each control is drawn together with whatever it collects in turn before the next one
        // begins, so the contents of a higher control cover those of a lower one.
        for (const RCPtr<LControl>& deferredControl : sorted)
            DrawDeferred(deferredControl, region);
    }
    shared.RemoveAll();
}

void LRootWindow::DrawDeferred(const RCPtr<LControl>& control, const LRectRegion& region)
{
    // Both stay at zero for a control without a parent, which is then placed directly in window
    // coordinates.
    PointT<double> origin;
    RectT<double> frame;
    if (const RCPtr<LControl> parent = control->GetParent())
    {
        const Point parentInRoot = parent->GetRootRect().TopLeft().RoundToInt();
        const Point client = parent->GetLookRect(-1).TopLeft().RoundToInt();
        // The origin is where the parent's content begins in the window. A parent at (100, 50)
        // with its client part at (2, 20), scrolled down by 30, gives (102, 40).
        origin = PointT<double>(parentInRoot.x + client.x, parentInRoot.y + client.y) - parent->GetScrollOffset();
        frame = RectT<double>(origin.x, origin.y, parent->GetSize().x, parent->GetSize().y);
    }
    // This control is not reached through its parents' drawing, so the state it needs is set by
    // hand: its own opacity, and no stencil that would cut it to an earlier shape.
    RenderState& state = m_renderer->GetRenderState();
    state.opacity = control->GetOpacity();
    state.stencilActive = false;
    const RectT<double> bounds(control->GetPosition().x, control->GetPosition().y, control->GetSize().x,
                               control->GetSize().y);
    CAutoClip clip(m_renderer, frame, bounds, nullptr, false);
    // Runs the collecting again for this control's own children; the true marks it as one that was
    // already deferred.
    DrawControls(control, region, true);
}

// ---- input

Point LRootWindow::ToControl(const LControl& control, const Point& point)
{
    // The origin is rounded before the subtraction, so the result is a whole pixel: point (120,
    // 80) over a control at (100, 50) becomes (20, 30). It is negative left of or above the
    // control.
    const Point origin = control.GetRootRect().TopLeft().RoundToInt();
    return Point(SaturateToInteger(std::int64_t(point.x) - origin.x), SaturateToInteger(std::int64_t(point.y) - origin.y));
}

void LRootWindow::HideToolTip()
{
    // m_toolTipControl stays set, so SetHoverControl sees the same owner while the pointer remains
    // on it and does not show the tip again.
    if (const RCPtr<LControl> tip = m_toolTipControl)
        tip->ShowToolTip(false);
}

RCPtr<LControl> LRootWindow::FindPointerTarget(const Point& point, Point& local)
{
    // The capture control gets the press wherever the pointer is, so local may lie outside its
    // bounds. Hover is not updated on this path.
    if (const RCPtr<LControl> capture = m_captureControl)
    {
        local = ToControl(*capture, point);
        return capture;
    }
    return FindControlAt(point, local, true);
}

void LRootWindow::HandleMouseButton(std::int32_t action, std::int32_t button, std::int32_t modifiers,
                                    const Point& point, std::int32_t index)
{
    if (!IsActive())
        return;
    // Controls must have seen the pointer arrive before the button event, so a position that
    // differs from the window's cursor is first handled as a move, with its hover changes.
    if (point != GetCursorPosition())
        HandleMouseMove(point, modifiers, index);
    HideToolTip();
    // An index outside 0 to 9 is still delivered to the controls; it just has no entry in
    // m_buttonStates.
    const bool tracked = index >= 0 && index < static_cast<std::int32_t>(PointerCount);

    if (action == 1)
    {
        if (tracked)
            m_buttonStates[index] &= ~button;
        // A release goes to the capture control alone; a control that wants it has to take the
        // capture during the press.
        const RCPtr<LControl> capture = m_captureControl;
        if (!capture)
            return;
        // A release does not say whether it ends a double click, so the press left a bit behind.
        // After a double click with button 1 the bit 1 is set, this release reports 1, and the bit
        // is cleared for the next one.
        const std::int32_t doubleClick = (m_doubleClickBits & button) ? 1 : 0;
        const RCPtr<LMouseButtonParam> param = LMouseButtonParam::Create(
            button, ToControl(*capture, point), modifiers, doubleClick, GetMouseButtons(), index);
        m_doubleClickBits &= ~button;
        capture->HandleMouseUp(param);
        return;
    }
    if (action != 0 && action != 2)
        return;

    // A double click is a second press carrying the flag.
    if (tracked)
        m_buttonStates[index] |= button;
    Point local;
    // The target is held by this reference, since telling the focus chain or handling the press
    // may take it out of the tree.
    const RCPtr<LControl> target = FindPointerTarget(point, local);
    if (!target)
        return;
    const bool doubleClick = action == 2;
    const RCPtr<LMouseButtonParam> param =
        LMouseButtonParam::Create(button, local, modifiers, doubleClick ? 1 : 0, GetMouseButtons(), index);
    if (doubleClick)
        m_doubleClickBits |= button;
    else
        m_doubleClickBits &= ~button;
    // The focus chain hears of the press before the target handles it, while m_focusControl is
    // still the one from before the press.
    TellFocusOfPress(target);
    target->HandleMouseDown(param);
}

void LRootWindow::TellFocusOfPress(const RCPtr<LControl>& pressed)
{
    // Walks up from the focus control and stops at the first one that is the pressed control or
    // contains it. With the focus in an edit field inside a list, a press on a button beside the
    // list is told to the field and the list, but not to their common parent.
    RCPtr<LControl> control = m_focusControl;
    while (control)
    {
        for (const LControl* above = pressed.Get(); above; above = above->GetParent().Get())
            if (above == control.Get())
                return;
        control->OnPressOutside(pressed);
        // Read after the call, so the walk follows the tree as OnPressOutside left it.
        const RCPtr<LControl> parent = control->GetParent();
        control = parent;
    }
}

void LRootWindow::HandleMouseMove(const Point& point, std::int32_t modifiers, std::int32_t index)
{
    if (!IsActive())
        return;
    Point local;
    if (const RCPtr<LControl> capture = m_captureControl)
    {
        // Hover still follows, limited to the capture control.
        FindControlAt(point, local, true);
        // The position is relative to the capture control and may lie outside it, which is how a
        // drag goes on past the control's edge.
        capture->HandleMouseMove(LPointWithModifiersParam::Create(ToControl(*capture, point), modifiers, index));
        return;
    }
    if (const RCPtr<LControl> target = FindControlAt(point, local, true))
        target->HandleMouseMove(LPointWithModifiersParam::Create(local, modifiers, index));
}

void LRootWindow::HandleMouseWheel(const Point& point, std::int32_t modifiers, std::int32_t direction)
{
    if (!IsActive())
        return;
    HideToolTip();
    Point local;
    // As with presses, the capture control comes first; the control under the pointer is looked up
    // when there is none.
    RCPtr<LControl> target = m_captureControl;
    if (!target)
        target = FindControlAt(point, local, true);
    if (!target)
        return;
    // The point stays in window coordinates, unlike in the other pointer events, so the same
    // parameter serves both the target and the focus control.
    const RCPtr<LMouseWheelParam> param = LMouseWheelParam::Create(point, modifiers, direction);
    const bool horizontal = direction == 2 || direction == 3;
    auto deliver = [&](LControl& control) {
        return horizontal ? control.HandleMouseWheelHorizontal(param) : control.HandleMouseWheel(param);
    };
    // A result of 1 means the target did not use the wheel; the focus control then gets a try,
    // unless it is the target itself and has already declined.
    if (deliver(*target) != 1)
        return;
    const RCPtr<LControl> focus = m_focusControl;
    if (focus && focus.Get() != target.Get())
        deliver(*focus);
}

void LRootWindow::HandleCaptureLost()
{
    // The local reference keeps the control alive even if its handler empties m_captureControl.
    if (const RCPtr<LControl> capture = m_captureControl)
        capture->HandleCaptureLost();
}

void LRootWindow::DispatchKey(const ConstRCPtr<LKeyParam>& key)
{
    HideToolTip();
    // A key that arrives while no control has the focus is dropped, though the tool tip is hidden
    // all the same.
    if (const RCPtr<LControl> focus = m_focusControl)
        focus->HandleKeyDown(key);
}

void LRootWindow::QueueKey(const ConstRCPtr<LKeyParam>& key)
{
    // The queue has a mutex of its own, apart from m_regionLock; ProcessQueues takes the keys out
    // again on its next pass.
    m_keyQueue.Enqueue(key);
}

void LRootWindow::HandleResize(const Point& size)
{
    {
        // The new size is stored before the tree is told, so that controls invalidating during
        // their layout are clipped to it. The lock is released first because InvalidateRect takes
        // it too.
        MutexLock lock(m_regionLock);
        m_windowRect.width = size.x;
        m_windowRect.height = size.y;
    }
    if (const RCPtr<LControl> root = m_rootControl)
        root->HandleResize(size);
}

RCPtr<LControl> LRootWindow::FindControlAt(const Point& point, Point& local, bool updateHover)
{
    local = Point();
    const RCPtr<LControl> root = m_rootControl;
    if (!root)
        return nullptr;
    // Hit testing works relative to the root, which need not sit at the window's origin.
    const Point rootPosition = root->GetPosition().RoundToInt();
    const Point relative(SaturateToInteger(std::int64_t(point.x) - rootPosition.x),
                         SaturateToInteger(std::int64_t(point.y) - rootPosition.y));
    std::int32_t depth = LControl::NoZOrder;
    RCPtr<LControl> hit = root->ControlFromPoint(relative, true, local, depth);
    // A miss is passed on as null as well, which ends the hover when the pointer is over no
    // control.
    if (updateHover)
        SetHoverControl(hit);
    return hit;
}

void LRootWindow::RefreshActiveControl()
{
    Point local;
    // The control found and the local point are not needed; the call is made for its effect on the
    // hover.
    FindControlAt(GetCursorPosition(), local, true);
}

// ---- file drag and drop

void LRootWindow::SetDragFiles(const ConstRCPtr<FileList>& files)
{
    m_draggedFiles = files;
}

bool LRootWindow::UpdateDropTarget(const Point& point)
{
    Point local;
    // Hover is left alone during a file drag, so no control gets enter or leave calls or shows its
    // tool tip.
    const RCPtr<LControl> target = FindControlAt(point, local, false);
    // The control is asked once, when the drag reaches it, and the answer serves for further moves
    // over it. The files therefore have to be set before the first call.
    if (target.Get() != m_dropTargetControl.Get())
    {
        m_dropTargetControl = target;
        // Over nothing the last answer no longer holds.
        m_dropAccepted = target && target->CanAcceptDroppedFiles(m_draggedFiles ? *m_draggedFiles : StringArray());
    }
    return m_dropAccepted;
}

std::int32_t LRootWindow::DropFiles()
{
    // The target is the one found by the last UpdateDropTarget; without one the answer is 1, not
    // taken. The drag state stays until ClearDrag.
    const RCPtr<LControl> target = m_dropTargetControl;
    if (!target)
        return 1;
    return target->DropFiles(m_draggedFiles ? *m_draggedFiles : StringArray());
}

void LRootWindow::ClearDrag()
{
    m_draggedFiles = nullptr;
    m_dropTargetControl = nullptr;
    m_dropAccepted = false;
}

// ---- focus, capture, hover

void LRootWindow::SetFocusControl(const ConstRCPtr<LControl>& control)
{
    m_focusControl = control;
}

void LRootWindow::ClearFocusControl()
{
    // The control is remembered before it is cleared, so that RestoreFocus can give the focus back
    // to it.
    m_lastFocusControl = m_focusControl;
    m_focusControl = nullptr;
}

void LRootWindow::RestoreFocus()
{
    // Held locally because SetFocus can change the remembered control. One that has since left
    // this window is passed over, and the root takes the focus instead.
    const RCPtr<LControl> last = m_lastFocusControl;
    if (!m_focusControl && last && last->GetRootWindowRef().Get() == this)
    {
        last->SetFocus(true);
        return;
    }
    if (const RCPtr<LControl> root = m_rootControl)
        root->SetFocus(true);
}

void LRootWindow::ResetFocus()
{
    // Null ends the hover and hides a tool tip that is showing, before the focus changes.
    SetHoverControl(nullptr);
    if (const RCPtr<LControl> root = m_rootControl)
    {
        root->SetFocus(true);
        root->HandleFocusLost();
    }
}

VXRESULT LRootWindow::SetCaptureControl(const ConstRCPtr<LControl>& control)
{
    if (!control)
        return E_INVALIDARG;
    // Taking it again is no loss: a second button pressed during a drag keeps the drag.
    if (control.Get() == m_captureControl.Get())
        return S_OK;
    // The old control is told while it is still recorded as the capture. The new one is stored
    // afterwards, so it stands even if the old one's handler releases the capture.
    if (const RCPtr<LControl> old = m_captureControl)
        old->HandleCaptureLost();
    m_captureControl = control;
    return S_OK;
}

VXRESULT LRootWindow::ReleaseCaptureControl()
{
    // Giving up the capture is no loss of it, so the control's HandleCaptureLost is not called.
    m_captureControl = nullptr;
    return S_OK;
}

RCPtr<LControl> LRootWindow::FindToolTipOwner(const RCPtr<LControl>& control) const
{
    // Finds the nearest control with a text, going up as long as each one without text lets its
    // parent speak for it. An icon without text inside a button with one shows the button's tip.
    for (RCPtr<LControl> candidate = control; candidate; candidate = candidate->GetParent())
    {
        String text;
        candidate->GetToolTipText(text);
        if (text.GetLength() > 0)
            return candidate;
        if (!candidate->UsesParentToolTip())
            return nullptr;
    }
    return nullptr;
}

void LRootWindow::SetHoverControl(const ConstRCPtr<LControl>& control)
{
    // A copy, as the caller's reference may be to one of this window's own members, which change
    // below.
    RCPtr<LControl> hover(control);
    const RCPtr<LControl> capture = m_captureControl;
    // While a control holds the capture, all others count as not hovered: the pointer is either
    // over the capture control or over nothing.
    if (capture && hover.Get() != capture.Get())
        hover = nullptr;
    // Returns early on most moves, since the pointer usually stays within the same control.
    if (hover.Get() == m_hoverControl.Get())
        return;

    // The capture control shows no tip, so none appears in the middle of a drag.
    const RCPtr<LControl> owner = (hover && hover.Get() != capture.Get()) ? FindToolTipOwner(hover) : nullptr;
    // The owners are compared, not the hovered controls: moving between two children that share
    // their parent's tip leaves it showing without a flicker.
    if (owner.Get() != m_toolTipControl.Get())
    {
        const RCPtr<LControl> oldTip = m_toolTipControl;
        m_toolTipControl = owner;
        if (oldTip)
            oldTip->ShowToolTip(false);
        if (owner)
            owner->ShowToolTip(true);
    }

    // The new hover is stored first: a leave that looks for the control under the pointer
    // again finds the change made already.
    const RCPtr<LControl> old = m_hoverControl;
    m_hoverControl = hover;
    // A control that has neither a parent nor a root window has left the tree and is not told.
    if (old && (old->GetParent() || old->GetRootWindowRef()))
        old->HandleMouseLeave();
    // The leave handler may have moved the hover again. In that case the nested call has dealt
    // with the newer control, and this one must not get an enter.
    if (hover && m_hoverControl.Get() == hover.Get())
        hover->HandleMouseEnter();
}

void LRootWindow::ActivateNextRootWindow(const ConstRCPtr<LKeyParam>& key)
{
    // IsActive is false without a window, so the services can be used after it. A modal window
    // keeps the focus to itself.
    if (!IsActive() || m_services.load()->IsModal())
        return;
    // Without a key the direction is forward.
    const bool backward = key && (key->Key.Code & KeyCode::ShiftBit) != 0;
    IRootWindowApplication& application = RootWindowApplication::Get();
    const std::uint32_t count = application.GetRootWindowCount();
    // With no other window to go to, the focus starts over within this one: the root lets go of it
    // and takes it again, with the direction passed along.
    if (count <= 1)
    {
        if (const RCPtr<LControl> root = m_rootControl)
        {
            root->HandleFocusLost();
            root->SetFocus(!backward);
        }
        return;
    }
    // Signed and wider than the count, so that stepping below 0 can be seen. Of three windows,
    // backward from 0 gives -1 and wraps to 2, forward from 2 gives 3 and wraps to 0.
    std::int64_t index = -1;
    for (std::uint32_t i = count; i-- > 0;)
        if (application.GetRootWindowAt(i).Get() == this)
        {
            index = i;
            break;
        }
    index += backward ? -1 : 1;
    if (index < 0)
        index = count - 1;
    else if (index >= count)
        index = 0;
    const RCPtr<LRootWindow> next = application.GetRootWindowAt(static_cast<std::uint32_t>(index));
    // The next one may be a root window without an operating-system window, and one that is active
    // already is left as it is.
    if (next && next->m_services && !next->m_services.load()->IsActive())
        next->m_services.load()->SetFocus();
}

// ---- state asked of the window and the application

std::int32_t LRootWindow::GetModifierState()
{
    IRootWindowApplication& application = RootWindowApplication::Get();
    std::int32_t modifiers = 0;
    if (application.IsKeyDown(Platform::VirtualKey::Control))
        modifiers |= KeyCode::ModCtrl;
    if (application.IsKeyDown(Platform::VirtualKey::Shift))
        modifiers |= KeyCode::ModShift;
    if (application.IsKeyDown(Platform::VirtualKey::Menu))
        modifiers |= KeyCode::ModAlt;
    return modifiers;
}

std::int32_t LRootWindow::GetMouseButtons()
{
    if (!m_services)
        return 0;
    // While active, the window's own button state is used; otherwise the application's, which does
    // not depend on this window.
    if (m_services.load()->IsActive())
        return m_services.load()->GetMouseButtons();
    return RootWindowApplication::Get().GetMouseButtons();
}

std::int32_t LRootWindow::GetButtonState(std::int32_t index) const
{
    if (index < 0 || index >= static_cast<std::int32_t>(PointerCount))
        return 0;
    return m_buttonStates[index];
}

Point LRootWindow::GetCursorPosition()
{
    if (!m_services)
        return Point();
    if (m_services.load()->IsActive())
        return m_services.load()->GetCursorPos();
    // The application reports the cursor in screen coordinates, so the point is converted before
    // it can be compared with positions in this window.
    Point point = RootWindowApplication::Get().GetCursorPos();
    m_services.load()->ScreenToClient(point);
    return point;
}

std::int32_t LRootWindow::SetCursor(std::int32_t cursor)
{
    if (!m_services)
        return 0;
    // The arrow comes from the application under its resource name; the default application
    // answers 0 for it, which is then passed to the window.
    if (cursor == 0)
        cursor = RootWindowApplication::Get().GetCursor(String(L"UI_CURSOR_ARROW"));
    return m_services.load()->SetCursor(cursor);
}

void LRootWindow::SetTextInputState(bool flag, const ConstRCPtr<LControl>& control, std::int32_t value)
{
    if (!m_services)
        return;
    // Switching off needs no control. Switching on is accepted from the control that has the
    // focus, so a late call from one that has lost it cannot change the state.
    if (!flag)
        m_services.load()->SetTextInputState(0);
    else if (control && control->HasFocus())
        m_services.load()->SetTextInputState(value);
}

void LRootWindow::SetTitle(const String& title)
{
    if (m_services)
        m_services.load()->SetTitle(title);
}

// ---- modal end and idle

VXRESULT LRootWindow::EndModal(std::int32_t result)
{
    if (!m_services)
        return E_FAIL;
    // The result is just noted, so the handler that asked can finish first; ProcessQueues ends the
    // loop. A second request before then replaces the result.
    m_endModalResult = result;
    m_endModalPending = true;
    return S_OK;
}

void LRootWindow::RequestClose()
{
    // The cast gives null for an empty root as well as for one that does not implement the
    // interface, and both take the path below.
    if (auto* closer = dynamic_cast<IRootCloseHandler*>(m_rootControl.Get()))
    {
        // closer points into the root control, and Close may make the window drop it; this
        // reference keeps the object alive through the call.
        const RCPtr<LControl> held = m_rootControl;
        closer->Close(2);
        return;
    }
    if (m_services)
    {
        m_endModalResult = 0;
        m_endModalPending = true;
    }
}

bool LRootWindow::ProcessQueues(bool idle)
{
    // Whatever runs below may end the modal loop or close the window: this object stays until
    // the pass is over.
    const RCPtr<LRootWindow> self(this);
    // The count is read again each time round, so a key queued by a key handler is still handled
    // in this pass. Keys go before the notifications.
    while (m_keyQueue.GetCount() > 0)
    {
        RCPtr<LKeyParam> key;
        m_keyQueue.Dequeue(key);
        DispatchKey(key);
    }
    const bool more = Process(idle);
    // Tested after the notifications, so an EndModal called by one of their handlers takes effect
    // in this same pass.
    if (m_endModalPending && m_services)
    {
        // Cleared before the call, so that a pass started from inside EndModal does not end the
        // loop a second time.
        m_endModalPending = false;
        m_services.load()->EndModal(m_endModalResult);
    }
    return more;
}

VXRESULT LRootWindow::ReleaseInternalReferences()
{
    ReleaseClients();
    // Goes before the tree is destroyed: InvalidateRect and the other calls that controls may make
    // then find no window and leave it alone.
    m_services = nullptr;
    // Cleared ahead of Destroy, as in SetRootControl, so the window holds no reference into the
    // tree while it is taken apart.
    m_focusControl = m_lastFocusControl = m_hoverControl = m_captureControl = nullptr;
    m_dropTargetControl = m_toolTipControl = nullptr;
    // TakeRootControl also gives back the count held for the root's reference to this window,
    // which must be settled before the base class releases its own.
    if (const RCPtr<LControl> root = TakeRootControl())
        root->Destroy();
    Close();
    return LRefCountedObject::ReleaseInternalReferences();
}

} // namespace VX
