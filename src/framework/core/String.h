#pragma once
// Wide (UTF-16 code units in wchar_t) and 8-bit (UTF-8) strings sharing a counted text buffer.

#include "framework/containers/Buffer.h"

#include <cstdint>

namespace VX
{

template <class C, class O>
class StringT
{
public:
    StringT() = default;
    StringT(const C* text);
    StringT(const C* text, std::uint32_t length);

    // Length in code units of the string's width.
    std::uint32_t GetLength() const;
    bool IsEmpty() const { return GetLength() == 0; }
    // The terminated text; never null.
    const C* GetBuffer() const;

    StringT& Append(const C* text, std::uint32_t length);
    StringT& operator+=(const StringT& other) { return Append(other.GetBuffer(), other.GetLength()); }

    bool operator==(const StringT& other) const;
    bool operator==(const C* text) const;

private:
    ConstRCPtr<LIBuffer> m_text; // length + 1 code units, terminated; null when empty
};

using String = StringT<wchar_t, char>;
using StringA = StringT<char, wchar_t>;

extern template class StringT<wchar_t, char>;
extern template class StringT<char, wchar_t>;

} // namespace VX
