#pragma once
// VX::LCheckedListBox, skin classes "Framework.CheckedListBox" and "Framework.ListBoxWithIcons": a
// list box whose items carry a check state and an image, both shown by the "checkBox" button of
// every row (VX::LCheckedListBoxItem, "Framework.CheckedListBoxItem"). The check state lives in
// the items; rows show whichever item they are bound to. UI thread only.

#include "framework/controls/ListBox.h"

#include <vector>

namespace VX
{

class LBitmap;

class LCheckedListBoxItem : public LListBoxItem
{
public:
    LCheckedListBoxItem(const ConstRCPtr<LControl>& parent, const String& name);
    ~LCheckedListBoxItem() override;

    // That look alone at full weight; true on success.
    virtual bool SetRowLook(std::int32_t look);

    // The direct child "checkBox"; null without one.
    const RCPtr<LControl>& GetCheckBox() const;
    // The button's answer once the row is initialised, else 1.
    VXRESULT SetCheckBoxLook(std::int32_t look, std::int32_t fade);

    // ---- LControl
    // Without a "checkBox" child the row has nothing of its own to set up.
    VXRESULT Initialize() override;
    VXRESULT ReleaseInternalReferences() override;
    VXRESULT OnNotification(const RCPtr<LNotificationDistributor>& sender,
                            const RCPtr<LNotification>& notification) override;
    VXRESULT OnRegistrationReleased(const RCPtr<LNotificationDistributor>& sender,
                                    NotificationID identifier) override;

private:
    // Pointing at the check box highlights the row.
    VXRESULT OnCheckBoxHover(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification);

    RCPtr<LNotificationHandler<LCheckedListBoxItem>> mRowHandler;
};

struct CheckedItemRecord : ListItemRecord
{
    bool Checked = false;
    ConstRCPtr<LBitmap> Image;
};

class LCheckedListBox : public LListBox
{
public:
    LCheckedListBox(const ConstRCPtr<LControl>& parent, const String& name);
    ~LCheckedListBox() override;

    // ---- LListBox
    VXRESULT Initialize() override;
    std::uint32_t GetItemCount() const override { return static_cast<std::uint32_t>(mCheckedItems.size()); }
    std::int32_t SetItemCount(std::uint32_t count) override;
    VXRESULT AddRowControl() override;
    VXRESULT BindItemToRow(std::uint32_t index, std::int32_t& row) override;
    VXRESULT SwapItems(std::uint32_t a, std::uint32_t b) override;
    ListItemRecord& GetItemRecord(std::uint32_t index) override { return mCheckedItems[index]; }
    VXRESULT InsertItemRecord(std::uint32_t index) override;
    VXRESULT EraseItemRecord(std::uint32_t index) override;

    // ---- added operations
    // On: a click on a check box toggles it and "NID_ITEM_CHECK_CHANGE" follows; off: the click is
    // told as "NID_ITEM_CHECKBOX_CLICKED" and the listener decides.
    virtual VXRESULT SetAutoCheck(bool autoCheck);
    virtual void RecountChecked();
    // The caller passes an index below the item count.
    virtual CheckedItemRecord& GetCheckedItemRecord(std::uint32_t index) { return mCheckedItems[index]; }

    // ---- check state and images
    // False past the end.
    bool IsItemChecked(std::uint32_t index) const;
    // No notification; nothing past the end or when unchanged.
    void SetItemChecked(std::uint32_t index, bool checked);
    std::int32_t GetCheckedCount() const { return mCheckedCount; }
    // The icon image (index mod count) when the list has icons, else the item's own; null past
    // the end.
    ConstRCPtr<LBitmap> GetItemImage(std::uint32_t index) const;
    void SetItemImage(std::uint32_t index, const ConstRCPtr<LBitmap>& image);
    const std::vector<ConstRCPtr<LBitmap>>& GetIconImages() const { return mIconImages; }
    bool IsAutoCheck() const { return mAutoCheck; }
    // Passive check boxes let the pointer through to their row and keep their look.
    void SetCheckBoxesPassive(bool passive);
    bool AreCheckBoxesPassive() const { return mPassiveCheckBoxes; }
    // Null past the row count.
    RCPtr<LCheckedListBoxItem> GetRowControl(std::uint32_t row) const;

    // ---- LControl
    VXRESULT ReleaseInternalReferences() override;
    VXRESULT OnNotification(const RCPtr<LNotificationDistributor>& sender,
                            const RCPtr<LNotification>& notification) override;
    VXRESULT OnRegistrationReleased(const RCPtr<LNotificationDistributor>& sender,
                                    NotificationID identifier) override;

protected:
    VXRESULT OnCheckBoxValueChange(const RCPtr<LNotificationDistributor>& sender,
                                   const RCPtr<LNotification>& notification);
    VXRESULT OnCheckBoxClick(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification);
    // Both check-box notifications: the item of the box's row, its flag, the selection, the news.
    virtual VXRESULT HandleCheckBox(const RCPtr<LNotificationDistributor>& sender, bool countChange,
                                    const wchar_t* name);
    // An item's flag has just followed its check box, before the selection and the news.
    virtual void OnItemCheckChanged(std::uint32_t) {}
    // The list's subscription on one check box follows the auto-check flag.
    void SubscribeCheckBox(LControl& checkBox);
    // Sets the box's value without the list hearing of it.
    void SetCheckBoxValueQuietly(LControl& checkBox, double value);

    RCPtr<LNotificationHandler<LCheckedListBox>> mCheckedHandler;
    std::vector<CheckedItemRecord> mCheckedItems;
    bool mPassiveCheckBoxes = false;
    bool mAutoCheck = true;
    std::int32_t mCheckedCount = 0;
    std::vector<ConstRCPtr<LBitmap>> mIconImages;
};

} // namespace VX
