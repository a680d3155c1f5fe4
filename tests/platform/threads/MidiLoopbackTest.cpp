/*
 * Checks an in-process MIDI service whose devices are plugged and unplugged by the tests
 * themselves. Injected messages reach an opened and started input on a delivery thread and end up
 * in a RecordingSink; sent ones go through an output and are read back with TakeReceived, while a
 * SendLog keeps the outcomes of the long ones. As delivery runs beside the test, the tests wait
 * for a number of events where something must arrive, and for the loopback to fall idle where
 * nothing may.
 */
#include "platform/testing/MidiLoopback.h"

#include "RecordingSink.h"

#include <gtest/gtest.h>

namespace
{
using namespace VX::Platform;
using namespace VX::Platform::Testing;

TEST(MidiLoopback, lists_plugged_devices_per_direction_in_plug_order_with_repeats)
{
    const auto loopback = MidiLoopback::Create();
    const auto a = loopback->PlugInput("A");
    loopback->PlugOutput("Out");
    loopback->PlugInput("B");
    loopback->PlugInput("A");
    EXPECT_EQ(loopback->ListDevices(MidiDirection::Input), (std::vector<std::string>{"A", "B", "A"}));
    EXPECT_EQ(loopback->ListDevices(MidiDirection::Output), (std::vector<std::string>{"Out"}));

    // Two inputs are called "A"; the id says which one goes. Removing the first leaves B before
    // the other A, so the later devices move up one index.
    loopback->Unplug(a);
    EXPECT_FALSE(loopback->IsPlugged(a));
    EXPECT_EQ(loopback->ListDevices(MidiDirection::Input), (std::vector<std::string>{"B", "A"}));

    RecordingSink sink;
    std::unique_ptr<IMidiInput> input;
    // Two inputs are left, at 0 and 1, so 2 is the first index past the end. A failed open leaves
    // the handle null.
    EXPECT_EQ(loopback->OpenInput(2, sink, input), MidiStatus::NoDevice);
    EXPECT_EQ(input, nullptr);
}

TEST(MidiLoopback, its_change_count_moves_with_each_plug_and_unplug_and_nothing_else)
{
    const auto loopback = MidiLoopback::Create();
    // The count is optional. Were it missing, the largest value would stand in for it at every
    // call, and start + 1 would wrap to 0 and match none of them, so the test would fail rather
    // than pass by accident.
    const auto count = [&] { return loopback->GetDeviceChangeCount().value_or(~0ull); };
    const std::uint64_t start = count();
    const auto in = loopback->PlugInput("In");
    EXPECT_EQ(count(), start + 1);
    RecordingSink sink;
    std::unique_ptr<IMidiInput> input;
    ASSERT_EQ(loopback->OpenInput(0, sink, input), MidiStatus::Ok);
    (void)loopback->ListDevices(MidiDirection::Input);
    // Opening a device and listing the devices leave the set as it is, so a caller that polls the
    // count is not told to list again.
    EXPECT_EQ(count(), start + 1);
    loopback->Unplug(in);
    EXPECT_FALSE(input->IsPresent());
    EXPECT_EQ(count(), start + 2);
    loopback->Unplug(in);
    EXPECT_EQ(count(), start + 2) << "unplugging twice changes nothing";
}

// Opens an input but leaves it stopped, so that each test decides when delivery begins. The input
// is declared last and so destroyed first, before the sink it delivers to and the loopback it came
// from.
class LoopbackInput : public ::testing::Test
{
protected:
    void SetUp() override
    {
        device = loopback->PlugInput("In");
        ASSERT_EQ(loopback->OpenInput(0, sink, input), MidiStatus::Ok);
    }

    std::shared_ptr<MidiLoopback> loopback = MidiLoopback::Create();
    MidiLoopback::DeviceId device = 0;
    RecordingSink sink;
    std::unique_ptr<IMidiInput> input;
};

TEST_F(LoopbackInput, delivers_short_messages_and_sysex_in_pieces_marking_the_last)
{
    ASSERT_EQ(input->Start(), MidiStatus::Ok);
    MidiBytes sysEx(300, 0x11);
    sysEx.front() = 0xF0;
    sysEx.back() = 0xF7;
    loopback->InjectShort(device, {0xC5, 0x07});
    loopback->InjectSysEx(device, sysEx);
    // One short message and two pieces of the long one.
    ASSERT_TRUE(sink.WaitFor(3));

    const auto events = sink.Events();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_FALSE(events[0].sysEx);
    EXPECT_EQ(events[0].bytes, (MidiBytes{0xC5, 0x07}));
    EXPECT_EQ(events[1].bytes.size(), kMidiSysExChunkMax);
    EXPECT_FALSE(events[1].endsMessage);
    // 300 bytes are one full piece of 256 and a rest of 44.
    EXPECT_EQ(events[2].bytes.size(), 44u);
    EXPECT_TRUE(events[2].endsMessage);
    EXPECT_EQ(sink.JoinedSysEx(), sysEx);
}

TEST_F(LoopbackInput, a_stopped_or_closed_input_receives_nothing)
{
    loopback->InjectShort(device, {0x90, 0x40, 0x7F}); // not started yet
    // There is no event to wait for when none may come, so the test waits until the loopback has
    // nothing left to deliver.
    ASSERT_TRUE(loopback->WaitIdle());
    ASSERT_EQ(input->Start(), MidiStatus::Ok);
    ASSERT_EQ(input->Stop(), MidiStatus::Ok);
    loopback->InjectShort(device, {0x90, 0x41, 0x7F});
    ASSERT_TRUE(loopback->WaitIdle());
    // Neither message turns up later: what was injected before Start is dropped, not kept for it.
    EXPECT_TRUE(sink.Events().empty());

    ASSERT_EQ(input->Start(), MidiStatus::Ok);
    loopback->InjectShort(device, {0xF8});
    // Awaited before Close, so that the one event counted below is surely the one from before it.
    ASSERT_TRUE(sink.WaitFor(1));
    input->Close();
    loopback->InjectShort(device, {0xF8});
    ASSERT_TRUE(loopback->WaitIdle());
    EXPECT_EQ(sink.Events().size(), 1u);
    // A closed handle cannot be started again; the status differs from the DeviceGone of an
    // unplugged one.
    EXPECT_EQ(input->Start(), MidiStatus::InvalidArgument);
}

TEST_F(LoopbackInput, may_be_closed_from_inside_its_own_delivery)
{
    // Close runs here on the delivery thread, in the middle of a delivery, so it must not wait for
    // that delivery to end. The callback is set before Start, as the sink reads it without a lock.
    sink.onEvent = [this] { input->Close(); };
    ASSERT_EQ(input->Start(), MidiStatus::Ok);
    loopback->InjectShort(device, {0xF8});
    loopback->InjectShort(device, {0xF8});
    ASSERT_TRUE(loopback->WaitIdle());
    // The second message was injected too, but the close during the first one stops it.
    EXPECT_EQ(sink.Events().size(), 1u);
}

TEST_F(LoopbackInput, unplugging_kills_the_handle)
{
    ASSERT_EQ(input->Start(), MidiStatus::Ok);
    EXPECT_TRUE(input->IsPresent());
    loopback->Unplug(device);
    // Injecting into a device that is gone is allowed and has no effect.
    loopback->InjectShort(device, {0xF8});
    ASSERT_TRUE(loopback->WaitIdle());
    EXPECT_FALSE(input->IsPresent());
    EXPECT_TRUE(sink.Events().empty());
    EXPECT_EQ(input->Start(), MidiStatus::DeviceGone);

    // A device of the same name coming back is a new device, not the old handle.
    loopback->PlugInput("In");
    EXPECT_FALSE(input->IsPresent());
}

// Closing an output may still report a message in flight, so the log is declared first and
// outlives both the output and the loopback.
class LoopbackOutput : public ::testing::Test
{
protected:
    void SetUp() override
    {
        device = loopback->PlugOutput("Out");
        ASSERT_EQ(loopback->OpenOutput(0, output), MidiStatus::Ok);
    }

    SendLog log;
    std::shared_ptr<MidiLoopback> loopback = MidiLoopback::Create();
    MidiLoopback::DeviceId device = 0;
    std::unique_ptr<IMidiOutput> output;
};

TEST_F(LoopbackOutput, copies_long_messages_and_reports_each_once)
{
    MidiBytes message{0xF0, 0x01, 0x02, 0xF7};
    const std::uint8_t note[] = {0x90, 0x40, 0x7F};
    ASSERT_EQ(output->SendShort(note, 3), MidiStatus::Ok);
    ASSERT_EQ(output->SendLong(message.data(), message.size(), log.Callback()), MidiStatus::Ok);
    message.assign(message.size(), 0xEE); // the caller's buffer is its own again
    ASSERT_TRUE(log.WaitFor(1));
    ASSERT_TRUE(loopback->WaitIdle());

    // Two messages were sent but one outcome is logged: a short send has no completion callback.
    EXPECT_EQ(log.Outcomes(), std::vector<MidiSendOutcome>{MidiSendOutcome::Delivered});
    EXPECT_EQ(loopback->TakeReceived(device),
              (std::vector<MidiBytes>{{0x90, 0x40, 0x7F}, {0xF0, 0x01, 0x02, 0xF7}}));
    // Taking the received messages empties the list, so a second take finds only what came since.
    EXPECT_TRUE(loopback->TakeReceived(device).empty());
}

TEST_F(LoopbackOutput, rejects_empty_and_oversized_short_messages)
{
    const std::uint8_t bytes[] = {0x90, 0x40, 0x7F, 0x00};
    EXPECT_EQ(output->SendShort(bytes, 0), MidiStatus::InvalidArgument);
    EXPECT_EQ(output->SendShort(bytes, 4), MidiStatus::InvalidArgument);
    // A refused long send never calls its callback; the log is checked to be empty below.
    EXPECT_EQ(output->SendLong(bytes, 0, log.Callback()), MidiStatus::InvalidArgument);
    ASSERT_TRUE(loopback->WaitIdle());
    EXPECT_TRUE(loopback->TakeReceived(device).empty());
    EXPECT_TRUE(log.Outcomes().empty());
}

TEST_F(LoopbackOutput, a_held_long_message_blocks_the_next_until_cancelled)
{
    loopback->SetHoldLongSends(device, true);
    const std::uint8_t message[] = {0xF0, 0x7E, 0xF7};
    ASSERT_EQ(output->SendLong(message, 3, log.Callback()), MidiStatus::Ok);
    // A held message does not keep the loopback from being idle, so this returns while the send is
    // still open.
    ASSERT_TRUE(loopback->WaitIdle());
    EXPECT_TRUE(log.Outcomes().empty());
    // One long message at a time: the second is refused, not queued, and its callback is not
    // called.
    EXPECT_EQ(output->SendLong(message, 3, log.Callback()), MidiStatus::Busy);

    output->CancelLong();
    // Read without a wait: CancelLong reports the outcome before it returns.
    EXPECT_EQ(log.Outcomes(), std::vector<MidiSendOutcome>{MidiSendOutcome::Cancelled});
    output->CancelLong(); // nothing left in flight: not reported again
    EXPECT_EQ(log.Outcomes().size(), 1u);

    loopback->SetHoldLongSends(device, false);
    ASSERT_EQ(output->SendLong(message, 3, log.Callback()), MidiStatus::Ok);
    // The log counts from its creation: the cancelled send is the first, this one the second.
    ASSERT_TRUE(log.WaitFor(2));
    EXPECT_EQ(log.Outcomes().back(), MidiSendOutcome::Delivered);
}

TEST_F(LoopbackOutput, unplugging_reports_the_message_in_flight_and_fails_later_sends)
{
    loopback->SetHoldLongSends(device, true);
    const std::uint8_t message[] = {0xF0, 0x7E, 0xF7};
    ASSERT_EQ(output->SendLong(message, 3, log.Callback()), MidiStatus::Ok);
    loopback->Unplug(device);
    // Unplug, too, reports before it returns, so no wait is needed here.
    EXPECT_EQ(log.Outcomes(), std::vector<MidiSendOutcome>{MidiSendOutcome::DeviceGone});
    EXPECT_FALSE(output->IsPresent());
    EXPECT_EQ(output->SendShort(message, 1), MidiStatus::DeviceGone);
    EXPECT_EQ(output->SendLong(message, 3, log.Callback()), MidiStatus::DeviceGone);
    output->Close();
    // The two refused sends and the Close add nothing: the message in flight was already reported
    // as gone.
    EXPECT_EQ(log.Outcomes().size(), 1u);
}

TEST_F(LoopbackOutput, closing_cancels_the_message_in_flight)
{
    loopback->SetHoldLongSends(device, true);
    const std::uint8_t message[] = {0xF0, 0x7E, 0xF7};
    ASSERT_EQ(output->SendLong(message, 3, log.Callback()), MidiStatus::Ok);
    // Destroying the handle without Close must end the message as well, or its sender would wait
    // for an outcome that never comes.
    output.reset();
    ASSERT_TRUE(loopback->WaitIdle());
    EXPECT_EQ(log.Outcomes(), std::vector<MidiSendOutcome>{MidiSendOutcome::Cancelled});
}

} // namespace
