#pragma once
// VX::LComboMenu, skin class "Framework.ComboMenu": an entry of the menu bar, a drop-down control
// that shows its label and opens its hidden child "popupMenu" below itself. While another entry
// of the same bar is open, pointing at this one switches to it. UI thread only.

#include "framework/controls/DropDownControl.h"

namespace VX
{

class LPopupMenu;

class LComboMenu : public LDropDownControl
{
public:
    // Looks of an entry, as skins declare them.
    static constexpr std::int32_t LookClosed = 0;
    static constexpr std::int32_t LookHover = 1;
    static constexpr std::int32_t LookOpen = 2;
    static constexpr std::int32_t LookDisabled = 3;

    LComboMenu(const ConstRCPtr<LControl>& parent, const String& name);
    ~LComboMenu() override;

    // The child "popupMenu"; null without one.
    RCPtr<LPopupMenu> GetPopupMenu() const;
    // The last entry among the parent's children whose pop-up is open; null when none.
    RCPtr<LComboMenu> FindOpenSibling() const;
    const PointT<double>& GetPressPoint() const { return mPressPoint; }

    // ---- LDropDownControl
    bool IsDropDownOpen() override;
    VXRESULT ShowDropDown(bool show) override;

    // ---- LControl
    void OnConditionsChanged(const ConstRCPtr<LConditionsParam>& conditions) override;
    VXRESULT Initialize() override;
    VXRESULT ReleaseInternalReferences() override;
    VXRESULT OnNotification(const RCPtr<LNotificationDistributor>& sender,
                            const RCPtr<LNotification>& notification) override;
    VXRESULT OnRegistrationReleased(const RCPtr<LNotificationDistributor>& sender,
                                    NotificationID identifier) override;

private:
    VXRESULT OnPopupItemActivated(const RCPtr<LNotificationDistributor>& sender,
                                  const RCPtr<LNotification>& notification);
    VXRESULT OnPopupVisibilityChange(const RCPtr<LNotificationDistributor>& sender,
                                     const RCPtr<LNotification>& notification);
    std::int32_t LookForState();

    RCPtr<LNotificationHandler<LComboMenu>> mComboHandler;
    PointT<double> mPressPoint;
    bool mLeftDown = false;
};

} // namespace VX
