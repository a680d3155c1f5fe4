// The registry store's files come from the user's folder: whatever a file holds, it is either
// refused as a whole or every key it lists opens, and every value it holds reads or is refused,
// through the framework's registry keys as the program reads them.

#include "framework/core/RegistryKey.h"
#include "framework/core/detail/DebugLog.h"
#include "platform/RegistryStore.h"
#include "platform/testing/TempFolder.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
using namespace VX;
using Platform::RegistryRoot;

struct Store
{
    Platform::Testing::TempFolder folder;
    std::shared_ptr<Platform::IRegistryStore> store = Platform::CreateFileRegistryStore(folder.Path());
    Store()
    {
        Platform::SetRegistryStore(store);
        // A refused file is worth a debug line to the user, not to the fuzzer.
        (void)detail::SetDebugLineSink([](std::string_view) {});
    }
};

// Bounded, so a deep or wide file costs a bounded walk.
void Walk(Platform::IRegistryStore& store, const String& path, int depth, int& budget)
{
    if (depth > 8 || --budget < 0)
        return;
    Platform::RegistryKeyContents contents;
    const RCPtr<LRegistryKey> key = RCPtr<LRegistryKey>::New(1, path, false);
    StringArrayT<wchar_t, char> names;
    const bool listed = key->GetSubKeyNames(names) == S_OK;
    if (listed != store.ReadKey(RegistryRoot::CurrentUser, path.ToNarrow().GetText(), contents).Ok())
        std::abort();
    if (!listed)
        return;
    for (const auto& [name, value] : contents.values)
    {
        String wide;
        if (wide.AssignFromUtf8(name.data(), static_cast<std::int32_t>(name.size())) != S_OK)
            continue;
        VariantEx read;
        (void)key->QueryValue(wide, read);
    }
    for (std::uint32_t i = 0; i < names.GetCount() && i < 16; ++i)
    {
        const RCPtr<LRegistryKey> sub = key->OpenSubKey(names.GetAtConst(i));
        if (!sub)
            std::abort(); // listed, so it opens
        Walk(store, sub->GetPath(), depth + 1, budget);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Kept for every run; only its folder is removed as the fuzzer ends.
    static Store* const store = [] {
        Store* made = new Store;
        std::atexit([] { store->folder.Remove(); });
        return made;
    }();
    (void)store->folder.WriteFile("current-user.vxreg", std::string(reinterpret_cast<const char*>(data), size));
    int budget = 256;
    Walk(*store->store, String(), 0, budget);
    return 0;
}
