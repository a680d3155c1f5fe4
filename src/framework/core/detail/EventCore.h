#pragma once

#include "platform/Sync.h"

#include <cstdint>

namespace VX::detail
{

// The operations the framework's event classes share over one owned system event.
class EventCore
{
public:
    EventCore(const EventCore&) = delete;
    EventCore& operator=(const EventCore&) = delete;

    bool Set() { return m_event.Set(); }
    bool Reset() { return m_event.Reset(); }
    // WAIT_OBJECT_0, WAIT_TIMEOUT or WAIT_FAILED; INFINITE waits without limit.
    std::uint32_t Wait(std::uint32_t timeoutMs) { return m_event.Wait(timeoutMs); }
    // Consumes the signal of an auto-reset event; a failed poll counts as signalled.
    bool IsSet() { return m_event.Wait(0) != WAIT_TIMEOUT; }
    // Stays owned by the event.
    Platform::SyncEvent* GetHandle() { return &m_event; }

protected:
    explicit EventCore(bool autoReset) : m_event(autoReset) {}
    ~EventCore() = default;

private:
    Platform::SyncEvent m_event;
};

} // namespace VX::detail
