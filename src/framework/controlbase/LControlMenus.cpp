// Context menus and tool tips: the menu read from the control's string table, its commands
// bound to the receivers of their hot keys, the pop-up menu made from the skin's
// "contextMenu" on a right click, and the tip made from the skin's "toolTip". The pop-up, the
// tip and the menu descriptor are standard controls, reached through StandardControls.h.

#include "framework/controlbase/LControl.h"
#include "framework/controlbase/LRootWindow.h"
#include "framework/controlbase/StandardControls.h"
#include "framework/render/Geometry.h"
#include "framework/skin/ControlFactory.h"
#include "framework/skin/StringTable.h"

#include <algorithm>
#include <vector>

namespace VX
{

namespace StandardControls
{
namespace
{
// Builds menu descriptors from string table entries through an installed loader function, routes
// menu commands to the targets of hot key managers, and creates the pop-up and the tip as child
// controls from skin descriptors. SetContextMenu registers OnMenuCommand for the commands a
// manager knows, and OnMenuCommand looks the manager up again to forward each one. The loader has
// to be set before LoadContextMenus meets any menu entries, or loading ends with E_NOTIMPL. A
// missing skin descriptor is no error: nothing is shown and the result is S_OK.
MenuLoader g_menuLoader = nullptr;
}

void SetMenuLoader(MenuLoader loader)
{
    g_menuLoader = loader;
}

MenuLoader GetMenuLoader()
{
    return g_menuLoader;
}

} // namespace StandardControls

namespace
{

const String kContextMenuName(L"contextMenu");
const String kToolTipName(L"toolTip");
const String kMenuPrefix(L"CONTEXT_MENU");

// The manager that knows the command: the window's first, then the application's.
LGlobalHotKeyManager* CommandManager(const LControl& control, const String& command)
{
    // A window manager that lacks the command does not end the search; the application's manager
    // is asked next.
    if (const RCPtr<LRootWindow>& root = control.GetRootWindowRef())
        if (LGlobalHotKeyManager* manager = root->GetHotKeyManager())
            if (manager->HasHotKey(command))
                return manager;
    const RCPtr<LGlobalHotKeyManager> application = LGlobalHotKeyManager::GetApplicationManager();
    if (application && application->HasHotKey(command))
        return application.Get();
    return nullptr;
}

const RCPtr<LControlDescriptor>& SkinDescriptor(const String& name)
{
    const RCPtr<LControlFactory> factory = LControlFactory::GetInstance();
    // No factory gives Null, so callers need only one test for a missing factory and a missing
    // descriptor.
    return factory ? factory->FindControlDescriptor(name) : RCPtr<LControlDescriptor>::Null;
}

VXRESULT AppendMenu(const StringPairArray& entries, std::uint32_t prefixLength, RCPtrArray<LRefCountedObject>& menus)
{
    const StandardControls::MenuLoader loader = StandardControls::GetMenuLoader();
    if (!loader)
        return E_NOTIMPL;
    StringPairArray items;
    for (std::uint32_t i = 0; i < entries.GetCount(); ++i)
    {
        const auto& entry = entries.GetAtConst(i);
        // The loader sees keys without the group prefix: with "CONTEXT_MENU." the length is 13,
        // and "CONTEXT_MENU.Open" becomes "Open".
        items.Add({entry.first.Mid(static_cast<std::int32_t>(prefixLength)), entry.second});
    }
    const RCPtr<LRefCountedObject> menu = loader(items);
    if (!menu)
        return E_FAIL;
    menus.Add(menu);
    return S_OK;
}

} // namespace

std::int32_t LControl::QueryCommandState(const ConstRCPtr<LRefCountedObject>&, std::int32_t, const String&,
                                         MenuItemState*)
{
    return 1;
}

LRefCountedObject* LControl::GetContextMenu()
{
    return mContextMenu.Get();
}

// Hook that ShowContextMenu calls once the pop-up has its menu descriptor but before it is placed,
// so changes made here come ahead of placement.
void LControl::PrepareContextMenu(const ConstRCPtr<LControl>&)
{
}

// ShowToolTip asks here for the text each time it shows a tip; leaving it empty means no tip is
// created.
void LControl::GetToolTipText(String& text)
{
    text = mToolTip;
}

void LControl::BindMenuCommands(LRefCountedObject* menu, bool bind)
{
    auto* level = dynamic_cast<IMenuLevel*>(menu);
    // Without a notification handler, or with a menu that is null or not an IMenuLevel, there is
    // nothing to bind and the call does nothing.
    if (level && mNotificationHandler)
        BindMenuLevel(*level, bind);
}

void LControl::BindMenuLevel(IMenuLevel& level, bool bind)
{
    for (std::uint32_t i = 0; i < level.GetMenuItemCount(); ++i)
    {
        // Submenus are handled first, but the item goes on to its own command, so an item may
        // carry both.
        if (IMenuLevel* submenu = level.GetMenuItemSubmenu(i))
            BindMenuLevel(*submenu, bind);
        const String command = level.GetMenuItemCommand(i);
        // A command no manager knows gets no handler, since OnMenuCommand would have no target to
        // pass it to.
        if (command.IsEmpty() || !CommandManager(*this, command))
            continue;
        if (bind)
            mNotificationHandler->AddNotificationHandlerAnySender(&LControl::OnMenuCommand, 0, command.GetText());
        else
            mNotificationHandler->RemoveNotificationHandler(nullptr, command.GetText());
    }
}

VXRESULT LControl::SetContextMenu(const ConstRCPtr<LRefCountedObject>& menu)
{
    // The old menu is unbound while it is still held, because its items name the commands whose
    // handlers must go. Passing null just clears the menu.
    if (mContextMenu)
        BindMenuCommands(mContextMenu.Get(), false);
    mContextMenu = menu;
    if (mContextMenu)
        BindMenuCommands(mContextMenu.Get(), true);
    return S_OK;
}

VXRESULT LControl::OnMenuCommand(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>& notification)
{
    if (!notification)
        return S_OK;
    const String command(notification->GetIdentifier());
    // The manager and its target are looked up when the command arrives, not remembered from
    // binding, so a target changed since then receives it. Without a manager or target the command
    // is dropped and S_OK returned.
    if (LGlobalHotKeyManager* manager = CommandManager(*this, command))
        if (const ConstRCPtr<LNotificationReceiver>& target = manager->GetTarget())
            RCPtr<LNotificationReceiver>(target)->OnNotification(nullptr, LNotification::Create(command.GetText()));
    return S_OK;
}

VXRESULT LControl::LoadContextMenus(RCPtrArray<LRefCountedObject>& menus)
{
    menus.RemoveAll();
    const RCPtr<LStringTable> table = GetStringTable();
    if (!table)
        return S_OK;

    // The dot makes this match only the unnumbered menu. If it has entries, it becomes the sole
    // menu and numbered groups are not read.
    const String single = kMenuPrefix + L".";
    StringPairArray entries;
    table->GetEntriesWithPrefix(single, entries);
    if (entries.GetCount() > 0)
        return AppendMenu(entries, single.GetLength(), menus);

    // Numbered groups, "CONTEXT_MENU0", "CONTEXT_MENU1", ..., in the order of their text.
    table->GetEntriesWithPrefix(kMenuPrefix, entries);
    std::vector<String> groups;
    for (std::uint32_t i = 0; i < entries.GetCount(); ++i)
    {
        const String& key = entries.GetAtConst(i).first;
        const std::int32_t dot = key.Find(L'.');
        // "CONTEXT_MENU1.Open" and "CONTEXT_MENU1.Close" both give "CONTEXT_MENU1", which is kept
        // once. A key without a dot counts as a group name by itself.
        const String group = dot < 0 ? key : key.Left(dot);
        if (std::find(groups.begin(), groups.end(), group) == groups.end())
            groups.push_back(group);
    }
    // Text order, not numeric order: "CONTEXT_MENU10" comes before "CONTEXT_MENU2".
    std::sort(groups.begin(), groups.end(), OrdinalLess());
    for (const String& group : groups)
    {
        // The dot keeps group "CONTEXT_MENU1" from also collecting the entries of
        // "CONTEXT_MENU10".
        const String prefix = group + L".";
        StringPairArray items;
        table->GetEntriesWithPrefix(prefix, items);
        // Happens for a group known only from a key without a dot; the loader is not called for an
        // empty menu.
        if (items.GetCount() == 0)
            continue;
        const VXRESULT result = AppendMenu(items, prefix.GetLength(), menus);
        // The first failure ends the loading; menus appended before it stay in the caller's array.
        if (VX_FAILED(result))
            return result;
    }
    return S_OK;
}

VXRESULT LControl::ShowContextMenu(const ConstRCPtr<LRefCountedObject>& menu)
{
    const RCPtr<LControlDescriptor> descriptor = SkinDescriptor(kContextMenuName);
    if (!descriptor || !menu)
        return S_OK;
    // Removing the old pop-up, creating the new one and the hook can all run other code, so the
    // control holds itself until the end.
    const RCPtr<LControl> self(this);
    // A menu still open goes first, so that the new one can take its name.
    const RCPtr<LControl> previous = FindChildControl(kContextMenuName);
    if (previous)
        RemoveChild(previous);

    RCPtr<LControl> popup;
    LControlFactory::GetInstance()->CreateControlFromDescriptor(*descriptor, this, popup);
    if (!popup)
        return S_OK;
    auto* menuPopup = dynamic_cast<IContextMenuPopup*>(popup.Get());
    // Creation can hand back a control that was not inserted as a child. RemoveChild refuses such
    // a control with E_INVALIDARG, which is why it is destroyed directly instead.
    if (!menuPopup || !IsChild(popup.Get()))
    {
        // Not a pop-up menu: what was made leaves again.
        if (IsChild(popup.Get()))
            RemoveChild(popup);
        else
            popup->Destroy();
        return S_OK;
    }
    // The pop-up is hidden while it receives its menu and is prepared; PlaceOnScreen comes last so
    // that it works with the finished content.
    popup->SetVisible(false);
    menuPopup->SetMenuDescriptor(menu);
    PrepareContextMenu(popup);
    menuPopup->PlaceOnScreen();
    return S_OK;
}

VXRESULT LControl::ShowToolTip(bool show)
{
    const RCPtr<LControl> self(this);
    // Showing again replaces the tip there is.
    if (const RCPtr<LControl> existing = FindChildControl(kToolTipName))
        if (auto* tip = dynamic_cast<IToolTipControl*>(existing.Get()))
            tip->Hide();
    // With show false the work ends here, so the same method also serves to hide the tip.
    if (!show)
        return S_OK;

    String text;
    GetToolTipText(text);
    const RCPtr<LControlDescriptor> descriptor = SkinDescriptor(kToolTipName);
    // Checked before anything is created, so a control without tip text leaves no empty tip
    // behind.
    if (text.IsEmpty() || !descriptor)
        return S_OK;
    RCPtr<LControl> created;
    LControlFactory::GetInstance()->CreateControlFromDescriptor(*descriptor, this, created);
    if (!created)
        return S_OK;
    auto* tip = dynamic_cast<IToolTipControl*>(created.Get());
    if (!tip || !IsChild(created.Get()))
    {
        if (IsChild(created.Get()))
            RemoveChild(created);
        else
            created->Destroy();
        return S_OK;
    }
    // The text goes in before Show, so the tip already has its content when it appears.
    created->SetText(text);
    tip->Show();
    return S_OK;
}

// Compares only widths, and only for the active look; a control without an active look reports
// false.
bool LControl::IsTextClipped() const
{
    const std::int32_t index = GetActiveLookIndex();
    if (index < 0)
        return false;
    const RCPtr<LLook>& look = GetLook(index);
    const ConstRCPtr<LFontText>& text = look->GetFontText();
    // With no font text to measure, any non-empty control text counts as clipped.
    if (!text)
        return !mText.IsEmpty();
    double area = 0.0;
    if (const ConstRCPtr<LLookDescriptor>& descriptor = look->GetDescriptor())
        if (descriptor->HasTextProperties())
        {
            const LookTextProperties& t = descriptor->GetTextProperties();
            const double width = ClampToFloatCoordinate(mSize.x);
            // Each edge is a share of the control's width plus an offset. At width 100, right 1
            // and -4 gives 96, left 0 and 4 gives 4, so the area is 92: text 95 wide is clipped,
            // text exactly 92 wide is not. Without text properties the area stays 0 and any text
            // with a positive width is clipped.
            area = (t.TextRightRel * width + t.TextRightAbs) - (t.TextLeftRel * width + t.TextLeftAbs);
        }
    return area < text->GetWidth();
}

} // namespace VX
