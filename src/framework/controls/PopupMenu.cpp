#include "framework/controls/PopupMenu.h"

#include "framework/controlbase/LRootWindow.h"
#include "framework/controls/detail/WindowPlacement.h"
#include "framework/skin/HotKeys.h"
#include "framework/skin/KeyCode.h"

namespace VX
{

namespace
{

constexpr std::uint32_t kEscapeKey = 0x201B0000;
constexpr std::uint32_t kFocusBits = LControl::ConditionHasFocus | LControl::ConditionContainsFocus;

} // namespace

LPopupMenu::LPopupMenu(const ConstRCPtr<LControl>& parent, const String& name) : LScrollView(parent, name)
{
}

LPopupMenu::~LPopupMenu() = default;

VXRESULT LPopupMenu::SetMenuDescriptor(const ConstRCPtr<LRefCountedObject>& menu)
{
    const auto* descriptor = dynamic_cast<const LMenuDescriptor*>(menu.Get());
    if (!descriptor)
        return E_INVALIDARG;
    mMenu = descriptor->Clone();
    FillHotKeyTexts();
    return S_OK;
}

VXRESULT LPopupMenu::FillHotKeyTexts()
{
    const RCPtr<LControl> owner = GetOwner();
    if (!mMenu || !owner)
        return E_FAIL;
    return FillHotKeyTexts(*mMenu, *owner);
}

VXRESULT LPopupMenu::FillHotKeyTexts(LMenuDescriptor& menu, LControl& owner)
{
    const RCPtr<LGlobalHotKeyManager> application = LGlobalHotKeyManager::GetApplicationManager();
    for (std::uint32_t i = 0; i < menu.GetItemCount(); ++i)
    {
        const RCPtr<LMenuItemDescriptor> item = menu.GetItem(i);
        if (item->HasSubmenu())
        {
            FillHotKeyTexts(*item, owner);
            continue;
        }
        if (item->Separator || item->Command.IsEmpty() || !item->HotKeyText.IsEmpty())
            continue;
        // The owner's own keys, then its window's.
        KeyCode key;
        if (owner.GetHotKeysFor(item->Command, key) == S_OK)
        {
            item->HotKeyText = KeyCode::ToDisplayString(key);
            continue;
        }
        if (application)
        {
            const Array<KeyCode> keys = application->GetHotKeys(item->Command);
            if (keys.GetCount() > 0)
                item->HotKeyText = KeyCode::ToDisplayString(keys.GetAtConst(0));
        }
    }
    return S_OK;
}

VXRESULT LPopupMenu::UpdateItemStates()
{
    if (!mUpdater)
        if (const RCPtr<LControl> owner = GetOwner())
            mUpdater = owner->GetMenuItemUpdater();
    if (!mUpdater || !mMenu)
        return S_OK;
    const RCPtr<LControl> control(mUpdater->GetOwner<LControl>());
    if (!control)
        return S_OK;
    const RCPtr<LMenuDescriptor> menu = mMenu;
    for (std::uint32_t i = menu->GetItemCount(); i-- > 0;)
    {
        const RCPtr<LMenuItemDescriptor> item = menu->GetItem(i);
        if (!item || item->Separator || item->HasSubmenu())
            continue;
        MenuItemState state;
        menu->GetItemInfo(i, state);
        control->QueryCommandState(ConstRCPtr<LRefCountedObject>(menu.Get()), static_cast<std::int32_t>(i),
                                   item->Command, &state);
        ApplyItemState(static_cast<std::int32_t>(i), state);
    }
    return S_OK;
}

VXRESULT LPopupMenu::ApplyItemState(std::int32_t index, const MenuItemState& state)
{
    const RCPtr<LMenuItemDescriptor> item =
        mMenu && index >= 0 ? mMenu->GetItem(static_cast<std::uint32_t>(index)) : nullptr;
    if (!item)
        return E_INVALIDARG;
    if (item->Enabled == state.Enabled && item->Checked == state.Checked && item->Caption == state.Caption)
        return 1;
    if (!item->Separator)
        item->Enabled = state.Enabled;
    if (!item->Separator && !item->HasSubmenu())
        item->Checked = state.Checked;
    item->Caption = state.Caption;
    return S_OK;
}

RCPtr<LControl> LPopupMenu::GetOwner() const
{
    for (LControl* c = mParent.Get(); c; c = c->GetParent().Get())
        if (!dynamic_cast<LPopupMenu*>(c))
            return RCPtr<LControl>(c);
    return nullptr;
}

VXRESULT LPopupMenu::ShowAtPointer()
{
    const RCPtr<LControl> self(this);
    if (const RCPtr<LRootWindow> root = GetRootWindowRef())
    {
        const Point pointer = root->GetCursorPosition();
        detail::PlaceInWindow(*this, PointT<double>(pointer.x, pointer.y), mSize);
    }
    SetVisible(true);
    if (!mHasFocus)
        SetFocus(true);
    return S_OK;
}

void LPopupMenu::Dismiss()
{
    if (mClosing)
        return;
    mClosing = true;
    if (const RCPtr<LControl> parent = mParent)
        parent->RemoveChild(ConstRCPtr<LControl>(this));
}

VXRESULT LPopupMenu::ActivateItem(std::int32_t index)
{
    if (!mMenu || index < 0)
        return E_INVALIDARG;
    const RCPtr<LMenuItemDescriptor> item = mMenu->GetItem(static_cast<std::uint32_t>(index));
    if (!item || item->Separator || !item->Enabled)
        return E_INVALIDARG;
    if (item->HasSubmenu())
        return 1;
    const RCPtr<LControl> self(this);
    if (mSelfDismissing && !mClosing)
        SetVisible(false);
    if (const RCPtr<LControl> owner = GetOwner())
    {
        Notify(L"NID_ITEM_ACTIVATED");
        if (!item->Command.IsEmpty())
            owner->OnNotification(nullptr,
                                  LNotification::Create(item->Command.GetText(),
                                                        LMenuActivationParam::Create(mMenu, index)));
    }
    if (mSelfDismissing && !mClosing)
        Dismiss();
    return S_OK;
}

VXRESULT LPopupMenu::SetFocus(bool forward)
{
    if ((mHasFocus || mContainsFocus) && !mKeepOpen && mSelfDismissing && !mClosing)
        Dismiss();
    mKeepOpen = false;
    return LScrollView::SetFocus(forward);
}

void LPopupMenu::OnConditionsChanged(const ConstRCPtr<LConditionsParam>& conditions)
{
    const std::uint32_t before = conditions->OldConditions;
    const std::uint32_t now = conditions->NewConditions;
    const bool topPopup = !dynamic_cast<LPopupMenu*>(mParent.Get());
    // Focus went elsewhere: a context menu closes.
    if (((before ^ now) & kFocusBits) && topPopup && !(now & kFocusBits) && IsEffectivelyVisible(false) &&
        mSelfDismissing && !mClosing)
        Dismiss();
    // Items are asked for their state each time the pop-up comes up.
    if ((now & ConditionVisible) && !(before & ConditionVisible))
        UpdateItemStates();
    LScrollView::OnConditionsChanged(conditions);
}

VXRESULT LPopupMenu::ActivateOnMouseDown(const ConstRCPtr<LControl>&)
{
    return S_OK;
}

std::int32_t LPopupMenu::OnKeyDown(const ConstRCPtr<LKeyParam>& key)
{
    if (key && key->Key.Code == kEscapeKey)
    {
        if (mSelfDismissing && !mClosing)
            Dismiss();
        return 0;
    }
    return LScrollView::OnKeyDown(key);
}

VXRESULT LPopupMenu::OnInitialized()
{
    SetClipToParent(false);
    SetVisible(false);
    return LScrollView::OnInitialized();
}

} // namespace VX
