// The registry store's file is read from the user's folder: any text must be either refused or
// read into keys that write back to text reading the same.

#include "platform/detail/RegistryFile.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    VX::Platform::detail::RegistryTree tree;
    std::string error;
    if (!VX::Platform::detail::ParseRegistryFile(text, tree, error))
    {
        if (error.empty())
            std::abort();
        return 0;
    }
    const std::string formatted = VX::Platform::detail::FormatRegistryFile(tree);
    VX::Platform::detail::RegistryTree again;
    if (!VX::Platform::detail::ParseRegistryFile(formatted, again, error) ||
        VX::Platform::detail::FormatRegistryFile(again) != formatted)
        std::abort();
    return 0;
}
