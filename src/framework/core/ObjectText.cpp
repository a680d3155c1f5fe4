/*
 * Builds the fallback text from typeid of the dereferenced object, so a derived object is reported
 * under its own class.
 */
#include "framework/core/RefCountedObject.h"
#include "framework/core/String.h"

#include <typeinfo>

namespace VX
{

String LRefCountedObject::ToString() const
{
    const std::string text = "LRefCountedObject::ToString() not overridden. Returning TypeName: " +
                             GetTypeName(typeid(*this));
    return String(text.c_str());
}

} // namespace VX
