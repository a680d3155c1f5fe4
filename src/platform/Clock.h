#pragma once
// Millisecond tick count on a monotonic clock. Tests may install a clock they move by hand;
// waits on events always run on real time.

#include <cstdint>

namespace VX::Platform
{

class IClock
{
public:
    virtual ~IClock() = default;
    virtual std::uint64_t GetMilliseconds() const = 0;
};

// Milliseconds since an arbitrary start; the 32-bit form wraps after about 49.7 days.
std::uint64_t GetTickCount64();
std::uint32_t GetTickCount();

// Installs the clock the tick count reads (null restores the monotonic clock); answers the
// clock installed before, null for the monotonic one. The clock must outlive its installation.
IClock* InstallClock(IClock* clock);

} // namespace VX::Platform
