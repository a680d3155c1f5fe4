#include "framework/core/String.h"

namespace VX
{

namespace
{
template <class C>
std::uint32_t UnitLength(const C* text)
{
    std::uint32_t n = 0;
    if (text)
        while (text[n])
            ++n;
    return n;
}
} // namespace

template <class C, class O>
StringT<C, O>::StringT(const C* text) : StringT(text, UnitLength(text))
{
}

template <class C, class O>
StringT<C, O>::StringT(const C* text, std::uint32_t length)
{
    Append(text, length);
}

template <class C, class O>
std::uint32_t StringT<C, O>::GetLength() const
{
    return m_text ? m_text->GetLength() / sizeof(C) - 1 : 0;
}

template <class C, class O>
const C* StringT<C, O>::GetBuffer() const
{
    static const C empty[1] = {};
    return m_text ? reinterpret_cast<const C*>(m_text->GetBufferData()) : empty;
}

template <class C, class O>
StringT<C, O>& StringT<C, O>::Append(const C* text, std::uint32_t length)
{
    if (!length)
        return *this;
    const std::uint32_t old = GetLength();
    RCPtr<LIBuffer> joined = LTextBuffer::New((old + length + 1) * sizeof(C), 0, true);
    C* units = reinterpret_cast<C*>(joined->GetBufferData());
    std::memcpy(units, GetBuffer(), old * sizeof(C));
    std::memcpy(units + old, text, length * sizeof(C));
    m_text = joined;
    return *this;
}

template <class C, class O>
bool StringT<C, O>::operator==(const StringT& other) const
{
    return GetLength() == other.GetLength() &&
           std::memcmp(GetBuffer(), other.GetBuffer(), GetLength() * sizeof(C)) == 0;
}

template <class C, class O>
bool StringT<C, O>::operator==(const C* text) const
{
    return *this == StringT(text);
}

template class StringT<wchar_t, char>;
template class StringT<char, wchar_t>;

} // namespace VX
