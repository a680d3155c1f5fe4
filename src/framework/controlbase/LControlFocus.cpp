// Keyboard focus: the focus chain (one holder, every ancestor containing focus), taking focus
// by a press, by SetFocus and by Tab, Shift+Tab and Ctrl+Tab along the tab order, and the
// not-focusable flag kept in step with the sign of the TabStop.
//
// The controls keep the chain's flags; the root window only remembers the holder. Every call
// out of a control (SetFocus, HandleFocusLost, the listeners of UpdateConditions) may change
// the tree, so each step holds what it works on.

#include "framework/controlbase/LControl.h"

#include "framework/controlbase/LRootWindow.h"
#include "framework/controlbase/detail/ChildSnapshot.h"
#include "framework/controlbase/detail/ControlState.h"
#include "platform/VirtualKeys.h"

namespace VX
{

using detail::IsUsable;

VXRESULT LControl::SetFocus(bool forward)
{
    const RCPtr<LControl> self(this);
    const RCPtr<LRootWindow> root = GetRootWindowRef();

    if (!mHasFocus && root)
        if (const RCPtr<LControl> holder = root->GetFocusControl())
            if (!holder->CanLoseFocus())
                return E_FAIL;

    if (mHasFocus && IsFocusTarget())
        return S_OK;

    if (CanTakeFocus())
    {
        if (mContainsFocus)
        {
            const RCPtr<LControl> focused = GetFocusedChild();
            if (focused && focused->TakesFocus())
                return focused->SetFocus(forward);
        }
        const RCPtr<LControl> candidate = forward ? FindFocusCandidate() : FindLastFocusCandidate();
        return candidate ? candidate->SetFocus(forward) : E_FAIL;
    }

    if (IsFocusTarget())
    {
        VXRESULT result = S_OK;
        if (mContainsFocus)
        {
            // Focus moves up from a descendant: its branch lets go below this control.
            mHasFocus = true;
            mContainsFocus = false;
            const RCPtr<LControl> focused = GetFocusedChild();
            result = focused ? static_cast<VXRESULT>(focused->HandleFocusLost()) : E_FAIL;
        }
        else
        {
            mHasFocus = true;
            if (const RCPtr<LControl> parent = mParent)
                result = static_cast<VXRESULT>(parent->PropagateFocusUp(self));
        }
        if (root)
            root->SetFocusControl(self);
        UpdateConditions();
        return result;
    }

    // Neither this control nor anything below it can hold focus: keep focus in the tree.
    const RCPtr<LControl> top = GetTopLevel();
    if (mHasFocus || !mParent)
        return E_FAIL;
    if (!top->mHasFocus && !top->mContainsFocus)
        return 1;
    return top->SetFocus(true);
}

bool LControl::PropagateFocusUp(const ConstRCPtr<LControl>& child)
{
    const RCPtr<LControl> self(this);
    if (mContainsFocus)
    {
        // Focus was already below this control, in another branch: that branch lets go.
        const detail::ChildSnapshot children = SnapshotChildren();
        for (auto it = children.rbegin(); it != children.rend(); ++it)
        {
            LControl* other = it->Get();
            if (other != child.Get() && IsChild(other) && (other->mHasFocus || other->mContainsFocus))
                return other->HandleFocusLost();
        }
        return false;
    }

    mContainsFocus = true;
    if (mHasFocus)
    {
        mHasFocus = false;
        UpdateConditions();
        return true;
    }
    bool result = true;
    if (const RCPtr<LControl> parent = mParent)
        result = parent->PropagateFocusUp(self);
    UpdateConditions();
    return result;
}

bool LControl::CanLoseFocus()
{
    return true;
}

bool LControl::HandleFocusLost()
{
    const RCPtr<LControl> self(this);
    if (mHasFocus)
    {
        mHasFocus = false;
        UpdateConditions();
        if (const RCPtr<LRootWindow> root = GetRootWindowRef())
            root->ClearFocusControl();
        return true;
    }
    if (!mContainsFocus)
        return false;
    mContainsFocus = false;
    const RCPtr<LControl> focused = GetFocusedChild();
    if (focused)
        focused->HandleFocusLost();
    UpdateConditions();
    return focused != nullptr;
}

void LControl::SetNotFocusable(bool notFocusable)
{
    const std::int32_t tabStop = mLayout ? mLayout->TabStop : 0;
    const bool signAgrees = notFocusable ? tabStop < 0 : tabStop >= 0;
    if (mNotFocusable == notFocusable && (signAgrees || !mLayout))
        return;
    mNotFocusable = notFocusable;
    if (mLayout && !signAgrees)
        mLayout->TabStop = tabStop == 0 ? -1 : -tabStop;
    if (!mParent)
        return;
    mParent->mChildren.MarkChanged();
    // The focus moves only into a focused parent or out of this control; a control being
    // built is in neither case, and is asked nothing.
    if (!mParent->mHasFocus && !(notFocusable && mHasFocus))
        return;
    const RCPtr<LControl> self(this);
    const RCPtr<LControl> parent = mParent;
    if (TakesFocus() && parent->mHasFocus)
        SetFocus(true);
    else if (notFocusable && mHasFocus)
        parent->SetFocus(true);
}

VXRESULT LControl::ActivateOnMouseDown(const ConstRCPtr<LControl>&)
{
    const RCPtr<LControl> self(this);
    bool defers = mNotFocusable;
    // A boundary takes the focus whatever its ancestors say, as NoAncestorRefusesFocus has it.
    for (const LControl* c = mActivationBoundary ? nullptr : mParent.Get(); c && !defers; c = c->mParent.Get())
    {
        if (c->mNotFocusable)
            defers = true;
        else if (c->mActivationBoundary)
            break;
    }
    if (!defers)
    {
        SetFocus(true);
        return S_OK;
    }
    if (const RCPtr<LControl> parent = mParent)
        parent->ActivateOnMouseDown(self);
    return S_OK;
}

void LControl::NavigateFocus(const ConstRCPtr<LKeyParam>& key)
{
    if (!key)
        return;
    const RCPtr<LControl> self(this);
    const RCPtr<LKeyParam> tab(key);
    const bool backward = (tab->Key.Code & KeyCode::ShiftBit) != 0;

    const auto passUp = [&](const RCPtr<LKeyParam>& passed) {
        passed->AddControl(this);
        if (const RCPtr<LControl> parent = mParent)
            parent->NavigateFocus(passed);
        else if (const RCPtr<LRootWindow> root = GetRootWindowRef())
            root->ActivateNextRootWindow(passed);
    };

    if (tab->Key.Code & KeyCode::CtrlBit)
    {
        // Ctrl+Tab leaves this container: its parent goes on from it as from a child of its own.
        const KeyCode plainTab =
            KeyCode::FromVirtualKey(Platform::VirtualKey::Tab, true, 0, backward ? KeyCode::ModShift : 0);
        passUp(LKeyParam::Create(plainTab, 1));
        return;
    }

    const std::uint32_t seen = tab->Controls.GetCount();
    RCPtr<LControl> from(seen > 0 ? tab->GetControl<LControl>(seen - 1) : nullptr);
    RCPtr<LControl> candidate = GetNextTabStop(from, backward);
    while (candidate && candidate != from)
    {
        if (!tab->KeepWithin)
        {
            const std::int32_t fromAt = mChildren.IndexOf(from.Get(), ChildControlList::TabOrder);
            const std::int32_t candidateAt = mChildren.IndexOf(candidate.Get(), ChildControlList::TabOrder);
            if (backward ? candidateAt >= fromAt : candidateAt <= fromAt)
            {
                passUp(tab);
                return;
            }
        }
        if (candidate->TakesFocus())
        {
            candidate->SetFocus(!backward);
            return;
        }
        // From a control that can no longer be tabbed to, the walk goes on from where it is.
        if (!IsChild(from.Get()) || !IsUsable(*from))
            from = candidate;
        candidate = GetNextTabStop(candidate, backward);
    }
    if (!tab->KeepWithin)
        passUp(tab);
}

} // namespace VX
