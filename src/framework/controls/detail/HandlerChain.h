#pragma once
// The dispatch every class level with its own handler table shares: the table is offered a
// notification only once the control is initialised, and an answer of 0 (no entry, or not
// handled) lets the next level's table try. UI thread only.

#include "framework/core/NotificationHandler.h"

namespace VX::detail
{

template <class T>
VXRESULT OfferToTable(bool initialized, const RCPtr<LNotificationHandler<T>>& table,
                      const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification)
{
    if (!initialized || !table)
        return S_OK;
    // The member may replace the table while it runs.
    const RCPtr<LNotificationHandler<T>> held = table;
    return held->InvokeHandler(sender, notification);
}

} // namespace VX::detail
