/*
 * Follows debug text from the streams to where it ends up: the debugger, UDP datagrams or a
 * console. A capturing output takes the place of the system's, so a test can choose host names and
 * socket failures, write to a stream and compare the recorded pieces. The stream target and the
 * UDP sender are shared state outside the fixture, which is why it resets both around each test.
 * The last tests cover the command-line switch that picks a target and, over a loopback socket,
 * the system's own output.
 */
#include "framework/core/DebugStream.h"
#include "platform/testing/CapturingDebugOutput.h"
#include "platform/testing/UdpReceiver.h"

#include <gtest/gtest.h>

namespace
{

using VX::Platform::Testing::CapturingDebugOutput;
using Datagram = CapturingDebugOutput::Datagram;

// Installs a capturing output and a clean target; puts the stream pointers back afterwards.
class DebugStreamTest : public testing::Test
{
protected:
    // The stream pointers are saved before the test body runs, because attaching a console
    // replaces VX::DebugOut.
    void SetUp() override
    {
        m_out = VX::DebugOut;
        m_outW = VX::DebugOutW;
        InstallFreshOutput();
    }

    // Also called in the middle of a test to start over with empty recordings. The sender is reset
    // too, so that the next send sets itself up again and repeats its banner.
    void InstallFreshOutput()
    {
        m_output = std::make_shared<CapturingDebugOutput>();
        VX::Platform::SetDebugOutput(m_output);
        SetDebugStreamTarget("", -1);
        VX::DebugUdpSender::Reset();
    }

    // gtest runs this even when an ASSERT has ended the test body early, so a failing test leaves
    // no target or replaced stream behind for the next one.
    void TearDown() override
    {
        SetDebugStreamTarget("", -1);
        VX::DebugUdpSender::Reset();
        VX::DebugOut = m_out;
        VX::DebugOutW = m_outW;
        VX::Platform::SetDebugOutput(nullptr);
    }

    std::vector<std::string> DatagramTexts() const
    {
        std::vector<std::string> texts;
        for (const Datagram& d : m_output->Datagrams())
            texts.push_back(d.bytes);
        return texts;
    }

    // The platform layer is handed this same object, so whatever the streams emit can be read back
    // here.
    std::shared_ptr<CapturingDebugOutput> m_output;
    std::ostream* m_out = nullptr;
    std::wostream* m_outW = nullptr;
};

TEST_F(DebugStreamTest, a_long_write_reaches_the_debugger_in_pieces_of_1023_characters)
{
    // 3000 is 1023 + 1023 + 954: two full pieces go out during the write itself, and the remaining
    // 954 characters wait for the flush.
    VX::basic_dostream<char> narrow;
    narrow << std::string(3000, 'x');
    EXPECT_EQ(m_output->DebuggerPieces(), (std::vector<std::string>{std::string(1023, 'x'), std::string(1023, 'x')}));
    narrow << std::flush;

    VX::basic_dostream<wchar_t> wide;
    wide << std::wstring(3000, L'\u00E9') << std::flush;

    // The limit counts characters, not bytes. U+00E9 takes two bytes in UTF-8, so a full wide
    // piece of 1023 characters arrives as 2046 bytes.
    const std::string e = "\xC3\xA9";
    std::vector<std::string> expected = {std::string(1023, 'x'), std::string(1023, 'x'), std::string(954, 'x')};
    for (const std::size_t units : {1023, 1023, 954})
    {
        std::string piece;
        for (std::size_t i = 0; i < units; ++i)
            piece += e;
        expected.push_back(piece);
    }
    EXPECT_EQ(m_output->DebuggerPieces(), expected);
}

TEST_F(DebugStreamTest, a_flush_hands_on_the_text_up_to_its_first_zero_and_destruction_flushes)
{
    {
        VX::basic_dostream<char> narrow;
        // The zero goes into the buffer like any other character, but the flush passes on only
        // "ab"; "cd" is dropped and must not turn up in the next piece.
        narrow << "ab" << '\0' << "cd" << std::flush;
        // Left without a flush on purpose: the end of the block has to deliver this text.
        narrow << 1.5 << " pending";
    }
    EXPECT_EQ(m_output->DebuggerPieces(), (std::vector<std::string>{"ab", "1.5 pending"}));
}

TEST_F(DebugStreamTest, a_udp_target_gets_the_banner_once_and_then_one_datagram_per_flush)
{
    m_output->SetHostName("workstation");
    m_output->SetHostAddress("workstation", "10.0.0.7");
    SetDebugStreamTarget(nullptr, 9000);

    VX::basic_dostream<char> narrow;
    narrow << std::flush; // nothing to send, but the sender is set up
    narrow << "first" << std::endl;
    // The wide stream shares the sender with the narrow one, so it causes no second banner, and
    // its text arrives as UTF-8.
    VX::basic_dostream<wchar_t> wide;
    wide << L"\u00E9" << std::flush;

    const std::vector<Datagram> expected = {
        {"10.0.0.7", 9000, "*** APPLICATION Launched on "},
        {"10.0.0.7", 9000, "10.0.0.7"},
        {"10.0.0.7", 9000, "***\n"},
        {"10.0.0.7", 9000, "first\n"},
        {"10.0.0.7", 9000, "\xC3\xA9"},
    };
    EXPECT_EQ(m_output->Datagrams(), expected);
    EXPECT_TRUE(m_output->DebuggerPieces().empty());

    // A port of 0 or less goes back to the debugger.
    SetDebugStreamTarget(nullptr, 0);
    // The stream was built while the UDP target was set, yet it follows the change at its next
    // flush.
    narrow << "local" << std::flush;
    EXPECT_EQ(m_output->DebuggerPieces(), std::vector<std::string>{"local"});
}

TEST_F(DebugStreamTest, the_destination_falls_back_to_the_local_machine_and_then_to_the_loopback_address)
{
    struct Case
    {
        const char* host;
        const char* hostAddress; // what the host resolves to, or null
        const char* localName;
        const char* localAddress;
        const char* expected;
    } cases[] = {
        {"logger", "192.168.1.2", "box", "10.0.0.1", "192.168.1.2"},
        {"logger", nullptr, "box", "10.0.0.1", "10.0.0.1"},
        {nullptr, nullptr, "box", "10.0.0.1", "10.0.0.1"},
        {"logger", nullptr, "box", nullptr, "127.0.0.1"},
        {nullptr, nullptr, "", nullptr, "127.0.0.1"},
    };
    for (const Case& c : cases)
    {
        // Without a fresh output and sender, datagrams and host addresses from the row before
        // would still count.
        InstallFreshOutput();
        if (c.hostAddress)
            m_output->SetHostAddress(c.host, c.hostAddress);
        m_output->SetHostName(c.localName);
        if (c.localAddress)
            m_output->SetHostAddress(c.localName, c.localAddress);

        VX::DebugUdpSender::Send(c.host, 4000, "text");
        // Three banner datagrams precede the text, so index 1 holds the address and index 3 the
        // text itself.
        ASSERT_EQ(m_output->Datagrams().size(), 4u) << c.expected;
        EXPECT_EQ(m_output->Datagrams()[1].bytes, c.expected);
        EXPECT_EQ(m_output->Datagrams()[3], (Datagram{c.expected, 4000, "text"}));
    }
}

TEST_F(DebugStreamTest, text_is_lost_while_no_socket_can_be_made_and_the_set_up_is_tried_again)
{
    m_output->SetSocketsFail(true);
    SetDebugStreamTarget("127.0.0.1", 9000);
    VX::basic_dostream<char> narrow;
    // A failed set-up does not fall back to the debugger, so this text reaches neither
    // destination.
    narrow << "lost" << std::flush;
    EXPECT_TRUE(m_output->Datagrams().empty());
    EXPECT_TRUE(m_output->DebuggerPieces().empty());

    m_output->SetSocketsFail(false);
    // This flush repeats the set-up, so the banner goes out now, ahead of "sent". The earlier text
    // was not kept.
    narrow << "sent" << std::flush;
    EXPECT_EQ(DatagramTexts(), (std::vector<std::string>{"*** APPLICATION Launched on ", "127.0.0.1", "***\n", "sent"}));

    // A port that does not fit in 16 bits is refused rather than cut to another one.
    InstallFreshOutput();
    // The low 16 bits of this sum are 9000, so a cut value would pass for an ordinary port.
    SetDebugStreamTarget(nullptr, 65536 + 9000);
    narrow << "lost" << std::flush;
    EXPECT_TRUE(m_output->Datagrams().empty());
}

TEST_F(DebugStreamTest, the_console_shows_every_write_at_once)
{
    VX::AttachDebugConsole();
    EXPECT_EQ(m_output->ConsoleAttachCount(), 1);
    ASSERT_NE(VX::DebugOut, m_out);

    *VX::DebugOut << "now";
    // A character outside the basic plane written as two separate units.
    VX::DebugOutW->put(static_cast<wchar_t>(0xD83D));
    // The two units are the surrogate pair of U+1F600. Nothing may appear after the first one
    // alone; together they give a single piece of four UTF-8 bytes.
    VX::DebugOutW->put(static_cast<wchar_t>(0xDE00));
    *VX::DebugOutW << L"\u00E9";

    EXPECT_EQ(m_output->ConsolePieces(), (std::vector<std::string>{"now", "\xF0\x9F\x98\x80", "\xC3\xA9"}));
    EXPECT_TRUE(m_output->DebuggerPieces().empty());
}

TEST(DebugConsoleSwitch, is_read_from_the_command_line)
{
    using Kind = VX::DebugConsoleSwitch::Kind;
    // A port text of one character, as in ":9", is not accepted as a switch, while two are enough
    // even if they are no number: ":ab" gives UDP with port 0. Digits count up to the first other
    // character, so "12abc" is 12, and a number too large for an int stops at 2147483647.
    struct Case
    {
        const char* commandLine;
        Kind kind;
        int port;
        // Tells a host left out from one given as empty: ":9000:" has a host, and it is "". A host
        // keeps further colons, as "h:x" shows, and ends at a blank.
        bool hasHost;
        const char* host;
    } cases[] = {
        {"editor.exe", Kind::None, 0, false, ""},
        {"editor.exe -DEBUG_CONSOLE", Kind::Console, 0, false, ""},
        {"-DEBUG_CONSOLE -x", Kind::Console, 0, false, ""},
        {"-DEBUG_CONSOLE:9000", Kind::Udp, 9000, false, ""},
        {"a -DEBUG_CONSOLE:9000:logger.lan b", Kind::Udp, 9000, true, "logger.lan"},
        {"-DEBUG_CONSOLE:9000:", Kind::Udp, 9000, true, ""},
        {"-DEBUG_CONSOLE:9000:h:x", Kind::Udp, 9000, true, "h:x"},
        {"-DEBUG_CONSOLE:12abc", Kind::Udp, 12, false, ""},
        {"-DEBUG_CONSOLE:ab", Kind::Udp, 0, false, ""},
        {"-DEBUG_CONSOLE:99999999999", Kind::Udp, 2147483647, false, ""},
        {"-DEBUG_CONSOLE:-5", Kind::Udp, -5, false, ""},
        {"-DEBUG_CONSOLE:9", Kind::None, 0, false, ""},
        {"-DEBUG_CONSOLE:", Kind::None, 0, false, ""},
        {"-DEBUG_CONSOLE: 9000", Kind::None, 0, false, ""},
        {"-DEBUG_CONSOLE:9:host", Kind::None, 0, false, ""},
    };
    for (const Case& c : cases)
    {
        const VX::DebugConsoleSwitch parsed = VX::ParseDebugConsoleSwitch(c.commandLine);
        EXPECT_EQ(parsed.kind, c.kind) << c.commandLine;
        EXPECT_EQ(parsed.port, c.port) << c.commandLine;
        EXPECT_EQ(parsed.hasHost, c.hasHost) << c.commandLine;
        EXPECT_EQ(parsed.host, c.host) << c.commandLine;
    }
}

TEST_F(DebugStreamTest, the_switch_on_the_command_line_sets_the_target)
{
    m_output->SetHostAddress("logger", "10.9.8.7");
    const char* argv[] = {"editor", "-x", "-DEBUG_CONSOLE:7000:logger"};
    VX::ApplyDebugConsoleSwitch(3, argv);
    VX::basic_dostream<char> narrow;
    narrow << "line" << std::flush;
    ASSERT_EQ(m_output->Datagrams().size(), 4u);
    EXPECT_EQ(m_output->Datagrams()[3], (Datagram{"10.9.8.7", 7000, "line"}));

    VX::ApplyDebugConsoleSwitch("editor -DEBUG_CONSOLE");
    EXPECT_EQ(m_output->ConsoleAttachCount(), 1);
}

TEST_F(DebugStreamTest, a_loopback_socket_receives_the_banner_and_a_flushed_line)
{
    // From here m_output records nothing; the text travels through a real socket, and the receiver
    // is what the test reads.
    VX::Platform::SetDebugOutput(VX::Platform::CreateSystemDebugOutput());
    VX::Platform::Testing::UdpReceiver receiver;
    SetDebugStreamTarget("127.0.0.1", receiver.Port());

    VX::basic_dostream<wchar_t> wide;
    wide << L"caf\u00E9 " << 42 << std::endl;

    for (const std::string expected : {"*** APPLICATION Launched on ", "127.0.0.1", "***\n", "caf\xC3\xA9 42\n"})
    {
        std::string datagram;
        ASSERT_TRUE(receiver.Receive(datagram)) << "waiting for " << expected;
        EXPECT_EQ(datagram, expected);
    }
}

} // namespace
