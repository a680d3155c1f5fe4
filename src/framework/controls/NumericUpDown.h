#pragma once
// VX::LNumericUpDown, skin class "Framework.NumericUpDown": a panel with a text box ("textBox")
// showing the value as a number and two step buttons ("buttonUp", "buttonDown"). Typed text is
// checked, clamped into the range or replaced by the current value when it is not a number; the
// text box's validation notifications are sent again on the up-down. UI thread only.

#include "framework/controlbase/LPanel.h"

namespace VX
{

class LButton;
class LTextBox;

class LNumericUpDown : public LPanel
{
public:
    LNumericUpDown(const ConstRCPtr<LControl>& parent, const String& name);
    ~LNumericUpDown() override;

    // The value formatted with the decimals, rounded to nearest.
    String FormatValue() const;
    // Digits, "." with decimals, "-" when the range goes below 0.
    String CharacterFilter() const;
    void UpdateCharacterFilter();
    double GetValue() const { return ValueFromPosition(mNormalizedValue); }
    const RCPtr<LTextBox>& GetTextBox() const { return mTextBox; }

    // The leading number of text: blanks, an optional "-", digits with at most one "." among
    // them; false when there are no digits or the number is not finite.
    static bool ReadLeadingNumber(const String& text, double& number);

    // ---- LControl
    VXRESULT SetText(const String& text) override;
    void OnValueChanged() override;
    VXRESULT SetValueRange(double minimum, double maximum, std::int32_t scale) override;
    std::int32_t HandleHotKey(const ConstRCPtr<LKeyParam>& key) override;
    VXRESULT Initialize() override;
    VXRESULT OnInitialized() override;
    VXRESULT ReleaseInternalReferences() override;
    VXRESULT OnNotification(const RCPtr<LNotificationDistributor>& sender,
                            const RCPtr<LNotification>& notification) override;
    VXRESULT OnRegistrationReleased(const RCPtr<LNotificationDistributor>& sender,
                                    NotificationID identifier) override;

protected:
    VXRESULT OnTextValidating(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification);
    VXRESULT OnTextValidated(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification);
    VXRESULT OnStepButtonRepeat(const RCPtr<LNotificationDistributor>& sender,
                                const RCPtr<LNotification>& notification);

    RCPtr<LNotificationHandler<LNumericUpDown>> mUpDownHandler;
    RCPtr<LTextBox> mTextBox;
    RCPtr<LButton> mUpButton;
    RCPtr<LButton> mDownButton;
    double mStep = 1.0;
    std::int32_t mDecimals = 0;

private:
    // Whether text would have to be replaced by the current value.
    bool MustRestore(const String& text, double& number) const;
};

} // namespace VX
