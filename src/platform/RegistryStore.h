#pragma once
// The registry store: keys below four roots, each key holding named values and sub-keys. The
// program's store keeps each root in one file of the user's configuration folder; tests install
// an in-memory store. A store may be used from any thread.
//
// Key and value names compare without regard to the case of ASCII letters and keep the case
// they were made with; sub-keys are listed in that case-insensitive order. Paths separate keys
// with "\" or "/"; empty steps are skipped, so "" is the root key itself. There is one view of
// the store: the 64-bit view of the registry has no counterpart here.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace VX::Platform
{

enum class RegistryRoot
{
    ClassesRoot = 0,
    CurrentUser = 1,
    LocalMachine = 2,
    Users = 3,
};
inline constexpr int RegistryRootCount = 4;

enum class RegistryValueKind
{
    String, // UTF-8 text; a terminating zero is not required and ends the text where present
    Record, // a typed-value record, kept as given
};

struct RegistryValue
{
    RegistryValueKind kind = RegistryValueKind::String;
    std::string bytes;

    bool operator==(const RegistryValue&) const = default;
};

// One key as it was when read.
struct RegistryKeyContents
{
    std::vector<std::string> subKeys;
    std::vector<std::pair<std::string, RegistryValue>> values;

    const RegistryValue* FindValue(std::string_view name) const;
};

enum class RegistryStatus
{
    Ok,
    NotFound,
    Damaged, // the stored form cannot be read; a change first moves it aside as NAME.damaged
    Failed,  // refused (bad name, bad root) or could not be written
};

struct RegistryResult
{
    RegistryStatus status = RegistryStatus::Ok;
    std::string error; // for the log

    bool Ok() const { return status == RegistryStatus::Ok; }
};

// Limits that keep a damaged or hostile store bounded.
inline constexpr std::size_t MaxRegistryKeyNameLength = 255;
inline constexpr std::size_t MaxRegistryKeyDepth = 512;

class IRegistryStore
{
public:
    virtual ~IRegistryStore() = default;

    virtual RegistryResult ReadKey(RegistryRoot root, std::string_view path, RegistryKeyContents& contents) = 0;
    // Makes the key, and every missing key above it, when needed.
    virtual RegistryResult CreateKey(RegistryRoot root, std::string_view path) = 0;
    virtual RegistryResult WriteValue(RegistryRoot root, std::string_view path, std::string_view name,
                                      const RegistryValue& value) = 0;
    virtual RegistryResult DeleteValue(RegistryRoot root, std::string_view path, std::string_view name) = 0;
    // Removes the key with everything below it; the root key itself cannot be removed.
    virtual RegistryResult DeleteKey(RegistryRoot root, std::string_view path) = 0;
};

// The store the framework reads and writes. Until one is installed, the first use installs the
// file store in DefaultRegistryFolder().
std::shared_ptr<IRegistryStore> GetRegistryStore();
void SetRegistryStore(std::shared_ptr<IRegistryStore> store);

// The store that keeps one file per root in folder (made when first written).
std::shared_ptr<IRegistryStore> CreateFileRegistryStore(std::string folder);
std::string DefaultRegistryFolder();

} // namespace VX::Platform
