// Context menus and tool tips: the menu read from the control's string table, its commands
// bound to the receivers of their hot keys, the pop-up menu made from the skin's
// "contextMenu" on a right click, and the tip made from the skin's "toolTip".
//
// Base bodies for now: the menu and the tip text are kept; nothing is shown.

#include "framework/controlbase/LControl.h"

namespace VX
{

std::int32_t LControl::QueryCommandState(const ConstRCPtr<LRefCountedObject>&, std::int32_t, const String&,
                                         MenuItemState*)
{
    return 1;
}

LRefCountedObject* LControl::GetContextMenu()
{
    return mContextMenu.Get();
}

void LControl::PrepareContextMenu(const ConstRCPtr<LControl>&)
{
}

void LControl::GetToolTipText(String& text)
{
    text = mToolTip;
}

VXRESULT LControl::ShowToolTip(bool)
{
    return S_OK;
}

VXRESULT LControl::SetContextMenu(const ConstRCPtr<LRefCountedObject>& menu)
{
    mContextMenu = menu;
    return S_OK;
}

VXRESULT LControl::LoadContextMenus(RCPtrArray<LRefCountedObject>& menus)
{
    menus.RemoveAll();
    return S_OK;
}

VXRESULT LControl::ShowContextMenu(const ConstRCPtr<LRefCountedObject>&)
{
    return S_OK;
}

bool LControl::IsTextClipped() const
{
    return false;
}

VXRESULT LControl::OnMenuCommand(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&)
{
    return 1;
}

} // namespace VX
