#pragma once
// Kernel-style synchronisation: a re-entrant critical section, manual- and auto-reset events,
// and a wait on several events. Every operation may be called from any thread.

#include <cstdint>
#include <memory>
#include <mutex>

// Results of the waits: WAIT_OBJECT_0 + index when an event was signalled.
inline constexpr std::uint32_t WAIT_OBJECT_0 = 0;
inline constexpr std::uint32_t WAIT_TIMEOUT = 258;
inline constexpr std::uint32_t WAIT_FAILED = 0xFFFFFFFFu;

namespace VX::Platform
{

// The most events one WaitForAnyEvent call accepts.
inline constexpr std::uint32_t kMaxWaitEvents = 64;
// A time-out that never runs out (the framework's INFINITE).
inline constexpr std::uint32_t kWaitForever = 0xFFFFFFFFu;

// Re-entrant: the holder may enter again and must leave as often as it entered.
class CriticalSection
{
public:
    CriticalSection() = default;
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    void Enter() { m_mutex.lock(); }
    void Leave() { m_mutex.unlock(); }

private:
    // Held in place: every notification distributor has one, and controls are made by the
    // hundred.
    std::recursive_mutex m_mutex;
};

// Created unsignalled. An auto-reset event is consumed by the one wait it releases; a
// manual-reset event stays signalled until Reset. Must outlive every wait on it.
class SyncEvent
{
public:
    explicit SyncEvent(bool autoReset);
    ~SyncEvent();
    SyncEvent(const SyncEvent&) = delete;
    SyncEvent& operator=(const SyncEvent&) = delete;

    bool Set();
    bool Reset();
    // WAIT_OBJECT_0, WAIT_TIMEOUT or WAIT_FAILED; kWaitForever waits without limit.
    std::uint32_t Wait(std::uint32_t timeoutMs);

    struct State;

private:
    friend std::uint32_t WaitForAnyEvent(SyncEvent* const* events, std::uint32_t count, std::uint32_t timeoutMs);
    std::unique_ptr<State> m_state;
};

// Waits until any of the events is signalled and answers WAIT_OBJECT_0 + the lowest signalled
// index; only that event's signal is consumed. WAIT_FAILED for no events, more than
// kMaxWaitEvents, or a null entry.
std::uint32_t WaitForAnyEvent(SyncEvent* const* events, std::uint32_t count, std::uint32_t timeoutMs);

} // namespace VX::Platform
