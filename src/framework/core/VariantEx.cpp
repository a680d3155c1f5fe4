/*
 * Lets a tagged value read its string payload as a number or boolean, describe itself as text and
 * hand out its heap data as a counted buffer. Typed reads parse only when the value is a string
 * and otherwise defer to the base class. ToString and GetArrayText call each other to print nested
 * arrays, with GetElements unpacking each level. The base class holds the raw data pointer while
 * m_payload owns the memory behind it, so the two must change together, which the Alloc and Free
 * overrides see to.
 */
#include "framework/core/VariantEx.h"

#include "framework/core/Exception.h"
#include "framework/core/StringConversion.h"
#include "framework/core/detail/VariantBytes.h"

#include <charconv>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>
#include <string>

namespace VX
{

namespace Tag = VariantTag;

namespace
{

bool IsBlank(char c)
{
    // The range from tab to carriage return takes in newline, vertical tab and form feed, which
    // gives the C locale's white space whatever locale the process has set.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Leading blanks, an optional sign and the decimal digits that follow; saturates at the limits
// of the result's range.
std::int64_t ParseInteger(const char* text, std::int64_t min, std::int64_t max)
{
    while (IsBlank(*text))
        ++text;
    const bool negative = *text == '-';
    if (*text == '-' || *text == '+')
        ++text;
    // The magnitude of min is one more than max, so negating min directly would overflow for the
    // 64-bit range. Adding 1 before negating and again afterwards, as unsigned, avoids that: for
    // 32 bits, -(-2147483648 + 1) + 1 gives 2147483648.
    const std::uint64_t limit = negative ? static_cast<std::uint64_t>(-(min + 1)) + 1 : static_cast<std::uint64_t>(max);
    std::uint64_t magnitude = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
    {
        const unsigned digit = static_cast<unsigned>(*text - '0');
        // Tests before multiplying, so magnitude never passes limit. With limit 2147483647 and
        // magnitude 214748364, a next digit 7 gives (2147483647 - 7) / 10 = 214748364 and is
        // accepted, while 8 gives 214748363 and returns max.
        if (magnitude > (limit - digit) / 10)
            return negative ? min : max;
        magnitude = magnitude * 10 + digit;
    }
    // Negation is done unsigned because the magnitude of the lowest 64-bit value has no positive
    // signed counterpart.
    return negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
}

std::int32_t ParseInt32(const char* text)
{
    return static_cast<std::int32_t>(
        ParseInteger(text, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

std::int64_t ParseInt64(const char* text)
{
    return ParseInteger(text, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max());
}

double ParseDouble(const char* text)
{
    // A fixed locale keeps the point as decimal mark; under a comma locale "1.5" would stop at 1.
    // Exponents count here but not in ParseInteger, so "1e3" reads as 1000 through GetDouble and
    // as 1 through GetInt32.
    return strtod_l(text, nullptr, ClassicLocale());
}

bool IsTrueText(const char* text)
{
    static const char word[] = "true";
    // sizeof counts the terminating zero, so that is compared too: "trueish" fails at its fifth
    // character, and a shorter text fails at its own zero before anything past it is read.
    for (std::size_t i = 0; i < sizeof word; ++i)
    {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != word[i])
            return false;
    }
    return true;
}

template <class... A>
String Formatted(const char* format, A... arguments)
{
    char text[128];
    // Output beyond 127 characters is cut off. The arguments must have exactly the types the
    // format names, since variadic passing does not convert them.
    std::snprintf(text, sizeof text, format, arguments...);
    return String(text);
}

// "%f" without the process locale's decimal mark.
String FixedText(double value)
{
    // The largest double has 309 digits before the point; sign, point and six decimals bring it to
    // 317 characters. to_chars writes no terminator, hence the byte held back for it.
    char text[512];
    const auto [end, error] = std::to_chars(text, text + sizeof text - 1, value, std::chars_format::fixed, 6);
    *(error == std::errc() ? end : text) = 0;
    return String(text);
}

// Deeper arrays are not expanded: keeps a hostile nesting from exhausting the stack.
constexpr std::int32_t kMaxTextDepth = 64;

} // namespace

// ---- life cycle ----

VariantEx::VariantEx(const Variant& other) : Variant(), IStringable()
{
    // Assigned in the body rather than through the base copy constructor: while a base is being
    // constructed, virtual calls do not reach this class's Alloc, and m_payload does not exist
    // yet.
    Variant::operator=(other);
}

VariantEx::VariantEx(const VariantEx& other) : Variant(), IStringable()
{
    Variant::operator=(other);
}

VariantEx& VariantEx::operator=(const Variant& other)
{
    Variant::operator=(other);
    return *this;
}

VariantEx& VariantEx::operator=(const VariantEx& other)
{
    // Only the base part is assigned. A defaulted operator would also copy m_payload, leaving this
    // value holding the other's buffer while its data pointer names a different one.
    Variant::operator=(other);
    return *this;
}

VariantEx::~VariantEx()
{
    // Releases through this class's Free while it still exists.
    Clear();
}

void* VariantEx::Alloc(std::uint32_t size)
{
    // The base class keeps only the returned raw pointer; the reference in m_payload is what keeps
    // that memory alive.
    m_payload = LTextBuffer::New(size, 0, true);
    return m_payload->GetBufferData();
}

void VariantEx::Free(void* data)
{
    // The pointer is only tested for null, and whatever m_payload holds now is dropped. An old
    // block therefore has to be freed before the next Alloc, or the new buffer would go instead. A
    // holder of another reference to the buffer keeps it alive.
    if (data)
        m_payload = nullptr;
}

// ---- text ----

std::int32_t VariantEx::SetString(const String& text)
{
    // The converted temporary lives until the end of the full expression, so its text stays valid
    // throughout the call.
    return SetNarrowString(StringT<char, wchar_t>(text));
}

std::int32_t VariantEx::SetNarrowString(const StringT<char, wchar_t>& text)
{
    // Only a pointer is passed on, without a length, so the stored text ends at the first zero
    // character.
    return Variant::SetString(text.GetText());
}

bool VariantEx::GetBool() const
{
    // Text is not read as a number here: "1" gives false although GetInt32 gives 1 for it.
    return IsText() ? IsTrueText(GetString()) : Variant::GetBool();
}

std::int8_t VariantEx::GetInt8() const
{
    // Saturates to 32 bits first, then keeps the low 8: "300" gives 44 and "200" gives -56. The
    // 16-bit and unsigned 8-bit reads narrow the same way.
    return IsText() ? static_cast<std::int8_t>(ParseInt32(GetString())) : Variant::GetInt8();
}

std::int16_t VariantEx::GetInt16() const
{
    return IsText() ? static_cast<std::int16_t>(ParseInt32(GetString())) : Variant::GetInt16();
}

std::int32_t VariantEx::GetInt32() const
{
    return IsText() ? ParseInt32(GetString()) : Variant::GetInt32();
}

std::int64_t VariantEx::GetInt64() const
{
    return IsText() ? ParseInt64(GetString()) : Variant::GetInt64();
}

std::uint8_t VariantEx::GetUInt8() const
{
    return IsText() ? static_cast<std::uint8_t>(ParseInt32(GetString())) : Variant::GetUInt8();
}

std::uint16_t VariantEx::GetUInt16() const
{
    return IsText() ? static_cast<std::uint16_t>(ParseInt32(GetString())) : Variant::GetUInt16();
}

std::uint32_t VariantEx::GetUInt32() const
{
    // Goes through 64 bits because a 32-bit signed parse would stop "4294967295" at 2147483647. A
    // negative text wraps, so "-1" gives 4294967295.
    return IsText() ? static_cast<std::uint32_t>(GetInt64()) : Variant::GetUInt32();
}

std::uint64_t VariantEx::GetUInt64() const
{
    return IsText() ? static_cast<std::uint64_t>(ParseInt64(GetString())) : Variant::GetUInt64();
}

float VariantEx::GetFloat() const
{
    return IsText() ? static_cast<float>(ParseDouble(GetString())) : Variant::GetFloat();
}

double VariantEx::GetDouble() const
{
    return IsText() ? ParseDouble(GetString()) : Variant::GetDouble();
}

String VariantEx::ToString(std::int32_t depth) const
{
    std::uint32_t width = 0;
    const std::uint8_t* bytes = GetData(width);
    // Loads no more than the value's own width, so narrow unsigned kinds arrive zero-extended. For
    // heap kinds these are just leading data bytes, which their cases below do not use.
    const std::uint64_t raw = bytes ? detail::LoadLE(bytes, width < 8 ? width : 8) : 0;
    switch (GetType())
    {
    case Tag::Empty:
        return String(L"<empty>");
    case Tag::Bool:
        return String(raw ? L"true" : L"false");
    case Tag::Int8:
        return Formatted("%d (0x%02X)", static_cast<int>(GetInt8()), static_cast<unsigned>(GetInt8()));
    case Tag::UInt8:
        return Formatted("%u (0x%02X)", static_cast<unsigned>(raw), static_cast<unsigned>(raw));
    case Tag::Int16:
        return Formatted("%d (0x%04X)", static_cast<int>(GetInt16()), static_cast<unsigned>(GetInt16()));
    case Tag::UInt16:
        return Formatted("%u (0x%04X)", static_cast<unsigned>(raw), static_cast<unsigned>(raw));
    case Tag::Int32:
        return Formatted("%d (0x%08X)", GetInt32(), static_cast<unsigned>(raw));
    case Tag::UInt32:
        return Formatted("%u (0x%08X)", static_cast<unsigned>(raw), static_cast<unsigned>(raw));
    case Tag::Float:
        return FixedText(Variant::GetFloat());
    case Tag::Double:
        return FixedText(Variant::GetDouble());
    case Tag::Int64:
        return Formatted("%lld (0x%016llX)", static_cast<long long>(raw), static_cast<unsigned long long>(raw));
    case Tag::UInt64:
        return Formatted("%llX", static_cast<unsigned long long>(raw));
    case Tag::ByteRef:
    case Tag::DataRef:
    case Tag::Bytes:
        // Prints the address of the data, not its content, so equal byte values can give different
        // texts.
        return Formatted("%llX", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(bytes)));
    case Tag::String:
        return String(GetString());
    case Tag::Array:
        // The plain ToString passes -1, which becomes level 0 here.
        return GetArrayText(depth < 0 ? 0 : depth);
    default:
        return String();
    }
}

String VariantEx::GetArrayText(std::int32_t depth) const
{
    // Anything but an array goes back to ToString, which returns here only for arrays, so the two
    // cannot call each other endlessly.
    if (GetType() != Tag::Array)
        return ToString(-1);
    // Levels 0 to 64 are expanded. The test comes before GetElements, so a deeper array is not
    // unpacked at all.
    if (depth > kMaxTextDepth)
        return String(L"<array nested too deep>");
    Array<VariantEx> elements;
    GetElements(elements);
    const std::uint32_t count = elements.GetCount();
    if (!count)
        return String(L"<empty array>");
    // Two spaces at level 0, four at level 1. An array holding the Int32 value 7 gives
    // "array(1):", then a line with two spaces and "[0] 7 (0x00000007)".
    const std::wstring indent(2 * static_cast<std::size_t>(depth) + 2, L' ');
    String text = Formatted("array(%u):", count);
    for (std::uint32_t i = 0; i < count; ++i)
    {
        text += String(L"\n");
        text += String(indent.c_str());
        text += Formatted("[%u] ", i);
        text += elements.GetAt(i).GetArrayText(depth + 1);
    }
    return text;
}

// ---- payload and elements ----

const ConstRCPtr<LIBuffer>& VariantEx::GetBuffer() const
{
    // Arrays are refused too, although they have heap data. The result refers to the member
    // itself, so a caller that needs the payload after this value changes must copy the counted
    // pointer.
    if (GetType() != Tag::Bytes && GetType() != Tag::String)
        VX::Throw<std::runtime_error>("", "VX::VariantEx::GetBuffer", "VXFramework/Utilities/Storage/VariantEx", 464);
    return m_payload;
}

VXRESULT VariantEx::GetElements(Array<VariantEx>& elements) const
{
    // Cleared before the type checks, so an empty value or a wrong kind leaves no old elements
    // behind.
    elements.RemoveAll();
    if (GetType() == Tag::Empty)
        return S_OK;
    if (GetType() != Tag::Array)
        return E_INVALIDARG;
    // All slots are created up front because the walk below fills them by index; the walk must not
    // find more records than GetPackedCount reports.
    elements.SetCount(GetPackedCount());
    std::uint32_t size = 0;
    const std::uint8_t* data = GetData(size);
    std::uint32_t i = 0;
    // One walk over the records: reading element by element would walk from the start each time.
    for (detail::PackedRecordCursor c(data, size); c.AtRecord(); c.Next())
        Variant::ReadRecord(elements.GetAt(i++), c.Record(), c.Remaining());
    return S_OK;
}

VXRESULT VariantEx::ReadRecord(const void* record, std::uint32_t available)
{
    return Variant::ReadRecord(*this, record, available);
}

} // namespace VX
