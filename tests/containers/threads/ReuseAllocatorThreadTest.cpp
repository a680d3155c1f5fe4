/*
 * Four threads allocate and free blocks of one locked pool at the same time. Each stamps a block
 * with the block's own address and its thread number and checks both before freeing, so a block
 * given to two holders shows up as a changed stamp.
 */
#include "framework/containers/ReuseAllocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace
{

struct Job
{
    void* self;
    int owner;
};

TEST(ReuseAllocatorThreads, locked_pool_never_hands_one_block_to_two_holders)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 2000;
    VX::ReuseAllocator<Job, 1> pool(true);
    std::vector<int> faults(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            std::vector<Job*> held;
            for (int round = 0; round < kRounds; ++round)
            {
                auto* job = static_cast<Job*>(pool.Allocate(sizeof(Job)));
                job->self = job;
                job->owner = t;
                held.push_back(job);
                // Blocks are freed three at a time, at rounds 2, 5, 8 and so on. The 2000 rounds
                // end with two still held, which the last loop frees.
                if (round % 3 == 2)
                    for (Job* h : held)
                    {
                        faults[t] += h->self != h || h->owner != t;
                        pool.Free(h, sizeof(Job));
                    }
                if (round % 3 == 2)
                    held.clear();
            }
            for (Job* h : held)
                pool.Free(h, sizeof(Job));
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(std::count(faults.begin(), faults.end(), 0), kThreads);
    EXPECT_EQ(pool.GetFreeCount(), pool.GetBlockCount());
    // No thread holds more than three blocks at once, so reuse keeps the pool within 12.
    EXPECT_LE(pool.GetBlockCount(), static_cast<std::size_t>(kThreads * 3));
}

} // namespace
