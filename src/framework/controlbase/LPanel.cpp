/*
 * Moves focus among a container's children on Tab and passes on keys it does not use.
 * NavigateFocus asks GetNextTabStop for candidates until one takes the focus; when none does, or
 * on Ctrl+Tab, the parent continues from this panel. Hot keys go to the panel's sibling listeners
 * first, then up through the parents. Sibling keys travel down instead: the panel listens to its
 * parent's NID_SIBLING_KEY, and Initialize and OnParentChanged tie that registration to the
 * current parent.
 */
#include "framework/controlbase/LPanel.h"

#include "framework/controlbase/LRootWindow.h"
#include "framework/controlbase/detail/ControlState.h"
#include "framework/core/Exception.h"
#include "platform/VirtualKeys.h"

#include <set>
#include <stdexcept>

namespace VX
{

LPanel::LPanel(const ConstRCPtr<LControl>& parent, const String& name) : LScrollView(parent, name)
{
}

LPanel::~LPanel() = default;

VXRESULT LPanel::Initialize()
{
    const VXRESULT result = LScrollView::Initialize();
    if (VX_FAILED(result))
        return result;
    // A panel without a parent has nothing to register with yet; OnParentChanged creates the
    // handler once there is one.
    if (!mParent)
        return result;
    mPanelHandler = RCPtr<LNotificationHandler<LPanel>>(new LNotificationHandler<LPanel>(*this));
    try
    {
        const VXRESULT added =
            mPanelHandler->AddNotificationHandler(&LPanel::OnSiblingKey, 0, mParent, L"NID_SIBLING_KEY");
        ThrowIfFailed(added, "VX::LPanel::Initialize", "Controls\\Panel", 37);
    }
    catch (const std::runtime_error&)
    {
        return E_FAIL;
    }
    return result;
}

VXRESULT LPanel::ReleaseInternalReferences()
{
    mPanelHandler = nullptr;
    return LScrollView::ReleaseInternalReferences();
}

VXRESULT LPanel::OnNotification(const RCPtr<LNotificationDistributor>& sender,
                                const RCPtr<LNotification>& notification)
{
    if (mInitialized && mPanelHandler && notification)
    {
        const NotificationID identifier = notification->GetIdentifier();
        if (mPanelHandler->HasHandler(sender.Get(), identifier) || mPanelHandler->HasHandler(nullptr, identifier))
        {
            const RCPtr<LNotificationHandler<LPanel>> handler = mPanelHandler;
            return handler->InvokeHandler(sender, notification);
        }
    }
    return LScrollView::OnNotification(sender, notification);
}

VXRESULT LPanel::OnRegistrationReleased(const RCPtr<LNotificationDistributor>& sender, NotificationID identifier)
{
    if (mPanelHandler)
        mPanelHandler->OnRegistrationReleased(sender.Get(), identifier);
    return LScrollView::OnRegistrationReleased(sender, identifier);
}

void LPanel::OnParentChanged(LControl* oldParent)
{
    LScrollView::OnParentChanged(oldParent);
    // Before Initialize: it registers with the parent it finds.
    if (!mNotificationHandler)
        return;
    // Leaves the old parent before joining the new one; otherwise sibling keys of the old parent
    // would still reach this panel.
    if (mPanelHandler && oldParent)
        mPanelHandler->RemoveNotificationHandler(ConstRCPtr<LNotificationDistributor>(oldParent), L"NID_SIBLING_KEY");
    if (!mParent)
        return;
    if (!mPanelHandler)
        mPanelHandler = RCPtr<LNotificationHandler<LPanel>>(new LNotificationHandler<LPanel>(*this));
    mPanelHandler->AddNotificationHandler(&LPanel::OnSiblingKey, 0, mParent, L"NID_SIBLING_KEY");
}

// The answer travels in the payload's Result, not in the return value, which is 1 on every path.
VXRESULT LPanel::OnSiblingKey(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>& notification)
{
    const RCPtr<LSiblingKeyParam> sibling(notification ? notification->GetPayloadAs<LSiblingKeyParam>() : nullptr);
    if (!sibling)
        return 1;
    const RCPtr<LControl> self(this);
    const std::int32_t result = SendSiblingKey(LKeyParam::Create(sibling->Key, 1));
    // An answer of "not handled" leaves what an earlier listener wrote.
    if (result != 1)
        sibling->Result = result;
    return 1;
}

std::int32_t LPanel::OnKeyDown(const ConstRCPtr<LKeyParam>& key)
{
    if (mWrapTab && key && key->Key.GetVirtualKey() == Platform::VirtualKey::Tab && !(key->Key.Code & KeyCode::CtrlBit))
        return 0;
    return 1;
}

RCPtr<LControl> LPanel::GetNextTabStop(const ConstRCPtr<LControl>& from, bool backward)
{
    RCPtr<LControl> next = LControl::GetNextTabStop(from, backward);
    if (!mParent || !next || !from || mWrapTab)
        return next;
    const std::int32_t fromAt = mChildren.IndexOf(from.Get(), ChildControlList::TabOrder);
    const std::int32_t nextAt = mChildren.IndexOf(next.Get(), ChildControlList::TabOrder);
    // Tab order positions show whether the step went past an end. With children at 0, 1 and 2, Tab
    // from 2 yields 0, and 0 <= 2 means wrapped, so the caller gets null and leaves the panel.
    // Equality covers an only child whose next stop is itself.
    const bool wrapped = backward ? nextAt >= fromAt : nextAt <= fromAt;
    return wrapped ? nullptr : next;
}

void LPanel::NavigateFocus(const ConstRCPtr<LKeyParam>& key)
{
    if (!key)
        return;
    const RCPtr<LControl> self(this);
    const RCPtr<LKeyParam> tab(key);
    const bool backward = (tab->Key.Code & KeyCode::ShiftBit) != 0;

    // The panel adds itself to the key's controls so that a parent panel, which starts from the
    // last entry, goes on after this one.
    const auto passUp = [&](const RCPtr<LKeyParam>& passed) {
        passed->AddControl(this);
        if (const RCPtr<LControl> parent = mParent)
            parent->NavigateFocus(passed);
    };

    if (tab->Key.Code & KeyCode::CtrlBit)
    {
        // Ctrl+Tab leaves the panel: its parent goes on from it as from a child of its own.
        const KeyCode plainTab =
            KeyCode::FromVirtualKey(Platform::VirtualKey::Tab, true, 0, backward ? KeyCode::ModShift : 0);
        // The new key lacks the Ctrl bit: a parent panel would otherwise take it as another
        // Ctrl+Tab and pass it up again. Shift is kept, so the direction stays.
        passUp(LKeyParam::Create(plainTab, 1));
        return;
    }

    // The last recorded control is where the key came up from. With none recorded the search
    // starts from null.
    const std::uint32_t seen = tab->Controls.GetCount();
    RCPtr<LControl> from(seen > 0 ? tab->GetControl<LControl>(seen - 1) : nullptr);
    RCPtr<LControl> candidate = GetNextTabStop(from, backward);
    // A chain that skips hidden children may never come back to where it started.
    std::set<const LControl*> met;
    while (candidate && met.insert(candidate.Get()).second)
    {
        // The search is back where it began: without wrapping the key goes up to the parent, with
        // wrapping the starting child may itself be tried again.
        if (candidate == from)
        {
            if (!mWrapTab)
                break;
            if (from->ContainsFocus())
            {
                // Wrapped onto the child that holds focus inside: move on within it.
                const RCPtr<LControl> next = from->GetNextTabStop(from->GetFocusedChild(), backward);
                if (next)
                    next->SetFocus(!backward);
                return;
            }
        }
        if (candidate->TakesFocus())
        {
            candidate->SetFocus(!backward);
            return;
        }
        if (from && !detail::IsUsable(*from))
            from = candidate;
        candidate = GetNextTabStop(candidate, backward);
    }
    // No child took the focus: the panel's parent goes on after the panel.
    passUp(tab);
}

std::int32_t LPanel::HandleHotKey(const ConstRCPtr<LKeyParam>& key)
{
    if (!key)
        return 1;
    const RCPtr<LControl> self(this);
    const std::int32_t result = SendSiblingKey(key);
    if (result != 1)
        return result;
    if (const RCPtr<LControl> parent = mParent)
    {
        RCPtr<LKeyParam>(key)->AddControl(this);
        return parent->HandleHotKey(key);
    }
    // Reached only without a parent, so in a chain of nested panels the topmost one asks the
    // application's hot keys, after the sibling listeners of each level have declined.
    const RCPtr<LGlobalHotKeyManager> application = LGlobalHotKeyManager::GetApplicationManager();
    return application ? application->HandleKey(key->Key) : 1;
}

} // namespace VX
