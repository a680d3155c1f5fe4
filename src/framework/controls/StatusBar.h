#pragma once
// VX::LStatusBar, skin class "Framework.StatusBar": a one-line message bar showing its text in
// the child label "label1". A text is set at once on the UI thread, or posted from any thread
// to the bar's own queue, which the bar works off at each idle pass; of the texts posted
// between two passes only the latest shows.

#include "framework/controlbase/LControl.h"
#include "framework/core/NotificationCenter.h"

namespace VX
{

class LLabel;

class LStatusBar : public LControl, public LNotificationQueue
{
public:
    LStatusBar(const ConstRCPtr<LControl>& parent, const String& name);
    ~LStatusBar() override;

    // UI thread. Texts posted before are delivered first, so none of them can replace this one
    // later; the window repaints at once. Returns 0.
    VXRESULT SetText(const String& text) override;
    // Any thread. The post's result: E_FAIL before the bar is initialised or once it is gone.
    VXRESULT PostStatusText(const String& text);
    // The label's own text from the skin's string table.
    String GetDefaultText() const { return mDefaultText; }

    const RCPtr<LLabel>& GetLabel() const { return mLabel; }
    double GetInitialHeight() const { return mInitialHeight; }

    // ---- LControl
    void OnIdle() override;
    VXRESULT Initialize() override;
    VXRESULT ApplyCreateParams() override;
    VXRESULT OnInitialized() override;
    // The queue closes with the control's registrations.
    VXRESULT ReleaseInternalReferences() override;
    VXRESULT OnNotification(const RCPtr<LNotificationDistributor>& sender,
                            const RCPtr<LNotification>& notification) override;
    VXRESULT OnRegistrationReleased(const RCPtr<LNotificationDistributor>& sender,
                                    NotificationID identifier) override;

protected:
    // "NID_SET_STATUS_TEXT" of the bar itself, latest only: the payload's text goes to the
    // label. Answers 1.
    VXRESULT OnSetStatusText(const RCPtr<LNotificationDistributor>& sender,
                             const RCPtr<LNotification>& notification);

    RCPtr<LNotificationHandler<LStatusBar>> mStatusHandler;
    RCPtr<LLabel> mLabel;
    String mDefaultText;
    double mInitialHeight = 0.0;
};

} // namespace VX
