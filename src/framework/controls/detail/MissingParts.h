#pragma once
// The parts a control's skin did not give it, named in the one debug line that says so.

#include <initializer_list>
#include <string>
#include <utility>

namespace VX::detail
{

// The quoted names of the parts not present, comma-separated; empty when all are there.
inline std::string MissingParts(std::initializer_list<std::pair<bool, const char*>> parts)
{
    std::string missing;
    for (const auto& [present, name] : parts)
        if (!present)
            missing += std::string(missing.empty() ? "" : ", ") + "\"" + name + "\"";
    return missing;
}

} // namespace VX::detail
