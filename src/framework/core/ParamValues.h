#pragma once
// A parameter's address (identifier and qualifier) and value, and the packed lists that carry
// many of them as one typed value: each entry of a list is itself a small packed array.

#include "framework/core/Variant.h"

#include <atomic>
#include <cstdint>

namespace VX
{

// Results of the list builders and entry readers.
namespace ParamListResult
{
inline constexpr VXRESULT NoEntry = -4;    // no list, no input, or an index past the last entry
inline constexpr VXRESULT WrongShape = -7; // an entry with the wrong number of elements
} // namespace ParamListResult

struct ParamDescriptor
{
    ParamDescriptor() = default;
    explicit ParamDescriptor(std::int32_t id) : id(id) {}
    ParamDescriptor(std::int32_t id, const Variant& qualifier) : id(id), qualifier(qualifier) {}

    std::int32_t id = -1;
    Variant qualifier; // empty when unused
};

struct ParamValue
{
    ParamDescriptor descriptor;
    Variant value;
};

struct ParamRange
{
    std::int32_t firstId = -1;
    std::int32_t count = 0;
};

// A packed list of entries. Remembers where the last entry read lies, so reading the entries
// in order walks the list once; any change of the data forgets it.
class PackedEntryList : public Variant
{
public:
    // The place of the last entry found: (index << 32) | byte offset. Valid for the data as it is.
    std::atomic<std::uint64_t>& GetReadPlace() const { return m_readPlace; }

protected:
    PackedEntryList() = default;
    PackedEntryList(const PackedEntryList& other) : Variant(other) {}
    PackedEntryList& operator=(const PackedEntryList& other)
    {
        Variant::operator=(other);
        m_readPlace.store(0, std::memory_order_relaxed);
        return *this;
    }

    // Every change of the data passes through these.
    void* Alloc(std::uint32_t size) override
    {
        m_readPlace.store(0, std::memory_order_relaxed);
        return Variant::Alloc(size);
    }
    void Free(void* data) override
    {
        m_readPlace.store(0, std::memory_order_relaxed);
        Variant::Free(data);
    }
    bool KeepsBlocks() const override { return false; }

private:
    mutable std::atomic<std::uint64_t> m_readPlace{0};
};

// Entries [value, id, qualifier].
class ParamValues : public PackedEntryList
{
public:
    ParamValues();

    // Builds the entry [id, qualifier] into out; returns out.
    static Variant& PackDescriptor(const ParamDescriptor& descriptor, Variant& out);
    // Builds the entry [value, id, qualifier] into out; returns out.
    static Variant& PackDescriptorAndValue(std::int32_t id, const Variant& qualifier, const Variant& value,
                                           Variant& out);

    // A list of one entry. Returns 0.
    VXRESULT SetFromDescriptor(const ParamDescriptor& descriptor, const Variant& value);
    // One entry per element, in order; NoEntry (list unchanged) for none.
    VXRESULT SetFromParamValueArray(const ParamValue* values, std::uint32_t count);

    std::uint32_t GetCount() const { return GetPackedCount(); }
    // The outputs are cleared (id -1) whatever the result.
    VXRESULT GetAt(std::uint32_t index, Variant& value, std::int32_t& id, Variant& qualifier) const;
    // Reads an entry of a descriptor list ([id, qualifier]).
    VXRESULT GetParamValueAt(std::uint32_t index, std::int32_t& id, Variant& qualifier) const;
};

// Entries [id, qualifier].
class ParamDescriptors : public PackedEntryList
{
public:
    ParamDescriptors();

    // NoEntry (list unchanged) for none.
    VXRESULT SetFromDescriptors(const ParamDescriptor* descriptors, std::uint32_t count);

    std::uint32_t GetCount() const { return GetPackedCount(); }
    VXRESULT GetParamValueAt(std::uint32_t index, std::int32_t& id, Variant& qualifier) const;
};

// Entries [first id, count].
class ParamRanges : public PackedEntryList
{
public:
    ParamRanges();

    // NoEntry (list unchanged) for none.
    VXRESULT SetRanges(const ParamRange* ranges, std::uint32_t count);

    std::uint32_t GetCount() const { return GetPackedCount(); }
    // The range is (-1, 0) unless the result is 0.
    VXRESULT GetRangeAt(std::uint32_t index, ParamRange& range) const;
};

} // namespace VX
