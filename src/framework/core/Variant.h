#pragma once
// A typed value (empty, bool, 8- to 64-bit integers, float, double, bytes, an 8-bit string or a
// packed array of further values) and the self-describing record it is stored as. One owner at
// a time; copies are deep.

#include "framework/core/Result.h"

#include <cstdint>
#include <cstring>
#include <typeinfo>
#include <utility>

namespace VX
{

namespace detail
{

// The first and last words of n bytes (one to two words long), both loaded before either is
// stored.
template <class Word>
void MoveEnds(std::uint8_t* to, const std::uint8_t* from, std::uint32_t n)
{
    Word head, tail;
    std::memcpy(&head, from, sizeof head);
    std::memcpy(&tail, from + n - sizeof tail, sizeof tail);
    std::memcpy(to, &head, sizeof head);
    std::memcpy(to + n - sizeof tail, &tail, sizeof tail);
}

// Short payloads, the usual parameter values, copied without a library call. Every byte is
// loaded before any is stored, so the ranges may overlap.
inline void MoveBytes(std::uint8_t* to, const std::uint8_t* from, std::uint32_t n)
{
    if (n > 16)
        std::memmove(to, from, n);
    else if (n >= 8)
        MoveEnds<std::uint64_t>(to, from, n);
    else if (n >= 4)
        MoveEnds<std::uint32_t>(to, from, n);
    else if (n)
    {
        const std::uint8_t first = from[0], middle = from[n / 2], last = from[n - 1];
        to[0] = first;
        to[n / 2] = middle;
        to[n - 1] = last;
    }
}

} // namespace detail

namespace VariantTag
{
enum : std::int32_t
{
    Empty = 0,
    Bool = 1,
    Int8 = 2,
    UInt8 = 3,
    Int16 = 4,
    UInt16 = 5,
    Int32 = 6,
    UInt32 = 7,
    Float = 8,
    Double = 9,
    Int64 = 10,
    UInt64 = 11,
    ByteRef = 12, // bytes owned by someone else
    DataRef = 13, // as ByteRef, but not handed out by GetBuffer
    Bytes = 14,
    String = 15, // 8-bit text; the size counts its terminating zero
    Array = 16,  // a row of value records
};
} // namespace VariantTag

class Variant
{
public:
    Variant() = default;
    Variant(const Variant& other);
    Variant& operator=(const Variant& other);
    virtual ~Variant();

    std::int32_t GetType() const { return m_type; }
    // Data bytes of a heap value; 0 for inline values.
    std::uint32_t GetSize() const { return m_size; }
    bool IsEmpty() const { return m_type == VariantTag::Empty; }

    // Typed reads never fail: other kinds are converted, unknown ones give 0.
    virtual bool GetBool() const;
    virtual std::int8_t GetInt8() const;
    virtual std::int16_t GetInt16() const;
    virtual std::int32_t GetInt32() const;
    virtual std::int64_t GetInt64() const;
    virtual std::uint8_t GetUInt8() const;
    virtual std::uint16_t GetUInt16() const;
    virtual std::uint32_t GetUInt32() const;
    virtual std::uint64_t GetUInt64() const;
    virtual float GetFloat() const;
    virtual double GetDouble() const;

    // Inline values give their little-endian value bytes, heap values their data; null and 0
    // for an empty value.
    virtual const std::uint8_t* GetData(std::uint32_t& size) const;
    std::uint8_t* GetData(std::uint32_t& size)
    {
        return const_cast<std::uint8_t*>(std::as_const(*this).GetData(size));
    }
    // As GetData, but nothing for data references and arrays.
    virtual const std::uint8_t* GetBuffer(std::uint32_t& size) const;
    // Null unless this is a string.
    virtual const char* GetString() const;

    void Clear();
    // Each setter returns the tag the value ends with; compare it with the tag asked for.
    // Reference tags are stored as an owned copy (Bytes).
    std::int32_t SetTyped(std::int32_t tag, const void* source, std::uint32_t length);
    std::int32_t SetString(const char* text);
    // With a null source the bytes are zero, for the caller to fill through GetData.
    std::int32_t SetBytes(const void* source, std::uint32_t length)
    {
        // Bytes over bytes of the same rounded size, as every read of a parameter into the same
        // value is, go into the block held without a call; a plain value keeps its blocks
        // without being asked.
        std::uint32_t size;
        const std::uint8_t* own = HeapData(size);
        const auto* from = static_cast<const std::uint8_t*>(source);
        if (m_type == VariantTag::Bytes && from && length && length <= 16 && size && size <= 16 &&
            (typeid(*this) == typeid(Variant) || KeepsBlocks()))
        {
            detail::MoveBytes(const_cast<std::uint8_t*>(own), from, length);
            m_size = length;
            return VariantTag::Bytes;
        }
        return SetBytesAnew(source, length);
    }
    std::int32_t SetBool(bool value);
    std::int32_t SetInt8(std::int8_t value);
    std::int32_t SetUInt8(std::uint8_t value);
    std::int32_t SetInt16(std::int16_t value);
    std::int32_t SetUInt16(std::uint16_t value);
    std::int32_t SetInt32(std::int32_t value);
    std::int32_t SetUInt32(std::uint32_t value);
    std::int32_t SetFloat(float value);
    std::int32_t SetDouble(double value);
    std::int32_t SetInt64(std::int64_t value);
    std::int32_t SetUInt64(std::uint64_t value);

    // Packs the values, in order, as this value's array payload; returns the Array tag.
    std::int32_t SetValues(const Variant* values, std::uint32_t count);
    std::int32_t SetValuesFromPointers(const Variant* const* values, std::uint32_t count);

    bool operator==(const Variant& other) const;
    bool operator!=(const Variant& other) const { return !(*this == other); }
    // The key order of sorted value lists.
    bool operator<(const Variant& other) const;

    // Records in an array payload; 0 for any other value.
    std::uint32_t GetPackedCount() const;
    // Reads element index of an array into element: 0, or -1 (element empty) when this is not
    // an array or has no such element.
    std::int32_t GetPackedElement(std::uint32_t index, Variant& element) const;

    // Returns the record size written, or E_FAIL with nothing written.
    static VXRESULT WriteRecord(const Variant& value, void* destination, std::uint32_t capacity);
    // available: the bytes from record to the end of the enclosing data. S_OK or E_FAIL.
    static VXRESULT ReadRecord(Variant& target, const void* record, std::uint32_t available);

protected:
    // Storage of heap data; a subclass may keep it elsewhere. Null when none was obtained.
    virtual void* Alloc(std::uint32_t size);
    virtual void Free(void* data);
    // Whether a new payload may be written into the current block when it fits (Alloc gives
    // blocks rounded up to 16 bytes). A subclass that supplies its own storage, or that must see
    // every change of the data, answers false.
    virtual bool KeepsBlocks() const { return true; }
    // What GetData gives for a heap value, without the virtual call: for hot readers.
    const std::uint8_t* HeapData(std::uint32_t& size) const
    {
        const std::uint8_t* data;
        std::memcpy(&data, m_value, sizeof data);
        size = m_size;
        return data;
    }

private:
    const std::uint8_t* DataPointer() const;
    void Release();
    void SetDataPointer(const void* data);
    void* TakeBlock(std::uint32_t size);
    bool InOwnBlock(const void* p) const;
    [[gnu::noinline]] std::int32_t SetBytesFromCopy(const void* source, std::uint32_t length);
    std::int32_t SetBytesAnew(const void* source, std::uint32_t length);
    std::int32_t SetInline(std::int32_t tag, std::uint64_t bits, std::uint32_t width);
    std::uint64_t IntegerBits(std::uint32_t width) const;
    template <class ValueAt>
    std::int32_t PackRecords(std::uint32_t count, ValueAt valueAt);

    std::uint8_t m_value[8] = {}; // inline value, little-endian; the data pointer of heap values
    std::uint32_t m_size = 0;
    std::int32_t m_type = VariantTag::Empty;
};

} // namespace VX
