/*
 * Exercises a queue of reference-counted pointers kept in a ring of slots. One slot stays free, so
 * a ring of 256 holds 255 items, and a further item makes it grow by one slot. The tests number
 * their items and drain the queue to prove that order survives growth, also when the contents wrap
 * round the end. They further check the error for an empty queue and the references held by queued
 * items.
 */
#include "framework/containers/RCPtrQueue.h"
#include "framework/core/Locks.h"
#include "framework/core/Notification.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using VX::RCPtr;

class Item : public virtual VX::LRefCountedObject
{
public:
    explicit Item(int value) : value(value) {}
    const int value;
};

using Queue = VX::RCPtrQueue<Item, 256, VX::Mutex>;

// Empties the queue. It reads the value of each item, so the queue must hold no null items.
std::vector<int> Drain(Queue& queue)
{
    std::vector<int> values;
    while (queue.GetCount() > 0)
        values.push_back(queue.Dequeue()->value);
    return values;
}

// Half-open: from is included and to is not, so Range(0, 256) gives 256 values.
std::vector<int> Range(int from, int to)
{
    std::vector<int> values;
    for (int v = from; v < to; ++v)
        values.push_back(v);
    return values;
}

TEST(RCPtrQueue, full_ring_grows_by_one_slot_and_keeps_the_order)
{
    // The queue is given a pointer to this lock, so the lock is declared first and outlives it.
    VX::Mutex lock;
    Queue queue(&lock);
    EXPECT_EQ(queue.GetCount(), 0u);
    for (int v = 0; v < 255; ++v)
        queue.Enqueue(RCPtr<Item>(new Item(v)));
    EXPECT_EQ(queue.GetSlotCount(), 256u);
    queue.Enqueue(RCPtr<Item>(new Item(255)));
    EXPECT_EQ(queue.GetSlotCount(), 257u);
    EXPECT_EQ(queue.GetCount(), 256u);
    EXPECT_EQ(Drain(queue), Range(0, 256));
}

TEST(RCPtrQueue, growth_after_the_ring_wrapped_keeps_the_order)
{
    Queue queue;
    for (int v = 0; v < 200; ++v)
        queue.Enqueue(RCPtr<Item>(new Item(v)));
    for (int v = 0; v < 150; ++v)
        EXPECT_EQ(queue.Dequeue()->value, v);
    // 50 items left near the end of the ring; these wrap round to its start and then overflow.
    for (int v = 200; v < 420; ++v)
        queue.Enqueue(RCPtr<Item>(new Item(v)));
    // The 50 items left and 205 new ones fill the 255 usable slots. The other 15 add a slot each:
    // 256 + 15 = 271, for 270 items.
    EXPECT_EQ(queue.GetSlotCount(), 271u);
    EXPECT_EQ(Drain(queue), Range(150, 420));
}

TEST(RCPtrQueue, dequeue_of_an_empty_queue_throws_and_changes_nothing)
{
    VX::Mutex lock;
    VX::RCPtrQueue<VX::LNotification, 256, VX::Mutex> queue(&lock);
    try
    {
        queue.Dequeue();
        FAIL() << "no exception";
    }
    catch (const std::runtime_error& error)
    {
        // The text contains the element type, slot count and lock type of this queue, so it must
        // change together with the declaration above.
        EXPECT_STREQ(error.what(), "Runtime Error : VX::RCPtrQueue<class VX::LNotification,256,class VX::Mutex>::Dequeue"
                                   " : VXFramework/Utilities/Storage/RCPtrQueue : Line 110");
    }
    EXPECT_EQ(queue.GetCount(), 0u);
    EXPECT_EQ(queue.GetSlotCount(), 256u);
}

TEST(RCPtrQueue, items_hold_references_until_dequeued_and_emptied_ring_restarts_at_two_slots)
{
    Queue queue;
    RCPtr<Item> item(new Item(7));
    queue.Enqueue(item);
    queue.Enqueue(nullptr);
    EXPECT_EQ(item->GetRefCount(), 2);
    RCPtr<Item> out(new Item(0));
    // Replaces what out held, so its first item is released. Item 7 is now held by item and out,
    // which keeps its count at 2.
    queue.Dequeue(out);
    EXPECT_EQ(out.Get(), item.Get());
    EXPECT_FALSE(queue.Dequeue()) << "a null item comes out as null";

    queue.Enqueue(item);
    queue.RemoveAll();
    EXPECT_EQ(queue.GetSlotCount(), 0u);
    EXPECT_EQ(item->GetRefCount(), 2) << "out and item";
    queue.Enqueue(item);
    // One slot for the item and one that stays free. The next item needs a third.
    EXPECT_EQ(queue.GetSlotCount(), 2u);
    queue.Enqueue(item);
    EXPECT_EQ(queue.GetSlotCount(), 3u);
    EXPECT_EQ(queue.GetCount(), 2u);
}

} // namespace
