/*
 * Exercises the engine that stands between the application and the root module. Edits enter
 * through SetParamValue or as change requests posted to the default notification centre, and
 * accepted changes and connection states leave as notifications. These are queued until the queues
 * are processed, so a test acts first and then calls Take on the inbox, often discarding what
 * Initialize posted before it starts counting. The first tests use the preset editor engine, which
 * works without a device; the last ones use an engine with a fake communication to cover
 * connecting, losing the connection and throttled requests. The notification centre is a
 * process-wide instance and is reset around each test.
 */
#include "device/RootModuleEngine.h"
#include "framework/containers/Pair.h"
#include "framework/core/Holder.h"
#include "framework/core/NotificationCenter.h"
#include "FakeDeviceCommunication.h"
#include "platform/testing/ManualClock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using VX::LNotification;
using VX::LNotificationCenterManager;
using VX::LNotificationDistributor;
using VX::ParamDescriptor;
using VX::ParamValue;
using VX::RCPtr;
using VX::Variant;

Variant Byte(std::uint8_t b)
{
    Variant v;
    // Passes the address of the parameter with a length of one.
    v.SetBytes(&b, 1);
    return v;
}

// Collects what the default centre delivers.
class Inbox : public VX::LNotificationClient
{
public:
    // Holds a reference to the payload, so it stays alive and unchanged after the notification
    // itself is gone.
    struct Item
    {
        VX::NotificationID id;
        RCPtr<VX::LRefCountedObject> payload;
    };
    std::vector<Item> items;

    // Receives both names the fixture registers for, so the identifier is stored with the payload
    // and Take can sort them out later.
    VXRESULT OnNotification(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>& notification) override
    {
        items.push_back({notification->GetIdentifier(), notification->GetPayload()});
        return S_OK;
    }

    // Delivers what is queued, returns the entries with the given name and empties the inbox.
    // Entries with other names that were collected by then are dropped as well, so the kind asked
    // for first is the one a test gets.
    std::vector<Item> Take(const wchar_t* name)
    {
        // Delivery happens inside this call, which fills items through OnNotification before the
        // loop below reads it.
        LNotificationCenterManager::GetInstance()->ProcessQueues(false);
        std::vector<Item> matching;
        for (const Item& item : items)
            if (item.id == VX::GetNotificationID(name))
                matching.push_back(item);
        items.clear();
        return matching;
    }
};

const wchar_t* const StateChange = L"NID_PARAM_MODULE_STATE_CHANGE";
const wchar_t* const ConnectionChange = L"NID_DEVICE_CONNECTION_STATE_CHANGE";

class EngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // GetInstance returns a reference, so assigning null discards the centre of an earlier
        // test together with its queues and registrations. The next access has to work with a new
        // one.
        LNotificationCenterManager::GetInstance() = nullptr;
        inbox = RCPtr<Inbox>(new Inbox);
        const auto& center = LNotificationCenterManager::GetDefaultCenter();
        inbox->RegisterNotification(center, StateChange);
        inbox->RegisterNotification(center, ConnectionChange);
    }
    void TearDown() override
    {
        // Unregistering comes first, while both the centre and the inbox still exist; then the
        // inbox is released, and the centre last.
        inbox->UnregisterAll();
        inbox = nullptr;
        LNotificationCenterManager::GetInstance() = nullptr;
    }

    RCPtr<Inbox> inbox;
};

TEST_F(EngineTest, initialize_posts_the_whole_program_once_and_leaves_the_editor_connected)
{
    auto engine = VX::LPresetEditorAppEngine::New();
    ASSERT_EQ(engine->Initialize(0), 0);
    EXPECT_EQ(engine->GetConnectionState(), LRootModuleEngine::Connected);

    const auto changes = inbox->Take(StateChange);
    // The 84 values arrive as one list in one notification, not as 84 separate ones.
    ASSERT_EQ(changes.size(), 1u);
    auto list = VX::ConstRCPtr<VX::LWrapper<VX::ParamValues, VX::LRefCountedObject>>(changes[0].payload);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->GetCount(), 84u);
    Variant value, qualifier;
    std::int32_t id = 0;
    // With numbering from 0 the position in the list equals the identifier, so position 17 must
    // hold identifier 17 and its default 0x26.
    ASSERT_EQ(list->GetAt(17, value, id, qualifier), 0);
    EXPECT_EQ(id, 17);
    EXPECT_EQ(value, Byte(0x26));
    EXPECT_TRUE(inbox->Take(ConnectionChange).empty());
}

TEST_F(EngineTest, an_edit_posts_one_pair_only_when_the_value_changes)
{
    auto engine = VX::LPresetEditorAppEngine::New();
    engine->Initialize(0);
    // Removes the notification sent by Initialize, so that the counts below cover just the edits.
    inbox->Take(StateChange);

    EXPECT_EQ(engine->SetParamValue(ParamValue{ParamDescriptor(5), Variant()}, Byte(0x40)), 0);
    auto changes = inbox->Take(StateChange);
    ASSERT_EQ(changes.size(), 1u);
    auto pair = VX::ConstRCPtr<VX::LParamChangePair>(changes[0].payload);
    ASSERT_TRUE(pair);
    EXPECT_EQ(pair->first.id, 5);
    EXPECT_EQ(pair->second, Byte(0x40));
    EXPECT_EQ(pair->ToString(), L"5");

    // Repeating the value is accepted with 0 but posts nothing.
    EXPECT_EQ(engine->SetParamValue(ParamValue{ParamDescriptor(5), Variant()}, Byte(0x40)), 0);
    EXPECT_TRUE(inbox->Take(StateChange).empty());
}

// Payloads are reused once let go: one a receiver still holds, or one it tagged, never is.
TEST_F(EngineTest, a_change_payload_kept_or_tagged_by_a_receiver_is_never_rewritten_by_a_later_change)
{
    auto engine = VX::LPresetEditorAppEngine::New();
    engine->Initialize(0);
    inbox->Take(StateChange);
    // Performs one edit and returns its payload. Take has emptied the inbox and the local list
    // ends with the call, so the returned pointer is the test's sole hold on the payload; dropping
    // it leaves the engine free to use the object again.
    const auto edit = [&](std::int32_t id, const Variant& value) {
        EXPECT_EQ(engine->SetParamValue(ParamValue{ParamDescriptor(id), Variant()}, value), 0);
        auto changes = inbox->Take(StateChange);
        EXPECT_EQ(changes.size(), 1u);
        return changes.empty() ? VX::ConstRCPtr<VX::LParamChangePair>()
                               : VX::ConstRCPtr<VX::LParamChangePair>(changes[0].payload);
    };
    Variant wide;
    // The explicit size of 2 leaves out the terminating zero of the literal.
    wide.SetBytes("\x11\x22", 2);

    const auto kept = edit(5, Byte(0x40));
    ASSERT_TRUE(kept);
    // The rounds write 0x50, the two-byte value, 0x52 and the two-byte value again. Neighbouring
    // rounds differ, so each one posts a change, and the changing length shows that a reused
    // payload takes on a value of another size.
    for (std::uint8_t round = 0; round < 4; ++round)
    {
        const auto later = edit(6, round % 2 ? wide : Byte(static_cast<std::uint8_t>(0x50 + round)));
        ASSERT_TRUE(later);
        // kept is still referenced, so a later change must come in a different object.
        EXPECT_NE(later.Get(), kept.Get());
        EXPECT_EQ(later->first.id, 6);
        EXPECT_EQ(later->second, round % 2 ? wide : Byte(static_cast<std::uint8_t>(0x50 + round)));
        // A tag here would mean that the payload tagged in the previous round had been handed out
        // again.
        EXPECT_FALSE(later->GetTag());
        // Tagged, it must not come back with the tag.
        const_cast<VX::LParamChangePair&>(*later).SetTag(VX::ConstRCPtr<VX::LRefCountedObject>(kept));
    }
    // After four later edits the payload still describes the first one: identifier 5, value 0x40
    // and no tag.
    EXPECT_EQ(kept->first.id, 5);
    EXPECT_EQ(kept->second, Byte(0x40));
    EXPECT_FALSE(kept->GetTag());
}

TEST_F(EngineTest, a_refused_edit_drops_the_state_but_later_edits_still_work)
{
    auto engine = VX::LPresetEditorAppEngine::New();
    engine->Initialize(0);
    inbox->Take(StateChange);

    // 84 is one past the last identifier. The refusal returns -1 and also changes the connection
    // state.
    EXPECT_EQ(engine->SetParamValue(ParamValue{ParamDescriptor(84), Variant()}, Byte(1)), -1);
    EXPECT_EQ(engine->GetConnectionState(), LRootModuleEngine::NotConnected);
    const auto states = inbox->Take(ConnectionChange);
    ASSERT_EQ(states.size(), 1u);
    auto holder = VX::ConstRCPtr<VX::LHolder<LRootModuleEngine::DeviceConnectionState>>(states[0].payload);
    ASSERT_TRUE(holder);
    // The payload carries the new state itself, so a receiver need not ask the engine for it.
    EXPECT_EQ(holder->GetValue(), LRootModuleEngine::NotConnected);

    // The editor works on its offline model, so the state NotConnected does not block further
    // edits.
    EXPECT_EQ(engine->SetParamValue(ParamValue{ParamDescriptor(5), Variant()}, Byte(9)), 0);
    EXPECT_EQ(inbox->Take(StateChange).size(), 1u);
}

TEST_F(EngineTest, a_change_request_from_the_default_centre_is_applied_as_an_edit)
{
    auto engine = VX::LPresetEditorAppEngine::New();
    engine->Initialize(0);
    inbox->Take(StateChange);

    const auto& center = LNotificationCenterManager::GetDefaultCenter();
    center->PostNew(L"NID_PARAM_MODULE_CHANGE_REQ", VX::LParamChangePair::Create(ParamDescriptor(9), Byte(0x31)));
    // The second request carries a plain number instead of a change. It must be ignored without
    // stopping the valid request before it.
    center->PostNew(L"NID_PARAM_MODULE_CHANGE_REQ", RCPtr<VX::LHolder<int>>(new VX::LHolder<int>(10)));
    // The first pass handles the requests, which queue the change for the next.
    auto changes = inbox->Take(StateChange);
    const auto later = inbox->Take(StateChange);
    // Both passes are joined so that the count does not depend on which of them delivered the
    // change.
    changes.insert(changes.end(), later.begin(), later.end());
    ASSERT_EQ(changes.size(), 1u) << "a payload that is not a change is ignored";
    EXPECT_EQ(VX::ConstRCPtr<VX::LParamChangePair>(changes[0].payload)->first.id, 9);
    // Reads the value back to show that the request was stored and not merely announced.
    Variant value;
    EXPECT_EQ(engine->GetParamValue(ParamValue{ParamDescriptor(9), Variant()}, value), 0);
    EXPECT_EQ(value, Byte(0x31));
}

TEST_F(EngineTest, reads_a_whole_program_in_identifier_order)
{
    auto engine = VX::LPresetEditorAppEngine::New();
    engine->Initialize(0);
    // Changes the last identifier, so the read below must reach the end of the range and see
    // current values, not defaults.
    engine->SetParamValue(ParamValue{ParamDescriptor(83), Variant()}, Byte(0x11));

    VX::Array<ParamValue> program;
    // The array starts with three elements. The result must hold 84 and not 87, so the read sets
    // the size instead of appending.
    program.SetCount(3);
    EXPECT_EQ(engine->GetParamValues(VX::ParamRange{0, 84}, program, -1), 0);
    ASSERT_EQ(program.GetCount(), 84u);
    for (std::uint32_t i = 0; i < 84; ++i)
        EXPECT_EQ(program.GetAtConst(i).descriptor.id, static_cast<std::int32_t>(i));
    EXPECT_EQ(program.GetAtConst(83).value, Byte(0x11));
    EXPECT_EQ(program.GetAtConst(0).value, Byte(0x00));
}

TEST_F(EngineTest, without_a_client_library_auto_connect_fails_once_and_for_all)
{
    auto engine = VX::LPresetEditorAppEngine::New();
    engine->Initialize(0);
    EXPECT_EQ(engine->SetAutoConnect(true), -1);
    // The second call repeats the failure, and no worker is left running after either attempt.
    EXPECT_EQ(engine->SetAutoConnect(true), -1);
    EXPECT_FALSE(engine->IsWorkerRunning());
    VX::Array<Variant> devices;
    EXPECT_EQ(engine->GetRemoteDeviceList(devices), -1);
}

TEST_F(EngineTest, posting_two_changes_gives_two_pairs_and_three_give_one_list)
{
    auto engine = VX::LPresetEditorAppEngine::New();
    engine->Initialize(0);
    inbox->Take(StateChange);

    VX::Array<ParamValue> changes;
    changes.Add(ParamValue{ParamDescriptor(1), Byte(1)});
    changes.Add(ParamValue{ParamDescriptor(2), Byte(2)});
    // Up to two changes are posted one by one as pairs, in the order of the array.
    engine->PostParamValuesChange(changes);
    auto posted = inbox->Take(StateChange);
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(VX::ConstRCPtr<VX::LParamChangePair>(posted[1].payload)->first.id, 2);

    // The array still holds the first two entries, so this makes three, the point at which a
    // single list replaces the pairs.
    changes.Add(ParamValue{ParamDescriptor(3), Byte(3)});
    engine->PostParamValuesChange(changes);
    posted = inbox->Take(StateChange);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ((VX::ConstRCPtr<VX::LWrapper<VX::ParamValues, VX::LRefCountedObject>>(posted[0].payload)->GetCount()),
              3u);
}

// An engine whose device communication is scripted by the test.
class ScriptedEngine : public LRootModuleEngine
{
public:
    // The fake is put in place before the engine is handed out, so it is there when the engine
    // asks for its communication. A test therefore calls Initialize after New.
    static RCPtr<ScriptedEngine> New(const RCPtr<FakeDeviceCommunication>& fake)
    {
        RCPtr<ScriptedEngine> engine(new ScriptedEngine);
        engine->m_fake = fake;
        return engine;
    }
    // Hands out the fake the test also holds, so changes made to it later take effect in the
    // engine.
    RCPtr<LDeviceCommunicationBase> CreateDeviceCommunication() override { return m_fake; }

private:
    RCPtr<FakeDeviceCommunication> m_fake;
};

TEST_F(EngineTest, connecting_a_device_moves_the_state_and_edits_follow_it)
{
    RCPtr<FakeDeviceCommunication> fake(new FakeDeviceCommunication);
    auto engine = ScriptedEngine::New(fake);
    engine->Initialize(0);
    inbox->Take(StateChange);
    // Unlike the preset editor engine, this one refuses edits until a device is connected.
    EXPECT_EQ(engine->SetParamValue(ParamValue{ParamDescriptor(5), Variant()}, Byte(1)), E_FAIL) << "not connected";

    fake->connectResult = 0;
    EXPECT_EQ(engine->ConnectDevice(Byte(7), false), 0);
    EXPECT_EQ(engine->GetConnectionState(), LRootModuleEngine::Connected);
    auto states = inbox->Take(ConnectionChange);
    // The successful connect produces exactly one state notification.
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ((VX::ConstRCPtr<VX::LHolder<LRootModuleEngine::DeviceConnectionState>>(states[0].payload)->GetValue()),
              LRootModuleEngine::Connected);
    Variant current;
    // The engine remembers the device value that was passed to ConnectDevice.
    engine->GetConnectedDeviceID(current);
    EXPECT_EQ(current, Byte(7));

    // Online: the edit goes to the device as well.
    fake->calls.clear();
    EXPECT_EQ(engine->SetParamValue(ParamValue{ParamDescriptor(5), Variant()}, Byte(1)), 0);
    EXPECT_EQ(fake->calls, std::vector<std::string>{"SetParamValue 5"});

    // The connection is lost with keep-connection on and the device still there: remembered.
    engine->SetKeepConnection(true);
    // The device can still be found but the link is gone. Together with keep-connection this gives
    // ConnectionLost instead of NotConnected.
    fake->available = true;
    fake->connected = false;
    // Called directly, so the test does not have to wait for a background check.
    engine->UpdateConnectionState();
    EXPECT_EQ(engine->GetConnectionState(), LRootModuleEngine::ConnectionLost);

    // The result is -1, yet the state still moves from ConnectionLost to NotConnected.
    EXPECT_EQ(engine->DisconnectDevice(), -1);
    EXPECT_EQ(engine->GetConnectionState(), LRootModuleEngine::NotConnected);
    // Waits for the worker to end before the engine and the fake go out of scope.
    engine->WaitForWorkerStop();
}

TEST_F(EngineTest, requests_are_throttled_and_always_send_the_whole_pending_set)
{
    RCPtr<FakeDeviceCommunication> fake(new FakeDeviceCommunication);
    auto engine = ScriptedEngine::New(fake);
    engine->Initialize(0);
    // A result of 1 means that the identifier was remembered but nothing was sent; 0 means that a
    // request went out.
    EXPECT_EQ(engine->RequestParamValue(ParamDescriptor(9)), 1) << "not connected: remembered only";

    fake->connectResult = 0;
    engine->ConnectDevice(Byte(7), false);
    // From here on time stands at 1000 and moves when the test advances it, so the interval can be
    // checked exactly.
    VX::Platform::Testing::ManualClock clock(1000);
    EXPECT_EQ(engine->RequestParamValue(ParamDescriptor(3)), 0);
    ASSERT_EQ(fake->requestedCounts.size(), 1u);
    EXPECT_EQ(fake->requestedCounts[0], 2u) << "9 was remembered before";

    // The last request went out at 1000. At 1067 the next is held back, and one unit later, at
    // 1068, it is allowed.
    clock.Advance(67);
    EXPECT_EQ(engine->RequestParamValue(ParamDescriptor(3)), 1) << "throttled within the interval";
    EXPECT_EQ(fake->requestedCounts.size(), 1u);
    clock.Advance(1);
    EXPECT_EQ(engine->RequestParamValue(ParamDescriptor(4)), 0);
    ASSERT_EQ(fake->requestedCounts.size(), 2u);
    // The set now holds 9, 3 and 4. Asking for 3 a second time added no duplicate, and sending did
    // not remove the earlier entries.
    EXPECT_EQ(fake->requestedCounts[1], 3u) << "the pending set is never cleared";
    engine->WaitForWorkerStop();
}

} // namespace
