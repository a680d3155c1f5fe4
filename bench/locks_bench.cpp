// Framework locks, events and a threader round trip against the standard library doing the
// same work.
#include "framework/core/Locks.h"
#include "framework/core/Thread.h"

#include "Ratios.h"
#include "StdSignal.h"

#include <benchmark/benchmark.h>

#include <mutex>
#include <thread>

namespace
{

// Uncontended lock and unlock through each lock's own scope guard.
template <class Lock, class Guard>
void BM_LockUnlock(benchmark::State& state)
{
    Lock lock;
    for (auto _ : state)
    {
        Guard guard(lock);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_LockUnlock<VX::Mutex, VX::MutexLock>)->Name("BM_Mutex_LockUnlock");
BENCHMARK(BM_LockUnlock<VX::SpinLock, VX::SpinLockGuard>)->Name("BM_SpinLock_LockUnlock");
// Each lock against its standard kind: the re-entrant mutex against std::recursive_mutex, the
// spin lock, which is not re-entrant, against std::mutex.
BENCHMARK(BM_LockUnlock<std::recursive_mutex, std::lock_guard<std::recursive_mutex>>)
    ->Name("BM_Baseline_StdRecursiveMutex_LockUnlock");
BENCHMARK(BM_LockUnlock<std::mutex, std::lock_guard<std::mutex>>)->Name("BM_Baseline_StdMutex_LockUnlock");

void BM_LEvent_SetAndConsume(benchmark::State& state)
{
    auto event = VX::RCPtr<VX::LEvent>::New();
    for (auto _ : state)
    {
        event->Set();
        benchmark::DoNotOptimize(event->Wait(0));
    }
}
BENCHMARK(BM_LEvent_SetAndConsume);

using VXBench::StdSignal;

void BM_Baseline_StdSignal_SetAndConsume(benchmark::State& state)
{
    StdSignal signal;
    for (auto _ : state)
    {
        signal.Set();
        signal.Wait();
    }
}
BENCHMARK(BM_Baseline_StdSignal_SetAndConsume);

class NoJob : public VX::LThreadWorker
{
public:
    VXRESULT DoWork(VX::RCPtr<VX::LRefCountedObject>&) override { return S_OK; }
};

// One job handed to a waiting thread and its completion waited for.
void BM_RetriggerableThreader_RoundTrip(benchmark::State& state)
{
    VX::RetriggerableThreader threader;
    auto job = VX::RCPtr<NoJob>::New();
    auto done = VX::RCPtr<VX::LEvent>::New();
    for (auto _ : state)
    {
        threader.TriggerWithDoneEvent(job, nullptr, done, THREAD_PRIORITY_NORMAL);
        done->Wait(INFINITE);
    }
}
BENCHMARK(BM_RetriggerableThreader_RoundTrip)->UseRealTime();

void BM_Baseline_StdThread_RoundTrip(benchmark::State& state)
{
    StdSignal trigger;
    StdSignal done;
    bool stop = false;
    std::thread worker([&] {
        for (;;)
        {
            trigger.Wait();
            if (stop)
                return;
            done.Set();
        }
    });
    for (auto _ : state)
    {
        trigger.Set();
        done.Wait();
    }
    stop = true;
    trigger.Set();
    worker.join();
}
BENCHMARK(BM_Baseline_StdThread_RoundTrip)->UseRealTime();

} // namespace
VX_BENCHMARK_MAIN_WITH_RATIOS(
    {"mutex lock and unlock", "BM_Mutex_LockUnlock", "BM_Baseline_StdRecursiveMutex_LockUnlock"},
    {"spin lock lock and unlock", "BM_SpinLock_LockUnlock", "BM_Baseline_StdMutex_LockUnlock"},
    {"event set and consume", "BM_LEvent_SetAndConsume", "BM_Baseline_StdSignal_SetAndConsume"},
    {"threader round trip", "BM_RetriggerableThreader_RoundTrip", "BM_Baseline_StdThread_RoundTrip"})
