#include "platform/Sync.h"


#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace VX::Platform
{

namespace
{
using SteadyClock = std::chrono::steady_clock;

// A thread woken from a kernel wait runs tens of microseconds later when its core was idle, and
// its waker pays for the wake-up too, so a wait whose event has lately come soon spins first,
// for about twice the time the event has lately taken, up to this limit. A wait whose event
// comes rarely (an idle worker, a periodic time-out) sleeps at once.
constexpr std::uint32_t kSpinLimitUs = 200;

inline void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// How long an event's waits have lately lasted, as a moving average. Updated without a lock:
// an estimate lost to a race only changes how long one wait spins.
class WaitEstimate
{
public:
    std::uint32_t SpinBudgetUs() const
    {
        const std::uint32_t recent = m_recentUs.load(std::memory_order_relaxed);
        return recent > kSpinLimitUs ? 0 : std::min(kSpinLimitUs, 2 * recent + 1);
    }

    void Record(SteadyClock::duration waited)
    {
        constexpr std::int64_t kCeilingUs = 1'000'000;
        const std::int64_t us = std::clamp<std::int64_t>(
            std::chrono::duration_cast<std::chrono::microseconds>(waited).count(), 0, kCeilingUs);
        const std::uint32_t recent = m_recentUs.load(std::memory_order_relaxed);
        m_recentUs.store(static_cast<std::uint32_t>((3 * static_cast<std::int64_t>(recent) + us) / 4),
                         std::memory_order_relaxed);
    }

private:
    // A new event spins a quarter of the limit's worth at first.
    std::atomic<std::uint32_t> m_recentUs{kSpinLimitUs / 8};
};

// True as soon as ready() holds; false once budgetUs has passed, or at once on a single core,
// where spinning only keeps the signalling thread from running.
template <class Ready>
bool SpinBriefly(SteadyClock::time_point start, std::uint32_t budgetUs, Ready&& ready)
{
    static const bool severalCores = std::thread::hardware_concurrency() > 1;
    if (!severalCores || budgetUs == 0)
        return false;
    const auto limit = std::chrono::microseconds(budgetUs);
    for (unsigned round = 1;; ++round)
    {
        if (ready())
            return true;
        CpuRelax();
        if (round % 64 == 0 && SteadyClock::now() - start >= limit)
            return false;
    }
}

// One per blocked wait; registered with every event it waits on, so that a Set wakes it.
struct Waiter
{
    std::mutex mutex;
    std::condition_variable wake;
    bool woken = false;
};
} // namespace

// Lock order: an event's mutex, then a waiter's. A waiter never holds both.
struct SyncEvent::State
{
    explicit State(bool autoReset) : autoReset(autoReset) {}

    bool TryConsume()
    {
        std::lock_guard lock(mutex);
        if (!signalled)
            return false;
        if (autoReset)
            signalled = false;
        return true;
    }

    void Register(Waiter* waiter)
    {
        std::lock_guard lock(mutex);
        waiters.push_back(waiter);
    }

    void Unregister(Waiter* waiter)
    {
        std::lock_guard lock(mutex);
        waiters.erase(std::find(waiters.begin(), waiters.end(), waiter));
    }

    std::mutex mutex;
    std::condition_variable changed; // single-event waits
    const bool autoReset;
    WaitEstimate estimate;
    // Written under mutex; read without it only by the spin before a wait sleeps.
    std::atomic<bool> signalled = false;
    std::vector<Waiter*> waiters; // waits on several events
};

SyncEvent::SyncEvent(bool autoReset) : m_state(new (std::nothrow) State(autoReset))
{
}

SyncEvent::~SyncEvent() = default;

bool SyncEvent::Set()
{
    if (!m_state)
        return false;
    std::lock_guard lock(m_state->mutex);
    m_state->signalled = true;
    if (m_state->autoReset)
        m_state->changed.notify_one();
    else
        m_state->changed.notify_all();
    for (Waiter* waiter : m_state->waiters)
    {
        std::lock_guard waiterLock(waiter->mutex);
        waiter->woken = true;
        waiter->wake.notify_one();
    }
    return true;
}

bool SyncEvent::Reset()
{
    if (!m_state)
        return false;
    std::lock_guard lock(m_state->mutex);
    m_state->signalled = false;
    return true;
}

std::uint32_t SyncEvent::Wait(std::uint32_t timeoutMs)
{
    if (!m_state)
        return WAIT_FAILED;
    State& state = *m_state;
    std::unique_lock lock(state.mutex);
    const auto signalled = [&] { return state.signalled.load(std::memory_order_relaxed); };
    // Polls (IsSet, HasExited) and signalled events must not cost a clock reading.
    if (!state.signalled)
    {
        if (timeoutMs == 0)
            return WAIT_TIMEOUT;
        lock.unlock();
        const auto start = SteadyClock::now();
        (void)SpinBriefly(start, state.estimate.SpinBudgetUs(),
                          [&] { return state.signalled.load(std::memory_order_acquire); });
        lock.lock();
        bool arrived = true;
        if (timeoutMs == kWaitForever)
            state.changed.wait(lock, signalled);
        else
            arrived = state.changed.wait_until(lock, start + std::chrono::milliseconds(timeoutMs), signalled);
        state.estimate.Record(SteadyClock::now() - start);
        if (!arrived)
            return WAIT_TIMEOUT;
    }
    if (state.autoReset)
        state.signalled = false;
    return WAIT_OBJECT_0;
}

namespace
{
// The lowest index whose signal could be taken, or count.
std::uint32_t ConsumeFirst(SyncEvent::State* const* states, std::uint32_t count)
{
    for (std::uint32_t i = 0; i < count; ++i)
        if (states[i]->TryConsume())
            return i;
    return count;
}
} // namespace

std::uint32_t WaitForAnyEvent(SyncEvent* const* events, std::uint32_t count, std::uint32_t timeoutMs)
{
    if (!events || count == 0 || count > kMaxWaitEvents)
        return WAIT_FAILED;
    SyncEvent::State* states[kMaxWaitEvents];
    for (std::uint32_t i = 0; i < count; ++i)
    {
        if (!events[i] || !events[i]->m_state)
            return WAIT_FAILED;
        states[i] = events[i]->m_state.get();
    }

    std::uint32_t index = ConsumeFirst(states, count);
    if (index < count)
        return WAIT_OBJECT_0 + index;
    if (timeoutMs == 0)
        return WAIT_TIMEOUT;
    const auto start = SteadyClock::now();
    std::uint32_t budgetUs = 0;
    for (std::uint32_t i = 0; i < count; ++i)
        budgetUs = std::max(budgetUs, states[i]->estimate.SpinBudgetUs());
    if (SpinBriefly(start, budgetUs, [&] {
            return std::any_of(states, states + count,
                               [](const SyncEvent::State* state) { return state->signalled.load(std::memory_order_acquire); });
        }))
    {
        index = ConsumeFirst(states, count);
        if (index < count)
        {
            states[index]->estimate.Record(SteadyClock::now() - start);
            return WAIT_OBJECT_0 + index;
        }
    }

    const auto deadline = start + std::chrono::milliseconds(timeoutMs);
    Waiter waiter;
    for (std::uint32_t i = 0; i < count; ++i)
        states[i]->Register(&waiter);
    for (;;)
    {
        {
            std::lock_guard lock(waiter.mutex);
            waiter.woken = false;
        }
        // A Set after this scan finds the waiter registered and marks it woken.
        index = ConsumeFirst(states, count);
        if (index < count)
            break;
        std::unique_lock lock(waiter.mutex);
        const auto woken = [&] { return waiter.woken; };
        if (timeoutMs == kWaitForever)
            waiter.wake.wait(lock, woken);
        else if (!waiter.wake.wait_until(lock, deadline, woken))
            break;
    }
    for (std::uint32_t i = 0; i < count; ++i)
        states[i]->Unregister(&waiter);
    const auto waited = SteadyClock::now() - start;
    if (index < count)
    {
        states[index]->estimate.Record(waited);
        return WAIT_OBJECT_0 + index;
    }
    for (std::uint32_t i = 0; i < count; ++i)
        states[i]->estimate.Record(waited);
    return WAIT_TIMEOUT;
}

} // namespace VX::Platform
