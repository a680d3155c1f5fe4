/*
 * Implements a tagged value that holds a number in its own bytes, borrows a pointer and size, or
 * owns a heap block. Setters drop or reuse the old payload, store the new one and set the tag
 * last; one that cannot store leaves the value Empty and returns that tag. The numeric getters
 * convert between kinds instead of failing. An array is one owned block of consecutive records,
 * written by PutRecord and read back through ReadRecord. Several range tests rely on the numeric
 * order of the tags.
 */
#include "framework/core/Variant.h"

#include "framework/core/detail/VariantBytes.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <vector>

namespace VX
{

using namespace VariantTag;
using detail::LoadLE;
using detail::LoadLE32;
using detail::PackedRecordCursor;
using detail::StoreLE;
using detail::StoreLE32;

namespace
{

std::uint32_t InlineWidth(std::int32_t tag)
{
    switch (tag)
    {
    case Bool:
    case Int8:
    case UInt8:
        return 1;
    case Int16:
    case UInt16:
        return 2;
    case Int32:
    case UInt32:
    case Float:
        return 4;
    case Double:
    case Int64:
    case UInt64:
        return 8;
    default:
        return 0;
    }
}

bool IsInline(std::int32_t tag)
{
    return tag >= Bool && tag <= UInt64;
}

bool IsHeap(std::int32_t tag)
{
    return tag >= ByteRef && tag <= Array;
}

bool Owns(std::int32_t tag)
{
    // Relies on the owning tags being numbered from Bytes upwards; a tag added there is freed by
    // Release and deep-copied by assignment.
    return tag >= Bytes;
}

std::uint64_t BlockSize(std::uint32_t size)
{
    // Rounds up to a multiple of 16 (1 and 16 give 16, 17 gives 32), in 64 bits so that a size
    // close to 4 GB does not wrap to 0.
    return (static_cast<std::uint64_t>(size) + 15) & ~std::uint64_t(15);
}

std::int64_t SignExtend(std::uint64_t bits, std::uint32_t width)
{
    // Moves the value's sign bit to bit 63, then shifts back arithmetically: 0xFF with width 1
    // shifts by 56 and returns as -1. Width must be 1 to 8, since 0 would shift by 64.
    const std::uint32_t shift = 64 - 8 * width;
    return static_cast<std::int64_t>(bits << shift) >> shift;
}

// Both powers of two are exact as doubles, while the largest 64-bit integers are not, so the
// limits are tested against these.
constexpr double kTwo63 = 9223372036854775808.0;
constexpr double kTwo64 = 18446744073709551616.0;

// Half away from zero, then truncation; saturates where a plain conversion would be undefined.
std::int64_t RoundedToInt64(double rounded)
{
    if (std::isnan(rounded))
        return 0;
    if (rounded >= kTwo63)
        return std::numeric_limits<std::int64_t>::max();
    // -2^63 itself still fits, hence the strict comparison here and the inclusive one above.
    if (rounded < -kTwo63)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(rounded);
}

std::uint64_t RoundedToUInt64(double rounded)
{
    if (std::isnan(rounded))
        return 0;
    if (rounded >= kTwo64)
        return std::numeric_limits<std::uint64_t>::max();
    if (rounded < 0)
        return static_cast<std::uint64_t>(RoundedToInt64(rounded)); // wraps, as an int8 of -1 does
    return static_cast<std::uint64_t>(rounded);
}

double RoundHalfAway(double v)
{
    // Adds the half in the direction of the sign before cutting: 2.5 gives 3 and -2.5 gives -3.
    return std::trunc(v < 0 ? v - 0.5 : v + 0.5);
}

double RoundHalfAwaySingle(float v)
{
    // The half is added in single precision, unlike in RoundHalfAway, so floats large enough to
    // lose it may round differently. The two are not interchangeable.
    return std::trunc(v < 0 ? v - 0.5f : v + 0.5f);
}

std::int32_t RoundToInt32(double v)
{
    // Saturates instead of wrapping: 3e9 gives 2147483647, and NaN gives 0.
    const double r = RoundHalfAway(v);
    if (std::isnan(r))
        return 0;
    if (r >= 2147483647.0)
        return std::numeric_limits<std::int32_t>::max();
    if (r <= -2147483648.0)
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(r);
}

float FloatFromBits(std::uint64_t bits)
{
    const std::uint32_t b = static_cast<std::uint32_t>(bits);
    float f;
    std::memcpy(&f, &b, sizeof f);
    return f;
}

double DoubleFromBits(std::uint64_t bits)
{
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// Writes header and data without the writer's checks; the packers use it so that every value
// they count leaves a complete record, never a hole.
std::uint32_t PutRecord(const Variant& value, std::uint8_t* destination)
{
    std::uint32_t n = 0;
    const std::uint8_t* data = value.GetData(n);
    // A borrowed null pointer may still come with a size; the record then becomes a bare header.
    if (!data)
        n = 0;
    // The first word is the size of the whole record, header included; it is what leads a reader
    // to the next record. The tag sits at offset 8.
    StoreLE32(destination, detail::kRecordHeaderSize + n);
    StoreLE32(destination + 4, 1);
    StoreLE32(destination + 8, static_cast<std::uint32_t>(value.GetType()));
    if (n)
        std::memcpy(destination + detail::kRecordHeaderSize, data, n);
    return detail::kRecordHeaderSize + n;
}

// Must match what PutRecord writes byte for byte: PackRecords allocates the sum of these sizes and
// PutRecord checks no bounds.
std::uint32_t RecordSizeOf(const Variant& value)
{
    std::uint32_t n = 0;
    return value.GetData(n) ? detail::kRecordHeaderSize + n : detail::kRecordHeaderSize;
}

// ---- ordering ----

// -1 less, 0 equal, 1 greater, 2 unordered (NaN).
using Ordering = int;
// Positive on purpose for the "< 0" tests in Less: a NaN is then less than nothing, and nothing is
// less than it.
constexpr Ordering kUnordered = 2;

template <class T>
Ordering Compare(T a, T b)
{
    if (a < b)
        return -1;
    if (b < a)
        return 1;
    return a == b ? 0 : kUnordered;
}

// A number by its mathematical value: an integer (sign and 64-bit bits) or a real.
struct Number
{
    bool real = false;
    bool negative = false; // integers only
    // Two's complement when negative is set, so -1 has all 64 bits set and the flag tells it from
    // the largest unsigned value.
    std::uint64_t bits = 0;
    double value = 0;
};

Ordering CompareIntegers(const Number& a, const Number& b)
{
    // The sign decides first, because the bits of a negative number would otherwise look like a
    // huge unsigned one.
    if (a.negative != b.negative)
        return a.negative ? -1 : 1;
    if (a.negative)
        return Compare(static_cast<std::int64_t>(a.bits), static_cast<std::int64_t>(b.bits));
    return Compare(a.bits, b.bits);
}

// Compares without turning the integer into a double, which would lose digits above 2^53. The real
// is split into a whole part, compared as an integer, and a fraction that breaks ties: 5 against
// 5.5 ties on 5, then the larger real makes the integer less.
Ordering CompareIntegerWithReal(const Number& a, double d)
{
    if (std::isnan(d))
        return kUnordered;
    // These two range checks also keep the casts below defined; beyond them the real outweighs
    // every 64-bit integer.
    if (d >= kTwo64)
        return -1;
    if (d < -kTwo63)
        return 1;
    const double whole = std::trunc(d);
    Number t;
    t.negative = whole < 0;
    t.bits = t.negative ? static_cast<std::uint64_t>(static_cast<std::int64_t>(whole)) : static_cast<std::uint64_t>(whole);
    if (const Ordering o = CompareIntegers(a, t); o != 0)
        return o;
    // Truncation goes towards zero, so a negative real can lie below its whole part: -3 against
    // -3.5 gives 1.
    return d > whole ? -1 : d < whole ? 1 : 0;
}

Ordering CompareNumbers(const Number& a, const Number& b)
{
    if (a.real && b.real)
        return Compare(a.value, b.value);
    if (a.real)
    {
        const Ordering o = CompareIntegerWithReal(b, a.value);
        // The operands were swapped, so the sign flips. Unordered must pass through unchanged,
        // because -2 would read as "less".
        return o == kUnordered ? o : -o;
    }
    if (b.real)
        return CompareIntegerWithReal(a, b.value);
    return CompareIntegers(a, b);
}

Ordering CompareBytes(const std::uint8_t* a, std::uint32_t aSize, const std::uint8_t* b, std::uint32_t bSize)
{
    // Size outranks content, so a shorter run is less whatever its bytes are. The test below keeps
    // null pointers of empty payloads away from memcmp.
    if (aSize != bSize)
        return aSize < bSize ? -1 : 1;
    const int c = aSize ? std::memcmp(a, b, aSize) : 0;
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// Deeper arrays compare as plain bytes: keeps a hostile nesting from exhausting the stack.
constexpr int kMaxCompareDepth = 64;

// Expects an inline number; other kinds could supply a null pointer or more than 8 bytes, so Less
// rules them out first.
Number AsNumber(const Variant& v)
{
    std::uint32_t width = 0;
    const std::uint8_t* bytes = v.GetData(width);
    const std::uint64_t raw = LoadLE(bytes, width);
    Number n;
    switch (v.GetType())
    {
    case Float:
        n.real = true;
        n.value = FloatFromBits(raw);
        break;
    case Double:
        n.real = true;
        n.value = DoubleFromBits(raw);
        break;
    case Int8:
    case Int16:
    case Int32:
    case Int64:
    {
        const std::int64_t s = SignExtend(raw, width);
        n.negative = s < 0;
        n.bits = static_cast<std::uint64_t>(s);
        break;
    }
    default: // bool and unsigned integers
        n.bits = raw;
        break;
    }
    return n;
}

// Declared ahead because Less and CompareArrays call each other for nested arrays.
bool Less(const Variant& a, const Variant& b, int depth);

// A number takes part in a byte comparison with all 8 of its stored bytes.
void WidenInline(std::int32_t tag, const std::uint8_t*& data, std::uint32_t& size, std::uint8_t (&wide)[8])
{
    if (!IsInline(tag))
        return;
    // Only the value's own width is copied; the caller's buffer must start zeroed to supply the
    // remaining bytes.
    std::memcpy(wide, data, size);
    data = wide;
    size = sizeof wide;
}

Ordering CompareArrays(const Variant& a, const Variant& b, int depth)
{
    std::uint32_t sa = 0;
    std::uint32_t sb = 0;
    const std::uint8_t* pa = a.GetData(sa);
    const std::uint8_t* pb = b.GetData(sb);
    PackedRecordCursor ca(pa, sa);
    PackedRecordCursor cb(pb, sb);
    Variant ea;
    Variant eb;
    for (;; ca.Next(), cb.Next())
    {
        const bool moreA = ca.AtRecord();
        const bool moreB = cb.AtRecord();
        // When one array is a prefix of the other, the shorter is less: [1, 2] comes before [1, 2,
        // 3].
        if (!moreA || !moreB)
            return moreA == moreB ? 0 : moreA ? 1 : -1;
        // As GetPackedElement reads them: a record the reader refuses is an empty element, not
        // the one before it.
        ea.Clear();
        eb.Clear();
        Variant::ReadRecord(ea, ca.Record(), ca.Remaining());
        Variant::ReadRecord(eb, cb.Record(), cb.Remaining());
        if (ea != eb)
            return Less(ea, eb, depth + 1) ? -1 : 1;
    }
}

// Values of one tag compare by the rules of that kind. With mixed tags, Empty comes first, a heap
// value forces a comparison of sizes and bytes, and two numbers compare by value. The tests on tag
// ranges depend on their order, so the sequence of the branches matters.
bool Less(const Variant& a, const Variant& b, int depth)
{
    const std::int32_t ta = a.GetType();
    const std::int32_t tb = b.GetType();
    std::uint32_t sa = 0;
    std::uint32_t sb = 0;
    const std::uint8_t* pa = a.GetData(sa);
    const std::uint8_t* pb = b.GetData(sb);
    if (ta == tb)
    {
        switch (ta)
        {
        case ByteRef:
        case DataRef:
            // References are ordered by size and address; the bytes they point at are not read.
            return sa < sb || (sa == sb && pa < pb);
        case Bytes:
            return CompareBytes(pa, sa, pb, sb) < 0;
        case String:
            // Length outranks text, so "b" comes before "aa". Bytes compare as signed, which puts
            // 0x80 and above before ASCII.
            if (sa != sb)
                return sa < sb;
            for (std::uint32_t i = 0; i < sa; ++i)
            {
                const auto ca = static_cast<signed char>(pa[i]);
                const auto cb = static_cast<signed char>(pb[i]);
                if (ca != cb)
                    return ca < cb;
            }
            return false;
        case Array:
            if (depth >= kMaxCompareDepth)
                return CompareBytes(pa, sa, pb, sb) < 0;
            return CompareArrays(a, b, depth) < 0;
        default:
            return IsInline(ta) && CompareNumbers(AsNumber(a), AsNumber(b)) < 0;
        }
    }
    if (ta == Empty)
        return true;
    if (tb == Empty)
        return false;
    if (ta > UInt64 || tb > UInt64)
    {
        // Zeroed for WidenInline. An Int32 thus counts as 8 bytes and comes after the String
        // "abc", whose payload is 4 bytes with its terminator.
        std::uint8_t wideA[8] = {};
        std::uint8_t wideB[8] = {};
        WidenInline(ta, pa, sa, wideA);
        WidenInline(tb, pb, sb, wideB);
        return CompareBytes(pa, sa, pb, sb) < 0;
    }
    // With a 64-bit integer on either side a double could lose digits, so the exact comparison is
    // used.
    if (ta >= Int64 || tb >= Int64)
        return CompareNumbers(AsNumber(a), AsNumber(b)) < 0;
    // The numbers left here, up to 32-bit integers and reals, are all exact as doubles.
    return a.Variant::GetDouble() < b.Variant::GetDouble();
}

} // namespace

// ---- life cycle ----

Variant::Variant(const Variant& other)
{
    *this = other;
}

Variant::~Variant()
{
    Release();
}

// Copies owned payloads deeply, but only pointer and size for ByteRef and DataRef, whose memory
// must outlive the copy too.
Variant& Variant::operator=(const Variant& other)
{
    // Without this test, self-assignment could release the very payload it is about to copy.
    if (this == &other)
        return *this;
    if (Owns(other.m_type))
    {
        // An empty owned payload carries no block, so a copy never shares one.
        if (!other.m_size)
            Release();
        else
        {
            void* data = TakeBlock(other.m_size);
            // TakeBlock has already released the old value when it fails, so the target stays
            // Empty.
            if (!data)
                return *this;
            std::memcpy(data, other.DataPointer(), other.m_size);
            SetDataPointer(data);
            m_size = other.m_size;
        }
    }
    else
    {
        Release();
        std::memcpy(m_value, other.m_value, sizeof m_value);
        m_size = other.m_size;
    }
    m_type = other.m_type;
    return *this;
}

void* Variant::Alloc(std::uint32_t size)
{
    // Reports failure as null instead of throwing. The rounded size is what lets TakeBlock reuse
    // the block for a slightly larger payload.
    return new (std::nothrow) std::uint8_t[BlockSize(size)];
}

// Tells a setter that its source points into the payload it is about to replace, which may be
// freed or overwritten before the copy.
bool Variant::InOwnBlock(const void* p) const
{
    const std::uint8_t* own = DataPointer();
    const auto* bytes = static_cast<const std::uint8_t*>(p);
    return p && Owns(m_type) && own && bytes >= own && bytes < own + m_size;
}

// Storage for an owned payload of size bytes (not 0): the current block when it is one of the
// same rounded size, so values read over and over into one Variant allocate once.
inline void* Variant::TakeBlock(std::uint32_t size)
{
    // A 20-byte payload can be replaced by a 30-byte one in place, since both round to 32. The old
    // tag and size remain set on this path, so the caller must store both. An owned payload of
    // size 0 has no block to reuse.
    if (Owns(m_type) && m_size && BlockSize(size) == BlockSize(m_size) && KeepsBlocks())
        return const_cast<std::uint8_t*>(DataPointer());
    Release();
    return Alloc(size);
}

void Variant::Free(void* data)
{
    delete[] static_cast<std::uint8_t*>(data);
}

const std::uint8_t* Variant::DataPointer() const
{
    // The pointer is kept in the raw value bytes and copied out with memcpy, which needs no
    // alignment. It means something for heap tags only; for numbers these bytes are the number.
    const std::uint8_t* data;
    std::memcpy(&data, m_value, sizeof data);
    return data;
}

void Variant::SetDataPointer(const void* data)
{
    std::memset(m_value, 0, sizeof m_value);
    std::memcpy(m_value, &data, sizeof data);
}

void Variant::Release()
{
    // An empty owned payload holds a null pointer here, which delete[] ignores.
    if (Owns(m_type))
        Free(const_cast<std::uint8_t*>(DataPointer()));
    // Zeroing all bytes is more than tidiness: IntegerBits and GetBool read 8 bytes even from
    // narrower numbers and need the upper ones to be 0.
    std::memset(m_value, 0, sizeof m_value);
    m_size = 0;
    m_type = Empty;
}

void Variant::Clear()
{
    Release();
}

// ---- setters ----

std::int32_t Variant::SetInline(std::int32_t tag, std::uint64_t bits, std::uint32_t width)
{
    Release();
    StoreLE(m_value, bits, width);
    m_type = tag;
    return tag;
}

std::int32_t Variant::SetTyped(std::int32_t tag, const void* source, std::uint32_t length)
{
    if (IsInline(tag))
    {
        Release();
        // An inline value must come with exactly its own width. Release has already cleared this
        // value, so source must lie outside its storage.
        if (!source || length != InlineWidth(tag))
            return Empty;
        std::memcpy(m_value, source, length);
        m_type = tag;
        return tag;
    }
    switch (tag)
    {
    case String:
        // The length is ignored and the text read up to its terminator, which is why ReadRecord
        // looks for one beforehand.
        return SetString(static_cast<const char*>(source));
    // All three tags go through SetBytes, so callers compare the returned tag with the one they
    // asked for.
    case ByteRef:
    case DataRef:
    case Bytes:
        return SetBytes(source, length);
    case Array:
        // An array is stored as plain bytes and relabelled; a failure keeps the tag SetBytes left
        // behind.
        if (SetBytes(source, length) == Bytes)
            m_type = Array;
        return m_type;
    default:
        Release();
        return Empty;
    }
}

std::int32_t Variant::SetString(const char* text)
{
    if (!text)
        text = "";
    // The stored size counts the terminator: "abc" takes 4 bytes, and null is stored like "" with
    // 1.
    const std::size_t size = std::strlen(text) + 1;
    if (size > 0xFFFFFFFFu)
    {
        Release();
        return Empty;
    }
    // TakeBlock could free the text before it is read, so it is copied first. The second call sees
    // memory outside the block and does not come back here.
    if (InOwnBlock(text))
    {
        const std::string copy(text);
        return SetString(copy.c_str());
    }
    void* data = TakeBlock(static_cast<std::uint32_t>(size));
    if (!data)
        return Empty;
    std::memmove(data, text, size);
    SetDataPointer(data);
    m_size = static_cast<std::uint32_t>(size);
    m_type = String;
    return String;
}

std::int32_t Variant::SetBytesAnew(const void* source, std::uint32_t length)
{
    // Zero bytes still yield the Bytes tag, but with no block and a null pointer.
    if (!length)
        Release();
    else if (InOwnBlock(source))
        return SetBytesFromCopy(source, length);
    else
    {
        void* data = TakeBlock(length);
        if (!data)
            return Empty;
        // A null source asks for a zero-filled payload of the given length.
        if (source)
            detail::MoveBytes(static_cast<std::uint8_t*>(data), static_cast<const std::uint8_t*>(source), length);
        else
            std::memset(data, 0, length);
        SetDataPointer(data);
        m_size = length;
    }
    m_type = Bytes;
    return Bytes;
}

// From this value's own bytes, which a new block would free first. Out of line, so that the
// usual call needs no frame for the copy.
std::int32_t Variant::SetBytesFromCopy(const void* source, std::uint32_t length)
{
    const std::vector<std::uint8_t> copy(static_cast<const std::uint8_t*>(source),
                                         static_cast<const std::uint8_t*>(source) + length);
    // The copy lies outside the block, so this call cannot end up here again.
    return SetBytes(copy.data(), length);
}

std::int32_t Variant::SetBool(bool value)
{
    return SetInline(Bool, value ? 1 : 0, 1);
}
std::int32_t Variant::SetInt8(std::int8_t value)
{
    // The unsigned cast keeps the sign out of the upper bits: -1 is passed on as 0xFF, and
    // SignExtend restores it on reading.
    return SetInline(Int8, static_cast<std::uint8_t>(value), 1);
}
std::int32_t Variant::SetUInt8(std::uint8_t value)
{
    return SetInline(UInt8, value, 1);
}
std::int32_t Variant::SetInt16(std::int16_t value)
{
    return SetInline(Int16, static_cast<std::uint16_t>(value), 2);
}
std::int32_t Variant::SetUInt16(std::uint16_t value)
{
    return SetInline(UInt16, value, 2);
}
std::int32_t Variant::SetInt32(std::int32_t value)
{
    return SetInline(Int32, static_cast<std::uint32_t>(value), 4);
}
std::int32_t Variant::SetUInt32(std::uint32_t value)
{
    return SetInline(UInt32, value, 4);
}
std::int32_t Variant::SetFloat(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return SetInline(Float, bits, 4);
}
std::int32_t Variant::SetDouble(double value)
{
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return SetInline(Double, bits, 8);
}
std::int32_t Variant::SetInt64(std::int64_t value)
{
    return SetInline(Int64, static_cast<std::uint64_t>(value), 8);
}
std::int32_t Variant::SetUInt64(std::uint64_t value)
{
    return SetInline(UInt64, value, 8);
}

// ---- getters ----

// The integer the 32- and 64-bit getters start from, cut to width by the caller. Heap data
// shorter than width reads as zero-filled.
std::uint64_t Variant::IntegerBits(std::uint32_t width) const
{
    // Reads all 8 bytes whatever the type, relying on Release having zeroed those above the
    // number's width.
    const std::uint64_t raw = LoadLE(m_value, 8);
    switch (m_type)
    {
    case Bool:
    case UInt8:
    case UInt16:
    case UInt32:
    case Int64:
    case UInt64:
        return raw;
    case Int8:
    case Int16:
    case Int32:
        return static_cast<std::uint64_t>(SignExtend(raw, InlineWidth(m_type)));
    case Float:
        // Saturates to 64 bits only; the caller's cast then drops the high bits, so 300.0 becomes
        // 44 in GetInt8.
        return static_cast<std::uint64_t>(RoundedToInt64(RoundHalfAway(FloatFromBits(raw))));
    case Double:
        return static_cast<std::uint64_t>(RoundedToInt64(RoundHalfAway(DoubleFromBits(raw))));
    case ByteRef:
    case DataRef:
    case Bytes:
    {
        const std::uint8_t* data = DataPointer();
        // Never reads past the payload: two bytes asked for at width 4 supply the low half, and
        // the rest is 0.
        return data ? LoadLE(data, m_size < width ? m_size : width) : 0;
    }
    case String:
        // A string yields its length without the terminator; its digits are not parsed, so "123"
        // gives 3.
        return m_size ? m_size - 1 : 0;
    default:
        return 0;
    }
}

bool Variant::GetBool() const
{
    switch (m_type)
    {
    case Float:
        // Compared as a number because -0.0 has a bit set and must still be false.
        return FloatFromBits(LoadLE(m_value, 4)) != 0.0f;
    case Double:
        return DoubleFromBits(LoadLE(m_value, 8)) != 0.0;
    case ByteRef:
    case DataRef:
        // A reference is true for a non-null pointer, whatever its size.
        return DataPointer() != nullptr;
    case Bytes:
    case Array:
        return m_size != 0;
    case String:
        // The terminator counts, so "" has size 1 and is false.
        return m_size > 1;
    default:
        return IsInline(m_type) && LoadLE(m_value, 8) != 0;
    }
}

std::int8_t Variant::GetInt8() const
{
    // SetTyped copies a Bool byte unchecked; any non-zero one reads as 1 here.
    if (m_type == Bool)
        return m_value[0] ? 1 : 0;
    return static_cast<std::int8_t>(IntegerBits(1));
}

std::int16_t Variant::GetInt16() const
{
    return static_cast<std::int16_t>(IntegerBits(2));
}

std::int32_t Variant::GetInt32() const
{
    // Reals saturate at the 32-bit limits, while GetUInt32 cuts a 64-bit result: 3e9 gives
    // 2147483647 here and 3000000000 there.
    if (m_type == Float)
        return RoundToInt32(FloatFromBits(LoadLE(m_value, 4)));
    if (m_type == Double)
        return RoundToInt32(DoubleFromBits(LoadLE(m_value, 8)));
    return static_cast<std::int32_t>(IntegerBits(4));
}

std::int64_t Variant::GetInt64() const
{
    if (m_type == Float)
        return RoundedToInt64(RoundHalfAwaySingle(FloatFromBits(LoadLE(m_value, 4))));
    return static_cast<std::int64_t>(IntegerBits(8));
}

std::uint8_t Variant::GetUInt8() const
{
    // Reinterprets the signed result, so a stored 200 passes through -56 and comes back as 200.
    return static_cast<std::uint8_t>(GetInt8());
}

std::uint16_t Variant::GetUInt16() const
{
    // An Int8 is not sign-extended here: -1 gives 255, whereas an Int16 of -1 gives 65535.
    if (m_type == Int8)
        return m_value[0];
    return static_cast<std::uint16_t>(IntegerBits(2));
}

std::uint32_t Variant::GetUInt32() const
{
    return static_cast<std::uint32_t>(IntegerBits(4));
}

std::uint64_t Variant::GetUInt64() const
{
    // Reals bypass IntegerBits, which stops at the signed maximum; 1e19 fits only in the unsigned
    // range.
    if (m_type == Float)
        return RoundedToUInt64(RoundHalfAwaySingle(FloatFromBits(LoadLE(m_value, 4))));
    if (m_type == Double)
        return RoundedToUInt64(RoundHalfAway(DoubleFromBits(LoadLE(m_value, 8))));
    return IntegerBits(8);
}

float Variant::GetFloat() const
{
    switch (m_type)
    {
    case Float:
        return FloatFromBits(LoadLE(m_value, 4));
    case Double:
        return static_cast<float>(DoubleFromBits(LoadLE(m_value, 8)));
    // Handled apart from the other integers, since the signed cast below would turn values from
    // 2^63 upwards negative.
    case UInt64:
        return static_cast<float>(LoadLE(m_value, 8));
    case ByteRef:
    case DataRef:
    case Bytes:
    case String:
        // Follows the integer getter, so a String gives its length and bytes are read as an
        // integer, not as a float's bit pattern.
        return static_cast<float>(GetInt32());
    default:
        return IsInline(m_type) ? static_cast<float>(static_cast<std::int64_t>(IntegerBits(8))) : 0.0f;
    }
}

double Variant::GetDouble() const
{
    switch (m_type)
    {
    case Float:
        return FloatFromBits(LoadLE(m_value, 4));
    case Double:
        return DoubleFromBits(LoadLE(m_value, 8));
    case UInt64:
        return static_cast<double>(LoadLE(m_value, 8));
    case ByteRef:
    case DataRef:
    case Bytes:
    case String:
        return static_cast<double>(GetInt64());
    default:
        return IsInline(m_type) ? static_cast<double>(static_cast<std::int64_t>(IntegerBits(8))) : 0.0;
    }
}

// Returns a pointer into this value or its payload, valid only until the value changes or goes
// away. The size can be non-zero with a null pointer for a reference, and 0 with a null pointer
// for an empty payload.
const std::uint8_t* Variant::GetData(std::uint32_t& size) const
{
    if (IsInline(m_type))
    {
        size = InlineWidth(m_type);
        return m_value;
    }
    if (IsHeap(m_type))
    {
        size = m_size;
        return DataPointer();
    }
    size = 0;
    return nullptr;
}

const std::uint8_t* Variant::GetBuffer(std::uint32_t& size) const
{
    // Hides these two kinds, which GetData would return like the rest.
    if (m_type == DataRef || m_type == Array)
    {
        size = 0;
        return nullptr;
    }
    return GetData(size);
}

const char* Variant::GetString() const
{
    return m_type == String ? reinterpret_cast<const char*>(DataPointer()) : nullptr;
}

// ---- comparison ----

bool Variant::operator==(const Variant& other) const
{
    // Stricter than operator<: Int32 5 and Int64 5 are unequal, though neither is less than the
    // other.
    if (m_type != other.m_type)
        return false;
    switch (m_type)
    {
    case Empty:
        return true;
    case Float:
        // Compared by value, so -0.0 equals 0.0 and a NaN differs from itself.
        return FloatFromBits(LoadLE(m_value, 4)) == FloatFromBits(LoadLE(other.m_value, 4));
    case Double:
        return DoubleFromBits(LoadLE(m_value, 8)) == DoubleFromBits(LoadLE(other.m_value, 8));
    case ByteRef:
    case DataRef:
        // References are equal only when they name the same memory; equal contents elsewhere do
        // not count.
        return DataPointer() == other.DataPointer() && m_size == other.m_size;
    case Bytes:
    case String:
    case Array:
        return m_size == other.m_size && (!m_size || std::memcmp(DataPointer(), other.DataPointer(), m_size) == 0);
    default:
        return IsInline(m_type) && std::memcmp(m_value, other.m_value, InlineWidth(m_type)) == 0;
    }
}

bool Variant::operator<(const Variant& other) const
{
    return Less(*this, other, 0);
}

// ---- packed arrays ----

std::uint32_t Variant::GetPackedCount() const
{
    if (m_type != Array)
        return 0;
    // No count is stored, so each call walks the records; callers that loop should keep the
    // result.
    std::uint32_t count = 0;
    for (PackedRecordCursor c(DataPointer(), m_size); c.AtRecord(); c.Next())
        ++count;
    return count;
}

std::int32_t Variant::GetPackedElement(std::uint32_t index, Variant& element) const
{
    // Clearing the element would destroy the array being read, so a copy is searched instead.
    if (&element == this)
    {
        const Variant self(*this);
        return self.GetPackedElement(index, element);
    }
    element.Clear();
    if (m_type != Array)
        return -1;
    PackedRecordCursor c(DataPointer(), m_size);
    for (std::uint32_t i = 0; i < index && c.AtRecord(); ++i)
        c.Next();
    // An index past the end returns -1 and leaves the element Empty.
    if (!c.AtRecord())
        return -1;
    // A record the reader refuses leaves the element empty; the walk itself succeeded.
    ReadRecord(element, c.Record(), c.Remaining());
    return 0;
}

template <class ValueAt>
std::int32_t Variant::PackRecords(std::uint32_t count, ValueAt valueAt)
{
    // Summed in 64 bits so that a total beyond the 32-bit size field is noticed below instead of
    // wrapping. valueAt is called again when writing, and must return the same non-null pointers
    // both times.
    std::uint64_t total = 0;
    bool packsItself = false;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const Variant* value = valueAt(i);
        packsItself |= value == this;
        total += RecordSizeOf(*value);
    }
    // Release would empty this value before it is written as an element. Packing into a temporary
    // keeps it readable, and the temporary is not among the values, so the recursion ends after
    // one step.
    if (packsItself)
    {
        Variant packed;
        packed.PackRecords(count, valueAt);
        *this = packed;
        return m_type;
    }
    Release();
    if (total > 0xFFFFFFFFu)
        return Empty;
    // No records give an Array without a block.
    if (total)
    {
        auto* data = static_cast<std::uint8_t*>(Alloc(static_cast<std::uint32_t>(total)));
        if (!data)
            return Empty;
        std::uint32_t offset = 0;
        for (std::uint32_t i = 0; i < count; ++i)
            offset += PutRecord(*valueAt(i), data + offset);
        SetDataPointer(data);
        m_size = static_cast<std::uint32_t>(total);
    }
    m_type = Array;
    return Array;
}

std::int32_t Variant::SetValues(const Variant* values, std::uint32_t count)
{
    if (!values)
        count = 0;
    return PackRecords(count, [values](std::uint32_t i) { return &values[i]; });
}

std::int32_t Variant::SetValuesFromPointers(const Variant* const* values, std::uint32_t count)
{
    // Null pointers are packed as Empty elements, so later values keep their indexes.
    static const Variant empty;
    if (!values)
        count = 0;
    return PackRecords(count, [values](std::uint32_t i) { return values[i] ? values[i] : &empty; });
}

// ---- records ----

VXRESULT Variant::WriteRecord(const Variant& value, void* destination, std::uint32_t capacity)
{
    std::uint32_t n = 0;
    const std::uint8_t* data = value.GetData(n);
    // A reference without data is refused here, while the packers store it as a bare header.
    if ((!data || n == 0) && (value.m_type == ByteRef || value.m_type == DataRef))
        return E_FAIL;
    // Subtracting only after the header is known to fit avoids wrapping, and so does not adding n
    // to the header size.
    if (!destination || capacity < detail::kRecordHeaderSize || capacity - detail::kRecordHeaderSize < n)
        return E_FAIL;
    // Success returns the number of bytes written, not S_OK.
    return static_cast<VXRESULT>(PutRecord(value, static_cast<std::uint8_t*>(destination)));
}

// Checks the whole record before touching the target, so a record refused by these checks leaves
// the old value in place. Callers that want Empty instead clear the target first, as
// GetPackedElement does.
VXRESULT Variant::ReadRecord(Variant& target, const void* record, std::uint32_t available)
{
    const auto* bytes = static_cast<const std::uint8_t*>(record);
    if (!bytes || available < detail::kRecordHeaderSize)
        return E_FAIL;
    const std::uint32_t size = LoadLE32(bytes);
    // The size comes from the data: below the header size the subtraction for n would wrap, and
    // above available the read would leave the buffer.
    if (size < detail::kRecordHeaderSize || size > available)
        return E_FAIL;

    std::int32_t tag = Empty;
    if (!detail::DecodeRecordTag(bytes, tag))
        return E_FAIL;

    const std::uint8_t* data = bytes + detail::kRecordHeaderSize;
    const std::uint32_t n = size - detail::kRecordHeaderSize;
    if (n == 0)
    {
        // Only Empty and Array may have no payload.
        if (tag != Empty && tag != Array)
            return E_FAIL;
        // Tag and size are already in locals, so clearing works even when the record lies in the
        // target's block.
        target.Clear();
        target.m_type = tag;
        return S_OK;
    }
    if (tag == Empty)
        return E_FAIL;
    // The text must end inside the record.
    if (tag == String && !std::memchr(data, 0, n))
        return E_FAIL;

    // The record may lie inside the target's own payload, which the setter releases first.
    const std::uint8_t* own = target.DataPointer();
    // A nested record read into its own array takes this path: it is decoded into a separate
    // value, then assigned.
    if (Owns(target.m_type) && own && bytes >= own && bytes < own + target.m_size)
    {
        Variant copy;
        const VXRESULT result = ReadRecord(copy, bytes, size);
        if (result == S_OK)
            target = copy;
        return result;
    }
    // SetTyped returns the tag it stored, so a wrong length for a number or a failed allocation
    // shows up as a mismatch.
    return target.SetTyped(tag, data, n) == tag ? S_OK : E_FAIL;
}

} // namespace VX
