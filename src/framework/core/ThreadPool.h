#pragma once
// A fixed set of worker threads with a priority-ordered job queue. Execute may be called from
// any thread; a queue thread hands queued jobs to workers as they become idle. The owner keeps
// the pool alive while it is in use and releases it from a thread that is not one of its own.

#include "framework/containers/ReuseAllocator.h"
#include "framework/core/Locks.h"
#include "framework/core/String.h"
#include "framework/core/Thread.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

namespace VX
{

class LThreadPool : public LThreadWorker
{
public:
    // A queued job; its memory comes from a program-wide pool shared by every thread.
    class LWorkerParams : public LRefCountedObject, public ReuseAllocated<LWorkerParams, 1, true>
    {
    public:
        LWorkerParams(const RCPtr<LThreadWorker>& job, const RCPtr<LRefCountedObject>& parameters,
                      std::int32_t priority)
            : job(job), parameters(parameters), priority(priority)
        {
        }

        RCPtr<LThreadWorker> job;
        RCPtr<LRefCountedObject> parameters;
        std::int32_t priority;
    };

    // The wait on idle workers covers at most this many.
    static constexpr std::int32_t kMaxWorkers = 64;

    // The queue thread runs its dispatch runs at priority. The worker count is clamped to
    // 0..kMaxWorkers.
    LThreadPool(std::int32_t workerCount, std::int32_t priority);
    ~LThreadPool() override;
    LThreadPool(const LThreadPool&) = delete;
    LThreadPool& operator=(const LThreadPool&) = delete;

    // Runs the job on an idle worker or queues it (highest priority first, first come first
    // served among equals); drops it after Shutdown or without workers.
    void Execute(const RCPtr<LThreadWorker>& job, const RCPtr<LRefCountedObject>& parameters,
                 std::int32_t priority);
    // The index of the worker that took the job, or -1 (nothing is queued). With one worker a
    // new job never overtakes queued ones.
    std::int32_t TryRunOnIdleWorker(const RCPtr<LThreadWorker>& job, const RCPtr<LRefCountedObject>& parameters,
                                    std::int32_t priority);
    // Stops accepting work, drops queued jobs and stops every thread; running jobs may finish.
    void Shutdown();

    // The dispatch loop; runs on the queue thread only.
    VXRESULT DoWork(RCPtr<LRefCountedObject>& parameters) override;
    StringT<wchar_t, char> ToString() const override;

    std::int32_t GetWorkerCount() const { return m_workerCount.load(); }
    std::uint32_t GetQueuedCount() const;
    // Names are changed under the pool's lock: read them while the pool is idle.
    const RetriggerableThreader& GetWorker(std::int32_t index) const { return m_workers[index]; }
    const RetriggerableThreader& GetQueueThreader() const { return mQueueThreader; }

private:
    // Under m_mutex: hands the job to worker i when it is idle.
    bool HandToWorker(std::int32_t index, const RCPtr<LThreadWorker>& job, const RCPtr<LRefCountedObject>& parameters,
                      std::int32_t priority);
    // Under m_mutex: the index of an idle worker, or -1.
    std::int32_t FindIdleWorker();

    std::atomic<std::int32_t> m_workerCount;
    const std::int32_t m_created;
    std::unique_ptr<RetriggerableThreader[]> m_workers;
    std::unique_ptr<EventPool> m_idleSignals;
    StringT<wchar_t, char> m_name;
    RetriggerableThreader mQueueThreader;
    RCPtr<LEvent> m_queueThreadDone;
    std::vector<RCPtr<LWorkerParams>> m_queue; // ascending priority
    mutable Mutex m_mutex;
    const std::int32_t m_priority;
    std::atomic<std::thread::id> m_dispatchThread{};
};

} // namespace VX
