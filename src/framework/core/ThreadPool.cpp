#include "framework/core/ThreadPool.h"

#include <algorithm>

namespace VX
{

namespace
{
std::int32_t ClampWorkers(std::int32_t count)
{
    return std::clamp(count, 0, LThreadPool::kMaxWorkers);
}
} // namespace

LThreadPool::LThreadPool(std::int32_t workerCount, std::int32_t priority)
    : m_workerCount(ClampWorkers(workerCount)), m_created(ClampWorkers(workerCount)),
      m_workers(std::make_unique<RetriggerableThreader[]>(static_cast<std::size_t>(m_created))),
      m_idleSignals(std::make_unique<EventPool>(static_cast<std::uint32_t>(m_created))),
      m_queueThreadDone(RCPtr<LEvent>::New()), m_priority(priority)
{
    m_queueThreadDone->Set();
    mQueueThreader.SetName(L"LThreadPool::mQueueThreader");
}

LThreadPool::~LThreadPool()
{
    Shutdown();
}

StringT<wchar_t, char> LThreadPool::ToString() const
{
    return m_name.IsEmpty() ? StringT<wchar_t, char>(L"Unnamed ThreadPool") : m_name;
}

std::uint32_t LThreadPool::GetQueuedCount() const
{
    MutexLock lock(m_mutex);
    return static_cast<std::uint32_t>(m_queue.size());
}

bool LThreadPool::HandToWorker(std::int32_t index, const RCPtr<LThreadWorker>& job,
                               const RCPtr<LRefCountedObject>& parameters, std::int32_t priority)
{
    RetriggerableThreader& worker = m_workers[index];
    if (worker.IsBusy())
        return false;
    worker.SetName(job ? job->ToString() : StringT<wchar_t, char>());
    return worker.TriggerWithDoneEvent(job, parameters, m_idleSignals->GetEvent(static_cast<std::uint32_t>(index)),
                                       priority) >= 0;
}

std::int32_t LThreadPool::FindIdleWorker()
{
    for (std::int32_t i = 0; i < m_created; ++i)
        if (!m_workers[i].IsBusy())
            return i;
    return -1;
}

std::int32_t LThreadPool::TryRunOnIdleWorker(const RCPtr<LThreadWorker>& job, const RCPtr<LRefCountedObject>& parameters,
                                             std::int32_t priority)
{
    for (std::int32_t i = 0; i < m_workerCount.load(); ++i)
    {
        MutexLock lock(m_mutex);
        if (!m_queue.empty() && m_workerCount.load() == 1)
            return -1;
        if (HandToWorker(i, job, parameters, priority))
            return i;
    }
    return -1;
}

void LThreadPool::Execute(const RCPtr<LThreadWorker>& job, const RCPtr<LRefCountedObject>& parameters,
                          std::int32_t priority)
{
    if (TryRunOnIdleWorker(job, parameters, priority) >= 0 || m_workerCount.load() <= 0)
        return;
    RCPtr<LWorkerParams> queued(new LWorkerParams(job, parameters, priority));
    MutexLock lock(m_mutex);
    // A shutdown may have come in between; it has already emptied the queue.
    if (m_workerCount.load() <= 0)
        return;
    const bool wasEmpty = m_queue.empty();
    // Ascending priority; a new job goes before queued jobs of equal priority, so the last
    // entry is always the oldest of the highest priority.
    const auto at = std::find_if(m_queue.begin(), m_queue.end(),
                                 [priority](const RCPtr<LWorkerParams>& entry) { return entry->priority >= priority; });
    m_queue.insert(at, queued);
    if (wasEmpty)
    {
        // The previous dispatch run, if any, has fully ended once this returns.
        m_queueThreadDone->Wait(INFINITE);
        const RCPtr<LThreadWorker> self(this);
        // A run that did not start must not leave the next Execute waiting for it.
        if (mQueueThreader.TriggerWithDoneEvent(self, self, m_queueThreadDone, m_priority) < 0)
            m_queueThreadDone->Set();
    }
}

VXRESULT LThreadPool::DoWork(RCPtr<LRefCountedObject>&)
{
    m_dispatchThread.store(std::this_thread::get_id());
    for (;;)
    {
        const std::int32_t signalled = m_idleSignals->Wait(INFINITE);
        MutexLock lock(m_mutex);
        if (m_queue.empty())
            return 0;
        // A failed wait names no worker: look for an idle one instead.
        const std::int32_t index = signalled >= 0 ? signalled : FindIdleWorker();
        if (index < 0 || index >= m_created || m_workers[index].IsBusy())
            continue;
        RCPtr<LWorkerParams> next = std::move(m_queue.back());
        m_queue.pop_back();
        (void)HandToWorker(index, next->job, next->parameters, next->priority);
        if (m_queue.empty())
            return 0;
    }
}

void LThreadPool::Shutdown()
{
    m_workerCount.exchange(0);
    std::vector<RCPtr<LWorkerParams>> dropped;
    {
        MutexLock lock(m_mutex);
        dropped.swap(m_queue);
    }
    dropped.clear();
    const std::uint32_t timeout = Thread::GetStopTimeout();
    // A dispatch run holds the pool as its job; let a triggered run end (the queue is empty, and
    // this signal ends its wait) before the queue thread stops, or a run that had not begun yet
    // would keep its reference for ever.
    if (m_created > 0)
        m_idleSignals->GetEvent(0)->Set();
    if (m_dispatchThread.load() != std::this_thread::get_id())
    {
        (void)m_queueThreadDone->Wait(timeout);
        m_queueThreadDone->Set();
    }
    mQueueThreader.SetStopping();
    mQueueThreader.GetTrigger().Set();
    (void)mQueueThreader.GetThread().Stop(timeout);
    for (std::int32_t i = m_created - 1; i >= 0; --i)
    {
        m_workers[i].SetStopping();
        m_workers[i].GetTrigger().Set();
        (void)m_workers[i].GetThread().Stop(timeout);
    }
}

} // namespace VX
