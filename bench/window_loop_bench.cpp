// A task posted from another thread and run on the window system's loop, against a
// mutex-guarded deque of std::function drained by a condition variable on a worker thread.
#include "platform/WindowSystem.h"
#include "platform/testing/FakeDisplay.h"

#include "Ratios.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

namespace
{

// Times handing tasks from the benchmark's thread to a consumer thread, once through
// WindowSystem::Post and once through a locked deque. Both go through PostBatch, so an iteration
// covers posting a batch and running all of it. The consumer is joined before the counter its
// tasks refer to goes away.
constexpr long kBatch = 1000;

// Posts one batch and waits until the consumer has run all of it.
template <class PostFn>
void PostBatch(PostFn&& post, std::atomic<long>& ran, long& target)
{
    // The counter is never reset, so the target grows with it: 1000 after the first batch, 2000
    // after the second.
    target += kBatch;
    for (long i = 0; i < kBatch; ++i)
        post([&ran] {
            ran.fetch_add(1, std::memory_order_release);
            ran.notify_one();
        });
    // wait returns only once the value differs from seen, so a task that finishes between the load
    // and the wait is not missed.
    for (long seen = ran.load(std::memory_order_acquire); seen < target; seen = ran.load(std::memory_order_acquire))
        ran.wait(seen);
}

void BM_WindowSystem_PostFromThread(benchmark::State& state)
{
    std::promise<VX::Platform::WindowSystem*> ready;
    std::thread loop([&] {
        VX::Platform::Testing::FakeDisplay display;
        display.AllowRealWaits(3600 * 1000);
        auto system = display.CreateSystem();
        ready.set_value(system.get());
        system->Run();
    });
    // Blocks until the loop's thread has created the system; that thread owns it, and the pointer
    // is good only until Run returns.
    VX::Platform::WindowSystem* system = ready.get_future().get();
    std::atomic<long> ran{0};
    long target = 0;
    for (auto _ : state)
        PostBatch([&](std::function<void()> task) { system->Post(std::move(task)); }, ran, target);
    system->Post([system] { system->Quit(0); });
    loop.join();
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_WindowSystem_PostFromThread)->UseRealTime();

void BM_Baseline_MutexDequeConditionVariable(benchmark::State& state)
{
    std::mutex lock;
    std::condition_variable wake;
    std::deque<std::function<void()>> queue;
    bool stop = false;
    std::thread worker([&] {
        for (;;)
        {
            std::function<void()> task;
            {
                std::unique_lock guard(lock);
                wake.wait(guard, [&] { return stop || !queue.empty(); });
                // Reached with an empty queue only when stop is set, so tasks still queued run
                // before the worker ends.
                if (queue.empty())
                    return;
                task = std::move(queue.front());
                queue.pop_front();
            }
            // Run outside the lock, so the poster can queue more meanwhile.
            task();
        }
    });
    std::atomic<long> ran{0};
    long target = 0;
    for (auto _ : state)
        PostBatch(
            [&](std::function<void()> task) {
                {
                    std::lock_guard guard(lock);
                    queue.push_back(std::move(task));
                }
                wake.notify_one();
            },
            ran, target);
    {
        // Setting stop under the lock keeps it from falling between the worker's check and its
        // sleep, which would lose the wake-up and hang the join.
        std::lock_guard guard(lock);
        stop = true;
    }
    wake.notify_one();
    worker.join();
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_Baseline_MutexDequeConditionVariable)->UseRealTime();

} // namespace

VX_BENCHMARK_MAIN_WITH_RATIOS(
    {"post 1000 tasks from another thread", "BM_WindowSystem_PostFromThread",
     "BM_Baseline_MutexDequeConditionVariable"})
