/*
 * Cuts raw bytes into name and value pairs in input order, keeping repeats and empty names, so
 * callers sort or filter as they need.
 */
#pragma once
// String-table entries as fuzz input: one per line, "name\tvalue", both read as narrow text.

#include "framework/core/String.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace FuzzSupport
{

inline std::vector<std::pair<VX::String, VX::String>> ReadEntryLines(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::pair<VX::String, VX::String>> entries;
    std::size_t start = 0;
    // With <=, empty input still gives one empty pair, and "a\tb\n" gives ("a", "b") and then an
    // empty pair.
    while (start <= text.size())
    {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string line = text.substr(start, end - start);
        const std::size_t tab = line.find('\t');
        VX::String name;
        VX::String value;
        // Without a tab, substr takes the whole line as the name; later tabs stay in the value.
        const std::string namePart = line.substr(0, tab);
        name.AssignFromNarrow(namePart.c_str(), static_cast<std::int32_t>(namePart.size()));
        if (tab != std::string::npos)
        {
            const std::string valuePart = line.substr(tab + 1);
            value.AssignFromNarrow(valuePart.c_str(), static_cast<std::int32_t>(valuePart.size()));
        }
        entries.emplace_back(name, value);
        start = end + 1;
    }
    return entries;
}

} // namespace FuzzSupport
