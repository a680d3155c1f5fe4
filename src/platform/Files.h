#pragma once
// What the framework's files and path functions need of the operating system, and the user's
// base folders. Paths are UTF-8 with "/" as separator. Nothing here keeps state; every call may
// be made from any thread.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace VX::Platform
{

// Descriptor-based file calls ------------------------------------------------------------------

struct FileOpenMode
{
    bool readWrite = false;
    bool create = false;
    bool exclusive = false; // with create: fail when the file exists
};

// An open descriptor, or -1 (also for a folder). Created files get read and write permission
// (less the umask).
int OpenFile(const std::string& path, FileOpenMode mode);
void CloseFile(int descriptor);
// Bytes moved, or -1. A write moves every byte unless it fails.
std::int64_t ReadFile(int descriptor, void* buffer, std::size_t count);
std::int64_t WriteFile(int descriptor, const void* buffer, std::size_t count);
// origin: 0 start, 1 current position, 2 end. The new position, or -1.
std::int64_t SeekFile(int descriptor, std::int64_t offset, int origin);
// Size in bytes, or -1 when the status cannot be read.
std::int64_t GetFileSize(int descriptor);

// Paths ----------------------------------------------------------------------------------------

enum class PathKind
{
    Missing,
    File, // anything that is not a folder
    Folder,
};

// Follows symbolic links.
PathKind GetPathKind(const std::string& path);
bool RemoveFile(const std::string& path);
// One level; false when it exists already or cannot be made.
bool MakeFolder(const std::string& path);

struct FolderEntry
{
    std::string name;
    bool isFolder = false;
};

// The entries of a folder without "." and "..", in no particular order. False when the folder
// cannot be read or the listing breaks off.
bool ListFolder(const std::string& path, std::vector<FolderEntry>& entries);
// The path with every link and "." or ".." resolved, or empty when it does not exist (walks use
// it to visit a folder reached through links only once).
std::string GetCanonicalPath(const std::string& path);

// Replaces the file's contents as a whole: the bytes go to a new file in the same folder, which
// is then renamed over the old one. On failure the old file is left as it was, the new one is
// removed, and error (when given) says what failed. A symbolic link is followed: the file it
// leads to is replaced (made when the link leads nowhere) and the link stays; links that loop
// fail.
bool ReplaceFile(const std::string& path, const void* data, std::size_t size, std::string* error = nullptr);

// The whole file, never more than maxBytes + 1 bytes of it even when it grows while it is read.
// An empty file is read as empty. When it fails, out holds no meaning.
enum class ReadWholeStatus
{
    Ok,
    CannotOpen, // missing, a folder or anything else but a regular file, or refused
    CannotRead,
    TooLarge, // more than maxBytes
};
ReadWholeStatus ReadWholeFile(const std::string& path, std::size_t maxBytes, std::string& out);

// A document that cannot be read is kept: moved aside as PATH.damaged (replacing an earlier
// one) before anything is written in its place. One line on standard error names both paths
// and the reason. False when it could not be moved: then nothing may be written over it.
bool MoveAsideDamaged(const std::string& path, const std::string& reason);
// Removes what an interrupted ReplaceFile of path left beside it (PATH.XXXXXX), or beside the
// file its links lead to.
void RemoveInterruptedReplaces(const std::string& path);
// The rename MoveAsideDamaged makes; tests stage a refusal through it (root renames anyway).
// Answers the call installed before; null restores ::rename.
using RenameCall = int (*)(const char* from, const char* to);
RenameCall SetRenameCall(RenameCall call);

// Test seam: every later ReplaceFile fails at this step as a full disk or a failing device
// would, and takes the same way out as a real failure. None ends it.
enum class ReplaceFileStep
{
    None,
    Write,
    Sync,
    Close,
    Rename,
};
void SetReplaceFileFailureForTesting(ReplaceFileStep step);

// Base folders ---------------------------------------------------------------------------------

// $XDG_CONFIG_HOME, else ~/.config (settings and the registry store).
std::string GetUserConfigFolder();
// $XDG_DATA_HOME, else ~/.local/share (the user's application data).
std::string GetUserDataFolder();
// $XDG_DATA_DIRS, else /usr/local/share and /usr/share (data shared by all users), most
// important first.
std::vector<std::string> GetSystemDataFolders();
// $XDG_CONFIG_DIRS, else /etc/xdg (configuration shared by all users), most important first.
std::vector<std::string> GetSystemConfigFolders();
// The user's documents: XDG_DOCUMENTS_DIR of the user's folder list, else ~/Documents when it
// exists, else the home folder.
std::string GetDocumentsFolder();
// The folders the system and the user install fonts in, the user's first: $XDG_DATA_HOME/fonts,
// ~/.fonts, /usr/local/share/fonts, /usr/share/fonts. Some may not exist.
std::vector<std::string> GetFontFolders();

} // namespace VX::Platform
