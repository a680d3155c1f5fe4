#include "platform/RegistryStore.h"

#include <mutex>

namespace VX::Platform
{

namespace
{
struct InstalledStore
{
    std::mutex lock;
    std::shared_ptr<IRegistryStore> store;
};

// Never destroyed: the store may be used by code that runs at exit.
InstalledStore& Installed()
{
    static auto* installed = new InstalledStore;
    return *installed;
}
} // namespace

std::shared_ptr<IRegistryStore> GetRegistryStore()
{
    InstalledStore& installed = Installed();
    std::lock_guard guard(installed.lock);
    if (!installed.store)
        installed.store = CreateFileRegistryStore(DefaultRegistryFolder());
    return installed.store;
}

void SetRegistryStore(std::shared_ptr<IRegistryStore> store)
{
    InstalledStore& installed = Installed();
    std::lock_guard guard(installed.lock);
    installed.store = std::move(store);
}

} // namespace VX::Platform
