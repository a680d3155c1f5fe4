/*
 * Turns presses, the Return key and click requests into clicks, value changes and looks for plain,
 * on/off and radio buttons. A simulated click shows the pressed look first and is delivered by a
 * later idle pass; auto-repeat counts down in the same passes. Both depend on UpdateIdleHold being
 * called after mFlashShowing or mRepeating changes. The button is on when mNormalizedValue is at
 * least 0.5.
 */
#include "framework/controls/Button.h"

#include "framework/controlbase/LRootWindow.h"
#include "framework/controlbase/detail/ConditionChange.h"
#include "framework/controls/detail/HandlerChain.h"
#include "framework/controls/detail/IdleHold.h"
#include "framework/render/ApplicationServices.h"
#include "framework/skin/StringTable.h"

namespace VX
{

namespace
{

double Now()
{
    return AppServices::GetSecondsSinceStart();
}

} // namespace

LButton::LButton(const ConstRCPtr<LControl>& parent, const String& name) : LControl(parent, name)
{
}

LButton::~LButton() = default;

VXRESULT LButton::SetAutoValueSet(bool autoValueSet)
{
    mAutoValueSet = autoValueSet;
    return S_OK;
}

VXRESULT LButton::SetIsRadio(bool isRadio)
{
    mIsRadio = isRadio;
    return S_OK;
}

bool LButton::SetChecked(bool checked)
{
    return SetNormalizedValue(checked ? 1.0 : 0.0) >= 0.5;
}

// The index is a sum: a hovered, focused button that is on asks for LookHover + LookFocused +
// LookOn, while a disabled one keeps only the on part. During a flash nothing is selected, so the
// pressed look lasts.
VXRESULT LButton::SelectLookForState()
{
    if (mPassive || mFlashShowing)
        return S_OK;
    const bool on = mNormalizedValue >= 0.5;
    if (!IsEnabled(true))
        return SelectLook(LookDisabled + (on ? LookOn : 0));
    const bool pressed = mHasCapture && (mButtonDown[0] || mDragging[0]);
    std::int32_t look = LookNormal;
    if (pressed)
        look = mHover || mKeepPressedOutside ? LookPressed : LookHover;
    else if (mHover && !mHasCapture)
        look = LookHover;
    if (mHasFocus)
        look += LookFocused;
    if (on)
        look += LookOn;
    // A look list without that index keeps what it shows.
    return SelectLook(look);
}

// A flash still waiting is delivered at once, so a second call does not swallow the first click.
// The flag goes up before SetFocus, so a look change caused by the focus cannot replace the flash.
// The self reference keeps the button alive should a handler drop it.
VXRESULT LButton::SimulateClick()
{
    const RCPtr<LControl> self(this);
    if (mFlashShowing)
        DeliverFlashClick();
    mFlashShowing = true;
    SetFocus(true);
    UpdateIdleHold();
    mFlashStart = Now();
    SelectLook(mNormalizedValue >= 0.5 ? LookPressed + LookOn : LookPressed);
    InvalidateWhole();
    return S_OK;
}

// The click reports point (0, 0) and the modifiers held at delivery, not those at the start of the
// flash; without a root window they are 0.
void LButton::DeliverFlashClick()
{
    const RCPtr<LRootWindow> root = GetRootWindowRef();
    const std::int32_t modifiers = root ? root->GetModifierState() : 0;
    if (mAutoRepeat)
        Notify(L"NID_BUTTON_AUTOREPEAT");
    // A button disabled while it flashed must not act.
    if (IsEnabled(true))
        LeftClick(LMouseButtonParam::Create(LMouseButtonParam::Left, Point(0, 0), modifiers, 0, 0, 0));
}

void LButton::StopRepeating()
{
    mRepeating = false;
    UpdateIdleHold();
}

// One hold serves both needs, so the end of a flash does not stop the idle passes of a running
// repeat.
void LButton::UpdateIdleHold()
{
    detail::HoldIdle(*this, mHoldsIdle, mRepeating || mFlashShowing);
}

// Turning a radio button on turns its radio siblings off. A sibling set to 0.0 is below 0.5 in its
// own OnValueChanged, so the exchange ends there. The children are collected first, so handlers
// may change the parent's list during the walk.
void LButton::OnValueChanged()
{
    const RCPtr<LControl> parent = mParent;
    if (mIsRadio && mNormalizedValue >= 0.5 && parent)
    {
        // The siblings' changes go out before this button's own.
        RCPtrArray<LControl> siblings;
        parent->CollectChildren(siblings);
        for (std::uint32_t i = siblings.GetCount(); i-- > 0;)
        {
            auto* button = dynamic_cast<LButton*>(siblings.GetAt(i).Get());
            if (button && button != this && button->mIsRadio)
                button->SetNormalizedValue(0.0);
        }
    }
    SelectLookForState();
}

void LButton::OnConditionsChanged(const ConstRCPtr<LConditionsParam>& conditions)
{
    const RCPtr<LControl> self(this);
    if (mAutoRepeat && conditions)
    {
        const std::int32_t before = conditions->OldConditions;
        const std::int32_t after = conditions->NewConditions;
        if (detail::Gained(before, after, ConditionHighlight))
        {
            // Time spent off the button does not count.
            mLastRepeatTick = Now();
        }
        else if (detail::Gained(before, after, ConditionLeftPressed) && IsEnabled(true) && !mRepeating)
        {
            // The first notice goes out with the press, the next is due after mRepeatDelay and
            // later ones after mRepeatInterval. The state is set before Notify, so a handler that
            // ends the press finds a repeat to stop.
            mRepeating = true;
            UpdateIdleHold();
            mLastRepeatTick = Now();
            mRepeatRemaining = mRepeatDelay;
            Notify(L"NID_BUTTON_AUTOREPEAT");
        }
        else if (detail::Lost(before, after, ConditionCapture) && mRepeating)
        {
            StopRepeating();
        }
    }
    SelectLookForState();
}

void LButton::SetEnabled(bool enabled)
{
    LControl::SetEnabled(enabled);
    SelectLookForState();
}

void LButton::OnLeftClick(const ConstRCPtr<LMouseButtonParam>&)
{
    if (!mAutoValueSet)
        return;
    // A radio button is never turned off by its own click.
    SetNormalizedValue(!mIsRadio && mNormalizedValue >= 0.5 ? 0.0 : 1.0);
}

bool LButton::ContainsPoint(const Point& point)
{
    return !mPassive && LControl::ContainsPoint(point);
}

// Return is consumed here with 0, though its click comes only when the flash ends.
std::int32_t LButton::OnKeyDown(const ConstRCPtr<LKeyParam>& key)
{
    if (key && key->Key.Code == ReturnKeyDown)
    {
        SimulateClick();
        return 0;
    }
    return LControl::OnKeyDown(key);
}

void LButton::OnIdle()
{
    const RCPtr<LControl> self(this);
    const double now = Now();
    if (mFlashShowing && now - mFlashStart >= mFlashDuration)
    {
        // The flag must be down before SelectLookForState, which otherwise returns early, and
        // before the click, whose handler may start a new flash.
        mFlashShowing = false;
        mFlashStart = 0.0;
        UpdateIdleHold();
        SelectLookForState();
        DeliverFlashClick();
    }
    if (mRepeating && mHover && IsEnabled(true))
    {
        mRepeatRemaining -= now - mLastRepeatTick;
        mLastRepeatTick = now;
        if (mRepeatRemaining <= detail::kDueTolerance)
        {
            // Due an interval after this one was due, so a late pass does not push back every
            // repeat after it; a pass late by a whole interval still brings no burst.
            mRepeatRemaining += mRepeatInterval;
            // With an interval of 0.1, a pass 0.03 late leaves -0.03 + 0.1 = 0.07 to wait. A pass
            // 0.25 late leaves -0.15, so the wait starts afresh at 0.1 and only one notice goes
            // out.
            if (mRepeatRemaining <= detail::kDueTolerance)
                mRepeatRemaining = mRepeatInterval;
            Notify(L"NID_BUTTON_AUTOREPEAT");
        }
    }
}

VXRESULT LButton::Initialize()
{
    const VXRESULT result = LControl::Initialize();
    if (VX_FAILED(result))
        return result;
    mButtonHandler = RCPtr<LNotificationHandler<LButton>>(new LNotificationHandler<LButton>(*this));
    ThrowIfFailed(mButtonHandler->AddNotificationHandlerAnySender(&LButton::OnSimulateClickRequest, 0,
                                                                  L"NID_SIMULATE_CLICK"),
                  "VX::LButton::Initialize", "Controls\\Button", 50);
    if (const LStringTable* params = mDescriptor ? mDescriptor->GetCreateParams().Get() : nullptr)
    {
        // A missing entry leaves the setting as it was, while a present one that is not "true"
        // turns it off: " TRUE " gives true, "yes" gives false.
        const auto flag = [params](const wchar_t* name, bool& present) {
            String text;
            present = params->GetString(String(name), text);
            return text.Trim().ToLower() == L"true";
        };
        bool present = false;
        const bool autoValueSet = flag(L"AUTO_VALUE_SET", present);
        if (present)
            SetAutoValueSet(autoValueSet);
        const bool isRadio = flag(L"IS_RADIO", present);
        if (present)
            SetIsRadio(isRadio);
    }
    SelectLookForState();
    return result;
}

void LButton::GetToolTipText(String& text)
{
    text = IsTextClipped() ? mText : mToolTip;
}

VXRESULT LButton::ReleaseInternalReferences()
{
    mButtonHandler = nullptr;
    return LControl::ReleaseInternalReferences();
}

VXRESULT LButton::OnSimulateClickRequest(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&)
{
    if (IsEnabled(true))
        SimulateClick();
    return 1;
}

VXRESULT LButton::OnNotification(const RCPtr<LNotificationDistributor>& sender,
                                 const RCPtr<LNotification>& notification)
{
    // The button's own table is asked first; the base class sees only what that answers with 0.
    const VXRESULT answer = detail::OfferToTable(mInitialized, mButtonHandler, sender, notification);
    return answer != 0 ? answer : LControl::OnNotification(sender, notification);
}

VXRESULT LButton::OnRegistrationReleased(const RCPtr<LNotificationDistributor>& sender, NotificationID identifier)
{
    // The table is null once ReleaseInternalReferences has run, and the base class must still hear
    // of the release.
    if (mButtonHandler)
        mButtonHandler->OnRegistrationReleased(sender.Get(), identifier);
    return LControl::OnRegistrationReleased(sender, identifier);
}

} // namespace VX
