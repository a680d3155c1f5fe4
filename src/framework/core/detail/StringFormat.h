#pragma once
// The printf dialect behind StringT::Format.

#include <cstdarg>
#include <cstdint>
#include <string>
#include <type_traits>

namespace VX
{
template <class C, class O> class StringT;

namespace detail
{

inline constexpr std::uint32_t FormatLimit = 16383;

// At most maxUnits units are produced; longer output is cut.
template <class C>
std::basic_string<C> FormatText(const C* format, va_list arguments, std::uint32_t maxUnits = FormatLimit);

template <class T> struct IsStringT : std::false_type {};
template <class C, class O> struct IsStringT<StringT<C, O>> : std::true_type {};

// Strings travel through the dialect as their text; anything else must be a plain value.
template <class T>
auto FormatArgument(const T& value)
{
    if constexpr (IsStringT<T>::value)
        return value.GetText();
    else if constexpr (std::is_array_v<T>)
        return static_cast<const std::remove_extent_t<T>*>(value);
    else
    {
        static_assert(std::is_arithmetic_v<T> || std::is_pointer_v<T> || std::is_enum_v<T> ||
                          std::is_null_pointer_v<T>,
                      "Format takes numbers, pointers, texts and strings");
        return value;
    }
}

} // namespace detail
} // namespace VX
