/*
 * Keeps texts in a map ordered by OrdinalLess, and both listing methods rely on that order instead
 * of sorting. Lookups and listings copy strings out, so later changes to the table do not reach a
 * caller's results.
 */
#include "framework/skin/StringTable.h"

#include <cstring>

namespace VX
{

bool LStringTable::GetString(const String& id, String& out) const
{
    const auto found = m_strings.find(id);
    if (found == m_strings.end())
        return false;
    out = found->second;
    return true;
}

VXRESULT LStringTable::SetString(const String& id, const String& text)
{
    if (id.IsEmpty())
        return E_INVALIDARG;
    // try_emplace leaves an existing entry untouched, so one search serves both the insertion and
    // the replacement below.
    const auto [entry, inserted] = m_strings.try_emplace(id, text);
    if (inserted)
        return S_OK;
    entry->second = text;
    return S_FALSE;
}

void LStringTable::GetSortedEntries(StringPairArray& out) const
{
    out.RemoveAll();
    for (const auto& [id, text] : m_strings)
        out.Add(Pair<String, String>(id, text));
}

void LStringTable::GetEntriesWithPrefix(const String& prefix, StringPairArray& out) const
{
    out.RemoveAll();
    const std::uint32_t length = prefix.GetLength();
    // The IDs with the prefix form one run in ordinal order, starting at the prefix itself.
    for (auto entry = m_strings.lower_bound(prefix); entry != m_strings.end(); ++entry)
    {
        const String& id = entry->first;
        // The length test comes first so that memcmp never reads past a shorter ID. The first
        // mismatch ends the run, and an empty prefix matches every entry.
        if (id.GetLength() < length ||
            std::memcmp(id.GetText(), prefix.GetText(), length * sizeof(wchar_t)) != 0)
            break;
        out.Add(Pair<String, String>(id, entry->second));
    }
}

} // namespace VX
