#pragma once
// Locks and events over the platform's synchronisation. Every operation may be called from
// any thread; an event must outlive every wait on it.

#include "framework/core/RefCountedObject.h"
#include "framework/core/detail/EventCore.h"
#include "platform/Sync.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace VX
{

// Re-entrant: the holder may lock again and must unlock as often as it locked.
class Mutex
{
public:
    Mutex() = default;
    ~Mutex() = default;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void Lock() { m_section.Enter(); }
    void Unlock() { m_section.Leave(); }

private:
    Platform::CriticalSection m_section;
};

class MutexLock
{
public:
    explicit MutexLock(Mutex& mutex) : m_mutex(&mutex) { m_mutex->Lock(); }
    ~MutexLock() { m_mutex->Unlock(); }
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

private:
    Mutex* m_mutex;
};

class Event : public detail::EventCore
{
public:
    explicit Event(bool autoReset) : EventCore(autoReset) {}
    virtual ~Event() = default;
};

// Always manual reset: stays signalled from Set until Reset.
class TrafficLight : public Event
{
public:
    TrafficLight() : Event(false) {}
};

// Reference-counted and always automatic reset.
class LEvent : public virtual LRefCountedObject, public detail::EventCore
{
public:
    LEvent() : EventCore(true) {}
};

// Not re-entrant. Lock word: 0 free, 1 held, 2 held and a thread may sleep on the event.
// A contended Lock sleeps at once instead of spinning.
class SpinLock
{
public:
    SpinLock() : m_event(true) {}
    SpinLock(const SpinLock&) = delete;
    SpinLock& operator=(const SpinLock&) = delete;

    void Lock();
    void Unlock();

    // For diagnostics: the lock word and the event sleepers wait on.
    std::int32_t GetWord() const { return m_word.load(); }
    Event& GetEvent() { return m_event; }

private:
    std::atomic<std::int32_t> m_word{0};
    Event m_event;
};

class SpinLockGuard
{
public:
    explicit SpinLockGuard(SpinLock& lock) : m_lock(&lock) { m_lock->Lock(); }
    ~SpinLockGuard() { m_lock->Unlock(); }
    SpinLockGuard(const SpinLockGuard&) = delete;
    SpinLockGuard& operator=(const SpinLockGuard&) = delete;

private:
    SpinLock* m_lock;
};

// A fixed set of automatic-reset events, waited on together by one thread.
class EventPool
{
public:
    explicit EventPool(std::uint32_t count);
    virtual ~EventPool();
    EventPool(const EventPool&) = delete;
    EventPool& operator=(const EventPool&) = delete;

    std::uint32_t GetCount() const { return static_cast<std::uint32_t>(m_events.size()); }
    // No range check. Const: the pool waits on the handles it took at construction.
    const RCPtr<LEvent>& GetEvent(std::uint32_t index) const { return m_events[index]; }
    // The lowest signalled index, consuming only that signal; -1 on time-out or failure
    // (also at once for no events or more than 64).
    std::int32_t Wait(std::uint32_t timeoutMs);

private:
    std::vector<RCPtr<LEvent>> m_events;
    std::vector<Platform::SyncEvent*> m_handles;
};

} // namespace VX
