// Keyboard focus: the focus chain (one holder, every ancestor containing focus), taking focus
// by a press, by SetFocus and by Tab, Shift+Tab and Ctrl+Tab along the tab order, and the
// not-focusable flag kept in step with the sign of the TabStop.
//
// Base bodies for now: focus cannot be placed; the not-focusable flag and the TabStop sign
// are kept.

#include "framework/controlbase/LControl.h"

namespace VX
{

VXRESULT LControl::SetFocus(bool)
{
    return E_FAIL;
}

void LControl::SetNotFocusable(bool notFocusable)
{
    const std::int32_t tabStop = mLayout ? mLayout->TabStop : 0;
    const bool signAgrees = notFocusable ? tabStop < 0 : tabStop >= 0;
    if (mNotFocusable == notFocusable && signAgrees)
        return;
    mNotFocusable = notFocusable;
    if (mLayout && !signAgrees)
        mLayout->TabStop = tabStop == 0 ? -1 : -tabStop;
    if (mParent)
        mParent->mChildren.MarkChanged();
}

VXRESULT LControl::ActivateOnMouseDown(const ConstRCPtr<LControl>&)
{
    return S_OK;
}

void LControl::NavigateFocus(const ConstRCPtr<LKeyParam>&)
{
}

bool LControl::PropagateFocusUp(const ConstRCPtr<LControl>&)
{
    return true;
}

bool LControl::CanLoseFocus()
{
    return true;
}

bool LControl::HandleFocusLost()
{
    return false;
}

} // namespace VX
