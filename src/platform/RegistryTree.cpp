/*
 * Keeps a tree of registry keys and values in memory and answers read, write, create and delete
 * requests on it. Each request splits its path into steps, then walks down from the root, one map
 * lookup per step. The maps are keyed by the lower-cased name, so lookups ignore ASCII case, while
 * the given spelling is stored beside the key for listings. Creating a key or writing a value
 * makes the keys missing on the way; reading and deleting report them as not found.
 */
#include "platform/detail/RegistryTree.h"

namespace VX::Platform
{

// Folds both sides and compares one by one, so the first match wins. The pointer leads into values
// and goes stale once that list is cleared or refilled, as Read does.
const RegistryValue* RegistryKeyContents::FindValue(std::string_view name) const
{
    const std::string folded = detail::FoldRegistryName(name);
    for (const auto& [valueName, value] : values)
        if (detail::FoldRegistryName(valueName) == folded)
            return &value;
    return nullptr;
}

namespace detail
{

// Changes only the bytes A to Z, whatever the locale: "Run" becomes "run", while the bytes of a
// non-ASCII UTF-8 letter stay as they are, so its two cases remain different names.
std::string FoldRegistryName(std::string_view name)
{
    std::string folded(name);
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return folded;
}

// The steps are views into path, so the text behind path must outlive them. On false, error is set
// and steps still holds the pieces accepted before the failing one.
bool SplitRegistryPath(std::string_view path, std::vector<std::string_view>& steps, std::string& error)
{
    steps.clear();
    std::size_t start = 0;
    while (start < path.size())
    {
        std::size_t end = path.find_first_of("\\/", start);
        if (end == std::string_view::npos)
            end = path.size();
        // Empty pieces are skipped: "/A//B/" gives A and B. An empty path, or one of separators
        // alone, gives no steps and so means the root.
        if (end > start)
        {
            if (end - start > MaxRegistryKeyNameLength)
            {
                error = "key name longer than " + std::to_string(MaxRegistryKeyNameLength) + " characters";
                return false;
            }
            // Tested before the push, so a path of exactly MaxRegistryKeyDepth steps passes and
            // one more step fails.
            if (steps.size() == MaxRegistryKeyDepth)
            {
                error = "key path deeper than " + std::to_string(MaxRegistryKeyDepth) + " levels";
                return false;
            }
            steps.push_back(path.substr(start, end - start));
        }
        start = end + 1;
    }
    return true;
}

namespace
{
RegistryResult Failure(RegistryStatus status, std::string error)
{
    return {status, std::move(error)};
}

RegistryResult KeyNotFound(std::string_view path)
{
    return Failure(RegistryStatus::NotFound, "no key \"" + std::string(path) + "\"");
}

// A template so that Read can walk a const tree and Find a mutable one. No steps answers the start
// node itself.
template <class Node>
Node* Descend(Node* node, const std::vector<std::string_view>& steps)
{
    for (const std::string_view step : steps)
    {
        const auto found = node->subKeys.find(FoldRegistryName(step));
        if (found == node->subKeys.end())
            return nullptr;
        node = found->second.get();
    }
    return node;
}
} // namespace

// Null is possible only without create; with it, the missing nodes are made and the last one is
// returned.
RegistryNode* RegistryTree::Find(const std::vector<std::string_view>& steps, bool create)
{
    if (!create)
        return Descend(&m_root, steps);
    RegistryNode* node = &m_root;
    for (const std::string_view step : steps)
    {
        std::string folded = FoldRegistryName(step);
        auto found = node->subKeys.find(folded);
        if (found == node->subKeys.end())
        {
            auto made = std::make_unique<RegistryNode>();
            // The spelling of the step that makes the key stays: reaching "Run" later as "RUN"
            // finds this node and does not rename it.
            made->name = std::string(step);
            found = node->subKeys.emplace(std::move(folded), std::move(made)).first;
        }
        node = found->second.get();
    }
    return node;
}

// contents is cleared only after the key is found, so a failed read leaves it as it was.
RegistryResult RegistryTree::Read(std::string_view path, RegistryKeyContents& contents) const
{
    std::vector<std::string_view> steps;
    std::string error;
    if (!SplitRegistryPath(path, steps, error))
        return Failure(RegistryStatus::NotFound, error);
    const RegistryNode* node = Descend(&m_root, steps);
    if (!node)
        return KeyNotFound(path);
    contents.subKeys.clear();
    contents.values.clear();
    for (const auto& [folded, sub] : node->subKeys)
        contents.subKeys.push_back(sub->name);
    for (const auto& [folded, value] : node->values)
        contents.values.push_back(value);
    return {};
}

RegistryResult RegistryTree::Create(std::string_view path)
{
    std::vector<std::string_view> steps;
    std::string error;
    if (!SplitRegistryPath(path, steps, error))
        return Failure(RegistryStatus::Failed, error);
    Find(steps, true);
    return {};
}

RegistryResult RegistryTree::Write(std::string_view path, std::string_view name, const RegistryValue& value)
{
    std::vector<std::string_view> steps;
    std::string error;
    if (!SplitRegistryPath(path, steps, error))
        return Failure(RegistryStatus::Failed, error);
    RegistryNode* node = Find(steps, true);
    auto& slot = node->values[FoldRegistryName(name)];
    // Unlike a key, a value takes the spelling of its latest write; the folded map key stays the
    // same.
    slot.first = std::string(name);
    slot.second = value;
    return {};
}

RegistryResult RegistryTree::DeleteValue(std::string_view path, std::string_view name)
{
    std::vector<std::string_view> steps;
    std::string error;
    if (!SplitRegistryPath(path, steps, error))
        return Failure(RegistryStatus::NotFound, error);
    RegistryNode* node = Find(steps, false);
    if (!node)
        return KeyNotFound(path);
    if (node->values.erase(FoldRegistryName(name)) == 0)
        return Failure(RegistryStatus::NotFound, "no value \"" + std::string(name) + "\"");
    return {};
}

// Erasing the entry from the parent destroys the node, and with it all keys and values below.
RegistryResult RegistryTree::DeleteKey(std::string_view path)
{
    std::vector<std::string_view> steps;
    std::string error;
    if (!SplitRegistryPath(path, steps, error))
        return Failure(RegistryStatus::NotFound, error);
    if (steps.empty())
        return Failure(RegistryStatus::Failed, "the root key cannot be removed");
    const std::string_view last = steps.back();
    // last stays valid after the pop because it views path, not steps. For "A/B" the parent is A;
    // for "A" no steps remain and the parent is the root.
    steps.pop_back();
    RegistryNode* parent = Find(steps, false);
    if (!parent || parent->subKeys.erase(FoldRegistryName(last)) == 0)
        return KeyNotFound(path);
    return {};
}

} // namespace detail
} // namespace VX::Platform
