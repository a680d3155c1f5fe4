/*
 * Exercises the MIDI manager, which moves whole programs between the editor's model and a
 * simulated controller, and the checker that polls for devices. A read sends a request; the reply
 * is captured, handed over on the port service's delivery worker and written into the model. Many
 * cases disturb that path with a fault and then check both the returned code and the model, which
 * must be untouched or complete. Timings, MIDI service and engine are process-wide, so the fixture
 * installs them before a manager is made. Status reports wait in the default centre until the test
 * calls Process.
 */
#include "../ProgramBlockSupport.h"

#include "device/ApplicationEngine.h"
#include "device/MidiManager.h"
#include "device/ProgramLayout.h"
#include "framework/core/NotificationCenter.h"
#include "platform/DebugOutput.h"
#include "platform/testing/CapturingDebugOutput.h"
#include "platform/testing/SimulatedKestrel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <numeric>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace VX;
using Platform::Testing::MidiBytes;
using Platform::Testing::MidiLoopback;
using Platform::Testing::SimulatedKestrel;
using Fault = SimulatedKestrel::Fault;
using Block = SimulatedKestrel::Program;

constexpr std::uint32_t kBoundMs = 5000; // for waits that end long before unless something is broken

using ProgramBlockTest::ModelBlock;
using ProgramBlockTest::Pattern;
using ProgramBlockTest::SetModelBlock;
using ProgramBlockTest::SetValue;

// Records the connection-status notifications the default centre delivers.
class StatusListener : public LNotificationClient
{
public:
    // The defaulted comparison goes by notification name, then device, then flag; Sorted and the
    // min and max in the cases rely on that order.
    struct Change
    {
        std::wstring notification;
        std::wstring device;
        std::int32_t disconnected;
        auto operator<=>(const Change&) const = default;
    };

    // Registers for both directions. Deliveries then happen inside Process, which the cases call
    // on the test thread, so changes needs no lock.
    void Listen()
    {
        const auto& centre = LNotificationCenterManager::GetDefaultCenter();
        RegisterNotification(centre, NID_MIDI_INPUT_DEVICE_CONNECTION_STATUS_CHANGED);
        RegisterNotification(centre, NID_MIDI_OUTPUT_DEVICE_CONNECTION_STATUS_CHANGED);
    }
    VXRESULT OnNotification(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>& notification) override
    {
        // A notification with another payload is skipped. The texts are copied into strings, so a
        // record does not depend on the payload staying alive.
        if (const auto payload = notification->GetPayloadAs<LMidiDeviceConnectionStatusChangedNotification>())
            changes.push_back({notification->GetIdentifier(), payload->deviceName.GetText(), payload->disconnected});
        return S_OK;
    }

    // In the order of the notification names, so that the two directions compare as a set.
    std::vector<Change> Sorted() const
    {
        // Sorts a copy, so that changes keeps the order of arrival for the cases that check it.
        std::vector<Change> sorted = changes;
        std::sort(sorted.begin(), sorted.end());
        return sorted;
    }

    std::vector<Change> changes;
};

// Counts the captured messages the port service delivers; registered before the manager's
// handler, it is served after it.
class DeliveryLatch : public LNotificationClient
{
public:
    // Counts without looking at the content. Once the count is reached, the manager's handler has
    // already had its turn with that many messages.
    VXRESULT OnNotification(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&) override
    {
        std::lock_guard lock(m_mutex);
        ++m_count;
        m_changed.notify_all();
        return S_OK;
    }
    // With count 0 this is true at once, which the faults that bring no reply rely on.
    bool WaitFor(std::size_t count)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::milliseconds(kBoundMs), [&] { return m_count >= count; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::size_t m_count = 0;
};

// Holds the controller, engine and listener of a case. The manager starts out null and each case
// makes it when the device is in the wanted state, because a new manager tries to connect at once.
class MidiExchange : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The second value is how long a read waits for its reply, in milliseconds.
        LMidiManager::SetTimings({5, kBoundMs});
        LMidiCommInterface::SetSendTimeout(kBoundMs);
        // Has to happen before a manager is made, as LMidiManager::New is not told which service
        // to use.
        Platform::SetMidiService(loopback);
        kestrel->Plug();
        engine->Initialize(0);
        SetApplicationEngine(engine);
        // Drops what setting up the engine may have queued, so that counts taken from the centre
        // start at zero.
        Centre()->Clear();
    }
    void TearDown() override
    {
        // The manager goes first, while the service and the engine it works with are still
        // installed.
        manager = nullptr;
        listener->UnregisterAll();
        Centre()->Clear();
        SetApplicationEngine(nullptr);
        Platform::SetMidiService(nullptr);
        LMidiManager::SetTimings({});
        LMidiCommInterface::SetSendTimeout(10000);
    }

    // For the cases that wait for a reply that never comes. Sends keep their long bound: on a
    // loaded machine a short one fails sends that are merely slow.
    static void ShortWaits() { LMidiManager::SetTimings({5, 40, 10}); }
    // Brings back the long reply wait for a read that is expected to succeed after ShortWaits was
    // used.
    static void LongWaits() { LMidiManager::SetTimings({5, kBoundMs, 10}); }
    // A fresh manager, polling, whose first check found nothing to report.
    void StartPollingAndReportNothing()
    {
        manager = LMidiManager::New();
        // Read before resuming, so that the wait also notices a pass that has ended before the
        // wait begins.
        const std::uint32_t passes = manager->GetCheckingPassCount();
        ASSERT_EQ(manager->ResumeStatusChecker(), 0);
        ASSERT_TRUE(manager->WaitForCheckingPasses(passes, kBoundMs));
        Centre()->Process(false);
        EXPECT_TRUE(listener->changes.empty());
    }
    // A fresh manager over a controller whose slot 1 holds content.
    void FreshManagerOverSlot1(const Block& content)
    {
        kestrel->SetProgram(1, content);
        // Released before the next one is made, so that nothing the old manager knew about replies
        // still owed carries over.
        manager = nullptr;
        Connect();
    }
    // A fresh manager whose read of slot 1 (holding content) timed out; its answer still comes.
    void ReadOfSlot1TimedOut(const Block& content)
    {
        FreshManagerOverSlot1(content);
        // The device keeps its answer back until a later request, so this read ends in -3 and one
        // answer is still owed when the fault is cleared. The short waits stay in force for the
        // caller.
        kestrel->SetFault(Fault::LateReply);
        ShortWaits();
        EXPECT_EQ(manager->GetPresetFromMidiDevice(1), -3);
        kestrel->SetFault(Fault::None);
    }
    // For the cases that wait for a send the device never takes.
    static void ShortSends() { LMidiCommInterface::SetSendTimeout(40); }
    static RCPtr<LNotificationCenter> Centre() { return LNotificationCenterManager::GetDefaultCenter(); }
    // What the controller received since the last call.
    std::vector<MidiBytes> Received()
    {
        // Waits for the loopback first, so that bytes still on their way count in this call and
        // not in the next.
        EXPECT_TRUE(loopback->WaitIdle());
        std::vector<MidiBytes> all = kestrel->GetReceived();
        // The controller's list grows over the whole case and m_seen marks what was returned
        // before. With three entries and m_seen at 2, only the third is returned and m_seen
        // becomes 3.
        std::vector<MidiBytes> fresh(all.begin() + static_cast<std::ptrdiff_t>(m_seen), all.end());
        m_seen = all.size();
        return fresh;
    }
    void Connect()
    {
        // Creating the manager already opens the ports, so there is no separate connecting step.
        manager = LMidiManager::New();
        ASSERT_TRUE(manager->IsDeviceConnected());
    }
    // Hands on the notifications posted meanwhile until there are count of them, as the
    // application's idle processing does; false when they did not come in time.
    bool DeliverUntil(std::size_t count)
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBoundMs);
        for (;;)
        {
            // Process runs before the count and the clock are looked at, so notifications already
            // posted are counted even when the time is up.
            Centre()->Process(false);
            if (listener->changes.size() >= count)
                return true;
            if (std::chrono::steady_clock::now() >= limit)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Lets one polling pass look at the devices afresh and hands on what it reported, as the
    // application's idle processing does.
    void PollOnce()
    {
        // Paused, nothing checks: the pass resuming runs looks after the change.
        ASSERT_FALSE(manager->IsPolling());
        const std::uint32_t passes = manager->GetCheckingPassCount();
        ASSERT_EQ(manager->ResumeStatusChecker(), 0);
        ASSERT_TRUE(manager->WaitForCheckingPasses(passes, kBoundMs));
        // Paused before Process, so no further pass adds to what is handed on, and the manager is
        // left paused as the next PollOnce demands.
        ASSERT_EQ(manager->PauseStatusChecker(), 0);
        Centre()->Process(false);
    }

    std::shared_ptr<MidiLoopback> loopback = MidiLoopback::Create();
    // Built over loopback, so it has to be declared after it.
    std::shared_ptr<SimulatedKestrel> kestrel = SimulatedKestrel::Create(loopback);
    RCPtr<LPresetEditorAppEngine> engine = LPresetEditorAppEngine::New();
    RCPtr<LMidiManager> manager;
    RCPtr<StatusListener> listener = RCPtr<StatusListener>::New();

private:
    // How many entries of the controller's list Received has returned so far.
    std::size_t m_seen = 0;
};

// A round trip through slot 1: the model is sent, overwritten with another pattern and read back.
// Looking at the traffic after each half shows exactly one dump and then exactly one request.
TEST_F(MidiExchange, a_program_sent_and_read_back_comes_back_exactly)
{
    Connect();
    const Block sent = Pattern(1);
    SetModelBlock(*engine, sent);
    EXPECT_EQ(manager->SendPresetToDevice(1), 173);
    EXPECT_EQ(kestrel->GetProgram(1), sent);
    EXPECT_EQ(Received(), (std::vector<MidiBytes>{SimulatedKestrel::ProgramDump(1, sent)}));

    SetModelBlock(*engine, Pattern(2));
    // Without a real difference here the last comparison would hold even if the read wrote
    // nothing.
    ASSERT_NE(ModelBlock(*engine), sent);
    EXPECT_EQ(manager->GetPresetFromMidiDevice(1), 0);
    EXPECT_EQ(ModelBlock(*engine), sent);
    EXPECT_EQ(Received(), (std::vector<MidiBytes>{SimulatedKestrel::ProgramRequest(1)}));
}

// Slot 0 holds pattern 10, slot 1 pattern 11 and so on, so a read that fetched the wrong slot
// would not match.
TEST_F(MidiExchange, reads_the_working_program_and_every_slot)
{
    for (std::uint8_t program = 0; program < SimulatedKestrel::kProgramCount; ++program)
        kestrel->SetProgram(program, Pattern(static_cast<std::uint8_t>(10 + program)));
    Connect();
    for (std::uint8_t program = 0; program < SimulatedKestrel::kProgramCount; ++program)
    {
        SCOPED_TRACE(program);
        EXPECT_EQ(manager->GetPresetFromMidiDevice(program), 0);
        EXPECT_EQ(ModelBlock(*engine), Pattern(static_cast<std::uint8_t>(10 + program)));
    }
}

// The expected count is worked out from the layout: one for each parameter whose bytes differ
// between the model and the new program. Reading the same program a second time must queue
// nothing.
TEST_F(MidiExchange, a_read_queues_one_change_for_each_value_that_differs)
{
    Connect();
    const Block before = ModelBlock(*engine);
    kestrel->SetProgram(0, Pattern(3));
    std::size_t differing = 0;
    // The negated result adds 1 for a parameter with at least one differing byte, however many
    // bytes it has.
    for (const ProgramParamInfo& info : ProgramLayout::All())
        differing += !std::equal(before.begin() + info.blockOffset, before.begin() + info.blockOffset + info.length,
                                 Pattern(3).begin() + info.blockOffset);
    // With only a few differences the count below would prove little.
    ASSERT_GT(differing, 80u);
    ASSERT_EQ(manager->GetPresetFromMidiDevice(0), 0);
    EXPECT_EQ(Centre()->GetCount(), differing);
    Centre()->Clear();
    ASSERT_EQ(manager->GetPresetFromMidiDevice(0), 0);
    EXPECT_EQ(Centre()->GetCount(), 0u) << "an unchanged program changes nothing";
}

// Each of these faults must end in -3 with the model as it was. A reply of the wrong length or
// with the wrong command still passes through the port service, so the replies column expects it
// to be delivered although the manager does not take it.
TEST_F(MidiExchange, a_failed_read_leaves_the_model_as_it_was)
{
    const struct
    {
        Fault fault;
        VXRESULT result;
        std::size_t replies; // that reach the port service
    } cases[] = {
        {Fault::NoReply, -3, 0},      {Fault::ShortReply, -3, 1}, {Fault::LongReply, -3, 1},
        {Fault::WrongCommand, -3, 1}, {Fault::HeldReply, -3, 1},  {Fault::Vanish, -3, 0},
    };
    ShortWaits();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.fault));
        kestrel->SetFault(Fault::None);
        // Vanish leaves the controller unplugged, so a row plugs it in again and does not depend
        // on the order of the table.
        kestrel->Plug();
        kestrel->SetProgram(2, Pattern(4));
        manager = nullptr;
        Connect();
        // The fault's number is added to 20, which gives each row its own model content, so a
        // leftover from the row before cannot pass for an untouched model.
        const Block before = Pattern(static_cast<std::uint8_t>(20 + static_cast<int>(c.fault)));
        SetModelBlock(*engine, before);
        const RCPtr<DeliveryLatch> latch = RCPtr<DeliveryLatch>::New();
        // The manager adds its reply handler during the read, after this registration, so the
        // newest-first order serves the latch second.
        ASSERT_NE(latch->RegisterNotification(manager->GetMidiComm(), NID_MIDI_DATA_CAPTURED), nullptr);
        kestrel->SetFault(c.fault);
        EXPECT_EQ(manager->GetPresetFromMidiDevice(2), c.result);
        if (c.fault == Fault::HeldReply) // too late: nobody waits for it any more
        {
            ASSERT_TRUE(kestrel->ReleaseHeldReply());
        }
        // Makes sure the model is compared after the reply was dealt with and not before.
        EXPECT_TRUE(latch->WaitFor(c.replies));
        EXPECT_EQ(ModelBlock(*engine), before);
        latch->UnregisterAll();
    }
}

// Two outcomes are allowed. Either the answer beats the send's time-out and the whole of pattern
// 13 is written, or the send fails first with -1 and the model keeps pattern 14. A mixture of the
// two blocks is what the case rules out.
TEST_F(MidiExchange, a_request_whose_send_fails_writes_all_or_nothing)
{
    Connect();
    kestrel->SetProgram(0, Pattern(13));
    SetModelBlock(*engine, Pattern(14));
    // The device answers the request it never reports as taken; whether the answer beats the
    // send's time-out is up to the threads.
    ShortWaits();
    ShortSends();
    kestrel->SetFault(Fault::NeverComplete);
    const VXRESULT result = manager->GetPresetFromMidiDevice(0);
    ASSERT_TRUE(result == 0 || result == -1) << result;
    EXPECT_EQ(ModelBlock(*engine), result == 0 ? Pattern(13) : Pattern(14));
}

// Joining the pieces is the port service's work, so the manager still sees a single reply.
TEST_F(MidiExchange, a_reply_in_pieces_is_taken)
{
    Connect();
    kestrel->SetProgram(3, Pattern(5));
    kestrel->SetFault(Fault::SplitReply, 17);
    EXPECT_EQ(manager->GetPresetFromMidiDevice(3), 0);
    EXPECT_EQ(ModelBlock(*engine), Pattern(5));
}

// Slots 1 to 3 hold patterns 31 to 33. The answer to slot 1 arrives while the read of slot 2 is
// waiting and has to be passed over. Reading slot 3 as well shows that the answers have not
// slipped by one.
TEST_F(MidiExchange, the_answer_to_a_read_that_timed_out_is_not_taken_by_the_next_read)
{
    for (std::uint8_t program = 1; program <= 3; ++program)
        kestrel->SetProgram(program, Pattern(static_cast<std::uint8_t>(30 + program)));
    Connect();
    SetModelBlock(*engine, Pattern(30));
    // The answer to slot 1 comes only once the request for slot 2 went out, just ahead of its own.
    kestrel->SetFault(Fault::LateReply);
    ShortWaits();
    EXPECT_EQ(manager->GetPresetFromMidiDevice(1), -3);
    EXPECT_EQ(ModelBlock(*engine), Pattern(30));
    kestrel->SetFault(Fault::None);
    // The next read may have to wait past the old answer for its own, so it gets the long wait.
    LongWaits();
    for (std::uint8_t program = 2; program <= 3; ++program)
    {
        SCOPED_TRACE(program);
        EXPECT_EQ(manager->GetPresetFromMidiDevice(program), 0);
        EXPECT_EQ(ModelBlock(*engine), Pattern(static_cast<std::uint8_t>(30 + program)));
    }
}

// Each case runs many times with a fresh manager: the threads interleave differently each time,
// and a read that succeeds must hold its own request's program every time.
constexpr int kRounds = 20;

// Two reads in a row time out, so two answers may still be on their way when slot 3 is asked for.
// The read has to give pattern 63 and neither 61 nor 62.
TEST_F(MidiExchange, after_two_late_reads_the_next_read_does_not_take_the_second_ones_answer)
{
    auto output = std::make_shared<Platform::Testing::CapturingDebugOutput>();
    // The debug output is process-wide, so it is installed for the whole loop and taken away again
    // afterwards.
    Platform::SetDebugOutput(output);
    for (int round = 0; round < kRounds; ++round)
    {
        SCOPED_TRACE(round);
        for (std::uint8_t program = 1; program <= 3; ++program)
            kestrel->SetProgram(program, Pattern(static_cast<std::uint8_t>(60 + program)));
        manager = nullptr;
        Connect();
        SetModelBlock(*engine, Pattern(60));
        kestrel->SetFault(Fault::LateReply);
        ShortWaits();
        EXPECT_EQ(manager->GetPresetFromMidiDevice(1), -3);
        EXPECT_EQ(manager->GetPresetFromMidiDevice(2), -3);
        EXPECT_EQ(ModelBlock(*engine), Pattern(60));
        kestrel->SetFault(Fault::None);
        LongWaits();
        EXPECT_EQ(manager->GetPresetFromMidiDevice(3), 0);
        EXPECT_EQ(ModelBlock(*engine), Pattern(63));
        // Lets late answers drain before the next round sets new programs and replaces the
        // manager.
        ASSERT_TRUE(loopback->WaitIdle());
    }
    const auto pieces = output->DebuggerPieces();
    Platform::SetDebugOutput(nullptr);
    // The text is looked for over all rounds together, so a single round in which the reply for
    // program 2 was turned away is enough.
    EXPECT_NE(std::find(pieces.begin(), pieces.end(),
                        "MIDI manager: a reply for program 2 was not taken for program 3: it may answer an earlier "
                        "request that timed out\n"),
              pieces.end());
}

// The late answer and the fresh one carry the same slot number, so the number cannot tell them
// apart. The contents can: 70 would be the late answer, 72 would mean that nothing was written,
// and 71 is what was sent in between.
TEST_F(MidiExchange, a_late_answer_from_before_a_send_is_not_taken_for_the_same_slot_after_it)
{
    for (int round = 0; round < kRounds; ++round)
    {
        SCOPED_TRACE(round);
        ReadOfSlot1TimedOut(Pattern(70));
        SetModelBlock(*engine, Pattern(71));
        EXPECT_EQ(manager->SendPresetToDevice(1), 173);
        SetModelBlock(*engine, Pattern(72));
        // The helper left the short waits on, and this read has to succeed.
        LongWaits();
        EXPECT_EQ(manager->GetPresetFromMidiDevice(1), 0);
        EXPECT_EQ(ModelBlock(*engine), Pattern(71)) << "the content sent, not the late answer from before";
        ASSERT_TRUE(loopback->WaitIdle());
    }
}

// The device answers a request twice. The first read takes pattern 80; its second copy may come in
// while the next read of the same slot is waiting, and must not be taken in place of pattern 81.
TEST_F(MidiExchange, the_second_copy_of_an_answer_is_not_taken_after_the_slot_changed)
{
    for (int round = 0; round < 2 * kRounds; ++round)
    {
        SCOPED_TRACE(round);
        // The round before left the fault on, so it is cleared before the manager is replaced.
        kestrel->SetFault(Fault::None);
        FreshManagerOverSlot1(Pattern(80));
        kestrel->SetFault(Fault::DuplicateReply);
        EXPECT_EQ(manager->GetPresetFromMidiDevice(1), 0);
        EXPECT_EQ(ModelBlock(*engine), Pattern(80));
        kestrel->SetProgram(1, Pattern(81));
        EXPECT_EQ(manager->GetPresetFromMidiDevice(1), 0);
        EXPECT_EQ(ModelBlock(*engine), Pattern(81));
        ASSERT_TRUE(loopback->WaitIdle());
    }
}

// Here the late answer arrives while no read is under way. The manager puts it down and counts it,
// after which it is no longer owed, and the next read of the slot may take its own answer straight
// away.
TEST_F(MidiExchange, a_late_answer_put_down_between_reads_no_longer_fails_the_next_read_of_its_slot)
{
    for (int round = 0; round < kRounds; ++round)
    {
        SCOPED_TRACE(round);
        kestrel->SetFault(Fault::None);
        FreshManagerOverSlot1(Pattern(100));
        SetModelBlock(*engine, Pattern(101));
        kestrel->SetFault(Fault::HeldReply);
        ShortWaits();
        // Taken before the read, so that the later wait ends only when the count has risen.
        // Waiting for the loopback alone would not show that the manager has seen the answer.
        const std::uint64_t putDown = manager->GetPutDownReplyCount();
        EXPECT_EQ(manager->GetPresetFromMidiDevice(1), -3);
        ASSERT_TRUE(kestrel->ReleaseHeldReply());
        ASSERT_TRUE(manager->WaitForPutDownReplies(putDown, kBoundMs)) << "the late answer was not put down";
        EXPECT_EQ(ModelBlock(*engine), Pattern(101));
        // A new content tells the fresh answer from the late one.
        kestrel->SetFault(Fault::None);
        kestrel->SetProgram(1, Pattern(102));
        LongWaits();
        EXPECT_EQ(manager->GetPresetFromMidiDevice(1), 0);
        EXPECT_EQ(ModelBlock(*engine), Pattern(102));
        ASSERT_TRUE(loopback->WaitIdle());
    }
}

// The controller disappears during a read, so the answer to that read will not come. The next read
// must not go on treating it as owed, whether a poll noticed the gap or the controller was back
// before one looked.
TEST_F(MidiExchange, after_a_read_cut_off_by_an_unplug_the_controller_plugged_back_answers_the_next_read)
{
    const struct
    {
        const char* what;
        bool pollSawItGone; // else it came back before a poll looked, and the ports reopened in place
    } cases[] = {{"a poll saw it gone", true}, {"back before a poll looked", false}};
    for (const auto& c : cases)
    {
        for (int round = 0; round < kRounds; ++round)
        {
            SCOPED_TRACE(c.what);
            SCOPED_TRACE(round);
            kestrel->SetFault(Fault::None);
            kestrel->Plug();
            FreshManagerOverSlot1(Pattern(110));
            SetModelBlock(*engine, Pattern(111));
            kestrel->SetFault(Fault::Vanish);
            ShortWaits();
            EXPECT_EQ(manager->GetPresetFromMidiDevice(1), -3);
            // The loopback has to settle before the plug state is asked for.
            ASSERT_TRUE(loopback->WaitIdle());
            ASSERT_FALSE(kestrel->IsPlugged());
            kestrel->SetFault(Fault::None);
            if (c.pollSawItGone)
            {
                PollOnce();
                ASSERT_FALSE(manager->IsDeviceConnected());
            }
            kestrel->Plug();
            PollOnce();
            ASSERT_TRUE(manager->IsDeviceConnected());
            LongWaits();
            EXPECT_EQ(manager->GetPresetFromMidiDevice(1), 0);
            // The slot still holds 110 while the model was set to 111, so a match means that the
            // read really wrote.
            EXPECT_EQ(ModelBlock(*engine), Pattern(110));
        }
    }
}

// Closing and reopening the ports does not settle what the controller still owes. The late answer
// holds pattern 120, the slot now 121 and the model 122, so the result tells which one was
// written.
TEST_F(MidiExchange, ports_reopened_while_the_controller_stayed_still_keep_a_late_answer_out)
{
    for (int round = 0; round < kRounds; ++round)
    {
        SCOPED_TRACE(round);
        ReadOfSlot1TimedOut(Pattern(120));
        kestrel->SetProgram(1, Pattern(121));
        // As a status change of another device does: the controller's answer is still owed.
        EXPECT_EQ(manager->DisconnectDevice(), 0);
        EXPECT_EQ(manager->ConnectToDevice(), 0);
        SetModelBlock(*engine, Pattern(122));
        LongWaits();
        EXPECT_EQ(manager->GetPresetFromMidiDevice(1), 0);
        EXPECT_EQ(ModelBlock(*engine), Pattern(121)) << "the fresh answer, not the late one from before";
        ASSERT_TRUE(loopback->WaitIdle());
    }
}

// Holds the port service's delivery worker on the first message it is served, until opened.
class DeliveryGate : public LNotificationClient
{
public:
    VXRESULT OnNotification(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&) override
    {
        // exchange gives back the former value, so only the first notification waits here and
        // later ones pass. The wait is bounded and its result ignored: a gate that nobody opens
        // delays the worker but does not hang it.
        if (!m_held.exchange(true))
            (void)m_open.Wait(kBoundMs);
        return S_OK;
    }
    void Open() { m_open.Set(); }

private:
    std::atomic<bool> m_held{false};
    TrafficLight m_open;
};

// The copy is captured before the request for slot 2 goes out but handed to the manager after it.
// The manager therefore cannot go by the order in which replies are handed over; what matters is
// when a reply was captured.
TEST_F(MidiExchange, a_copy_of_an_answer_captured_before_the_next_request_went_out_is_not_its_answer)
{
    kestrel->SetProgram(1, Pattern(41));
    kestrel->SetProgram(2, Pattern(42));
    Connect();
    kestrel->SetFault(Fault::DuplicateReply);
    // Served after the manager: the first answer is written, then the worker stops, so the copy
    // is captured but reaches the manager only once the request for slot 2 went out.
    const RCPtr<DeliveryGate> gate = RCPtr<DeliveryGate>::New();
    ASSERT_NE(gate->RegisterNotification(manager->GetMidiComm(), NID_MIDI_DATA_CAPTURED), nullptr);
    EXPECT_EQ(manager->GetPresetFromMidiDevice(1), 0);
    EXPECT_EQ(ModelBlock(*engine), Pattern(41));
    // The copy has to be captured before the next request is made, or the case would not reach the
    // order it is about.
    ASSERT_TRUE(loopback->WaitIdle());
    // Runs when the controller gets the next request, which is the earliest moment at which the
    // worker may go on.
    kestrel->SetRequestObserver([&](std::uint8_t) { gate->Open(); });
    EXPECT_EQ(manager->GetPresetFromMidiDevice(2), 0);
    EXPECT_EQ(ModelBlock(*engine), Pattern(42));
    // The observer refers to the local gate, so it is removed while the gate still exists.
    kestrel->SetRequestObserver(nullptr);
    // Opened once more, so that the worker is let go even if no request reached the observer.
    gate->Open();
    gate->UnregisterAll();
}

// As long as no read has timed out, a reply is taken even if its program number does not match.
// After a time-out the number decides, because a late answer may be about. So the reply marked 0
// is taken for slot 2, then refused once with -3 after the lost reply, and taken again by the read
// that follows.
TEST_F(MidiExchange, the_program_number_a_device_answers_with_is_relied_on_only_after_a_time_out)
{
    // A device that puts 0 where the program number would be.
    MidiBytes reply = SimulatedKestrel::ProgramDump(0, Pattern(51));
    reply[4] = 0x03;
    kestrel->SetReplyBytes(reply);
    Connect();
    // Reads slot 2 with the given reply wait, so each step chooses between a wait that may run out
    // and one that should not.
    const auto read = [&](std::uint32_t waitMs) {
        LMidiManager::SetTimings({5, waitMs, 10});
        return manager->GetPresetFromMidiDevice(2);
    };
    SetModelBlock(*engine, Pattern(50));
    EXPECT_EQ(read(kBoundMs), 0);
    EXPECT_EQ(ModelBlock(*engine), Pattern(51));

    SetModelBlock(*engine, Pattern(50));
    kestrel->SetFault(Fault::NoReply);
    EXPECT_EQ(read(40), -3);
    kestrel->SetFault(Fault::None);
    EXPECT_EQ(read(40), -3) << "after a time-out, an answer for program 0 is not taken for 2";
    EXPECT_EQ(ModelBlock(*engine), Pattern(50));
    EXPECT_EQ(read(kBoundMs), 0) << "one read lost, not every read from now on";
    EXPECT_EQ(ModelBlock(*engine), Pattern(51));
}

// A program number has to lie between 0 and 127. Outside that range both directions return -1 and
// the controller receives nothing. 127 is in range, so its request does go out, and the read then
// ends in -3 like any other that gets no reply.
TEST_F(MidiExchange, program_numbers_outside_the_seven_bits_are_refused_unsent)
{
    Connect();
    for (std::int32_t program : {-1, 128, 0x1000})
    {
        EXPECT_EQ(manager->GetPresetFromMidiDevice(program), -1);
        EXPECT_EQ(manager->SendPresetToDevice(program), -1);
    }
    EXPECT_TRUE(Received().empty());
    ShortWaits();
    // In range but beyond the slots: sent as given; this controller does not answer.
    EXPECT_EQ(manager->GetPresetFromMidiDevice(127), -3);
    EXPECT_EQ(Received(), (std::vector<MidiBytes>{SimulatedKestrel::ProgramRequest(127)}));
}

// The controller is gone before the manager is made, so there are no ports to use. Both calls have
// to return -1 straight away instead of waiting for a reply that cannot come.
TEST_F(MidiExchange, disconnected_reads_and_sends_answer_at_once_and_send_nothing)
{
    kestrel->Unplug();
    manager = LMidiManager::New();
    EXPECT_FALSE(manager->IsDeviceConnected());
    EXPECT_EQ(manager->GetPresetFromMidiDevice(0), -1);
    EXPECT_EQ(manager->SendPresetToDevice(0), -1);
    EXPECT_EQ(manager->IsDeviceAvailable(L"Kestrel II"), -1);
    EXPECT_TRUE(manager->GetInputPortName().IsEmpty());
}

// The two directions are opened independently. With the output alone the manager does not count as
// connected, yet a send returns 173 while a read returns -1. With the input alone the send is
// refused as well.
TEST_F(MidiExchange, a_send_needs_only_the_output_port_and_a_read_needs_both)
{
    kestrel->Unplug();
    // A bare output under the controller's name; the simulated controller itself stays unplugged.
    const auto output = loopback->PlugOutput("Kestrel II");
    manager = LMidiManager::New();
    EXPECT_FALSE(manager->IsDeviceConnected());
    EXPECT_EQ(manager->ConnectToDevice(), E_FAIL);
    EXPECT_EQ(manager->SendPresetToDevice(0), 173);
    EXPECT_EQ(manager->GetPresetFromMidiDevice(0), -1);
    EXPECT_TRUE(loopback->WaitIdle());
    // One message is the program that was sent, so the refused read put no request on the wire.
    EXPECT_EQ(loopback->TakeReceived(output).size(), 1u);

    loopback->Unplug(output);
    loopback->PlugInput("Kestrel II");
    manager = LMidiManager::New();
    EXPECT_EQ(manager->SendPresetToDevice(0), -1);
}

// The send gives up after 40 ms with E_FAIL. Once the device takes messages again, the same
// manager and port have to carry a whole program.
TEST_F(MidiExchange, a_send_the_device_never_takes_fails_and_the_port_stays_usable)
{
    Connect();
    ShortWaits();
    ShortSends();
    kestrel->SetFault(Fault::NeverComplete);
    EXPECT_EQ(manager->SendPresetToDevice(1), E_FAIL);
    kestrel->SetFault(Fault::None);
    LMidiCommInterface::SetSendTimeout(kBoundMs);
    SetModelBlock(*engine, Pattern(7));
    EXPECT_EQ(manager->SendPresetToDevice(1), 173);
    EXPECT_EQ(kestrel->GetProgram(1), Pattern(7));
}

// A program goes out only when its values fit their places: plain bytes, as many as the place
// holds, none above 0x7F. Each row spoils one value and checks both the code and that nothing at
// all was sent, not even a partial program.
TEST_F(MidiExchange, a_value_that_does_not_fit_the_program_block_is_not_sent)
{
    Variant wide;
    wide.SetBytes("\x01\x02", 2);
    Variant high;
    high.SetBytes("\x80", 1);
    Variant number;
    number.SetInt32(1);
    Variant list;
    list.SetValues(&number, 1);
    const struct
    {
        const char* what;
        std::int32_t offset;
        Variant value;
        VXRESULT result;
    } cases[] = {
        {"two bytes for one", 0, wide, E_FAIL},
        {"a byte above 0x7F", 1, high, E_FAIL},
        {"not bytes", 2, number, E_FAIL},
        {"an array", 3, list, E_NOTIMPL},
    };
    Connect();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The whole model is set afresh for each row, so the row's own value is the only bad one.
        SetModelBlock(*engine, Pattern(8));
        SetValue(*engine, c.offset, c.value);
        EXPECT_EQ(manager->SendPresetToDevice(0), c.result);
        EXPECT_TRUE(Received().empty());
    }
    SetModelBlock(*engine, Pattern(8));
    // Takes one parameter off the range, so that the values no longer fill a program although each
    // of them is good.
    manager->SetParamModule({engine->GetRootModuleFirstParamID(), ProgramLayout::ParamCount - 1});
    EXPECT_EQ(manager->SendPresetToDevice(0), E_FAIL) << "one value short of a program";
    EXPECT_TRUE(Received().empty());
}

// 0xF0 and 0xF7 are added where they are absent, and the result is the length after framing:
// {0x10} returns 3 and {0x10, 0x20} returns 4. A lone end byte has no content and gives E_FAIL,
// while an empty message gives E_INVALIDARG.
TEST_F(MidiExchange, sysex_framing_adds_only_the_missing_ends)
{
    const struct
    {
        MidiBytes message;
        VXRESULT result;
        MidiBytes sent; // empty: nothing may be sent
    } cases[] = {
        {{0x10}, 3, {0xF0, 0x10, 0xF7}},
        {{0x10, 0x20}, 4, {0xF0, 0x10, 0x20, 0xF7}},
        {{0xF0, 0x10}, 3, {0xF0, 0x10, 0xF7}},
        {{0x10, 0xF7}, 3, {0xF0, 0x10, 0xF7}},
        {{0xF0, 0x10, 0xF7}, 3, {0xF0, 0x10, 0xF7}},
        {{0xF0}, E_FAIL, {}},
        {{0xF7}, E_FAIL, {}},
        {{}, E_INVALIDARG, {}},
    };
    Connect();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::PrintToString(c.message));
        Array<std::int8_t> message;
        for (std::uint8_t byte : c.message)
            message.Add(static_cast<std::int8_t>(byte));
        EXPECT_EQ(manager->SendSysEx(message, manager->GetOutputPort().Get()), c.result);
        // An empty entry in the table stands for no message at all, not for one message without
        // bytes.
        EXPECT_EQ(Received(), c.sent.empty() ? std::vector<MidiBytes>{} : std::vector<MidiBytes>{c.sent});
    }
    EXPECT_EQ(manager->SendSysEx(Array<std::int8_t>{0x10}, nullptr), -1);
}

// The inquiry is six bytes long and its result is that length. The case also covers the firmware
// check and the request for other parameters, both while connected and after disconnecting.
TEST_F(MidiExchange, the_device_inquiry_is_the_universal_identity_request_and_goes_unanswered)
{
    Connect();
    EXPECT_EQ(manager->SendDeviceInquiry(nullptr), E_FAIL);
    EXPECT_EQ(manager->SendDeviceInquiry(manager->GetOutputPort().Get()), 6);
    EXPECT_EQ(Received(), (std::vector<MidiBytes>{{0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7}}));
    // Nothing takes an identity reply, so the firmware is never found usable.
    ShortWaits();
    EXPECT_FALSE(manager->IsDeviceFirmwareVersionUseable());
    // One message went out, so the firmware check does ask the device before it answers no.
    EXPECT_EQ(Received().size(), 1u);
    // While connected this returns 0 without sending anything; after disconnecting it returns
    // E_FAIL.
    EXPECT_EQ(manager->RequestNonPresetParameterFromDevice(Array<std::int8_t>{0x01}), 0);
    EXPECT_TRUE(Received().empty());
    manager->DisconnectDevice();
    EXPECT_FALSE(manager->IsDeviceFirmwareVersionUseable());
    EXPECT_EQ(manager->RequestNonPresetParameterFromDevice(Array<std::int8_t>{0x01}), E_FAIL);
}

// The loopback as the port service sees it, counting the listings; it can keep its device
// changes to itself, as a service that hears of none does.
class CountingService : public Platform::IMidiService
{
public:
    CountingService(std::shared_ptr<MidiLoopback> loopback, bool tellsChanges)
        : m_loopback(std::move(loopback)), m_tellsChanges(tellsChanges)
    {
    }
    std::vector<std::string> ListDevices(Platform::MidiDirection direction) override
    {
        ++listings;
        return m_loopback->ListDevices(direction);
    }
    Platform::MidiStatus OpenInput(std::size_t index, Platform::IMidiInputSink& sink,
                                   std::unique_ptr<Platform::IMidiInput>& input) override
    {
        // Looked at on each open, so a test can let the device go while a manager is already
        // polling.
        return refuseOpens ? Platform::MidiStatus::Failed : m_loopback->OpenInput(index, sink, input);
    }
    Platform::MidiStatus OpenOutput(std::size_t index, std::unique_ptr<Platform::IMidiOutput>& output) override
    {
        return refuseOpens ? Platform::MidiStatus::Failed : m_loopback->OpenOutput(index, output);
    }
    std::optional<std::uint64_t> GetDeviceChangeCount() const override
    {
        // No value, rather than a fixed number, because an unchanging count would read as nothing
        // having changed.
        return m_tellsChanges ? m_loopback->GetDeviceChangeCount() : std::nullopt;
    }
    std::shared_ptr<void> WatchDeviceChanges(std::function<void()> changed) override
    {
        // A null watch means that no callback will come, which leaves the poller to look at
        // intervals.
        return m_tellsChanges ? m_loopback->WatchDeviceChanges(std::move(changed)) : nullptr;
    }

    // Atomic, because a poller may list devices on its own thread while the test reads the number.
    std::atomic<int> listings{0};
    // As a controller another program holds: listed, but its ports do not open.
    std::atomic<bool> refuseOpens{false};

private:
    std::shared_ptr<MidiLoopback> m_loopback;
    bool m_tellsChanges;
};

// Runs the same unplugging and plugging once with a service that announces changes and once with
// one that does not. Either way each change must bring one report for the input and one for the
// output, the manager must lose and regain its connection by itself, and a read must work at the
// end.
TEST_F(MidiExchange, unplugging_and_plugging_are_reported_in_order_and_disconnect_and_reconnect)
{
    const struct
    {
        const char* what;
        bool tellsChanges; // else the poller wakes every interval
    } cases[] = {{"the service tells of changes", true}, {"the service cannot tell", false}};
    listener->Listen();
    const std::wstring in = NID_MIDI_INPUT_DEVICE_CONNECTION_STATUS_CHANGED;
    const std::wstring out = NID_MIDI_OUTPUT_DEVICE_CONNECTION_STATUS_CHANGED;
    using Changes = std::vector<StatusListener::Change>;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        kestrel->Plug();
        listener->changes.clear();
        // Put in place before Connect, because the manager made there is the one that should work
        // with it.
        Platform::SetMidiService(std::make_shared<CountingService>(loopback, c.tellsChanges));
        Connect();
        ASSERT_EQ(manager->ResumeStatusChecker(), 0);
        EXPECT_EQ(manager->GetInputPortName(), String(L"Kestrel II"));

        // Once the pass that resuming asks for has run, nothing but the change itself sets a
        // check going when the service tells.
        const auto settle = [&] {
            // Paused first, because resuming a manager that already polls returns 1 and the check
            // below expects a real start.
            ASSERT_EQ(manager->PauseStatusChecker(), 0);
            const std::uint32_t passes = manager->GetCheckingPassCount();
            ASSERT_EQ(manager->ResumeStatusChecker(), 0);
            ASSERT_TRUE(manager->WaitForCheckingPasses(passes, kBoundMs));
        };
        settle();
        kestrel->Unplug();
        ASSERT_TRUE(DeliverUntil(2));
        // A pass under way when the cable moved may see one direction before the other.
        EXPECT_EQ(listener->Sorted(), (Changes{{in, L"Kestrel II", 1}, {out, L"Kestrel II", 1}}));
        EXPECT_FALSE(manager->IsDeviceConnected());
        EXPECT_TRUE(manager->GetInputPortName().IsEmpty());
        EXPECT_TRUE(manager->IsPolling());

        settle();
        kestrel->Plug();
        ASSERT_TRUE(DeliverUntil(4));
        // The first two entries are the reports of the unplugging, so the ones after them belong
        // to the plugging in.
        const Changes plugged(listener->changes.begin() + 2, listener->changes.end());
        // Either direction may be reported first, so min and max bring the pair into a fixed order
        // before comparing.
        EXPECT_EQ((Changes{std::min(plugged[0], plugged[1]), std::max(plugged[0], plugged[1])}),
                  (Changes{{in, L"Kestrel II", 0}, {out, L"Kestrel II", 0}}));
        EXPECT_TRUE(manager->IsDeviceConnected());
        kestrel->SetProgram(0, Pattern(9));
        EXPECT_EQ(manager->GetPresetFromMidiDevice(0), 0);
        EXPECT_EQ(ModelBlock(*engine), Pattern(9));
        Centre()->Process(false);
        EXPECT_EQ(listener->changes.size(), 4u) << "nothing more to report";
        // Let go inside the loop, before the next row replaces the service.
        manager = nullptr;
    }
}

// The input's change is handled before the output has come, as a controller's ports may appear
// one after the other.
TEST_F(MidiExchange, a_controller_whose_output_comes_after_its_input_is_connected_once_it_comes)
{
    listener->Listen();
    Connect();
    ASSERT_EQ(manager->ResumeStatusChecker(), 0);
    kestrel->Unplug();
    // These two reports are the losses of input and output; the counts of 3 and 4 below then stand
    // for the input and the output coming back.
    ASSERT_TRUE(DeliverUntil(2));
    ASSERT_FALSE(manager->IsDeviceConnected());

    loopback->PlugInput("Kestrel II");
    ASSERT_TRUE(DeliverUntil(3));
    EXPECT_FALSE(manager->IsDeviceConnected()) << "no output yet";
    // No peer stands behind this output, which is enough here because the case only connects and
    // does not exchange anything.
    loopback->PlugOutput("Kestrel II", nullptr);
    ASSERT_TRUE(DeliverUntil(4));
    EXPECT_TRUE(manager->IsDeviceConnected());
    EXPECT_EQ(manager->GetInputPortName(), String(L"Kestrel II"));
}

// The ports are listed but refuse to open, so the manager stays unconnected, and no device change
// will announce that they have become free. The poller therefore has to keep looking by time, even
// with a service that does tell of changes.
TEST_F(MidiExchange, a_controller_listed_but_not_opening_is_looked_for_again_while_no_device_changes)
{
    listener->Listen();
    const auto service = std::make_shared<CountingService>(loopback, true);
    service->refuseOpens = true;
    Platform::SetMidiService(service);
    // A fatal assertion inside the helper leaves only the helper; this wrapper makes it end the
    // case too.
    ASSERT_NO_FATAL_FAILURE(StartPollingAndReportNothing());
    // Let go by the other program: no device comes or goes, so only a timed check finds it.
    service->refuseOpens = false;
    ASSERT_TRUE(DeliverUntil(2));
    using Changes = std::vector<StatusListener::Change>;
    EXPECT_EQ(listener->Sorted(), (Changes{{NID_MIDI_INPUT_DEVICE_CONNECTION_STATUS_CHANGED, L"Kestrel II", 0},
                                           {NID_MIDI_OUTPUT_DEVICE_CONNECTION_STATUS_CHANGED, L"Kestrel II", 0}}));
}

// The first check takes the absence as its starting state. It is not a change, so nothing is
// reported.
TEST_F(MidiExchange, an_absent_controller_is_not_reported_until_it_comes)
{
    listener->Listen();
    kestrel->Unplug();
    ASSERT_NO_FATAL_FAILURE(StartPollingAndReportNothing());
    EXPECT_FALSE(manager->IsDeviceConnected());
}

// Both calls return 0 when they changed the state and 1 when it was already as asked. A new
// manager is not polling yet, hence the 1 from the first pause.
TEST_F(MidiExchange, pause_and_resume_answer_whether_anything_changed)
{
    Connect();
    EXPECT_EQ(manager->PauseStatusChecker(), 1);
    EXPECT_EQ(manager->ResumeStatusChecker(), 0);
    EXPECT_EQ(manager->ResumeStatusChecker(), 1);
    EXPECT_EQ(manager->PauseStatusChecker(), 0);
    EXPECT_EQ(manager->PauseStatusChecker(), 1);
    EXPECT_FALSE(manager->IsPolling());
}

// The pass count has to stand still once pause has returned. Calling DoWork directly stands in for
// a wake-up that comes too late, and even that must not run a check.
TEST_F(MidiExchange, no_check_runs_once_pause_has_returned)
{
    Connect();
    for (int round = 0; round < 30; ++round)
    {
        const std::uint32_t before = manager->GetCheckingPassCount();
        ASSERT_EQ(manager->ResumeStatusChecker(), 0);
        ASSERT_TRUE(manager->WaitForCheckingPasses(before, kBoundMs));
        ASSERT_EQ(manager->PauseStatusChecker(), 0);
        const std::uint32_t passes = manager->GetCheckingPassCount();
        RCPtr<LRefCountedObject> none;
        manager->DoWork(none); // a pass woken by a wait that began before the pause
        ASSERT_EQ(manager->GetCheckingPassCount(), passes);
    }
}

// An exchange stops the poller while it runs and has to start it again afterwards. That also holds
// for the second ConnectToDevice, which returns 1 because the manager is already connected.
TEST_F(MidiExchange, every_exchange_pauses_polling_and_resumes_it)
{
    Connect();
    ASSERT_EQ(manager->ResumeStatusChecker(), 0);
    EXPECT_EQ(manager->GetPresetFromMidiDevice(0), 0);
    EXPECT_TRUE(manager->IsPolling());
    EXPECT_EQ(manager->SendPresetToDevice(0), 173);
    EXPECT_TRUE(manager->IsPolling());
    EXPECT_EQ(manager->DisconnectDevice(), 0);
    EXPECT_EQ(manager->ConnectToDevice(), 0);
    EXPECT_EQ(manager->ConnectToDevice(), 1);
    EXPECT_TRUE(manager->IsPolling());
}

// Once the handler has begun to write, the caller has to wait for it to end even beyond its own
// time-out. Otherwise it would report -3 while the model was still changing. The engine forces
// this order by pausing in the first write for 40 ms longer than the wait.
TEST_F(MidiExchange, a_read_whose_writing_outlasts_the_wait_still_writes_every_value)
{
    // Holds the first write of a reply for longer than the caller's wait.
    class SlowEngine : public LPresetEditorAppEngine
    {
    public:
        VXRESULT SetParamValue(const ParamValue& record, const Variant& value) override
        {
            // Disarms itself on the first write, so one write of the reply is delayed and the
            // others run at full speed.
            if (armed.exchange(false))
            {
                started = true;
                std::mutex mutex;
                std::condition_variable never;
                std::unique_lock lock(mutex);
                // The predicate stays false, so a spurious wake-up does not cut the pause short.
                never.wait_for(lock, hold, [] { return false; });
            }
            return LPresetEditorAppEngine::SetParamValue(record, value);
        }
        std::chrono::milliseconds hold{0}; // set before arming
        std::atomic<bool> armed{false}, started{false};
    };
    const RCPtr<SlowEngine> slow(new SlowEngine);
    slow->Initialize(0);
    // Takes the place of the fixture's engine before the manager is made.
    SetApplicationEngine(RCPtr<LPresetEditorAppEngine>(slow));
    Connect();
    kestrel->SetProgram(0, Pattern(11));
    // The case needs the reply to reach the handler within the wait. When it comes later it
    // must write nothing, and a longer wait is tried.
    bool caught = false;
    // Tries waits of 5, 10, 20, 40 and 80 ms and stops after the first in which the handler began
    // to write.
    for (std::uint32_t waitMs = 5; waitMs <= 80 && !caught; waitMs *= 2)
    {
        SCOPED_TRACE(waitMs);
        // The model is filled before arming, so that a write of the test's own cannot use up the
        // single delay.
        SetModelBlock(*slow, Pattern(12));
        LMidiManager::SetTimings({5, waitMs, 10});
        slow->hold = std::chrono::milliseconds(waitMs + 40);
        slow->started = false;
        slow->armed = true;
        const VXRESULT result = manager->GetPresetFromMidiDevice(0);
        // When no reply came in time the delay is still pending; disarming keeps it from striking
        // a later write.
        slow->armed = false;
        caught = slow->started;
        // Result and model have to agree with whether writing began: 0 with the whole new program,
        // or -3 with the old one.
        EXPECT_EQ(result, caught ? 0 : -3);
        EXPECT_EQ(ModelBlock(*slow), caught ? Pattern(11) : Pattern(12));
    }
    EXPECT_TRUE(caught) << "no reply reached the handler within 80 ms";
}

// Registration of the reply handler fails on demand; beforeRemove runs once the wait is over
// and the handler is still registered.
class FailingManager : public LMidiManager
{
public:
    // The flags and hooks are set before Initialize. Running that outside the constructor also
    // lets virtual calls made from it reach this class, which calls from a base constructor would
    // not.
    static RCPtr<FailingManager> New(bool failAdd, bool failRemove, std::function<void()> beforeRemove = {},
                                     std::function<void()> beforeAdd = {})
    {
        RCPtr<FailingManager> manager(new FailingManager);
        manager->m_failAdd = failAdd;
        manager->m_failRemove = failRemove;
        manager->m_beforeRemove = std::move(beforeRemove);
        manager->m_beforeAdd = std::move(beforeAdd);
        manager->Initialize();
        return manager;
    }

protected:
    // The hook runs before the handler is registered. With m_failAdd set the base is not called,
    // so no handler is added.
    VXRESULT AddReplyHandler() override
    {
        if (m_beforeAdd)
            m_beforeAdd();
        return m_failAdd ? E_OUTOFMEMORY : LMidiManager::AddReplyHandler();
    }
    VXRESULT RemoveReplyHandler() override
    {
        if (m_beforeRemove)
            m_beforeRemove();
        // The base is called in either case and only its result is replaced, so a reported failure
        // does not by itself leave the handler registered.
        const VXRESULT result = LMidiManager::RemoveReplyHandler();
        return m_failRemove ? E_FAIL : result;
    }

private:
    bool m_failAdd = false;
    bool m_failRemove = false;
    std::function<void()> m_beforeRemove;
    std::function<void()> m_beforeAdd;
};

// The held reply is released from the removal hook, when the wait is over but the handler can
// still be served. The handler must then see that nobody waits any more: the read returns -3 and
// the model stays as it was.
TEST_F(MidiExchange, a_reply_that_reaches_the_handler_after_the_wait_ran_out_writes_nothing)
{
    ShortWaits();
    kestrel->SetProgram(0, Pattern(15));
    const Block before = Pattern(16);
    SetModelBlock(*engine, before);
    kestrel->SetFault(Fault::HeldReply);
    // Registered before the manager's handler, so served after it.
    const RCPtr<DeliveryLatch> latch = RCPtr<DeliveryLatch>::New();
    const RCPtr<FailingManager> late = FailingManager::New(false, false, [&] {
        ASSERT_TRUE(kestrel->ReleaseHeldReply());
        // Holds up the removal until the reply has passed the handler and then the latch; without
        // it the handler might be gone before the reply came.
        EXPECT_TRUE(latch->WaitFor(1));
    });
    ASSERT_TRUE(late->IsDeviceConnected());
    // The hook refers to latch, so the latch is created before the manager, but it can register
    // only once the manager has a port service.
    ASSERT_NE(latch->RegisterNotification(late->GetMidiComm(), NID_MIDI_DATA_CAPTURED), nullptr);
    EXPECT_EQ(late->GetPresetFromMidiDevice(0), -3);
    EXPECT_EQ(ModelBlock(*engine), before);
    latch->UnregisterAll();
}

// The second copy of an answer is held on its way until the next read has begun: it arrives
// after that read started but before the device had its request.
TEST_F(MidiExchange, a_copy_still_on_its_way_when_the_next_read_begins_is_not_its_answer)
{
    kestrel->SetProgram(1, Pattern(90));
    int reads = 0;
    TrafficLight nextRead;
    // The hook runs as a read adds its handler, so the second call marks the beginning of the
    // second read and lets the copy go.
    const RCPtr<FailingManager> hooked = FailingManager::New(false, false, {}, [&] {
        if (++reads == 2)
            nextRead.Set();
    });
    ASSERT_TRUE(hooked->IsDeviceConnected());
    kestrel->SetFault(Fault::DuplicateReply);
    // Runs between the two copies: the first answer is out, and the second stays here until the
    // next read begins or the bound runs out.
    kestrel->SetBetweenCopies([&] { (void)nextRead.Wait(kBoundMs); });
    EXPECT_EQ(hooked->GetPresetFromMidiDevice(1), 0);
    EXPECT_EQ(ModelBlock(*engine), Pattern(90));
    kestrel->SetProgram(1, Pattern(91));
    EXPECT_EQ(hooked->GetPresetFromMidiDevice(1), 0);
    EXPECT_EQ(ModelBlock(*engine), Pattern(91));
    // Set again in case the second read did not reach the hook, as the loopback would otherwise
    // stay busy with the held copy.
    nextRead.Set();
    ASSERT_TRUE(loopback->WaitIdle());
    // The hook refers to the local nextRead, so it is taken away before the case ends.
    kestrel->SetBetweenCopies(nullptr);
}

// A failing registration or removal surfaces as an exception whose text carries the code in
// hexadecimal: 8007000E for E_OUTOFMEMORY and 80004005 for E_FAIL. The read had paused polling,
// and it has to be running again by the time the exception is caught.
TEST_F(MidiExchange, a_reply_handler_that_cannot_be_added_or_removed_throws_and_polling_resumes)
{
    const struct
    {
        bool failAdd;
        std::string message;
        bool sent;
    } cases[] = {
        {true,
         "Failed Result : VXRESULT = 8007000E : VX::LMidiManager::GetPresetFromMidiDevice : "
         "Engine\\PresetEditorCommon\\MidiManager : Line 462",
         false},
        {false,
         "Failed Result : VXRESULT = 80004005 : VX::LMidiManager::GetPresetFromMidiDevice : "
         "Engine\\PresetEditorCommon\\MidiManager : Line 501",
         true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.message);
        // The second flag is the opposite of the first, so each row makes exactly one of the two
        // steps fail.
        RCPtr<FailingManager> failing = FailingManager::New(c.failAdd, !c.failAdd);
        ASSERT_TRUE(failing->IsDeviceConnected());
        ASSERT_EQ(failing->ResumeStatusChecker(), 0);
        try
        {
            (void)failing->GetPresetFromMidiDevice(0);
            // Reached only when nothing was thrown, which would otherwise go unnoticed.
            ADD_FAILURE() << "no exception";
        }
        catch (const Exception<FailedResultException>& e)
        {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
        EXPECT_TRUE(failing->IsPolling());
        // Adding fails before the request goes out and removing fails after it, hence no message
        // in one row and one in the other.
        EXPECT_EQ(Received().size(), c.sent ? 1u : 0u);
    }
}

TEST_F(MidiExchange, releasing_a_polling_manager_stops_its_poller_and_closes_the_ports)
{
    Connect();
    ASSERT_EQ(manager->ResumeStatusChecker(), 0);
    // Kept by the test, so that the port counts can still be read after the manager has gone.
    const RCPtr<LMidiCommInterface> comm = manager->GetMidiComm();
    auto& ports = dynamic_cast<LMidiComm&>(*comm);
    EXPECT_EQ(ports.GetCapturePortCount(), 1u);
    manager = nullptr;
    // Checked right after the release, so neither the poller nor a port reference may outlast that
    // assignment.
    EXPECT_EQ(ports.GetCapturePortCount(), 0u);
    EXPECT_EQ(ports.GetRenderPortCount(), 0u);
}

// A check returns 1 when every device watched in its direction is there and 0 as soon as one is
// absent. The first check only fixes the starting state; later ones report each device whose state
// has changed.
TEST_F(MidiExchange, a_check_answers_whether_every_watched_device_is_there)
{
    listener->Listen();
    const RCPtr<LMidiDeviceStatusChecker> checker = LMidiDeviceStatusChecker::New(LMidiCommInterface::New(loopback));
    checker->AddInputDevices(StringArray{String(L"Kestrel II"), String(L"Other")});
    checker->AddOutputDevices(StringArray{String(L"Kestrel II")});
    EXPECT_EQ(checker->CheckInputDevices(), 0);
    EXPECT_EQ(checker->CheckOutputDevices(), 1);
    Centre()->Process(false);
    EXPECT_TRUE(listener->changes.empty()) << "the first test is not a change";

    loopback->PlugInput("Other");
    kestrel->Unplug();
    // Run twice: the second pass finds the same state again and must not add a report.
    EXPECT_EQ(checker->CheckInputDevices(), 0);
    EXPECT_EQ(checker->CheckInputDevices(), 0);
    Centre()->Process(false);
    const std::wstring in = NID_MIDI_INPUT_DEVICE_CONNECTION_STATUS_CHANGED;
    // The output went with the unplugging too, but no output check ran after it, so only the two
    // input changes are listed.
    EXPECT_EQ(listener->changes, (std::vector<StatusListener::Change>{{in, L"Kestrel II", 1}, {in, L"Other", 0}}));
    const Array<LMidiDeviceStatusChecker::DeviceInfo> inputs = checker->GetInputDevices();
    ASSERT_EQ(inputs.GetCount(), 2u);
    EXPECT_FALSE(inputs.GetAtConst(0).connected);
    EXPECT_TRUE(inputs.GetAtConst(1).connected);
}

// After a check that found everything, the next one may answer without listing the devices again.
// That takes both a service that counts device changes and ports held open elsewhere; a row that
// lacks either must show further listings.
TEST_F(MidiExchange, a_check_that_found_every_device_looks_again_only_once_something_changed)
{
    const struct
    {
        const char* what;
        bool tellsChanges;
        bool held; // the ports are open elsewhere, as the manager keeps them
        bool looksAgain;
    } cases[] = {
        {"held, the service tells", true, true, false},
        {"the check opens the ports itself", true, false, true},
        {"the service cannot tell", false, true, true},
    };
    listener->Listen();
    const std::wstring in = NID_MIDI_INPUT_DEVICE_CONNECTION_STATUS_CHANGED;
    const std::wstring out = NID_MIDI_OUTPUT_DEVICE_CONNECTION_STATUS_CHANGED;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        kestrel->Plug();
        listener->changes.clear();
        const auto service = std::make_shared<CountingService>(loopback, c.tellsChanges);
        const RCPtr<LMidiCommInterface> comm = LMidiCommInterface::New(service);
        RCPtr<LMidiCapturePort> input;
        RCPtr<LMidiRenderPort> output;
        if (c.held)
        {
            ASSERT_EQ(comm->OpenCapturePort(String(L"Kestrel II"), input), 0);
            ASSERT_EQ(comm->OpenRenderPort(String(L"Kestrel II"), output), 0);
        }
        const RCPtr<LMidiDeviceStatusChecker> checker = LMidiDeviceStatusChecker::New(comm);
        checker->AddInputDevices(LMidiManager::GetModelNames());
        checker->AddOutputDevices(LMidiManager::GetModelNames());
        ASSERT_EQ(checker->CheckInputDevices(), 1);
        ASSERT_EQ(checker->CheckOutputDevices(), 1);
        // Noted after the first round, so that only listings made by the second round of checks
        // count.
        const int listings = service->listings;
        EXPECT_EQ(checker->CheckInputDevices(), 1);
        EXPECT_EQ(checker->CheckOutputDevices(), 1);
        EXPECT_EQ(service->listings > listings, c.looksAgain);

        // Gone and back, each seen by the next check and reported in order.
        kestrel->Unplug();
        EXPECT_EQ(checker->CheckInputDevices(), 0);
        EXPECT_EQ(checker->CheckOutputDevices(), 0);
        kestrel->Plug();
        EXPECT_EQ(checker->CheckInputDevices(), 1);
        EXPECT_EQ(checker->CheckOutputDevices(), 1);
        Centre()->Process(false);
        // The reports follow the order of the check calls above: input then output gone, input
        // then output back.
        EXPECT_EQ(listener->changes, (std::vector<StatusListener::Change>{{in, L"Kestrel II", 1},
                                                                         {out, L"Kestrel II", 1},
                                                                         {in, L"Kestrel II", 0},
                                                                         {out, L"Kestrel II", 0}}));
        // The caller's port was taken before the unplugging and is live again without the caller
        // having opened it anew.
        if (c.held)
            EXPECT_TRUE(input->IsPresent()) << "the held input opened again on the device";
    }
}

// The bytes go out as given, without 0xF0 and 0xF7 around them, and the result is their number.
// Once the device is unplugged the same call returns -1.
TEST_F(MidiExchange, a_raw_message_goes_out_unframed_only_while_the_output_is_there)
{
    Connect();
    // 0x90 does not fit into a signed byte, and braces do not allow narrowing, so this value needs
    // the cast while the other two do not.
    const Array<std::int8_t> noteOn{static_cast<std::int8_t>(0x90), 0x3C, 0x40};
    EXPECT_EQ(manager->SendMidiMessage(noteOn), 3);
    EXPECT_EQ(Received(), (std::vector<MidiBytes>{{0x90, 0x3C, 0x40}}));
    kestrel->Unplug();
    EXPECT_EQ(manager->SendMidiMessage(noteOn), -1);
}


// Reports its own destruction.
class WatchedManager : public LMidiManager
{
public:
    static RCPtr<WatchedManager> New(TrafficLight& destroyed)
    {
        RCPtr<WatchedManager> manager(new WatchedManager(destroyed));
        manager->Initialize();
        return manager;
    }
    // Runs before the destructor of the base, so the signal means that destruction has begun, not
    // that it is complete.
    ~WatchedManager() override { m_destroyed.Set(); }

private:
    explicit WatchedManager(TrafficLight& destroyed) : m_destroyed(destroyed) {}
    TrafficLight& m_destroyed;
};

// Neither the poller nor the delivery worker may keep the manager alive for good. After each kind
// of exchange, with polling on, dropping the test's pointer has to lead to destruction within the
// bound.
TEST_F(MidiExchange, a_polling_manager_let_go_after_an_exchange_is_destroyed)
{
    const struct
    {
        const char* what;
        Fault fault;
        std::function<void(LMidiManager&)> exchange;
    } cases[] = {
        {"a read", Fault::None, [](LMidiManager& m) { EXPECT_EQ(m.GetPresetFromMidiDevice(1), 0); }},
        {"a timed-out read", Fault::NoReply, [](LMidiManager& m) { EXPECT_EQ(m.GetPresetFromMidiDevice(1), -3); }},
        {"a send", Fault::None, [](LMidiManager& m) { EXPECT_EQ(m.SendPresetToDevice(1), 173); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The row that must time out waits only 40 ms; the others keep the long wait, so that a
        // slow machine does not fail them.
        LMidiManager::SetTimings({5, c.fault == Fault::None ? kBoundMs : 40});
        kestrel->SetFault(c.fault);
        // The manager keeps a reference to this light and sets it on its way out, so the light is
        // declared first and outlives the pointer below.
        TrafficLight destroyed;
        RCPtr<WatchedManager> watched = WatchedManager::New(destroyed);
        ASSERT_TRUE(watched->IsDeviceConnected());
        ASSERT_EQ(watched->ResumeStatusChecker(), 0);
        c.exchange(*watched);
        watched = nullptr;
        // The delivery worker may still hold it for a moment after the answer was written.
        EXPECT_EQ(destroyed.Wait(kBoundMs), WAIT_OBJECT_0);
    }
}

} // namespace
