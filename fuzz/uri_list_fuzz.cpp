// Dropped file lists come from any drag source: whatever the bytes, every path is absolute, has
// no NUL and is no longer than its line.

#include "platform/FileDrop.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view list(reinterpret_cast<const char*>(data), size);
    for (const std::string& path : VX::Platform::ParseUriList(list, "host"))
        if (path.empty() || path.front() != '/' || path.find('\0') != std::string::npos || path.size() > size)
            std::abort();
    return 0;
}
