#pragma once
// VX::LPopupMenu, skin class "Framework.PopupMenu": one level of a menu descriptor shown over
// the window. A context menu made by a control's ShowContextMenu is self-dismissing: after an
// activation, Escape or the loss of focus it leaves its parent and is destroyed.
//
// First form: the menu, the placement at the pointer, the dismissal, and the activation of an
// item by index; the rows, highlight and submenus of the list box come with the list box.

#include "framework/controlbase/LScrollView.h"
#include "framework/controlbase/StandardControls.h"
#include "framework/controls/MenuDescriptor.h"

namespace VX
{

class LPopupMenu : public LScrollView, public IContextMenuPopup
{
public:
    LPopupMenu(const ConstRCPtr<LControl>& parent, const String& name);
    ~LPopupMenu() override;

    // ---- IContextMenuPopup
    // E_INVALIDARG for null or another class; the pop-up keeps a copy.
    VXRESULT SetMenuDescriptor(const ConstRCPtr<LRefCountedObject>& menu) override;
    VXRESULT PlaceOnScreen() override { return ShowAtPointer(); }

    const RCPtr<LMenuDescriptor>& GetMenuDescriptor() const { return mMenu; }
    // At the pointer, kept inside the window; shown and focused.
    VXRESULT ShowAtPointer();
    // Leaves the parent, which destroys the pop-up at its next idle pass.
    void Dismiss();
    // A leaf: hidden, "NID_ITEM_ACTIVATED" sent, the item's command handed to the owner with an
    // LMenuActivationParam, then dismissed when self-dismissing. E_INVALIDARG past the end, for
    // a separator or a disabled item; 1 for an item with a submenu.
    VXRESULT ActivateItem(std::int32_t index);
    // The nearest ancestor that is not a pop-up menu; null without one.
    RCPtr<LControl> GetOwner() const;
    void SetSelfDismissing(bool selfDismissing) { mSelfDismissing = selfDismissing; }
    // Asks the control behind the item-state updater (the owner's, unless one was set) for
    // every leaf item's state, last to first; runs whenever the pop-up becomes visible.
    VXRESULT UpdateItemStates();
    // E_INVALIDARG past the end; 1 when nothing differs; else the state is taken (enabled not
    // for a separator, checked only for a leaf).
    VXRESULT ApplyItemState(std::int32_t index, const MenuItemState& state);
    void SetItemStateUpdater(const ConstRCPtr<LMenuItemUpdater>& updater) { mUpdater = updater; }
    // Writes the display text of the key bound to each leaf's command (the owner's keys, its
    // window's, then the application's) where an item has none. E_FAIL without menu or owner.
    VXRESULT FillHotKeyTexts();
    bool IsClosing() const { return mClosing; }

    // ---- LControl
    VXRESULT SetFocus(bool forward) override;
    void OnConditionsChanged(const ConstRCPtr<LConditionsParam>& conditions) override;
    VXRESULT ActivateOnMouseDown(const ConstRCPtr<LControl>& child) override;
    std::int32_t OnKeyDown(const ConstRCPtr<LKeyParam>& key) override;
    VXRESULT OnInitialized() override;

private:
    VXRESULT FillHotKeyTexts(LMenuDescriptor& menu, LControl& owner);

    RCPtr<LMenuDescriptor> mMenu;
    RCPtr<LMenuItemUpdater> mUpdater;
    bool mKeepOpen = false;
    bool mSelfDismissing = true;
    bool mClosing = false;
};

} // namespace VX
