/*
 * Checks a simulated controller on the loopback: a program request or dump is sent as a long
 * message, the controller acts on it, and its reply comes back through the input to the sink. Its
 * programs can be set and read directly, which lets the tests compare both ends. A fault set
 * before the request makes the reply wrong, split, late or missing, or makes the device vanish.
 */
#include "platform/testing/SimulatedKestrel.h"

#include "RecordingSink.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
using namespace VX::Platform;
using namespace VX::Platform::Testing;
using Fault = SimulatedKestrel::Fault;

// The controller is plugged before anything is opened, as it supplies the input and the output at
// index 0. The sink and the log are declared first, so they outlive the handles and the loopback
// that report to them; the loopback comes before the controller, which is created from it.
class Controller : public ::testing::Test
{
protected:
    void SetUp() override
    {
        kestrel->Plug();
        ASSERT_EQ(loopback->OpenInput(0, sink, input), MidiStatus::Ok);
        ASSERT_EQ(loopback->OpenOutput(0, output), MidiStatus::Ok);
        ASSERT_EQ(input->Start(), MidiStatus::Ok);
    }

    void Send(const MidiBytes& message)
    {
        ASSERT_EQ(output->SendLong(message.data(), message.size(), log.Callback()), MidiStatus::Ok);
        // The log counts all completions, so the n-th send waits for n of them. Without this wait
        // a following send could find the last one still in flight and be refused as Busy. Tests
        // whose message never completes must send directly.
        ASSERT_TRUE(log.WaitFor(++sent));
    }

    RecordingSink sink;
    SendLog log;
    std::shared_ptr<MidiLoopback> loopback = MidiLoopback::Create();
    std::shared_ptr<SimulatedKestrel> kestrel = SimulatedKestrel::Create(loopback);
    std::size_t sent = 0;
    std::unique_ptr<IMidiInput> input;
    std::unique_ptr<IMidiOutput> output;
};

TEST(SimulatedKestrelProgram, default_block_is_the_factory_program)
{
    const auto block = SimulatedKestrel::DefaultProgram();
    // Four bytes of header, the 16 bytes of the first pad and the first four of the second, 24 in
    // all.
    const MidiBytes head{0x00, 0x02, 0x01, 0x00, 0x24, 0x24, 0x00, 0x00, 0x01, 0x7F, 0x00, 0x00, 0x00,
                         0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x7F, 0x25, 0x25, 0x01, 0x00};
    EXPECT_TRUE(std::equal(head.begin(), head.end(), block.begin()));
    const MidiBytes pad8{0x2B, 0x2B, 0x07, 0x00};
    // The eighth pad begins at 4 + 16 * 7 = 116; its note is 0x2B, seven above the 0x24 of the
    // first.
    EXPECT_TRUE(std::equal(pad8.begin(), pad8.end(), block.begin() + 4 + 16 * 7));
    const MidiBytes knobs{0x24, 0x00, 0x00, 0x7F, 0x25, 0x00, 0x00, 0x7F};
    // The knobs follow the eight pads at 4 + 16 * 8 = 132, with four bytes each.
    EXPECT_TRUE(std::equal(knobs.begin(), knobs.end(), block.begin() + 132));
    const MidiBytes lastKnob{0x2B, 0x00, 0x00, 0x7F};
    // Knob numbers run from 0x24 to 0x2B, so eight knobs take 32 bytes and the block ends at 164.
    EXPECT_TRUE(std::equal(lastKnob.begin(), lastKnob.end(), block.end() - 4));
}

TEST_F(Controller, appears_under_its_name_in_both_directions)
{
    EXPECT_EQ(loopback->ListDevices(MidiDirection::Input), std::vector<std::string>{"Kestrel II"});
    EXPECT_EQ(loopback->ListDevices(MidiDirection::Output), std::vector<std::string>{"Kestrel II"});
}

TEST_F(Controller, answers_a_program_request_with_the_slot_it_holds)
{
    SimulatedKestrel::Program slot3{};
    // Data bytes inside a SysEx must keep their top bit clear. The rising values would also show a
    // block that is shifted by a byte.
    for (std::size_t i = 0; i < slot3.size(); ++i)
        slot3[i] = static_cast<std::uint8_t>(i & 0x7F);
    kestrel->SetProgram(3, slot3);

    Send(SimulatedKestrel::ProgramRequest(3));
    ASSERT_TRUE(sink.WaitFor(1));
    const auto events = sink.Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE(events[0].endsMessage);
    const MidiBytes& reply = events[0].bytes;
    ASSERT_EQ(reply.size(), SimulatedKestrel::kReplyBytes);
    // The command is the fifth byte, 0x03 for a reply with a program.
    EXPECT_EQ(MidiBytes(reply.begin(), reply.begin() + 5), (MidiBytes{0xF0, 0x47, 0x7F, 0x4C, 0x03}));
    EXPECT_EQ(reply[7], 3);
    // The block begins after eight bytes, the last of which is the slot: 8 + 164 + the closing
    // 0xF7 make the 173 bytes of the reply.
    EXPECT_TRUE(std::equal(slot3.begin(), slot3.end(), reply.begin() + 8));
    EXPECT_EQ(reply.back(), 0xF7);
    EXPECT_EQ(kestrel->GetReceived(), std::vector<MidiBytes>{SimulatedKestrel::ProgramRequest(3)});
}

TEST_F(Controller, stores_a_program_dump_and_ignores_what_it_does_not_know)
{
    SimulatedKestrel::Program block{};
    // Differs from the factory program, so a slot that was wrongly written would show.
    block.fill(0x55);
    Send(SimulatedKestrel::ProgramDump(2, block));
    MidiBytes outOfRange = SimulatedKestrel::ProgramDump(5, block);
    Send(outOfRange);
    Send(SimulatedKestrel::ProgramRequest(7));
    MidiBytes truncated = SimulatedKestrel::ProgramDump(1, block);
    // Takes one byte out of the middle: the start, the command and the closing 0xF7 stay right,
    // and only the length is wrong.
    truncated.erase(truncated.begin() + 100);
    Send(truncated);
    // Dumps are not answered, so there is no reply to wait for before looking at the slots.
    ASSERT_TRUE(loopback->WaitIdle());

    EXPECT_EQ(kestrel->GetProgram(2), block);
    EXPECT_EQ(kestrel->GetProgram(1), SimulatedKestrel::DefaultProgram());
    EXPECT_EQ(kestrel->GetProgram(0), SimulatedKestrel::DefaultProgram());
    // Messages that the controller ignores are recorded too, and their sends complete like the
    // others.
    EXPECT_EQ(kestrel->GetReceived().size(), 4u);
    EXPECT_TRUE(sink.Events().empty()) << "a request for program 7 is not answered";
}

TEST_F(Controller, faulty_replies_have_the_length_and_command_asked_for)
{
    // A whole reply is 173 bytes with the command 0x03. The first two faults are one byte off in
    // length with the right command; the third has the right length and another command.
    const struct
    {
        Fault fault;
        std::size_t length;
        std::uint8_t command;
    } cases[] = {
        {Fault::ShortReply, 172, 0x03},
        {Fault::LongReply, 174, 0x03},
        {Fault::WrongCommand, 173, 0x01},
    };
    for (const auto& c : cases)
    {
        // A second input on the same device, with a sink of its own for each case; the fixture's
        // sink gathers the replies of all cases and would join them into one.
        RecordingSink caseSink;
        std::unique_ptr<IMidiInput> caseInput;
        ASSERT_EQ(loopback->OpenInput(0, caseSink, caseInput), MidiStatus::Ok);
        ASSERT_EQ(caseInput->Start(), MidiStatus::Ok);
        kestrel->SetFault(c.fault);
        Send(SimulatedKestrel::ProgramRequest(0));
        // One event is enough: even 174 bytes fit into a single piece of at most 256.
        ASSERT_TRUE(caseSink.WaitFor(1));
        const MidiBytes reply = caseSink.JoinedSysEx();
        EXPECT_EQ(reply.size(), c.length);
        EXPECT_EQ(reply[4], c.command);
        EXPECT_EQ(reply.front(), 0xF0);
        EXPECT_EQ(reply.back(), 0xF7);
    }
}

TEST_F(Controller, split_reply_arrives_in_pieces_that_join_to_the_whole)
{
    // 173 bytes in pieces of 50 are three full ones and a rest of 23, so four events.
    kestrel->SetFault(Fault::SplitReply, 50);
    Send(SimulatedKestrel::ProgramRequest(0));
    ASSERT_TRUE(sink.WaitFor(4));
    const auto events = sink.Events();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].bytes.size(), 50u);
    EXPECT_EQ(events[3].bytes.size(), 23u);
    EXPECT_FALSE(events[2].endsMessage);
    EXPECT_TRUE(events[3].endsMessage);
    EXPECT_EQ(sink.JoinedSysEx().size(), SimulatedKestrel::kReplyBytes);
}

TEST_F(Controller, no_reply_and_a_held_reply_released_late)
{
    kestrel->SetFault(Fault::NoReply);
    Send(SimulatedKestrel::ProgramRequest(0));
    ASSERT_TRUE(loopback->WaitIdle());
    EXPECT_TRUE(sink.Events().empty());
    // A reply that was never made cannot be released; only the held one below is kept for that.
    EXPECT_FALSE(kestrel->ReleaseHeldReply());

    kestrel->SetFault(Fault::HeldReply);
    // The send completes although the reply is held back: the completion speaks for the request
    // alone.
    Send(SimulatedKestrel::ProgramRequest(1));
    ASSERT_TRUE(loopback->WaitIdle());
    EXPECT_TRUE(sink.Events().empty());
    ASSERT_TRUE(kestrel->ReleaseHeldReply());
    ASSERT_TRUE(sink.WaitFor(1));
    EXPECT_EQ(sink.JoinedSysEx().size(), SimulatedKestrel::kReplyBytes);
}

TEST_F(Controller, a_send_that_never_completes_until_cancelled)
{
    kestrel->SetFault(Fault::NeverComplete);
    const MidiBytes request = SimulatedKestrel::ProgramRequest(0);
    // Not through Send, which would wait for the completion until its time limit and fail.
    ASSERT_EQ(output->SendLong(request.data(), request.size(), log.Callback()), MidiStatus::Ok);
    ASSERT_TRUE(loopback->WaitIdle());
    EXPECT_TRUE(log.Outcomes().empty());
    output->CancelLong();
    EXPECT_EQ(log.Outcomes(), std::vector<MidiSendOutcome>{MidiSendOutcome::Cancelled});
}

TEST_F(Controller, vanishes_after_taking_a_request)
{
    kestrel->SetFault(Fault::Vanish);
    Send(SimulatedKestrel::ProgramRequest(0));
    ASSERT_TRUE(loopback->WaitIdle());
    // The request is reported as delivered, not as DeviceGone: the controller takes it first and
    // is unplugged after that.
    EXPECT_EQ(log.Outcomes(), std::vector<MidiSendOutcome>{MidiSendOutcome::Delivered});
    EXPECT_FALSE(kestrel->IsPlugged());
    EXPECT_FALSE(input->IsPresent());
    EXPECT_FALSE(output->IsPresent());
    EXPECT_TRUE(loopback->ListDevices(MidiDirection::Input).empty());
    EXPECT_TRUE(sink.Events().empty());

    // The fault stays set until it is changed, so it is cleared before the controller is plugged
    // in again.
    kestrel->SetFault(Fault::None);
    kestrel->Plug();
    EXPECT_EQ(loopback->ListDevices(MidiDirection::Output), std::vector<std::string>{"Kestrel II"});
}

TEST(MidiLoopbackBackend, program_gets_a_loopback_with_the_controller_when_asked)
{
    RegisterMidiLoopbackBackend();
    // Drops the service in use, so that the next GetMidiService has to choose a backend again.
    SetMidiService(nullptr);
    ::setenv("VX_MIDI_BACKEND", "loopback", 1);
    // The variable matters during this call; it is removed right after, so that it does not steer
    // later tests.
    const auto service = GetMidiService();
    ::unsetenv("VX_MIDI_BACKEND");
    ASSERT_NE(service, nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<MidiLoopback>(service), nullptr);
    // The backend brings the controller already plugged in; nothing here calls Plug.
    EXPECT_EQ(service->ListDevices(MidiDirection::Input), std::vector<std::string>{"Kestrel II"});
}

} // namespace
