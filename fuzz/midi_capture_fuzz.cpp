// Pieces of MIDI input as a device might send them, and device names as a system might list
// them: assembly must stay bounded and the name rules must not read outside their text.
#include "device/MidiPortNames.h"
#include "device/detail/SysExAssembler.h"

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // First byte picks the run: names when odd, pieces when even.
    if (data[0] & 1)
    {
        // As the service gets them: text with its terminator.
        const std::string utf8(reinterpret_cast<const char*>(data + 1), size - 1);
        VX::String name;
        (void)name.AssignFromUtf8(utf8.c_str(), static_cast<std::int32_t>(utf8.size()));
        VX::String base;
        std::int32_t index = 0;
        VX::SplitNameSuffix(name, base, index);
        if (base.GetLength() > name.GetLength())
            std::abort();
        VX::MidiNameList names;
        names.Add(name);
        names.Add(base);
        names.Add(name);
        VX::NumberDuplicateNames(names);
        std::int32_t count = 0, position = 0;
        VX::MatchPortName(base, names, count, position);
        if (count < 0 || count > 3 || position >= 3)
            std::abort();
        (void)VX::DeviceNameQualifies(name, base);
        return 0;
    }
    // Each piece: a header byte (length in the low bits, "ends the message" in the top bit),
    // repeated so that a short input still makes long messages.
    VX::detail::SysExAssembler assembler;
    for (int round = 0; round < 64 && size > 1; ++round)
    {
        std::size_t at = 1;
        while (at < size)
        {
            const std::uint8_t header = data[at++];
            const std::size_t length = std::min<std::size_t>(header & 0x7F, size - at);
            const bool ends = header & 0x80;
            const auto outcome = assembler.Add(data + at, length, ends);
            at += length;
            if (outcome == VX::detail::SysExAssembler::Outcome::Complete)
            {
                const auto& message = assembler.Message();
                if (message.empty() || message.size() > VX::detail::SysExAssembler::kMaxMessage)
                    std::abort();
            }
        }
    }
    return 0;
}
