/*
 * Supplies millisecond ticks from the system's monotonic clock or from an installed replacement.
 */
#include "platform/Clock.h"

#include <atomic>
#include <ctime>

namespace VX::Platform
{

namespace
{
class MonotonicClock final : public IClock
{
public:
    std::uint64_t GetMilliseconds() const override
    {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        return static_cast<std::uint64_t>(now.tv_sec) * 1000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
    }
};

MonotonicClock g_monotonic;
std::atomic<IClock*> g_clock{&g_monotonic};
} // namespace

std::uint64_t GetTickCount64()
{
    return g_clock.load()->GetMilliseconds();
}

// Keeps the low 32 bits, so it wraps to 0 after about 49.7 days.
std::uint32_t GetTickCount()
{
    return static_cast<std::uint32_t>(GetTickCount64());
}

// Null restores the built-in clock, which is itself reported as null. The caller keeps ownership
// of its clock.
IClock* InstallClock(IClock* clock)
{
    IClock* previous = g_clock.exchange(clock ? clock : &g_monotonic);
    return previous == &g_monotonic ? nullptr : previous;
}

} // namespace VX::Platform
