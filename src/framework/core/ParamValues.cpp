#include "framework/core/ParamValues.h"

#include <vector>

namespace VX
{

namespace
{

// Copies entry index of list into entry when it is a packed array of `elements` elements. The
// entry is taken before any output is cleared, so an output may be the list itself.
VXRESULT FindEntry(const Variant& list, std::uint32_t index, std::uint32_t elements, Variant& entry)
{
    if (list.GetType() != VariantTag::Array || list.GetSize() <= 4 || list.GetPackedElement(index, entry) != 0)
        return ParamListResult::NoEntry;
    if (entry.GetType() != VariantTag::Array || entry.GetPackedCount() != elements)
        return ParamListResult::WrongShape;
    return S_OK;
}

std::int32_t ElementAsInt32(const Variant& entry, std::uint32_t index)
{
    Variant element;
    entry.GetPackedElement(index, element);
    return element.GetInt32();
}

VXRESULT ReadDescriptorEntry(const Variant& list, std::uint32_t index, std::int32_t& id, Variant& qualifier)
{
    Variant entry;
    const VXRESULT result = FindEntry(list, index, 2, entry);
    id = -1;
    qualifier.Clear();
    if (result != S_OK)
        return result;
    id = ElementAsInt32(entry, 0);
    entry.GetPackedElement(1, qualifier);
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
    const Variant idValue = Int32Value(id);
    const Variant* elements[] = {&value, &idValue, &qualifier};
    out.SetValuesFromPointers(elements, 3);
    return out;
}

VXRESULT ParamValues::SetFromDescriptor(const ParamDescriptor& descriptor, const Variant& value)
{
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

VXRESULT ParamValues::GetAt(std::uint32_t index, Variant& value, std::int32_t& id, Variant& qualifier) const
{
    Variant entry;
    const VXRESULT result = FindEntry(*this, index, 3, entry);
    value.Clear();
    qualifier.Clear();
    id = -1;
    if (result != S_OK)
        return result;
    entry.GetPackedElement(0, value);
    id = ElementAsInt32(entry, 1);
    entry.GetPackedElement(2, qualifier);
    return S_OK;
}

VXRESULT ParamValues::GetParamValueAt(std::uint32_t index, std::int32_t& id, Variant& qualifier) const
{
    return ReadDescriptorEntry(*this, index, id, qualifier);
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
    return ReadDescriptorEntry(*this, index, id, qualifier);
}

// ---- range lists ----

ParamRanges::ParamRanges()
{
    SetValues(nullptr, 0);
}

VXRESULT ParamRanges::SetRanges(const ParamRange* ranges, std::uint32_t count)
{
    return PackEntries(*this, ranges, count, [](const ParamRange& r, Variant& entry) {
        PackPair(Int32Value(r.firstId), Int32Value(r.count), entry);
    });
}

VXRESULT ParamRanges::GetRangeAt(std::uint32_t index, ParamRange& range) const
{
    Variant entry;
    const VXRESULT result = FindEntry(*this, index, 2, entry);
    range = ParamRange{};
    if (result != S_OK)
        return result;
    range.firstId = ElementAsInt32(entry, 0);
    range.count = ElementAsInt32(entry, 1);
    return S_OK;
}

} // namespace VX
