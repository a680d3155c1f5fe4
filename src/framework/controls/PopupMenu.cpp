/*
 * Shows a menu descriptor as a list, one list item per menu item at the same index, and opens
 * submenus as child pop-ups of the same class. A new menu gets its hot key texts first;
 * RebuildItems then copies the items into the list's records and sizes the pop-up to the widest
 * one. Becoming visible asks the owner for fresh item states. A changed highlight starts a delay
 * that OnIdle ends by closing or opening a submenu. mKeepOpen, mClosing and mSelfDismissing decide
 * whether a focus change closes the menu, and Dismiss climbs to the top pop-up to close the whole
 * chain.
 */
#include "framework/controls/PopupMenu.h"

#include "framework/controlbase/LRootWindow.h"
#include "framework/controlbase/WindowOSServices.h"
#include "framework/controls/ComboMenu.h"
#include "framework/controls/MainMenu.h"
#include "framework/controls/detail/HandlerChain.h"
#include "framework/controlbase/detail/LayoutMath.h"
#include "framework/render/Renderer.h"
#include "framework/skin/ControlFactory.h"
#include "framework/controls/detail/WindowPlacement.h"
#include "framework/render/ApplicationServices.h"
#include "framework/render/Look.h"
#include "framework/skin/HotKeys.h"
#include "framework/skin/KeyCode.h"
#include "framework/skin/SkinDescriptors.h"
#include "framework/controls/detail/IdleHold.h"
#include "framework/controls/detail/KeyWords.h"
#include "framework/controlbase/detail/ConditionChange.h"

#include <algorithm>
#include <cmath>

namespace VX
{

using Platform::RoundToInteger;
using Platform::RoundToWhole;

namespace
{

// Either bit means that the focus is still somewhere within the pop-up.
constexpr std::uint32_t kFocusBits = LControl::ConditionHasFocus | LControl::ConditionContainsFocus;
const wchar_t* const kHotKeyLabel = L"hotKeyLabel";

// Cut to 32 bits, so it wraps after about 49 days. The unsigned subtraction in OnIdle survives
// that: a start of 0xFFFFFFF0 and a time of 0x10 still give 32 ms.
std::uint32_t Now()
{
    return static_cast<std::uint32_t>(AppServices::GetTimeMs());
}

// A missing control counts as edge 0, so the padding can be computed for rows without a check box.
std::int32_t RightEdge(const RCPtr<LControl>& control)
{
    return control ? static_cast<std::int32_t>(control->GetPosition().x + control->GetSize().x) : 0;
}

} // namespace

// ---- the row

LMenuListBoxItem::LMenuListBoxItem(const ConstRCPtr<LControl>& parent, const String& name)
    : LCheckedListBoxItem(parent, name)
{
}

LMenuListBoxItem::~LMenuListBoxItem() = default;

// Null when the row's skin has no such child; SetHotKeyText then does nothing.
const RCPtr<LControl>& LMenuListBoxItem::GetHotKeyLabel() const
{
    return FindChildControl(String(kHotKeyLabel));
}

void LMenuListBoxItem::SetHotKeyText(const String& text)
{
    if (const RCPtr<LControl>& label = GetHotKeyLabel())
        label->SetText(text);
}

// ---- the pop-up

LPopupMenu::LPopupMenu(const ConstRCPtr<LControl>& parent, const String& name) : LCheckedListBox(parent, name)
{
}

LPopupMenu::~LPopupMenu() = default;

VXRESULT LPopupMenu::Initialize()
{
    if (VX_FAILED(LCheckedListBox::Initialize()))
        return E_FAIL;
    // AddRowControl cannot subscribe a row before this handler exists, so the loop below catches
    // up with the rows the base has already made. Without it their help texts would not reach the
    // status line.
    mMenuHandler = RCPtr<LNotificationHandler<LPopupMenu>>(new LNotificationHandler<LPopupMenu>(*this));
    // Rows made while the list initialised are heard from now on.
    for (const RCPtr<LListBoxItem>& row : mRows)
        mMenuHandler->AddNotificationHandler(&LPopupMenu::OnMenuRowHoverChange, 0,
                                             ConstRCPtr<LNotificationDistributor>(row.Get()),
                                             L"NID_HOVER_CONDITION_CHANGE");
    ApplySizeDefaults();
    // The menu bar above is not focusable; its pop-ups are.
    SetActivationBoundary(true);
    SetDropDownMode(true);
    SetCheckBoxesPassive(true);
    // Without a string table or a menu in it the answer is 1, and the pop-up stays empty until
    // SetMenuDescriptor or ShowSubmenuOf supplies a menu.
    const RCPtr<LStringTable> table = GetStringTable();
    if (!table)
        return 1;
    StringPairArray pairs;
    table->GetSortedEntries(pairs);
    const RCPtr<LMenuDescriptor> menu = LMenuDescriptor::LoadItems(pairs);
    return menu ? SetMenuDescriptor(ConstRCPtr<LRefCountedObject>(menu.Get())) : 1;
}

VXRESULT LPopupMenu::OnInitialized()
{
    // A submenu is a child placed beside its parent pop-up, outside the parent's rectangle, so
    // clipping to the parent would cut it off.
    SetClipToParent(false);
    SetVisible(false);
    const VXRESULT result = LCheckedListBox::OnInitialized();
    ApplySizeDefaults();
    return result;
}

// Replaces a minimum that is absent or tied to another control by a fixed one: the present width,
// and the height of one row. The maximum is passed back as it was read. The padding of -1 makes
// the next RebuildItems measure it again.
VXRESULT LPopupMenu::ApplySizeDefaults()
{
    if (mLayout)
    {
        SizeLimit minimum;
        SizeLimit maximum;
        mLayout->GetSizeLimits(0, minimum, maximum);
        if (minimum.HasControl || minimum.Absolute <= 0.0)
        {
            minimum = SizeLimit();
            minimum.Absolute = std::trunc(mSize.x);
            SetSizeLimits(0, minimum, maximum);
        }
        mLayout->GetSizeLimits(1, minimum, maximum);
        if (minimum.HasControl || minimum.Absolute <= 0.0)
        {
            minimum = SizeLimit();
            minimum.Absolute = mRowHeight;
            SetSizeLimits(1, minimum, maximum);
        }
    }
    mTextPadding = -1;
    return S_OK;
}

VXRESULT LPopupMenu::ApplyDescriptor(const ConstRCPtr<LControlDescriptor>& descriptor)
{
    const VXRESULT result = LCheckedListBox::ApplyDescriptor(descriptor);
    // A new descriptor can change the rows' look and font, so the widths are measured again.
    if (VX_SUCCEEDED(result) && mMenu)
    {
        ClearSelection();
        RebuildItems();
    }
    return result;
}

// The pop-up works on a clone because FillHotKeyTexts and ApplyItemState write into the items.
// Open submenus are closed first, as they use items of the old menu, and the hot key texts come
// before the rebuild because they count towards the width.
VXRESULT LPopupMenu::SetMenuDescriptor(const ConstRCPtr<LRefCountedObject>& menu)
{
    const auto* descriptor = dynamic_cast<const LMenuDescriptor*>(menu.Get());
    if (!descriptor)
        return E_INVALIDARG;
    CloseSubmenus();
    mMenu = descriptor->Clone();
    FillHotKeyTexts();
    return RebuildItems();
}

VXRESULT LPopupMenu::SetOwner(const ConstRCPtr<LRootWindow>& window)
{
    if (!window)
        return E_INVALIDARG;
    // The owner can be set once; a second call fails and keeps the first.
    if (mOwner)
        return E_FAIL;
    mOwner = RCPtr<LNotificationReceiver>(const_cast<LNotificationReceiver*>(window->GetNotificationReceiver().Get()));
    if (mMenu)
    {
        // The owner's window may supply hot keys that were not found before, and new texts can
        // widen the menu.
        FillHotKeyTexts();
        RebuildItems();
    }
    return S_OK;
}

// Without a set owner, the nearest ancestor that is not a pop-up is taken, so a command from a
// deep submenu reaches the same receiver as one from the top level. Null when there is no such
// ancestor.
RCPtr<LNotificationReceiver> LPopupMenu::GetOwner() const
{
    if (mOwner)
        return mOwner;
    for (LControl* c = mParent.Get(); c; c = c->GetParent().Get())
        if (!dynamic_cast<LPopupMenu*>(c))
            return RCPtr<LNotificationReceiver>(c);
    return nullptr;
}

LPopupMenu* LPopupMenu::GetParentPopup() const
{
    return dynamic_cast<LPopupMenu*>(mParent.Get());
}

// A negative index gives null, so mCurrentIndex can be passed in while nothing is selected.
RCPtr<LMenuItemDescriptor> LPopupMenu::GetMenuItem(std::int32_t index) const
{
    return mMenu && index >= 0 ? mMenu->GetItem(static_cast<std::uint32_t>(index)) : nullptr;
}

// ---- hot keys and item states

VXRESULT LPopupMenu::FillHotKeyTexts()
{
    const RCPtr<LNotificationReceiver> owner = GetOwner();
    if (!mMenu || !owner)
        return E_FAIL;
    // A set owner stands for a window, so the keys come from this pop-up's root window, which must
    // exist. Otherwise the owning control is asked for its own keys.
    auto* ownerControl = mOwner ? nullptr : dynamic_cast<LControl*>(owner.Get());
    const RCPtr<LRootWindow> window = ownerControl ? ownerControl->GetRootWindowRef() : GetRootWindowRef();
    if (mOwner && !window)
        return E_FAIL;
    return FillHotKeyTexts(*mMenu, ownerControl, window.Get());
}

VXRESULT LPopupMenu::FillHotKeyTexts(LMenuDescriptor& menu, LControl* ownerControl, LRootWindow* window)
{
    const RCPtr<LGlobalHotKeyManager> application = LGlobalHotKeyManager::GetApplicationManager();
    // Takes the first of a command's keys, since the row shows one; a null manager counts as
    // having none.
    const auto first = [](LGlobalHotKeyManager* manager, const String& command, KeyCode& key) {
        if (!manager)
            return false;
        const Array<KeyCode> keys = manager->GetHotKeys(command);
        if (keys.GetCount() == 0)
            return false;
        key = keys.GetAtConst(0);
        return true;
    };
    for (std::uint32_t i = 0; i < menu.GetItemCount(); ++i)
    {
        const RCPtr<LMenuItemDescriptor> item = menu.GetItem(i);
        // An item that opens a submenu shows no key of its own; its items are filled by recursion.
        if (item->HasSubmenu())
        {
            FillHotKeyTexts(*item, ownerControl, window);
            continue;
        }
        // Texts already present are kept, so calling this again only fills gaps.
        if (item->Separator || item->Command.IsEmpty() || !item->HotKeyText.IsEmpty())
            continue;
        KeyCode key;
        // A control's own keys come first; GetHotKeysFor goes on to its window's.
        const bool found = ownerControl ? ownerControl->GetHotKeysFor(item->Command, key) == S_OK
                                        : first(window ? window->GetHotKeyManager() : nullptr, item->Command, key);
        // The application's keys are the last resort, after those of the control or window.
        if (found || first(application.Get(), item->Command, key))
            item->HotKeyText = KeyCode::ToDisplayString(key);
    }
    return S_OK;
}

VXRESULT LPopupMenu::UpdateItemStates()
{
    // The updater is looked up once and kept; OpenSubmenu hands it on to submenus.
    if (!mUpdater)
        if (auto* owner = dynamic_cast<LControl*>(GetOwner().Get()))
            mUpdater = owner->GetMenuItemUpdater();
    if (!mUpdater || !mMenu)
        return S_OK;
    const RCPtr<LControl> control(mUpdater->GetOwner<LControl>());
    if (!control)
        return S_OK;
    const RCPtr<LControl> self(this);
    // QueryCommandState runs the owner's code, which could replace mMenu or release the pop-up, so
    // both are held for the length of the loop.
    const RCPtr<LMenuDescriptor> menu = mMenu;
    ClearSelection();
    // Counts from the last item down to 0 without the unsigned index wrapping; an empty menu runs
    // no pass.
    for (std::uint32_t i = menu->GetItemCount(); i-- > 0;)
    {
        const RCPtr<LMenuItemDescriptor> item = menu->GetItem(i);
        if (!item || item->Separator || item->HasSubmenu())
            continue;
        MenuItemState state;
        // The state starts from the item's present values, so whatever the owner leaves alone
        // stays as it is.
        menu->GetItemInfo(i, state);
        control->QueryCommandState(ConstRCPtr<LRefCountedObject>(menu.Get()), static_cast<std::int32_t>(i),
                                   item->Command, &state);
        ApplyItemState(static_cast<std::int32_t>(i), state);
    }
    return S_OK;
}

// Returns 1 when nothing differs, which spares the row an update. A separator keeps its enabled
// flag, and neither it nor a submenu item takes a check mark.
VXRESULT LPopupMenu::ApplyItemState(std::int32_t index, const MenuItemState& state)
{
    const RCPtr<LMenuItemDescriptor> item = GetMenuItem(index);
    if (!item)
        return E_INVALIDARG;
    if (item->Enabled == state.Enabled && item->Checked == state.Checked && item->Caption == state.Caption)
        return 1;
    if (!item->Separator)
        item->Enabled = state.Enabled;
    if (!item->Separator && !item->HasSubmenu())
        item->Checked = state.Checked;
    // A new caption can change the widest width, so the whole list is measured again.
    if (item->Caption != state.Caption)
    {
        item->Caption = state.Caption;
        RebuildItems();
    }
    const auto i = static_cast<std::uint32_t>(index);
    if (i < GetItemCount())
    {
        // The list keeps its own copy of the check mark, so record, count and row are updated
        // along with the descriptor.
        GetCheckedItemRecord(i).Checked = item->Checked;
        RecountChecked();
        std::int32_t row = 0;
        BindItemToRow(i, row);
    }
    return S_OK;
}

// ---- rows

VXRESULT LPopupMenu::AddRowControl()
{
    // The row count tells whether the base really added a row; only a new one is subscribed, so no
    // row is heard twice.
    const std::size_t before = mRows.size();
    const VXRESULT result = LCheckedListBox::AddRowControl();
    if (mMenuHandler && mRows.size() > before)
        mMenuHandler->AddNotificationHandler(&LPopupMenu::OnMenuRowHoverChange, 0,
                                             ConstRCPtr<LNotificationDistributor>(mRows.back().Get()),
                                             L"NID_HOVER_CONDITION_CHANGE");
    return result;
}

VXRESULT LPopupMenu::RebuildItems()
{
    if (!mMenu)
        return S_OK;
    const RCPtr<LControl> self(this);
    const std::uint32_t count = mMenu->GetItemCount();
    // Setting the count comes first because the records and the sample row used below depend on
    // it. With no row to measure, the answer is 1 and the records stay unfilled.
    SetItemCount(count);
    if (mRows.empty())
        return 1;
    const RCPtr<LListBoxItem> sample = mRows.back();
    auto* menuRow = dynamic_cast<LMenuListBoxItem*>(sample.Get());
    // Measured once and kept until ApplySizeDefaults resets it. With a check box ending at 18 and
    // a hot key label ending at 190 in a row 200 wide, the padding is 18 + 20 + 10 = 48.
    if (mTextPadding < 0)
    {
        const RCPtr<LControl> checkBox = menuRow ? menuRow->GetCheckBox() : nullptr;
        const RCPtr<LControl> label = menuRow ? menuRow->GetHotKeyLabel() : nullptr;
        const std::int32_t labelRoom = label ? static_cast<std::int32_t>(sample->GetSize().x) - RightEdge(label) : 0;
        mTextPadding = RightEdge(checkBox) + 20 + labelRoom;
    }
    {
        // The sample row is laid out as a separator just to read its height, then put back,
        // because it is a row in normal use.
        const bool wasSeparator = sample->IsSeparator();
        sample->SetSeparator(true);
        sample->UpdateLayout();
        mSeparatorHeight = static_cast<std::int32_t>(sample->GetSize().y);
        sample->SetSeparator(wasSeparator);
        sample->UpdateLayout();
    }
    mSeparatorCount = 0;
    std::int32_t widest = 0;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const RCPtr<LMenuItemDescriptor> item = mMenu->GetItem(i);
        CheckedItemRecord& record = GetCheckedItemRecord(i);
        // The record points to the descriptor itself, while the flags are copies that must be
        // refreshed when the item changes.
        record.Object = ConstRCPtr<LRefCountedObject>(item.Get());
        record.Value = 0.0;
        record.AlternateLook = item->HasSubmenu();
        record.Separator = item->Separator;
        record.Checked = item->Checked;
        mSeparatorCount += item->Separator ? 1 : 0;
        widest = std::max(widest, MeasureMenuItemWidth(i));
    }
    RecountChecked();
    mWidestWidth = widest;
    // The bar's thickness is added while it is shown, so that it does not take room from the
    // widest text. The height follows the width and needs the separator count and height set
    // above, since GetContentHeight uses both.
    SetOwnSize(0, RoundToWhole((IsBarShown(true) ? mBarThickness.x : 0.0) + widest));
    FitHeightToItems();
    UpdateExtent();
    RefreshRowsFrom(0);
    return S_OK;
}

// Padding plus caption plus hot key text, in the last row's font: 48 + 90 + 40 gives 178. An empty
// text adds nothing, and the sum is saturated instead of overflowing.
std::int32_t LPopupMenu::MeasureMenuItemWidth(std::uint32_t index)
{
    const RCPtr<LMenuItemDescriptor> item = mMenu ? mMenu->GetItem(index) : nullptr;
    if (!item || mRows.empty())
        return 0;
    const ConstRCPtr<LFont>& font = mRows.back()->GetFont();
    double width = 0.0;
    for (const String* text : {&item->Caption, &item->HotKeyText})
        if (!text->IsEmpty())
        {
            RectT<float> box;
            AppServices::GetRenderer()->MeasureText(box, *text, font);
            width += box.width;
        }
    return SaturateToInteger(std::int64_t{std::max(mTextPadding, 0)} + RoundToInteger(width));
}

VXRESULT LPopupMenu::BindItemToRow(std::uint32_t index, std::int32_t& row)
{
    const VXRESULT result = LCheckedListBox::BindItemToRow(index, row);
    // A negative row means the item has no row at the moment, so there is nothing to fill in.
    if (result != S_OK || row < 0)
        return result;
    auto* control = dynamic_cast<LMenuListBoxItem*>(mRows[static_cast<std::uint32_t>(row)].Get());
    if (!control)
        return result;
    const RCPtr<LMenuItemDescriptor> item = mMenu ? mMenu->GetItem(index) : nullptr;
    if (item && index < GetItemCount())
    {
        control->SetHotKeyText(item->HotKeyText);
        control->SetSeparator(item->Separator);
        control->SetEnabled(item->Enabled);
        control->SetCheckBoxLook(item->Checked ? (control->IsHovered() ? 8 : 7) : 0, 0);
        // A separator offers nothing to check.
        if (const RCPtr<LControl> box = control->GetCheckBox())
            box->SetVisible(!item->Separator);
    }
    else
    {
        // Rows are reused for different items, so what an earlier item left behind is cleared.
        control->SetHotKeyText(String());
        control->SetEnabled(false);
        control->SetCheckBoxLook(0, 0);
    }
    return result;
}

// Separators have a height of their own: five items with one separator, rows of 20 and a separator
// of 6 give 4 * 20 + 6 = 86. The sum is made in 64 bits and then limited to what the result can
// hold.
std::int32_t LPopupMenu::GetContentHeight() const
{
    const std::int64_t count = const_cast<LPopupMenu*>(this)->GetItemCount();
    const std::int64_t height = (count - mSeparatorCount) * mRowHeight + std::int64_t{mSeparatorCount} * mSeparatorHeight;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(height, 0, INT32_MAX));
}

// An enabled item with a submenu counts as selectable too.
bool LPopupMenu::IsItemSelectable(std::uint32_t index) const
{
    const RCPtr<LMenuItemDescriptor> item = mMenu ? mMenu->GetItem(index) : nullptr;
    return item && item->Enabled && !item->Separator;
}

VXRESULT LPopupMenu::SwapItems(std::uint32_t, std::uint32_t)
{
    // List index and menu index must stay the same, since every lookup goes through GetMenuItem,
    // so swapping list items is refused.
    return E_NOTIMPL;
}

// ---- showing and placing

VXRESULT LPopupMenu::ShowAtPointer()
{
    const RCPtr<LControl> self(this);
    if (const RCPtr<LRootWindow> root = GetRootWindowRef())
    {
        const Point pointer = root->GetCursorPosition();
        // Placed before it is shown, so it does not appear at its old position first.
        detail::PlaceInWindow(*this, PointT<double>(pointer.x, pointer.y), mSize);
    }
    SetVisible(true);
    // The pop-up needs the focus in order to notice losing it later. The test matters: SetFocus on
    // a pop-up that already has the focus would dismiss it.
    if (!mHasFocus)
        SetFocus(true);
    return S_OK;
}

void LPopupMenu::OnConditionsChanged(const ConstRCPtr<LConditionsParam>& conditions)
{
    // Dismiss can take the pop-up out of its parent, so it is held until the base has been called.
    const RCPtr<LControl> self(this);
    const std::uint32_t before = conditions->OldConditions;
    const std::uint32_t now = conditions->NewConditions;
    const bool topPopup = !GetParentPopup();
    // Closes the top pop-up once both focus bits are gone. A change from having the focus to
    // containing it leaves one bit set and closes nothing, which lets a submenu take the focus.
    if (((before ^ now) & kFocusBits) && topPopup && !(now & kFocusBits) && IsEffectivelyVisible(false) &&
        mSize.x > 0 && mSize.y > 0 && mSelfDismissing && !mClosing)
        Dismiss();
    // States are asked for each time the pop-up appears, so they are current when the user sees
    // them.
    if (detail::Gained(before, now, ConditionVisible))
        UpdateItemStates();
    else if (detail::Lost(before, now, ConditionVisible) && topPopup)
        CloseSubmenus();
    LCheckedListBox::OnConditionsChanged(conditions);
}

// ---- submenus

VXRESULT LPopupMenu::OpenSubmenu(std::int32_t index)
{
    const RCPtr<LMenuItemDescriptor> item = GetMenuItem(index);
    if (!item || !item->HasSubmenu())
        return E_INVALIDARG;
    const RCPtr<LControl> self(this);
    CloseSubmenus();
    DestroyPendingControls();
    const RCPtr<LControlFactory> factory = LControlFactory::GetInstance();
    if (!mDescriptor || !factory)
        return E_FAIL;
    // The submenu gets its look from a clone of this pop-up's descriptor. The layout is cloned as
    // well, because PlaceSubmenu changes it and must not move the parent.
    const RCPtr<LControlDescriptor> descriptor = mDescriptor->Clone(String(L"submenu"));
    if (mDescriptor->GetLayout())
        descriptor->SetLayout(mDescriptor->GetLayout()->Clone());
    // Lets the next SetFocus on this level pass without dismissing the menu. SetFocus uses the
    // flag up, which is why it is set again before the focus moves.
    mKeepOpen = true;
    RCPtr<LControl> made;
    factory->CreateControlFromDescriptor(*descriptor, this, made);
    const RCPtr<LPopupMenu> submenu(dynamic_cast<LPopupMenu*>(made.Get()));
    if (!submenu)
        return E_FAIL;
    mOpenSubmenu = submenu;
    mOpenSubmenuItem = item;
    submenu->ShowSubmenuOf(index);
    // The submenu shares owner, updater and dismissal rule with this level, so commands and
    // closing work alike at any depth. They are set after ShowSubmenuOf, so texts and rows are
    // made again with the right owner, and before SetVisible, which asks the updater for the item
    // states.
    submenu->mOwner = mOwner;
    submenu->mSelfDismissing = mSelfDismissing;
    submenu->mUpdater = mUpdater;
    submenu->FillHotKeyTexts();
    submenu->RebuildItems();
    PlaceSubmenu(*submenu, static_cast<std::uint32_t>(index));
    submenu->SetVisible(true);
    // Keys go to the submenu while it is open.
    mKeepOpen = true;
    // The submenu's own SetFocus clears its flag; this level's is cleared by hand afterwards.
    submenu->mKeepOpen = true;
    submenu->SetFocus(true);
    mKeepOpen = false;
    return S_OK;
}

VXRESULT LPopupMenu::ShowSubmenuOf(std::int32_t index)
{
    LPopupMenu* parent = GetParentPopup();
    const RCPtr<LMenuItemDescriptor> item = parent ? parent->GetMenuItem(index) : nullptr;
    if (!item || !item->HasSubmenu())
        return E_INVALIDARG;
    // The parent's item itself serves as the menu, not a clone, so hot key texts and states
    // written here are still there when the submenu is opened again.
    mMenu = item;
    CloseSubmenus();
    FillHotKeyTexts();
    return RebuildItems();
}

void LPopupMenu::PlaceSubmenu(LPopupMenu& submenu, std::uint32_t index)
{
    const RCPtr<LRootWindow> root = GetRootWindowRef();
    const RCPtr<LControl> top = root ? root->GetRootControl() : nullptr;
    if (!top || !submenu.GetLayout())
        return;
    // The submenu's size is read below, so its layout has to be current first.
    submenu.UpdateLayout();
    const double W = top->GetSize().x;
    const double H = top->GetSize().y;
    const RectT<double> own = GetRootRect();
    const double w = submenu.GetSize().x;
    const double h = submenu.GetSize().y;
    const RectT<double> itemRect = GetItemRect(index);
    // The row's rectangle, from the list's client area into the pop-up's own.
    RectT<double> client;
    GetClientRect(client);
    const double rx = itemRect.x + client.x;
    const double ry = itemRect.y + client.y;
    // Goes to the right of the row, or to the left of the pop-up if it would pass the window's
    // edge. In a window 800 wide, with the pop-up at 600, the row ending at 150 and a submenu of
    // 200, 600 + 150 + 200 exceeds 800, so x becomes -200 and the submenu starts at 400. If the
    // left side has no room either, it goes back to the right.
    double x = rx + itemRect.width;
    if (own.x + x + w > W)
        x = -w;
    if (own.x + x < 0)
        x = rx + itemRect.width;
    // Moved up just far enough to fit: with a height of 600, the pop-up at 500, the row at 40 and
    // a submenu of 120, y becomes -20. A submenu taller than the window starts at the window's
    // top.
    double y = ry;
    if (own.y + y + h > H)
        y = H - own.y - h;
    if (own.y + y < 0)
        y = -own.y;
    for (std::int32_t axis = 0; axis < 2; ++axis)
    {
        AxisPosition position;
        AxisSize size;
        submenu.GetLayout()->GetAxisLayout(axis, position, size);
        // With the relative part and the anchor at 0, the absolute offset alone sets the position.
        position.Relative = 0.0f;
        position.Anchor = 0.0f;
        // The submenu is a child: its rules count from this pop-up's client area.
        position.Absolute = (axis == 0 ? x - client.x : y - client.y);
        submenu.SetPositionSpec(axis, position, size);
    }
    submenu.UpdateLayout();
}

// Closes from the deepest level upwards by recursion. The timer is stopped even when no submenu is
// open, so a pending opening is dropped as well.
VXRESULT LPopupMenu::CloseSubmenus()
{
    StopTimer();
    if (const RCPtr<LPopupMenu> submenu = mOpenSubmenu)
    {
        const RCPtr<LControl> self(this);
        // Read before hiding, which can already take the focus away from the submenu.
        const bool hadFocus = submenu->HasFocus() || submenu->ContainsFocus();
        mKeepOpen = true;
        submenu->CloseSubmenus();
        submenu->SetVisible(false);
        RemoveChild(ConstRCPtr<LControl>(submenu.Get()));
        mOpenSubmenu = nullptr;
        // The focus comes back to this level, which stays open.
        if (hadFocus && !mClosing)
        {
            // Set again because a SetFocus during the steps above would have used the flag up;
            // without it, taking the focus back could dismiss this level.
            mKeepOpen = true;
            SetFocus(true);
        }
        mKeepOpen = false;
    }
    mOpenSubmenuItem = nullptr;
    return S_OK;
}

// A submenu only marks itself as closing and passes the request up; the top pop-up then closes
// every level and leaves its parent. mClosing stops the focus and visibility changes caused on the
// way from starting a second dismissal.
void LPopupMenu::Dismiss()
{
    if (mClosing)
        return;
    // Leaving the parent can drop the last other reference, so the pop-up holds itself to the end.
    const RCPtr<LControl> self(this);
    mClosing = true;
    if (LPopupMenu* parent = GetParentPopup())
    {
        parent->Dismiss();
        return;
    }
    StopTimer();
    CloseSubmenus();
    if (const RCPtr<LControl> parent = mParent)
        parent->RemoveChild(ConstRCPtr<LControl>(this));
}

// ---- the submenu timer

void LPopupMenu::StartTimer()
{
    // The timer is a start time that OnIdle compares with the clock; starting it again while it
    // runs begins the delay anew.
    mTimerStart = Now();
    detail::HoldIdle(*this, mTimerRunning, true);
}

void LPopupMenu::StopTimer()
{
    detail::HoldIdle(*this, mTimerRunning, false);
}

void LPopupMenu::OnSelectionNotify()
{
    // On its way into the submenu the pointer may cross other rows of the parent. Once a submenu
    // row is selected, the parent's highlight returns to the item that opened it, and the parent's
    // timer is stopped so that the submenu stays.
    if (LPopupMenu* parent = GetParentPopup())
    {
        if (parent->mOpenSubmenuItem && parent->mMenu)
        {
            const RCPtr<LMenuItemDescriptor> current = parent->GetMenuItem(parent->mCurrentIndex);
            if (current.Get() != parent->mOpenSubmenuItem.Get())
            {
                for (std::uint32_t i = 0; i < parent->mMenu->GetItemCount(); ++i)
                    if (parent->mMenu->GetItem(i).Get() == parent->mOpenSubmenuItem.Get())
                        parent->SelectRange(static_cast<std::int32_t>(i), -1, true);
            }
            parent->StopTimer();
        }
    }
    const RCPtr<LMenuItemDescriptor> item = GetMenuItem(mCurrentIndex);
    if (!item)
        return;
    if (!item->HasSubmenu())
    {
        // OnIdle will close the open submenu after the delay and, as this item has none, open
        // nothing.
        if (mOpenSubmenu)
            StartTimer();
        return;
    }
    if (mOpenSubmenu && mOpenSubmenuItem.Get() == item.Get())
    {
        // Back on the item whose submenu is already open, so a pending close is cancelled.
        StopTimer();
        return;
    }
    const RCPtr<LRootWindow> root = GetRootWindowRef();
    if (!root)
        return;
    const Point pointer = root->GetCursorPosition();
    const RectT<double> own = GetRootRect();
    RectT<double> client;
    GetClientRect(client);
    const RectT<double> r = GetItemRect(static_cast<std::uint32_t>(mCurrentIndex));
    // From window to client coordinates: a pointer at 340, a pop-up at 300 and a client offset of
    // 2 give 38. The test below leaves out the far edges, so a point between two rows belongs to
    // one of them.
    const double px = pointer.x - own.x - client.x;
    const double py = pointer.y - own.y - client.y;
    // A highlight moved by the keys starts nothing.
    if (px >= r.x && px < r.x + r.width && py >= r.y && py < r.y + r.height)
        StartTimer();
}

void LPopupMenu::OnIdle()
{
    LCheckedListBox::OnIdle();
    // The delay must be exceeded, not just reached.
    if (!mTimerRunning || Now() - mTimerStart <= SubmenuDelayMs)
        return;
    const RCPtr<LControl> self(this);
    // Stops the timer too, so each start leads to one opening at most.
    CloseSubmenus();
    const RCPtr<LMenuItemDescriptor> item = GetMenuItem(mCurrentIndex);
    if (item && item->HasSubmenu())
        OpenSubmenu(mCurrentIndex);
}

// ---- input

VXRESULT LPopupMenu::ActivateOnMouseDown(const ConstRCPtr<LControl>&)
{
    return S_OK;
}

std::int32_t LPopupMenu::OnKeyDown(const ConstRCPtr<LKeyParam>& key)
{
    if (!key)
        return 1;
    // Closing a level can release this pop-up while its key is still being handled.
    const RCPtr<LControl> self(this);
    switch (key->Key.Code)
    {
    case detail::kKeyLeft:
        // The parent closes this level and takes the focus back. On the top level the key does
        // nothing but still counts as handled.
        if (LPopupMenu* parent = GetParentPopup())
            parent->CloseSubmenus();
        return 0;
    case detail::kKeyRight:
    {
        const RCPtr<LMenuItemDescriptor> item = GetMenuItem(mCurrentIndex);
        // The first item is selected so the arrow keys can go on from there. The pointer is tested
        // again because moving the focus may already have closed the submenu.
        if (item && item->HasSubmenu() && OpenSubmenu(mCurrentIndex) == S_OK && mOpenSubmenu)
            mOpenSubmenu->SelectRange(0, -1, true);
        return 0;
    }
    case detail::kKeyEscape:
        // Ends the whole chain, not just this level, since Dismiss climbs to the top.
        if (mSelfDismissing && !mClosing)
            Dismiss();
        return 0;
    default:
        return LCheckedListBox::OnKeyDown(key);
    }
}

void LPopupMenu::OnMouseDragged(const ConstRCPtr<LPointWithModifiersParam>& param)
{
    const RCPtr<LControl> self(this);
    LCheckedListBox::OnMouseDragged(param);
    // Only a drag that began in this pop-up and has left its rectangle is handed on to what lies
    // under the pointer.
    if (!param || !mDragging[0])
        return;
    if (param->X >= 0 && param->Y >= 0 && param->X < mSize.x && param->Y < mSize.y)
        return;
    const RCPtr<LRootWindow> root = GetRootWindowRef();
    if (!root)
        return;
    const RectT<double> own = GetRootRect();
    Point local;
    const RCPtr<LControl> hit = root->FindControlAt(
        Point(static_cast<std::int32_t>(own.x) + param->X, static_cast<std::int32_t>(own.y) + param->Y), local, false);
    if (!hit)
        return;
    // A menu bar entry under the pointer takes over the drag, so one held button can move from
    // menu to menu.
    if (auto* entry = dynamic_cast<LComboMenu*>(hit.Get()))
    {
        static_cast<UITarget*>(entry)->HandleDragStart(1, 0, 0);
        return;
    }
    LPopupMenu* target = nullptr;
    for (LControl* c = hit.Get(); c && !target; c = c->GetParent().Get())
        target = dynamic_cast<LPopupMenu*>(c);
    if (!target || target == this)
        return;
    // The drag may go to a pop-up further down or up this chain; an unrelated one is ignored.
    bool related = false;
    for (LPopupMenu* p = mOpenSubmenu.Get(); p && !related; p = p->mOpenSubmenu.Get())
        related = p == target;
    for (LPopupMenu* p = GetParentPopup(); p && !related; p = p->GetParentPopup())
        related = p == target;
    if (related)
        static_cast<UITarget*>(target)->HandleDragStart(1, local.x, local.y);
}

// True only when a command item was activated. An item with a submenu opens it, unless it is open
// already, and gives false.
bool LPopupMenu::ActivateCurrentItem()
{
    const RCPtr<LMenuItemDescriptor> item = GetMenuItem(mCurrentIndex);
    if (!item)
        return false;
    const RCPtr<LControl> self(this);
    if (item->HasSubmenu())
    {
        if (mOpenSubmenuItem.Get() != item.Get() && OpenSubmenu(mCurrentIndex) == S_OK && mOpenSubmenu)
            mOpenSubmenu->SelectRange(0, -1, true);
        return false;
    }
    // Moving the focus below may make the parent take it, which must not dismiss the menu at that
    // point.
    if (LPopupMenu* parent = GetParentPopup())
        parent->mKeepOpen = true;
    for (LControl* c = mParent.Get(); c; c = c->GetParent().Get())
        if (auto* bar = dynamic_cast<LMainMenu*>(c))
        {
            // The focus returns to where it was before the menu bar took it, so the command finds
            // that control focused. A control that has left its window is skipped.
            const RCPtr<LControl> previous = bar->GetPreviousFocus();
            if (previous && previous->GetRootWindowRef())
                previous->SetFocus(true);
            break;
        }
    // Hidden before the command runs, as a command may take long or open a window of its own.
    if (mSelfDismissing && !mClosing)
        SetVisible(false);
    if (const RCPtr<LNotificationReceiver> owner = GetOwner())
    {
        Notify(L"NID_ITEM_ACTIVATED");
        if (!item->Command.IsEmpty())
            owner->OnNotification(nullptr,
                                  LNotification::Create(item->Command.GetText(),
                                                        LMenuActivationParam::Create(mMenu, mCurrentIndex)));
    }
    // The focus change or the command itself may have dismissed the menu by now, so mClosing is
    // tested again.
    if (mSelfDismissing && !mClosing)
        Dismiss();
    return true;
}

VXRESULT LPopupMenu::ActivateItem(std::int32_t index)
{
    if (!mMenu || index < 0 || !IsItemSelectable(static_cast<std::uint32_t>(index)) ||
        static_cast<std::uint32_t>(index) >= GetItemCount())
        return E_INVALIDARG;
    const RCPtr<LControl> self(this);
    SelectRange(index, -1, true);
    // Read before activating, since that can dismiss the pop-up and release its menu. The result
    // is 1 for an item with a submenu and S_OK for a command.
    const bool submenu = GetMenuItem(index)->HasSubmenu();
    LListBox::ActivateItem(static_cast<std::uint32_t>(index));
    return submenu ? 1 : S_OK;
}

VXRESULT LPopupMenu::SetFocus(bool forward)
{
    // A request for the focus while the menu already has it closes the menu, unless mKeepOpen was
    // set just before. The flag lasts for one call.
    if ((mHasFocus || mContainsFocus) && !mKeepOpen && mSelfDismissing && !mClosing)
        Dismiss();
    mKeepOpen = false;
    return LCheckedListBox::SetFocus(forward);
}

// ---- status text

VXRESULT LPopupMenu::OnMenuRowHoverChange(const RCPtr<LNotificationDistributor>& sender,
                                          const RCPtr<LNotification>& notification)
{
    auto* row = dynamic_cast<LListBoxItem*>(sender.Get());
    const auto* conditions =
        notification ? dynamic_cast<const LConditionsParam*>(notification->GetPayload().Get()) : nullptr;
    if (!row || !conditions)
        return S_OK;
    // The notification also comes for other condition changes; only a gained or lost highlight
    // touches the status text.
    const bool was = (conditions->OldConditions & ConditionHighlight) != 0;
    const bool is = (conditions->NewConditions & ConditionHighlight) != 0;
    if (is && !was)
    {
        const RCPtr<LMenuItemDescriptor> item = GetMenuItem(GetItemIndexOfRow(row));
        if (item && !item->HelpText.IsEmpty())
            (void)RootWindowApplication::Get().SetStatusText(item->HelpText, false);
    }
    else if (was && !is)
    {
        (void)RootWindowApplication::Get().RefreshStatusText(false);
    }
    // The list's own table hears the change too.
    return S_OK;
}

VXRESULT LPopupMenu::ReleaseInternalReferences()
{
    // Stopped first, while the pop-up is still complete; the base releases its part last.
    StopTimer();
    mMenuHandler = nullptr;
    mOpenSubmenu = nullptr;
    mOpenSubmenuItem = nullptr;
    mOwner = nullptr;
    mUpdater = nullptr;
    mMenu = nullptr;
    return LCheckedListBox::ReleaseInternalReferences();
}

VXRESULT LPopupMenu::OnNotification(const RCPtr<LNotificationDistributor>& sender,
                                    const RCPtr<LNotification>& notification)
{
    // The row handler answers S_OK, which is 0, so hover changes also reach the list.
    if (const VXRESULT result = detail::OfferToTable(mInitialized, mMenuHandler, sender, notification); result != 0)
        return result;
    return LCheckedListBox::OnNotification(sender, notification);
}

VXRESULT LPopupMenu::OnRegistrationReleased(const RCPtr<LNotificationDistributor>& sender,
                                            NotificationID identifier)
{
    // Menu and list keep separate subscription tables, and each must drop its own entry.
    if (mMenuHandler)
        mMenuHandler->OnRegistrationReleased(sender.Get(), identifier);
    return LCheckedListBox::OnRegistrationReleased(sender, identifier);
}

} // namespace VX
