/*
 * Supplies the key text that parameter-change pairs return from ToString.
 */
#include "framework/containers/Pair.h"

#include <cstdint>

namespace VX
{

String ParamDescriptorToString(const ParamDescriptor& descriptor)
{
    // The cast makes an id of -1 read as 4294967295.
    return String::FromUnsignedFixedPoint(static_cast<std::uint32_t>(descriptor.id), -1);
}

} // namespace VX
