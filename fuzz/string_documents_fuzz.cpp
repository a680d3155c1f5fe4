// Untrusted string documents through the loader: both documents, every language pass.
#include "framework/skin/SkinDocuments.h"
#include "platform/Resources.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto application = VX::Platform::RegisterResource(VX::Platform::kDocumentResourceType, "FUZZ_APP", bytes);
    // The framework document is the same bytes read from the middle, so the two differ.
    const auto framework =
        VX::Platform::RegisterResource(VX::Platform::kDocumentResourceType, "FUZZ_FW", bytes.substr(size / 2));
    auto documents = VX::RCPtr<VX::LSkinDocuments>::New(VX::String(L"Product"));
    VX::XMLParseLimits limits;
    limits.maxDepth = 64;
    documents->SetParseLimits(limits);
    const std::int32_t lcid = size > 0 ? 0x0400 | data[0] : 0x0409;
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
