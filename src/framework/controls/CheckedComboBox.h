#pragma once
// VX::LCheckedComboBox, skin classes "Framework.CheckedComboBox" and "Framework.ComboBoxWithIcons":
// a combo box whose drop-down list is a checked list. Its own "checkBox" child shows the selected
// item's check state and image, its looks 7 to 13 tell that some item is checked, and the list's
// check news reaches its own listeners. UI thread only.

#include "framework/controls/ComboBox.h"

namespace VX
{

class LCheckedListBox;

class LCheckedComboBox : public LComboBox
{
public:
    LCheckedComboBox(const ConstRCPtr<LControl>& parent, const String& name);
    ~LCheckedComboBox() override;

    // Null when the "listBox" is not a checked list; the control is inert then.
    const RCPtr<LCheckedListBox>& GetCheckedList() const { return mCheckedList; }
    bool IsCheckBoxPassive() const { return mPassiveCheckBox; }

    // ---- LComboBox
    VXRESULT SetItemCount(std::uint32_t count) override;
    // The check box mirrors a valid item; for any other index its images go and its value stays.
    std::int32_t SetSelectedIndex(std::int32_t index) override;
    void SelectLookForState() override;

    // ---- LControl
    // E_FAIL, after the combo box's own, when the "listBox" is not a checked list.
    VXRESULT Initialize() override;
    VXRESULT OnInitialized() override;
    VXRESULT ReleaseInternalReferences() override;
    VXRESULT OnNotification(const RCPtr<LNotificationDistributor>& sender,
                            const RCPtr<LNotification>& notification) override;
    VXRESULT OnRegistrationReleased(const RCPtr<LNotificationDistributor>& sender,
                                    NotificationID identifier) override;

private:
    VXRESULT OnItemCheckChange(const RCPtr<LNotificationDistributor>& sender,
                               const RCPtr<LNotification>& notification);
    // Every look of the own check box shows the image; null clears them.
    void SetCheckBoxImage(LControl& checkBox, const ConstRCPtr<LBitmap>& image);

    RCPtr<LNotificationHandler<LCheckedComboBox>> mCheckedComboHandler;
    RCPtr<LCheckedListBox> mCheckedList;
    bool mPassiveCheckBox = false;
};

} // namespace VX
