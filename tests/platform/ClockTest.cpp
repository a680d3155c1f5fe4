/*
 * Checks the tick counts under a clock set by hand and under the monotonic one. A ManualClock is
 * in force while it lives and gives way to the previous clock when it ends, so the inner blocks
 * decide which is read.
 */
#include "platform/Clock.h"
#include "platform/testing/ManualClock.h"

#include <gtest/gtest.h>

namespace
{

using VX::Platform::GetTickCount;
using VX::Platform::GetTickCount64;
using VX::Platform::Testing::ManualClock;

TEST(Clock, manual_clock_drives_the_tick_count_while_installed)
{
    {
        ManualClock clock(1000);
        EXPECT_EQ(GetTickCount64(), 1000u);
        clock.Advance(250);
        EXPECT_EQ(GetTickCount(), 1250u);
        // The low 32 bits of 2^32 + 5 are 5.
        clock.Set((std::uint64_t{1} << 32) + 5);
        EXPECT_EQ(GetTickCount(), 5u) << "the 32-bit count wraps";
        EXPECT_EQ(GetTickCount64(), (std::uint64_t{1} << 32) + 5);
    }
    // The null answer means no clock was left installed.
    EXPECT_EQ(VX::Platform::InstallClock(nullptr), nullptr) << "the monotonic clock is back";
}

TEST(Clock, nested_manual_clocks_restore_the_outer_one)
{
    ManualClock outer(10);
    {
        ManualClock inner(20);
        EXPECT_EQ(GetTickCount(), 20u);
    }
    EXPECT_EQ(GetTickCount(), 10u);
}

TEST(Clock, monotonic_tick_count_never_goes_back)
{
    const std::uint64_t first = GetTickCount64();
    const std::uint64_t second = GetTickCount64();
    EXPECT_LE(first, second);
    EXPECT_GT(first, 0u);
}

} // namespace
