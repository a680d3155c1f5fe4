#include "framework/core/NotificationDistributor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

namespace
{

using VX::LNotification;
using VX::LNotificationDistributor;
using VX::RCPtr;

// Notifications made on one thread and released on another come back to the first: the
// releasing thread's cache goes to the shared pool when the thread ends.
TEST(NotificationPoolThreads, notifications_released_on_another_thread_are_reused)
{
    constexpr std::size_t kCount = 500;
    LNotification::SetPoolingEnabled(true);
    std::vector<RCPtr<LNotification>> made;
    std::set<const LNotification*> first;
    for (std::size_t i = 0; i < kCount; ++i)
    {
        made.push_back(LNotification::Create(VX::NID_VALUE_CHANGE));
        first.insert(made.back().Get());
    }
    std::thread releaser([&made] { made.clear(); });
    releaser.join();
    EXPECT_EQ(LNotification::GetPooledCount(), kCount);

    std::size_t reused = 0;
    for (std::size_t i = 0; i < kCount; ++i)
    {
        made.push_back(LNotification::Create(VX::NID_SELECTION_CHANGE));
        reused += first.count(made.back().Get());
        EXPECT_EQ(made.back()->GetIdentifier(), VX::GetNotificationID(VX::NID_SELECTION_CHANGE));
        EXPECT_FALSE(made.back()->IsPosted());
    }
    EXPECT_EQ(reused, kCount);
    EXPECT_EQ(LNotification::GetPooledCount(), 0u);
    made.clear();
    LNotification::SetPoolingEnabled(false);
    EXPECT_EQ(LNotification::GetPooledCount(), 0u);
}

// Threads creating and releasing at once, while another counts the pool and switches pooling
// off and on: every notification is handed out to one holder at a time.
TEST(NotificationPoolThreads, concurrent_create_release_and_switching_hand_each_object_to_one_holder)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 3000;
    LNotification::SetPoolingEnabled(true);
    std::atomic<int> running{kThreads};
    std::atomic<int> doubleHanded{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            std::vector<RCPtr<LNotification>> held;
            for (int i = 0; i < kRounds; ++i)
            {
                RCPtr<LNotification> n = LNotification::Create(VX::NID_VALUE_CHANGE);
                // A second holder would see the count above one.
                if (n->GetRefCount() != 1)
                    doubleHanded.fetch_add(1);
                held.push_back(std::move(n));
                if (held.size() > 40)
                    held.erase(held.begin(), held.begin() + 30);
            }
            running.fetch_sub(1);
        });
    std::thread switcher([&] {
        while (running.load() > 0)
        {
            (void)LNotification::GetPooledCount();
            LNotification::SetPoolingEnabled(false);
            LNotification::SetPoolingEnabled(true);
        }
    });
    for (auto& thread : threads)
        thread.join();
    switcher.join();
    EXPECT_EQ(doubleHanded.load(), 0);
    LNotification::SetPoolingEnabled(false);
    EXPECT_EQ(LNotification::GetPooledCount(), 0u);
}

class Counter : public VX::LNotificationClient
{
public:
    explicit Counter(std::atomic<int>* destroyed = nullptr) : m_destroyed(destroyed) {}
    ~Counter() override
    {
        if (m_destroyed)
            m_destroyed->fetch_add(1);
    }
    VXRESULT OnNotification(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&) override
    {
        received.fetch_add(1);
        return S_OK;
    }
    std::atomic<int> received{0};

private:
    std::atomic<int>* m_destroyed;
};

// Receivers that leave and are destroyed on one thread while others dispatch: a dispatch that
// read the list before they left may still call them, so they must outlive it.
TEST(NotificationPoolThreads, receivers_destroyed_after_leaving_outlive_the_dispatches_that_saw_them)
{
    constexpr int kSenders = 3;
    constexpr int kSends = 3000;
    LNotification::SetPoolingEnabled(true);
    auto distributor = RCPtr<LNotificationDistributor>::New();
    RCPtr<Counter> stable(new Counter);
    stable->RegisterNotification(distributor, VX::NID_VALUE_CHANGE);

    std::atomic<int> sendersLeft{kSenders};
    std::atomic<int> made{0};
    std::atomic<int> destroyed{0};
    std::thread churn([&] {
        while (sendersLeft.load() > 0)
        {
            RCPtr<Counter> transient(new Counter(&destroyed));
            made.fetch_add(1);
            transient->RegisterNotification(distributor, VX::NID_VALUE_CHANGE);
            transient->UnregisterAll();
        }
    });
    std::vector<std::thread> senders;
    for (int t = 0; t < kSenders; ++t)
        senders.emplace_back([&] {
            for (int i = 0; i < kSends; ++i)
                distributor->SendNotification(LNotification::Create(VX::NID_VALUE_CHANGE));
            sendersLeft.fetch_sub(1);
        });
    for (auto& sender : senders)
        sender.join();
    churn.join();

    EXPECT_EQ(stable->received.load(), kSenders * kSends);
    // Held back while dispatches ran, released by the last one.
    EXPECT_EQ(destroyed.load(), made.load());
    EXPECT_EQ(stable->UnregisterAll(), 1);
    LNotification::SetPoolingEnabled(false);
}

} // namespace
