#pragma once
// VX::LTabControl, skin class "Framework.TabControl": tab buttons in the child "buttonHolder" and
// their pages, in the same order, in the child "pageHolder". A tab is known by its button's
// name (of two equal names the later button wins). Selecting a tab hides every other page and
// shows its own; listeners hear of it before and after, and may redirect it before. UI thread
// only.

#include "framework/controlbase/LPanel.h"

namespace VX
{

class LTabControl : public LPanel
{
public:
    LTabControl(const ConstRCPtr<LControl>& parent, const String& name);
    ~LTabControl() override;

    // ---- added operations, in table order; indexes count the holders' children
    // 0 without a button holder.
    virtual std::int32_t GetTabCount();
    // The last button with that name; -1 when none.
    virtual std::int32_t GetTabIndex(const String& name);
    virtual std::int32_t GetSelectedIndex();
    virtual RCPtr<LControl> GetSelectedPage();
    virtual String GetSelectedTabName();
    virtual RCPtr<LControl> GetPageByName(const String& name);
    // Empty for an index not below the tab count, even when the page holder has more pages.
    virtual RCPtr<LControl> GetPageByIndex(std::int32_t index);
    virtual RCPtr<LControl> GetTabButtonByName(const String& name);
    virtual RCPtr<LControl> GetTabButtonByIndex(std::int32_t index);
    // E_FAIL without both holders, else 0 (also for a name no button has: every page hides).
    virtual VXRESULT SelectTab(const String& name);
    // E_FAIL without a button holder or for an index outside the buttons.
    virtual VXRESULT SelectTabByIndex(std::int32_t index);
    // Called by SelectTab once the selection is made, before the page shows.
    virtual void OnTabSelected(std::int32_t index);

    const RCPtr<LControl>& GetButtonHolder() const { return mButtonHolder; }
    const RCPtr<LControl>& GetPageHolder() const { return mPageHolder; }

    // ---- LControl
    void OnConditionsChanged(const ConstRCPtr<LConditionsParam>& conditions) override;
    // A skin change keeps the selected tab.
    VXRESULT ApplyDescriptor(const ConstRCPtr<LControlDescriptor>& descriptor) override;
    // Fails, leaving the control without handlers, when no tab can be selected.
    VXRESULT Initialize() override;
    VXRESULT ReleaseInternalReferences() override;
    VXRESULT OnNotification(const RCPtr<LNotificationDistributor>& sender,
                            const RCPtr<LNotification>& notification) override;
    VXRESULT OnRegistrationReleased(const RCPtr<LNotificationDistributor>& sender,
                                    NotificationID identifier) override;

protected:
    // "NID_LEFT_CLICK" of a tab button. Answers 1.
    VXRESULT OnTabButtonClicked(const RCPtr<LNotificationDistributor>& sender,
                                const RCPtr<LNotification>& notification);

    RCPtr<LNotificationHandler<LTabControl>> mTabHandler;
    RCPtr<LControl> mButtonHolder;
    RCPtr<LControl> mPageHolder;
    String mSelectedName;

private:
    // Nested redirections of the selection; listeners that keep redirecting are cut off.
    std::int32_t mRedirectDepth = 0;
};

} // namespace VX
