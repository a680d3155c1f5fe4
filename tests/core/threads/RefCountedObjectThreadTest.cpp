#include "framework/core/RefCountedObject.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace
{

using VX::RCPtr;

// Counts the times it was asked to drop its registrations while its owner still held it.
class Registered : public virtual VX::LRefCountedObject
{
public:
    explicit Registered(std::atomic<bool>& destroyed) : m_destroyed(destroyed) {}
    ~Registered() override { m_destroyed = true; }

    VXRESULT ReleaseInternalReferences() override
    {
        if (ownerHolds)
            ++droppedUnderOwner;
        return LRefCountedObject::ReleaseInternalReferences();
    }

    std::atomic<bool> ownerHolds{true};
    std::atomic<int> droppedUnderOwner{0};

private:
    std::atomic<bool>& m_destroyed;
};

// Delivering threads take and drop the reference of a registration while its owner registers
// and leaves over and over: the owner's hold must never look like the registrations' alone.
TEST(LRefCountedObjectThreads, a_temporary_reference_dropped_during_churn_never_counts_as_the_last)
{
    constexpr int kDeliverers = 3;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    std::atomic<bool> destroyed{false};
    RCPtr<Registered> owner(new Registered(destroyed));
    Registered* const object = owner.Get();

    std::atomic<Registered*> registration{nullptr}; // the reference a distributor holds
    std::atomic<bool> done{false};
    std::vector<std::thread> deliverers;
    for (int t = 0; t < kDeliverers; ++t)
        deliverers.emplace_back([&] {
            while (!done.load())
                if (registration.load())
                    RCPtr<Registered> temporary(object);
        });
    long rounds = 0;
    while (std::chrono::steady_clock::now() < until && object->droppedUnderOwner.load() == 0)
    {
        for (int i = 0; i < 1000; ++i, ++rounds)
        {
            object->AddRef();
            object->AdjustInternalCount(+1);
            registration = object;
            registration = nullptr;
            object->AdjustInternalCount(-1);
            object->Release();
        }
    }
    done = true;
    for (auto& deliverer : deliverers)
        deliverer.join();
    EXPECT_EQ(object->droppedUnderOwner.load(), 0) << rounds;
    object->ownerHolds = false;
    owner = nullptr;
    EXPECT_TRUE(destroyed.load());
}

} // namespace
