// Menus come from string-table text: whatever the entries, reading them ends with a bounded tree
// whose separators carry no caption and whose items each link to the menu that holds them.

#include "EntryLines.h"

#include "framework/controls/MenuDescriptor.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

std::uint32_t Check(const VX::LMenuDescriptor& menu, int depth)
{
    if (depth > 4096)
        std::abort();
    std::uint32_t count = 0;
    for (std::uint32_t i = 0; i < menu.GetItemCount(); ++i)
    {
        const VX::RCPtr<VX::LMenuItemDescriptor> item = menu.GetItem(i);
        ++count;
        if (item->Separator && !item->Caption.IsEmpty())
            std::abort();
        if (item->GetParent().Get() != &menu)
            std::abort();
        count += Check(*item, depth + 1);
    }
    return count;
}

} // namespace

// The entries are read in name order, as string tables give them.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::pair<VX::String, VX::String>> entries = FuzzSupport::ReadEntryLines(data, size);
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return VX::OrdinalLess()(a.first, b.first); });
    VX::StringPairArray pairs;
    for (const auto& [name, value] : entries)
        pairs.Add({name, value});
    const VX::RCPtr<VX::LMenuDescriptor> menu = VX::LMenuDescriptor::LoadItems(pairs);
    if (!menu || Check(*menu, 0) > 65536)
        std::abort();
    return 0;
}
