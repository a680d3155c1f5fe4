#pragma once
// The ALSA sequencer behind the MIDI service.

#include "platform/Midi.h"

#include <string>
#include <vector>

namespace VX::Platform
{

struct AlsaPortEntry
{
    int client = 0;
    std::string clientName;
    int port = 0;
    std::string portName;
};

// Device names for the ports of one direction, in the given order: a client's first port is
// known by the client's name alone (so a controller shows under its own name), later ones by
// "client port".
std::vector<std::string> AlsaDeviceNames(const std::vector<AlsaPortEntry>& ports);

// A service on the named sequencer ("default" for the system's). A name that cannot be opened
// gives a service without devices.
std::shared_ptr<IMidiService> CreateAlsaMidiServiceOn(const char* sequencerName);

// The sequencer client's own name; never contains a controller's name.
inline constexpr const char* kAlsaClientName = "VX Program Editor";

} // namespace VX::Platform
