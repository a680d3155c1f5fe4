// Dragging and work over time: the drag modes (move with drop targets, move or resize inside
// a range with auto-scrolling, drag-scrolling with momentum), timed scrolling per axis, grow,
// shrink and move animations, the hand-over of a held press to a child, idle requests with
// their "NID_IDLE" registration, and the destruction of queued controls.
//
// Everything that runs over time advances by the application clock's elapsed time, never by
// the number of idle ticks, so its speed does not depend on how often idle runs.

#include "framework/controlbase/LControl.h"

#include "framework/controlbase/LRootWindow.h"
#include "framework/controlbase/detail/ChildSnapshot.h"
#include "framework/controlbase/detail/LayoutMath.h"
#include "framework/render/ApplicationServices.h"

#include <algorithm>
#include <cmath>

namespace VX
{

using Platform::ClampToWholeRange;
using Platform::RoundToInteger;
using Platform::RoundToWhole;

namespace
{

// Both values are in layout units. Each unit of depth into the zone adds 15 units per second.
constexpr double kAutoScrollZone = 30.0;
constexpr double kAutoScrollStep = 15.0;

// The application's cursor of that name on the control's window.
void SetNamedCursor(const LControl& control, const wchar_t* name)
{
    const RCPtr<LRootWindow> root = control.GetRootWindowRef();
    if (!root)
        return;
    root->SetCursor(RootWindowApplication::Get().GetCursor(String(name)));
}

// Units per second for a pointer that reached depth units into the zone along an edge.
double AutoScrollSpeed(double depth)
{
    // The added 1 gives a pointer that just touches the zone a speed of 15 instead of 0. A depth
    // of 10 gives (10 + 1) * 15 = 165 units per second. Depth has no upper bound here, so a
    // pointer dragged past the edge scrolls faster still.
    return (depth + 1.0) * kAutoScrollStep;
}

// The control's window position, whole pixels.
Point WindowOrigin(const LControl& control)
{
    const RectT<double> rect = control.GetRootRect();
    return Point(RoundToInteger(rect.x), RoundToInteger(rect.y));
}

// An empty range leaves the value as it came and returns false. The test has to come first,
// because std::clamp is undefined when low is greater than high.
bool ClampInto(double& value, double low, double high)
{
    if (low > high)
        return false;
    value = std::clamp(value, low, high);
    return true;
}

// Per axis whether a drag asks for timed scrolling, and how fast.
struct AutoScroll
{
    bool marked[2] = {false, false};
    // The sign gives the direction: positive moves the scroll offset towards its high limit,
    // negative towards the low one. The value is read only for a marked axis.
    double speed[2] = {0.0, 0.0};
};

// Scrolls the axes marked and stops the others; the dragged control follows the content.
void DriveAxisScroll(LControl& scrolled, const AutoScroll& scroll, const ConstRCPtr<LControl>& dragged)
{
    RectT<double> limits;
    scrolled.GetScrollLimits(limits);
    const double low[2] = {limits.x, limits.y};
    const double high[2] = {limits.x + limits.width, limits.y + limits.height};
    for (std::int32_t axis = 0; axis < 2; ++axis)
    {
        // StartAxisScroll takes the highest offset before the lowest. It is called again for each
        // drag event while the pointer stays in the zone, and then just updates the scroll already
        // running.
        if (scroll.marked[axis])
            scrolled.StartAxisScroll(axis, scroll.speed[axis], high[axis], low[axis], dragged);
        else
            scrolled.StopAxisScroll(axis);
    }
}

} // namespace

// Mode 1 moves with drop targets, 2 and 3 move inside the parent's range, 4 and 5 resize inside
// it, 6 scrolls the content, and 0 begins no drag. Modes 3 and 5 also scroll the parent. The
// meaning of axes depends on the mode: moving and scrolling use 0x1 for X and 0x2 for Y, resizing
// uses 0x4 right, 0x8 left, 0x10 top and 0x20 bottom. Neither value is checked here.
VXRESULT LControl::SetDragMode(std::int32_t mode, std::int32_t axes)
{
    mDragMode = mode;
    mDragAxes = axes;
    return S_OK;
}

// A negative threshold is refused and the earlier one stays in force.
VXRESULT LControl::SetDragThreshold(std::int32_t pixels)
{
    if (pixels < 0)
        return E_INVALIDARG;
    mDragThreshold = pixels;
    return S_OK;
}

// Records the size, position, parent scroll and layout values that the whole drag is measured
// against. PlaceDragged adds the total move to these values rather than to the last placement, so
// rounding and clamping of single events do not add up.
void LControl::BeginDrag()
{
    if (!mDragging[0])
        return;
    const RCPtr<LControl> self(this);
    DragStart& start = GetDragStart();
    start.size = mSize;
    start.position = mPosition;
    start.parentScroll = mParent ? mParent->mScrollOffset : PointT<double>();
    if (mDragMode == 1 && mLayout)
    {
        mDropTarget = nullptr;
        // True means the control was already unclipped, so EndDrag must not clip it again. Slots 1
        // and 2 note in the same way which axes were docked before the drag.
        start.saved[0] = !mLayout->ClipToParent;
        SetClipToParent(false);
        const double scroll[2] = {start.parentScroll.x, start.parentScroll.y};
        const double position[2] = {mPosition.x, mPosition.y};
        for (std::int32_t axis = 0; axis < 2 && mLayout; ++axis)
        {
            start.saved[1 + axis] = mLayout->Position[axis].IsDocked;
            if (start.saved[1 + axis])
                continue;
            // Docked, the control stays where the pointer puts it while its parent scrolls.
            AxisPosition docked = mLayout->Position[axis];
            docked.IsDocked = true;
            // A docked position does not include the parent's scroll offset, so it is taken out
            // here and put back in EndDrag. At position 250 with the parent scrolled by 100, the
            // docked value is 150 and the control stays where it was on screen.
            docked.Absolute = position[axis] - scroll[axis];
            SetPositionSpec(axis, docked, AxisSize(mLayout->Size[axis]));
        }
    }
    // Taken after the docking above, because PlaceDragged needs start values in the same form as
    // the layout it writes to. Slots 0 and 1 are the positions, 2 and 3 the sizes.
    if (mLayout)
    {
        start.placement[0] = mLayout->Position[0].Absolute;
        start.placement[1] = mLayout->Position[1].Absolute;
        start.placement[2] = mLayout->Size[0].Absolute;
        start.placement[3] = mLayout->Size[1].Absolute;
    }
}

// Makes the present placement the new start of a running drag. The reference point moves on by the
// offset already applied: with a reference of 100 and an offset of 40 it becomes 140, so a pointer
// at 145 yields a move of 5, not 45. The saved clipping and docking flags stay untouched, so
// EndDrag still restores the state from before the drag.
void LControl::RebaseDrag()
{
    DragStart& start = GetDragStart();
    mPointerPos = mPointerPos + mDragOffset;
    start.size = mSize;
    start.position = mPosition;
    start.parentScroll = mParent ? mParent->mScrollOffset : PointT<double>();
    if (mLayout)
    {
        start.placement[0] = mLayout->Position[0].Absolute;
        start.placement[1] = mLayout->Position[1].Absolute;
        start.placement[2] = mLayout->Size[0].Absolute;
        start.placement[3] = mLayout->Size[1].Absolute;
    }
}

// The point in param is relative to the control's current corner. One call places the control or
// scrolls its content according to the mode, then tells OnDragMoved. mDragMoving is set for that
// whole time, and self keeps the control alive through the callbacks.
void LControl::DragTo(const ConstRCPtr<LPointWithModifiersParam>& param)
{
    if (!param)
        return;
    const RCPtr<LControl> self(this);
    mDragMoving = true;
    const PointT<double> point(ClampToWholeRange(param->X), ClampToWholeRange(param->Y));
    // The total move since the drag began, not the step since the last event. Adding mPosition
    // cancels the control's own motion: position 50 with point 30 gives 80, and once the control
    // has followed by 10, position 60 with point 20 still gives 80.
    const PointT<double> move = mPosition + point - mPointerPos;
    if (mDragMode == 1)
    {
        // The pointer in the window, from where the control stood when the event was made.
        const Point origin = WindowOrigin(*this);
        // The sum is formed in 64 bits and then saturated, so a large coordinate cannot overflow.
        // It must be computed before the control is placed, since param refers to the corner as it
        // was until then.
        DragToDropTarget(move, Point(SaturateToInteger(std::int64_t(origin.x) + param->X),
                                     SaturateToInteger(std::int64_t(origin.y) + param->Y)));
    }
    else if (mDragMode >= 2 && mDragMode <= 5)
        DragInsideRange(move, point);
    else if (mDragMode == 6)
        DragScrollContent(move);
    OnDragMoved(param);
    mDragMoving = false;
}

// Places the control first, then looks for the target under the pointer, reports leave and enter
// if the target changed, reports the drag over it, and finally sets the target's edge scrolling.
void LControl::DragToDropTarget(const PointT<double>& move, const Point& windowPoint)
{
    const RCPtr<LControl> self(this);
    PlaceDragged(move);
    RCPtr<LControl> target;
    if (const RCPtr<LRootWindow> root = GetRootWindowRef())
    {
        const bool before = mHitTestExcluded;
        // Without this the search would find the dragged control itself, which lies under the
        // pointer. Its children can still be hit; FindDropTarget climbs from such a child and then
        // searches again with the whole subtree excluded. The earlier value is put back so that an
        // exclusion set elsewhere survives.
        mHitTestExcluded = true;
        Point local;
        const RCPtr<LControl> under = root->FindControlAt(windowPoint, local, false);
        mHitTestExcluded = before;
        if (under)
            target = under->FindDropTarget(self, windowPoint);
    }
    if (target.Get() != mDropTarget.Get())
    {
        if (const RCPtr<LControl> old = mDropTarget)
        {
            // The old target's timed scroll runs from its own idle ticks and would go on after the
            // pointer has left. mDropTarget is cleared before OnDragLeave, so code called from
            // there no longer sees the old target.
            old->StopAxisScroll(0);
            old->StopAxisScroll(1);
            mDropTarget = nullptr;
            old->OnDragLeave(self);
        }
        if (target)
        {
            // Set before OnDragEnter, so a callback that looks at the dragged control finds the
            // new target in place.
            mDropTarget = target;
            SetNamedCursor(*this, L"UI_CURSOR_DROP_MOVE");
            target->OnDragEnter(self);
        }
    }
    if (!target)
    {
        SetNamedCursor(*this, L"UI_CURSOR_NO_DROP");
        return;
    }
    target->OnDragOver(self, windowPoint);
    // The target scrolls while the pointer is in the zone along an edge it allows.
    const std::int32_t flags = target->GetDropFlags(self);
    const Point at = WindowOrigin(*target);
    const double inside[2] = {double(windowPoint.x) - at.x, double(windowPoint.y) - at.y};
    const double extent[2] = {target->mSize.x, target->mSize.y};
    // Index 0 is X and 1 is Y: far is right or bottom, near is left or top. They are the same bits
    // that name the edges in mDragAxes for resizing.
    const std::int32_t farBit[2] = {0x4, 0x20};
    const std::int32_t nearBit[2] = {0x8, 0x10};
    AutoScroll scroll;
    for (int axis = 0; axis < 2; ++axis)
    {
        // With an extent of 200 the far zone starts at 170, so a pointer at 180 has depth 10 and
        // scrolls at 165. A pointer at 5 has depth 25 in the near zone and scrolls at -390. Where
        // a small target's zones overlap, the far edge wins if its bit is set.
        if ((flags & farBit[axis]) && inside[axis] > extent[axis] - kAutoScrollZone)
        {
            scroll.marked[axis] = true;
            scroll.speed[axis] = AutoScrollSpeed(inside[axis] - (extent[axis] - kAutoScrollZone));
        }
        else if ((flags & nearBit[axis]) && inside[axis] < kAutoScrollZone)
        {
            scroll.marked[axis] = true;
            scroll.speed[axis] = -AutoScrollSpeed(kAutoScrollZone - inside[axis]);
        }
    }
    // Passing the dragged control lets each idle scroll step replay DragTo on it, so it stays
    // under a pointer that is held still.
    DriveAxisScroll(*target, scroll, self);
}

// Moves or resizes within the range the parent allows. The move is clamped, but edge scrolling
// goes by the real pointer, so the parent scrolls on even when the control has reached its limit.
void LControl::DragInsideRange(PointT<double> move, const PointT<double>& point)
{
    const RCPtr<LControl> self(this);
    const RCPtr<LControl> parent = mParent;
    move = ClampToDragRange(move);
    // Modes 3 and 5 scroll the parent while the pointer is in the zone along its visible edges.
    const bool scrollsParent = (mDragMode == 3 || mDragMode == 5) && parent;
    AutoScroll scroll;
    if (scrollsParent)
    {
        RectT<double> visible;
        parent->GetVisibleClientRect(visible);
        // The pointer relative to the visible part of the parent. It has to be worked out before
        // PlaceDragged, because point is measured from the corner that mPosition holds now.
        const double pointer[2] = {mPosition.x + point.x - visible.x, mPosition.y + point.y - visible.y};
        const double extent[2] = {visible.width, visible.height};
        // An axis may scroll the parent if the drag can move the control along it or resize one of
        // its two edges there.
        const std::int32_t allowed[2] = {0x1 | 0x4 | 0x8, 0x2 | 0x10 | 0x20};
        for (int axis = 0; axis < 2; ++axis)
        {
            if (!(mDragAxes & allowed[axis]))
                continue;
            // The middle decides which edge counts, so overlapping zones never compete. In an
            // extent of 40, a pointer at 25 has depth 15 at the far edge and one at 15 has depth
            // 15 at the near edge.
            if (pointer[axis] > extent[axis] / 2.0)
            {
                const double depth = pointer[axis] - (extent[axis] - kAutoScrollZone);
                if (depth > 0.0)
                {
                    scroll.marked[axis] = true;
                    scroll.speed[axis] = AutoScrollSpeed(depth);
                }
            }
            else if (pointer[axis] < kAutoScrollZone)
            {
                scroll.marked[axis] = true;
                scroll.speed[axis] = -AutoScrollSpeed(kAutoScrollZone - pointer[axis]);
            }
        }
    }
    // The clamped total is kept for RebaseDrag, which moves the reference point on by it.
    mDragOffset = move;
    PlaceDragged(move);
    if (scrollsParent)
        DriveAxisScroll(*parent, scroll, self);
}

// Scrolls the control's own content by the change in the clamped move since the last event, and
// keeps a speed for each axis in units per second.
void LControl::DragScrollContent(PointT<double> move)
{
    move = ClampToDragRange(move);
    // Event times are in milliseconds, speeds in units per second.
    const double elapsed = (mMoveTime - mLastDragUpdate) / 1000.0;
    // Two events of the same moment give no speed; the offset waits for the next.
    if (elapsed <= 0.0)
        return;
    const PointT<double> previous = mDragOffset;
    mDragOffset = move;
    RectT<double> limits;
    GetScrollLimits(limits);
    const double increment[2] = {move.x - previous.x, move.y - previous.y};
    double* speed[2] = {&mDragTimes.speed.x, &mDragTimes.speed.y};
    PointT<double> offset = mScrollOffset;
    double* target[2] = {&offset.x, &offset.y};
    const double low[2] = {limits.x, limits.y};
    const double high[2] = {limits.x + limits.width, limits.y + limits.height};
    bool scrolled = false;
    for (int axis = 0; axis < 2; ++axis)
    {
        // A speed of 400 followed by a measured 600 gives 500. After a gap of 0.2 seconds or more,
        // or from a speed of 0, the measured value is taken as it is. The speed is kept for both
        // axes, even one that mDragAxes does not let scroll.
        const double measured = increment[axis] / elapsed;
        // Moves in quick succession average out the jitter of single events.
        *speed[axis] = (*speed[axis] != 0.0 && elapsed < 0.2) ? 0.5 * measured + 0.5 * *speed[axis] : measured;
        if ((mDragAxes & (1 << axis)) && increment[axis] != 0.0)
        {
            *target[axis] = std::clamp(*target[axis] + increment[axis], low[axis], std::max(low[axis], high[axis]));
            scrolled = true;
        }
    }
    if (scrolled)
        SetScrollOffset(offset);
}

// Limits a total move so that the result stays in the parent's drag range. With start 20, size 100
// and range 0 to 300, moving allows -20 to 180, the far edge -99 to 180 and the near edge -20 to
// 99. Resizing thus never goes below a size of 1.
PointT<double> LControl::ClampToDragRange(const PointT<double>& move)
{
    // The range used when there is no parent or its GetDragRange leaves the rectangle alone, as
    // the base version does.
    RectT<double> range(-CoordinateLimit, -CoordinateLimit, 2.0 * CoordinateLimit, 2.0 * CoordinateLimit);
    if (const RCPtr<LControl> parent = mParent)
        parent->GetDragRange(range);
    const double low[2] = {range.x, range.y};
    const double high[2] = {range.x + range.width, range.y + range.height};
    const double start[2] = {GetDragStart().position.x, GetDragStart().position.y};
    const double size[2] = {GetDragStart().size.x, GetDragStart().size.y};
    double delta[2] = {move.x, move.y};
    for (int axis = 0; axis < 2; ++axis)
    {
        if (mDragMode == 4 || mDragMode == 5)
        {
            // Bits 2/3 right and left edge on X, 5/4 bottom and top edge on Y.
            const bool farEdge = mDragAxes & (axis == 0 ? 0x4 : 0x20);
            const bool nearEdge = mDragAxes & (axis == 0 ? 0x8 : 0x10);
            if (farEdge)
                ClampInto(delta[axis], 1.0 - size[axis], high[axis] - start[axis] - size[axis]);
            if (nearEdge)
                ClampInto(delta[axis], low[axis] - start[axis], size[axis] - 1.0);
        }
        else
            ClampInto(delta[axis], low[axis] - start[axis], high[axis] - start[axis] - size[axis]);
    }
    return PointT<double>(delta[0], delta[1]);
}

// Writes the start values plus the total move into the layout. Without a layout nothing is placed.
void LControl::PlaceDragged(const PointT<double>& move)
{
    if (!mLayout)
        return;
    const RCPtr<LControl> parent = mParent;
    const PointT<double> scrolled = parent ? parent->mScrollOffset - GetDragStart().parentScroll : PointT<double>();
    const double delta[2] = {move.x, move.y};
    const double scrollChange[2] = {scrolled.x, scrolled.y};
    AxisPosition position[2] = {mLayout->Position[0], mLayout->Position[1]};
    AxisSize size[2] = {mLayout->Size[0], mLayout->Size[1]};
    bool changed = false;
    for (int axis = 0; axis < 2; ++axis)
    {
        // When the parent scrolls, a docked control's position in the content changes though its
        // docked value must not. With a start value of 150, a parent scrolled on by 40 and a still
        // pointer, the move is 40 and the result 150 + 40 - 40 = 150.
        const double placed =
            GetDragStart().placement[axis] + delta[axis] - (position[axis].IsDocked ? scrollChange[axis] : 0.0);
        if (mDragMode <= 3)
        {
            if (mDragAxes & (1 << axis))
            {
                position[axis].Absolute = placed;
                changed = true;
            }
            continue;
        }
        const bool farEdge = mDragAxes & (axis == 0 ? 0x4 : 0x20);
        const bool nearEdge = mDragAxes & (axis == 0 ? 0x8 : 0x10);
        if (farEdge)
        {
            size[axis].Absolute = GetDragStart().placement[2 + axis] + delta[axis];
            changed = true;
        }
        if (nearEdge)
        {
            position[axis].Absolute = placed;
            // The size gives up what the position gains, so the opposite edge stays put: start 20,
            // size 100 and a move of 30 give position 50 and size 70, with the far edge still at
            // 120.
            size[axis].Absolute = GetDragStart().placement[2 + axis] - delta[axis];
            changed = true;
        }
    }
    if (changed)
        SetPlacement(position[0], size[0], position[1], size[1]);
}

// UpdateConditions calls this before it tells anyone that dragging ended. Mode 1 undoes the
// docking and unclipping of BeginDrag and then drops; the other modes just stop the parent's
// scrolling.
void LControl::EndDrag()
{
    const RCPtr<LControl> self(this);
    if (mDragMode != 1)
    {
        if (const RCPtr<LControl> parent = mParent)
        {
            parent->StopAxisScroll(0);
            parent->StopAxisScroll(1);
        }
        return;
    }
    SetNamedCursor(*this, L"UI_CURSOR_ARROW");
    if (!GetDragStart().saved[0])
        SetClipToParent(true);
    const PointT<double> scroll = mParent ? mParent->mScrollOffset : PointT<double>();
    const double scrollAxis[2] = {scroll.x, scroll.y};
    for (std::int32_t axis = 0; axis < 2 && mLayout; ++axis)
    {
        if (GetDragStart().saved[1 + axis])
            continue;
        AxisPosition undocked = mLayout->Position[axis];
        undocked.IsDocked = false;
        // Uses the parent's scroll offset of now, not that of the start, so the control stays
        // where it was let go. A docked 150 under a scroll of 140 becomes 290.
        undocked.Absolute += scrollAxis[axis];
        SetPositionSpec(axis, undocked, AxisSize(mLayout->Size[axis]));
    }
    if (const RCPtr<LControl> target = mDropTarget)
    {
        target->StopAxisScroll(0);
        target->StopAxisScroll(1);
        // The result of Drop is not looked at: OnDragLeave follows even a refused drop, so enter
        // and leave stay paired. mDropTarget still names the target during both calls.
        target->Drop(self);
        target->OnDragLeave(self);
        mDropTarget = nullptr;
    }
}

void LControl::OnDragMoved(const ConstRCPtr<LPointWithModifiersParam>&) {}
// Leaves the caller's rectangle as it is, which keeps the wide default range of ClampToDragRange.
void LControl::GetDragRange(RectT<double>&) {}
void LControl::OnDragEnter(const ConstRCPtr<LControl>&) {}
void LControl::OnDragOver(const ConstRCPtr<LControl>&, const Point&) {}
void LControl::OnDragLeave(const ConstRCPtr<LControl>&) {}
void LControl::OnIdle() {}

bool LControl::IsDropTarget(const ConstRCPtr<LControl>&)
{
    // A refusal makes FindDropTarget go on to the parent, or to what lies under a floating
    // control.
    return false;
}

std::int32_t LControl::GetDropFlags(const ConstRCPtr<LControl>&)
{
    // No edge bits, so a target does not scroll by itself unless it overrides this.
    return 0;
}

VXRESULT LControl::Drop(const ConstRCPtr<LControl>&)
{
    return E_FAIL;
}

// Requests are counted, and just the first one registers for idle ticks. Each needs one matching
// ReleaseIdle.
VXRESULT LControl::RequestIdle()
{
    if (++mIdleRequests != 1)
        return S_OK;
    const RCPtr<LRootWindow> root = GetRootWindowRef();
    if (!root || !mNotificationHandler)
        return S_OK; // registered once the tree has a window
    const VXRESULT result = mNotificationHandler->AddNotificationHandler(
        &LControl::OnIdleNotification, 0, ConstRCPtr<LNotificationDistributor>(root.Get()), L"NID_IDLE");
    if (VX_FAILED(result))
        mIdleRequests = 0;
    return result;
}

VXRESULT LControl::ReleaseIdle()
{
    // Nothing held, nothing to give back: an unbalanced release cannot make the count negative.
    if (mIdleRequests <= 0)
        return S_OK;
    if (--mIdleRequests != 0)
        return S_OK;
    const RCPtr<LRootWindow> root = GetRootWindowRef();
    if (!root || !mNotificationHandler)
        return S_OK;
    const ConstRCPtr<LNotificationDistributor> sender(root.Get());
    // A request made without a window was counted but not registered, so there may be no handler
    // to remove.
    if (!mNotificationHandler->HasHandler(sender.Get(), L"NID_IDLE"))
        return S_OK;
    const VXRESULT result = mNotificationHandler->RemoveNotificationHandler(sender, L"NID_IDLE");
    return VX_FAILED(result) ? E_FAIL : result;
}

// Takes the subtree off this window's idle ticks. The counts are not touched, because the requests
// themselves are still held and will be released by their owners.
void LControl::LeaveIdleTicks(LRootWindow& root)
{
    if (mIdleRequests > 0 && mNotificationHandler && mNotificationHandler->HasHandler(&root, L"NID_IDLE"))
        mNotificationHandler->RemoveNotificationHandler(ConstRCPtr<LNotificationDistributor>(&root), L"NID_IDLE");
    for (const RCPtr<LControl>& child : SnapshotChildren())
        child->LeaveIdleTicks(root);
}

VXRESULT LControl::DestroyPendingControls()
{
    // An empty queue holds no idle request, so leaving here also keeps ReleaseIdle from giving
    // back someone else's.
    if (mPendingDestroy.GetCount() == 0)
        return S_OK;
    const RCPtr<LControl> self(this);
    // Destroy may queue more controls; they wait for the next pass.
    std::vector<RCPtr<LControl>> batch;
    // The queue is emptied before anything is destroyed, so Destroy can add to it without
    // disturbing this loop. The batch holds the references meanwhile.
    while (mPendingDestroy.GetCount() > 0)
    {
        RCPtr<LControl> control;
        mPendingDestroy.RemoveItem(0, control);
        batch.push_back(control);
    }
    for (const RCPtr<LControl>& control : batch)
        if (control)
            control->Destroy();
    // The request made when the queue filled; a queue filled again meanwhile made its own.
    ReleaseIdle();
    return S_OK;
}

// Starts timed scrolling of one axis, or changes the speed, limits and followed control of one
// that is running. The speed is in units per second.
VXRESULT LControl::StartAxisScroll(std::int32_t axis, double speed, double highest, double lowest,
                                   const ConstRCPtr<LControl>& control)
{
    if (axis < 0 || axis > 1)
        return E_INVALIDARG;
    AxisScroll& scroll = GetAxisScroll(axis);
    scroll.speed = speed;
    scroll.highest = highest;
    scroll.lowest = lowest;
    scroll.control = control;
    // An active scroll holds exactly one idle request, given back by StopAxisScroll. The start
    // time is set just once too: resetting it at each drag event would throw away the time elapsed
    // since the last tick.
    if (!scroll.active)
    {
        scroll.active = true;
        scroll.startTime = AppServices::GetSecondsSinceStart();
        RequestIdle();
    }
    return S_OK;
}

// Returns 1 rather than S_OK when nothing was running, so callers can stop an axis without asking
// first. The followed control is let go even then.
VXRESULT LControl::StopAxisScroll(std::int32_t axis)
{
    if (axis < 0 || axis > 1)
        return E_INVALIDARG;
    if (!mAxisScroll)
        return 1;
    AxisScroll& scroll = mAxisScroll[axis];
    scroll.control = nullptr;
    if (!scroll.active)
        return 1;
    scroll.active = false;
    mDragTimes.momentum[axis] = false;
    ReleaseIdle();
    return S_OK;
}

// One tick: scrolling and size animations per axis, the move animation, the hand-over of a held
// press, queued destruction, then OnIdle. Callbacks along the way can stop or change any of it, so
// state is read again after them, and self keeps the control alive to the end.
VXRESULT LControl::OnIdleNotification(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&)
{
    if (mIdleSuspended)
        return S_OK;
    const RCPtr<LControl> self(this);
    const double seconds = AppServices::GetSecondsSinceStart();
    const std::int32_t now = AppServices::GetTimeMs();

    for (std::int32_t axis = 0; axis < 2; ++axis)
    {
        if (IsAxisScrolling(axis))
        {
            AxisScroll& scroll = mAxisScroll[axis];
            const double elapsed = seconds - scroll.startTime;
            scroll.startTime = seconds;
            // Speed times elapsed time: 150 units per second over 0.1 seconds is a step of 15.
            const double step = RoundToWhole(scroll.speed * elapsed);
            if (step != 0.0)
            {
                PointT<double> offset = mScrollOffset;
                double& moved = axis == 0 ? offset.x : offset.y;
                moved = std::clamp(moved + step, scroll.lowest, std::max(scroll.lowest, scroll.highest));
                SetScrollOffset(offset);
                // Read again from the member, because SetScrollOffset may have stopped the axis
                // and cleared it. The local reference is needed since DragTo can stop this scroll
                // and drop the stored one.
                if (const RCPtr<LControl> driven = mAxisScroll[axis].control)
                {
                    // The dragged control follows the content that moved under the pointer.
                    if (const RCPtr<LRootWindow> root = driven->GetRootWindowRef())
                    {
                        // DragTo expects a point relative to the control's corner, which the
                        // scroll may just have moved, so both pointer and corner are fetched
                        // afresh.
                        const Point pointer = root->GetCursorPosition();
                        const Point origin = WindowOrigin(*driven);
                        driven->DragTo(LPointWithModifiersParam::Create(
                            Point(SaturateToInteger(std::int64_t(pointer.x) - origin.x),
                                  SaturateToInteger(std::int64_t(pointer.y) - origin.y)),
                            0, 0));
                    }
                }
            }
            // DragTo above may have ended the scroll, so active is tested again.
            if (mAxisScroll[axis].active && mDragTimes.momentum[axis] && now - mDragTimes.releaseMs > 1000)
            {
                // Momentum slows down once it has run at full speed for a second.
                const double slower = RoundToWhole(mMomentumDeceleration * elapsed);
                // The size of the speed shrinks and its sign is kept. If 100 is due, -300 becomes
                // -200, while a speed of 80 would fall below zero and ends the scroll.
                const double magnitude = std::fabs(mAxisScroll[axis].speed) - slower;
                if (magnitude <= 0.0)
                    StopAxisScroll(axis);
                else
                    mAxisScroll[axis].speed = std::copysign(magnitude, mAxisScroll[axis].speed);
            }
        }

        for (AxisAnimation* animation : {&mGrowAnimation[axis], &mShrinkAnimation[axis]})
        {
            if (!animation->active || !mLayout)
                continue;
            // Both animations change the size by one unit per millisecond: after 16 ms a size of
            // 100 is 116 growing or 84 shrinking, the latter never below 0. No end size is tested
            // here; the animation runs until UpdateLayout returns 1, and then gives back its idle
            // request.
            const std::int32_t ms = now - animation->lastMs;
            animation->lastMs = now;
            AxisSize size = mLayout->Size[axis];
            if (animation == &mGrowAnimation[axis])
                size.Absolute += ms;
            else
                size.Absolute = std::max(0.0, size.Absolute - ms);
            mLayout->Size[axis] = size;
            if (UpdateLayout() == 1)
            {
                animation->active = false;
                ReleaseIdle();
            }
        }
    }

    if (mMoveAnimation.active && mLayout)
    {
        const double ms = now - mMoveAnimation.lastMs;
        mMoveAnimation.lastMs = now;
        const double target[2] = {mMoveAnimation.target.x, mMoveAnimation.target.y};
        double reached[2];
        for (int axis = 0; axis < 2; ++axis)
        {
            const double current = mLayout->Position[axis].Absolute;
            // Each axis moves one unit per millisecond and stops exactly at its target: from 90
            // towards 100, 16 ms give 100, not 106. The axes run independently, so the shorter way
            // is finished first.
            reached[axis] = current < target[axis] ? std::min(target[axis], current + ms)
                                                   : std::max(target[axis], current - ms);
            mLayout->Position[axis].Absolute = reached[axis];
        }
        mMoveAnimation.reached = PointT<double>(reached[0], reached[1]);
        if (UpdateLayout() == 1)
        {
            mMoveAnimation.active = false;
            ReleaseIdle();
        }
    }

    // ControlFromPoint noted the child under the press instead of returning it. If the button is
    // still down after 100 ms, the press goes to that child.
    if (mButtonDown[0] && mPressForwardPending && now - mDragTimes.pressMs > 100 && mPressTarget && mPressParam)
    {
        // Child and press are held locally, and the new event is built with the point in the
        // child's coordinates, before HandleCaptureLost can change the members. Clearing
        // mPressTarget keeps a later tick from handing the press over twice.
        const RCPtr<LControl> child = mPressTarget;
        const RCPtr<LMouseButtonParam> press = mPressParam;
        mPressTarget = nullptr;
        const RCPtr<LMouseButtonParam> handed = LMouseButtonParam::Create(
            press->Button, mPressTargetPoint, press->Modifiers, press->DoubleClick, press->Buttons, press->PointerIndex);
        // Giving up the capture ends the press here and gives its idle tick back.
        static_cast<UITarget*>(this)->HandleCaptureLost();
        // The child becomes the hovered control before it receives the press, the order in which a
        // real pointer would reach it.
        if (const RCPtr<LRootWindow> root = GetRootWindowRef())
            root->SetHoverControl(child);
        static_cast<UITarget*>(child.Get())->HandleMouseDown(handed);
    }

    DestroyPendingControls();
    OnIdle();
    return S_OK;
}


} // namespace VX
