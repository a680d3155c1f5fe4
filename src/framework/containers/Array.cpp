/*
 * Raises the std::out_of_range with which the ArrayUtils sorting templates reject a bad range.
 */
#include "framework/containers/Array.h"

namespace VX::ArrayUtils::detail
{

void ThrowOutOfRange(const char* method, int line)
{
    Throw<std::out_of_range>("", method, "VXFramework/Utilities/Storage/ArrayUtils", line);
}

} // namespace VX::ArrayUtils::detail
