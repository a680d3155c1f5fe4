#pragma once
// VX::LMainMenu, skin class "Framework.MainMenu": the menu bar. Its entries (VX::LComboMenu) are
// copies of the skin's "templateMenu", one per menu of its string table ("CONTEXT_MENU..."),
// labelled from "MENU_LABEL.n". Commands go to the root window's posting receiver, so they run
// at the next idle pass, after the menu has closed and the focus has gone back. The bar itself is
// never focused; edit commands given while one of its menus is open reach the control that had
// the focus before. UI thread only.

#include "framework/controlbase/LControl.h"

namespace VX
{

class LComboMenu;

class LMainMenu : public LControl
{
public:
    // Largest label number a string table may name.
    static constexpr std::int32_t MaxLabel = 65535;

    LMainMenu(const ConstRCPtr<LControl>& parent, const String& name);
    ~LMainMenu() override;

    // The control that answers every pop-up's item-state questions; true when it was that one.
    bool SetMenuItemUpdater(const ConstRCPtr<LMenuItemUpdater>& updater);
    std::int32_t GetMenuCount() const;
    // Null past the end.
    RCPtr<LComboMenu> GetMenu(std::int32_t position) const;
    // The last entry of that name; -1 when none.
    std::int32_t FindMenu(const String& name) const;
    // Menu indexes count the entries made from menu data only.
    String GetMenuName(std::int32_t index) const;
    std::int32_t GetMenuIndex(const String& name) const;
    // E_INVALIDARG when a child of that name exists.
    VXRESULT AddMenu(const String& name);
    // The new menu index; E_INVALIDARG past the menu entries.
    VXRESULT InsertMenu(std::int32_t index, const String& name, const String& label,
                        const ConstRCPtr<LRefCountedObject>& menu);
    VXRESULT SetMenuName(const ConstRCPtr<LControl>& entry, const String& name);
    const RCPtr<LControl>& GetPreviousFocus() const { return mPreviousFocus; }
    std::int32_t GetFixedEntryCount() const { return mFixedEntries; }

    // ---- LControl
    RCPtr<LControl> GetEditTarget() override;
    void OnConditionsChanged(const ConstRCPtr<LConditionsParam>& conditions) override;
    void OnRootWindowAttached() override;
    std::int32_t QueryCommandState(const ConstRCPtr<LRefCountedObject>& sender, std::int32_t item,
                                   const String& command, MenuItemState* state) override;
    VXRESULT ApplyDescriptor(const ConstRCPtr<LControlDescriptor>& descriptor) override;
    VXRESULT Initialize() override;
    VXRESULT AddChild(const ConstRCPtr<LControl>& child, const ConstRCPtr<LControlDescriptor>& descriptor) override;
    VXRESULT ReleaseInternalReferences() override;

private:
    VXRESULT InsertMenuBefore(const String& before, const String& name, const String& label,
                              const ConstRCPtr<LRefCountedObject>& menu);
    // The entry takes the bar's updater, its window's receiver as owner, and may take the focus.
    void AdoptEntry(LComboMenu& entry);
    void BuildFromStringTable();

    RCPtr<LControl> mPreviousFocus;
    RCPtr<LControlDescriptor> mEntryTemplate;
    RCPtr<LMenuItemUpdater> mItemStateSource;
    std::int32_t mFixedEntries = 0;
    bool mTemplateDeclared = false;
};

} // namespace VX
