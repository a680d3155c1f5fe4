#pragma once
// VX::LAboutDlg ("PresetEditor.DialogAbout"): the About box. It shows the program's version and
// legal notice in place of its labels' skin texts and opens the support site when the company
// logo (a see-through button lying over it) is clicked; when the desktop cannot open it, a box
// names the address. Built afresh for each showing. UI thread only.

#include "framework/controlbase/LDialog.h"
#include "framework/controls/Button.h"
#include "framework/core/NotificationHandler.h"

namespace VX
{

class LAboutDlg : public LDialog
{
public:
    LAboutDlg(const ConstRCPtr<LControl>& parent, const String& name);
    ~LAboutDlg() override;

    // The result of the last label text set; throws without "buttonSupport" or either label.
    VXRESULT Initialize() override;
    VXRESULT ReleaseInternalReferences() override;
    VXRESULT OnNotification(const RCPtr<LNotificationDistributor>& sender,
                            const RCPtr<LNotification>& notification) override;
    VXRESULT OnRegistrationReleased(const RCPtr<LNotificationDistributor>& sender,
                                    NotificationID identifier) override;

private:
    VXRESULT OnSupportButtonClick(const RCPtr<LNotificationDistributor>& sender,
                                  const RCPtr<LNotification>& notification);

    RCPtr<LNotificationHandler<LAboutDlg>> m_handler;
    RCPtr<LButton> m_supportButton;
};

// Puts the About box into the editor's class table where no other create function is in place;
// false when the table lacks its name.
bool RegisterAboutDialogClass();

} // namespace VX
