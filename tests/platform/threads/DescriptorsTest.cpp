// With no descriptor free. AddressSanitizer and UndefinedBehaviorSanitizer need descriptors of
// their own for some checks and report errors without one, so these tests skip under them; they
// live beside the thread tests, which also run under ThreadSanitizer, where they do run.
#include "../SingleInstanceSupport.h"

#include "platform/DebugOutput.h"
#include "platform/SingleInstance.h"
#include "platform/WindowSystem.h"
#include "platform/testing/CapturingDebugOutput.h"
#include "platform/testing/FakeDisplay.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace
{

using namespace VX::Platform;
using Testing::FakeDisplay;
using Testing::SingleInstanceTest;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// Without its wake-up descriptor a system would leave what other threads post waiting for the
// next event: with no descriptor free it is refused, and made again once one is.
TEST(WindowSystemOpen, no_free_descriptor_refuses_the_system_with_its_reason)
{
    if (kAddressSanitizer)
        GTEST_SKIP() << "not with no descriptor free under AddressSanitizer";
    FakeDisplay display;
    display.InstallAsFactory();
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    const int lowestFree = open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(lowestFree, 0);
    close(lowestFree);
    rlimit squeezed = saved;
    squeezed.rlim_cur = static_cast<rlim_t>(lowestFree);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &squeezed), 0);
    WindowStatus status = WindowStatus::Ok;
    auto refused = WindowSystem::Open(status);
    setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_EQ(refused, nullptr);
    EXPECT_EQ(status, WindowStatus::WakeUnavailable);
    EXPECT_EQ(WindowSystem::GetCurrent(), nullptr);

    auto system = WindowSystem::Open(status);
    EXPECT_NE(system, nullptr);
    EXPECT_EQ(status, WindowStatus::Ok);
}

// With no descriptor free, the waiting connection keeps the socket readable; the listener must
// not spin the loop over it, and takes the connection once a descriptor is free again.
TEST_F(SingleInstanceTest, RunningOutOfDescriptorsPausesTheListenerInsteadOfSpinning)
{
    if (kAddressSanitizer)
        GTEST_SKIP() << "not with no descriptor free under AddressSanitizer";
    auto capture = std::make_shared<VX::Platform::Testing::CapturingDebugOutput>();
    auto previous = GetDebugOutput();
    SetDebugOutput(capture);
    ASSERT_TRUE(Listen());
    const pid_t child = Spawn([&] { return SecondInstance({"editor", "squeezed"}); });

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    const int lowestFree = dup(0);
    ASSERT_GE(lowestFree, 0);
    close(lowestFree);
    rlimit squeezed = saved;
    squeezed.rlim_cur = static_cast<rlim_t>(lowestFree);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &squeezed), 0);
    const auto countFailures = [&] {
        int failures = 0;
        for (const std::string& piece : capture->DebuggerPieces())
            failures += piece.find("accept failed") != std::string::npos;
        return failures;
    };
    // The child connects when it gets to it: the squeeze lasts from the first refusal on, not
    // from the start, however slow the child is.
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    std::optional<Clock::time_point> firstFailure;
    std::chrono::milliseconds squeezedFor{0};
    bool released = false;
    const TimerId release = m_system->StartTimer(10, [&] {
        if (released)
            return;
        const Clock::time_point now = Clock::now();
        if (!firstFailure && countFailures() > 0)
            firstFailure = now;
        if ((firstFailure && now - *firstFailure >= std::chrono::milliseconds(150)) || now - start > std::chrono::seconds(10))
        {
            setrlimit(RLIMIT_NOFILE, &saved);
            released = true;
            if (firstFailure)
                squeezedFor = std::chrono::duration_cast<std::chrono::milliseconds>(now - *firstFailure);
        }
    });
    m_system->Run();
    m_system->StopTimer(release);
    setrlimit(RLIMIT_NOFILE, &saved);
    SetDebugOutput(previous);

    EXPECT_EQ(ExitCode(child), 0);
    ASSERT_EQ(m_received.size(), 1u);
    const int failures = countFailures();
    EXPECT_GE(failures, 1);
    // A listener that spins fails thousands of times; a paused one once per pause. A late loop
    // only lengthens the squeeze, so the bound grows with it.
    EXPECT_LE(failures, 2 + squeezedFor.count() / 50);
}

} // namespace
