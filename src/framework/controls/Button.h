#pragma once
// VX::LButton, skin class "Framework.Button": push button, toggle, radio button, and the step
// buttons and thumbs of other controls. A value of 0.5 or more counts as on. It picks one of
// fourteen looks from its state (rows normal, hover, pressed; +3 focused; 6 disabled; +7 on),
// can set its own value when clicked, can repeat while held, and can flash its pressed look
// before a click that came from a key or another control. UI thread only.

#include "framework/controlbase/LControl.h"

namespace VX
{

class LButton : public LControl
{
public:
    // Look indexes of the off column; the on column adds LookOn.
    static constexpr std::int32_t LookNormal = 0;
    static constexpr std::int32_t LookHover = 1;
    static constexpr std::int32_t LookPressed = 2;
    static constexpr std::int32_t LookFocused = 3;
    static constexpr std::int32_t LookDisabled = 6;
    static constexpr std::int32_t LookOn = 7;
    // The key word of a Return key-down without modifiers or character.
    static constexpr std::uint32_t ReturnKeyDown = 0x200D0000;

    LButton(const ConstRCPtr<LControl>& parent, const String& name);
    ~LButton() override;

    // ---- added operations, in table order
    virtual VXRESULT SetAutoValueSet(bool autoValueSet);
    virtual VXRESULT SetIsRadio(bool isRadio);
    // Through SetNormalizedValue, so the value notifications follow. Whether it is on now.
    virtual bool SetChecked(bool checked);
    virtual VXRESULT SelectLookForState();
    // Shows the pressed look for the flash duration, then clicks.
    virtual VXRESULT SimulateClick();

    // Set by the owning control, never by the skin.
    void SetAutoRepeat(bool autoRepeat) { mAutoRepeat = autoRepeat; }
    void SetPassive(bool passive) { mPassive = passive; }
    void SetKeepPressedOutside(bool keep) { mKeepPressedOutside = keep; }
    // Ends a repeat in progress without waiting for the capture to go.
    void StopRepeating();

    bool IsAutoValueSet() const { return mAutoValueSet; }
    bool IsRadio() const { return mIsRadio; }
    bool IsAutoRepeat() const { return mAutoRepeat; }
    bool IsPassive() const { return mPassive; }
    bool KeepsPressedOutside() const { return mKeepPressedOutside; }
    bool IsRepeating() const { return mRepeating; }
    bool IsFlashing() const { return mFlashShowing; }
    bool IsChecked() const { return mNormalizedValue >= 0.5; }

    // ---- LControl
    void OnValueChanged() override;
    void OnConditionsChanged(const ConstRCPtr<LConditionsParam>& conditions) override;
    void SetEnabled(bool enabled) override;
    void OnLeftClick(const ConstRCPtr<LMouseButtonParam>& param) override;
    bool ContainsPoint(const Point& point) override;
    std::int32_t OnKeyDown(const ConstRCPtr<LKeyParam>& key) override;
    void OnIdle() override;
    VXRESULT Initialize() override;
    // The text while it is clipped, else the "TOOLTIP" string.
    void GetToolTipText(String& text) override;
    VXRESULT ReleaseInternalReferences() override;
    VXRESULT OnNotification(const RCPtr<LNotificationDistributor>& sender,
                            const RCPtr<LNotification>& notification) override;
    VXRESULT OnRegistrationReleased(const RCPtr<LNotificationDistributor>& sender,
                                    NotificationID identifier) override;

protected:
    // "NID_SIMULATE_CLICK" from any sender.
    VXRESULT OnSimulateClickRequest(const RCPtr<LNotificationDistributor>& sender,
                                    const RCPtr<LNotification>& notification);

    RCPtr<LNotificationHandler<LButton>> mButtonHandler;
    bool mAutoValueSet = false;
    bool mIsRadio = false;
    bool mAutoRepeat = false;
    bool mPassive = false;
    bool mRepeating = false;
    bool mKeepPressedOutside = false;
    double mRepeatInterval = 0.1;
    double mRepeatDelay = 0.3;
    double mLastRepeatTick = 0.0;
    double mRepeatRemaining = 0.0;
    double mFlashDuration = 0.15;
    double mFlashStart = 0.0;
    bool mFlashShowing = false;

private:
    // The click a flash ends in: a left click at (0, 0) with the keys held now.
    void DeliverFlashClick();
    // One idle request while a repeat or a flash runs.
    void UpdateIdleHold();

    bool mHoldsIdle = false;
};

} // namespace VX
