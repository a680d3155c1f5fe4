#pragma once
// VX::LComboBox, skin classes "Framework.ComboBox" and "Framework.ComboTextBox": shows the text
// of its selected item and drops down its list ("listBox", in drop-down mode) to choose another;
// an optional "textBox" child edits the text. Items come from the control's string table.
// UI thread only.

#include "framework/controls/DropDownControl.h"

namespace VX
{

class LListBox;
class LTextBox;

class LComboBox : public LDropDownControl
{
public:
    // Space kept free between an open list and the window's edge.
    static constexpr double WindowMargin = 5.0;

    LComboBox(const ConstRCPtr<LControl>& parent, const String& name);
    ~LComboBox() override;

    std::int32_t GetSelectedIndex() const { return mSelectedIndex; }
    const RCPtr<LListBox>& GetListBox() const { return mListBox; }
    std::int32_t GetInitialSelectedIndex() const { return mInitialSelectedIndex; }

    // ---- added operations, in table order
    // E_FAIL without a list; else the list's answer. An open list is placed again.
    virtual VXRESULT SetItemCount(std::uint32_t count);
    // The new selected index, -1 for none. Sends "NID_SELECTION_CHANGE" only on a change; -1
    // keeps the text.
    virtual std::int32_t SetSelectedIndex(std::int32_t index);
    virtual void SelectLookForState();

    // ---- LDropDownControl
    bool IsDropDownOpen() override;
    // E_FAIL without a list. Every closing goes through here, the list's own (a choice, a
    // release away from the box) included, so an override sees each one.
    VXRESULT ShowDropDown(bool show) override;

    // ---- LControl
    // 1 when equal; otherwise selects the last item of that text ignoring case, or none.
    VXRESULT SetText(const String& text) override;
    void OnConditionsChanged(const ConstRCPtr<LConditionsParam>& conditions) override;
    std::int32_t OnKeyDown(const ConstRCPtr<LKeyParam>& key) override;
    std::int32_t HandleHotKey(const ConstRCPtr<LKeyParam>& key) override;
    VXRESULT Initialize() override;
    VXRESULT ApplyCreateParams() override;
    VXRESULT OnInitialized() override;
    void GetToolTipText(String& text) override;
    VXRESULT ReleaseInternalReferences() override;
    VXRESULT OnNotification(const RCPtr<LNotificationDistributor>& sender,
                            const RCPtr<LNotification>& notification) override;
    VXRESULT OnRegistrationReleased(const RCPtr<LNotificationDistributor>& sender,
                                    NotificationID identifier) override;

protected:
    VXRESULT OnListVisibility(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification);
    VXRESULT OnItemActivated(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification);
    VXRESULT OnTextBoxForward(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification);
    VXRESULT OnTextValidated(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification);
    VXRESULT OnTextBoxFocus(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification);

    RCPtr<LNotificationHandler<LComboBox>> mComboHandler;
    RCPtr<LListBox> mListBox;
    RCPtr<LTextBox> mTextBox;
    std::int32_t mSelectedIndex = -1;
    std::int32_t mInitialSelectedIndex = 0;
    PointT<double> mPressOffset;

private:
    // Places the list above or below for the room the window leaves, in whole rows.
    void PlaceList();
};

} // namespace VX
