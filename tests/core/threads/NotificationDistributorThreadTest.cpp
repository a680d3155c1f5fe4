#include "framework/core/NotificationDistributor.h"

#include <gtest/gtest.h>

#include <atomic>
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

} // namespace
