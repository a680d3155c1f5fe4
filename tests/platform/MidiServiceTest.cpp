/*
 * Checks how the MIDI backend is chosen from a setting's text, and that the service set by a
 * caller is the one handed out until it is taken away again.
 */
#include "platform/Midi.h"

#include <gtest/gtest.h>

namespace
{
using VX::Platform::MidiBackend;

TEST(MidiService, environment_selects_the_loopback_only_when_asked)
{
    // The whole word decides, whatever its case: "LOOPBACK" selects the loopback, while
    // "loopback2", an empty value and no value give Alsa.
    const struct
    {
        const char* value;
        MidiBackend backend;
    } cases[] = {
        {nullptr, MidiBackend::Alsa},       {"", MidiBackend::Alsa},
        {"alsa", MidiBackend::Alsa},        {"loopback", MidiBackend::Loopback},
        {"LOOPBACK", MidiBackend::Loopback}, {"loopback2", MidiBackend::Alsa},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VX::Platform::ChooseMidiBackend(c.value), c.backend) << (c.value ? c.value : "(unset)");
}

TEST(MidiService, an_installed_service_is_the_one_handed_out_until_removed)
{
    // The test compares only which object is handed out, so both open calls just refuse with
    // NoDevice and leave the caller's pointer untouched.
    struct Fake : VX::Platform::IMidiService
    {
        std::vector<std::string> ListDevices(VX::Platform::MidiDirection) override { return {"fake"}; }
        VX::Platform::MidiStatus OpenInput(std::size_t, VX::Platform::IMidiInputSink&,
                                           std::unique_ptr<VX::Platform::IMidiInput>&) override
        {
            return VX::Platform::MidiStatus::NoDevice;
        }
        VX::Platform::MidiStatus OpenOutput(std::size_t, std::unique_ptr<VX::Platform::IMidiOutput>&) override
        {
            return VX::Platform::MidiStatus::NoDevice;
        }
    };
    const auto fake = std::make_shared<Fake>();
    VX::Platform::SetMidiService(fake);
    EXPECT_EQ(VX::Platform::GetMidiService(), fake);
    // A null service removes the fake; what is handed out afterwards only has to be something
    // else.
    VX::Platform::SetMidiService(nullptr);
    EXPECT_NE(VX::Platform::GetMidiService(), fake);
}

} // namespace
