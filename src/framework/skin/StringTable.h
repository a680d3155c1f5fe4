#pragma once
// A table of texts keyed by string ID: one control's texts, or a control's create parameters.
// A table is used by one thread at a time; every table handed out is its holder's own copy.

#include "framework/containers/Array.h"
#include "framework/containers/Pair.h"
#include "framework/core/RefCountedObject.h"
#include "framework/core/Result.h"
#include "framework/core/String.h"
#include "framework/render/TextLookup.h"

#include <cstdint>
#include <map>

namespace VX
{

// Orders strings by their units, a prefix first, whatever the locale.
struct OrdinalLess
{
    bool operator()(const String& a, const String& b) const { return a.Compare(b.GetText()) < 0; }
};

using StringMap = std::map<String, String, OrdinalLess>;
using StringPairArray = Array<Pair<String, String>>;

class LStringTable : public ITextLookup
{
public:
    LStringTable() = default;
    explicit LStringTable(const StringMap& strings) : m_strings(strings) {}

    // Exact, case-sensitive lookup; out is left alone when the ID is absent.
    bool GetString(const String& id, String& out) const override;
    // S_OK for a new ID, S_FALSE when an existing text was replaced, E_INVALIDARG for an empty ID.
    VXRESULT SetString(const String& id, const String& text);

    // Empty out, then every (ID, text) pair in ordinal order of the IDs.
    void GetSortedEntries(StringPairArray& out) const;
    // The same, for the IDs that begin with prefix (case-sensitive).
    void GetEntriesWithPrefix(const String& prefix, StringPairArray& out) const;

    std::uint32_t GetCount() const { return static_cast<std::uint32_t>(m_strings.size()); }
    const StringMap& GetStrings() const { return m_strings; }

private:
    StringMap m_strings;
};

} // namespace VX
