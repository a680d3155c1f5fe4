/*
 * Feeds one label from two sides: a direct call that writes to it, and a queue for which the bar
 * is both distributor and listener. Initialize has to run first, because it registers the handler,
 * names the bar as the queue's distributor and finds the label. A posted text then travels from
 * the queue through OnNotification and the handler table to OnSetStatusText, driven by an idle
 * pass or by a direct set. ReleaseInternalReferences takes this wiring down again.
 */
#include "framework/controls/StatusBar.h"

#include "framework/controlbase/LLabel.h"
#include "framework/controlbase/LRootWindow.h"
#include "framework/controls/detail/HandlerChain.h"
#include "framework/core/DebugStream.h"
#include "framework/core/Holder.h"
#include "framework/core/StringConversion.h"
#include "framework/skin/StringTable.h"

namespace VX
{

using LStatusText = LWrapperStringable<String>;

LStatusBar::LStatusBar(const ConstRCPtr<LControl>& parent, const String& name) : LControl(parent, name)
{
}

LStatusBar::~LStatusBar() = default;

VXRESULT LStatusBar::SetText(const String& text)
{
    // Holds a reference to the bar for the whole call, since delivering queued texts and resizing
    // the window both run other code that might let go of it.
    const RCPtr<LControl> self(this);
    Process(false);
    if (const RCPtr<LLabel> label = mLabel)
        label->SetText(text);
    if (const RCPtr<LRootWindow> root = GetRootWindowRef())
        root->ApplyWindowSize();
    return S_OK;
}

VXRESULT LStatusBar::PostStatusText(const String& text)
{
    return Post(LNotification::Create(L"NID_SET_STATUS_TEXT", LStatusText::Create(text)));
}

VXRESULT LStatusBar::OnSetStatusText(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>& notification)
{
    // A missing label or payload drops the text quietly; the answer is still 1, so the base class
    // does not get the notification.
    if (const RCPtr<LLabel> label = mLabel; label && notification && notification->GetPayload())
        label->SetText(notification->GetPayload()->ToString());
    return 1;
}

void LStatusBar::OnIdle()
{
    Process(false);
}

VXRESULT LStatusBar::Initialize()
{
    // A failed base result does not stop the wiring below; it is only handed back at the end.
    const VXRESULT result = LControl::Initialize();
    const ConstRCPtr<LNotificationDistributor> self(this);
    mStatusHandler = RCPtr<LNotificationHandler<LStatusBar>>(new LNotificationHandler<LStatusBar>(*this));
    mStatusHandler->AddNotificationHandler(&LStatusBar::OnSetStatusText, 0, self, L"NID_SET_STATUS_TEXT",
                                           NOTIFICATION_FLAG_LATEST_ONLY);
    SetDistributor(self);
    // For its whole life: the queue is worked off at every idle pass.
    RequestIdle();
    mLabel = RCPtr<LLabel>(dynamic_cast<LLabel*>(FindChildControl(String(L"label1")).Get()));
    if (mLabel)
    {
        if (const RCPtr<LStringTable> table = mLabel->GetStringTable())
            table->GetString(String(L"LABEL"), mDefaultText);
    }
    else
        WriteDebugLine("Status bar \"" + ToUtf8(mName) + "\" has no label \"label1\": its texts are not shown");
    return result;
}

VXRESULT LStatusBar::ApplyCreateParams()
{
    const VXRESULT result = LControl::ApplyCreateParams();
    SetNotFocusable(true);
    return result;
}

VXRESULT LStatusBar::OnInitialized()
{
    mInitialHeight = mSize.y;
    return S_OK;
}

VXRESULT LStatusBar::ReleaseInternalReferences()
{
    // The queue closes while handler and label are still held, before the bar lets go of what a
    // delivery needs.
    Close();
    mStatusHandler = nullptr;
    mLabel = nullptr;
    return LControl::ReleaseInternalReferences();
}

VXRESULT LStatusBar::OnNotification(const RCPtr<LNotificationDistributor>& sender,
                                    const RCPtr<LNotification>& notification)
{
    const VXRESULT answer = detail::OfferToTable(mInitialized, mStatusHandler, sender, notification);
    return answer != 0 ? answer : LControl::OnNotification(sender, notification);
}

VXRESULT LStatusBar::OnRegistrationReleased(const RCPtr<LNotificationDistributor>& sender,
                                            NotificationID identifier)
{
    if (mStatusHandler)
        mStatusHandler->OnRegistrationReleased(sender.Get(), identifier);
    return LControl::OnRegistrationReleased(sender, identifier);
}

} // namespace VX
