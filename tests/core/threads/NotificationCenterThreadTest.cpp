/*
 * Tests notifications that other threads post and the test's own thread delivers. Producers call
 * PostNew on a center, and the test thread calls ProcessQueues, which hands the queued items to
 * the registered clients; numbered payloads then show whether anything was lost, repeated or
 * reordered. Because delivery happens inside ProcessQueues, the receivers can keep plain,
 * unsynchronised fields.
 */
#include "framework/core/NotificationCenter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <semaphore>
#include <thread>
#include <vector>

namespace
{

using VX::LNotification;
using VX::LNotificationDistributor;
using VX::RCPtr;

// Payload that carries its producer and its place in that producer's run. Both fields are const,
// so they can be read on the processing thread without a lock.
class Stamp : public virtual VX::LRefCountedObject
{
public:
    Stamp(int producer, int sequence) : producer(producer), sequence(sequence) {}
    const int producer;
    const int sequence;
};

// Runs on the processing thread only.
class OrderChecker : public VX::LNotificationClient
{
public:
    explicit OrderChecker(int producers) : next(producers, 0) {}

    VXRESULT OnNotification(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>& notification) override
    {
        const auto stamp = notification->GetPayloadAs<Stamp>();
        // next holds the sequence number due from each producer. After 0 and 1 it is 2; if 3 comes
        // instead, that is a fault and next stays 2, so after a lost post the later ones from that
        // producer count as faults too.
        if (!stamp || stamp->sequence != next[stamp->producer])
            ++faults;
        else
            ++next[stamp->producer];
        ++received;
        return S_OK;
    }

    std::vector<int> next;
    int received = 0;
    int faults = 0;
};

// Records the sequence numbers it receives; runs on the processing thread only.
class SequenceLog : public VX::LNotificationClient
{
public:
    VXRESULT OnNotification(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>& notification) override
    {
        seen.push_back(notification->GetPayloadAs<Stamp>()->sequence);
        if (onDelivery)
        {
            auto action = std::move(onDelivery);
            action();
        }
        return S_OK;
    }
    std::vector<int> seen;
    std::function<void()> onDelivery;
};

TEST(NotificationCenterThreads, posts_from_several_threads_arrive_once_in_order_per_producer)
{
    constexpr int kProducers = 4;
    constexpr int kPosts = 1500;
    LNotification::SetPoolingEnabled(true);
    auto manager = RCPtr<VX::LNotificationCenterManager>::New();
    RCPtr<VX::LNotificationCenter> center = manager->GetCenter(L"application");
    RCPtr<OrderChecker> checker(new OrderChecker(kProducers));
    checker->RegisterNotification(center, VX::NID_MIDI_DATA_CAPTURED);

    std::atomic<int> finished{0};
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p)
        producers.emplace_back([&, p] {
            for (int i = 0; i < kPosts; ++i)
                EXPECT_EQ(center->PostNew(VX::NID_MIDI_DATA_CAPTURED, RCPtr<Stamp>(new Stamp(p, i))), S_OK);
            finished.fetch_add(1);
        });

    for (;;)
    {
        // Read before the count: once it is true no post can follow, so an empty queue means
        // everything was delivered. Read after the count, a last post could slip in between and be
        // left behind.
        const bool producersDone = finished.load() == kProducers;
        manager->ProcessQueues(false);
        if (producersDone && center->GetCount() == 0)
            break;
        std::this_thread::yield();
    }
    for (auto& producer : producers)
        producer.join();

    EXPECT_EQ(checker->received, kProducers * kPosts);
    EXPECT_EQ(checker->faults, 0);
    checker->UnregisterAll();
    manager = nullptr;
    LNotification::SetPoolingEnabled(false);
}

TEST(NotificationCenterThreads, latest_only_receiver_sees_a_rising_sequence_ending_with_the_last_post)
{
    constexpr int kPosts = 2000;
    auto manager = RCPtr<VX::LNotificationCenterManager>::New();
    RCPtr<VX::LNotificationCenter> center = manager->GetCenter(L"status");
    RCPtr<SequenceLog> status(new SequenceLog);
    status->RegisterNotification(center, VX::NID_SET_STATUS_TEXT, VX::NOTIFICATION_FLAG_LATEST_ONLY);

    std::atomic<bool> done{false};
    std::thread producer([&] {
        for (int i = 0; i < kPosts; ++i)
            center->PostNew(VX::NID_SET_STATUS_TEXT, RCPtr<Stamp>(new Stamp(0, i)));
        done.store(true);
    });
    for (;;)
    {
        const bool producerDone = done.load();
        manager->ProcessQueues(false);
        if (producerDone && center->GetCount() == 0)
            break;
        std::this_thread::yield();
    }
    producer.join();

    ASSERT_FALSE(status->seen.empty());
    EXPECT_EQ(status->seen.back(), kPosts - 1);
    // A latest-only receiver may miss values, so 0, 7, 1999 passes. The sorted check alone would
    // also accept 0, 7, 7, 1999, hence the separate search for equal neighbours.
    EXPECT_TRUE(std::is_sorted(status->seen.begin(), status->seen.end()));
    EXPECT_EQ(std::adjacent_find(status->seen.begin(), status->seen.end()), status->seen.end()) << "no repeats";
    status->UnregisterAll();
}

TEST(NotificationCenterThreads, post_from_another_thread_during_a_pass_waits_for_the_next_pass)
{
    auto manager = RCPtr<VX::LNotificationCenterManager>::New();
    RCPtr<VX::LNotificationCenter> center = manager->GetCenter(L"application");
    RCPtr<SequenceLog> log(new SequenceLog);
    log->RegisterNotification(center, VX::NID_DEVICE_CONNECTION_STATE_CHANGE);

    std::binary_semaphore go(0);
    std::binary_semaphore posted(0);
    std::thread other([&] {
        if (go.try_acquire_for(std::chrono::seconds(10)))
            center->PostNew(VX::NID_DEVICE_CONNECTION_STATE_CHANGE, RCPtr<Stamp>(new Stamp(0, 2)));
        posted.release();
    });
    bool postedInTime = false;
    log->onDelivery = [&] {
        go.release();
        // Holding the delivery here until the other thread has posted makes post 2 land while the
        // pass is still running. If PostNew had to wait for the pass to end, this would time out
        // and leave postedInTime false.
        postedInTime = posted.try_acquire_for(std::chrono::seconds(10));
    };
    center->PostNew(VX::NID_DEVICE_CONNECTION_STATE_CHANGE, RCPtr<Stamp>(new Stamp(0, 1)));
    EXPECT_TRUE(manager->ProcessQueues(false));
    other.join();
    ASSERT_TRUE(postedInTime);
    EXPECT_EQ(log->seen, (std::vector<int>{1}));
    // The first pass returned true with post 2 still queued; this one delivers it and returns
    // false, as nothing is left.
    EXPECT_FALSE(manager->ProcessQueues(false));
    EXPECT_EQ(log->seen, (std::vector<int>{1, 2}));
    log->UnregisterAll();
}

} // namespace
