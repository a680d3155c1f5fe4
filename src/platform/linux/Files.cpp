/*
 * Wraps the system's file calls, replaces whole files through a temporary, and finds the user's
 * and the system's folders. Descriptors are plain integers that the caller must close with
 * CloseFile, and failures come back as -1, false, a status or an empty string. ReplaceFile leaves
 * a temporary beside its target if the process dies midway, and RemoveInterruptedReplaces later
 * finds it by name, so the name pattern must stay the same in both. The folder functions read the
 * XDG variables afresh on each call and fall back to the home folder or fixed defaults.
 */
#include "platform/Files.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace VX::Platform
{

int OpenFile(const std::string& path, FileOpenMode mode)
{
    // Non-blocking for the open only: a named pipe with no writer would otherwise hold us here.
    int flags = O_CLOEXEC | O_NONBLOCK | (mode.readWrite ? O_RDWR : O_RDONLY);
    // Exclusive has an effect only together with create; the open then fails if the path already
    // exists.
    if (mode.create)
        flags |= O_CREAT | (mode.exclusive ? O_EXCL : 0);
    int fd;
    do
        fd = ::open(path.c_str(), flags, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -1;
    // A folder opens read-only here, but it is not a file.
    struct stat status{};
    // Clearing the flag makes later reads and writes block as usual. F_SETFL ignores the access
    // mode and creation bits, so the opening flags can be passed again.
    if (::fstat(fd, &status) != 0 || S_ISDIR(status.st_mode) || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
    {
        ::close(fd);
        return -1;
    }
    return fd;
}

void CloseFile(int descriptor)
{
    if (descriptor >= 0)
        ::close(descriptor); // not retried on EINTR: the descriptor is gone either way
}

// May return fewer bytes than asked for; 0 means the end of the file.
std::int64_t ReadFile(int descriptor, void* buffer, std::size_t count)
{
    ssize_t n;
    do
        n = ::read(descriptor, buffer, count);
    while (n < 0 && errno == EINTR);
    return n < 0 ? -1 : n;
}

// Goes on after partial writes, so the result is either the full count or -1. After -1, some of
// the bytes may already be in the file.
std::int64_t WriteFile(int descriptor, const void* buffer, std::size_t count)
{
    const auto* bytes = static_cast<const char*>(buffer);
    std::size_t done = 0;
    while (done < count)
    {
        const ssize_t n = ::write(descriptor, bytes + done, count - done);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            return -1;
        }
        done += static_cast<std::size_t>(n);
    }
    return static_cast<std::int64_t>(done);
}

std::int64_t SeekFile(int descriptor, std::int64_t offset, int origin)
{
    // Origins 0, 1 and 2 mean the start, the current position and the end.
    static constexpr int whence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (origin < 0 || origin > 2)
        return -1;
    const off_t position = ::lseek(descriptor, static_cast<off_t>(offset), whence[origin]);
    return position < 0 ? -1 : position;
}

std::int64_t GetFileSize(int descriptor)
{
    struct stat status{};
    if (::fstat(descriptor, &status) != 0)
        return -1;
    return status.st_size;
}

// Follows symbolic links, so a link to nothing is Missing, as is a path that cannot be examined.
// Whatever else is not a folder, such as a pipe or device, counts as File.
PathKind GetPathKind(const std::string& path)
{
    struct stat status{};
    if (path.empty() || ::stat(path.c_str(), &status) != 0)
        return PathKind::Missing;
    return S_ISDIR(status.st_mode) ? PathKind::Folder : PathKind::File;
}

bool RemoveFile(const std::string& path)
{
    return ::unlink(path.c_str()) == 0;
}

// False also when the path already exists, so callers that only need the folder to be there must
// check its kind afterwards. The umask narrows the permissions.
bool MakeFolder(const std::string& path)
{
    return !path.empty() && ::mkdir(path.c_str(), 0777) == 0;
}

bool ListFolder(const std::string& path, std::vector<FolderEntry>& entries)
{
    entries.clear();
    DIR* folder = ::opendir(path.c_str());
    if (!folder)
        return false;
    bool ok = true;
    for (;;)
    {
        // A null from readdir means either the end or an error, and only errno tells which. It is
        // reset on each pass because GetPathKind below may have set it.
        errno = 0;
        const dirent* entry = ::readdir(folder);
        if (!entry)
        {
            ok = errno == 0;
            break;
        }
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        bool isFolder = entry->d_type == DT_DIR;
        // Some file systems do not report a type, and a link's own type says nothing of its
        // target; both need a look at the path itself.
        if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK)
            isFolder = GetPathKind(path + "/" + name) == PathKind::Folder;
        entries.push_back({name, isFolder});
    }
    ::closedir(folder);
    // On a read error the entries gathered so far remain in the list.
    return ok;
}

std::string GetCanonicalPath(const std::string& path)
{
    // With a null buffer realpath allocates the result itself, hence the free below. It fails if
    // some part of the path does not exist.
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved)
        return std::string();
    std::string result(resolved);
    std::free(resolved);
    return result;
}

ReadWholeStatus ReadWholeFile(const std::string& path, std::size_t maxBytes, std::string& out)
{
    out.clear();
    const int fd = OpenFile(path, {});
    if (fd < 0)
        return ReadWholeStatus::CannotOpen;
    // A pipe or a device may keep its reader waiting for as long as its writer likes.
    struct stat status{};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
    {
        CloseFile(fd);
        return ReadWholeStatus::CannotOpen;
    }
    // Sized from the file's length, so a file that keeps its size is read in one go and the
    // limit's worth is only allocated for one that is that large.
    const std::int64_t size = GetFileSize(fd);
    // The one byte beyond the limit tells a full file from an oversized one. With a limit of 10, a
    // file of 10 bytes reads 10 and then 0, which is Ok; one of 12 fills all 11 bytes and is
    // TooLarge.
    const std::size_t cap = maxBytes + 1;
    // The extra byte also gives the final read, the one that returns 0, room without growing the
    // buffer.
    out.resize(size >= 0 ? std::min(static_cast<std::size_t>(size), maxBytes) + 1 : std::min<std::size_t>(cap, 4096));
    std::size_t done = 0;
    bool failed = false;
    for (;;)
    {
        if (done == out.size())
        {
            if (done == cap)
                break;
            // Reached when the file turns out longer than its reported size. The buffer is never
            // empty here, so doubling makes progress until it meets the cap.
            out.resize(std::min(cap, done * 2));
        }
        const std::int64_t n = ReadFile(fd, out.data() + done, out.size() - done);
        if (n <= 0)
        {
            failed = n < 0;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    CloseFile(fd);
    // Cuts off the unread part of the buffer. After a failure or TooLarge, the bytes read so far
    // stay in the output.
    out.resize(done);
    if (failed)
        return ReadWholeStatus::CannotRead;
    return done > maxBytes ? ReadWholeStatus::TooLarge : ReadWholeStatus::Ok;
}

namespace
{
// Reads errno, so it must be called before any other call can change it. Returns false so that
// callers can return its result directly.
bool Fail(std::string* error, const std::string& what, const std::string& path)
{
    if (error)
        *error = what + " " + path + ": " + std::strerror(errno);
    return false;
}

std::atomic<ReplaceFileStep> g_failingStep{ReplaceFileStep::None};

// True when the step is to fail: errno then says why, as the system call would.
bool Injected(ReplaceFileStep step)
{
    if (g_failingStep.load(std::memory_order_relaxed) != step)
        return false;
    // A failed write looks like a full disk, and the other steps look like an input or output
    // error.
    errno = step == ReplaceFileStep::Write ? ENOSPC : EIO;
    return true;
}
} // namespace

void SetReplaceFileFailureForTesting(ReplaceFileStep step)
{
    g_failingStep = step;
}

namespace
{
// As many links as the kernel follows in one path.
constexpr int kMostLinks = 40;

// The file a chain of symbolic links ends at (path itself when it is no link), so a save writes
// there and the links stay. Empty with errno ELOOP for a chain that does not end; a chain ending
// at nothing answers where the last link points.
std::string FollowLinks(const std::string& path)
{
    std::string at = path;
    // The loop looks once more than the limit: 40 links are followed in passes 0 to 39, and pass
    // 40 can still find the file at their end.
    for (int hop = 0; hop <= kMostLinks; ++hop)
    {
        struct stat status{};
        // lstat examines the link itself, where stat would already have followed it. A path that
        // does not exist is returned too, so a new file can be created there.
        if (::lstat(at.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
            return at;
        std::string target(PATH_MAX, '\0');
        const ssize_t length = ::readlink(at.c_str(), target.data(), target.size());
        if (length < 0)
            return at;
        target.resize(static_cast<std::size_t>(length));
        if (target.empty() || target[0] != '/')
        {
            // A relative target counts from the link's own folder: "/a/link" pointing to "../b/f"
            // becomes "/a/../b/f".
            const std::size_t slash = at.rfind('/');
            if (slash != std::string::npos)
                target = at.substr(0, slash + 1) + target;
        }
        at = target;
    }
    errno = ELOOP;
    return {};
}
} // namespace

// Writes a complete temporary and renames it over the target, so a reader finds either the old
// contents or the new, never a mixture. On failure the temporary is removed and the target is left
// as it was.
bool ReplaceFile(const std::string& linkOrFile, const void* data, std::size_t size, std::string* error)
{
    const std::string path = FollowLinks(linkOrFile);
    if (path.empty())
        return Fail(error, "cannot follow the links of", linkOrFile);
    // In the same folder as the target, because rename cannot cross file systems.
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return Fail(error, "cannot create a file beside", path);
    // mkostemp makes the file private: keep the old file's permissions, else the usual ones.
    struct stat old{};
    ::fchmod(fd, ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644);

    // The data is synced before the rename, so that a crash cannot leave the final name on
    // contents that never reached the disk. The chain stops at the first failing step, whose errno
    // is kept below.
    bool ok = !Injected(ReplaceFileStep::Write) && WriteFile(fd, data, size) == static_cast<std::int64_t>(size) &&
              !Injected(ReplaceFileStep::Sync) && ::fsync(fd) == 0;
    int failure = errno;
    // Close stands first so that it runs even after an earlier failure. Its own error counts only
    // if nothing failed before it, leaving the first cause to be reported.
    if ((::close(fd) != 0 || Injected(ReplaceFileStep::Close)) && ok)
    {
        ok = false;
        failure = errno;
    }
    if (!ok)
    {
        // Close may have changed errno, which Fail is about to read. The unlink comes afterwards
        // for the same reason.
        errno = failure;
        Fail(error, "cannot write", temp);
        ::unlink(temp.c_str());
        return false;
    }
    if (Injected(ReplaceFileStep::Rename) || ::rename(temp.c_str(), path.c_str()) != 0)
    {
        Fail(error, "cannot replace", path);
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

namespace
{
// Used by MoveAsideDamaged only; ReplaceFile calls the system's rename directly.
std::atomic<RenameCall> g_rename{&::rename};

// The name mkostemp gives a ReplaceFile of base: base, ".", six of [A-Za-z0-9]. Six of one
// kind ("backup", "202612") may be the user's own copy and are left alone; about one
// temporary in a hundred looks like that and stays.
bool IsReplaceTemporary(const std::string& name, const std::string& base)
{
    // Seven is the dot and six characters. For the base "a.txt", "a.txt.x7Kq2Z" passes, while
    // "a.txt.backup" has the right length but only lowercase letters and fails the count at the
    // end.
    if (name.size() != base.size() + 7 || name.compare(0, base.size(), base) != 0 || name[base.size()] != '.')
        return false;
    bool lower = false, upper = false, digit = false;
    for (std::size_t i = base.size() + 1; i < name.size(); ++i)
    {
        const auto c = static_cast<unsigned char>(name[i]);
        lower |= std::islower(c) != 0;
        upper |= std::isupper(c) != 0;
        digit |= std::isdigit(c) != 0;
        if (!std::isalnum(c))
            return false;
    }
    // The flags add up as 0 or 1 each, so at least two of the three kinds must occur.
    return lower + upper + digit >= 2;
}
} // namespace

// Returns the call used until now so that it can be put back; null restores the system's rename.
RenameCall SetRenameCall(RenameCall call)
{
    return g_rename.exchange(call ? call : &::rename);
}

// The system's rename replaces an earlier ".damaged" file, so only the latest one is kept. When
// false is returned the file is still in place, and the caller must not save over it, as the
// message promises.
bool MoveAsideDamaged(const std::string& path, const std::string& reason)
{
    const std::string aside = path + ".damaged";
    const bool moved = g_rename.load()(path.c_str(), aside.c_str()) == 0;
    const std::string line =
        moved ? path + " could not be read (" + reason + "); it was moved to " + aside + " and defaults are used\n"
              : path + " could not be read (" + reason + ") nor moved to " + aside + " (" + std::strerror(errno) +
                    "); it is left as it is and nothing is saved over it\n";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    return moved;
}

// Follows links as ReplaceFile does, because the temporaries lie beside the final target and not
// beside the link. It cannot tell an abandoned temporary from one in use, so it must not run
// during a replace of the same file.
void RemoveInterruptedReplaces(const std::string& linkOrFile)
{
    const std::string path = FollowLinks(linkOrFile);
    if (path.empty())
        return;
    const std::size_t slash = path.rfind('/');
    // "f" is looked for in ".", "/f" in "/", and "/a/f" in "/a".
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    std::vector<FolderEntry> entries;
    (void)ListFolder(folder, entries);
    for (const FolderEntry& entry : entries)
        if (!entry.isFolder && IsReplaceTemporary(entry.name, base))
            (void)RemoveFile(folder + "/" + entry.name);
}

namespace
{
// XDG values that are not absolute are to be ignored.
std::string AbsoluteFromEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    return value && value[0] == '/' ? std::string(value) : std::string();
}

// The environment comes first, then the password database, and the root folder if neither gives an
// answer.
std::string HomeFolder()
{
    std::string home = AbsoluteFromEnvironment("HOME");
    if (!home.empty())
        return home;
    passwd entry{};
    passwd* found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(::getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return "/";
}

// The variable's value is taken as the whole folder, while belowHome is added only to the home
// folder. Trailing slashes are cut, but a lone "/" stays.
std::string UserFolder(const char* variable, const char* belowHome)
{
    std::string folder = AbsoluteFromEnvironment(variable);
    if (folder.empty())
    {
        folder = HomeFolder();
        if (folder.back() != '/')
            folder += '/';
        folder += belowHome;
    }
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}
} // namespace

std::string GetUserConfigFolder()
{
    return UserFolder("XDG_CONFIG_HOME", ".config");
}

std::string GetUserDataFolder()
{
    return UserFolder("XDG_DATA_HOME", ".local/share");
}

std::vector<std::string> GetFontFolders()
{
    std::string home = HomeFolder();
    if (home.back() != '/')
        home += '/';
    return {GetUserDataFolder() + "/fonts", home + ".fonts", "/usr/local/share/fonts", "/usr/share/fonts"};
}

namespace
{
// Splits at colons and keeps the order, dropping empty and relative entries: "/a/::b:/c" gives
// "/a" and "/c". The fallback replaces only an unset or empty variable; one with nothing but
// relative entries gives an empty list.
std::vector<std::string> FolderList(const char* variable, const char* fallback)
{
    std::vector<std::string> folders;
    const char* value = std::getenv(variable);
    const std::string list = value && value[0] ? value : fallback;
    std::size_t start = 0;
    // Equality is allowed so that a list ending in a colon still yields its last, empty entry.
    // After the last entry, start is size plus 1 and the loop ends.
    while (start <= list.size())
    {
        std::size_t end = list.find(':', start);
        if (end == std::string::npos)
            end = list.size();
        std::string folder = list.substr(start, end - start);
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        if (!folder.empty() && folder[0] == '/')
            folders.push_back(folder);
        start = end + 1;
    }
    return folders;
}

} // namespace

std::vector<std::string> GetSystemDataFolders()
{
    return FolderList("XDG_DATA_DIRS", "/usr/local/share:/usr/share");
}

std::vector<std::string> GetSystemConfigFolders()
{
    return FolderList("XDG_CONFIG_DIRS", "/etc/xdg");
}

// Tries the user's configured folder, then "Documents" below home, then home itself. The first two
// are used only if they exist as folders.
std::string GetDocumentsFolder()
{
    std::string home = HomeFolder();
    while (home.size() > 1 && home.back() == '/')
        home.pop_back();
    // The user's folder list names it as "$HOME/..." or an absolute path.
    const std::string listPath = GetUserConfigFolder() + "/user-dirs.dirs";
    if (FILE* file = std::fopen(listPath.c_str(), "r"))
    {
        char line[4096];
        std::string found;
        while (std::fgets(line, sizeof line, file))
        {
            std::string text(line);
            const std::string key = "XDG_DOCUMENTS_DIR=\"";
            // The key must begin the line, so commented or indented entries are passed over.
            if (text.rfind(key, 0) != 0)
                continue;
            const std::size_t end = text.find('"', key.size());
            if (end == std::string::npos)
                continue;
            std::string value = text.substr(key.size(), end - key.size());
            // The five characters of "$HOME" are replaced: with a home of "/home/u", "$HOME/Docs"
            // becomes "/home/u/Docs".
            if (value.rfind("$HOME", 0) == 0)
                value = home + value.substr(5);
            // A later entry overrides an earlier one, as it would if a shell read the file.
            if (!value.empty() && value[0] == '/')
                found = value;
        }
        std::fclose(file);
        while (found.size() > 1 && found.back() == '/')
            found.pop_back();
        if (!found.empty() && GetPathKind(found) == PathKind::Folder)
            return found;
    }
    const std::string documents = home + "/Documents";
    return GetPathKind(documents) == PathKind::Folder ? documents : home;
}

} // namespace VX::Platform
