/*
 * Turns the name the C++ ABI demangler gives for a type into the framework's spelling. GetTypeName
 * demangles and leaves built-in types bare; other names go to SpellQualified, which rewrites
 * template argument lists through SpellArgument, and the two recurse into each other for nested
 * templates. For example, "std::vector<int, std::allocator<int> >" becomes "class
 * std::vector<int,class std::allocator<int>>".
 */
#include "framework/core/TypeName.h"

#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <string_view>

namespace VX
{

namespace
{
std::string_view Trim(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

bool IsBuiltIn(std::string_view type)
{
    static constexpr std::string_view builtIns[] = {
        "bool", "char", "signed char", "unsigned char", "wchar_t", "char16_t", "char32_t", "short",
        "unsigned short", "int", "unsigned int", "long", "unsigned long", "long long", "unsigned long long",
        "float", "double", "long double", "void", "decltype(nullptr)"};
    for (std::string_view builtIn : builtIns)
        if (type == builtIn)
            return true;
    // A type in an anonymous namespace also starts with '(' and must be ruled out before the
    // literal test below.
    if (type.starts_with("(anonymous namespace)"))
        return false;
    const char first = type.empty() ? '\0' : type.front();
    // Literal template arguments stay as written: numbers, a cast such as "(Color)1", or an
    // address.
    return (first >= '0' && first <= '9') || first == '-' || first == '(' || first == '&';
}

std::string SpellQualified(std::string_view name);

// A template argument as the framework spells it: "class X", "class X *", or a built-in as is.
std::string SpellArgument(std::string_view argument)
{
    argument = Trim(argument);
    // Stars come off the right end one at a time, so "int**" becomes "int * *".
    if (!argument.empty() && argument.back() == '*')
        return SpellArgument(argument.substr(0, argument.size() - 1)) + " *";
    if (IsBuiltIn(argument))
        return std::string(argument);
    return "class " + SpellQualified(argument);
}

// Arguments are joined with "," and no blank.
std::string SpellQualified(std::string_view name)
{
    const std::size_t open = name.find('<');
    if (open == std::string_view::npos)
        return std::string(name);
    std::string result(name.substr(0, open));
    result += '<';
    int depth = 0;
    std::size_t start = open + 1;
    for (std::size_t i = open + 1; i < name.size(); ++i)
    {
        // A comma splits only at depth 0; parentheses count as nesting, so commas between function
        // parameters stay inside their argument.
        const char c = name[i];
        if (c == '<' || c == '(')
            ++depth;
        else if ((c == '>' || c == ')') && depth > 0)
            --depth;
        else if (c == ',' && depth == 0)
        {
            result += SpellArgument(name.substr(start, i - start)) + ",";
            start = i + 1;
        }
        else if (c == '>' && depth == 0)
        {
            result += SpellArgument(name.substr(start, i - start)) + ">";
            // The rest may hold another list, as in "A<int>::B<X>".
            return result + SpellQualified(name.substr(i + 1));
        }
    }
    return std::string(name); // unbalanced: leave it as the demangler wrote it
}
} // namespace

std::string GetTypeName(const std::type_info& type)
{
    int status = 0;
    // The demangler allocates with malloc, hence the deleter.
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                      std::free);
    const std::string_view name = (status == 0 && demangled) ? demangled.get() : type.name();
    if (IsBuiltIn(name))
        return std::string(name);
    return "class " + SpellQualified(name);
}

} // namespace VX
