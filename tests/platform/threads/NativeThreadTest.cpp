/*
 * Checks a thread from its suspended creation through Resume to its end by Join, Detach or
 * destruction, and who keeps its body alive meanwhile. Bodies report through atomics and events,
 * and the waits on events are bounded. Priorities are set before Resume and looked at from within
 * the body.
 */
#include "platform/Sync.h"
#include "platform/Thread.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <memory>

namespace
{

using VX::Platform::NativeThread;
using VX::Platform::SyncEvent;

// Long enough for a slow machine; it is used up only when a signal is lost, and the test then
// fails instead of hanging.
constexpr std::uint32_t kBoundMs = 10000;

// Signals when the last copy of the body that holds it is gone.
struct Witness
{
    // Held through a shared_ptr, so copying a body copies the pointer and the event is set once,
    // by the last holder. The event must outlive that holder, which may be on another thread.
    explicit Witness(SyncEvent& gone) : gone(gone) {}
    ~Witness() { gone.Set(); }
    SyncEvent& gone;
};

TEST(NativeThread, body_runs_only_after_resume)
{
    std::atomic<bool> ran{false};
    std::atomic<bool> onItself{false};
    SyncEvent done(false);
    // Declared apart from its assignment because the body refers to it; the body runs only after
    // Resume, when the assignment is done.
    std::unique_ptr<NativeThread> thread;
    thread = NativeThread::CreateSuspended([&] {
        ran = true;
        onItself = thread->IsCurrentThread();
        done.Set();
    });
    ASSERT_TRUE(thread);
    EXPECT_FALSE(ran);
    EXPECT_FALSE(thread->IsCurrentThread());
    thread->Resume();
    ASSERT_EQ(done.Wait(kBoundMs), WAIT_OBJECT_0);
    // The event is set before the body has returned. Only Join makes sure that it no longer uses
    // the locals it refers to.
    thread->Join();
    EXPECT_TRUE(ran);
    EXPECT_TRUE(onItself);
    EXPECT_NE(thread->GetId(), 0u);
}

TEST(NativeThread, destroyed_without_resume_never_runs_its_body_and_frees_it)
{
    std::atomic<bool> ran{false};
    SyncEvent gone(false);
    {
        // Kept in the inner block so that the test's own reference ends there and only the body
        // can hold the witness afterwards.
        auto witness = std::make_shared<Witness>(gone);
        auto thread = NativeThread::CreateSuspended([&ran, witness] { ran = true; });
        ASSERT_TRUE(thread);
    }
    ASSERT_EQ(gone.Wait(kBoundMs), WAIT_OBJECT_0);
    EXPECT_FALSE(ran);
}

TEST(NativeThread, a_detached_thread_keeps_its_body_alive_until_it_ends)
{
    SyncEvent gate(false);
    SyncEvent gone(false);
    {
        auto witness = std::make_shared<Witness>(gone);
        auto thread = NativeThread::CreateSuspended([&gate, witness] { gate.Wait(kBoundMs); });
        ASSERT_TRUE(thread);
        thread->Resume();
        thread->Detach();
    }
    // A wait of 0 only looks. The body cannot have ended, as the gate is still shut.
    EXPECT_EQ(gone.Wait(0), WAIT_TIMEOUT) << "the running body still holds the witness";
    gate.Set();
    EXPECT_EQ(gone.Wait(kBoundMs), WAIT_OBJECT_0);
}

TEST(NativeThread, injected_creation_failures_are_used_up_one_by_one)
{
    VX::Platform::FailNextThreadCreations(1);
    // The one injected failure is used up here, so the next creation succeeds and later tests are
    // not affected.
    EXPECT_FALSE(NativeThread::CreateSuspended([] {}));
    auto thread = NativeThread::CreateSuspended([] {});
    ASSERT_TRUE(thread);
    thread->Resume();
    thread->Join();
}

// Creation does not wait for the new thread; a priority set before Resume is the thread's own
// by the time its body runs, whether the thread had started when it was set or not.
TEST(NativeThread, a_priority_set_before_resume_is_in_force_when_the_body_runs)
{
    for (int round = 0; round < 20; ++round)
    {
        // Starts outside the range of nice values, -20 to 19, so a body that never ran cannot
        // pass.
        std::atomic<int> seen{-100};
        // On Linux the nice value belongs to the thread, so the thread's own id is asked about,
        // not the process id.
        auto thread = NativeThread::CreateSuspended([&] { seen = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())); });
        ASSERT_TRUE(thread);
        // Lowering needs no privilege; nothing runs at a lower priority than idle.
        EXPECT_TRUE(thread->SetPriority(THREAD_PRIORITY_IDLE));
        thread->Resume();
        thread->Join();
        EXPECT_EQ(seen, 19) << "round " << round;
        EXPECT_NE(thread->GetId(), 0u);
    }
}

TEST(NativeThread, priorities_outside_the_known_values_are_refused)
{
    SyncEvent gate(false);
    auto thread = NativeThread::CreateSuspended([&] { gate.Wait(kBoundMs); });
    ASSERT_TRUE(thread);
    for (std::int32_t priority : {THREAD_PRIORITY_IDLE, THREAD_PRIORITY_LOWEST, THREAD_PRIORITY_BELOW_NORMAL,
                                  THREAD_PRIORITY_NORMAL, THREAD_PRIORITY_ABOVE_NORMAL, THREAD_PRIORITY_HIGHEST,
                                  THREAD_PRIORITY_TIME_CRITICAL})
        EXPECT_TRUE(thread->SetPriority(priority)) << priority;
    // Neighbours of the known values, which are -15, -2 to 2 and 15: a value in between is
    // refused, not rounded to the nearest.
    for (std::int32_t priority : {-16, -3, 3, 14, 16})
        EXPECT_FALSE(thread->SetPriority(priority)) << priority;
    thread->Resume();
    gate.Set();
    thread->Join();
}

} // namespace
