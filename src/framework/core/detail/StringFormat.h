#pragma once
// The printf dialect behind StringT::Format.

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

namespace VX
{
template <class C, class O> class StringT;

namespace detail
{

inline constexpr std::uint32_t FormatLimit = 16383;

// One argument with its type and width, so that a size prefix of the format never reads
// more bytes than were given.
struct FormatValue
{
    enum class Kind : std::uint8_t { None, Signed, Unsigned, Real, Pointer };
    Kind kind = Kind::None;
    unsigned integerBytes = 0; // the width of an integer argument
    union
    {
        std::int64_t integer = 0;
        std::uint64_t unsignedInteger;
        long double real;
        const void* pointer;
    };
};

// At most maxUnits units are produced; longer output is cut.
template <class C>
std::basic_string<C> FormatText(const C* format, va_list arguments, std::uint32_t maxUnits = FormatLimit);
template <class C>
std::basic_string<C> FormatText(const C* format, const FormatValue* values, std::size_t count,
                                std::uint32_t maxUnits = FormatLimit);

template <class T> struct IsStringT : std::false_type {};
template <class C, class O> struct IsStringT<StringT<C, O>> : std::true_type {};

// Strings travel through the dialect as their text; anything else must be a plain value.
template <class T>
FormatValue FormatArgument(const T& value)
{
    FormatValue result;
    if constexpr (IsStringT<T>::value)
        result.kind = FormatValue::Kind::Pointer, result.pointer = value.GetText();
    else if constexpr (std::is_array_v<T> || std::is_pointer_v<T> || std::is_null_pointer_v<T>)
        result.kind = FormatValue::Kind::Pointer, result.pointer = static_cast<const void*>(value);
    else if constexpr (std::is_floating_point_v<T>)
        result.kind = FormatValue::Kind::Real, result.real = value;
    else
    {
        static_assert(std::is_integral_v<T> || std::is_enum_v<T>, "Format takes numbers, pointers, texts and strings");
        result.integerBytes = sizeof(T);
        using Integer = typename std::conditional_t<std::is_enum_v<T>, std::underlying_type<T>,
                                                    std::type_identity<T>>::type;
        if constexpr (std::is_signed_v<Integer>)
            result.kind = FormatValue::Kind::Signed, result.integer = static_cast<std::int64_t>(value);
        else
            result.kind = FormatValue::Kind::Unsigned, result.unsignedInteger = static_cast<std::uint64_t>(value);
    }
    return result;
}

} // namespace detail
} // namespace VX
