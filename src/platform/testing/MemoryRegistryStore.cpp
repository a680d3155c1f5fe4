/*
 * Keeps one registry tree per root in memory and sends the public operations through a helper that
 * checks the root, takes the lock and runs the operation on that root's tree. The trees do the
 * real work; this layer adds the bounds check and the locking.
 */
#include "platform/testing/MemoryRegistryStore.h"

#include "platform/detail/RegistryTree.h"

#include <mutex>

namespace VX::Platform::Testing
{

namespace
{

class MemoryRegistryStore final : public IRegistryStore
{
public:
    RegistryResult ReadKey(RegistryRoot root, std::string_view path, RegistryKeyContents& contents) override
    {
        return Run(root, [&](detail::RegistryTree& tree) { return tree.Read(path, contents); });
    }

    RegistryResult CreateKey(RegistryRoot root, std::string_view path) override
    {
        return Run(root, [&](detail::RegistryTree& tree) { return tree.Create(path); });
    }

    RegistryResult WriteValue(RegistryRoot root, std::string_view path, std::string_view name,
                              const RegistryValue& value) override
    {
        return Run(root, [&](detail::RegistryTree& tree) { return tree.Write(path, name, value); });
    }

    RegistryResult DeleteValue(RegistryRoot root, std::string_view path, std::string_view name) override
    {
        return Run(root, [&](detail::RegistryTree& tree) { return tree.DeleteValue(path, name); });
    }

    RegistryResult DeleteKey(RegistryRoot root, std::string_view path) override
    {
        return Run(root, [&](detail::RegistryTree& tree) { return tree.DeleteKey(path); });
    }

private:
    template <class Operation>
    RegistryResult Run(RegistryRoot root, Operation operation)
    {
        // An enum can carry a value outside its enumerators, so the index is checked before it
        // reaches the array.
        const int index = static_cast<int>(root);
        if (index < 0 || index >= RegistryRootCount)
            return {RegistryStatus::Failed, "no such registry root"};
        // Held for the whole operation, contents filled by a read included; the mutex is not
        // recursive, so an operation must not call the store again.
        std::lock_guard guard(m_lock);
        return operation(m_roots[index]);
    }

    std::mutex m_lock;
    detail::RegistryTree m_roots[RegistryRootCount];
};

} // namespace

std::shared_ptr<IRegistryStore> CreateMemoryRegistryStore()
{
    return std::make_shared<MemoryRegistryStore>();
}

} // namespace VX::Platform::Testing
