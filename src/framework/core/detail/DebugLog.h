#pragma once
// A single line of debug output, until the debug streams take this over. Tests may install a
// sink to read the lines.

#include <atomic>
#include <cstdio>
#include <string_view>

namespace VX::detail
{

using DebugLineSink = void (*)(std::string_view line);

inline void WriteDebugLineToStderr(std::string_view line)
{
    std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
}

inline std::atomic<DebugLineSink> g_debugLineSink{&WriteDebugLineToStderr};

// Answers the sink installed before; null restores stderr.
inline DebugLineSink SetDebugLineSink(DebugLineSink sink)
{
    return g_debugLineSink.exchange(sink ? sink : &WriteDebugLineToStderr);
}

inline void WriteDebugLine(std::string_view line)
{
    g_debugLineSink.load()(line);
}

} // namespace VX::detail
