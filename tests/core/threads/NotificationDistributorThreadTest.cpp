/*
 * Sends notifications straight through a distributor from several threads while registrations come
 * and go, and checks when a dropped notification is destroyed. A send reaches the registered
 * clients before it returns, so no queue has to be drained before the counts are read. The second
 * test uses a payload whose destructor probes, from another thread, whether the distributor can be
 * used at that moment.
 */
#include "framework/core/NotificationDistributor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

namespace
{

using VX::LNotification;
using VX::LNotificationDistributor;
using VX::RCPtr;

class Counter : public VX::LNotificationClient
{
public:
    VXRESULT OnNotification(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&) override
    {
        received.fetch_add(1);
        return S_OK;
    }
    // Atomic because the four sender threads can be in OnNotification at the same time.
    std::atomic<int> received{0};
};

TEST(NotificationThreads, sends_from_several_threads_reach_a_stable_receiver_once_each_despite_churn)
{
    constexpr int kSenders = 4;
    constexpr int kSends = 2000;
    LNotification::SetPoolingEnabled(true);
    auto distributor = RCPtr<LNotificationDistributor>::New();
    RCPtr<Counter> stable(new Counter);
    stable->RegisterNotification(distributor, L"NID_MIDI_DATA_CAPTURED");

    std::atomic<int> sendersLeft{kSenders};
    // Registers and unregisters a second client until the last sender is done, so the set of
    // receivers changes under the sends. Each round ends unregistered, which leaves just the
    // stable client's registration afterwards.
    std::thread churn([&] {
        RCPtr<Counter> transient(new Counter);
        while (sendersLeft.load() > 0)
        {
            transient->RegisterNotification(distributor, L"NID_MIDI_DATA_CAPTURED");
            transient->UnregisterNotification(distributor, L"NID_MIDI_DATA_CAPTURED");
        }
    });
    std::vector<std::thread> senders;
    for (int t = 0; t < kSenders; ++t)
        senders.emplace_back([&] {
            for (int i = 0; i < kSends; ++i)
                distributor->SendNotification(LNotification::Create(L"NID_MIDI_DATA_CAPTURED"));
            sendersLeft.fetch_sub(1);
        });
    for (auto& sender : senders)
        sender.join();
    churn.join();

    EXPECT_EQ(stable->received.load(), kSenders * kSends);
    EXPECT_EQ(stable->UnregisterAll(), 1);
    EXPECT_EQ(distributor->GetRegistrationCount(), 0);
    LNotification::SetPoolingEnabled(false);
}

// A payload whose destruction asks another thread to use the distributor, as a payload that
// owns a thread may; that thread must not find the distributor locked.
class DistributorUser : public virtual VX::LRefCountedObject
{
public:
    DistributorUser(LNotificationDistributor& distributor, std::thread& user, std::atomic<bool>& freeInTime)
        : m_distributor(distributor), m_user(user), m_freeInTime(freeInTime)
    {
    }
    // If the thread dropping the last reference still held the distributor's lock, the new thread
    // would block in GetRegistrationCount and the ten-second wait would run out, leaving the flag
    // false. Once the lock was released the new thread could finish, so the test fails without a
    // deadlock.
    ~DistributorUser() override
    {
        std::promise<void> done;
        std::future<void> used = done.get_future();
        // The promise moves into the thread and the distributor is captured directly, not through
        // this, because after a timeout the thread can outlive this object.
        m_user = std::thread([&distributor = m_distributor, done = std::move(done)]() mutable {
            (void)distributor.GetRegistrationCount();
            done.set_value();
        });
        m_freeInTime = used.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    }

private:
    LNotificationDistributor& m_distributor;
    std::thread& m_user;
    std::atomic<bool>& m_freeInTime;
};

TEST(NotificationThreads, a_pending_notification_dropped_with_its_registration_is_released_after_the_locks)
{
    auto distributor = RCPtr<LNotificationDistributor>::New();
    RCPtr<Counter> status(new Counter);
    status->RegisterNotification(distributor, L"NID_SET_STATUS_TEXT", VX::NOTIFICATION_FLAG_LATEST_ONLY);
    std::thread user;
    std::atomic<bool> freeInTime{false};
    {
        // Posted and then cleared from its queue: the registration's pending slot is all that holds it.
        auto notification = LNotification::Create(
            L"NID_SET_STATUS_TEXT", RCPtr<DistributorUser>(new DistributorUser(*distributor, user, freeInTime)));
        distributor->FindClientPool(notification->GetIdentifier())->MarkPending(notification);
    }
    // Drops the last reference, so the payload's destructor has run and assigned user before the
    // call returns.
    EXPECT_EQ(status->UnregisterNotification(distributor, L"NID_SET_STATUS_TEXT"), S_OK);
    ASSERT_TRUE(user.joinable()) << "the payload went with the registration";
    user.join();
    EXPECT_TRUE(freeInTime.load());
}

} // namespace
