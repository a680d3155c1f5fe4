#pragma once
// One line of debug output from the framework's own machinery, through the debug streams.
// Tests may install a sink to read the lines.

#include "framework/core/DebugStream.h"

#include <atomic>
#include <string_view>

namespace VX::detail
{

using DebugLineSink = void (*)(std::string_view line);

inline std::atomic<DebugLineSink> g_debugLineSink{&VX::WriteDebugLine};

// Answers the sink installed before; null restores the debug streams.
inline DebugLineSink SetDebugLineSink(DebugLineSink sink)
{
    return g_debugLineSink.exchange(sink ? sink : &VX::WriteDebugLine);
}

inline void WriteDebugLine(std::string_view line)
{
    g_debugLineSink.load()(line);
}

} // namespace VX::detail
