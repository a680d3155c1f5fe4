/*
 * Keeps a combo's value, its caption and a slider in a drop-down panel in step. A value set on the
 * combo goes to the slider first and then to LControl; a move of the slider comes back as a
 * notification to OnSliderValueChange, which stores it in the combo. OnValueChanged rewrites the
 * caption from the stored value. Panel and slider are found once in Initialize and held until
 * ReleaseInternalReferences, and either may be null.
 */
#include "framework/controls/ComboSlider.h"

#include "framework/controlbase/LPanel.h"
#include "framework/controls/Slider.h"
#include "framework/controls/detail/HandlerChain.h"
#include "framework/controls/detail/KeyWords.h"

namespace VX
{

LComboSlider::LComboSlider(const ConstRCPtr<LControl>& parent, const String& name) : LDropDownControl(parent, name)
{
}

LComboSlider::~LComboSlider() = default;

bool LComboSlider::IsDropDownOpen()
{
    return IsDropDownShown(mPanel.Get());
}

VXRESULT LComboSlider::ShowDropDown(bool show)
{
    if (!mPanel)
        return E_FAIL;
    const RCPtr<LControl> self(this);
    // A second reference, so the panel outlives the calls below even if mPanel is cleared
    // meanwhile.
    const RCPtr<LPanel> panel = mPanel;
    if (show)
        KeepInsideRoot(*panel);
    panel->SetVisible(show);
    return S_OK;
}

double LComboSlider::SetNormalizedValue(double position)
{
    const RCPtr<LControl> self(this);
    if (const RCPtr<LSlider> slider = GetSlider())
        slider->SetNormalizedValue(position);
    return LControl::SetNormalizedValue(position);
}

void LComboSlider::OnValueChanged()
{
    if (const RCPtr<LSlider> slider = GetSlider())
        slider->SetNormalizedValue(mNormalizedValue);
    SetText(FormatValueText(ValueFromPosition(mNormalizedValue), mDecimals));
}

void LComboSlider::OnConditionsChanged(const ConstRCPtr<LConditionsParam>& conditions)
{
    const RCPtr<LControl> self(this);
    // The base goes first because a press may open the panel there; the look is then chosen for
    // the state that results.
    LDropDownControl::OnConditionsChanged(conditions);
    SelectDropDownLook();
}

// Answers 0 for a key it acted on and 1 for the rest. Down and Return count only while closed,
// Escape only while open, so Down on an open panel gives 1.
std::int32_t LComboSlider::OnKeyDown(const ConstRCPtr<LKeyParam>& key)
{
    if (!key)
        return 1;
    const RCPtr<LControl> self(this);
    const std::uint32_t code = key->Key.Code;
    const bool open = IsDropDownOpen();
    if (!open && (code == detail::kKeyDown || code == detail::kKeyReturn))
    {
        ShowDropDown(true);
        return 0;
    }
    if (open && code == detail::kKeyEscape)
    {
        ShowDropDown(false);
        return 0;
    }
    return 1;
}

std::int32_t LComboSlider::HandleHotKey(const ConstRCPtr<LKeyParam>& key)
{
    if (key && key->Key.Code == detail::kKeyEscape)
    {
        const RCPtr<LControl> self(this);
        // Needs no check for an open panel: hiding a closed one leaves it closed, and without a
        // panel the E_FAIL is dropped.
        ShowDropDown(false);
    }
    return 0;
}

VXRESULT LComboSlider::Initialize()
{
    if (VX_FAILED(LDropDownControl::Initialize()))
        return E_FAIL;
    mPanel = RCPtr<LPanel>(dynamic_cast<LPanel*>(FindChildControl(String(L"dropDownPanel")).Get()));
    // A skin without the panel still gets a working control: slider and table stay null, and the
    // methods that use them test for that.
    if (!mPanel)
        return S_OK;
    mPanel->SetVisible(false);
    // Found once: the value passes through it at every move of its thumb.
    mSlider = RCPtr<LSlider>(dynamic_cast<LSlider*>(mPanel->FindChildControl(String(L"slider")).Get()));
    mComboHandler = RCPtr<LNotificationHandler<LComboSlider>>(new LNotificationHandler<LComboSlider>(*this));
    if (const RCPtr<LSlider> slider = mSlider)
    {
        // The caption counts in the slider's units; without a range it would always read 0.
        SetValueRange(slider->ValueFromPosition(0.0), slider->ValueFromPosition(1.0), 0);
        mComboHandler->AddNotificationHandler(&LComboSlider::OnSliderValueChange, 0, slider, L"NID_VALUE_CHANGE");
        slider->SetNotifyOnRelease(true);
    }
    return S_OK;
}

VXRESULT LComboSlider::ReleaseInternalReferences()
{
    mComboHandler = nullptr;
    mPanel = nullptr;
    mSlider = nullptr;
    return LDropDownControl::ReleaseInternalReferences();
}

VXRESULT LComboSlider::OnNotification(const RCPtr<LNotificationDistributor>& sender,
                                      const RCPtr<LNotification>& notification)
{
    const VXRESULT answer = detail::OfferToTable(mInitialized, mComboHandler, sender, notification);
    return answer != 0 ? answer : LDropDownControl::OnNotification(sender, notification);
}

VXRESULT LComboSlider::OnRegistrationReleased(const RCPtr<LNotificationDistributor>& sender,
                                              NotificationID identifier)
{
    if (mComboHandler)
        mComboHandler->OnRegistrationReleased(sender.Get(), identifier);
    return LDropDownControl::OnRegistrationReleased(sender, identifier);
}

VXRESULT LComboSlider::OnSliderValueChange(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&)
{
    const RCPtr<LSlider> slider = GetSlider();
    if (!slider)
        return 1;
    const RCPtr<LControl> self(this);
    const double value = slider->GetNormalizedValue();
    // An equal value, as when the thumb is released after its moves were followed, is no change to
    // store, so the combo sends the notification itself.
    if (value == mNormalizedValue)
        Notify(L"NID_VALUE_CHANGE", LValueParam::Create(value, ValueFromPosition(value)));
    else
        LControl::SetNormalizedValue(value);
    return 1;
}

} // namespace VX
