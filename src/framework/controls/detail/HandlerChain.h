#pragma once
// One class level's turn in a control's notification dispatch: the level's own handler table
// answers first, and the next level down is asked only when the table has no entry or its
// handler answered 0. UI thread only.

#include "framework/core/NotificationHandler.h"

namespace VX::detail
{

// True, with the answer, when the level's table handled the notification.
template <class T>
bool OfferToLevel(const RCPtr<LNotificationHandler<T>>& table, bool initialized,
                  const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification,
                  VXRESULT& answer)
{
    if (!initialized || !table || !notification)
        return false;
    const NotificationID identifier = notification->GetIdentifier();
    if (!table->HasHandler(sender.Get(), identifier) && !table->HasHandler(nullptr, identifier))
        return false;
    // The table may be replaced while the member runs.
    const RCPtr<LNotificationHandler<T>> held = table;
    answer = held->InvokeHandler(sender, notification);
    return answer != 0;
}

} // namespace VX::detail
