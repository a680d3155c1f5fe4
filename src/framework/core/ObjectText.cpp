#include "framework/core/RefCountedObject.h"
#include "framework/core/String.h"

#include <typeinfo>

namespace VX
{

String LRefCountedObject::ToString() const
{
    // Type names are plain ASCII, so widening unit by unit is exact.
    const std::string text = "LRefCountedObject::ToString() not overridden. Returning TypeName: " +
                             GetTypeName(typeid(*this));
    String result;
    for (char c : text)
    {
        const wchar_t unit = static_cast<unsigned char>(c);
        result.Append(&unit, 1);
    }
    return result;
}

} // namespace VX
