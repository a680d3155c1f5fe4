/*
 * Checks the life of a platform thread: it is created suspended, runs its callback after the first
 * Resume, and is then either stopped within a time limit or detached with a log line. Callbacks
 * mostly wait at a gate, so a test can look at the thread in mid-run before letting it end.
 * Whatever a detached callback uses must outlive the thread object, so it is declared outside that
 * object's block or shared with the callback.
 */
#include "ThreadTestSupport.h"

#include "framework/core/DebugStream.h"
#include "platform/Thread.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

namespace
{

using namespace ThreadTest;

// A callback that records its call and waits for a gate.
struct Gated
{
    std::atomic<int> calls{0};
    VX::TrafficLight entered;
    VX::TrafficLight gate;

    static std::uint32_t Run(void* self)
    {
        auto& gated = *static_cast<Gated*>(self);
        ++gated.calls;
        gated.entered.Set();
        // Returns 0 when the gate opened and 1 when the bounded wait ran out.
        return gated.gate.Wait(kBoundMs) == WAIT_OBJECT_0 ? 0 : 1;
    }
};

TEST(Thread, never_resumed_thread_is_stopped_without_its_callback)
{
    LogCapture log;
    Gated gated;
    // Opened in advance, so a callback that ran by mistake would return at once and show up in
    // calls instead of blocking for the whole bound.
    gated.gate.Set();
    {
        VX::Thread thread(&Gated::Run, &gated);
        EXPECT_FALSE(thread.HasExited()) << "suspended is not exited";
        EXPECT_TRUE(thread.Stop(kBoundMs));
        EXPECT_TRUE(thread.HasExited());
        EXPECT_FALSE(thread.Resume()) << "a stopped thread cannot be resumed";
    }
    {
        // Neither resumed nor stopped, so the destructor alone has to end the suspended thread.
        VX::Thread destroyedOnly(&Gated::Run, &gated);
    }
    EXPECT_EQ(gated.calls, 0);
    EXPECT_TRUE(LogCapture::Taken().empty()) << "nothing was detached";
}

TEST(Thread, resume_runs_the_callback_once_and_only_the_first_resume_counts)
{
    Gated gated;
    VX::Thread thread(&Gated::Run, &gated);
    EXPECT_TRUE(thread.Resume());
    EXPECT_FALSE(thread.Resume());
    ASSERT_EQ(gated.entered.Wait(kBoundMs), WAIT_OBJECT_0);
    EXPECT_FALSE(thread.HasExited()) << "the callback is still running";
    // The callback is held at the gate, so a zero wait must fail. It leaves the thread running,
    // and the later Stop succeeds.
    EXPECT_FALSE(thread.Stop(0)) << "a stop wait that runs out reports false";
    gated.gate.Set();
    EXPECT_TRUE(thread.Stop(kBoundMs));
    EXPECT_TRUE(thread.HasExited());
    EXPECT_EQ(gated.calls, 1);
}

TEST(Thread, a_thread_that_could_not_be_created_counts_as_exited)
{
    // Has to precede the constructor, which is where the thread is created.
    VX::Platform::FailNextThreadCreations(1);
    Gated gated;
    VX::Thread thread(&Gated::Run, &gated);
    EXPECT_TRUE(thread.HasExited());
    EXPECT_FALSE(thread.Resume());
    EXPECT_TRUE(thread.Stop(0));
    EXPECT_FALSE(thread.SetPriority(THREAD_PRIORITY_NORMAL));
    EXPECT_EQ(gated.calls, 0);
}

TEST(Thread, an_exception_from_the_callback_is_logged_and_the_thread_ends)
{
    LogCapture log;
    VX::Thread thread([]() -> std::uint32_t { throw std::runtime_error("boom"); });
    thread.Resume();
    EXPECT_TRUE(thread.Stop(kBoundMs));
    const auto lines = LogCapture::Taken();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("boom"), std::string::npos) << lines[0];
}

TEST(Thread, a_thread_that_outlives_its_stop_wait_is_logged_detached_and_keeps_its_data)
{
    LogCapture log;
    // The destructor gives up after 1 ms, while the callback stays at its gate.
    ScopedStopTimeout shortStop(1);
    VX::TrafficLight gone;
    VX::TrafficLight entered;
    VX::TrafficLight gate;
    {
        VX::RCPtr<Witness> witness(new Witness(gone));
        // The callback owns a copy of the witness pointer. Once the block has dropped the local
        // one, that copy alone keeps the witness alive.
        VX::Thread thread([witness, &entered, &gate]() -> std::uint32_t {
            entered.Set();
            gate.Wait(kBoundMs);
            return 0;
        });
        thread.Resume();
        ASSERT_EQ(entered.Wait(kBoundMs), WAIT_OBJECT_0);
    }
    const auto lines = LogCapture::Taken();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("did not stop within 1 ms; detached"), std::string::npos) << lines[0];
    EXPECT_FALSE(gone.IsSet()) << "the running thread still holds what it uses";
    gate.Set();
    // The witness goes when the detached thread drops its callback. Waiting for that also keeps
    // the local lights alive while the thread uses them.
    EXPECT_EQ(gone.Wait(kBoundMs), WAIT_OBJECT_0);
}

TEST(Thread, a_detach_is_reported_on_the_debug_streams)
{
    ScopedStopTimeout shortStop(1);
    auto gated = std::make_shared<Gated>(); // the detached thread shares it
    std::ostringstream captured;
    std::ostream* previous = VX::DebugOut;
    // The detach is reported by the destructor at the end of the block, so the capture stays in
    // place until after it.
    VX::DebugOut = &captured;
    {
        VX::Thread thread([gated] { return Gated::Run(gated.get()); });
        thread.Resume();
        ASSERT_EQ(gated->entered.Wait(kBoundMs), WAIT_OBJECT_0);
    }
    VX::DebugOut = previous;
    // Nothing waits for the thread after this, so its own shared pointer must keep the gate alive
    // if the test returns first.
    gated->gate.Set();
    EXPECT_NE(captured.str().find("did not stop within 1 ms; detached\n"), std::string::npos) << captured.str();
}

} // namespace
