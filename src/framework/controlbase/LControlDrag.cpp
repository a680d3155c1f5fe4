// Dragging and work over time: the drag modes (move with drop targets, move or resize inside
// a range with auto-scrolling, drag-scrolling with momentum), timed scrolling per axis, grow,
// shrink and move animations, the hand-over of a held press to a child, idle requests with
// their "NID_IDLE" registration, and the destruction of queued controls.
//
// Base bodies for now: drag mode and threshold are stored, idle requests are counted, queued
// controls are destroyed; nothing moves.

#include "framework/controlbase/LControl.h"

#include "framework/render/ApplicationServices.h"

namespace VX
{

VXRESULT LControl::SetDragMode(std::int32_t mode, std::int32_t axes)
{
    mDragMode = mode;
    mDragAxes = axes;
    return S_OK;
}

VXRESULT LControl::SetDragThreshold(std::int32_t pixels)
{
    if (pixels < 0)
        return E_INVALIDARG;
    mDragThreshold = pixels;
    return S_OK;
}

void LControl::BeginDrag() {}
void LControl::RebaseDrag() {}
void LControl::DragTo(const ConstRCPtr<LPointWithModifiersParam>&) {}
void LControl::OnDragMoved(const ConstRCPtr<LPointWithModifiersParam>&) {}
void LControl::EndDrag() {}
void LControl::GetDragRange(RectT<double>&) {}
void LControl::OnDragEnter(const ConstRCPtr<LControl>&) {}
void LControl::OnDragOver(const ConstRCPtr<LControl>&, const Point&) {}
void LControl::OnDragLeave(const ConstRCPtr<LControl>&) {}
void LControl::OnIdle() {}

bool LControl::IsDropTarget(const ConstRCPtr<LControl>&)
{
    return false;
}

std::int32_t LControl::GetDropFlags(const ConstRCPtr<LControl>&)
{
    return 0;
}

VXRESULT LControl::Drop(const ConstRCPtr<LControl>&)
{
    return E_FAIL;
}

VXRESULT LControl::RequestIdle()
{
    ++mIdleRequests;
    return S_OK;
}

VXRESULT LControl::ReleaseIdle()
{
    if (mIdleRequests > 0)
        --mIdleRequests;
    return S_OK;
}

VXRESULT LControl::DestroyPendingControls()
{
    if (mPendingDestroy.GetCount() == 0)
        return S_OK;
    while (mPendingDestroy.GetCount() > 0)
    {
        RCPtr<LControl> control;
        mPendingDestroy.RemoveItem(0, control);
        if (control)
            control->Destroy();
    }
    ReleaseIdle();
    return S_OK;
}

VXRESULT LControl::StartAxisScroll(std::int32_t axis, double speed, double highest, double lowest,
                                   const ConstRCPtr<LControl>& control)
{
    if (axis < 0 || axis > 1)
        return E_INVALIDARG;
    AxisScroll& scroll = mAxisScroll[axis];
    scroll.speed = speed;
    scroll.highest = highest;
    scroll.lowest = lowest;
    scroll.control = control;
    if (!scroll.active)
    {
        scroll.active = true;
        scroll.startTime = AppServices::GetSecondsSinceStart();
        RequestIdle();
    }
    return S_OK;
}

VXRESULT LControl::StopAxisScroll(std::int32_t axis)
{
    if (axis < 0 || axis > 1)
        return E_INVALIDARG;
    AxisScroll& scroll = mAxisScroll[axis];
    scroll.control = nullptr;
    if (!scroll.active)
        return 1;
    scroll.active = false;
    mDragTimes.momentum[axis] = false;
    ReleaseIdle();
    return S_OK;
}

VXRESULT LControl::OnIdleNotification(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&)
{
    if (mIdleSuspended)
        return S_OK;
    DestroyPendingControls();
    OnIdle();
    return S_OK;
}

} // namespace VX
