#pragma once
// One level of a control's notification chain: the level's own handler table answers first;
// no entry, or an answer of 0, lets the next level try. UI thread only.

#include "framework/core/NotificationHandler.h"

namespace VX::detail
{

// True, with the handler's answer, when the table took the notification.
template <class T>
bool OfferToTable(const RCPtr<LNotificationHandler<T>>& table, const RCPtr<LNotificationDistributor>& sender,
                  const RCPtr<LNotification>& notification, VXRESULT& answer)
{
    if (!table || !notification)
        return false;
    const NotificationID identifier = notification->GetIdentifier();
    if (!table->HasHandler(sender.Get(), identifier) && !table->HasHandler(nullptr, identifier))
        return false;
    // The handler may replace the table.
    const RCPtr<LNotificationHandler<T>> held = table;
    answer = held->InvokeHandler(sender, notification);
    return answer != 0;
}

} // namespace VX::detail
