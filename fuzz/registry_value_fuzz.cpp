// A stored registry value is whatever the store's file held: reading it through a registry key
// either refuses it or gives a value that, written back, reads back the same.

#include "framework/core/RegistryKey.h"
#include "framework/core/detail/DebugLog.h"
#include "platform/RegistryStore.h"
#include "platform/testing/MemoryRegistryStore.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

// Compared as records, not with ==: a stored double may be a NaN, which equals nothing.
static std::string Record(const VX::Variant& value)
{
    std::string bytes(1 << 16, '\0');
    const VXRESULT written =
        VX::Variant::WriteRecord(value, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    bytes.resize(written > 0 ? static_cast<std::size_t>(written) : 0);
    return bytes;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace VX;
    static const bool installed = [] {
        Platform::SetRegistryStore(Platform::Testing::CreateMemoryRegistryStore());
        (void)detail::SetDebugLineSink([](std::string_view) {});
        return true;
    }();
    (void)installed;
    if (size == 0)
        return 0;
    // The first byte picks the kind the store says the value is.
    Platform::RegistryValue stored;
    stored.kind = (data[0] & 1) ? Platform::RegistryValueKind::Record : Platform::RegistryValueKind::String;
    stored.bytes.assign(reinterpret_cast<const char*>(data + 1), size - 1);
    if (!Platform::GetRegistryStore()->WriteValue(Platform::RegistryRoot::CurrentUser, "Fuzz", "Value", stored).Ok())
        std::abort();

    const RCPtr<LRegistryKey> key = RCPtr<LRegistryKey>::New(1, String(L"Fuzz"), false);
    VariantEx value;
    const VXRESULT read = key->QueryValue(String(L"Value"), value);
    if (stored.kind == Platform::RegistryValueKind::String)
    {
        // Text is taken up to its first zero, within its stored size.
        const std::size_t length = ::strnlen(stored.bytes.data(), stored.bytes.size());
        if (read != S_OK || value.GetType() != VariantTag::String ||
            std::string(value.GetString()) != stored.bytes.substr(0, length))
            std::abort();
    }
    if (read != S_OK)
        return 0;
    if (key->SetValue(String(L"Again"), value) != S_OK)
        std::abort();
    VariantEx again;
    if (key->QueryValue(String(L"Again"), again) != S_OK || Record(again) != Record(value))
        std::abort();
    return 0;
}
