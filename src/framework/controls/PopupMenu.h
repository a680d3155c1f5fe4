#pragma once
// VX::LPopupMenu, skin class "Framework.PopupMenu": one level of a menu descriptor shown as a
// drop-down checked list whose rows (VX::LMenuListBoxItem, "Framework.MenuItem") show caption,
// check mark and hot key. Submenus are further pop-ups made as children. A context menu made by
// a control's ShowContextMenu is self-dismissing: after an activation, Escape or the loss of
// focus it leaves its parent and is destroyed at the next idle pass. UI thread only.

#include "framework/controlbase/StandardControls.h"
#include "framework/controls/CheckedListBox.h"
#include "framework/controls/MenuDescriptor.h"

namespace VX
{

class LRootWindow;

class LMenuListBoxItem : public LCheckedListBoxItem
{
public:
    LMenuListBoxItem(const ConstRCPtr<LControl>& parent, const String& name);
    ~LMenuListBoxItem() override;

    // The child "hotKeyLabel"; null without one.
    const RCPtr<LControl>& GetHotKeyLabel() const;
    void SetHotKeyText(const String& text);
    // The label's background follows the row's highlight.
    void SetHotKeyBackground(const ConstRCPtr<LVisualPart>& part);
};

class LPopupMenu : public LCheckedListBox, public IContextMenuPopup
{
public:
    // Idle time a highlight rests before a submenu opens or closes.
    static constexpr std::uint32_t SubmenuDelayMs = 250;

    LPopupMenu(const ConstRCPtr<LControl>& parent, const String& name);
    ~LPopupMenu() override;

    // ---- IContextMenuPopup
    // E_INVALIDARG for null or another class; the pop-up keeps a copy.
    VXRESULT SetMenuDescriptor(const ConstRCPtr<LRefCountedObject>& menu) override;
    VXRESULT PlaceOnScreen() override { return ShowAtPointer(); }

    const RCPtr<LMenuDescriptor>& GetMenuDescriptor() const { return mMenu; }
    // E_INVALIDARG for null; E_FAIL when an owner is already set. The owner becomes the window's
    // posting receiver, so commands run at its next queue pass.
    VXRESULT SetOwner(const ConstRCPtr<LRootWindow>& window);
    // The owner set, else the nearest ancestor that is not a pop-up menu; null without one.
    RCPtr<LNotificationReceiver> GetOwner() const;
    // At the pointer, kept inside the window; shown and focused.
    VXRESULT ShowAtPointer();
    // E_INVALIDARG for a leaf. The submenu is a child placed beside the item's row and focused.
    VXRESULT OpenSubmenu(std::int32_t index);
    // On a submenu: the parent's item at that index becomes this menu, shared, not copied.
    VXRESULT ShowSubmenuOf(std::int32_t index);
    VXRESULT CloseSubmenus();
    // The whole chain leaves its parent, through the deferred removal.
    void Dismiss();
    // Highlights and activates the item. E_INVALIDARG past the end, for a separator or a
    // disabled item; 1 for an item with a submenu (it opens).
    VXRESULT ActivateItem(std::int32_t index);
    void SetSelfDismissing(bool selfDismissing) { mSelfDismissing = selfDismissing; }
    bool IsSelfDismissing() const { return mSelfDismissing; }
    // Asks the control behind the item-state updater (the owner's, unless one was set) for
    // every leaf item's state, last to first; runs whenever the pop-up becomes visible.
    VXRESULT UpdateItemStates();
    // E_INVALIDARG past the end; 1 when nothing differs; else the state is taken (enabled not
    // for a separator, checked only for a leaf) and a new caption resizes the pop-up.
    VXRESULT ApplyItemState(std::int32_t index, const MenuItemState& state);
    void SetItemStateUpdater(const ConstRCPtr<LMenuItemUpdater>& updater) { mUpdater = updater; }
    // Writes the display text of the key bound to each leaf's command (the owner's keys, its
    // window's, then the application's) where an item has none. E_FAIL without menu or owner.
    VXRESULT FillHotKeyTexts();
    // 1 without a row to measure on; else rows, widths and the pop-up's width follow the menu.
    VXRESULT RebuildItems();
    VXRESULT ApplySizeDefaults();
    virtual std::int32_t MeasureMenuItemWidth(std::uint32_t index);
    bool IsClosing() const { return mClosing; }
    const RCPtr<LPopupMenu>& GetOpenSubmenu() const { return mOpenSubmenu; }
    std::int32_t GetSeparatorHeight() const { return mSeparatorHeight; }
    bool IsSubmenuTimerRunning() const { return mTimerRunning; }

    // ---- LListBox
    VXRESULT AddRowControl() override;
    VXRESULT BindItemToRow(std::uint32_t index, std::int32_t& row) override;
    std::int32_t GetContentHeight() const override;
    bool IsItemSelectable(std::uint32_t index) const override;
    VXRESULT SwapItems(std::uint32_t a, std::uint32_t b) override;
    void OnSelectionNotify() override;
    bool ActivateCurrentItem() override;

    // ---- LControl
    VXRESULT SetFocus(bool forward) override;
    void OnConditionsChanged(const ConstRCPtr<LConditionsParam>& conditions) override;
    VXRESULT ApplyDescriptor(const ConstRCPtr<LControlDescriptor>& descriptor) override;
    VXRESULT ActivateOnMouseDown(const ConstRCPtr<LControl>& child) override;
    void OnMouseDragged(const ConstRCPtr<LPointWithModifiersParam>& param) override;
    std::int32_t OnKeyDown(const ConstRCPtr<LKeyParam>& key) override;
    void OnIdle() override;
    VXRESULT Initialize() override;
    VXRESULT OnInitialized() override;
    VXRESULT ReleaseInternalReferences() override;
    VXRESULT OnNotification(const RCPtr<LNotificationDistributor>& sender,
                            const RCPtr<LNotification>& notification) override;
    VXRESULT OnRegistrationReleased(const RCPtr<LNotificationDistributor>& sender,
                                    NotificationID identifier) override;

private:
    VXRESULT FillHotKeyTexts(LMenuDescriptor& menu, LControl* ownerControl, LRootWindow* window);
    VXRESULT OnMenuRowHoverChange(const RCPtr<LNotificationDistributor>& sender,
                                  const RCPtr<LNotification>& notification);
    LPopupMenu* GetParentPopup() const;
    RCPtr<LMenuItemDescriptor> GetMenuItem(std::int32_t index) const;
    void StartTimer();
    void StopTimer();
    // Places an open submenu beside the row of item index.
    void PlaceSubmenu(LPopupMenu& submenu, std::uint32_t index);

    RCPtr<LNotificationHandler<LPopupMenu>> mMenuHandler;
    RCPtr<LMenuDescriptor> mMenu;
    RCPtr<LPopupMenu> mOpenSubmenu;
    RCPtr<LMenuItemDescriptor> mOpenSubmenuItem;
    RCPtr<LNotificationReceiver> mOwner;
    RCPtr<LMenuItemUpdater> mUpdater;
    bool mTimerRunning = false;
    std::uint32_t mTimerStart = 0;
    bool mKeepOpen = false;
    bool mSelfDismissing = true;
    bool mClosing = false;
    std::int32_t mSeparatorHeight = 0;
    std::int32_t mSeparatorCount = 0;
    // Measured on the first row; -1 until then.
    std::int32_t mTextPadding = -1;
};

} // namespace VX
