/*
 * Runs a menu bar whose entries are LComboMenu children, the added ones cloned from a template
 * descriptor. A position counts these children in child order; an index starts after the first
 * mFixedEntries of them, which the skin itself declares. Initialize finds the template and counts
 * the fixed entries before it builds menus from the string table, since AddMenu needs the one and
 * every index the other. ApplyDescriptor does the same for a new skin and then adds the earlier
 * menus again. The bar also remembers which control had the focus before it, to answer for the
 * edit target.
 */
#include "framework/controls/MainMenu.h"

#include "framework/controlbase/LRootWindow.h"
#include "framework/controlbase/detail/ConditionChange.h"
#include "framework/controls/ComboMenu.h"
#include "framework/controls/PopupMenu.h"
#include "framework/core/DebugStream.h"
#include "framework/core/StringConversion.h"
#include "framework/skin/ControlFactory.h"
#include "framework/skin/SkinDescriptors.h"
#include "framework/skin/StringTable.h"

#include <vector>

namespace VX
{

namespace
{

const wchar_t* const kTemplateName = L"templateMenu";
const wchar_t* const kLabelPrefix = L"MENU_LABEL.";

// A control counts as inside itself, and null is inside nothing.
bool IsInside(const LControl* control, const LControl* ancestor)
{
    for (; control; control = control->GetParent().Get())
        if (control == ancestor)
            return true;
    return false;
}

} // namespace

LMainMenu::LMainMenu(const ConstRCPtr<LControl>& parent, const String& name) : LControl(parent, name) {}

LMainMenu::~LMainMenu() = default;

// True means the updater was already held and nothing changed; false means it was replaced.
bool LMainMenu::SetMenuItemUpdater(const ConstRCPtr<LMenuItemUpdater>& updater)
{
    if (mItemStateSource.Get() == updater.Get())
        return true;
    mItemStateSource = RCPtr<LMenuItemUpdater>(const_cast<LMenuItemUpdater*>(updater.Get()));
    return false;
}

std::int32_t LMainMenu::GetMenuCount() const
{
    std::int32_t count = 0;
    for (std::uint32_t i = 0; i < mChildren.GetCount(); ++i)
        count += dynamic_cast<LComboMenu*>(mChildren.GetAtConst(i).Get()) ? 1 : 0;
    return count;
}

RCPtr<LComboMenu> LMainMenu::GetMenu(std::int32_t position) const
{
    // The position goes down only at combo children, so other children are stepped over. A
    // negative position ends the loop at once and gives null, as does one past the last entry.
    for (std::uint32_t i = 0; i < mChildren.GetCount() && position >= 0; ++i)
        if (auto* entry = dynamic_cast<LComboMenu*>(mChildren.GetAtConst(i).Get()))
            if (position-- == 0)
                return RCPtr<LComboMenu>(entry);
    return nullptr;
}

// Answers a position, fixed entries included, not an index; GetMenuIndex converts it.
std::int32_t LMainMenu::FindMenu(const String& name) const
{
    for (std::int32_t p = GetMenuCount(); p-- > 0;)
        if (GetMenu(p)->GetName() == name)
            return p;
    return -1;
}

String LMainMenu::GetMenuName(std::int32_t index) const
{
    // The test for a negative index matters: with two fixed entries, index -1 would otherwise give
    // position 1, a fixed entry.
    const RCPtr<LComboMenu> entry = index >= 0 ? GetMenu(mFixedEntries + index) : nullptr;
    return entry ? entry->GetName() : String();
}

std::int32_t LMainMenu::GetMenuIndex(const String& name) const
{
    const std::int32_t position = FindMenu(name);
    // A name that is not found (-1) and the name of a fixed entry both end as -1, because
    // mFixedEntries is never below 0.
    return position < mFixedEntries ? -1 : position - mFixedEntries;
}

void LMainMenu::AdoptEntry(LComboMenu& entry)
{
    entry.SetActivationBoundary(true);
    if (const RCPtr<LPopupMenu> popup = entry.GetPopupMenu())
    {
        popup->SetItemStateUpdater(GetMenuItemUpdater());
        // Without a root window the popup gets no owner here; OnRootWindowAttached sets it later.
        if (const RCPtr<LRootWindow> window = GetRootWindowRef())
            popup->SetOwner(window);
    }
}

// Appends an entry after all others. A name some child already has, or a missing template, gives
// E_INVALIDARG.
VXRESULT LMainMenu::AddMenu(const String& name)
{
    if (FindChildControl(name) || !mEntryTemplate)
        return E_INVALIDARG;
    const RCPtr<LControlFactory> factory = LControlFactory::GetInstance();
    if (!factory)
        return E_FAIL;
    const std::int32_t count = GetMenuCount();
    // The position is changed on a copy, so the template keeps its own place for later entries.
    // With two fixed entries and a declared template, the third entry (count 2) stays where the
    // template says, and the fourth (count 3) is tied to the third by name.
    const RCPtr<LLayoutDescriptor> layout =
        mEntryTemplate->GetLayout() ? mEntryTemplate->GetLayout()->Clone() : RCPtr<LLayoutDescriptor>();
    // Each entry follows the previous one; the first from menu data takes the template's place.
    if (layout && count > 0 && !(count == mFixedEntries && mTemplateDeclared))
    {
        AxisPosition& x = layout->Position[0];
        x.Kind = 2;
        x.Control = GetMenu(count - 1)->GetName();
        x.Relative = 1.0f;
        x.Absolute = 0.0;
    }
    const RCPtr<LControlDescriptor> descriptor = mEntryTemplate->Clone(name);
    descriptor->SetLayout(layout);
    RCPtr<LControl> made;
    factory->CreateControlFromDescriptor(*descriptor, this, made);
    // The template decides what the factory makes; anything but a combo menu is no entry and ends
    // in E_FAIL.
    const RCPtr<LComboMenu> entry(dynamic_cast<LComboMenu*>(made.Get()));
    if (!entry)
        return E_FAIL;
    AdoptEntry(*entry);
    return S_OK;
}

VXRESULT LMainMenu::InsertMenu(std::int32_t index, const String& name, const String& label,
                               const ConstRCPtr<LRefCountedObject>& menu)
{
    // An index equal to the number of added entries is allowed: GetMenuName then answers an empty
    // name, which InsertMenuBefore takes as the end.
    if (index < 0 || index > GetMenuCount() - mFixedEntries)
        return E_INVALIDARG;
    return InsertMenuBefore(GetMenuName(index), name, label, menu);
}

// Inserts by moving contents, not controls: AddMenu appends a new entry, then menu, text and name
// of each entry from the place on move one to the right. Answers the index of the new menu, so
// success is not just S_OK.
VXRESULT LMainMenu::InsertMenuBefore(const String& before, const String& name, const String& label,
                                     const ConstRCPtr<LRefCountedObject>& menu)
{
    // Taken before AddMenu, so for an empty name it is the position the appended entry will get,
    // and the loop below moves nothing.
    std::int32_t p = GetMenuCount();
    if (!before.IsEmpty())
    {
        p = FindMenu(before);
        if (p < 0)
            return E_INVALIDARG;
    }
    const RCPtr<LControl> self(this);
    if (const VXRESULT added = AddMenu(name); added != S_OK)
        return added;
    // Runs from the end so that no entry is overwritten before it has been copied. Inserting X
    // before B in A, B, C first gives A, B, C, X; the last entry then becomes C, the third B, and
    // the second, now named "B_", is left for X.
    for (std::int32_t i = GetMenuCount() - 1; i > p; --i)
    {
        const RCPtr<LComboMenu> to = GetMenu(i);
        const RCPtr<LComboMenu> from = GetMenu(i - 1);
        const RCPtr<LPopupMenu> fromPopup = from->GetPopupMenu();
        const RCPtr<LPopupMenu> toPopup = to->GetPopupMenu();
        if (fromPopup && toPopup && fromPopup->GetMenuDescriptor())
            toPopup->SetMenuDescriptor(ConstRCPtr<LRefCountedObject>(fromPopup->GetMenuDescriptor().Get()));
        to->SetText(from->GetText());
        // Through a name no entry holds, so that two never share one.
        const String moved = from->GetName();
        RenameChild(ConstRCPtr<LControl>(from.Get()), moved + L"_");
        RenameChild(ConstRCPtr<LControl>(to.Get()), moved);
    }
    const RCPtr<LComboMenu> entry = GetMenu(p);
    entry->SetText(label);
    if (const RCPtr<LPopupMenu> popup = entry->GetPopupMenu())
        if (menu)
            popup->SetMenuDescriptor(menu);
    // The appended entry held this name until the first step of the loop renamed it, so the name
    // is free again here.
    RenameChild(ConstRCPtr<LControl>(entry.Get()), name);
    return p - mFixedEntries;
}

VXRESULT LMainMenu::SetMenuName(const ConstRCPtr<LControl>& entry, const String& name)
{
    return RenameChild(entry, name);
}

void LMainMenu::BuildFromStringTable()
{
    const RCPtr<LStringTable> table = GetStringTable();
    if (!table)
        return;
    StringPairArray entries;
    table->GetEntriesWithPrefix(String(kLabelPrefix), entries);
    std::vector<String> labels;
    std::vector<std::pair<std::int32_t, String>> taken;
    const std::uint32_t prefix = String(kLabelPrefix).GetLength();
    for (std::uint32_t i = 0; i < entries.GetCount(); ++i)
    {
        const std::int32_t n = entries.GetAtConst(i).first.Mid(prefix).ToInt();
        // The upper limit also bounds the label array, which grows to the largest number taken.
        if (n < 0 || n > MaxLabel)
        {
            WriteDebugLine("Menu bar \"" + ToUtf8(mName) + "\": \"" + ToUtf8(entries.GetAtConst(i).first) +
                           "\" is not taken as a label");
            continue;
        }
        taken.emplace_back(n, entries.GetAtConst(i).second);
    }
    // Sized by the count first, then grown for larger numbers. Labels 0, 1 and 3 start with three
    // places and end with four, place 2 empty, so three menus would not match them.
    labels.resize(taken.size());
    for (const auto& [n, text] : taken)
    {
        if (static_cast<std::size_t>(n) >= labels.size())
            labels.resize(static_cast<std::size_t>(n) + 1);
        labels[static_cast<std::size_t>(n)] = text;
    }
    RCPtrArray<LRefCountedObject> menus;
    if (VX_FAILED(LoadContextMenus(menus)))
        return;
    // Labels and menus are paired by place alone, so with differing counts no pair could be relied
    // on and the bar adds none.
    if (menus.GetCount() != labels.size())
    {
        if (!labels.empty() || menus.GetCount() > 0)
            WriteDebugLine("Menu bar \"" + ToUtf8(mName) + "\": " + std::to_string(labels.size()) + " labels for " +
                           std::to_string(menus.GetCount()) + " menus, no menu is shown");
        return;
    }
    // Each failure shifts the later indexes down. If the second of three menus fails, the third
    // goes to index 1; index 2 would be past the end and be refused. The label is also the entry's
    // name, so a repeated label fails in AddMenu.
    std::int32_t failed = 0;
    for (std::uint32_t i = 0; i < menus.GetCount(); ++i)
        if (VX_FAILED(InsertMenu(static_cast<std::int32_t>(i) - failed, labels[i], labels[i],
                                 ConstRCPtr<LRefCountedObject>(menus.GetAtConst(i).Get()))))
            ++failed;
}

VXRESULT LMainMenu::Initialize()
{
    const VXRESULT result = LControl::Initialize();
    SetNotFocusable(true);
    // Keeps the bar alive while children are destroyed and created.
    const RCPtr<LControl> self(this);
    // Goes backwards so that a child leaving the array when destroyed does not shift those still
    // to come.
    for (std::uint32_t i = mChildren.GetCount(); i-- > 0;)
    {
        const RCPtr<LControl> child = mChildren.GetAtConst(i);
        if (child->GetName() == kTemplateName)
        {
            // Replaces a descriptor taken from an ordinary entry, as a declared template comes
            // first whatever the child order.
            mEntryTemplate = child->GetDescriptor();
            child->Destroy();
            mTemplateDeclared = true;
        }
        else if (auto* entry = dynamic_cast<LComboMenu*>(child.Get()))
        {
            AdoptEntry(*entry);
            ++mFixedEntries;
            if (!mEntryTemplate)
                mEntryTemplate = entry->GetDescriptor();
        }
    }
    BuildFromStringTable();
    return result;
}

VXRESULT LMainMenu::AddChild(const ConstRCPtr<LControl>& child, const ConstRCPtr<LControlDescriptor>& descriptor)
{
    // A null child brings a descriptor for which no control exists. The template is kept from it,
    // and the base is not called.
    if (!child)
    {
        if (descriptor && descriptor->GetName() == kTemplateName)
            mEntryTemplate = RCPtr<LControlDescriptor>(const_cast<LControlDescriptor*>(descriptor.Get()));
        return S_OK;
    }
    const VXRESULT result = LControl::AddChild(child, descriptor);
    // Until a template is known, the first combo entry serves as one.
    if (!mEntryTemplate && dynamic_cast<LComboMenu*>(child.Get()))
        mEntryTemplate = RCPtr<LControlDescriptor>(const_cast<LControlDescriptor*>(descriptor.Get()));
    return result;
}

VXRESULT LMainMenu::ApplyDescriptor(const ConstRCPtr<LControlDescriptor>& descriptor)
{
    if (!mInitialized)
        return LControl::ApplyDescriptor(descriptor);
    const RCPtr<LControl> self(this);
    struct Kept
    {
        String name;
        String label;
        RCPtr<LMenuDescriptor> menu;
    };
    // Only the entries after the fixed ones are saved, since the new skin brings its own fixed
    // entries. Name, label and menu are all that is needed to make them again.
    std::vector<Kept> kept;
    for (std::int32_t p = mFixedEntries; p < GetMenuCount(); ++p)
    {
        const RCPtr<LComboMenu> entry = GetMenu(p);
        const RCPtr<LPopupMenu> popup = entry->GetPopupMenu();
        kept.push_back({entry->GetName(), entry->GetText(), popup ? popup->GetMenuDescriptor() : nullptr});
    }
    // Cleared before the base call, because AddChild takes a combo's descriptor only while there
    // is no template; the old skin's would otherwise stay.
    mEntryTemplate = nullptr;
    const VXRESULT result = LControl::ApplyDescriptor(descriptor);
    // The base keeps only the children the new skin names; the template is read from it.
    mFixedEntries = 0;
    mTemplateDeclared = false;
    const RCPtrArray<LControlDescriptor, 1, 0>& subControls = descriptor->GetSubControls();
    for (std::uint32_t i = 0; i < subControls.GetCount(); ++i)
        if (subControls.GetAtConst(i) && subControls.GetAtConst(i)->GetName() == kTemplateName)
        {
            mEntryTemplate = subControls.GetAtConst(i);
            mTemplateDeclared = true;
        }
    for (std::uint32_t i = mChildren.GetCount(); i-- > 0;)
    {
        const RCPtr<LControl> child = mChildren.GetAtConst(i);
        if (child->GetName() == kTemplateName)
        {
            mEntryTemplate = child->GetDescriptor();
            mTemplateDeclared = true;
            child->Destroy();
        }
        else if (auto* entry = dynamic_cast<LComboMenu*>(child.Get()))
        {
            AdoptEntry(*entry);
            ++mFixedEntries;
        }
    }
    // Added in the old order, each at the end, so the order among them holds. One whose name the
    // new skin already uses for a child is dropped, with its label and menu.
    for (const Kept& each : kept)
    {
        if (AddMenu(each.name) != S_OK)
            continue;
        const RCPtr<LComboMenu> entry = GetMenu(FindMenu(each.name));
        entry->SetText(each.label);
        if (const RCPtr<LPopupMenu> popup = entry->GetPopupMenu(); popup && each.menu)
            popup->SetMenuDescriptor(ConstRCPtr<LRefCountedObject>(each.menu.Get()));
    }
    return result;
}

// The remembered control answers only while it still is an edit target; otherwise the question
// goes to the parent.
RCPtr<LControl> LMainMenu::GetEditTarget()
{
    if (mPreviousFocus && mPreviousFocus->IsEditTarget())
        return mPreviousFocus;
    return mParent ? mParent->GetEditTarget() : nullptr;
}

void LMainMenu::OnConditionsChanged(const ConstRCPtr<LConditionsParam>& conditions)
{
    // Acts only when the focus enters the bar, not when it moves between entries.
    if (detail::Gained(conditions->OldConditions, conditions->NewConditions, ConditionContainsFocus))
        if (const RCPtr<LRootWindow> window = GetRootWindowRef())
        {
            // The old holder may have let go already; then the window names it as the last one.
            RCPtr<LControl> previous = window->GetFocusControl();
            if (!previous || IsInside(previous.Get(), this))
                previous = window->GetLastFocusControl();
            // If even the last holder is within the bar, the control remembered earlier stays, so
            // the bar never names its own children as the previous focus.
            if (!IsInside(previous.Get(), this))
                mPreviousFocus = previous;
        }
    LControl::OnConditionsChanged(conditions);
}

// Serves the entries adopted before there was a window, whose popups AdoptEntry had to leave
// without an owner.
void LMainMenu::OnRootWindowAttached()
{
    if (const RCPtr<LRootWindow> window = GetRootWindowRef())
        for (std::int32_t p = 0; p < GetMenuCount(); ++p)
            if (const RCPtr<LPopupMenu> popup = GetMenu(p)->GetPopupMenu())
                popup->SetOwner(window);
    LControl::OnRootWindowAttached();
}

// Passes the question to the control that owns the updater. Answers 1 when no updater is set and
// E_FAIL when the updater has no owner.
std::int32_t LMainMenu::QueryCommandState(const ConstRCPtr<LRefCountedObject>& sender, std::int32_t item,
                                          const String& command, MenuItemState* state)
{
    if (!mItemStateSource)
        return 1;
    const RCPtr<LControl> control(mItemStateSource->GetOwner<LControl>());
    if (!control)
        return E_FAIL;
    return control->QueryCommandState(sender, item, command, state);
}

// Afterwards AddMenu refuses every name for want of a template, and QueryCommandState answers 1.
VXRESULT LMainMenu::ReleaseInternalReferences()
{
    mPreviousFocus = nullptr;
    mEntryTemplate = nullptr;
    mItemStateSource = nullptr;
    return LControl::ReleaseInternalReferences();
}

} // namespace VX
