/*
 * Keeps one Variant per parameter offset and serves reads and writes of either the whole slot or a
 * value nested inside it. An empty qualifier addresses the slot itself; otherwise ReadPath turns
 * the qualifier into a path, and Decode and Find walk one packed list per path element. A nested
 * write changes the innermost list and re-encodes the lists above it, so the slot is replaced as a
 * whole. Slots are read and written under the spin lock, which is still held when the change hook
 * runs.
 */
#include "device/ParamCache.h"

#include "device/detail/InPlaceValue.h"

namespace
{

using VX::Variant;
namespace Tag = VX::VariantTag;

struct Record
{
    std::int32_t id;
    Variant qualifier;
    Variant value;
};
using List = std::vector<Record>;

bool IsReference(const Variant& v)
{
    return v.GetType() == Tag::ByteRef || v.GetType() == Tag::DataRef;
}

// The path elements of a sub-descriptor; false for an invalid key.
bool ReadPath(const Variant& qualifier, std::vector<Variant>& path)
{
    path.clear();
    if (IsReference(qualifier))
        return false;
    // A single value is a path of one element; an array gives one element per nesting level.
    if (qualifier.GetType() != Tag::Array)
    {
        path.push_back(qualifier);
        return true;
    }
    const std::uint32_t count = qualifier.GetPackedCount();
    for (std::uint32_t i = 0; i < count; ++i)
    {
        Variant element;
        // One empty or reference element spoils the whole key. Earlier elements may already be in
        // path by then, so it is usable only after true.
        if (qualifier.GetPackedElement(i, element) < 0 || element.IsEmpty() || IsReference(element))
            return false;
        path.push_back(element);
    }
    // An empty array is refused too, which lets callers use path.back() without a check.
    return !path.empty();
}

// Decodes a nested list; false when the value is not one.
bool Decode(const Variant& stored, List& list)
{
    list.clear();
    if (stored.IsEmpty())
        return true;
    if (stored.GetType() != Tag::Array)
        return false;
    const std::uint32_t count = stored.GetPackedCount();
    for (std::uint32_t i = 0; i < count; ++i)
    {
        // Packed entries are ordered value, id, qualifier, unlike the fields of Record. On false,
        // list keeps the entries decoded so far.
        Variant entry;
        if (stored.GetPackedElement(i, entry) < 0 || entry.GetPackedCount() != 3)
            return false;
        Record record;
        Variant id;
        entry.GetPackedElement(0, record.value);
        entry.GetPackedElement(1, id);
        entry.GetPackedElement(2, record.qualifier);
        if (id.GetType() != Tag::Int32)
            return false;
        record.id = id.GetInt32();
        list.push_back(std::move(record));
    }
    return true;
}

// An empty list becomes an empty Variant, the form Decode reads back as an empty list.
Variant Encode(const List& list)
{
    Variant result;
    if (list.empty())
        return result;
    std::vector<VX::ParamValue> values(list.size());
    for (std::size_t i = 0; i < list.size(); ++i)
        values[i] = VX::ParamValue{VX::ParamDescriptor(list[i].id, list[i].qualifier), list[i].value};
    VX::ParamValues packed;
    packed.SetFromParamValueArray(values.data(), static_cast<std::uint32_t>(values.size()));
    result = packed;
    return result;
}

// Identifiers compare as unsigned numbers, so -1 sorts after 5; the qualifier decides only between
// equal identifiers.
bool KeyLess(std::int32_t idA, const Variant& qualifierA, std::int32_t idB, const Variant& qualifierB)
{
    if (idA != idB)
        return static_cast<std::uint32_t>(idA) < static_cast<std::uint32_t>(idB);
    return qualifierA < qualifierB;
}

const Record* Find(const List& list, std::int32_t id, const Variant& qualifier)
{
    for (const Record& record : list)
        if (record.id == id && record.qualifier == qualifier)
            return &record;
    return nullptr;
}

// 0 changed, 1 already equal.
std::int32_t SortedSet(List& list, std::int32_t id, const Variant& qualifier, const Variant& value)
{
    for (Record& record : list)
        if (record.id == id && record.qualifier == qualifier)
        {
            if (record.value == value)
                return 1;
            record.value = value;
            return 0;
        }
    // Stops at the first record with a greater key, so inserting there keeps the list sorted.
    auto at = list.begin();
    while (at != list.end() && !KeyLess(id, qualifier, at->id, at->qualifier))
        ++at;
    list.insert(at, Record{id, qualifier, value});
    return 0;
}

// 0 removed, 1 absent.
std::int32_t Remove(List& list, std::int32_t id, const Variant& qualifier)
{
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->id == id && it->qualifier == qualifier)
        {
            list.erase(it);
            return 0;
        }
    return 1;
}

} // namespace

VX::RCPtr<LParamCache> LParamCache::New(std::uint32_t capacity)
{
    return VX::RCPtr<LParamCache>(new LParamCache(capacity));
}

std::int32_t LParamCache::GetValue(const VX::ParamDescriptor& key, Variant& value) const
{
    // Cleared first, so that results -1 and 1 leave the caller an empty value.
    value.Clear();
    const auto offset = static_cast<std::uint32_t>(key.id);
    if (offset >= m_values.size())
        return -1;
    VX::SpinLockGuard guard(m_lock);
    if (key.qualifier.IsEmpty())
    {
        value = m_values[offset];
        return 0;
    }
    std::vector<Variant> path;
    List list;
    if (!ReadPath(key.qualifier, path) || !Decode(m_values[offset], list))
        return -1;
    for (std::size_t i = 0; i + 1 < path.size(); ++i)
    {
        const Record* record = Find(list, key.id, path[i]);
        // Held in a Variant of its own: record points into list, and Decode clears list before it
        // reads.
        const Variant next = record ? record->value : Variant();
        if (!Decode(next, list))
            return -1;
    }
    const Record* record = Find(list, key.id, path.back());
    if (!record)
        return 1;
    value = record->value;
    return 0;
}

std::int32_t LParamCache::SetValue(const VX::ParamDescriptor& key, const Variant& value, bool notify)
{
    const auto offset = static_cast<std::uint32_t>(key.id);
    if (offset >= m_values.size())
        return -1;
    VX::SpinLockGuard guard(m_lock);
    Variant& stored = m_values[offset];
    if (key.qualifier.IsEmpty())
    {
        if (stored == value)
            return 1;
        VX::detail::AssignInPlace(stored, value);
        if (notify)
            (void)OnValueChanged(offset, value);
        return 0;
    }
    std::vector<Variant> path;
    if (!ReadPath(key.qualifier, path))
        return -1;
    std::vector<List> lists(path.size());
    if (!Decode(stored, lists[0]))
        lists[0].clear(); // a plain value is replaced by a nested list
    for (std::size_t i = 0; i + 1 < path.size(); ++i)
    {
        const Record* record = Find(lists[i], key.id, path[i]);
        // A missing record counts as an empty list, so a write creates the levels it needs. An
        // existing record that holds a plain value is refused with -1, unlike the slot itself.
        if (!Decode(record ? record->value : Variant(), lists[i + 1]))
            return -1;
    }
    List& last = lists.back();
    // An empty value means removal. Result 1 returns before the slot is written, so removing from
    // a plain value leaves that value in place.
    const std::int32_t result =
        value.IsEmpty() ? Remove(last, key.id, path.back()) : SortedSet(last, key.id, path.back(), value);
    if (result != 0)
        return result;
    // Works from the innermost list outwards. For path (3, 7), lists[1] was changed at 7; it is
    // encoded into record 3 of lists[0], which then becomes the slot.
    for (std::size_t i = lists.size() - 1; i > 0; --i)
        SortedSet(lists[i - 1], key.id, path[i - 1], Encode(lists[i]));
    stored = Encode(lists[0]);
    // The hook gets the offset and the innermost value, not the path to it.
    if (notify)
        (void)OnValueChanged(offset, value);
    return 0;
}
