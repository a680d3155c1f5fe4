#pragma once
// Wide (UTF-16 code units in wchar_t) and 8-bit (UTF-8) strings sharing a counted text buffer,
// copied on write. A string object is used by one thread at a time; strings on different
// threads may share one buffer (an unlocked buffer is never written).

#include "framework/containers/Buffer.h"
#include "framework/core/TypeName.h"
#include "framework/core/detail/StringFormat.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace VX
{

template <class C, class O> class StringArrayT;

// Byte encodings of Encode and Decode.
enum ByteEncoding : std::int32_t
{
    ByteEncoding_Hex = 0,
    ByteEncoding_Base64 = 1,
};

// C is the string's unit, O the unit of the other width it converts to. Lengths, indexes and
// counts are in units of C. Operations marked "wide" or "8-bit" exist for that width only.
template <class C, class O>
class StringT
{
    static constexpr bool Wide = std::is_same_v<C, wchar_t>;

public:
    using CharType = C;
    using OtherString = StringT<O, C>;
    // "The whole text" for Assign and InsertChars.
    static constexpr std::int32_t WholeText = 0x7FFFFFFE;

    StringT() noexcept;
    StringT(const StringT& other);
    StringT(StringT&& other) noexcept;
    StringT(const C* text);
    StringT(const C* text, std::uint32_t length);
    explicit StringT(C c);
    // Converted from the other width (UTF-8 <-> UTF-16).
    StringT(const O* text);
    StringT(const OtherString& other);
    // 8-bit: adopts a byte buffer, cut at its first zero.
    explicit StringT(const ConstRCPtr<LIBuffer>& buffer)
        requires(!std::is_same_v<C, wchar_t>);
    virtual ~StringT() = default;

    StringT& operator=(const StringT& other);
    StringT& operator=(StringT&& other) noexcept;
    StringT& operator=(const C* text) { return Assign(text); }
    // A locked string keeps its buffer and takes at most its locked capacity.
    StringT& Assign(const C* text, std::int32_t maxCount = WholeText);
    StringT& Empty();

    // The one empty string of this width; every empty result shares its buffer.
    static const StringT& GetEmpty();

    // ---- access
    const C* GetText() const { return reinterpret_cast<const C*>(m_text->Data()); }
    const C* GetBuffer() const { return GetText(); }
    std::uint32_t GetLength() const
    {
        return IsLocked() ? LockedLength() : m_text->Length() / sizeof(C) - 1;
    }
    bool IsEmpty() const { return GetText()[0] == 0; }
    bool IsLocked() const { return !m_text->IsShareableDirect(); }
    // Buffer identity: two strings with the same buffer hold the same text.
    const ConstRCPtr<LIBuffer>& GetTextBuffer() const { return m_text; }

    // count includes the terminator; 0 means the current length + 1. Null when already locked.
    C* Lock(std::uint32_t count = 0);
    // S_FALSE when not locked.
    VXRESULT Unlock();

    // ---- building and changing
    StringT& Append(const StringT& other)
    {
        if (!other.IsLocked() && AppendInPlace(other.GetText(), other.m_text->Length() / sizeof(C) - 1))
            return *this;
        return Append(other.GetText(), other.GetLength());
    }
    StringT& Append(const C* text, std::uint32_t length);
    StringT operator+(const StringT& other) const;
    StringT& operator+=(const StringT& other) { return Append(other); }
    StringT& AppendChar(C c);
    StringT& operator+=(C c) { return AppendChar(c); }
    // Wide: one 8-bit character read as UTF-8 (a byte from 0x80 up appends nothing).
    StringT& operator+=(O c)
        requires(std::is_same_v<C, wchar_t>);
    // E_INVALIDARG when index is past the end.
    VXRESULT Insert(std::uint32_t index, const StringT& other);
    VXRESULT InsertChars(std::uint32_t index, const C* text, std::int32_t maxCount = WholeText);
    VXRESULT InsertChars(std::uint32_t index, const O* utf8, std::int32_t maxCount = WholeText)
        requires(std::is_same_v<C, wchar_t>);
    // Removes count units from start; false and no change when the range is not inside the text.
    bool Remove(std::int32_t start, std::int32_t count);
    StringT& ReplaceAny(const C* set, C replacement);

    // ---- substrings (new strings)
    // A negative start counts from the end; count is clipped; -1 reaches the end.
    StringT Mid(std::int32_t start, std::int32_t count) const;
    StringT Mid(std::int32_t start) const { return MidToEnd(start); }
    StringT MidToEnd(std::int32_t start) const;
    StringT Left(std::int32_t count) const { return Mid(0, count); }
    // The two widths differ: wide Right(start) runs from start to the end, 8-bit Right(count)
    // is the last count units.
    StringT Right(std::int32_t n) const { return Wide ? MidToEnd(n) : Mid(-n, n); }
    StringT TrimLeft(const C* set) const;
    StringT TrimRight(const C* set) const;
    StringT TrimLeft() const { return TrimLeft(Blanks()); }
    StringT TrimRight() const { return TrimRight(Blanks()); }
    StringT Trim() const { return TrimLeft().TrimRight(); }
    // Only the ASCII letters change.
    StringT ToLower() const;
    StringT ToUpper() const;

    // ---- search and comparison
    // From start on; a negative start counts from the end. -1 when absent.
    std::int32_t Find(const StringT& other, std::int32_t start = 0) const;
    std::int32_t Find(C c, std::int32_t start = 0) const;
    std::int32_t ReverseFind(C c) const;
    // Wide: c is read as UTF-8; 0 or an incomplete sequence finds the terminator.
    std::int32_t ReverseFind(O c) const
        requires(std::is_same_v<C, wchar_t>);
    // A null text equals an empty string.
    bool Equals(const C* text) const;
    bool EqualsNoCase(const C* text) const { return CompareNoCase(text) == 0; }
    bool EqualsWide(const wchar_t* text) const
        requires(!std::is_same_v<C, wchar_t>);
    // Ordinal order of unsigned units, a prefix first.
    std::int32_t Compare(const C* text) const;
    // The same order with ASCII letters folded to lower case.
    std::int32_t CompareNoCase(const C* text) const;
    bool operator==(const StringT& other) const;
    bool operator==(const C* text) const { return Equals(text); }
    bool operator<(const StringT& other) const;

    // ---- numbers (C locale)
    // Leading blanks, an optional sign, decimal digits; 0 without digits; saturates at 32 bits.
    std::int32_t ToInt() const;
    double ToDouble() const;

    // ---- conversion between the widths
    StringT<char, wchar_t> ToNarrow() const
        requires(std::is_same_v<C, wchar_t>);
    StringT<wchar_t, char> ToWide() const
        requires(!std::is_same_v<C, wchar_t>);
    // A negative length takes the text up to its terminator. E_FAIL when an illegal or cut
    // sequence stopped the conversion; the text converted so far is kept.
    VXRESULT AssignFromUtf8(const char* text, std::int32_t length)
        requires(std::is_same_v<C, wchar_t>);
    // At most count bytes of UTF-8; a negative count takes the text up to its terminator.
    StringT& AssignFromNarrow(const char* text, std::int32_t count)
        requires(std::is_same_v<C, wchar_t>);
    VXRESULT AssignFromWide(const wchar_t* text, std::int32_t length)
        requires(!std::is_same_v<C, wchar_t>);

    // ---- formatting and number texts (see StringConversion.cpp)
    // printf dialect with I32/I64; "%s" is text of this width, "%S" of the other. Output is
    // cut at 16383 units.
    template <class... A>
    static StringT Format(const C* format, const A&... arguments)
    {
        const detail::FormatValue values[sizeof...(A) + 1] = {detail::FormatArgument(arguments)...};
        return FormatValues(format, values, sizeof...(A));
    }
    static StringT FormatValues(const C* format, const detail::FormatValue* values, std::size_t count);
    static StringT FormatUnchecked(const C* format, ...);
    static StringT FromFixedPoint(std::int32_t value, std::int32_t decimals);
    static StringT FromUnsignedFixedPoint(std::uint32_t value, std::int32_t decimals);
    static StringT FromDouble(double value, std::int32_t decimals);
    template <class T>
    static StringT FromTypeName()
    {
        std::string name = GetTypeName<T>();
        // Only classes carry the word "class"; built-ins such as "unsigned int" keep every word.
        if constexpr (!std::is_class_v<T> && !std::is_union_v<T>)
            if (name.starts_with("class "))
                name.erase(0, 6);
        return FromUtf8Text(name.c_str());
    }

    // ---- bytes as text
    static StringT Encode(std::int32_t encoding, const void* bytes, std::uint32_t length)
        requires(!std::is_same_v<C, wchar_t>);
    // Writes the decoded bytes into buffer from offset on, creating it when null.
    VXRESULT Decode(std::int32_t encoding, RCPtr<LIBuffer>& buffer, std::uint32_t offset = 0) const;

    // ---- splitting (needs StringArrayT.h at the call site)
    // Fields between any of the separator characters; no field after a final separator.
    // maxCount is not used.
    template <class A = StringArrayT<C, O>>
    std::int32_t SplitInto(A& out, const C* separators, std::int32_t maxCount = -1) const;
    template <class A = StringArrayT<C, O>>
    A Split(const C* separators, std::int32_t maxCount = -1) const
    {
        A out;
        SplitInto(out, separators, maxCount);
        return out;
    }

private:
    static const C* Blanks();
    static StringT FromUtf8Text(const char* text);
    VXRESULT AssignConverted(const O* text, std::int32_t length);
    std::uint32_t LockedLength() const;
    // Capacity of a locked buffer in units, terminator excluded.
    std::uint32_t LockedCapacity() const { return m_text->Length() / sizeof(C) - 1; }
    // The end of the run from `from` of units that are (inSet) or are not (!inSet) in set.
    std::uint32_t SpanEnd(const C* set, bool inSet, std::uint32_t from) const;
    C* Units() const { return reinterpret_cast<C*>(m_text->Data()); }
    // The common append: an unshared, unlocked text with room in its block for text that is
    // not its own. False, with nothing done, in every other case.
    bool AppendInPlace(const C* text, std::uint32_t length)
    {
        LIBuffer& buffer = *m_text;
        char* bytes = buffer.Data();
        const std::uint32_t used = buffer.Length();
        const std::uint64_t grown = used + static_cast<std::uint64_t>(length) * sizeof(C);
        const char* from = reinterpret_cast<const char*>(text);
        if (grown > buffer.Capacity() || !buffer.IsShareableDirect() || buffer.GetRefCountDirect() != 1 ||
            (from >= bytes && from < bytes + used))
            return false;
        // The copy last, so nothing is kept across the call.
        reinterpret_cast<C*>(bytes + grown)[-1] = 0;
        buffer.SetLengthWithinCapacity(static_cast<std::uint32_t>(grown));
        std::memcpy(bytes + used - sizeof(C), text, length * sizeof(C));
        return true;
    }

    ConstRCPtr<LIBuffer> m_text; // never null
};

using String = StringT<wchar_t, char>;
using StringA = StringT<char, wchar_t>;

// One blank, shared by the framework.
const String& GetBlankString();

template <class C, class O>
template <class A>
std::int32_t StringT<C, O>::SplitInto(A& out, const C* separators, std::int32_t) const
{
    out.RemoveAll();
    const std::uint32_t length = GetLength();
    if (SpanEnd(separators, false, 0) == length)
    {
        out.Add(*this);
        return 1;
    }
    std::uint32_t start = 0;
    while (start < length)
    {
        const std::uint32_t end = SpanEnd(separators, false, start);
        out.Add(end == start ? GetEmpty() : StringT(GetText() + start, end - start));
        start = end + 1;
    }
    return static_cast<std::int32_t>(out.GetCount());
}

extern template class StringT<wchar_t, char>;
extern template class StringT<char, wchar_t>;

} // namespace VX
