/*
 * Follows a parameter value from a thread of the loaded client library, through the communication
 * object and its worker, into the root module and out to the change callback. The test thread
 * waits on a condition variable for that callback, then reads the stored value back. A second
 * delivery, made after communication is disabled, must leave no trace.
 */
#include "device/DeviceCommunicationInterface.h"
#include "device/RootModule.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

// Joins its thread before returning, so the callback has run by then, but the worker may still
// have to deliver.
extern "C" void TestClient_DeliverOnOwnThread(const VX::Variant* values);

namespace
{

using VX::ParamDescriptor;
using VX::ParamValue;
using VX::Variant;

// Waits, within a bound, for the root module to report a change.
struct Reports
{
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::int32_t> ids;

    // The second argument given to the root module's Initialize comes back here as self. Only the
    // first change of a batch is recorded.
    static std::int32_t Record(void* self, VX::Array<ParamValue>* changes, std::int32_t)
    {
        auto* reports = static_cast<Reports*>(self);
        std::lock_guard<std::mutex> guard(reports->lock);
        reports->ids.push_back(changes->GetAtConst(0).descriptor.id);
        reports->changed.notify_all();
        return 0;
    }

    bool WaitFor(std::size_t count)
    {
        // The condition is tested before waiting, so a report that arrived earlier is not missed;
        // false means ten seconds passed.
        std::unique_lock<std::mutex> guard(lock);
        return changed.wait_for(guard, std::chrono::seconds(10), [&] { return ids.size() >= count; });
    }
};

TEST(DeviceCommunicationThreads, values_sent_on_a_library_thread_reach_the_root_module_through_the_worker)
{
    auto communication = LDeviceCommunicationInterface::New();
    ASSERT_EQ(communication->InitializeFrom(TEST_CLIENT_LIBRARY), 0);
    Reports reports;
    auto root = VX::LRootModule::New(true);
    root->Initialize(&Reports::Record, &reports, LParamCache::New(84), communication, 0);
    Variant device;
    device.SetInt32(1);
    // Connecting hands the library its callback, so it has to come before any delivery.
    ASSERT_GT(communication->ConnectDevice(device), 0);

    std::uint8_t byte = 0x55;
    const ParamValue sent{ParamDescriptor(7), [&] {
                              Variant v;
                              v.SetBytes(&byte, 1);
                              return v;
                          }()};
    VX::ParamValues list;
    list.SetFromParamValueArray(&sent, 1);
    TestClient_DeliverOnOwnThread(&list);

    // Delivery is asynchronous, so reading the stored value before this wait could find the old
    // one.
    ASSERT_TRUE(reports.WaitFor(1)) << "the worker never delivered";
    Variant stored;
    root->GetModuleParamValue(ParamValue{ParamDescriptor(7), Variant()}, stored);
    EXPECT_EQ(stored, sent.value);

    // Once disabled, lists that arrive are dropped.
    communication->EnableCommunication(false);
    byte = 0x66;
    VX::ParamValues second;
    // A different identifier, so a wrongly delivered list would add an 8 to the recorded 7.
    const ParamValue other{ParamDescriptor(8), sent.value};
    second.SetFromParamValueArray(&other, 1);
    TestClient_DeliverOnOwnThread(&second);
    // Both references go before the identifiers are read without their lock; a late delivery could
    // otherwise race with the comparison.
    root = nullptr;
    communication = nullptr;
    EXPECT_EQ(reports.ids, std::vector<std::int32_t>{7});
}

} // namespace
