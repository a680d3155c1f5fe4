// The command line, forwarded by a second instance too, chooses the debug target.

#include "framework/core/DebugStream.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view commandLine(reinterpret_cast<const char*>(data), size);
    const VX::DebugConsoleSwitch parsed = VX::ParseDebugConsoleSwitch(commandLine);
    using Kind = VX::DebugConsoleSwitch::Kind;
    // A plain substring search, so it also holds wherever the port form below is found.
    const bool hasSwitch = commandLine.find("-DEBUG_CONSOLE") != std::string_view::npos;
    const bool hasPortForm = commandLine.find("-DEBUG_CONSOLE:") != std::string_view::npos;
    // The checks run one way: a switch or port reported without its text aborts, but text that
    // holds the switch and parses as None passes. A host can't be longer than the input.
    if ((parsed.kind != Kind::None && !hasSwitch) || (parsed.kind == Kind::Udp && !hasPortForm) ||
        (parsed.kind == Kind::Console && hasPortForm) || (parsed.hasHost && parsed.kind != Kind::Udp) ||
        parsed.host.size() > size)
        std::abort();
    return 0;
}
