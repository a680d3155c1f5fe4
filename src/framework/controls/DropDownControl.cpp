/*
 * Turns presses and focus changes into calls of the virtual ShowDropDown, and builds on that a
 * combo sharing its value with a scroll view. A press that closes an open drop-down passes through
 * three methods: SetFocus closes it and sets mClosedByFocus, OnMouseDown turns that into
 * mPressConsumed, and OnConditionsChanged uses that up instead of opening again. The two flags
 * rely on that order. Notifications are offered to the subclass's table first, then to the base's,
 * then to LControl. Both tables live from Initialize to ReleaseInternalReferences.
 */
#include "framework/controls/DropDownControl.h"

#include "framework/controlbase/LScrollView.h"
#include "framework/controlbase/detail/ConditionChange.h"
#include "framework/controls/detail/HandlerChain.h"
#include "framework/controls/detail/KeyWords.h"

#include <algorithm>

namespace VX
{

// ---- LDropDownControl

LDropDownControl::LDropDownControl(const ConstRCPtr<LControl>& parent, const String& name) : LControl(parent, name)
{
}

LDropDownControl::~LDropDownControl() = default;

VXRESULT LDropDownControl::SetFocus(bool forward)
{
    const RCPtr<LControl> self(this);
    const VXRESULT result = LControl::SetFocus(forward);
    // Runs on every call, so the flag tells only of the latest one: a second press finds the
    // drop-down closed, clears the flag and is free to open it.
    if (IsDropDownOpen())
    {
        ShowDropDown(false);
        mClosedByFocus = true;
    }
    else
    {
        mClosedByFocus = false;
    }
    return result;
}

void LDropDownControl::OnConditionsChanged(const ConstRCPtr<LConditionsParam>& conditions)
{
    // Only the change to pressed counts; later changes while the button stays down do nothing
    // here.
    if (!detail::Gained(conditions->OldConditions, conditions->NewConditions, ConditionLeftPressed))
        return;
    if (mPressConsumed)
    {
        // Spent once, so the next press opens the drop-down again.
        mPressConsumed = false;
        return;
    }
    const RCPtr<LControl> self(this);
    ShowDropDown(true);
}

VXRESULT LDropDownControl::Initialize()
{
    const VXRESULT result = LControl::Initialize();
    mDropDownHandler =
        RCPtr<LNotificationHandler<LDropDownControl>>(new LNotificationHandler<LDropDownControl>(*this));
    // The control listens to itself here, so its own mouse-down passes through OnNotification and
    // the table like a child's notification.
    mDropDownHandler->AddNotificationHandler(&LDropDownControl::OnMouseDown, 0,
                                             ConstRCPtr<LNotificationDistributor>(this), L"NID_MOUSE_DOWN");
    return result;
}

bool LDropDownControl::HandleFocusLost()
{
    const RCPtr<LControl> self(this);
    // The answer is ignored: a subclass without its drop-down returns E_FAIL, and the loss of
    // focus goes on all the same.
    ShowDropDown(false);
    return LControl::HandleFocusLost();
}

VXRESULT LDropDownControl::ReleaseInternalReferences()
{
    mDropDownHandler = nullptr;
    return LControl::ReleaseInternalReferences();
}

VXRESULT LDropDownControl::OnNotification(const RCPtr<LNotificationDistributor>& sender,
                                          const RCPtr<LNotification>& notification)
{
    const VXRESULT answer = detail::OfferToTable(mInitialized, mDropDownHandler, sender, notification);
    return answer != 0 ? answer : LControl::OnNotification(sender, notification);
}

VXRESULT LDropDownControl::OnRegistrationReleased(const RCPtr<LNotificationDistributor>& sender,
                                                  NotificationID identifier)
{
    if (mDropDownHandler)
        mDropDownHandler->OnRegistrationReleased(sender.Get(), identifier);
    return LControl::OnRegistrationReleased(sender, identifier);
}

VXRESULT LDropDownControl::OnMouseDown(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&)
{
    if (mClosedByFocus)
        mPressConsumed = true;
    return S_OK;
}

String LDropDownControl::FormatValueText(double value, std::int32_t decimals)
{
    // Decimals outside 0 to 15 are pulled to the nearer end: -2 is used as 0 and 20 as 15.
    return String::FromDouble(value, std::clamp(decimals, 0, 15));
}

// Null, a missing layout or a zero side all count as closed, so a visible list of 200 by 0 is not
// open.
bool LDropDownControl::IsDropDownShown(const LControl* dropDown)
{
    return dropDown && dropDown->GetLayout() && dropDown->GetLayout()->IsVisible && dropDown->GetSize().x > 0.0 &&
           dropDown->GetSize().y > 0.0;
}

std::int32_t LDropDownControl::GetDropDownLookIndex()
{
    std::int32_t look = 6;
    if (IsEnabled(true))
    {
        const bool hover = mHover || mHighlight;
        if (IsDropDownOpen())
            look = hover ? 5 : 4;
        else
            look = (mHasFocus || mContainsFocus ? 1 : 0) + (hover ? 2 : 0);
    }
    return look;
}

void LDropDownControl::SelectDropDownLook()
{
    SelectLook(GetDropDownLookIndex(), 1);
}

// Works in the root's coordinates, where the edges are known, and converts the result back to this
// control's, in which the offsets are kept. Call it before showing the drop-down, so that it
// appears in its final place.
void LDropDownControl::KeepInsideRoot(LControl& dropDown)
{
    const RCPtr<LControl> held(&dropDown);
    const RCPtr<LControl> root = GetRootControl();
    const RCPtr<LLayoutDescriptor>& layout = dropDown.GetLayout();
    const LControlDescriptor* descriptor = dropDown.GetDescriptor().Get();
    if (!root || !layout || !descriptor || !descriptor->GetLayout())
        return;
    // Taken from the skin rather than from the current layout, so shifts from earlier openings
    // don't add up.
    const PointT<double> skinOffset(descriptor->GetLayout()->Position[0].Absolute,
                                    descriptor->GetLayout()->Position[1].Absolute);
    PointT<double> at = skinOffset;
    root->ConvertPointFrom(*this, at);
    PointT<double> offset = skinOffset;
    const PointT<double> rootSize = root->GetSize();
    const PointT<double> size = dropDown.GetSize();
    if (at.x + size.x > rootSize.x)
    {
        // With equal scales, a root 800 wide, this control at 700 and a drop-down 200 wide at
        // offset 0 end at 900; the left edge moves to 600, which is offset -100. One wider than
        // the root starts at 0.
        PointT<double> moved(std::max(rootSize.x - size.x, 0.0), 0.0);
        ConvertPointFrom(*root, moved);
        offset.x = moved.x;
    }
    // A drop-down cut off by the window's bottom opens upwards instead, ending at this control's
    // top; where that does not fit either, it ends at the bottom, never past the top.
    if (at.y + size.y > rootSize.y)
    {
        PointT<double> top(0.0, 0.0);
        root->ConvertPointFrom(*this, top);
        // In a root 600 high, a control at 550 with a drop-down 100 high puts its top at 450. For
        // a control at 50 and a height of 580 there is no room above, so the top goes to 20.
        PointT<double> moved(0.0, top.y - size.y >= 0.0 ? top.y - size.y : std::max(rootSize.y - size.y, 0.0));
        ConvertPointFrom(*root, moved);
        offset.y = moved.y;
    }
    for (std::int32_t axis = 0; axis < 2; ++axis)
    {
        AxisPosition position;
        AxisSize axisSize;
        layout->GetAxisLayout(axis, position, axisSize);
        const double wanted = axis == 0 ? offset.x : offset.y;
        // Compared even when nothing had to move, since an earlier opening may have left a shift
        // to undo. Only the absolute part changes; the rest of the axis layout is written back as
        // read.
        if (position.Absolute != wanted)
        {
            position.Absolute = wanted;
            dropDown.SetPositionSpec(axis, position, axisSize);
        }
    }
}

// ---- LComboView

LComboView::LComboView(const ConstRCPtr<LControl>& parent, const String& name) : LDropDownControl(parent, name)
{
}

LComboView::~LComboView() = default;

bool LComboView::IsDropDownOpen()
{
    return IsDropDownShown(mView.Get());
}

VXRESULT LComboView::ShowDropDown(bool show)
{
    if (!mView)
        return E_FAIL;
    const RCPtr<LControl> self(this);
    // A local reference keeps the view usable should a listener of the notification below cause
    // mView to be cleared.
    const RCPtr<LScrollView> view = mView;
    if (!show)
    {
        view->SetVisible(false);
        return S_OK;
    }
    // Sent before the view is placed, so a listener can still change its content or size and
    // KeepInsideRoot measures the result.
    Notify(L"NID_DROPDOWN_OPENING");
    KeepInsideRoot(*view);
    view->SetVisible(true);
    view->SetFocus(true);
    return S_OK;
}

std::int32_t LComboView::OnKeyDown(const ConstRCPtr<LKeyParam>& key)
{
    if (key && mView)
    {
        const RCPtr<LControl> self(this);
        const std::uint32_t code = key->Key.Code;
        if (!IsDropDownOpen() && (code == detail::kKeyDown || code == detail::kKeyReturn))
        {
            ShowDropDown(true);
            return 0;
        }
        if (IsDropDownOpen() && code == detail::kKeyEscape)
        {
            ShowDropDown(false);
            return 0;
        }
    }
    // Reached also without a key or a view, and for keys that don't fit the state, such as Down
    // while open.
    return LDropDownControl::OnKeyDown(key);
}

std::int32_t LComboView::HandleHotKey(const ConstRCPtr<LKeyParam>& key)
{
    // Escape is taken only while the view is open; otherwise it goes to the base class like any
    // other key.
    if (key && key->Key.Code == detail::kKeyEscape && IsDropDownOpen())
    {
        const RCPtr<LControl> self(this);
        ShowDropDown(false);
        return 0;
    }
    return LDropDownControl::HandleHotKey(key);
}

void LComboView::OnPressOutside(const ConstRCPtr<LControl>& pressed)
{
    LDropDownControl::OnPressOutside(pressed);
    // Asked after the base call, which may itself have closed the view.
    if (IsDropDownOpen())
    {
        const RCPtr<LControl> self(this);
        ShowDropDown(false);
    }
}

double LComboView::SetNormalizedValue(double position)
{
    const RCPtr<LControl> self(this);
    // The view gets the position before the combo stores it, so both hold the new value once
    // LControl's part has run.
    if (const RCPtr<LScrollView> view = mView)
        view->SetNormalizedValue(position);
    return LControl::SetNormalizedValue(position);
}

void LComboView::OnValueChanged()
{
    if (const RCPtr<LScrollView> view = mView)
        view->SetNormalizedValue(mNormalizedValue);
    SetText(FormatValueText(ValueFromPosition(mNormalizedValue), mDecimals));
}

void LComboView::OnConditionsChanged(const ConstRCPtr<LConditionsParam>& conditions)
{
    const RCPtr<LControl> self(this);
    // The press is handled first, as it may open the view and so change which look fits.
    LDropDownControl::OnConditionsChanged(conditions);
    SelectDropDownLook();
}

VXRESULT LComboView::Initialize()
{
    if (VX_FAILED(LDropDownControl::Initialize()))
        return E_FAIL;
    mView = RCPtr<LScrollView>(dynamic_cast<LScrollView*>(FindChildControl(String(L"view")).Get()));
    // Without a scroll view named "view" the control still initializes; ShowDropDown then fails
    // and no table is made.
    if (!mView)
        return S_OK;
    mView->SetVisible(false);
    mComboHandler = RCPtr<LNotificationHandler<LComboView>>(new LNotificationHandler<LComboView>(*this));
    mComboHandler->AddNotificationHandler(&LComboView::OnViewValueChange, 0, mView, L"NID_VALUE_CHANGE");
    return S_OK;
}

VXRESULT LComboView::ReleaseInternalReferences()
{
    mComboHandler = nullptr;
    mView = nullptr;
    return LDropDownControl::ReleaseInternalReferences();
}

VXRESULT LComboView::OnNotification(const RCPtr<LNotificationDistributor>& sender,
                                    const RCPtr<LNotification>& notification)
{
    // OnViewValueChange answers 1, which stops here; a zero goes on to the base class's table.
    const VXRESULT answer = detail::OfferToTable(mInitialized, mComboHandler, sender, notification);
    return answer != 0 ? answer : LDropDownControl::OnNotification(sender, notification);
}

VXRESULT LComboView::OnRegistrationReleased(const RCPtr<LNotificationDistributor>& sender,
                                            NotificationID identifier)
{
    if (mComboHandler)
        mComboHandler->OnRegistrationReleased(sender.Get(), identifier);
    return LDropDownControl::OnRegistrationReleased(sender, identifier);
}

VXRESULT LComboView::OnViewValueChange(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&)
{
    if (const RCPtr<LScrollView> view = mView)
        SetNormalizedValue(view->GetNormalizedValue());
    return 1;
}

} // namespace VX
