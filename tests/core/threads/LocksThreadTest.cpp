/*
 * Exercises the locks and the event pool from several threads. Exclusion is tested with a plain
 * counter whose total can fall short if two increments overlap, and hand-over between threads with
 * waits limited to ten seconds. The spin lock's state is read through its word: 0 once nobody
 * holds it, 2 once a contender has gone to sleep.
 */
#include "framework/core/Locks.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace
{

constexpr std::uint32_t kBoundMs = 10000;

// Busy-looks (never sleeps) until the word shows a sleeper, within a bound.
bool AwaitWord(const VX::SpinLock& lock, std::int32_t word)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBoundMs);
    while (lock.GetWord() != word)
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

TEST(SpinLock, a_contender_sleeps_until_unlock_and_leaves_one_spare_signal)
{
    VX::SpinLock lock;
    VX::TrafficLight taken;
    lock.Lock();
    std::thread second([&] {
        lock.Lock();
        taken.Set();
        lock.Unlock();
    });
    // Unlocking before the word shows 2 could let the contender take the lock without ever
    // sleeping, and the spare signal checked below would not appear.
    ASSERT_TRUE(AwaitWord(lock, 2)) << "the contender marked the word and went to sleep";
    EXPECT_FALSE(taken.IsSet());
    lock.Unlock();
    ASSERT_EQ(taken.Wait(kBoundMs), WAIT_OBJECT_0);
    second.join();

    EXPECT_EQ(lock.GetWord(), 0);
    EXPECT_TRUE(lock.GetEvent().IsSet()) << "a lock taken after sleeping signals on unlock";
    // Reading the event with IsSet also uses up its signal, which is why the same call gives true
    // and then false.
    EXPECT_FALSE(lock.GetEvent().IsSet()) << "one spare signal only";
}

TEST(SpinLock, excludes_other_threads)
{
    VX::SpinLock lock;
    int counter = 0; // plain on purpose: the sanitizer sees any access outside the lock
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i)
            {
                VX::SpinLockGuard guard(lock);
                ++counter;
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(counter, 8000);
    EXPECT_EQ(lock.GetWord(), 0);
}

TEST(Mutex, the_holder_locks_again_and_a_scope_lock_unlocks_on_exception)
{
    VX::Mutex mutex;
    mutex.Lock();
    mutex.Lock();
    mutex.Unlock();
    mutex.Unlock();
    try
    {
        VX::MutexLock lock(mutex);
        throw std::runtime_error("leave the scope");
    }
    catch (const std::runtime_error&)
    {
    }
    // Another thread gets it, so every lock above was undone.
    bool entered = false;
    // The check needs a second thread, since the one that locked could simply lock again even if
    // an unlock had been missed.
    std::thread other([&] {
        VX::MutexLock lock(mutex);
        entered = true;
    });
    other.join();
    EXPECT_TRUE(entered);
}

TEST(Mutex, excludes_other_threads)
{
    VX::Mutex mutex;
    int counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i)
            {
                VX::MutexLock outer(mutex);
                // Locking twice per pass puts the nested case under contention too, not just the
                // single lock.
                VX::MutexLock inner(mutex);
                ++counter;
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(counter, 8000);
}

TEST(EventPool, a_waiting_thread_wakes_for_the_event_another_thread_sets)
{
    VX::EventPool pool(4);
    std::int32_t index = -2;
    std::thread waiter([&] { index = pool.Wait(kBoundMs); });
    // Set may run before the waiter starts to wait; the signal has to last until then, so both
    // orders give index 3, the last of the four.
    pool.GetEvent(3)->Set();
    waiter.join();
    EXPECT_EQ(index, 3);
}

} // namespace
