#include "framework/containers/Pair.h"

#include <charconv>
#include <cstdint>

namespace VX
{

String ParamDescriptorToString(const ParamDescriptor& descriptor)
{
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, static_cast<std::uint32_t>(descriptor.id)).ptr;
    String text;
    for (const char* c = digits; c != end; ++c)
    {
        const wchar_t unit = static_cast<wchar_t>(*c);
        text.Append(&unit, 1);
    }
    return text;
}

} // namespace VX
