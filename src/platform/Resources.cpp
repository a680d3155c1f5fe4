/*
 * Looks up resources by type and name, first among entries registered at run time, then in the
 * installed table. One shared state holds both, and its lock guards each lookup and change.
 * Registering hands out a move-only handle that carries the entry's id; when the handle is
 * destroyed or assigned over, the entry with that id is removed.
 */
#include "platform/Resources.h"

#include <mutex>

namespace VX::Platform
{
namespace
{

struct RegisteredResource
{
    std::uint64_t id;
    std::string type;
    std::string name;
    std::unique_ptr<std::uint8_t[]> bytes; // size + 1, zero-terminated like compiled entries
    std::size_t size;
};

struct ResourceState
{
    std::mutex lock;
    std::span<const ResourceEntry> table;
    std::vector<RegisteredResource> registered;
    std::uint64_t nextId = 1;
};

ResourceState& State()
{
    static ResourceState* state = new ResourceState; // lookups may run during static destruction
    return *state;
}

// Id 0 marks a handle that was moved from. nextId starts at 1, so no stored entry has it.
void Unregister(std::uint64_t id)
{
    if (id == 0)
        return;
    ResourceState& state = State();
    std::lock_guard guard(state.lock);
    std::erase_if(state.registered, [id](const RegisteredResource& entry) { return entry.id == id; });
}

} // namespace

void InstallResourceTable(std::span<const ResourceEntry> table)
{
    ResourceState& state = State();
    std::lock_guard guard(state.lock);
    state.table = table;
}

std::string MakeResourceName(std::string_view name)
{
    std::string result(name);
    for (char& c : result)
    {
        if (c == '.' || c == ' ')
            c = '_';
        else if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return result;
}

ResourceBytes FindResource(std::string_view type, std::string_view name)
{
    const std::string key = MakeResourceName(name);
    ResourceState& state = State();
    std::lock_guard guard(state.lock);
    // Searched from the newest back, which lets a later registration shadow an earlier one. The
    // returned pointer survives growth of the vector, because each entry's bytes sit in their own
    // heap block.
    for (auto it = state.registered.rbegin(); it != state.registered.rend(); ++it)
    {
        if (it->type == type && it->name == key)
            return {true, it->bytes.get(), it->size};
    }
    for (const ResourceEntry& entry : state.table)
    {
        if (type == entry.type && key == entry.name)
            return {true, entry.data, entry.size};
    }
    return {};
}

ResourceRegistration RegisterResource(std::string_view type, std::string_view name, std::vector<std::uint8_t> bytes)
{
    // Built and filled before the lock is taken, so copying does not hold up lookups. The extra
    // byte also gives empty data a non-null pointer.
    RegisteredResource entry{0, std::string(type), MakeResourceName(name),
                             std::make_unique<std::uint8_t[]>(bytes.size() + 1), bytes.size()};
    std::copy(bytes.begin(), bytes.end(), entry.bytes.get());
    entry.bytes[bytes.size()] = 0;
    ResourceState& state = State();
    std::lock_guard guard(state.lock);
    // Numbered under the lock, so two threads cannot get the same id.
    entry.id = state.nextId++;
    const std::uint64_t id = entry.id;
    state.registered.push_back(std::move(entry));
    return ResourceRegistration(id);
}

ResourceRegistration RegisterResource(std::string_view type, std::string_view name, std::string_view bytes)
{
    return RegisterResource(type, name, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

ResourceRegistration::ResourceRegistration(ResourceRegistration&& other) noexcept : m_id(other.m_id)
{
    other.m_id = 0;
}

ResourceRegistration& ResourceRegistration::operator=(ResourceRegistration&& other) noexcept
{
    // Without this test, assigning a handle to itself would remove its own entry.
    if (this != &other)
    {
        Unregister(m_id);
        m_id = other.m_id;
        other.m_id = 0;
    }
    return *this;
}

ResourceRegistration::~ResourceRegistration()
{
    Unregister(m_id);
}

} // namespace VX::Platform
