// Menus come from string-table text: whatever the entries, reading them ends with a bounded tree
// whose separators carry no caption and whose items each link to the menu that holds them.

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

// One entry per line, "name\tvalue"; the entries are read in name order, as string tables give them.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::pair<VX::String, VX::String>> entries;
    std::size_t start = 0;
    while (start <= text.size())
    {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string line = text.substr(start, end - start);
        const std::size_t tab = line.find('\t');
        VX::String name;
        VX::String value;
        const std::string namePart = line.substr(0, tab);
        name.AssignFromNarrow(namePart.c_str(), static_cast<std::int32_t>(namePart.size()));
        if (tab != std::string::npos)
        {
            const std::string valuePart = line.substr(tab + 1);
            value.AssignFromNarrow(valuePart.c_str(), static_cast<std::int32_t>(valuePart.size()));
        }
        entries.emplace_back(name, value);
        start = end + 1;
    }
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
