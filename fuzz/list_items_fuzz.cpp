// List items come from string-table text: whatever the "ITEM." entries say, a list ends up with
// as many items as the highest number in 0..65535 asks for, each entry's text at its own number.

#include "EntryLines.h"

#include "framework/controls/ListBox.h"
#include "framework/skin/StringTable.h"

#include <cstdint>
#include <cstdlib>
#include <map>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const VX::RCPtr<VX::LStringTable> table(new VX::LStringTable());
    for (const auto& [name, value] : FuzzSupport::ReadEntryLines(data, size))
        if (!name.IsEmpty())
            table->SetString(name, value);

    const VX::RCPtr<VX::LListBox> list(new VX::LListBox(nullptr, VX::String(L"list")));
    if (list->LoadItemsFromStringTable(table.Get()) != S_OK)
        std::abort();
    // Entries come in name order, and of two with one number ("ITEM.1", "ITEM.01") the later wins.
    std::map<std::int32_t, VX::String> expected;
    for (const auto& [name, value] : table->GetStrings())
    {
        if (name.GetLength() < 5 || name.Left(5) != L"ITEM.")
            continue;
        const std::int32_t n = name.Mid(5).ToInt();
        if (n >= 0 && n <= VX::LListBox::MaxTableItem)
            expected[n] = value;
    }
    const std::uint32_t count = expected.empty() ? 0u : static_cast<std::uint32_t>(expected.rbegin()->first) + 1;
    if (list->GetItemCount() != count)
        std::abort();
    for (const auto& [n, value] : expected)
        if (list->GetItemText(static_cast<std::uint32_t>(n)) != value)
            std::abort();
    list->ReleaseInternalReferences();
    return 0;
}
