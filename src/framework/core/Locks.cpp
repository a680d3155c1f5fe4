/*
 * Implements the sleeping lock and the wait on a pool of events.
 */
#include "framework/core/Locks.h"

namespace VX
{

static_assert(INFINITE == Platform::kWaitForever);

void SpinLock::Lock()
{
    if (m_word.exchange(1) == 0)
        return;
    // Writing 2 takes the lock if it was free and otherwise announces a sleeper. A woken thread
    // also leaves 2, because others may still sleep.
    while (m_word.exchange(2) != 0)
        m_event.Wait(INFINITE);
}

void SpinLock::Unlock()
{
    // A word of 1 means nobody waited, so the event is left alone.
    if (m_word.exchange(0) == 2)
        m_event.Set();
}

EventPool::EventPool(std::uint32_t count)
{
    m_events.reserve(count);
    m_handles.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i)
    {
        m_events.push_back(RCPtr<LEvent>::New());
        m_handles.push_back(m_events.back()->GetHandle());
    }
}

EventPool::~EventPool() = default;

std::int32_t EventPool::Wait(std::uint32_t timeoutMs)
{
    const std::uint32_t result = Platform::WaitForAnyEvent(m_handles.data(), GetCount(), timeoutMs);
    if (result == WAIT_FAILED || result == WAIT_TIMEOUT)
        return -1;
    return static_cast<std::int32_t>(result - WAIT_OBJECT_0);
}

} // namespace VX
