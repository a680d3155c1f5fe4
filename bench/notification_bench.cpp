// Notification hot paths against their obvious standard-library baselines, in one run.

#include "framework/core/NotificationDistributor.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <vector>

namespace
{

using VX::LNotification;
using VX::LNotificationDistributor;
using VX::RCPtr;

constexpr int kReceivers = 10;

class Sink : public VX::LNotificationClient
{
public:
    VXRESULT OnNotification(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>& notification) override
    {
        benchmark::DoNotOptimize(notification.Get());
        ++received;
        return S_OK;
    }
    long received = 0;
};

void BM_SendNotificationToTenReceivers(benchmark::State& state)
{
    LNotification::SetPoolingEnabled(true);
    auto distributor = RCPtr<LNotificationDistributor>::New();
    std::vector<RCPtr<Sink>> sinks;
    for (int i = 0; i < kReceivers; ++i)
    {
        sinks.emplace_back(new Sink);
        sinks.back()->RegisterNotification(distributor, L"NID_VALUE_CHANGE");
    }
    for (auto _ : state)
        distributor->SendNotification(LNotification::Create(VX::NID_VALUE_CHANGE));
    state.SetItemsProcessed(state.iterations() * kReceivers);
    for (auto& sink : sinks)
        sink->UnregisterAll();
    LNotification::SetPoolingEnabled(false);
}
BENCHMARK(BM_SendNotificationToTenReceivers);

// Baseline: the same ten calls through std::function, with a heap-allocated message each time.
void BM_StdFunctionLoopOfTen(benchmark::State& state)
{
    struct Message
    {
        const wchar_t* name;
    };
    long received = 0;
    std::vector<std::function<void(const Message&)>> handlers;
    for (int i = 0; i < kReceivers; ++i)
        handlers.emplace_back([&received](const Message& message) {
            benchmark::DoNotOptimize(message.name);
            ++received;
        });
    for (auto _ : state)
    {
        auto message = std::make_unique<Message>(Message{VX::NID_VALUE_CHANGE});
        for (auto& handler : handlers)
            handler(*message);
    }
    state.SetItemsProcessed(state.iterations() * kReceivers);
}
BENCHMARK(BM_StdFunctionLoopOfTen);

} // namespace

BENCHMARK_MAIN();
