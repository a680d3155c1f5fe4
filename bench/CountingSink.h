#pragma once
// A notification receiver that only counts what it is handed, for the benchmarks.

#include "framework/core/NotificationDistributor.h"

#include <benchmark/benchmark.h>

class CountingSink : public VX::LNotificationClient
{
public:
    VXRESULT OnNotification(const VX::RCPtr<VX::LNotificationDistributor>&,
                            const VX::RCPtr<VX::LNotification>& notification) override
    {
        benchmark::DoNotOptimize(notification.Get());
        ++received;
        return S_OK;
    }
    long received = 0;
};
