#include "framework/render/RectRegion.h"

#include <gtest/gtest.h>

#include <latch>
#include <thread>
#include <vector>

namespace
{

// Each thread builds and cuts its own regions; only the node pool is shared. One thread alone
// holds 600 nodes at its peak, so the block runs out and heap overflow nodes are made and
// freed while other threads return block slots.
TEST(RegionNodePoolThreads, regions_on_several_threads_share_the_pool_without_losing_nodes)
{
    constexpr int kThreads = 4;
    const auto before = VX::RegionNodePool::GetStatistics();
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    std::vector<int> failures(kThreads, 0);
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            for (int round = 0; round < 30; ++round)
            {
                VX::LRectRegion region;
                for (int i = 0; i < 300; ++i)
                    region.AddRect(i * 10, t * 10, i * 10 + 5, t * 10 + 5);
                VX::LRectRegion cut(region);
                cut.SubtractRect(0, 0, 1000, 1000);
                if (region.GetCount() != 300 || cut.GetCount() != 200)
                    ++failures[t];
                region.Normalize();
                if (region.GetCount() != 300)
                    ++failures[t];
            }
        });
    for (auto& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(failures[t], 0) << "thread " << t;
    const auto after = VX::RegionNodePool::GetStatistics();
    EXPECT_EQ(after.liveNodes, before.liveNodes);
    EXPECT_EQ(after.freeSlots, before.freeSlots);
    EXPECT_GT(after.highestLive, static_cast<std::int32_t>(VX::RegionNodePool::kCapacity));
}

} // namespace
