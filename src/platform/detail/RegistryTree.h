#pragma once
// The keys of one registry root held in memory; the stores keep their roots in these.
// Not locked: its store serialises the calls.

#include "platform/RegistryStore.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace VX::Platform::detail
{

// The form names are compared and ordered in.
std::string FoldRegistryName(std::string_view name);

// Splits at "\" and "/", skipping empty steps. False (with error) for a path that is too deep
// or has a step longer than a key name may be.
bool SplitRegistryPath(std::string_view path, std::vector<std::string_view>& steps, std::string& error);

struct RegistryNode
{
    std::string name;
    std::map<std::string, std::unique_ptr<RegistryNode>> subKeys;      // by folded name
    std::map<std::string, std::pair<std::string, RegistryValue>> values; // by folded name
};

class RegistryTree
{
public:
    RegistryNode& Root() { return m_root; }
    const RegistryNode& Root() const { return m_root; }

    RegistryResult Read(std::string_view path, RegistryKeyContents& contents) const;
    RegistryResult Create(std::string_view path);
    RegistryResult Write(std::string_view path, std::string_view name, const RegistryValue& value);
    RegistryResult DeleteValue(std::string_view path, std::string_view name);
    RegistryResult DeleteKey(std::string_view path);

    // The node at steps, made with its missing parents when create is set; null when missing.
    RegistryNode* Find(const std::vector<std::string_view>& steps, bool create);

private:
    RegistryNode m_root;
};

} // namespace VX::Platform::detail
