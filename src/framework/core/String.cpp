/*
 * Implements a zero-terminated string over a reference-counted buffer, for wide and for narrow
 * units. Copies share a buffer until one of them changes; buffer lengths are in bytes and include
 * the terminator, while text lengths and positions are in units. Lock hands out the units for
 * direct writing and bars sharing, so until Unlock a copy duplicates the text and an assignment
 * writes into the locked buffer. Unlock then measures the text again up to its first zero. Text of
 * the other width is converted on its way in.
 */
#include "framework/core/String.h"

#include "framework/core/StringConversion.h"

#include <algorithm>
#include <charconv>
#include <cstdarg>
#include <climits>
#include <cstring>
#include <string_view>

namespace VX
{

namespace
{
// Counts units up to the terminator or max, whichever comes first. The limit is tested before the
// unit is read, so a text without a terminator can be measured when max is its size. A null text
// has length 0.
template <class C>
std::uint32_t UnitLength(const C* text, std::uint32_t max = 0xFFFFFFFFu)
{
    std::uint32_t n = 0;
    if (text)
        while (n < max && text[n])
            ++n;
    return n;
}

// A null set holds nothing, and a zero unit is never found because the set's own terminator ends
// the loop.
template <class C>
bool InSet(const C* set, C c)
{
    if (set)
        for (; *set; ++set)
            if (*set == c)
                return true;
    return false;
}

// Maps A to Z only and leaves other units as they are, so the result depends on no locale and the
// text keeps its length.
template <class C>
C AsciiLower(C c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<C>(c + ('a' - 'A')) : c;
}

template <class C>
C AsciiUpper(C c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<C>(c - ('a' - 'A')) : c;
}

template <class C>
auto Unsigned(C c)
{
    return static_cast<std::make_unsigned_t<C>>(c);
}

template <class C>
bool IsBlank(C c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Copies length units into a new block with one unit more. The terminator is not written here, so
// the block has to come zeroed from New.
template <class C>
RCPtr<LIBuffer> NewText(const C* text, std::uint32_t length)
{
    RCPtr<LIBuffer> buffer = LTextBuffer::New((length + 1) * sizeof(C), 0, true);
    if (length)
        std::memcpy(buffer->GetBufferData(), text, length * sizeof(C));
    return buffer;
}

// The units of text that fit into one 8-bit unit, or nothing for a byte that is no sequence.
StringA NarrowChar(char c)
{
    return StringA(&c, 1);
}
} // namespace

// ---- construction and assignment

template <class C, class O>
const StringT<C, O>& StringT<C, O>::GetEmpty()
{
    // Never destroyed: strings in other statics may outlive any destruction order. Its buffer
    // counts as held twice for good, so it is always copied before a change.
    static const StringT* empty = [] {
        const StringT* made = new StringT(C(0));
        LRefCountedObject* counted = detail::CountedBase(made->m_text.Get());
        counted->AddRef();
        counted->MakePermanent();
        return made;
    }();
    return *empty;
}

// Shares the common empty buffer, so a default string has a terminator to read and needs no block
// of its own.
template <class C, class O>
StringT<C, O>::StringT() noexcept : m_text(GetEmpty().m_text)
{
}

// A locked buffer may be written through the pointer from Lock, so it is not shared: the copy
// starts out empty and then takes its own copy of the text.
template <class C, class O>
StringT<C, O>::StringT(const StringT& other) : m_text(other.IsLocked() ? GetEmpty().m_text : other.m_text)
{
    if (other.IsLocked())
        Assign(other.GetText());
}

// The swap leaves the source holding the empty buffer, a valid empty string. A locked source keeps
// its buffer and its text, because the pointer handed out by Lock still refers to them.
template <class C, class O>
StringT<C, O>::StringT(StringT&& other) noexcept : m_text(GetEmpty().m_text)
{
    if (other.IsLocked())
        Assign(other.GetText());
    else
        std::swap(m_text, other.m_text);
}

template <class C, class O>
StringT<C, O>::StringT(const C* text) : StringT()
{
    Assign(text);
}

template <class C, class O>
StringT<C, O>::StringT(const C* text, std::uint32_t length) : StringT()
{
    // An embedded zero ends the text, so the length stays what the terminator says.
    length = UnitLength(text, length);
    if (length)
        m_text = NewText(text, length);
}

// Sets m_text directly instead of delegating to the default constructor: GetEmpty builds its
// string with this constructor, and delegating would enter that static's initialisation again. A
// zero unit needs one unit of room, any other needs two.
template <class C, class O>
StringT<C, O>::StringT(C c) : m_text(LTextBuffer::New((c ? 2 : 1) * sizeof(C), 0, true))
{
    Units()[0] = c;
}

template <class C, class O>
StringT<C, O>::StringT(const O* text) : StringT()
{
    AssignConverted(text, -1);
}

template <class C, class O>
StringT<C, O>::StringT(const OtherString& other) : StringT()
{
    AssignConverted(other.GetText(), static_cast<std::int32_t>(other.GetLength()));
}

template <class C, class O>
StringT<C, O>::StringT(const ConstRCPtr<LIBuffer>& buffer)
    requires(!std::is_same_v<C, wchar_t>)
    : StringT()
{
    if (!buffer || buffer->GetLength() == 0)
        return;
    m_text = buffer;
    const std::uint32_t size = m_text->GetLength();
    const char* bytes = m_text->GetBufferData();
    // The text ends at the first zero or at the end of the buffer, and the length is then set to
    // hold exactly one terminator. Five bytes "ab", zero, "cd" give a used count of 2 and a length
    // of 3; three bytes "abc" without a zero grow to 4.
    const std::uint32_t used = static_cast<std::uint32_t>(std::find(bytes, bytes + size, '\0') - bytes);
    m_text->SetLength(used + 1);
    m_text->GetBufferData()[used] = 0;
}

template <class C, class O>
StringT<C, O>& StringT<C, O>::operator=(const StringT& other)
{
    // Buffers are shared only when neither side is locked. Otherwise the text is copied, into the
    // locked buffer if this string is the locked one, and assigning a locked string to itself does
    // nothing.
    if (!IsLocked() && !other.IsLocked())
        m_text = other.m_text;
    else if (this != &other)
        Assign(other.GetText());
    return *this;
}

template <class C, class O>
StringT<C, O>& StringT<C, O>::operator=(StringT&& other) noexcept
{
    if (!IsLocked() && !other.IsLocked())
        m_text = std::move(other.m_text), other.m_text = GetEmpty().m_text;
    else if (this != &other)
        Assign(other.GetText());
    return *this;
}

template <class C, class O>
StringT<C, O>& StringT<C, O>::Assign(const C* text, std::int32_t maxCount)
{
    if (!text || !text[0] || maxCount <= 0)
        return Empty();
    // The text may lie inside this string's own buffer. The locked branch therefore uses memmove,
    // and the other branch finishes the new block before the old one is released.
    std::uint32_t n = UnitLength(text, static_cast<std::uint32_t>(maxCount));
    if (IsLocked())
    {
        // Never past the locked capacity: what fits is kept.
        n = std::min(n, LockedCapacity());
        std::memmove(Units(), text, n * sizeof(C));
        Units()[n] = 0;
    }
    else
        m_text = NewText(text, n);
    return *this;
}

template <class C, class O>
StringT<C, O>& StringT<C, O>::Empty()
{
    if (IsLocked())
        Units()[0] = 0;
    else
        m_text = GetEmpty().m_text;
    return *this;
}

// ---- lock and unlock

template <class C, class O>
std::uint32_t StringT<C, O>::LockedLength() const
{
    // The caller of Lock may have written anything, so the length is found by scanning. The scan
    // stops at the end of the buffer and yields the full unit count when no zero is left.
    const C* units = GetText();
    return static_cast<std::uint32_t>(std::find(units, units + m_text->GetLength() / sizeof(C), C(0)) - units);
}

// Gives the caller a private buffer of count units, terminator included; 0 means the present text
// and its terminator. A second Lock before Unlock returns null.
template <class C, class O>
C* StringT<C, O>::Lock(std::uint32_t count)
{
    if (IsLocked())
        return nullptr;
    const std::uint32_t units = count ? count : GetLength() + 1;
    if (units > 0xFFFFFFFFu / sizeof(C))
        ThrowBadAlloc();
    // The permanent empty buffer counts as shared too, so locking an empty string also ends up
    // with a block of its own.
    if (m_text->GetRefCount() > 1)
    {
        m_text = m_text->CopyRange(units * sizeof(C), 0);
        if (!m_text)
        {
            // The string is made a valid empty one before the exception leaves, so it can still be
            // used or destroyed.
            m_text = GetEmpty().m_text;
            VX_THROW(std::runtime_error, "",
                     Wide ? "VX::StringT<wchar_t,char>::Lock" : "VX::StringT<char,wchar_t>::Lock");
        }
    }
    m_text->SetUnshareable(true);
    m_text->SetLength(units * sizeof(C));
    // The last unit is set to zero even when the text was longer: Lock(3) on "hello" leaves "he".
    Units()[units - 1] = 0;
    return Units();
}

template <class C, class O>
VXRESULT StringT<C, O>::Unlock()
{
    if (!IsLocked())
        return S_FALSE;
    const std::uint32_t n = LockedLength();
    if (n == 0)
    {
        // An empty result gives up its buffer for the shared empty one, so the mark against
        // sharing goes with the old buffer and need not be cleared.
        m_text = GetEmpty().m_text;
        return S_OK;
    }
    m_text->SetUnshareable(false);
    m_text->SetLength((n + 1) * sizeof(C));
    // A caller that filled every unit left no terminator; the unit after the text may be stale.
    Units()[n] = 0;
    return S_OK;
}

// ---- building and changing

template <class C, class O>
StringT<C, O>& StringT<C, O>::Append(const C* text, std::uint32_t length)
{
    if (!length || !text)
        return *this;
    // The steps below run only when the text could not be added to the buffer as it stands.
    if (AppendInPlace(text, length))
        return *this;
    const char* bytes = m_text->Data();
    if (reinterpret_cast<const char*>(text) >= bytes && reinterpret_cast<const char*>(text) < bytes + m_text->Length())
    {
        // Our own text: growing the buffer may move it.
        const StringT copy(text, length);
        return Append(copy.GetText(), length);
    }
    const std::uint32_t i = GetLength();
    const std::uint32_t needed = i + length + 1;
    // A locked string stays locked and grows only when the text and terminator exceed its room.
    // Growth may move the buffer, so the pointer from Lock must not be relied on after that.
    if (IsLocked())
    {
        if (needed > LockedCapacity() + 1)
            m_text->SetLength(needed * sizeof(C));
    }
    else
    {
        // Grow with room to spare: at least the keep slack, and twice the block once it is
        // full, so appends copy the text a bounded number of times. The length is then set
        // back to the text without giving the room up.
        constexpr std::uint32_t room = LTextBuffer::KeepThreshold / sizeof(C);
        // A shared buffer is left untouched for its other holders and the text moves to a fresh
        // one. A buffer held alone grows in place: if it has 100 bytes and 104 are needed, at
        // least 200 are asked for.
        if (m_text->GetRefCountDirect() > 1)
        {
            // Every unit of the new block is written below.
            RCPtr<LIBuffer> fresh = LTextBuffer::New(needed * sizeof(C), (needed + room) * sizeof(C), false);
            std::memcpy(fresh->Data(), m_text->Data(), i * sizeof(C));
            m_text = std::move(fresh);
        }
        else if (needed * sizeof(C) > m_text->Capacity())
            m_text->SetLength(static_cast<std::uint32_t>(std::min<std::uint64_t>(
                std::max<std::uint64_t>((needed + room) * sizeof(C), 2ull * m_text->Capacity()), 0xFFFFFFF0u)));
        if (needed * sizeof(C) <= m_text->Capacity())
            m_text->SetLengthWithinCapacity(needed * sizeof(C));
        else
            m_text->SetLength(needed * sizeof(C));
    }
    // The old terminator at i is overwritten by the first new unit, so a new one has to follow the
    // added text.
    std::memcpy(Units() + i, text, length * sizeof(C));
    Units()[i + length] = 0;
    return *this;
}

template <class C, class O>
StringT<C, O> StringT<C, O>::operator+(const StringT& other) const
{
    // The copy may share this string's buffer at first; Append then moves it to its own, so
    // neither operand changes.
    StringT result(*this);
    result.Append(other);
    return result;
}

template <class C, class O>
StringT<C, O>& StringT<C, O>::AppendChar(C c)
{
    // A zero unit would end the text, so it adds nothing.
    return c ? Append(&c, 1) : *this;
}

template <class C, class O>
StringT<C, O>& StringT<C, O>::operator+=(O c)
    requires(std::is_same_v<C, wchar_t>)
{
    return Append(StringT(NarrowChar(c)));
}

template <class C, class O>
VXRESULT StringT<C, O>::Insert(std::uint32_t index, const StringT& other)
{
    const std::uint32_t length = GetLength();
    if (index > length)
        return E_INVALIDARG;
    // The added text is copied or joined in temporaries before this string changes, so other may
    // be this very string. Inserting "X" at 2 into "abcd" joins "ab", "X" and "cd".
    if (index == length)
        Append(StringT(other.GetText(), other.GetLength()));
    else if (index == 0)
        *this = other + *this;
    else
        *this = Left(static_cast<std::int32_t>(index)) + other + MidToEnd(static_cast<std::int32_t>(index));
    return S_OK;
}

template <class C, class O>
VXRESULT StringT<C, O>::InsertChars(std::uint32_t index, const C* text, std::int32_t maxCount)
{
    if (index > GetLength())
        return E_INVALIDARG;
    // A negative count inserts nothing here, unlike in AssignFromNarrow, where it means the whole
    // text.
    const std::uint32_t limit = maxCount < 0 ? 0 : static_cast<std::uint32_t>(maxCount);
    return Insert(index, StringT(text, UnitLength(text, limit)));
}

template <class C, class O>
VXRESULT StringT<C, O>::InsertChars(std::uint32_t index, const O* utf8, std::int32_t maxCount)
    requires(std::is_same_v<C, wchar_t>)
{
    if (index > GetLength())
        return E_INVALIDARG;
    const std::uint32_t limit = maxCount < 0 ? 0 : static_cast<std::uint32_t>(maxCount);
    return Insert(index, StringT(OtherString(utf8, UnitLength(utf8, limit))));
}

template <class C, class O>
bool StringT<C, O>::Remove(std::int32_t start, std::int32_t count)
{
    // The sum is formed in 64 bits so that a large start and count cannot wrap past the range
    // check. A range reaching outside the text removes nothing and returns false, as does a start
    // at the very end, even with a count of 0.
    const std::int64_t length = GetLength();
    if (start < 0 || count < 0 || start >= length || std::int64_t(start) + count > length)
        return false;
    if (count == 0)
        return true;
    // The tail is a separate copy, so writing it back over the locked buffer involves no overlap.
    // Removing 2 units at 1 from "abcdef" keeps "a" and the tail "def".
    const StringT rest = MidToEnd(start + count);
    if (IsLocked())
    {
        // Stays locked: the tail moves down inside the buffer.
        std::memcpy(Units() + start, rest.GetText(), (rest.GetLength() + 1) * sizeof(C));
    }
    else
        *this = Left(start) + rest;
    return true;
}

template <class C, class O>
StringT<C, O>& StringT<C, O>::ReplaceAny(const C* set, C replacement)
{
    // A zero replacement is refused because it would cut the text short.
    if (!replacement || !set || !set[0])
        return *this;
    // The units are changed in a private copy and assigned only if one matched, so an unaffected
    // string goes on sharing its buffer.
    StringT copy(GetText(), GetLength());
    bool changed = false;
    C* units = copy.Units();
    for (std::uint32_t i = 0, n = copy.GetLength(); i < n; ++i)
        if (InSet(set, units[i]))
            units[i] = replacement, changed = true;
    if (changed)
        Assign(copy.GetText());
    return *this;
}

// ---- substrings

template <class C, class O>
StringT<C, O> StringT<C, O>::Mid(std::int32_t start, std::int32_t count) const
{
    const std::uint32_t length = GetLength();
    std::int64_t from = start;
    // A count of -1 becomes the largest unsigned value, which the clamp below cuts to the end of
    // the text. A negative start counts from the end: Mid(-3, 2) on "abcdef" gives "de", and
    // Mid(-8, 4) loses the two units before the text and gives "ab".
    std::uint64_t n = static_cast<std::uint32_t>(count);
    if (from < 0)
    {
        from += length;
        if (from < 0)
        {
            // The part of the window before the text is dropped: Mid(-n, n) keeps the last n
            // units, or the whole text; a count of -1 still reaches the end.
            const auto before = static_cast<std::uint64_t>(-from);
            n = n > before ? n - before : 0;
            from = 0;
        }
    }
    if (static_cast<std::uint64_t>(from) >= length || n == 0)
        return StringT();
    if (from + n > length)
        n = length - static_cast<std::uint64_t>(from);
    return StringT(GetText() + from, static_cast<std::uint32_t>(n));
}

template <class C, class O>
StringT<C, O> StringT<C, O>::MidToEnd(std::int32_t start) const
{
    // The count need not be exact, as Mid clamps it: start -2 on "abcdef" asks for 8 units and
    // gets "ef". A start past the end gives a negative count, but Mid returns an empty string for
    // such a start whatever the count.
    return Mid(start, static_cast<std::int32_t>(GetLength()) - start);
}

// Returns the first position at or after from whose membership in the set differs from inSet, or
// the length if there is none. Passing true skips units of the set; passing false looks for one.
template <class C, class O>
std::uint32_t StringT<C, O>::SpanEnd(const C* set, bool inSet, std::uint32_t from) const
{
    const C* units = GetText();
    const std::uint32_t length = GetLength();
    while (from < length && InSet(set, units[from]) == inSet)
        ++from;
    return from;
}

template <class C, class O>
StringT<C, O> StringT<C, O>::TrimLeft(const C* set) const
{
    const std::uint32_t first = SpanEnd(set, true, 0);
    // A text made up entirely of set units comes back unchanged here, whereas TrimRight turns it
    // into an empty string.
    if (first == 0 || first == GetLength())
        return *this;
    return StringT(GetText() + first, GetLength() - first);
}

template <class C, class O>
StringT<C, O> StringT<C, O>::TrimRight(const C* set) const
{
    std::uint32_t end = GetLength();
    while (end > 0 && InSet(set, GetText()[end - 1]))
        --end;
    return end == GetLength() ? *this : StringT(GetText(), end);
}

template <class C, class O>
const C* StringT<C, O>::Blanks()
{
    // This is a smaller set than the one IsBlank accepts: vertical tab and form feed are not in
    // it.
    static const C blanks[] = {' ', '\t', '\r', '\n', 0};
    return blanks;
}

template <class C, class O>
StringT<C, O> StringT<C, O>::ToLower() const
{
    // The result is built from the units so that it does not share this string's buffer. An empty
    // result does share the common empty one, but the loop meets its terminator before it writes
    // anything.
    StringT result(GetText(), GetLength());
    for (C* p = result.Units(); *p; ++p)
        *p = AsciiLower(*p);
    return result;
}

template <class C, class O>
StringT<C, O> StringT<C, O>::ToUpper() const
{
    StringT result(GetText(), GetLength());
    for (C* p = result.Units(); *p; ++p)
        *p = AsciiUpper(*p);
    return result;
}

// ---- search and comparison

namespace
{
// The search runs over MidToEnd(start): a negative start counts from the end.
std::int64_t SearchStart(std::int32_t start, std::uint32_t length)
{
    // With length 6, a start of -2 becomes 4 and -9 becomes 0. A start equal to the length is
    // allowed, so an empty needle is found there; a larger one finds nothing.
    if (start >= 0)
        return start <= static_cast<std::int64_t>(length) ? start : -1;
    return std::max<std::int64_t>(std::int64_t(start) + length, 0);
}

template <class C, class N>
std::int32_t FindFrom(std::basic_string_view<C> text, const N& needle, std::int32_t start)
{
    const std::int64_t from = SearchStart(start, static_cast<std::uint32_t>(text.size()));
    if (from < 0)
        return -1;
    // The position found counts from the beginning of the text, not from the start of the search.
    const auto at = text.find(needle, static_cast<std::size_t>(from));
    return at == text.npos ? -1 : static_cast<std::int32_t>(at);
}
} // namespace

template <class C, class O>
std::int32_t StringT<C, O>::Find(const StringT& other, std::int32_t start) const
{
    return FindFrom(std::basic_string_view<C>(GetText(), GetLength()),
                    std::basic_string_view<C>(other.GetText(), other.GetLength()), start);
}

template <class C, class O>
std::int32_t StringT<C, O>::Find(C c, std::int32_t start) const
{
    // The view leaves out the terminator, so searching for a zero unit finds nothing, while
    // ReverseFind gives the text's length for it.
    return FindFrom(std::basic_string_view<C>(GetText(), GetLength()), c, start);
}

template <class C, class O>
std::int32_t StringT<C, O>::ReverseFind(C c) const
{
    if (!c)
        return static_cast<std::int32_t>(GetLength());
    const auto at = std::basic_string_view<C>(GetText(), GetLength()).rfind(c);
    return at == std::basic_string_view<C>::npos ? -1 : static_cast<std::int32_t>(at);
}

template <class C, class O>
std::int32_t StringT<C, O>::ReverseFind(O c) const
    requires(std::is_same_v<C, wchar_t>)
{
    const String converted(NarrowChar(c));
    return ReverseFind(converted.GetText()[0]);
}

template <class C, class O>
bool StringT<C, O>::Equals(const C* text) const
{
    if (!text)
        return IsEmpty();
    const C* units = GetText();
    const std::uint32_t length = GetLength();
    // A shorter text is read no further than its terminator, which already differs from the unit
    // at that place. The check after the loop then rejects a longer one.
    for (std::uint32_t i = 0; i < length; ++i)
        if (units[i] != text[i])
            return false;
    return text[length] == 0;
}

template <class C, class O>
bool StringT<C, O>::operator==(const StringT& other) const
{
    // Two strings on the same buffer are equal without looking at their units.
    if (m_text == other.m_text)
        return true;
    const std::uint32_t length = GetLength();
    return length == other.GetLength() && std::char_traits<C>::compare(GetText(), other.GetText(), length) == 0;
}

template <class C, class O>
bool StringT<C, O>::EqualsWide(const wchar_t* text) const
    requires(!std::is_same_v<C, wchar_t>)
{
    const StringT converted(text);
    return converted.m_text == m_text || Equals(converted.GetText());
}

template <class C, class O>
bool StringT<C, O>::operator<(const StringT& other) const
{
    if (GetText() == other.GetText())
        return false;
    // Valid units are below 0x110000, so the traits' order is the unsigned one.
    const std::uint32_t a = GetLength(), b = other.GetLength();
    const int order = std::char_traits<C>::compare(GetText(), other.GetText(), std::min(a, b));
    // When one text is the beginning of the other, the shorter comes first: "ab" is below "abc".
    return order < 0 || (order == 0 && a < b);
}

// Compares terminated texts unit by unit after mapping each unit; a null text is empty.
template <class C, class Map>
std::int32_t CompareMapped(const C* a, const C* text, Map map)
{
    static const C none[1] = {};
    for (const C* b = text ? text : none;; ++a, ++b)
    {
        const C x = map(*a), y = map(*b);
        // Units are ordered as unsigned values, because a plain char may be signed and would put
        // bytes from 0x80 up before the letters. A terminator is the lowest value, so a shorter
        // text sorts before its extensions.
        if (x != y)
            return Unsigned(x) < Unsigned(y) ? -1 : 1;
        if (!x)
            return 0;
    }
}

template <class C, class O>
std::int32_t StringT<C, O>::Compare(const C* text) const
{
    return CompareMapped(GetText(), text, [](C unit) { return unit; });
}

template <class C, class O>
std::int32_t StringT<C, O>::CompareNoCase(const C* text) const
{
    return CompareMapped(GetText(), text, [](C unit) { return AsciiLower(unit); });
}

// ---- numbers

// Moves past leading blanks and one sign; true for a minus.
template <class C>
bool SkipBlanksAndSign(const C*& p)
{
    while (IsBlank(*p))
        ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    return negative;
}

template <class C, class O>
std::int32_t StringT<C, O>::ToInt() const
{
    const C* p = GetText();
    const bool negative = SkipBlanksAndSign(p);
    std::int64_t value = 0;
    // Once the value exceeds INT_MAX + 1, further digits are passed over, which keeps the 64-bit
    // sum from overflowing. "99999999999" stops growing at 9999999999 and is clamped to INT_MAX,
    // while "-2147483648" is still exact.
    for (; *p >= '0' && *p <= '9'; ++p)
        if (value <= std::int64_t(INT_MAX) + 1)
            value = value * 10 + (*p - '0');
    if (negative)
        value = -value;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX));
}

template <class C, class O>
double StringT<C, O>::ToDouble() const
{
    const C* p = GetText();
    const bool negative = SkipBlanksAndSign(p);
    // One sign only: the parser below would take a second minus as the number's own.
    if (*p == '-')
        return 0;
    // Numbers are ASCII: copy the candidate characters and parse them in the C locale.
    char digits[128];
    std::size_t n = 0;
    // Copying stops at a space, the terminator, a non-ASCII unit or 128 characters. The test for
    // above 0 also stops at high bytes where char is signed.
    for (; n < sizeof digits && *p > 0 && *p < 0x80 && *p != ' '; ++p)
        digits[n++] = static_cast<char>(*p);
    double value = 0;
    // The sign was taken off beforehand because from_chars accepts no leading plus. If no number
    // can be read, value keeps its 0.
    std::from_chars(digits, digits + n, value);
    return negative ? -value : value;
}

// ---- conversion between the widths

template <class C, class O>
StringT<char, wchar_t> StringT<C, O>::ToNarrow() const
    requires(std::is_same_v<C, wchar_t>)
{
    return StringA(*this);
}

template <class C, class O>
StringT<wchar_t, char> StringT<C, O>::ToWide() const
    requires(!std::is_same_v<C, wchar_t>)
{
    return String(*this);
}

// Converts text of the other width, where the constructor passes a length of -1 for a terminated
// text. An unlocked string receives the converted buffer directly; a locked one has to keep its
// own, so the text is converted aside and as much as fits is copied in.
template <class C, class O>
VXRESULT StringT<C, O>::AssignConverted(const O* text, std::int32_t length)
{
    const auto convert = [&](ConstRCPtr<LIBuffer>& buffer) {
        if constexpr (Wide)
            return VX::AssignFromUtf8(buffer, text, length);
        else
            return VX::AssignFromWide(buffer, text, length);
    };
    if (!IsLocked())
        return convert(m_text);
    ConstRCPtr<LIBuffer> converted;
    const VXRESULT result = convert(converted);
    Assign(reinterpret_cast<const C*>(converted->GetBufferData()));
    return result;
}

template <class C, class O>
VXRESULT StringT<C, O>::AssignFromUtf8(const char* text, std::int32_t length)
    requires(std::is_same_v<C, wchar_t>)
{
    return AssignConverted(reinterpret_cast<const O*>(text), length);
}

template <class C, class O>
StringT<C, O>& StringT<C, O>::AssignFromNarrow(const char* text, std::int32_t count)
    requires(std::is_same_v<C, wchar_t>)
{
    if (!text || !text[0] || count == 0)
        return Empty();
    // The count is in narrow units, not in the wide units they become, so the text is cut to size
    // before it is converted.
    const StringA narrow(text, UnitLength(text, count < 0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(count)));
    AssignConverted(reinterpret_cast<const O*>(narrow.GetText()), static_cast<std::int32_t>(narrow.GetLength()));
    return *this;
}

template <class C, class O>
VXRESULT StringT<C, O>::AssignFromWide(const wchar_t* text, std::int32_t length)
    requires(!std::is_same_v<C, wchar_t>)
{
    return AssignConverted(reinterpret_cast<const O*>(text), length);
}

template <class C, class O>
StringT<C, O> StringT<C, O>::FromUtf8Text(const char* text)
{
    return StringT(text);
}

// ---- formatting and number texts

template <class C, class O>
StringT<C, O> StringT<C, O>::FormatValues(const C* format, const detail::FormatValue* values, std::size_t count)
{
    const std::basic_string<C> text = detail::FormatText(format, values, count);
    // A zero formatted into the text ends it, so only the part before it is kept.
    return StringT(text.c_str(), static_cast<std::uint32_t>(UnitLength(text.c_str())));
}

template <class C, class O>
StringT<C, O> StringT<C, O>::FormatUnchecked(const C* format, ...)
{
    // The compiler does not match these arguments to their parameters, so their types have to be
    // the ones the format reads.
    va_list arguments;
    va_start(arguments, format);
    const std::basic_string<C> text = detail::FormatText(format, arguments);
    va_end(arguments);
    return StringT(text.c_str(), static_cast<std::uint32_t>(UnitLength(text.c_str())));
}

namespace
{
// Puts the point before the last `decimals` digits, keeping any sign in front: -5, 2 -> "-.05".
template <class S>
S InsertPoint(const S& integer, std::int32_t decimals)
{
    if (decimals <= 0)
        return integer;
    using C = typename S::CharType;
    const bool negative = integer.GetText()[0] == '-';
    // The sign is set aside so that the padding zeros go between it and the digits.
    S digits = negative ? integer.MidToEnd(1) : integer;
    // Padding stops at the number of decimals, so a small value has no zero before the point: 5
    // with 2 decimals becomes "05" and then ".05", while -1234 splits at 2 into "-12.34".
    while (digits.GetLength() < static_cast<std::uint32_t>(decimals))
        digits = S(C('0')) + digits;
    const std::int32_t p = static_cast<std::int32_t>(digits.GetLength()) - decimals;
    S result = negative ? S(C('-')) : S();
    return result + digits.Left(p) + S(C('.')) + digits.MidToEnd(p);
}
} // namespace

template <class C, class O>
StringT<C, O> StringT<C, O>::FromFixedPoint(std::int32_t value, std::int32_t decimals)
{
    // The format is spelled out unit by unit because one string literal cannot serve both unit
    // types.
    static const C format[] = {'%', 'd', 0};
    return InsertPoint(Format(format, value), decimals);
}

template <class C, class O>
StringT<C, O> StringT<C, O>::FromUnsignedFixedPoint(std::uint32_t value, std::int32_t decimals)
{
    static const C format[] = {'%', 'u', 0};
    return InsertPoint(Format(format, value), decimals);
}

template <class C, class O>
StringT<C, O> StringT<C, O>::FromDouble(double value, std::int32_t decimals)
{
    static const C plain[] = {'%', 'l', 'f', 0};
    static const C fixed[] = {'%', '.', '*', 'l', 'f', 0};
    // Negative decimals select the format without a precision; otherwise the count is passed as
    // the argument for the star.
    return decimals < 0 ? Format(plain, value) : Format(fixed, decimals, value);
}

// ---- bytes as text

template <class C, class O>
StringT<C, O> StringT<C, O>::Encode(std::int32_t encoding, const void* bytes, std::uint32_t length)
    requires(!std::is_same_v<C, wchar_t>)
{
    return EncodeBytes(encoding, bytes, length);
}

template <class C, class O>
VXRESULT StringT<C, O>::Decode(std::int32_t encoding, RCPtr<LIBuffer>& buffer, std::uint32_t offset) const
{
    if constexpr (Wide)
    {
        // The decoder reads narrow text, so wide text is converted first; the local string keeps
        // the converted units alive during the call.
        const StringA narrow = ToNarrow();
        return DecodeBytes(encoding, narrow.GetText(), narrow.GetLength(), buffer, offset);
    }
    else
        return DecodeBytes(encoding, GetText(), GetLength(), buffer, offset);
}

// The member bodies live here, so another unit type would need a line of its own. Members whose
// requires clause does not hold are left out, so ToNarrow exists only for the wide string.
template class StringT<wchar_t, char>;
template class StringT<char, wchar_t>;

const String& GetBlankString()
{
    // Holds a single space, not an empty text. It is created on first use and never destroyed, so
    // the reference stays valid while other statics are torn down.
    static const String* blank = new String(L' ');
    return *blank;
}

} // namespace VX
