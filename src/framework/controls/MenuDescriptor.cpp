/*
 * Turns the name and value pairs of a string table into a tree of menu items, and keeps that tree.
 * LoadItems first sorts the pairs into one list for the top level and one per submenu key;
 * BuildInto then walks these lists from the top and creates the items. A list holds its items by
 * reference and an item holds its parent by reference, so a tree is a cycle: SetParent counts the
 * upward links and Clear breaks them.
 */
#include "framework/controls/MenuDescriptor.h"

#include "framework/core/DebugStream.h"
#include "framework/core/StringConversion.h"

#include <map>
#include <set>
#include <vector>

namespace VX
{

namespace
{

struct MenuEntry
{
    // What follows the index in the name; a trailing dot is kept as the mark that the entry opens
    // a submenu.
    String text;
    String value;
};

using MenuLists = std::map<String, std::vector<MenuEntry>, OrdinalLess>;

wchar_t At(const String& text, std::uint32_t index)
{
    // There is no range check, so callers make sure that the text is not empty and the index lies
    // inside it.
    return text.GetText()[index];
}

std::vector<String> SplitAtDots(const String& name)
{
    // A trailing dot yields an empty last part: "00.KEY." gives "00", "KEY" and "". There is
    // always at least one part, even for a name without dots.
    std::vector<String> parts;
    std::int32_t start = 0;
    for (;;)
    {
        const std::int32_t dot = name.Find(L'.', start);
        if (dot < 0)
        {
            parts.push_back(name.Mid(start));
            return parts;
        }
        parts.push_back(name.Mid(start, dot - start));
        start = dot + 1;
    }
}

// Submenus are built once per item that opens them, so lists that open one another twice over
// would grow as a power of their depth; no menu gets anywhere near this many items.
constexpr std::uint32_t kItemBudget = 65536;
constexpr std::int32_t kMaxIndex = 65535;

// `open` holds the submenu keys on the path from the top to this list, and `budget` is one count
// shared by the whole recursion.
void BuildInto(LMenuDescriptor& menu, const std::vector<MenuEntry>& list, const MenuLists& submenus,
               std::set<String, OrdinalLess>& open, std::uint32_t& budget)
{
    for (const MenuEntry& entry : list)
    {
        if (budget == 0)
            return;
        // The entry that uses up the budget is still built; the next one, at any depth, returns
        // above. Entries skipped further down are charged too.
        if (--budget == 0)
            WriteDebugLine("Menu stops at 65536 items");
        // Only the first bar divides: "Open|Opens a|b" gives the caption "Open" and the help text
        // "Opens a|b".
        const std::int32_t bar = entry.value.Find(L'|');
        const String caption = bar < 0 ? entry.value : entry.value.Left(bar);
        const String help = bar < 0 ? String() : entry.value.Mid(bar + 1);
        const std::int32_t length = static_cast<std::int32_t>(entry.text.GetLength());
        if (length > 0 && At(entry.text, length - 1) == L'.')
        {
            std::int32_t keyLength = length;
            while (keyLength > 0 && At(entry.text, keyLength - 1) == L'.')
                --keyLength;
            const String key = entry.text.Left(keyLength);
            const auto sub = submenus.find(key);
            // An item whose submenu has no list is left out altogether, not shown as a plain
            // command.
            if (sub == submenus.end())
                continue;
            // A submenu that names itself, directly or further down, is built once.
            if (open.contains(key))
            {
                WriteDebugLine("Menu item \"" + ToUtf8(key) + "\" left out: the submenu opens itself");
                continue;
            }
            const RCPtr<LMenuItemDescriptor> item = LMenuItemDescriptor::Create(caption, String(), true, false, false);
            item->HelpText = help;
            menu.InsertItem(menu.GetItemCount(), item);
            open.insert(key);
            BuildInto(*item, sub->second, submenus, open, budget);
            // Taking the key out again lets a later item elsewhere in the menu open the same
            // submenu, which is then built a second time.
            open.erase(key);
        }
        else if (entry.text == L"-")
        {
            menu.InsertSeparator(menu.GetItemCount());
        }
        else
        {
            const RCPtr<LMenuItemDescriptor> item = LMenuItemDescriptor::Create(caption, entry.text, true, false, false);
            item->HelpText = help;
            menu.InsertItem(menu.GetItemCount(), item);
        }
    }
}

} // namespace

RCPtr<LMenuDescriptor> LMenuDescriptor::Create()
{
    return RCPtr<LMenuDescriptor>(new LMenuDescriptor());
}

RCPtr<LMenuItemDescriptor> LMenuItemDescriptor::Create(const String& caption, const String& command, bool enabled,
                                                       bool checked, bool separator)
{
    return RCPtr<LMenuItemDescriptor>(new LMenuItemDescriptor(caption, command, enabled, checked, separator));
}

RCPtr<LMenuItemDescriptor> LMenuDescriptor::GetItem(std::uint32_t index) const
{
    return index < mItems.GetCount() ? mItems.GetAtConst(index) : RCPtr<LMenuItemDescriptor>();
}

VXRESULT LMenuDescriptor::InsertItem(std::uint32_t index, const RCPtr<LMenuItemDescriptor>& item)
{
    if (!item || index > mItems.GetCount())
        return E_INVALIDARG;
    mItems.Insert(index, item);
    // The item has one parent link only. Inserting it into a second descriptor moves the link
    // there, while the first list still holds the item; Clear allows for this.
    item->SetParent(this);
    return S_OK;
}

void LMenuDescriptor::SetParent(LMenuDescriptor* parent)
{
    // Setting the same parent again must not count the link twice.
    if (parent == mParent.Get())
        return;
    // Each link is one reference and one internal count, so the old parent's count is lowered
    // while mParent still keeps it alive.
    if (mParent)
        mParent->AdjustInternalCount(-1);
    mParent = RCPtr<LMenuDescriptor>(parent);
    if (parent)
        parent->AdjustInternalCount(1);
}

VXRESULT LMenuDescriptor::InsertItem(std::uint32_t index, const String& caption, const String& command, bool enabled,
                                     bool checked)
{
    return InsertItem(index, LMenuItemDescriptor::Create(caption, command, enabled, checked, false));
}

VXRESULT LMenuDescriptor::InsertSeparator(std::uint32_t index)
{
    return InsertItem(index, LMenuItemDescriptor::Create(String(), String(), true, false, true));
}

VXRESULT LMenuDescriptor::GetItemInfo(std::uint32_t index, MenuItemState& state) const
{
    // Reset before the range check, so a failed call leaves defaults and not the caller's old
    // values.
    state = MenuItemState();
    if (index >= mItems.GetCount())
        return E_INVALIDARG;
    const LMenuItemDescriptor& item = *mItems.GetAtConst(index);
    state.Enabled = item.Enabled;
    state.Checked = item.Checked;
    state.Caption = item.Caption;
    return S_OK;
}

VXRESULT LMenuDescriptor::Clear()
{
    // The items' parent links may be the last references to this descriptor, so it holds itself
    // until the end.
    const RCPtr<LMenuDescriptor> self(this);
    while (mItems.GetCount() > 0)
    {
        LMenuItemDescriptor& last = *mItems.GetAtConst(mItems.GetCount() - 1);
        // The item is unlinked while the list still keeps it alive, and only if its link points
        // here; it may since have been inserted elsewhere.
        if (last.mParent.Get() == this)
            last.SetParent(nullptr);
        RCPtr<LMenuItemDescriptor> item;
        mItems.RemoveLast(item);
    }
    SetParent(nullptr);
    return S_OK;
}

VXRESULT LMenuDescriptor::ReleaseInternalReferences()
{
    Clear();
    return LRefCountedObject::ReleaseInternalReferences();
}

void LMenuDescriptor::CopyItemsTo(LMenuDescriptor& target) const
{
    for (std::uint32_t i = 0; i < mItems.GetCount(); ++i)
    {
        const LMenuItemDescriptor& item = *mItems.GetAtConst(i);
        const RCPtr<LMenuItemDescriptor> copy =
            LMenuItemDescriptor::Create(item.Caption, item.Command, item.Enabled, item.Checked, item.Separator);
        // Create takes neither of these two texts, so they are copied by hand, as any field added
        // later must be.
        copy->HotKeyText = item.HotKeyText;
        copy->HelpText = item.HelpText;
        item.CopyItemsTo(*copy);
        target.InsertItem(target.GetItemCount(), copy);
    }
}

RCPtr<LMenuDescriptor> LMenuDescriptor::Clone() const
{
    // The copy is a plain descriptor even when this is an item: its submenu is copied, its own
    // caption and command are not.
    const RCPtr<LMenuDescriptor> copy = Create();
    CopyItemsTo(*copy);
    return copy;
}

String LMenuDescriptor::GetMenuItemCommand(std::uint32_t index) const
{
    return index < mItems.GetCount() ? mItems.GetAtConst(index)->Command : String();
}

IMenuLevel* LMenuDescriptor::GetMenuItemSubmenu(std::uint32_t index) const
{
    if (index >= mItems.GetCount())
        return nullptr;
    // The caller gets a bare pointer without a reference, valid only as long as the item lives.
    LMenuItemDescriptor* item = mItems.GetAtConst(index).Get();
    return item->HasSubmenu() ? item : nullptr;
}

RCPtr<LMenuDescriptor> LMenuDescriptor::LoadItems(const StringPairArray& items)
{
    std::vector<MenuEntry> top;
    MenuLists submenus;
    for (std::uint32_t i = 0; i < items.GetCount(); ++i)
    {
        const String& name = items.GetAtConst(i).first;
        const std::vector<String> parts = SplitAtDots(name);
        if (parts.size() < 2 || parts[0].IsEmpty())
            continue;
        const wchar_t first = At(parts[0], 0);
        // The first character alone decides, so a submenu key must not begin with a digit.
        const bool topLevel = first >= L'0' && first <= L'9';
        std::vector<MenuEntry>& list = topLevel ? top : submenus[parts[0]];
        const std::int32_t index = (topLevel ? parts[0] : parts[1]).ToInt();
        // In "03.NID_X" the text is part 1, in "KEY.0.NID_X" part 2; parts after it are ignored.
        const std::size_t textAt = topLevel ? 1 : 2;
        String text = textAt < parts.size() ? parts[textAt] : String();
        if (At(name, name.GetLength() - 1) == L'.')
            text += L'.';
        if (index < 0 || index > kMaxIndex)
        {
            WriteDebugLine("Menu entry \"" + ToUtf8(name) + "\" ignored: its index is outside 0 to 65535");
            continue;
        }
        // With indexes 0, 1, 1, 3 the list holds two entries: the second 1 and the 3 both differ
        // from the size 2 and are dropped.
        if (static_cast<std::size_t>(index) == list.size())
            list.push_back({text, items.GetAtConst(i).second});
    }
    const RCPtr<LMenuDescriptor> menu = Create();
    std::set<String, OrdinalLess> open;
    std::uint32_t budget = kItemBudget;
    BuildInto(*menu, top, submenus, open, budget);
    return menu;
}

} // namespace VX
