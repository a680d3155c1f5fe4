#pragma once
// VX::LDropDownControl, the base of every control with a child that drops down from it: a left
// press opens a closed drop-down, a press while it is open closes it without opening it again,
// and any SetFocus or the loss of the focus closes it. Subclasses do the opening and closing.
//
// VX::LComboView, a drop-down control whose drop-down is its child "view" (any scroll view). The two
// share one value both ways, and the combo shows it as text. A press anywhere outside the two
// closes the open view. UI thread only.

#include "framework/controlbase/LControl.h"

namespace VX
{

class LScrollView;

class LDropDownControl : public LControl
{
public:
    LDropDownControl(const ConstRCPtr<LControl>& parent, const String& name);
    ~LDropDownControl() override;

    virtual bool IsDropDownOpen() = 0;
    virtual VXRESULT ShowDropDown(bool show) = 0;

    // ---- LControl
    VXRESULT SetFocus(bool forward) override;
    void OnConditionsChanged(const ConstRCPtr<LConditionsParam>& conditions) override;
    VXRESULT Initialize() override;
    bool HandleFocusLost() override;
    VXRESULT ReleaseInternalReferences() override;
    VXRESULT OnNotification(const RCPtr<LNotificationDistributor>& sender,
                            const RCPtr<LNotification>& notification) override;
    VXRESULT OnRegistrationReleased(const RCPtr<LNotificationDistributor>& sender,
                                    NotificationID identifier) override;

    // The value in its range as text with that many decimals, in the C locale.
    static String FormatValueText(double value, std::int32_t decimals);

protected:
    // "NID_MOUSE_DOWN" of the control itself: the press that follows a close by focus is spent.
    VXRESULT OnMouseDown(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification);
    // The seven combo looks: closed (plain, focused, hover, both), open (plain, hover), disabled.
    std::int32_t GetDropDownLookIndex();
    void SelectDropDownLook();
    // Moves the drop-down left as far as needed for it to end inside the root control, never
    // past its left edge, and above this control when it would pass the root's bottom; the
    // skin's own offsets are where it starts from.
    void KeepInsideRoot(LControl& dropDown);
    // The drop-down is shown in its layout and has an area.
    static bool IsDropDownShown(const LControl* dropDown);

    RCPtr<LNotificationHandler<LDropDownControl>> mDropDownHandler;
    bool mClosedByFocus = false;
    bool mPressConsumed = false;
};

class LComboView : public LDropDownControl
{
public:
    LComboView(const ConstRCPtr<LControl>& parent, const String& name);
    ~LComboView() override;

    const RCPtr<LScrollView>& GetDropDownViewRef() const { return mView; }
    RCPtr<LScrollView>& GetDropDownViewRef() { return mView; }

    // ---- LDropDownControl
    bool IsDropDownOpen() override;
    // E_FAIL without a view. Opening sends "NID_DROPDOWN_OPENING", keeps the view inside the
    // root control and gives it the focus.
    VXRESULT ShowDropDown(bool show) override;

    // ---- LControl
    // Down or Return opens the view, Escape closes it, as on the combo boxes.
    std::int32_t OnKeyDown(const ConstRCPtr<LKeyParam>& key) override;
    // Escape that no control inside the open view took closes it.
    std::int32_t HandleHotKey(const ConstRCPtr<LKeyParam>& key) override;
    // A press outside the combo and its open view closes the view, as Escape does.
    void OnPressOutside(const ConstRCPtr<LControl>& pressed) override;
    double SetNormalizedValue(double position) override;
    void OnValueChanged() override;
    void OnConditionsChanged(const ConstRCPtr<LConditionsParam>& conditions) override;
    VXRESULT Initialize() override;
    VXRESULT ReleaseInternalReferences() override;
    VXRESULT OnNotification(const RCPtr<LNotificationDistributor>& sender,
                            const RCPtr<LNotification>& notification) override;
    VXRESULT OnRegistrationReleased(const RCPtr<LNotificationDistributor>& sender,
                                    NotificationID identifier) override;

protected:
    VXRESULT OnViewValueChange(const RCPtr<LNotificationDistributor>& sender,
                               const RCPtr<LNotification>& notification);

    RCPtr<LNotificationHandler<LComboView>> mComboHandler;
    RCPtr<LScrollView> mView;
    std::int32_t mDecimals = 0;
};

} // namespace VX
