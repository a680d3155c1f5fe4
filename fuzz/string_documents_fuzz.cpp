// Untrusted string documents through the loader: both documents, every language pass.
#include "SkinFuzzSupport.h"

#include "framework/skin/SkinDocuments.h"
#include "platform/Resources.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace
{

// Half the inputs go inside a table and a string, so that mutations reach the Locale handling.
constexpr std::string_view Prefix = "<R><Application Name='P'><StringTable ID='|P'><String ID='S'>"
                                    "<Locale LCID='0x0009'>a</Locale>";
constexpr std::string_view Suffix = "</String></StringTable></Application></R>";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string wrapped;
    const std::string_view bytes =
        SkinFuzz::Wrap(std::string_view(reinterpret_cast<const char*>(data), size), Prefix, Suffix, wrapped);
    size = bytes.size();
    const auto application = VX::Platform::RegisterResource(VX::Platform::kDocumentResourceType, "FUZZ_APP", bytes);
    // The framework document is the same bytes read from the middle, so the two differ.
    const auto framework =
        VX::Platform::RegisterResource(VX::Platform::kDocumentResourceType, "FUZZ_FW", bytes.substr(size / 2));
    const auto documents = SkinFuzz::NewDocuments();
    const std::int32_t lcid = size > 1 ? 0x0400 | static_cast<std::uint8_t>(bytes[1]) : 0x0409;
    const VXRESULT result = documents->LoadStringTables(VX::String(L"::FUZZ_APP"), VX::String(L"::FUZZ_FW"), lcid);
    if (result != S_OK && result != E_FAIL)
        std::abort();
    // Every table answers, and its copy lists what it holds.
    VX::StringPairArray entries;
    if (auto table = documents->GetRootStringTable())
    {
        table->GetSortedEntries(entries);
        if (entries.GetCount() != table->GetCount())
            std::abort();
    }
    return 0;
}
