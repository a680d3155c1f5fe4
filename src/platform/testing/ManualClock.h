#pragma once
// A tick count that moves only when a test moves it, installed for the lifetime of the object.

#include "platform/Clock.h"

#include <atomic>
#include <cstdint>

namespace VX::Platform::Testing
{

class ManualClock final : public IClock
{
public:
    explicit ManualClock(std::uint64_t startMs = 0);
    ~ManualClock() override;
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;

    std::uint64_t GetMilliseconds() const override { return m_now.load(); }
    void Set(std::uint64_t ms) { m_now = ms; }
    void Advance(std::uint64_t ms) { m_now += ms; }

private:
    std::atomic<std::uint64_t> m_now;
    IClock* m_previous;
};

} // namespace VX::Platform::Testing
