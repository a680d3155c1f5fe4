/*
 * Opens a child pop-up from a menu entry and keeps the entry's look in step with it. A press
 * arrives in OnConditionsChanged, which stores the press point and button state before the base
 * class calls ShowDropDown, so that the pop-up can take over a drag already under way. Hovering
 * can open it too, once a sibling's pop-up is closed. The pop-up is looked up by name at each use,
 * so its users allow for null. Its notifications come back through the table that Initialize fills
 * and ReleaseInternalReferences drops.
 */
#include "framework/controls/ComboMenu.h"

#include "framework/controls/PopupMenu.h"
#include "framework/controls/detail/HandlerChain.h"

namespace VX
{

namespace
{

const wchar_t* const kPopupName = L"popupMenu";

} // namespace

LComboMenu::LComboMenu(const ConstRCPtr<LControl>& parent, const String& name) : LDropDownControl(parent, name) {}

LComboMenu::~LComboMenu() = default;

RCPtr<LPopupMenu> LComboMenu::GetPopupMenu() const
{
    return RCPtr<LPopupMenu>(dynamic_cast<LPopupMenu*>(FindChildControl(String(kPopupName)).Get()));
}

RCPtr<LComboMenu> LComboMenu::FindOpenSibling() const
{
    if (!mParent)
        return nullptr;
    const ChildControlList& siblings = mParent->GetChildren();
    // The index is unsigned, so it is tested before it is lowered: three children are visited as
    // 2, 1, 0, and an empty list skips the loop.
    for (std::uint32_t i = siblings.GetCount(); i-- > 0;)
        if (auto* entry = dynamic_cast<LComboMenu*>(siblings.GetAtConst(i).Get()); entry && entry->IsDropDownOpen())
            return RCPtr<LComboMenu>(entry);
    return nullptr;
}

bool LComboMenu::IsDropDownOpen()
{
    return IsDropDownShown(GetPopupMenu().Get());
}

// Disabled wins over open, and open over hover: an open entry under the pointer gets LookOpen.
std::int32_t LComboMenu::LookForState()
{
    if (!IsEnabled(true))
        return LookDisabled;
    if (IsDropDownOpen())
        return LookOpen;
    return mHover ? LookHover : LookClosed;
}

VXRESULT LComboMenu::ShowDropDown(bool show)
{
    const RCPtr<LPopupMenu> popup = GetPopupMenu();
    if (!popup)
        return E_FAIL;
    // Keeps this entry alive to the end of the method, whatever handlers the calls below set off.
    const RCPtr<LControl> self(this);
    if (show)
        KeepInsideRoot(*popup);
    popup->SetVisible(show);
    if (show)
    {
        popup->SetFocus(true);
        SelectLook(LookOpen);
        // The button may stay down: the pop-up takes the drag and a release over an item chooses it.
        if (mLeftDown)
            static_cast<UITarget*>(popup.Get())->HandleDragStart(1, static_cast<std::int32_t>(mPressPoint.x),
                                                                 static_cast<std::int32_t>(mPressPoint.y));
    }
    else
    {
        SelectLook(mHover ? LookHover : LookClosed);
    }
    return S_OK;
}

void LComboMenu::OnConditionsChanged(const ConstRCPtr<LConditionsParam>& conditions)
{
    const RCPtr<LControl> self(this);
    const std::uint32_t before = conditions->OldConditions;
    const std::uint32_t now = conditions->NewConditions;
    SelectLook(LookForState());
    if (((before ^ now) & ConditionHover) && (now & ConditionHover))
    {
        const RCPtr<LComboMenu> open = FindOpenSibling();
        // The search can return this very entry when its own pop-up is open; there is nothing to
        // switch then.
        if (open && open.Get() != this)
        {
            if (const RCPtr<LPopupMenu> other = open->GetPopupMenu())
                other->SetVisible(false);
            open->SelectLook(open->mHover ? LookHover : LookClosed);
            ShowDropDown(true);
        }
    }
    // Only the change to pressed stores a point, as an offset from the pop-up's position: a press
    // at (10, 5) with the pop-up at (0, 20) gives (10, -15).
    if ((now & ConditionLeftPressed) && !(before & ConditionLeftPressed))
        if (const RCPtr<LPopupMenu> popup = GetPopupMenu())
            mPressPoint = PointT<double>(conditions->Position.x - popup->GetPosition().x,
                                         conditions->Position.y - popup->GetPosition().y);
    // Must be set before the base call below, which may open the pop-up: ShowDropDown reads it to
    // decide whether to pass on the drag.
    mLeftDown = (now & ConditionLeftPressed) != 0;
    LDropDownControl::OnConditionsChanged(conditions);
}

VXRESULT LComboMenu::Initialize()
{
    if (VX_FAILED(LDropDownControl::Initialize()))
        return E_FAIL;
    mComboHandler = RCPtr<LNotificationHandler<LComboMenu>>(new LNotificationHandler<LComboMenu>(*this));
    if (const RCPtr<LPopupMenu> popup = GetPopupMenu())
    {
        const ConstRCPtr<LNotificationDistributor> sender(popup.Get());
        mComboHandler->AddNotificationHandler(&LComboMenu::OnPopupVisibilityChange, 0, sender,
                                              L"NID_VISIBLITY_CONDITION_CHANGE");
        mComboHandler->AddNotificationHandler(&LComboMenu::OnPopupItemActivated, 0, sender, L"NID_ITEM_ACTIVATED");
        // The entry does the closing after a choice itself, in OnPopupItemActivated.
        popup->SetSelfDismissing(false);
    }
    return S_OK;
}

VXRESULT LComboMenu::OnPopupItemActivated(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&)
{
    const RCPtr<LControl> self(this);
    if (const RCPtr<LPopupMenu> popup = GetPopupMenu())
        popup->SetVisible(false);
    SelectLook(mHover ? LookHover : LookClosed);
    return 1;
}

VXRESULT LComboMenu::OnPopupVisibilityChange(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&)
{
    SelectLook(IsDropDownOpen() ? LookOpen : mHover ? LookHover : LookClosed);
    return 0;
}

VXRESULT LComboMenu::ReleaseInternalReferences()
{
    mComboHandler = nullptr;
    return LDropDownControl::ReleaseInternalReferences();
}

VXRESULT LComboMenu::OnNotification(const RCPtr<LNotificationDistributor>& sender,
                                    const RCPtr<LNotification>& notification)
{
    // A nonzero answer from this class's table ends the handling; zero passes the notification on
    // to the base class and its own table.
    if (const VXRESULT result = detail::OfferToTable(mInitialized, mComboHandler, sender, notification); result != 0)
        return result;
    return LDropDownControl::OnNotification(sender, notification);
}

VXRESULT LComboMenu::OnRegistrationReleased(const RCPtr<LNotificationDistributor>& sender,
                                            NotificationID identifier)
{
    // The table is null before Initialize and again after ReleaseInternalReferences.
    if (mComboHandler)
        mComboHandler->OnRegistrationReleased(sender.Get(), identifier);
    return LDropDownControl::OnRegistrationReleased(sender, identifier);
}

} // namespace VX
