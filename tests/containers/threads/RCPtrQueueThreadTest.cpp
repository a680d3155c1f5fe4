/*
 * Three producer threads push numbered items into one queue built with a mutex while the test
 * thread takes them out. Each item carries its producer's number and its sequence, so order is
 * checked per producer however the three streams interleave. 9000 items must come out and leave
 * the queue empty.
 */
#include "framework/containers/RCPtrQueue.h"
#include "framework/core/Locks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{

using VX::RCPtr;

class Item : public virtual VX::LRefCountedObject
{
public:
    Item(int producer, int sequence) : producer(producer), sequence(sequence) {}
    const int producer;
    const int sequence;
};

TEST(RCPtrQueueThreads, producers_on_other_threads_deliver_every_item_once_in_their_order)
{
    constexpr int kProducers = 3;
    constexpr int kItems = 3000; // beyond one ring, so it grows while the consumer drains
    VX::Mutex lock;
    VX::RCPtrQueue<Item, 256, VX::Mutex> queue(&lock);
    std::atomic<int> finished{0};
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p)
        producers.emplace_back([&queue, &finished, p] {
            for (int i = 0; i < kItems; ++i)
                queue.Enqueue(RCPtr<Item>(new Item(p, i)));
            finished.fetch_add(1);
        });

    std::vector<int> next(kProducers, 0);
    int received = 0;
    while (received < kProducers * kItems)
    {
        // Once all producers have finished nothing more can arrive, but an item may have come in
        // after the first look, so the count is read again before giving up.
        if (queue.GetCount() == 0)
        {
            // A lost item ends the loop instead of hanging it.
            if (finished.load() == kProducers && queue.GetCount() == 0)
                break;
            std::this_thread::yield();
            continue;
        }
        RCPtr<Item> item = queue.Dequeue();
        if (item->sequence != next[item->producer])
        {
            ADD_FAILURE() << "producer " << item->producer << " out of order at " << item->sequence;
            break;
        }
        ++next[item->producer];
        ++received;
    }
    // The threads refer to queue and finished, so they are joined before these go, even after an
    // early break.
    for (auto& producer : producers)
        producer.join();
    EXPECT_EQ(received, kProducers * kItems);
    EXPECT_EQ(queue.GetCount(), 0u);
}

} // namespace
