#pragma once
// VX::LPanel: a scroll view used as a container. Tab and Shift+Tab move among its children and
// leave it at its ends (or wrap inside it when set to), and sibling keys and hot keys pass
// through its level. Base of the editor's panels. UI thread only.

#include "framework/controlbase/LScrollView.h"

namespace VX
{

class LPanel : public LScrollView
{
public:
    LPanel(const ConstRCPtr<LControl>& parent, const String& name);
    ~LPanel() override;

    // Tab wraps inside the panel instead of leaving it; a Tab the panel itself gets is consumed.
    void SetWrapTab(bool wrap) { mWrapTab = wrap; }
    bool GetWrapTab() const { return mWrapTab; }

    RCPtr<LControl> GetNextTabStop(const ConstRCPtr<LControl>& from, bool backward) override;
    std::int32_t OnKeyDown(const ConstRCPtr<LKeyParam>& key) override;
    std::int32_t HandleHotKey(const ConstRCPtr<LKeyParam>& key) override;
    void NavigateFocus(const ConstRCPtr<LKeyParam>& key) override;
    VXRESULT Initialize() override;
    VXRESULT ReleaseInternalReferences() override;
    VXRESULT OnNotification(const RCPtr<LNotificationDistributor>& sender,
                            const RCPtr<LNotification>& notification) override;
    VXRESULT OnRegistrationReleased(const RCPtr<LNotificationDistributor>& sender,
                                    NotificationID identifier) override;

protected:
    void OnParentChanged(LControl* oldParent) override;
    // "NID_SIBLING_KEY" of the parent: the key goes on to the panel's own listeners.
    VXRESULT OnSiblingKey(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification);

    RCPtr<LNotificationHandler<LPanel>> mPanelHandler;
    bool mWrapTab = false;
};

} // namespace VX
