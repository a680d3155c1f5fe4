#pragma once
// Run-time type names spelled the framework's way: "class VX::LEvent".

#include <string>
#include <typeinfo>

namespace VX
{

// The demangled, namespace-qualified name of a type, preceded by "class ".
std::string GetTypeName(const std::type_info& type);

template <class T>
std::string GetTypeName()
{
    return GetTypeName(typeid(T));
}

} // namespace VX
