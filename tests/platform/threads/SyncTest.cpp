/*
 * Exercises Windows-style events, waits on several events at once and a re-entrant lock. The
 * single-threaded tests mostly poll with a time-out of 0: the answer shows the event's state at
 * that moment and, for an auto-reset event, also takes the signal. The threaded tests bound their
 * hand-over waits with kBoundMs, so a lost signal ends in a failed expectation instead of a hang.
 * Event sets are kept by owning pointers and passed to WaitForAnyEvent as raw ones, so the owners
 * must outlive the wait.
 */
#include "platform/Sync.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace
{

using VX::Platform::SyncEvent;
using VX::Platform::WaitForAnyEvent;

// An upper limit and not a delay: a wait that gets its signal returns then and does not use up the
// time.
constexpr std::uint32_t kBoundMs = 10000;

// The events are held by pointer, so their addresses stay put while the vector grows; the raw
// pointers from Handles rely on that.
std::vector<std::unique_ptr<SyncEvent>> MakeEvents(std::uint32_t count, bool autoReset)
{
    std::vector<std::unique_ptr<SyncEvent>> events;
    for (std::uint32_t i = 0; i < count; ++i)
        events.push_back(std::make_unique<SyncEvent>(autoReset));
    return events;
}

// Borrowed pointers in the order of their owners, so the index a wait answers is also the index
// into events.
std::vector<SyncEvent*> Handles(const std::vector<std::unique_ptr<SyncEvent>>& events)
{
    std::vector<SyncEvent*> handles;
    for (const auto& event : events)
        handles.push_back(event.get());
    return handles;
}

TEST(SyncEvent, auto_reset_is_consumed_by_one_wait_and_manual_reset_stays_until_reset)
{
    SyncEvent automatic(true);
    SyncEvent manual(false);
    EXPECT_EQ(automatic.Wait(0), WAIT_TIMEOUT) << "created unsignalled";
    EXPECT_EQ(manual.Wait(0), WAIT_TIMEOUT);

    ASSERT_TRUE(automatic.Set());
    ASSERT_TRUE(automatic.Set()) << "signals collapse";
    ASSERT_TRUE(manual.Set());
    // The two Sets before this left a single signal: the first poll takes it and the second runs
    // out.
    EXPECT_EQ(automatic.Wait(0), WAIT_OBJECT_0);
    EXPECT_EQ(automatic.Wait(0), WAIT_TIMEOUT);
    EXPECT_EQ(manual.Wait(0), WAIT_OBJECT_0);
    EXPECT_EQ(manual.Wait(0), WAIT_OBJECT_0);
    ASSERT_TRUE(manual.Reset());
    EXPECT_EQ(manual.Wait(0), WAIT_TIMEOUT);
}

TEST(SyncEvent, wait_with_time_out_runs_out_on_an_unsignalled_event)
{
    SyncEvent event(true);
    EXPECT_EQ(event.Wait(5), WAIT_TIMEOUT);
}

TEST(SyncEvent, wait_for_any_answers_lowest_signalled_index_and_consumes_only_that_one)
{
    auto events = MakeEvents(8, true);
    auto handles = Handles(events);
    // Signalled in the order 5, 2, so the answer 2 comes from the index and not from which signal
    // came first. The second call still finds 5, because the first took nothing but 2.
    events[5]->Set();
    events[2]->Set();
    EXPECT_EQ(WaitForAnyEvent(handles.data(), 8, 0), WAIT_OBJECT_0 + 2);
    EXPECT_EQ(WaitForAnyEvent(handles.data(), 8, 0), WAIT_OBJECT_0 + 5);
    EXPECT_EQ(WaitForAnyEvent(handles.data(), 8, 0), WAIT_TIMEOUT);
}

TEST(SyncEvent, wait_for_any_leaves_a_manual_event_signalled)
{
    auto events = MakeEvents(2, false);
    auto handles = Handles(events);
    // Index 1 and not 0, so that a bare WAIT_OBJECT_0 could not pass for the right answer.
    events[1]->Set();
    EXPECT_EQ(WaitForAnyEvent(handles.data(), 2, 0), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(WaitForAnyEvent(handles.data(), 2, 0), WAIT_OBJECT_0 + 1);
}

TEST(SyncEvent, wait_for_any_fails_at_once_for_bad_sets)
{
    // One event above the limit and every one signalled: a wait on part of the set would answer an
    // index, so WAIT_FAILED must come from refusing the arguments.
    auto events = MakeEvents(VX::Platform::kMaxWaitEvents + 1, true);
    auto handles = Handles(events);
    for (auto& event : events)
        event->Set();
    EXPECT_EQ(WaitForAnyEvent(handles.data(), 0, VX::Platform::kWaitForever), WAIT_FAILED);
    EXPECT_EQ(WaitForAnyEvent(handles.data(), VX::Platform::kMaxWaitEvents + 1, VX::Platform::kWaitForever),
              WAIT_FAILED);
    // Event 0 is auto-reset and answers here, which also shows that the refused calls did not
    // consume its signal.
    EXPECT_EQ(WaitForAnyEvent(handles.data(), VX::Platform::kMaxWaitEvents, 0), WAIT_OBJECT_0)
        << "64 is allowed";
    // handles[1] is still signalled, since the full wait took only event 0, yet the null beside it
    // fails the whole call.
    SyncEvent* withNull[] = {handles[1], nullptr};
    EXPECT_EQ(WaitForAnyEvent(withNull, 2, VX::Platform::kWaitForever), WAIT_FAILED);
}

TEST(SyncEvent, a_blocked_wait_for_any_wakes_for_the_event_set_by_another_thread)
{
    auto events = MakeEvents(4, true);
    auto handles = Handles(events);
    std::uint32_t result = WAIT_FAILED;
    std::thread waiter([&] { result = WaitForAnyEvent(handles.data(), 4, kBoundMs); });
    // This may run before the waiter has begun to wait. The event then stays signalled until that
    // wait takes it, so both orders give the same result.
    events[3]->Set();
    waiter.join();
    EXPECT_EQ(result, WAIT_OBJECT_0 + 3);
    EXPECT_EQ(events[3]->Wait(0), WAIT_TIMEOUT) << "the waiter consumed the signal";
}

TEST(SyncEvent, each_set_of_an_auto_reset_event_releases_one_waiter)
{
    // Two waiters, two signals handed over one at a time: both must get through.
    SyncEvent event(true);
    SyncEvent released(true);
    std::vector<std::thread> waiters;
    std::uint32_t results[2] = {WAIT_FAILED, WAIT_FAILED};
    for (int i = 0; i < 2; ++i)
        waiters.emplace_back([&, i] {
            results[i] = event.Wait(kBoundMs);
            released.Set();
        });
    for (int i = 0; i < 2; ++i)
    {
        // The next Set must wait for released. Two Sets in a row could collapse into one signal,
        // and the second waiter would run out of time.
        event.Set();
        ASSERT_EQ(released.Wait(kBoundMs), WAIT_OBJECT_0);
    }
    for (auto& waiter : waiters)
        waiter.join();
    EXPECT_EQ(results[0], WAIT_OBJECT_0);
    EXPECT_EQ(results[1], WAIT_OBJECT_0);
}

// Waits answered quickly teach an event to spin before it sleeps; the spin must not change what
// a wait answers: every signal still gets through once, and an unsignalled wait still runs out.
TEST(SyncEvent, events_used_for_quick_hand_offs_still_time_out_and_release_each_signal_once)
{
    constexpr int kRounds = 500;
    SyncEvent ping(true);
    SyncEvent pong(true);
    int answered = 0;
    std::thread partner([&] {
        for (int i = 0; i < kRounds; ++i)
        {
            SyncEvent* one = &ping;
            if (WaitForAnyEvent(&one, 1, kBoundMs) != WAIT_OBJECT_0)
                return;
            // A plain int is enough: the main thread reads it only after the join.
            ++answered;
            pong.Set();
        }
    });
    int released = 0;
    for (int i = 0; i < kRounds; ++i)
    {
        // One ping, then a wait for its pong: while the answers come, no second signal can pile up
        // on either event and collapse.
        ping.Set();
        if (pong.Wait(kBoundMs) == WAIT_OBJECT_0)
            ++released;
    }
    partner.join();
    EXPECT_EQ(answered, kRounds);
    EXPECT_EQ(released, kRounds);
    EXPECT_EQ(pong.Wait(0), WAIT_TIMEOUT) << "no signal was counted twice";

    EXPECT_EQ(pong.Wait(5), WAIT_TIMEOUT);
    SyncEvent* one = &ping;
    EXPECT_EQ(WaitForAnyEvent(&one, 1, 5), WAIT_TIMEOUT);
}

TEST(CriticalSection, is_re_entrant_and_excludes_other_threads)
{
    VX::Platform::CriticalSection section;
    int counter = 0; // plain on purpose: the sanitizer sees any access outside the section
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 1000; ++i)
            {
                section.Enter();
                // The second Enter by the owning thread must not block; each Enter has its own
                // Leave.
                section.Enter();
                ++counter;
                section.Leave();
                section.Leave();
            }
        });
    for (auto& thread : threads)
        thread.join();
    // 4 threads times 1000 rounds; an increment lost to a race would leave less.
    EXPECT_EQ(counter, 4000);
}

} // namespace
