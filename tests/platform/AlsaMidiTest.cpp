/*
 * Checks how ALSA sequencer ports turn into device names, and how the MIDI service behaves when
 * there is no sequencer to talk to. The naming tests pass hand-written port lists to a function
 * and compare the results, so they need no sound hardware. The service tests reach the
 * missing-sequencer state in two ways, by a made-up sequencer name and by the system's own when
 * its device node is absent, and put both through one shared set of expectations.
 */
#include "platform/linux/AlsaMidi.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
using VX::Platform::AlsaDeviceNames;
using VX::Platform::AlsaPortEntry;
using VX::Platform::MidiDirection;
using VX::Platform::MidiStatus;

TEST(AlsaDeviceNames, name_ports_by_client_and_later_ports_by_client_and_port)
{
    struct Case
    {
        const char* what;
        std::vector<AlsaPortEntry> ports;
        std::vector<std::string> names;
    };
    // Ports are grouped by client number, not by name: clients 24 and 28 both called "Kestrel II"
    // each keep the plain name. Within client 20, port 5 is listed before port 2, so the result is
    // "Box", then "Box Two".
    const Case cases[] = {
        {"nothing", {}, {}},
        {"a controller with one port shows under its own name",
         {{24, "Kestrel II", 0, "Kestrel II MIDI 1"}},
         {"Kestrel II"}},
        {"a second port of the same client adds the port name",
         {{24, "Kestrel II", 0, "Kestrel II MIDI 1"}, {24, "Kestrel II", 1, "Kestrel II MIDI 2"}},
         {"Kestrel II", "Kestrel II Kestrel II MIDI 2"}},
        {"each client has its own first port",
         {{14, "Midi Through", 0, "Midi Through Port-0"}, {24, "Kestrel II", 0, "Port"}, {28, "Synth", 3, "In"}},
         {"Midi Through", "Kestrel II", "Synth"}},
        {"two controllers of one model keep the same name",
         {{24, "Kestrel II", 0, "a"}, {28, "Kestrel II", 0, "b"}},
         {"Kestrel II", "Kestrel II"}},
        {"the first port is the first listed, whatever its number",
         {{20, "Box", 5, "Five"}, {20, "Box", 2, "Two"}},
         {"Box", "Box Two"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AlsaDeviceNames(c.ports), c.names) << c.what;
}

TEST(AlsaDeviceNames, client_name_never_contains_the_controller_name)
{
    EXPECT_EQ(std::string(VX::Platform::kAlsaClientName).find("Kestrel"), std::string::npos);
}

void ExpectNoDevices(VX::Platform::IMidiService& service)
{
    // Declared before the input pointer, so the sink is destroyed after any input that an
    // unexpected success would leave there.
    struct NullSink : VX::Platform::IMidiInputSink
    {
        void OnMidiShortMessage(const std::uint8_t*, std::size_t, std::uint32_t) override {}
        void OnMidiSysExChunk(const std::uint8_t*, std::size_t, bool) override {}
    } sink;
    EXPECT_TRUE(service.ListDevices(MidiDirection::Input).empty());
    EXPECT_TRUE(service.ListDevices(MidiDirection::Output).empty());
    EXPECT_FALSE(service.GetDeviceChangeCount()) << "it hears no announcements, so it cannot tell";
    std::unique_ptr<VX::Platform::IMidiInput> input;
    std::unique_ptr<VX::Platform::IMidiOutput> output;
    EXPECT_EQ(service.OpenInput(0, sink, input), MidiStatus::NoDevice);
    EXPECT_EQ(service.OpenOutput(0, output), MidiStatus::NoDevice);
    EXPECT_EQ(input, nullptr);
    EXPECT_EQ(output, nullptr);
}

TEST(AlsaMidiService, without_a_sequencer_lists_nothing_and_opens_nothing)
{
    const auto service = VX::Platform::CreateAlsaMidiServiceOn("vx_no_such_sequencer");
    ASSERT_NE(service, nullptr);
    ExpectNoDevices(*service);
}

TEST(AlsaMidiService, system_sequencer_absent_here_gives_an_empty_service)
{
    // With the node present, real devices could be listed and the empty-service expectations would
    // fail.
    struct stat info;
    if (stat("/dev/snd/seq", &info) == 0)
        GTEST_SKIP() << "this machine has a sequencer";
    const auto service = VX::Platform::CreateAlsaMidiService();
    ASSERT_NE(service, nullptr);
    // The first pointer is still held here, so both calls must yield the same object.
    EXPECT_EQ(service, VX::Platform::CreateAlsaMidiService()) << "one sequencer client per process";
    ExpectNoDevices(*service);
}

} // namespace
