#include "framework/containers/RCPtrArray.h"

namespace VX::detail
{

void ThrowRemoveOutOfRange(const char* arrayName, const std::string& typeName, std::uint32_t growCount,
                           std::uint32_t keepCount, const char* source, int line)
{
    // Spelled as the method's qualified name with its template arguments.
    const std::string function = std::string("VX::") + arrayName + "<" + typeName + "," +
                                 std::to_string(growCount) + "," + std::to_string(keepCount) + ">::RemoveItem";
    Throw<std::out_of_range>("", function, source, line);
}

} // namespace VX::detail
