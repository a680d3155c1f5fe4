// Notification hot paths against their obvious standard-library baselines, in one run.

#include "framework/core/NotificationCenter.h"
#include "framework/core/NotificationDistributor.h"

#include "CountingSink.h"
#include "Ratios.h"

#include <benchmark/benchmark.h>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace
{

using VX::LNotification;
using VX::LNotificationDistributor;
using VX::RCPtr;

// Measures sending a notification to ten sinks, and posting from one thread while another
// processes, each beside a standard-library counterpart doing the same hand-offs. The first pair
// runs wholly on the benchmark's thread. In the second pair a new producer thread posts kBatch
// messages per iteration while the benchmark thread drains them; the iteration ends once the
// running count reaches its target and the producer is joined. The two notification benchmarks
// switch pooling on at their start and off at their end, as the setting belongs to the class and
// would otherwise carry over into later benchmarks.
constexpr int kReceivers = 10;

void BM_SendNotificationToTenReceivers(benchmark::State& state)
{
    LNotification::SetPoolingEnabled(true);
    auto distributor = RCPtr<LNotificationDistributor>::New();
    std::vector<RCPtr<CountingSink>> sinks;
    for (int i = 0; i < kReceivers; ++i)
    {
        sinks.emplace_back(new CountingSink);
        sinks.back()->RegisterNotification(distributor, L"NID_VALUE_CHANGE");
    }
    // The notification is created inside the loop, so its creation is timed together with the ten
    // deliveries.
    for (auto _ : state)
        distributor->SendNotification(LNotification::Create(VX::NID_VALUE_CHANGE));
    state.SetItemsProcessed(state.iterations() * kReceivers);
    for (auto& sink : sinks)
        sink->UnregisterAll();
    LNotification::SetPoolingEnabled(false);
}
BENCHMARK(BM_SendNotificationToTenReceivers);

// Baseline: the same ten calls through std::function, with a heap-allocated message each time,
// the handler list read under a lock as the distributor reads its registrations under a guard
// that keeps them safe from another thread's changes.
void BM_StdFunctionLoopOfTen(benchmark::State& state)
{
    struct Message
    {
        const wchar_t* name;
    };
    std::mutex mutex;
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
        // Taken once per message and held across all ten calls; the allocation above stays outside
        // it.
        std::lock_guard lock(mutex);
        for (auto& handler : handlers)
            handler(*message);
    }
    state.SetItemsProcessed(state.iterations() * kReceivers);
}
BENCHMARK(BM_StdFunctionLoopOfTen);

constexpr int kBatch = 1000;

class Value : public virtual VX::LRefCountedObject
{
public:
    explicit Value(int value) : value(value) {}
    const int value;
};

// One batch per iteration: another thread posts, this thread processes until all arrived.
void BM_PostFromAnotherThreadAndProcess(benchmark::State& state)
{
    LNotification::SetPoolingEnabled(true);
    auto manager = RCPtr<VX::LNotificationCenterManager>::New();
    RCPtr<VX::LNotificationCenter> center = manager->GetCenter(L"application");
    RCPtr<CountingSink> sink(new CountingSink);
    sink->RegisterNotification(center, VX::NID_MIDI_DATA_CAPTURED);
    for (auto _ : state)
    {
        // The count runs on across iterations, so the target moves with it: 1000 for the first
        // batch, 2000 for the second.
        const long target = sink->received + kBatch;
        std::thread producer([&] {
            for (int i = 0; i < kBatch; ++i)
                center->PostNew(VX::NID_MIDI_DATA_CAPTURED, RCPtr<Value>(new Value(i)));
        });
        while (sink->received < target)
            manager->ProcessQueues(false);
        // A std::thread has to be joined before it is destroyed, or the program terminates.
        producer.join();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
    sink->UnregisterAll();
    manager = nullptr;
    LNotification::SetPoolingEnabled(false);
}
// Two threads share the work, so wall time is measured; this thread's CPU time would leave out the
// producer's.
BENCHMARK(BM_PostFromAnotherThreadAndProcess)->UseRealTime();

// Baseline: a mutex-guarded deque of std::function, drained the same way.
void BM_MutexDequeOfFunctions(benchmark::State& state)
{
    std::mutex mutex;
    std::deque<std::function<void()>> queue;
    long received = 0;
    for (auto _ : state)
    {
        const long target = received + kBatch;
        std::thread producer([&] {
            for (int i = 0; i < kBatch; ++i)
            {
                auto value = std::make_shared<Value>(i);
                std::lock_guard lock(mutex);
                // Built on the producer but run on the benchmark thread, so only one thread
                // touches received and it needs no lock.
                queue.emplace_back([value, &received] {
                    benchmark::DoNotOptimize(value->value);
                    ++received;
                });
            }
        });
        while (received < target)
        {
            // A snapshot: entries posted during the pass wait for the next one. Only this thread
            // pops, so at least this many entries are present and front() never meets an empty
            // deque.
            std::size_t pending;
            {
                std::lock_guard lock(mutex);
                pending = queue.size();
            }
            for (; pending > 0; --pending)
            {
                std::function<void()> job;
                {
                    std::lock_guard lock(mutex);
                    job = std::move(queue.front());
                    queue.pop_front();
                }
                // Run after the lock is released, so the producer can go on posting meanwhile.
                job();
            }
        }
        producer.join();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_MutexDequeOfFunctions)->UseRealTime();

} // namespace

VX_BENCHMARK_MAIN_WITH_RATIOS(
    {"send to ten receivers", "BM_SendNotificationToTenReceivers", "BM_StdFunctionLoopOfTen"},
    {"post from another thread and process", "BM_PostFromAnotherThreadAndProcess", "BM_MutexDequeOfFunctions"})
