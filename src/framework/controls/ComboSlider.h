#pragma once
// VX::LComboSlider, skin class "Framework.ComboSlider": a drop-down control whose caption shows
// its value as a whole number and whose drop-down, the child "dropDownPanel", holds a slider
// "slider". Moving the slider moves the combo's value; releasing its thumb reports the final
// value once more. UI thread only.

#include "framework/controls/DropDownControl.h"

namespace VX
{

class LPanel;
class LSlider;

class LComboSlider : public LDropDownControl
{
public:
    LComboSlider(const ConstRCPtr<LControl>& parent, const String& name);
    ~LComboSlider() override;

    const RCPtr<LPanel>& GetDropDownPanel() const { return mPanel; }
    // The panel's "slider"; null without one.
    const RCPtr<LSlider>& GetSlider() const { return mSlider; }

    // ---- LDropDownControl
    bool IsDropDownOpen() override;
    // E_FAIL without a panel. The panel opens at its skin place, moved left only as far as the
    // top-level control needs.
    VXRESULT ShowDropDown(bool show) override;

    // ---- LControl
    double SetNormalizedValue(double position) override;
    void OnValueChanged() override;
    void OnConditionsChanged(const ConstRCPtr<LConditionsParam>& conditions) override;
    std::int32_t OnKeyDown(const ConstRCPtr<LKeyParam>& key) override;
    // Escape closes the drop-down; no key goes further up.
    std::int32_t HandleHotKey(const ConstRCPtr<LKeyParam>& key) override;
    VXRESULT Initialize() override;
    VXRESULT ReleaseInternalReferences() override;
    VXRESULT OnNotification(const RCPtr<LNotificationDistributor>& sender,
                            const RCPtr<LNotification>& notification) override;
    VXRESULT OnRegistrationReleased(const RCPtr<LNotificationDistributor>& sender,
                                    NotificationID identifier) override;

protected:
    VXRESULT OnSliderValueChange(const RCPtr<LNotificationDistributor>& sender,
                                 const RCPtr<LNotification>& notification);

    RCPtr<LNotificationHandler<LComboSlider>> mComboHandler;
    RCPtr<LPanel> mPanel;
    RCPtr<LSlider> mSlider;
    std::int32_t mDecimals = 0;
};

} // namespace VX
