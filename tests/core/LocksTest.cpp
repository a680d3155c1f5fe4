/*
 * Checks what waits on the events, the spin lock and the event pool answer. Everything runs on one
 * thread, so a signal has to be set before the wait that should find it. INFINITE is passed only
 * where the pool must answer at once; a pool that really waited there would hang the run instead
 * of failing a check.
 */
#include "framework/core/Locks.h"

#include <gtest/gtest.h>


namespace
{

using VX::EventPool;

TEST(Event, wait_zero_on_an_unsignalled_event_times_out_at_once)
{
    VX::Event manual(false);
    VX::TrafficLight light;
    auto counted = VX::RCPtr<VX::LEvent>::New();
    EXPECT_EQ(manual.Wait(0), WAIT_TIMEOUT);
    EXPECT_EQ(light.Wait(0), WAIT_TIMEOUT);
    EXPECT_EQ(counted->Wait(0), WAIT_TIMEOUT);
    EXPECT_EQ(counted->GetRefCount(), 1);
}

// IsSet is a zero wait: it consumes the signal of an automatic-reset event only.
TEST(Event, is_set_consumes_only_automatic_reset_signals)
{
    VX::Event automatic(true);
    VX::Event manual(false);
    VX::TrafficLight light;
    auto counted = VX::RCPtr<VX::LEvent>::New();
    struct Case
    {
        const char* name;
        VX::detail::EventCore& event;
        bool staysSet;
    } cases[] = {
        {"Event(autoReset)", automatic, false},
        {"Event(manual)", manual, true},
        {"TrafficLight", light, true},
        {"LEvent", *counted, false},
    };
    for (Case& c : cases)
    {
        EXPECT_FALSE(c.event.IsSet()) << c.name;
        ASSERT_TRUE(c.event.Set()) << c.name;
        // For an automatic-reset event this check uses up the signal, so the next one tells the
        // two kinds apart.
        EXPECT_TRUE(c.event.IsSet()) << c.name;
        EXPECT_EQ(c.event.IsSet(), c.staysSet) << c.name;
        ASSERT_TRUE(c.event.Reset()) << c.name;
        EXPECT_FALSE(c.event.IsSet()) << c.name;
    }
}

TEST(SpinLock, uncontended_lock_holds_word_one_and_unlock_leaves_the_event_alone)
{
    VX::SpinLock lock;
    EXPECT_EQ(lock.GetWord(), 0);
    {
        VX::SpinLockGuard guard(lock);
        EXPECT_EQ(lock.GetWord(), 1);
    }
    EXPECT_EQ(lock.GetWord(), 0);
    EXPECT_FALSE(lock.GetEvent().IsSet());
}

TEST(EventPool, wait_answers_the_lowest_signalled_index_and_keeps_the_others)
{
    EventPool pool(8);
    ASSERT_EQ(pool.GetCount(), 8u);
    pool.GetEvent(5)->Set();
    pool.GetEvent(2)->Set();
    // The answers follow the index, not the order of setting. Each wait consumes only the signal
    // it reports: 2, then 5, then nothing.
    EXPECT_EQ(pool.Wait(INFINITE), 2);
    EXPECT_EQ(pool.Wait(INFINITE), 5);
    EXPECT_EQ(pool.Wait(0), -1);
    EXPECT_EQ(pool.GetEvent(7)->GetRefCount(), 1) << "the pool holds one reference to each event";
}

TEST(EventPool, pools_of_no_events_or_more_than_64_fail_at_once)
{
    EventPool empty(0);
    EXPECT_EQ(empty.Wait(INFINITE), -1);

    EventPool largest(64);
    largest.GetEvent(63)->Set();
    EXPECT_EQ(largest.Wait(0), 63);

    EventPool tooMany(65);
    // With every event signalled, the -1 below can only come from the count of 65.
    for (std::uint32_t i = 0; i < tooMany.GetCount(); ++i)
        tooMany.GetEvent(i)->Set();
    EXPECT_EQ(tooMany.Wait(INFINITE), -1);
}

} // namespace
