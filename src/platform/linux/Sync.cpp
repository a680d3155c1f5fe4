#include "platform/Sync.h"

#include <pthread.h>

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

struct CriticalSection::State
{
    pthread_mutex_t mutex;
};

CriticalSection::CriticalSection() : m_state(std::make_unique<State>())
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&m_state->mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

CriticalSection::~CriticalSection()
{
    pthread_mutex_destroy(&m_state->mutex);
}

void CriticalSection::Enter()
{
    pthread_mutex_lock(&m_state->mutex);
}

void CriticalSection::Leave()
{
    pthread_mutex_unlock(&m_state->mutex);
}

namespace
{
// A thread woken from a kernel wait runs tens of microseconds later when its core was idle, so
// a wait spins this long first and catches an answer already on its way.
constexpr std::chrono::microseconds kSpinBeforeSleep{50};

inline void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// True as soon as ready() holds; false after kSpinBeforeSleep, or at once on a single core,
// where spinning only keeps the signalling thread from running.
template <class Ready>
bool SpinBriefly(Ready&& ready)
{
    static const bool severalCores = std::thread::hardware_concurrency() > 1;
    if (!severalCores)
        return false;
    const auto start = std::chrono::steady_clock::now();
    for (unsigned round = 1;; ++round)
    {
        if (ready())
            return true;
        CpuRelax();
        if (round % 64 == 0 && std::chrono::steady_clock::now() - start >= kSpinBeforeSleep)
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
        (void)SpinBriefly([&] { return state.signalled.load(std::memory_order_acquire); });
        lock.lock();
        if (timeoutMs == kWaitForever)
            state.changed.wait(lock, signalled);
        else if (!state.changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), signalled))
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
    if (SpinBriefly([&] {
            return std::any_of(states, states + count,
                               [](const SyncEvent::State* state) { return state->signalled.load(std::memory_order_acquire); });
        }))
    {
        index = ConsumeFirst(states, count);
        if (index < count)
            return WAIT_OBJECT_0 + index;
    }

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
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
    return index < count ? WAIT_OBJECT_0 + index : WAIT_TIMEOUT;
}

} // namespace VX::Platform
