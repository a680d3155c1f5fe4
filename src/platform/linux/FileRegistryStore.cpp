/*
 * Stores a registry as one file per root in a folder. Each public call goes through Run, which
 * loads the root's file into a tree, applies the operation and, for a change, saves the tree. A
 * file that cannot be read is reported as damaged to readers, while a writer first tries to move
 * it aside and start anew. One mutex covers the whole sequence, so threads sharing a store cannot
 * lose each other's changes.
 */
#include "platform/Files.h"
#include "platform/RegistryStore.h"
#include "platform/detail/RegistryFile.h"

#include <mutex>
#include <utility>

namespace VX::Platform
{

namespace
{

// Indexed by the numeric value of RegistryRoot, so the order here must follow that enumeration.
constexpr const char* RootFileNames[RegistryRootCount] = {
    "classes-root.vxreg", "current-user.vxreg", "local-machine.vxreg", "users.vxreg"};

// An enumeration can hold a value outside its names; this keeps such a one from indexing the
// per-root arrays.
bool ValidRoot(RegistryRoot root)
{
    return static_cast<int>(root) >= 0 && static_cast<int>(root) < RegistryRootCount;
}

// Every call reads the root's file afresh, so changes made by another process are seen; a
// change is written back as a whole file that replaces the old one.
class FileRegistryStore final : public IRegistryStore
{
public:
    explicit FileRegistryStore(std::string folder) : m_folder(std::move(folder)) {}

    RegistryResult ReadKey(RegistryRoot root, std::string_view path, RegistryKeyContents& contents) override
    {
        return Run(root, false, [&](detail::RegistryTree& tree) { return tree.Read(path, contents); });
    }

    RegistryResult CreateKey(RegistryRoot root, std::string_view path) override
    {
        return Run(root, true, [&](detail::RegistryTree& tree) { return tree.Create(path); });
    }

    RegistryResult WriteValue(RegistryRoot root, std::string_view path, std::string_view name,
                              const RegistryValue& value) override
    {
        return Run(root, true, [&](detail::RegistryTree& tree) { return tree.Write(path, name, value); });
    }

    RegistryResult DeleteValue(RegistryRoot root, std::string_view path, std::string_view name) override
    {
        return Run(root, true, [&](detail::RegistryTree& tree) { return tree.DeleteValue(path, name); });
    }

    RegistryResult DeleteKey(RegistryRoot root, std::string_view path) override
    {
        return Run(root, true, [&](detail::RegistryTree& tree) { return tree.DeleteKey(path); });
    }

private:
    template <class Operation>
    RegistryResult Run(RegistryRoot root, bool writes, Operation operation)
    {
        if (!ValidRoot(root))
            return {RegistryStatus::Failed, "no such registry root"};
        const std::string path = m_folder + "/" + RootFileNames[static_cast<int>(root)];
        std::lock_guard guard(m_lock);
        // Done once per root, under the lock and before this store's first save there, so it
        // cannot remove a temporary that this store is still writing.
        if (!std::exchange(m_swept[static_cast<int>(root)], true))
            RemoveInterruptedReplaces(path);
        detail::RegistryTree tree;
        const std::string damage = Load(path, tree);
        if (!damage.empty())
        {
            bool& kept = m_kept[static_cast<int>(root)];
            // A change starts on an empty tree once the unreadable file is out of the way.
            if (!writes || kept || !MoveAsideDamaged(path, damage))
            {
                // Only a failed attempt to write sets the flag. While the file stays unreadable,
                // later writes are then refused without trying the move again; reads report the
                // damage and change nothing.
                kept = kept || writes;
                return {RegistryStatus::Damaged, path + ": " + damage};
            }
            tree = detail::RegistryTree(); // nothing of what was read before the damage
        }
        RegistryResult result = operation(tree);
        // A failed operation returns before the save, so whatever it did to the tree never reaches
        // the file.
        if (!result.Ok() || !writes)
            return result;
        return Save(path, tree);
    }

    // Why the file cannot be read, or empty when it was (a missing file is an empty tree).
    static std::string Load(const std::string& path, detail::RegistryTree& tree)
    {
        // Checked first because a missing file is the normal state of a new store, while one that
        // exists but cannot be opened counts as damage.
        if (GetPathKind(path) == PathKind::Missing)
            return {};
        std::string text;
        switch (ReadWholeFile(path, detail::MaxRegistryFileSize, text))
        {
        case ReadWholeStatus::Ok: break;
        case ReadWholeStatus::CannotOpen:
            return GetPathKind(path) == PathKind::Folder ? "a folder" : "cannot be opened";
        case ReadWholeStatus::CannotRead: return "cannot be read";
        case ReadWholeStatus::TooLarge: return "larger than " + std::to_string(detail::MaxRegistryFileSize) + " bytes";
        }
        std::string error;
        if (detail::ParseRegistryFile(text, tree, error))
            return {};
        // Run takes an empty string as success, so a parser that gives no reason still needs some
        // text here.
        return error.empty() ? "cannot be parsed" : error;
    }

    RegistryResult Save(const std::string& path, const detail::RegistryTree& tree)
    {
        if (!EnsureFolder())
            return {RegistryStatus::Failed, "cannot make the folder " + m_folder};
        const std::string text = detail::FormatRegistryFile(tree);
        // The same limit applies when loading. A larger file would be written without trouble and
        // then be treated as damaged on the next call.
        if (text.size() > detail::MaxRegistryFileSize)
            return {RegistryStatus::Failed, "the store would grow beyond what it can read back"};
        std::string error;
        if (!ReplaceFile(path, text.data(), text.size(), &error))
            return {RegistryStatus::Failed, error};
        return {};
    }

    bool EnsureFolder() const
    {
        // Starting at 1 skips the leading slash: "/a/b/c" makes "/a", "/a/b" and then the whole.
        // Results are ignored because making an existing folder fails too; the check at the end
        // decides.
        for (std::size_t slash = m_folder.find('/', 1); slash != std::string::npos; slash = m_folder.find('/', slash + 1))
            MakeFolder(m_folder.substr(0, slash));
        MakeFolder(m_folder);
        return GetPathKind(m_folder) == PathKind::Folder;
    }

    std::string m_folder;
    std::mutex m_lock;
    // Per root: whether leftovers of interrupted saves have been looked for.
    bool m_swept[RegistryRootCount] = {};
    bool m_kept[RegistryRootCount] = {}; // could not be moved aside: never written over
};

} // namespace

std::shared_ptr<IRegistryStore> CreateFileRegistryStore(std::string folder)
{
    return std::make_shared<FileRegistryStore>(std::move(folder));
}

std::string DefaultRegistryFolder()
{
    return GetUserConfigFolder() + "/kestrel2-editor/registry";
}

} // namespace VX::Platform
