/*
 * Packs parameters, descriptors and id ranges into Variant lists and reads single entries back
 * without unpacking the rest. List builders pack the entries first and then replace the list in
 * one call. Readers locate the entry's record in the payload, check its element count and decode
 * the elements from there. A read place kept in the list lets ascending reads resume where the
 * last lookup ended instead of walking from the start. A failed read resets the outputs.
 */
#include "framework/core/ParamValues.h"

#include "framework/core/detail/VariantBytes.h"

#include <vector>

namespace VX
{

namespace
{

// The element records of one entry of a list, read in place.
class Entry
{
public:
    // NoEntry, WrongShape or S_OK.
    VXRESULT Find(const Variant& list, std::uint32_t index, std::uint32_t elements,
                  std::atomic<std::uint64_t>* readPlace = nullptr)
    {
        std::uint32_t size = 0;
        const std::uint8_t* data = list.GetData(size);
        const std::uint8_t* record = nullptr;
        if (list.GetType() != VariantTag::Array || !Locate(data, size, index, readPlace, record))
            return ParamListResult::NoEntry;
        return Decode(record, elements);
    }

    // Finds the record of entry index in an array payload. The walk starts at the list's last
    // place found when that lies at or before the entry.
    static bool Locate(const std::uint8_t* data, std::uint32_t size, std::uint32_t index,
                       std::atomic<std::uint64_t>* readPlace, const std::uint8_t*& record)
    {
        if (size <= 4)
            return false;
        std::uint32_t i = 0;
        std::uint32_t offset = 0;
        if (readPlace)
        {
            // Index and offset travel in one 64-bit word, so threads reading the same list never
            // pair one lookup's index with another's offset. Relaxed order is enough because the
            // word publishes no other memory.
            const std::uint64_t place = readPlace->load(std::memory_order_relaxed);
            // With entry 5 remembered at offset 128, entry 7 is two steps away, while entry 3
            // needs the walk from offset 0. The test cannot tell whether the offset starts a
            // record; that rests on the list zeroing the place whenever its data changes.
            if (static_cast<std::uint32_t>(place >> 32) <= index && static_cast<std::uint32_t>(place) < size)
            {
                i = static_cast<std::uint32_t>(place >> 32);
                offset = static_cast<std::uint32_t>(place);
            }
        }
        detail::PackedRecordCursor c(data, size, offset);
        for (; i < index && c.AtRecord(); ++i)
            c.Next();
        // The walk also ends early when the records run out, so an index past the last entry
        // arrives here and leaves the remembered place as it was.
        if (!c.AtRecord())
            return false;
        if (readPlace)
            readPlace->store((static_cast<std::uint64_t>(index) << 32) | c.Offset(), std::memory_order_relaxed);
        record = c.Record();
        return true;
    }

    // WrongShape or S_OK. record: a whole record (its size checked against the data).
    VXRESULT Decode(const std::uint8_t* record, std::uint32_t elements)
    {
        std::int32_t tag = VariantTag::Empty;
        if (!detail::DecodeRecordTag(record, tag) || tag != VariantTag::Array)
            return ParamListResult::WrongShape;
        const std::uint8_t* elementData = record + detail::kRecordHeaderSize;
        const std::uint32_t elementSize = detail::LoadLE32(record) - detail::kRecordHeaderSize;
        std::uint32_t count = 0;
        // Records beyond the third are counted but not stored, so an oversized entry fails the
        // comparison below rather than overrunning the array.
        for (detail::PackedRecordCursor e(elementData, elementSize); e.AtRecord(); e.Next(), ++count)
            if (count < kMaxElements)
                m_elements[count] = {e.Record(), e.Remaining()};
        return count == elements ? S_OK : ParamListResult::WrongShape;
    }

    // An element that cannot be read leaves out empty.
    void Read(std::uint32_t index, Variant& out) const
    {
        if (Variant::ReadRecord(out, m_elements[index].record, m_elements[index].remaining) != S_OK)
            out.Clear();
    }

    // An integer record of exactly header plus 4 bytes skips the Variant; other elements go
    // through the Variant's own conversion. A UInt32 keeps its bits, so 0xFFFFFFFF reads as -1.
    std::int32_t Int32At(std::uint32_t index) const
    {
        // An identifier is a 32-bit integer record: read in place.
        const std::uint8_t* record = m_elements[index].record;
        std::int32_t tag = VariantTag::Empty;
        if (detail::LoadLE32(record) == detail::kRecordHeaderSize + 4 && detail::DecodeRecordTag(record, tag) &&
            (tag == VariantTag::Int32 || tag == VariantTag::UInt32))
            return static_cast<std::int32_t>(detail::LoadLE32(record + detail::kRecordHeaderSize));
        Variant element;
        Read(index, element);
        return element.GetInt32();
    }

    // An empty qualifier, the usual one, leaves an empty output as it is.
    void ReadQualifier(std::uint32_t index, Variant& out) const
    {
        const std::uint8_t* record = m_elements[index].record;
        std::int32_t tag = VariantTag::Array;
        if (out.IsEmpty() && detail::LoadLE32(record) == detail::kRecordHeaderSize &&
            detail::DecodeRecordTag(record, tag) && tag == VariantTag::Empty)
            return;
        Read(index, out);
    }

private:
    // Equals the longest entry, [value, id, qualifier]. The element counts and indexes passed in
    // must stay within it, since the accessors do no bounds check.
    static constexpr std::uint32_t kMaxElements = 3;
    struct Element
    {
        const std::uint8_t* record = nullptr;
        std::uint32_t remaining = 0;
    };
    Element m_elements[kMaxElements];
};

// The usual value entry, read at a glance: bytes (not none), an Int32 identifier and an empty
// qualifier, all version 1 records that fill the entry. False for any other shape, which the
// general reader takes.
bool ReadCommonValueEntry(const std::uint8_t* record, const std::uint8_t*& bytes, std::uint32_t& byteCount,
                          std::int32_t& id)
{
    constexpr std::uint32_t header = detail::kRecordHeaderSize;
    constexpr std::uint32_t idSize = header + 4;
    const std::uint32_t size = detail::LoadLE32(record);
    // An entry of this shape takes four headers, the 4 id bytes and the value bytes, so a size
    // above 3 * header + idSize leaves at least one value byte.
    if (size <= 3 * header + idSize || !detail::IsVersion1Record(record, size, VariantTag::Array))
        return false;
    const std::uint8_t* value = record + header;
    // What remains after the array's header, the id record and the qualifier's bare header. With
    // 10 value bytes, size is 4 * header + 14, valueSize is header + 10 and byteCount is 10.
    const std::uint32_t valueSize = size - 2 * header - idSize;
    const std::uint8_t* idRecord = value + valueSize;
    if (!detail::IsVersion1Record(value, valueSize, VariantTag::Bytes) ||
        !detail::IsVersion1Record(idRecord, idSize, VariantTag::Int32) ||
        !detail::IsVersion1Record(idRecord + idSize, header, VariantTag::Empty))
        return false;
    // Outputs are written only after every check has passed, so on false the caller's id is
    // untouched.
    bytes = value + header;
    byteCount = valueSize - header;
    id = static_cast<std::int32_t>(detail::LoadLE32(idRecord + header));
    return true;
}

// Any other shape; kept out of line so that the usual one needs no room for the elements.
[[gnu::noinline]] VXRESULT ReadValueEntry(const std::uint8_t* record, Variant& value, std::int32_t& id,
                                         Variant& qualifier)
{
    Entry entry;
    const VXRESULT result = entry.Decode(record, 3);
    if (result != S_OK)
        return result;
    // Read over the outputs' old contents, so that a block of the same size is reused.
    entry.Read(0, value);
    id = entry.Int32At(1);
    entry.ReadQualifier(2, qualifier);
    return S_OK;
}

VXRESULT ReadDescriptorEntry(const Variant& list, std::uint32_t index, std::int32_t& id, Variant& qualifier,
                             std::atomic<std::uint64_t>* readPlace)
{
    // Clearing the qualifier would wipe the list being read, so a copy is read instead, without
    // the read place, which belongs to the original's data.
    if (&qualifier == &list)
        return ReadDescriptorEntry(Variant(list), index, id, qualifier, nullptr);
    Entry entry;
    const VXRESULT result = entry.Find(list, index, 2, readPlace);
    id = -1;
    qualifier.Clear();
    if (result != S_OK)
        return result;
    id = entry.Int32At(0);
    entry.Read(1, qualifier);
    return S_OK;
}

template <class T, class Pack>
VXRESULT PackEntries(Variant& list, const T* items, std::uint32_t count, Pack pack)
{
    if (!items || !count)
        return ParamListResult::NoEntry;
    std::vector<Variant> entries(count);
    for (std::uint32_t i = 0; i < count; ++i)
        pack(items[i], entries[i]);
    list.SetValues(entries.data(), count);
    return S_OK;
}

// first becomes element 0 and second element 1, the positions ReadDescriptorEntry and GetRangeAt
// read by index.
Variant& PackPair(const Variant& first, const Variant& second, Variant& out)
{
    const Variant* elements[] = {&first, &second};
    out.SetValuesFromPointers(elements, 2);
    return out;
}

Variant Int32Value(std::int32_t value)
{
    Variant v;
    v.SetInt32(value);
    return v;
}

} // namespace

// ---- value lists ----

ParamValues::ParamValues()
{
    SetValues(nullptr, 0);
}

Variant& ParamValues::PackDescriptor(const ParamDescriptor& descriptor, Variant& out)
{
    return PackPair(Int32Value(descriptor.id), descriptor.qualifier, out);
}

Variant& ParamValues::PackDescriptorAndValue(std::int32_t id, const Variant& qualifier, const Variant& value,
                                             Variant& out)
{
    // Named so that its address stays valid through the call below; ReadValueEntry relies on the
    // order value, id, qualifier.
    const Variant idValue = Int32Value(id);
    const Variant* elements[] = {&value, &idValue, &qualifier};
    out.SetValuesFromPointers(elements, 3);
    return out;
}

VXRESULT ParamValues::SetFromDescriptor(const ParamDescriptor& descriptor, const Variant& value)
{
    // Packing into a local first lets value be this very list: it is read before SetValues
    // replaces it.
    Variant entry;
    PackDescriptorAndValue(descriptor.id, descriptor.qualifier, value, entry);
    SetValues(&entry, 1);
    return S_OK;
}

VXRESULT ParamValues::SetFromParamValueArray(const ParamValue* values, std::uint32_t count)
{
    return PackEntries(*this, values, count, [](const ParamValue& p, Variant& entry) {
        PackDescriptorAndValue(p.descriptor.id, p.descriptor.qualifier, p.value, entry);
    });
}

// Tries the common shape first and hands other shapes to ReadValueEntry; a missing entry and a
// wrong shape both end in the clearing at the bottom. The copy made for an aliased output has a
// read place of its own that starts at 0.
VXRESULT ParamValues::GetAt(std::uint32_t index, Variant& value, std::int32_t& id, Variant& qualifier) const
{
    // The entry is read in place: an output that is this list must not be cleared under it.
    if (&value == this || &qualifier == this)
        return ParamValues(*this).GetAt(index, value, id, qualifier);
    std::uint32_t size = 0;
    const std::uint8_t* data = HeapData(size);
    const std::uint8_t* record = nullptr;
    VXRESULT result = ParamListResult::NoEntry;
    if (GetType() == VariantTag::Array && Entry::Locate(data, size, index, &GetReadPlace(), record))
    {
        const std::uint8_t* bytes = nullptr;
        std::uint32_t byteCount = 0;
        if (ReadCommonValueEntry(record, bytes, byteCount, id))
        {
            value.SetBytes(bytes, byteCount);
            if (!qualifier.IsEmpty())
                qualifier.Clear();
            return S_OK;
        }
        result = ReadValueEntry(record, value, id, qualifier);
        if (result == S_OK)
            return S_OK;
    }
    value.Clear();
    qualifier.Clear();
    id = -1;
    return result;
}

// Expects two elements per entry, so on the three-element entries that this class's own setters
// build it returns WrongShape.
VXRESULT ParamValues::GetParamValueAt(std::uint32_t index, std::int32_t& id, Variant& qualifier) const
{
    return ReadDescriptorEntry(*this, index, id, qualifier, &GetReadPlace());
}

// ---- descriptor lists ----

ParamDescriptors::ParamDescriptors()
{
    SetValues(nullptr, 0);
}

VXRESULT ParamDescriptors::SetFromDescriptors(const ParamDescriptor* descriptors, std::uint32_t count)
{
    return PackEntries(*this, descriptors, count,
                       [](const ParamDescriptor& d, Variant& entry) { ParamValues::PackDescriptor(d, entry); });
}

VXRESULT ParamDescriptors::GetParamValueAt(std::uint32_t index, std::int32_t& id, Variant& qualifier) const
{
    return ReadDescriptorEntry(*this, index, id, qualifier, &GetReadPlace());
}

// ---- range lists ----

ParamRanges::ParamRanges()
{
    SetValues(nullptr, 0);
}

// Ranges are stored in the order given, without merging or checking them; a firstId of 10 and a
// count of 3 become the entry [10, 3].
VXRESULT ParamRanges::SetRanges(const ParamRange* ranges, std::uint32_t count)
{
    return PackEntries(*this, ranges, count, [](const ParamRange& r, Variant& entry) {
        PackPair(Int32Value(r.firstId), Int32Value(r.count), entry);
    });
}

VXRESULT ParamRanges::GetRangeAt(std::uint32_t index, ParamRange& range) const
{
    Entry entry;
    const VXRESULT result = entry.Find(*this, index, 2, &GetReadPlace());
    // The defaults go in before the result is tested, so a failed lookup never leaves an earlier
    // range in place.
    range = ParamRange{};
    if (result != S_OK)
        return result;
    range.firstId = entry.Int32At(0);
    range.count = entry.Int32At(1);
    return S_OK;
}

} // namespace VX
