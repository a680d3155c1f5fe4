/*
 * Exercises the MIDI port service against an in-process loopback: how a port is found by name,
 * shared and closed, how captured bytes reach registered clients, and what a send returns. Most
 * cases plug a device into the loopback, open a port through the service, inject or send bytes and
 * then wait, with a bound, for the outcome. Captured messages come in on a delivery worker, so the
 * recording client guards its list with a mutex and wakes the test through a condition variable.
 * The send time-out is a static setting that outlives a case, so the fixture sets it on the way in
 * and again on the way out.
 */
#include "device/MidiComm.h"
#include "platform/testing/SimulatedKestrel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
using namespace VX;
using Platform::Testing::MidiBytes;
using Platform::Testing::MidiLoopback;
using Platform::Testing::SimulatedKestrel;
using Fault = SimulatedKestrel::Fault;

// Records every captured message it is handed; waits are bounded.
class CaptureClient : public LNotificationClient
{
public:
    VXRESULT OnNotification(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>& notification) override
    {
        // Another kind of payload gives null here and is passed over with success, so the count
        // that WaitFor watches grows for captured MIDI data alone.
        const auto data = notification->GetPayloadAs<LMidiCaptureNotificationData>();
        if (!data)
            return S_OK;
        // Called without the mutex held, so a hook may unregister this client or drop ports
        // without blocking a thread that reads the messages. Since recording follows, a WaitFor
        // that succeeds also means that the hook for that message has returned.
        if (onMessage)
            onMessage();
        // The payload holds signed bytes; viewed as unsigned, a status byte such as 0xF8 compares
        // directly with the expected lists.
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(data->bytes.GetDataConst());
        std::lock_guard lock(m_mutex);
        m_messages.emplace_back(bytes, bytes + data->bytes.GetCount());
        m_changed.notify_all();
        return S_OK;
    }
    // True once at least count messages are recorded, false after five seconds. More may still
    // arrive, so a case that has to rule out extras compares the whole list afterwards.
    bool WaitFor(std::size_t count)
    {
        std::unique_lock lock(m_mutex);
        // The predicate is tested before the first wait, so messages recorded before the call
        // count too and an earlier wake-up cannot be missed.
        return m_changed.wait_for(lock, std::chrono::seconds(5), [&] { return m_messages.size() >= count; });
    }
    // Returns a copy made under the lock, so the caller can compare it while the worker goes on
    // appending.
    std::vector<MidiBytes> Messages()
    {
        std::lock_guard lock(m_mutex);
        return m_messages;
    }

    // Read without the mutex, so a test sets it before it injects anything.
    std::function<void()> onMessage; // on the delivery worker, before the message is recorded

private:
    // Guards m_messages, which the delivery worker appends to and the test thread reads.
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<MidiBytes> m_messages;
};

// Builds a framed message of length bytes in total, ends included: SysEx(9) is 0xF0, seven fill
// bytes and 0xF7. The length must be at least 2, as a shorter message has no room for both ends.
MidiBytes SysEx(std::size_t length, std::uint8_t fill = 0x42)
{
    MidiBytes message(length, fill);
    message.front() = 0xF0;
    message.back() = 0xF7;
    return message;
}

// Turns test bytes into the signed array that SendData takes. The cast keeps the bit pattern: 0xF0
// becomes -16 and is 0xF0 again once viewed as unsigned.
Array<std::int8_t> Signed(const MidiBytes& bytes)
{
    Array<std::int8_t> array;
    for (std::uint8_t byte : bytes)
        array.Add(static_cast<std::int8_t>(byte));
    return array;
}

// Copies the names into plain strings, so that a whole list can be compared with a literal one in
// a single check.
std::vector<std::wstring> Texts(const MidiNameList& list)
{
    std::vector<std::wstring> texts;
    for (std::uint32_t i = 0; i < list.GetCount(); ++i)
        texts.emplace_back(list.GetAtConst(i).GetText());
    return texts;
}

// Each case gets its own loopback and service from the member initialisers. These run in the order
// of declaration, so loopback has to stay ahead of comm, which is created over it.
class MidiPorts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A case may shorten the time-out to 50, and nothing but this and TearDown puts the long
        // value back for the next one.
        LMidiCommInterface::SetSendTimeout(10000);
        client = RCPtr<CaptureClient>::New();
    }
    void TearDown() override
    {
        // Also reached when a case has already unregistered the client and released comm, so it
        // has to cope with nothing being registered.
        client->UnregisterAll();
        LMidiCommInterface::SetSendTimeout(10000);
    }
    // Gives access to the port counts and name lists of the concrete service. A dynamic_cast to a
    // reference throws std::bad_cast on another type, so a wrong service ends the case instead of
    // yielding null.
    LMidiComm& Comm() { return dynamic_cast<LMidiComm&>(*comm); }
    // The assertion returns from this helper and not from the calling test: the failure is
    // recorded, but the caller goes on.
    void Listen() { ASSERT_NE(client->RegisterNotification(comm, NID_MIDI_DATA_CAPTURED), nullptr); }

    std::shared_ptr<MidiLoopback> loopback = MidiLoopback::Create();
    RCPtr<LMidiCommInterface> comm = LMidiCommInterface::New(loopback);
    RCPtr<CaptureClient> client;
};

// Names reflect the devices plugged in at the moment of the call. A name that occurs once stays
// plain; as soon as it occurs twice both get a number in plug order, starting at 1, so the first
// device is renamed as well.
TEST_F(MidiPorts, device_names_are_read_afresh_and_repeats_numbered)
{
    loopback->PlugInput("Kestrel II");
    loopback->PlugInput("Synth");
    EXPECT_EQ(Texts(Comm().GetInputDeviceNames()), (std::vector<std::wstring>{L"Kestrel II", L"Synth"}));
    loopback->PlugInput("Kestrel II");
    EXPECT_EQ(Texts(Comm().GetInputDeviceNames()),
              (std::vector<std::wstring>{L"Kestrel II (1)", L"Kestrel II (2)", L"Synth"}));
    // Only inputs were plugged in, and the two directions are listed apart.
    EXPECT_EQ(Comm().GetOutputDeviceNames().GetCount(), 0u);
}

// Each row plugs in its devices, opens a port by the requested name and learns from the captured
// bytes which device was opened. The rows show that letter case does not matter, that a device
// name may have something before the requested name but nothing after it, and that a repeated name
// is refused unless its number is given.
TEST_F(MidiPorts, a_port_is_found_by_name_among_the_listed_devices)
{
    const struct
    {
        std::vector<std::string> devices;
        const wchar_t* requested;
        VXRESULT result;
        int opened; // index of the device whose input arrives, -1 for none
    } cases[] = {
        {{"Kestrel II"}, L"Kestrel II", S_OK, 0},
        {{"Synth", "kestrel ii"}, L"KESTREL II", S_OK, 1},
        {{"Kestrel II", "Kestrel II"}, L"Kestrel II", E_INVALIDARG, -1},
        {{"Kestrel II", "Kestrel II"}, L"Kestrel II (2)", S_OK, 1},
        {{"Kestrel II", "Kestrel II"}, L"Kestrel II (3)", E_FAIL, -1},
        {{"USB Kestrel II"}, L"Kestrel II", S_OK, 0},
        {{"Kestrel II", "USB Kestrel II"}, L"Kestrel II", S_OK, 0},
        {{"Kestrel II Kestrel II"}, L"Kestrel II", S_OK, 0},
        {{"Kestrel II Editor"}, L"Kestrel II", E_FAIL, -1}, // listed as a match, yet not its name's end
        {{"Synth"}, L"Kestrel II", E_FAIL, -1},
        {{}, L"Kestrel II", E_FAIL, -1},
        {{"Kestrel II"}, L"", E_FAIL, -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::wstring(c.requested) + L" among " + std::to_wstring(c.devices.size()) + L" devices");
        // Loopback, service and client are new for each row, so devices plugged in for one row are
        // not listed in the next.
        const auto caseLoopback = MidiLoopback::Create();
        const auto caseComm = LMidiCommInterface::New(caseLoopback);
        const auto caseClient = RCPtr<CaptureClient>::New();
        ASSERT_NE(caseClient->RegisterNotification(caseComm, NID_MIDI_DATA_CAPTURED), nullptr);
        std::vector<MidiLoopback::DeviceId> ids;
        for (const std::string& device : c.devices)
            ids.push_back(caseLoopback->PlugInput(device));

        RCPtr<LMidiCapturePort> port;
        EXPECT_EQ(caseComm->OpenCapturePort(String(c.requested), port), c.result);
        // A refused open leaves port null; a filled port and S_OK go together.
        EXPECT_EQ(port != nullptr, c.result == S_OK);
        if (c.opened >= 0)
        {
            // Every device sends its own index; only the opened one is heard.
            for (std::size_t i = 0; i < ids.size(); ++i)
                caseLoopback->InjectShort(ids[i], {0xF8});
            // With two devices and opened equal to 1, four messages are injected, but only {0xF8}
            // and {0xC0, 0x01} may be captured. The second byte says which device was heard.
            for (std::size_t i = 0; i < ids.size(); ++i)
                caseLoopback->InjectShort(ids[i], {0xC0, static_cast<std::uint8_t>(i)});
            ASSERT_TRUE(caseLoopback->WaitIdle());
            ASSERT_TRUE(caseClient->WaitFor(2));
            const auto messages = caseClient->Messages();
            // WaitFor is content with two or more messages; the exact count is what rules out one
            // from a device that was not opened.
            ASSERT_EQ(messages.size(), 2u);
            EXPECT_EQ(messages[1], (MidiBytes{0xC0, static_cast<std::uint8_t>(c.opened)}));
        }
        // This client belongs to the row, so TearDown does not reach it and it has to be detached
        // here.
        caseClient->UnregisterAll();
    }
}

// Opening the same name again, even in other letter case, yields the same port object, and the
// service's count falls only when the last reference is dropped. Capture and render ports are
// counted apart, so one device name can be open in both directions.
TEST_F(MidiPorts, an_open_port_is_shared_until_its_last_holder_lets_go)
{
    const auto device = loopback->PlugInput("Kestrel II");
    loopback->PlugOutput("Kestrel II");
    Listen();
    RCPtr<LMidiCapturePort> first, second;
    ASSERT_EQ(comm->OpenCapturePort(String(L"Kestrel II"), first), S_OK);
    ASSERT_EQ(comm->OpenCapturePort(String(L"kestrel ii"), second), S_OK);
    EXPECT_EQ(first.Get(), second.Get());
    EXPECT_EQ(std::string(first->GetDeviceName().ToNarrow().GetText()), "Kestrel II");
    EXPECT_EQ(Comm().GetCapturePortCount(), 1u);

    RCPtr<LMidiRenderPort> output;
    ASSERT_EQ(comm->OpenRenderPort(String(L"Kestrel II"), output), S_OK);
    EXPECT_EQ(Comm().GetRenderPortCount(), 1u);

    first = nullptr;
    EXPECT_EQ(Comm().GetCapturePortCount(), 1u) << "still held";
    second = nullptr;
    EXPECT_EQ(Comm().GetCapturePortCount(), 0u);
    output = nullptr;
    EXPECT_EQ(Comm().GetRenderPortCount(), 0u);

    // The device was closed with the port: nothing it sends now is captured.
    loopback->InjectShort(device, {0xF8});
    // The 0xF8 has to pass through while no port is open; reopening sooner could let the new port
    // capture it.
    ASSERT_TRUE(loopback->WaitIdle());
    RCPtr<LMidiCapturePort> again;
    ASSERT_EQ(comm->OpenCapturePort(String(L"Kestrel II"), again), S_OK);
    EXPECT_EQ(Comm().GetCapturePortCount(), 1u);
    loopback->InjectShort(device, {0xFA});
    ASSERT_TRUE(client->WaitFor(1));
    // Only 0xFA is there, so the byte sent while the port was closed was not kept for the next
    // open.
    EXPECT_EQ(client->Messages(), std::vector<MidiBytes>{{0xFA}});
}

// What is captured follows the status byte and not the number of bytes injected. 0xC5 takes one
// data byte, so 0x55 is cut off; 0xF8 takes none; 0xE1 takes two, so the one not given reads as
// 0x00.
TEST_F(MidiPorts, short_messages_are_captured_at_the_length_of_their_status)
{
    const auto device = loopback->PlugInput("Kestrel II");
    Listen();
    RCPtr<LMidiCapturePort> port;
    ASSERT_EQ(comm->OpenCapturePort(String(L"Kestrel II"), port), S_OK);
    loopback->InjectShort(device, {0xC5, 0x07, 0x55});
    loopback->InjectShort(device, {0xF8, 0x01});
    loopback->InjectShort(device, {0x93, 0x40, 0x7F});
    loopback->InjectShort(device, {0xE1, 0x00});
    ASSERT_TRUE(client->WaitFor(4));
    EXPECT_EQ(client->Messages(),
              (std::vector<MidiBytes>{{0xC5, 0x07}, {0xF8}, {0x93, 0x40, 0x7F}, {0xE1, 0x00, 0x00}}));
}

TEST_F(MidiPorts, sysex_arrives_whole_once_its_last_piece_came)
{
    const auto device = loopback->PlugInput("Kestrel II");
    Listen();
    RCPtr<LMidiCapturePort> port;
    ASSERT_EQ(comm->OpenCapturePort(String(L"Kestrel II"), port), S_OK);
    // Each message has its own fill byte, so a piece joined to the wrong message would show in the
    // comparison.
    const MidiBytes long300 = SysEx(300, 0x11), exact256 = SysEx(256, 0x22), split = SysEx(173, 0x33);
    loopback->InjectSysEx(device, long300);
    loopback->InjectSysEx(device, {0x10, 0x20, 0xF7}); // continues nothing: dropped
    loopback->InjectSysEx(device, exact256);
    // Injected in pieces, yet expected as one entry of 173 bytes.
    loopback->InjectSysEx(device, split, 7);
    ASSERT_TRUE(client->WaitFor(3));
    ASSERT_TRUE(loopback->WaitIdle());
    // The whole list is compared, so the stray tail injected between the messages would show up as
    // an extra entry.
    EXPECT_EQ(client->Messages(), (std::vector<MidiBytes>{long300, exact256, split}));
}

// Clients are served from the latest registration back to the earliest, and each client's filter
// decides for that client alone. The case also covers dispatching with no client registered and
// taking a filter away again.
TEST_F(MidiPorts, captured_data_reaches_clients_newest_first_through_their_filters)
{
    const auto device = loopback->PlugInput("Kestrel II");
    RCPtr<LMidiCapturePort> port;
    ASSERT_EQ(comm->OpenCapturePort(String(L"Kestrel II"), port), S_OK);

    // Nobody listening: the message goes nowhere.
    RCPtr<LMidiCaptureNotificationData> data = RCPtr<LMidiCaptureNotificationData>::New();
    data->bytes.SetCount(1);
    data->bytes.GetData()[0] = static_cast<std::int8_t>(0xF8);
    // Called directly on the test thread rather than through a device, because only so can the
    // return value be seen.
    EXPECT_EQ(comm->DispatchCaptured(data.Get()), S_FALSE);

    // Accepts messages that start with 0xF0. The count test guards bytes[0] on an empty message,
    // and the cast is needed because a signed 0xF0 is -16, which would not compare equal to 0xF0.
    struct SysExOnly : LIMidiFilter
    {
        bool Accept(const std::int8_t* bytes, std::uint32_t count) const override
        {
            return count > 0 && static_cast<std::uint8_t>(bytes[0]) == 0xF0;
        }
        // The copy frees the caller from keeping its filter alive: GetFilter below gives back an
        // object other than the one passed in.
        ConstRCPtr<LRefCountedObject> CreateCopy() const override { return ConstRCPtr<LRefCountedObject>(new SysExOnly); }
    };
    std::vector<int> order;
    std::mutex orderMutex;
    const auto older = RCPtr<CaptureClient>::New();
    const auto newer = RCPtr<CaptureClient>::New();
    older->onMessage = [&] { std::lock_guard l(orderMutex); order.push_back(1); };
    newer->onMessage = [&] { std::lock_guard l(orderMutex); order.push_back(2); };
    ASSERT_NE(older->RegisterNotification(comm, NID_MIDI_DATA_CAPTURED), nullptr);
    ASSERT_NE(newer->RegisterNotification(comm, NID_MIDI_DATA_CAPTURED), nullptr);
    // A filter is keyed by the receiver's address taken as an integer. The static_cast comes first
    // because a base part may lie at another address than the client object itself.
    const auto newerKey = reinterpret_cast<std::intptr_t>(static_cast<LNotificationReceiver*>(newer.Get()));
    const SysExOnly filter;
    EXPECT_EQ(comm->SetFilter(newerKey, &filter), S_OK);
    RCPtr<LIMidiFilter> copy;
    EXPECT_NE(comm->GetFilter(copy, newerKey).Get(), nullptr);
    EXPECT_NE(copy.Get(), &filter);

    loopback->InjectShort(device, {0xF8});
    loopback->InjectSysEx(device, SysEx(9));
    ASSERT_TRUE(older->WaitFor(2));
    ASSERT_TRUE(newer->WaitFor(1));
    EXPECT_EQ(newer->Messages(), std::vector<MidiBytes>{SysEx(9)}) << "the filter kept the clock byte away";
    {
        std::lock_guard l(orderMutex);
        // 0xF8 reaches only the older client, which notes 1. The long message reaches the newer
        // client first, 2, and then the older one, 1, which makes 1, 2, 1.
        EXPECT_EQ(order, (std::vector<int>{1, 2, 1}));
    }

    EXPECT_EQ(comm->SetFilter(newerKey, nullptr), S_OK);
    EXPECT_EQ(comm->GetFilter(copy, newerKey).Get(), nullptr);
    // The hooks of these clients refer to locals of this case, so both are detached before those
    // locals go.
    older->UnregisterAll();
    newer->UnregisterAll();
}

// With a target centre set, a message goes two ways: straight to the service's own clients on the
// worker, and as a posting to the centre, where it waits until Process is called.
TEST_F(MidiPorts, a_target_centre_is_posted_each_message_for_its_own_thread)
{
    const auto device = loopback->PlugInput("Kestrel II");
    RCPtr<LMidiCapturePort> port;
    ASSERT_EQ(comm->OpenCapturePort(String(L"Kestrel II"), port), S_OK);
    const auto center = RCPtr<LNotificationCenter>::New(String(L"midi test"));
    const auto viaCenter = RCPtr<CaptureClient>::New();
    ASSERT_NE(viaCenter->RegisterNotification(center, NID_MIDI_DATA_CAPTURED), nullptr);
    comm->SetTargetCenter(center);
    Listen();

    loopback->InjectShort(device, {0xF8});
    ASSERT_TRUE(client->WaitFor(1));
    EXPECT_TRUE(viaCenter->Messages().empty()) << "nothing before the centre's thread processes it";
    // Process follows as soon as the direct client has its message, so the case relies on the
    // posting having been made by then.
    center->Process(false);
    EXPECT_EQ(viaCenter->Messages(), std::vector<MidiBytes>{{0xF8}});

    comm->SetTargetCenter(nullptr);
    viaCenter->UnregisterAll();
}

// A handler that unregisters its own client must not disturb the delivery under way: the message
// that triggered it is still recorded, the next one is not, and the other client gets both.
TEST_F(MidiPorts, a_client_may_leave_during_its_own_delivery)
{
    const auto device = loopback->PlugInput("Kestrel II");
    RCPtr<LMidiCapturePort> port;
    ASSERT_EQ(comm->OpenCapturePort(String(L"Kestrel II"), port), S_OK);
    Listen();
    const auto leaving = RCPtr<CaptureClient>::New();
    leaving->onMessage = [&] { leaving->UnregisterAll(); };
    ASSERT_NE(leaving->RegisterNotification(comm, NID_MIDI_DATA_CAPTURED), nullptr);

    loopback->InjectShort(device, {0xF8});
    loopback->InjectShort(device, {0xFA});
    // The leaving client registered last and is served first, so once this client has its second
    // message the other one's chance at 0xFA has passed.
    ASSERT_TRUE(client->WaitFor(2));
    EXPECT_EQ(leaving->Messages(), std::vector<MidiBytes>{{0xF8}});
}

// Drops the last references to port and service from inside the very delivery they are carrying
// out. That delivery has to finish all the same, and the device has to end up closed.
TEST_F(MidiPorts, the_last_holder_may_let_go_inside_a_delivery)
{
    const auto device = loopback->PlugInput("Kestrel II");
    RCPtr<LMidiCapturePort> port;
    ASSERT_EQ(comm->OpenCapturePort(String(L"Kestrel II"), port), S_OK);
    Listen();
    // On the delivery worker: the port and the service go with the handler's last word.
    client->onMessage = [&] {
        // Unregistering comes first, while the service is still held; port and service are then
        // released on the worker's own thread.
        client->UnregisterAll();
        port = nullptr;
        comm = nullptr;
    };
    loopback->InjectShort(device, {0xF8});
    // Recording comes after the hook, so a recorded message means that port and comm have been let
    // go.
    ASSERT_TRUE(client->WaitFor(1));
    ASSERT_TRUE(loopback->WaitIdle());
    loopback->InjectShort(device, {0xFA}); // the device was closed with its port
    ASSERT_TRUE(loopback->WaitIdle());
    EXPECT_EQ(client->Messages(), std::vector<MidiBytes>{{0xF8}});
}

// A successful send returns the number of bytes that went out, which need not be the number passed
// in: {0xC5} returns 2, and the four bytes starting with 0x90 return 3. A null port, a null buffer
// and an empty message are refused with E_INVALIDARG.
TEST_F(MidiPorts, sends_report_the_bytes_sent_or_the_failure)
{
    const auto device = loopback->PlugOutput("Synth");
    RCPtr<LMidiRenderPort> port;
    ASSERT_EQ(comm->OpenRenderPort(String(L"Synth"), port), S_OK);

    EXPECT_EQ(comm->SendData(port.Get(), Array<std::int8_t>()), E_INVALIDARG);
    EXPECT_EQ(comm->SendData(nullptr, Signed({0xF8})), E_INVALIDARG);
    EXPECT_EQ(comm->SendBuffer(port.Get(), nullptr), E_INVALIDARG);

    const struct
    {
        MidiBytes message;
        VXRESULT result;
        MidiBytes received;
    } cases[] = {
        {{0xC5, 0x07}, 2, {0xC5, 0x07}},
        {{0xC5}, 2, {0xC5, 0x00}}, // missing bytes go out as zeros
        {{0x90, 0x40, 0x7F, 0x11}, 3, {0x90, 0x40, 0x7F}},
        {{0xF8}, 1, {0xF8}},
        {{0xF2, 0x01, 0x02}, 3, {0xF2, 0x01, 0x02}},
        {SysEx(173), 173, SysEx(173)},
        {{0x10, 0x20}, 2, {0x10, 0x20}}, // data first: sent as it is, long
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(comm->SendData(port.Get(), Signed(c.message)), c.result);
        ASSERT_TRUE(loopback->WaitIdle());
        // TakeReceived hands over what came since the last call, so the first row also shows that
        // the refused calls above sent nothing.
        EXPECT_EQ(loopback->TakeReceived(device), std::vector<MidiBytes>{c.received});
    }

    const ConstRCPtr<LIBuffer> buffer(LBufferT<1, 0>::New(3));
    // The length is given because the literal has a closing zero that does not belong to the
    // message.
    std::memcpy(buffer->GetBufferData(), "\xF0\x01\xF7", 3);
    EXPECT_EQ(comm->SendBuffer(port.Get(), buffer), 3);
}

// The device gets the message but does not report it as taken, so the send gives up after 50 ms
// with E_FAIL. The next send on the same port has to work, which shows that the port does not stay
// busy.
TEST_F(MidiPorts, a_send_the_device_never_takes_fails_in_time_and_leaves_the_port_usable)
{
    LMidiCommInterface::SetSendTimeout(50);
    const auto kestrel = SimulatedKestrel::Create(loopback);
    kestrel->Plug();
    RCPtr<LMidiRenderPort> port;
    ASSERT_EQ(comm->OpenRenderPort(String(L"Kestrel II"), port), S_OK);

    kestrel->SetFault(Fault::NeverComplete);
    const MidiBytes request = SimulatedKestrel::ProgramRequest(0);
    EXPECT_EQ(comm->SendData(port.Get(), Signed(request)), E_FAIL);
    kestrel->SetFault(Fault::None);
    EXPECT_EQ(comm->SendData(port.Get(), Signed(request)), 9);
    // Both requests reached the device: a failed send means that it was not confirmed, not that
    // nothing went out.
    EXPECT_EQ(kestrel->GetReceived().size(), 2u);
}

// Two threads send a long message on one port while the device holds on to the first. The second
// call has to wait until the first has run into its time-out and then go through, and the received
// list has to show both in order.
TEST_F(MidiPorts, long_sends_on_one_port_take_turns_and_a_timed_out_one_is_taken_back)
{
    // Tells the test when the device has the first message in its hands.
    struct Device : Platform::Testing::ILoopbackPeer
    {
        void OnLoopbackReceived(const MidiBytes& message) override
        {
            std::lock_guard lock(mutex);
            received.push_back(message);
            changed.notify_all();
        }
        std::mutex mutex;
        std::condition_variable changed;
        std::vector<MidiBytes> received;
    };
    LMidiCommInterface::SetSendTimeout(50);
    const auto device = std::make_shared<Device>();
    const auto id = loopback->PlugOutput("Synth", device);
    RCPtr<LMidiRenderPort> port;
    ASSERT_EQ(comm->OpenRenderPort(String(L"Synth"), port), S_OK);

    // Set before the sender starts, or the first message could complete at once.
    loopback->SetHoldLongSends(id, true);
    VXRESULT first = S_OK;
    // The thread writes first and the test reads it only after join, so it needs no lock.
    std::thread sender([&] { first = comm->SendData(port.Get(), Signed(SysEx(9, 0x01))); });
    bool inHand = false;
    {
        std::unique_lock lock(device->mutex);
        inHand = device->changed.wait_for(lock, std::chrono::seconds(5), [&] { return !device->received.empty(); });
    }
    // Lifted only once the first message is in the device's hands, so that the hold catches that
    // one and not the second. The first still ends in E_FAIL.
    loopback->SetHoldLongSends(id, false);
    // Waits for the first to run out instead of finding the device busy with it.
    const VXRESULT second = comm->SendData(port.Get(), Signed(SysEx(9, 0x02)));
    // Joined before any assertion can leave the case, since destroying a std::thread that is still
    // joinable ends the program. For the same reason inHand is kept and tested only afterwards.
    sender.join();
    ASSERT_TRUE(inHand);
    EXPECT_EQ(second, 9);
    EXPECT_EQ(first, E_FAIL);
    ASSERT_TRUE(loopback->WaitIdle());
    std::lock_guard lock(device->mutex);
    EXPECT_EQ(device->received, (std::vector<MidiBytes>{SysEx(9, 0x01), SysEx(9, 0x02)}));
}

// The device sends its answer in pieces, and the capture port still has to hand it over as one
// message. The second half goes the other way and checks that a dump sent to the device lands in
// its slot.
TEST_F(MidiPorts, a_program_request_is_answered_in_one_piece_even_when_split)
{
    const auto kestrel = SimulatedKestrel::Create(loopback);
    kestrel->Plug();
    Listen();
    RCPtr<LMidiCapturePort> input;
    RCPtr<LMidiRenderPort> output;
    ASSERT_EQ(comm->OpenCapturePort(String(L"Kestrel II"), input), S_OK);
    ASSERT_EQ(comm->OpenRenderPort(String(L"Kestrel II"), output), S_OK);

    kestrel->SetFault(Fault::SplitReply, 50);
    SimulatedKestrel::Program block{};
    block.fill(0x21);
    kestrel->SetProgram(4, block);
    EXPECT_EQ(comm->SendData(output.Get(), Signed(SimulatedKestrel::ProgramRequest(4))), 9);
    ASSERT_TRUE(client->WaitFor(1));
    const MidiBytes reply = client->Messages().at(0);
    ASSERT_EQ(reply.size(), SimulatedKestrel::kReplyBytes);
    // The program block starts at byte 8 of the reply. The size was asserted first, so the
    // compared range exists.
    EXPECT_TRUE(std::equal(block.begin(), block.end(), reply.begin() + 8));

    EXPECT_EQ(comm->SendData(output.Get(), Signed(SimulatedKestrel::ProgramDump(1, block))), 173);
    ASSERT_TRUE(loopback->WaitIdle());
    EXPECT_EQ(kestrel->GetProgram(1), block);
}

// Unplugging makes sends and new opens fail, but the port objects in their holders' hands stay.
// Opening by name once the device is back revives that same object, so a holder need not exchange
// its pointer.
TEST_F(MidiPorts, an_unplugged_device_is_reopened_when_it_comes_back)
{
    const auto kestrel = SimulatedKestrel::Create(loopback);
    kestrel->Plug();
    Listen();
    RCPtr<LMidiCapturePort> held;
    RCPtr<LMidiRenderPort> output;
    ASSERT_EQ(comm->OpenCapturePort(String(L"Kestrel II"), held), S_OK);
    ASSERT_EQ(comm->OpenRenderPort(String(L"Kestrel II"), output), S_OK);

    kestrel->Unplug();
    EXPECT_EQ(comm->SendData(output.Get(), Signed({0xF8})), E_FAIL);
    RCPtr<LMidiCapturePort> probe;
    EXPECT_EQ(comm->OpenCapturePort(String(L"Kestrel II"), probe), E_FAIL);
    EXPECT_EQ(probe, nullptr);
    EXPECT_EQ(Comm().GetCapturePortCount(), 1u) << "held ports stay listed";

    kestrel->Plug();
    ASSERT_EQ(comm->OpenCapturePort(String(L"Kestrel II"), probe), S_OK);
    EXPECT_EQ(probe.Get(), held.Get()) << "the held port itself is opened again";
    ASSERT_EQ(comm->OpenRenderPort(String(L"Kestrel II"), output), S_OK);
    EXPECT_EQ(comm->SendData(output.Get(), Signed(SimulatedKestrel::ProgramRequest(0))), 9);
    // The request went out through the reopened output and its answer comes in through the
    // reopened input, so this one wait covers both directions.
    ASSERT_TRUE(client->WaitFor(1));
    EXPECT_EQ(client->Messages().at(0).size(), SimulatedKestrel::kReplyBytes);
}

// An input that opens but will not start.
struct StubbornService : Platform::IMidiService
{
    struct Input : Platform::IMidiInput
    {
        // The failing step comes after a successful OpenInput, so the port service already has an
        // open input on its hands that it must give up again.
        Platform::MidiStatus Start() override { return Platform::MidiStatus::Failed; }
        Platform::MidiStatus Stop() override { return Platform::MidiStatus::Ok; }
        Platform::MidiStatus Reset() override { return Platform::MidiStatus::Ok; }
        void Close() override {}
        bool IsPresent() const override { return true; }
    };
    std::vector<std::string> ListDevices(Platform::MidiDirection) override { return {"Kestrel II"}; }
    Platform::MidiStatus OpenInput(std::size_t, Platform::IMidiInputSink&,
                                   std::unique_ptr<Platform::IMidiInput>& input) override
    {
        input = std::make_unique<Input>();
        return Platform::MidiStatus::Ok;
    }
    // Outputs fail one step earlier, at the open itself.
    Platform::MidiStatus OpenOutput(std::size_t, std::unique_ptr<Platform::IMidiOutput>&) override
    {
        return Platform::MidiStatus::Failed;
    }
};

// Covers a failure between opening the device and having a usable port: the call returns E_FAIL,
// the caller gets no port and the count stays at zero. It needs a service of its own, hence no
// fixture with a loopback.
TEST(MidiPortsFailing, an_input_that_will_not_start_leaves_no_entry_behind)
{
    const auto comm = LMidiCommInterface::New(std::make_shared<StubbornService>());
    RCPtr<LMidiCapturePort> port;
    EXPECT_EQ(comm->OpenCapturePort(String(L"Kestrel II"), port), E_FAIL);
    EXPECT_EQ(port, nullptr);
    EXPECT_EQ(dynamic_cast<LMidiComm&>(*comm).GetCapturePortCount(), 0u);
    RCPtr<LMidiRenderPort> output;
    EXPECT_EQ(comm->OpenRenderPort(String(L"Kestrel II"), output), E_FAIL);
    EXPECT_EQ(dynamic_cast<LMidiComm&>(*comm).GetRenderPortCount(), 0u);
}

} // namespace
