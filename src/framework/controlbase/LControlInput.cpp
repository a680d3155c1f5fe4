// Input from the root window: pointer enter, move, press, release and leave, the turn of a
// press into a drag, capture loss, click dispatch by button, the wheel passed on to the
// controls below, keys with sibling keys, local and global hot keys, edit targets, file drops
// and the fitting of a top-level window to its control on resize.
//
// Base bodies for now: hover follows enter and leave, clicks dispatch by button, and nothing
// else is handled.

#include "framework/controlbase/LControl.h"

#include "framework/core/Exception.h"

namespace VX
{

bool LControl::IsVirtualKeyDown(std::uint32_t keyWord)
{
    return ((keyWord >> 16) & 0xFF) != 0 && (keyWord & 0x80000000u) == 0 && (keyWord & 0x20000000u) != 0;
}

std::int32_t LControl::HandleMouseEnter()
{
    mHover = true;
    UpdateConditions();
    return 0;
}

std::int32_t LControl::HandleMouseLeave()
{
    mHover = false;
    UpdateConditions();
    return 0;
}

std::int32_t LControl::HandleMouseMove(const ConstRCPtr<LPointWithModifiersParam>&)
{
    return 0;
}

VXRESULT LControl::HandleMouseDown(const ConstRCPtr<LMouseButtonParam>& param)
{
    return param ? 1 : E_INVALIDARG;
}

VXRESULT LControl::HandleMouseUp(const ConstRCPtr<LMouseButtonParam>& param)
{
    return param ? 1 : E_INVALIDARG;
}

std::int32_t LControl::HandleDragStart(std::int32_t, std::int32_t, std::int32_t)
{
    return 1;
}

std::int32_t LControl::HandleCaptureLost()
{
    if (!mHasCapture)
        return 1;
    mHasCapture = false;
    for (int b = 0; b < 3; ++b)
        mButtonDown[b] = mDragging[b] = false;
    UpdateConditions();
    mPressParam = nullptr;
    return 0;
}

void LControl::HandleKeyDown(const ConstRCPtr<LKeyParam>&)
{
}

std::int32_t LControl::HandleMouseWheel(const ConstRCPtr<LMouseWheelParam>& param)
{
    return param ? 1 : -1;
}

std::int32_t LControl::HandleMouseWheelHorizontal(const ConstRCPtr<LMouseWheelParam>& param)
{
    return HandleMouseWheel(param);
}

std::int32_t LControl::HandleResize(const Point&)
{
    UpdateLayout();
    return 0;
}

bool LControl::CanAcceptDroppedFiles(const StringArray& files)
{
    return mParent ? mParent->CanAcceptDroppedFiles(files) : false;
}

std::int32_t LControl::DropFiles(const StringArray& files)
{
    return mParent ? mParent->DropFiles(files) : 1;
}

bool LControl::IsEditTarget()
{
    return false;
}

RCPtr<LControl> LControl::GetEditTarget()
{
    if (IsEditTarget())
        return RCPtr<LControl>(this);
    return mParent ? mParent->GetEditTarget() : nullptr;
}

bool LControl::CanPerformEdit(std::int32_t)
{
    return false;
}

VXRESULT LControl::PerformEdit(std::int32_t)
{
    Throw<std::logic_error>("LControl::PerformEdit must be overridden", "VX::LControl::PerformEdit",
                            "vxframework\\include\\../ControlBase/Control", 591);
}

void LControl::OnLeftButtonDown(const ConstRCPtr<LMouseButtonParam>&) {}
void LControl::OnLeftButtonUp(const ConstRCPtr<LMouseButtonParam>&) {}
void LControl::OnMiddleButtonDown(const ConstRCPtr<LMouseButtonParam>&) {}
void LControl::OnMiddleButtonUp(const ConstRCPtr<LMouseButtonParam>&) {}
void LControl::OnRightButtonDown(const ConstRCPtr<LMouseButtonParam>&) {}
void LControl::OnRightButtonUp(const ConstRCPtr<LMouseButtonParam>&) {}
void LControl::OnMouseDragged(const ConstRCPtr<LPointWithModifiersParam>&) {}
void LControl::OnLeftClick(const ConstRCPtr<LMouseButtonParam>&) {}
void LControl::OnMiddleClick(const ConstRCPtr<LMouseButtonParam>&) {}
void LControl::OnRightClick(const ConstRCPtr<LMouseButtonParam>&) {}

std::int32_t LControl::OnMouseWheel(const ConstRCPtr<LMouseWheelParam>&)
{
    return 1;
}

std::int32_t LControl::OnMouseWheelHorizontal(const ConstRCPtr<LMouseWheelParam>&)
{
    return 1;
}

VXRESULT LControl::Click(const ConstRCPtr<LMouseButtonParam>& param)
{
    if (!param)
        return E_INVALIDARG;
    switch (param->Button)
    {
    case LMouseButtonParam::Left:
        return LeftClick(param);
    case LMouseButtonParam::Middle:
        return MiddleClick(param);
    case LMouseButtonParam::Right:
        return RightClick(param);
    default:
        return E_INVALIDARG;
    }
}

VXRESULT LControl::LeftClick(const ConstRCPtr<LMouseButtonParam>& param)
{
    if (!param)
        return E_INVALIDARG;
    OnLeftClick(param);
    Notify(L"NID_LEFT_CLICK", param);
    return S_OK;
}

VXRESULT LControl::MiddleClick(const ConstRCPtr<LMouseButtonParam>& param)
{
    if (!param)
        return E_INVALIDARG;
    OnMiddleClick(param);
    Notify(L"NID_MIDDLE_CLICK", param);
    return S_OK;
}

VXRESULT LControl::RightClick(const ConstRCPtr<LMouseButtonParam>& param)
{
    if (!param)
        return E_INVALIDARG;
    OnRightClick(param);
    Notify(L"NID_RIGHT_CLICK", param);
    return S_OK;
}

std::int32_t LControl::OnKeyDown(const ConstRCPtr<LKeyParam>&)
{
    return 1;
}

std::int32_t LControl::SendSiblingKey(const ConstRCPtr<LKeyParam>&)
{
    return 1;
}

std::int32_t LControl::HandleHotKey(const ConstRCPtr<LKeyParam>&)
{
    return 1;
}

void LControl::SortChildrenByPosition(const ConstRCPtr<LKeyParam>&,
                                      const std::vector<RCPtr<LNotificationReceiver>>& clients,
                                      std::vector<std::int32_t>& order)
{
    order.clear();
    for (std::size_t i = 0; i < clients.size(); ++i)
        order.push_back(static_cast<std::int32_t>(i));
}

VXRESULT LControl::OnLocalHotKey(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&)
{
    return S_OK;
}

} // namespace VX
