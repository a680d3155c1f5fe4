/*
 * Runs the engine's real worker thread against a scripted device and checks reconnecting, device
 * list updates and stopping. The device keeps its state under one mutex and signals one condition
 * variable, so the test can change an answer and then wait until the worker has asked for it. What
 * the engine reports arrives through the notification centre, where an inbox collects it until the
 * test takes it. Waits are tied to counted calls rather than to sleeps, which keeps the tests
 * independent of thread timing.
 */
#include "device/RootModuleEngine.h"
#include "framework/core/Holder.h"
#include "framework/core/NotificationCenter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace
{

using VX::Array;
using VX::LNotificationCenterManager;
using VX::ParamDescriptor;
using VX::ParamValue;
using VX::RCPtr;
using VX::Variant;
using State = LRootModuleEngine::DeviceConnectionState;

constexpr auto kBound = std::chrono::seconds(10); // for waits that end long before unless something is broken

Variant Device(std::int32_t n)
{
    Variant v;
    v.SetInt32(n);
    return v;
}

// A device communication the engine's worker may call from its own thread; the test changes
// what it answers and waits on what it was asked.
class ScriptedDevice : public LDeviceCommunicationBase
{
public:
    std::int32_t GetKind() const override { return 1; }
    void SetReceiver(DeviceCommunicationReceiver*) override {}
    DeviceCommunicationReceiver* GetReceiver() const override { return nullptr; }
    bool EchoValue(std::int64_t) override { return true; }
    void Synchronize() override {}
    void EnableCommunication(bool) override {}

    VXRESULT FindDevices(const Array<DeviceClassId>&, Array<Variant>& devices) override
    {
        devices.RemoveAll();
        return -1;
    }
    // Answers 0 as soon as the devices differ from the list given, else 1 after the time-out.
    VXRESULT FindRemoteDevices(const Array<DeviceClassId>&, Array<Variant>& devices, std::uint32_t timeoutMs,
                               std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t) override
    {
        std::unique_lock guard(lock);
        // Counted and signalled before any waiting, so a test can tell that a search has begun
        // while it is still blocked.
        ++searches;
        changed.notify_all();
        // Has no time-out: only EndSearches lets the search go on. Waiting releases the mutex, so
        // the test can still reach the other methods.
        if (stuck)
            changed.wait(guard, [&] { return release; });
        if (churn)
        {
            // A new list after each wait, as a busy network gives.
            changed.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] { return release; });
            // The count runs 0, 1, 2 and back to 0, so each list differs from the one before and
            // never has more than two devices.
            deviceCount = (deviceCount + 1) % 3;
        }
        // The caller's own list is the basis for comparison, so a change made between two searches
        // is found at once by the later one. After EndSearches the condition holds immediately and
        // the search answers 0 even with an unchanged list.
        const bool differs = changed.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] {
            return release || !Listed().Equals(devices);
        });
        if (!differs)
            return 1;
        devices = Listed();
        return 0;
    }
    VXRESULT SearchRemoteDevicesOnce(const Array<DeviceClassId>&, Array<Variant>& devices) override
    {
        // Unlike the waiting search, this one does not compare lists: it returns the current
        // devices and 0 straight away, unless the device is stuck.
        std::unique_lock guard(lock);
        ++searches;
        changed.notify_all();
        if (stuck)
            changed.wait(guard, [&] { return release; });
        devices = Listed();
        changed.notify_all();
        return 0;
    }
    VXRESULT ConnectDevice(const Variant&) override
    {
        std::lock_guard guard(lock);
        // Counts reconnections by the worker as well as the test's own connect, so the first
        // reconnection brings the count to 2.
        ++connects;
        connected = true;
        changed.notify_all();
        return 0;
    }
    VXRESULT RequestParamRanges(const VX::ParamRanges&) override { return 0; }
    VXRESULT RequestParamValues(const Variant&) override { return 0; }
    VXRESULT RequestParamDescriptorValues(const Array<ParamDescriptor>&) override { return 0; }
    VXRESULT GetParamValue(const ParamDescriptor&, Variant&) override { return E_FAIL; }
    VXRESULT SetParamValue(const ParamDescriptor&, const Variant&) override { return 0; }
    VXRESULT SetParamValues(const Variant&) override { return 0; }
    bool IsDeviceConnected(std::int32_t, std::uint32_t) override
    {
        std::lock_guard guard(lock);
        // A rising count tells the test that the worker has begun another pass.
        ++connectionChecks;
        changed.notify_all();
        return connected;
    }
    VXRESULT GetConnectedDevice(Variant&) override { return -1; }
    VXRESULT DisconnectDevice() override
    {
        std::lock_guard guard(lock);
        connected = false;
        return 0;
    }
    VXRESULT GetDeviceInfo(const Variant&, std::uint8_t* info, std::uint32_t) override
    {
        // Marks the device as available, the condition under which the engine keeps a worker for
        // the connection.
        info[252] = 1;
        return 0;
    }
    VXRESULT GetDeviceValue(Variant&) override { return -1; }
    VXRESULT SetDeviceValue(const Variant&) override { return -1; }

    // The predicate runs with the mutex held, so it must read the fields directly; calling a
    // method that locks would deadlock, since the mutex is not recursive. False means the bound
    // ran out.
    template <class Pred>
    bool WaitUntil(Pred pred)
    {
        std::unique_lock guard(lock);
        return changed.wait_for(guard, kBound, pred);
    }
    void LoseConnection()
    {
        // Nothing is signalled, because no wait depends on the loss: the worker learns of it when
        // it next asks whether the device is connected.
        std::lock_guard guard(lock);
        connected = false;
    }
    void ShowDevices(std::int32_t count)
    {
        std::lock_guard guard(lock);
        deviceCount = count;
        // Wakes a waiting search, which then compares its caller's list with the new one.
        changed.notify_all();
    }
    // Ends any waiting search at once.
    void EndSearches()
    {
        std::lock_guard guard(lock);
        // Stays set for the rest of the test, so later searches do not block either.
        release = true;
        changed.notify_all();
    }

    std::mutex lock;
    std::condition_variable changed;
    bool connected = false;
    bool release = false;
    bool stuck = false; // searches wait for EndSearches
    bool churn = false; // every search finds a list unlike the last
    std::int32_t deviceCount = 0;
    int connects = 0;
    int connectionChecks = 0;
    int searches = 0;

private:
    // Takes no lock itself, so the caller must hold the mutex. A count of 2 lists devices 100 and
    // 101; equal counts give equal lists.
    Array<Variant> Listed() const
    {
        Array<Variant> devices;
        for (std::int32_t i = 0; i < deviceCount; ++i)
            devices.Add(Device(100 + i));
        return devices;
    }
};

// Replaces the engine's creation of a device communication with the one the test supplies, so both
// work on the same object.
class ScriptedEngine : public LRootModuleEngine
{
public:
    static RCPtr<ScriptedEngine> New(const RCPtr<ScriptedDevice>& device)
    {
        RCPtr<ScriptedEngine> engine(new ScriptedEngine);
        // Set before the engine is handed out, so the device is already in place when Initialize
        // is called.
        engine->m_device = device;
        return engine;
    }
    RCPtr<LDeviceCommunicationBase> CreateDeviceCommunication() override { return m_device; }

private:
    RCPtr<ScriptedDevice> m_device;
};

// What the default centre delivered, by notification name.
class Inbox : public VX::LNotificationClient
{
public:
    std::vector<std::pair<VX::NotificationID, RCPtr<VX::LRefCountedObject>>> items;

    VXRESULT OnNotification(const RCPtr<VX::LNotificationDistributor>&,
                            const RCPtr<VX::LNotification>& notification) override
    {
        // Keeps a reference to the payload, so its value can still be read after the notification
        // itself is gone.
        items.emplace_back(notification->GetIdentifier(), notification->GetPayload());
        return S_OK;
    }

    // Returns the values posted under one name, in order of arrival. Payloads that hold another
    // type are skipped. The whole inbox is then emptied, so notifications under other names are
    // lost and a second call sees only newer ones.
    template <class T>
    std::vector<T> Take(const wchar_t* name)
    {
        // Lets the centre deliver what is still queued; without it, posts from the worker could be
        // missing from the items.
        LNotificationCenterManager::GetInstance()->ProcessQueues(false);
        std::vector<T> values;
        for (const auto& [id, payload] : items)
            if (id == VX::GetNotificationID(name))
                if (auto holder = VX::ConstRCPtr<VX::LHolder<T>>(payload))
                    values.push_back(holder->GetValue());
        items.clear();
        return values;
    }
};

const wchar_t* const ConnectionChange = L"NID_DEVICE_CONNECTION_STATE_CHANGE";
const wchar_t* const DeviceListChange = L"NID_REMOTE_DEVICE_LIST_CHANGE";

class EngineWorker : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Drops the shared manager, so nothing queued by an earlier test reaches this inbox. The
        // inbox registers with the new centre before the engine exists and so misses none of its
        // reports.
        LNotificationCenterManager::GetInstance() = nullptr;
        inbox = RCPtr<Inbox>(new Inbox);
        const auto& center = LNotificationCenterManager::GetDefaultCenter();
        inbox->RegisterNotification(center, ConnectionChange);
        inbox->RegisterNotification(center, DeviceListChange);
        // A static setting that shortens the worker's pause for these tests; TearDown puts back
        // 1500.
        LRootModuleEngine::SetWorkerPauseForTesting(2);
        device = RCPtr<ScriptedDevice>(new ScriptedDevice);
        engine = ScriptedEngine::New(device);
        ASSERT_EQ(engine->Initialize(0), 0);
    }
    void TearDown() override
    {
        // A search may still be blocked, so it is released before the engine goes. The inbox
        // leaves the centre before the manager is dropped.
        device->EndSearches();
        engine = nullptr;
        // Both settings are shared by all engines in the process, so a value left behind would
        // change later tests.
        LRootModuleEngine::SetWorkerPauseForTesting(1500);
        LRootModuleEngine::SetStopPollsForTesting(10000);
        inbox->UnregisterAll();
        inbox = nullptr;
        LNotificationCenterManager::GetInstance() = nullptr;
    }

    RCPtr<Inbox> inbox;
    RCPtr<ScriptedDevice> device;
    RCPtr<ScriptedEngine> engine;
};

TEST_F(EngineWorker, reconnects_a_remembered_device_while_edits_go_on)
{
    engine->SetKeepConnection(true);
    ASSERT_EQ(engine->ConnectDevice(Device(7), false), 0);
    ASSERT_TRUE(engine->IsWorkerRunning()) << "an available device keeps a worker";

    // Each round drops the connection, edits parameters during the recovery and waits until the
    // worker has reconnected.
    for (int round = 1; round <= 3; ++round)
    {
        device->LoseConnection();
        // Edits on this thread while the worker puts the root module back online.
        for (std::uint8_t byte = 0; byte < 50; ++byte)
        {
            Variant value;
            value.SetBytes(&byte, 1);
            (void)engine->SetParamValue(ParamValue{ParamDescriptor(5), Variant()}, value);
        }
        // The state was posted before the worker's next pass asks about the connection again.
        int checks = 0;
        // Both counts are read under one lock, so checks belongs to the moment the reconnection
        // was seen. In round 1 the awaited connect count is 2, because the test's own connect was
        // the first.
        ASSERT_TRUE(device->WaitUntil([&] {
            checks = device->connectionChecks;
            return device->connects == round + 1;
        }));
        ASSERT_TRUE(device->WaitUntil([&] { return device->connectionChecks > checks; }));
    }
    EXPECT_EQ(engine->GetConnectionState(), LRootModuleEngine::Connected);

    EXPECT_EQ(engine->DisconnectDevice(), 0);
    // The worker has to be finished before the inbox is taken, so that no state is posted after
    // the comparison.
    EXPECT_TRUE(engine->WaitForWorkerStop());
    // One connect, three pairs of loss and reconnection, then the deliberate disconnect, which is
    // reported as NotConnected and not as a loss.
    const std::vector<State> expected = {LRootModuleEngine::Connected,      LRootModuleEngine::ConnectionLost,
                                         LRootModuleEngine::Connected,      LRootModuleEngine::ConnectionLost,
                                         LRootModuleEngine::Connected,      LRootModuleEngine::ConnectionLost,
                                         LRootModuleEngine::Connected,      LRootModuleEngine::NotConnected};
    EXPECT_EQ(inbox->Take<State>(ConnectionChange), expected);
}

TEST_F(EngineWorker, with_auto_connect_reports_each_change_of_the_device_list)
{
    device->ShowDevices(0);
    // The device shows no devices and the engine starts with none, so the lists are equal and the
    // search answers 1.
    ASSERT_EQ(engine->SetAutoConnect(true), 1) << "the first search found nothing new";
    ASSERT_TRUE(engine->IsWorkerRunning());

    for (std::int32_t count : {2, 3})
    {
        int searches = 0;
        {
            std::lock_guard guard(device->lock);
            searches = device->searches;
        }
        // If N searches were counted, search N finds the new list if it is still waiting,
        // otherwise N + 1 does. Waiting for N + 2 to begin therefore covers both cases.
        device->ShowDevices(count);
        // A later search means the list found before it was stored.
        ASSERT_TRUE(device->WaitUntil([&] { return device->searches > searches + 1; }));
        Array<Variant> devices;
        EXPECT_EQ(engine->GetRemoteDeviceList(devices), 0);
        EXPECT_EQ(devices.GetCount(), static_cast<std::uint32_t>(count));
    }

    EXPECT_EQ(engine->SetAutoConnect(false), 0);
    EXPECT_TRUE(engine->WaitForWorkerStop());
    // Each payload is the new number of devices. The empty first search posted nothing, so only 2
    // and 3 appear.
    EXPECT_EQ(inbox->Take<unsigned int>(DeviceListChange), (std::vector<unsigned int>{2, 3}));
}

TEST_F(EngineWorker, the_device_list_is_read_while_the_worker_keeps_storing_it)
{
    // Connecting first gives the worker a reason to live that does not depend on auto-connect, so
    // it keeps running through the switching below.
    ASSERT_EQ(engine->ConnectDevice(Device(7), false), 0);
    {
        std::lock_guard guard(device->lock);
        // Set under the mutex because the worker is already running and may be reading the flag.
        device->churn = true;
    }
    // The kept connection's worker searches too, so the first search may find the list back
    // where it started (1, nothing new) instead of a new one (0); either is no failure, and it
    // is answered again from then on.
    const VXRESULT first = engine->SetAutoConnect(true);
    ASSERT_GE(first, 0);
    // Turning auto-connect off does not stop a worker that keeps a connection, so a search in
    // flight may still store its list.
    for (int i = 0; i < 100; ++i)
    {
        ASSERT_EQ(engine->SetAutoConnect(false), 0);
        Array<Variant> devices;
        EXPECT_EQ(engine->GetRemoteDeviceList(devices), 0);
        // The changing list holds 0 to 2 devices, so a larger count would mean it was read while
        // being stored.
        EXPECT_LT(devices.GetCount(), 3u);
        ASSERT_EQ(engine->SetAutoConnect(true), first);
    }
    // A kept connection and auto-connect each hold the worker, so both have to end before the wait
    // for its stop can succeed.
    EXPECT_EQ(engine->DisconnectDevice(), 0);
    EXPECT_EQ(engine->SetAutoConnect(false), 0);
    EXPECT_TRUE(engine->WaitForWorkerStop());
}

TEST_F(EngineWorker, a_worker_stuck_in_a_search_is_reported_and_waited_for_again)
{
    ASSERT_EQ(engine->SetAutoConnect(true), 1);
    int searches = 0;
    {
        std::lock_guard guard(device->lock);
        // Set under the same lock as the count is read, so a search counted after this point is
        // certain to block. One already past the check is not affected, which is why the test
        // waits for a new one.
        device->stuck = true;
        searches = device->searches;
    }
    ASSERT_TRUE(device->WaitUntil([&] { return device->searches > searches; }));
    // Few polls make the wait give up quickly. A failed wait must leave the worker known to the
    // engine, so that it can be waited for again.
    LRootModuleEngine::SetStopPollsForTesting(20);
    EXPECT_FALSE(engine->WaitForWorkerStop());
    EXPECT_TRUE(engine->IsWorkerRunning());

    // The search has to be released before the second wait; the larger poll limit then gives the
    // worker time to finish.
    device->EndSearches();
    LRootModuleEngine::SetStopPollsForTesting(10000);
    EXPECT_TRUE(engine->WaitForWorkerStop());
    EXPECT_FALSE(engine->IsWorkerRunning());
}

} // namespace
