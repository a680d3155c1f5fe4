/*
 * Implements a binary file over the platform's descriptor calls, and the path functions beside it.
 * Open builds the full path and puts the descriptor in a counted box that copies of a File share;
 * reading, writing, seeking and measuring go through that box until Close empties it. A refused
 * open comes back as a result code, while later read, write and size failures are thrown through
 * Fail. Folder listing filters the platform's entries with the wildcard matcher, then sorts them.
 */
#include "framework/core/File.h"

#include "framework/core/Exception.h"
#include "platform/Files.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace VX
{

namespace
{

// The source named in the messages of this file's errors.
constexpr const char* Source = "Utilities/Storage/VXFile";

// The line is a fixed number given by the caller, not __LINE__, so the messages stay the same when
// this code moves.
[[noreturn]] void Fail(const char* what, const char* function, int line)
{
    Throw<std::runtime_error>(what, function, Source, line);
}

bool IsSeparator(wchar_t c)
{
    return c == L'/' || c == L'\\';
}

// After this no backslash reaches the system, so one can never be part of a file's name.
std::string ToSystemPath(const String& path)
{
    std::string text = path.ToNarrow().GetText();
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

Platform::PathKind KindOf(const String& path)
{
    return Platform::GetPathKind(ToSystemPath(path));
}

// Index of the last separator, or -1.
std::int32_t LastSeparator(const String& path)
{
    const wchar_t* text = path.GetText();
    // The index is unsigned, so it is tested before it is decremented: i runs from length - 1 down
    // to 0, and an empty path skips the loop.
    for (std::uint32_t i = path.GetLength(); i-- > 0;)
        if (IsSeparator(text[i]))
            return static_cast<std::int32_t>(i);
    return -1;
}

wchar_t FoldCase(wchar_t c)
{
    return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c;
}

// "*" any run, "?" any one unit; ASCII letters without regard to case. Iterative with one
// back-tracking point, so a hostile pattern cannot take exponential time.
bool Matches(const wchar_t* name, const wchar_t* pattern)
{
    // star is the pattern position just after the latest "*"; resume is where in the name the run
    // taken by that star ends so far.
    const wchar_t* star = nullptr;
    const wchar_t* resume = nullptr;
    while (*name)
    {
        if (*pattern == L'*')
        {
            star = ++pattern;
            resume = name;
        }
        else if (*pattern && (*pattern == L'?' || FoldCase(*pattern) == FoldCase(*name)))
        {
            ++pattern;
            ++name;
        }
        else if (star)
        {
            // On a mismatch the latest star takes one more unit and matching restarts behind it.
            // "*ab" against "aab": "b" fails on the second "a", resume moves from 0 to 1, and "ab"
            // then matches.
            pattern = star;
            name = ++resume;
        }
        else
            return false;
    }
    // The name is used up, so only stars, which also match an empty run, may be left in the
    // pattern.
    while (*pattern == L'*')
        ++pattern;
    return *pattern == 0;
}

bool MatchesPattern(const String& name, const String& pattern)
{
    if (Matches(name.GetText(), pattern.GetText()))
        return true;
    // "name.*" also matches "name", as the system this comes from has it.
    const std::uint32_t length = pattern.GetLength();
    // "readme.*" is cut to "readme" and tried again. The length test keeps both look-backs inside
    // the text.
    return length >= 2 && pattern.GetText()[length - 2] == L'.' && pattern.GetText()[length - 1] == L'*' &&
           Matches(name.GetText(), pattern.Left(static_cast<std::int32_t>(length - 2)).GetText());
}

} // namespace

// ---- File

File::File(const String& folder, const String& name, std::uint32_t mode) : m_mode(mode)
{
    // The result is dropped, so callers must ask IsOpen. During construction this runs File's own
    // Open, not an override.
    Open(folder, name, mode);
}

File::~File()
{
    Close();
}

VXRESULT File::Open(const String& folder, const String& name, std::uint32_t mode)
{
    // An open file keeps its path and mode, which Close still needs.
    if (m_descriptor)
        return S_FALSE;
    if (!name.IsEmpty())
    {
        m_fileName = name;
        m_fullPath = folder + String(L"/") + name;
    }
    else if (!folder.IsEmpty())
        m_fullPath = folder;
    else
        Fail("invalid pathname", "VX::File::Open", 318);

    m_mode = mode;
    Platform::FileOpenMode openMode;
    openMode.readWrite = (mode & ModeReadWrite) != 0;
    openMode.create = (mode & ModeCreate) != 0;
    // ModeExclusive without ModeCreate has no effect.
    openMode.exclusive = openMode.create && (mode & ModeExclusive) != 0;
    const int descriptor = Platform::OpenFile(ToSystemPath(m_fullPath), openMode);
    if (descriptor < 0)
        return E_FAIL;
    m_descriptor = RCPtr<LHolder<int>>::New(descriptor);
    return S_OK;
}

VXRESULT File::Close()
{
    // While other copies hold the descriptor nothing happens and this File stays open. Its
    // destructor then gives up the reference, so the last copy left sees a count of 1 and closes.
    if (m_descriptor && m_descriptor->GetRefCount() == 1)
    {
        // Closed before it is removed, since some systems refuse to delete an open file.
        Platform::CloseFile(m_descriptor->GetValue());
        if (m_mode & ModeDeleteOnClose)
            Platform::RemoveFile(ToSystemPath(m_fullPath));
        m_descriptor = nullptr;
    }
    return S_OK;
}

int File::Read(void* buffer, std::uint32_t count, std::int64_t position)
{
    if (!m_descriptor)
        return -1;
    const int descriptor = m_descriptor->GetValue();
    // A seek that lands anywhere but at the requested position counts as a failure too.
    if (position != -1 && Platform::SeekFile(descriptor, position, 0) != position)
        Fail("lseek", "VX::File::Read", 472);
    // A count beyond what the int result can tell is read in part.
    const std::int64_t n = Platform::ReadFile(descriptor, buffer, std::min<std::uint32_t>(count, 0x7FFFFFFF));
    if (n < 0)
        Fail("read", "VX::File::Read", 500);
    return static_cast<int>(n);
}

int File::Write(const void* buffer, std::uint32_t count, std::int64_t position)
{
    if (!m_descriptor)
        return -1;
    if (!(m_mode & ModeReadWrite))
        Fail("file is read only", "VX::File::Write", 579);
    const int descriptor = m_descriptor->GetValue();
    if (position != -1 && Platform::SeekFile(descriptor, position, 0) != position)
        Fail("lseek", "VX::File::Write", 588);
    // As in Read, a count above 0x7FFFFFFF is moved only in part, so callers must compare the
    // result with count.
    const std::int64_t n = Platform::WriteFile(descriptor, buffer, std::min<std::uint32_t>(count, 0x7FFFFFFF));
    if (n < 0)
        Fail("write", "VX::File::Write", 627);
    return static_cast<int>(n);
}

std::int64_t File::Seek(std::int64_t offset, int origin)
{
    return m_descriptor ? Platform::SeekFile(m_descriptor->GetValue(), offset, origin) : -1;
}

std::int64_t File::GetLength() const
{
    if (!m_descriptor)
        return 0;
    const std::int64_t size = Platform::GetFileSize(m_descriptor->GetValue());
    if (size < 0)
        Fail("fstat", "VX::File::GetLength", 126);
    return size;
}

// ---- paths

bool File::Exists(const String& path)
{
    return KindOf(path) == Platform::PathKind::File;
}

bool File::IsFolder(const String& path)
{
    std::string text = ToSystemPath(path);
    const bool driveRoot = text.size() == 3 && text[1] == ':';
    // "a/b/" is looked up as "a/b", but the roots "/" and "C:/" keep their slash, without which
    // they would no longer name the root.
    if (text.size() > 1 && text.back() == '/' && !driveRoot)
        text.pop_back();
    return Platform::GetPathKind(text) == Platform::PathKind::Folder;
}

VXRESULT File::EnsureDirectory(const String& path)
{
    switch (KindOf(path))
    {
    case Platform::PathKind::Folder: return S_FALSE;
    case Platform::PathKind::File: return E_FAIL;
    case Platform::PathKind::Missing: break;
    }
    return CreateDirectories(path) ? S_OK : E_FAIL;
}

bool File::CreateDirectories(const String& path)
{
    const std::string text = ToSystemPath(path);
    // Starting at 1 skips a leading slash: "/a/b" makes "/a" here and "/a/b" after the loop.
    for (std::size_t slash = text.find('/', 1); slash != std::string::npos; slash = text.find('/', slash + 1))
        Platform::MakeFolder(text.substr(0, slash)); // levels that exist already fail, as they may
    Platform::MakeFolder(text);
    // Only the final state counts, so a folder that was already there, or that another process
    // made meanwhile, is a success.
    return Platform::GetPathKind(text) != Platform::PathKind::Missing;
}

int File::ForEachFileInFolder(const String& folder, const String& pattern, StringArrayT<wchar_t, char>& files)
{
    // Emptied first, so a failed call leaves no old names behind. The error codes are negative,
    // which tells them from a count.
    files.RemoveAll();
    if (!IsFolder(folder))
        return E_NOTIMPL;
    std::vector<Platform::FolderEntry> entries;
    if (!Platform::ListFolder(ToSystemPath(folder), entries))
        return E_FAIL;

    std::vector<String> names;
    for (const Platform::FolderEntry& entry : entries)
    {
        String name;
        // A name that is not UTF-8 cannot be named by a wide path; it is left out.
        if (entry.isFolder || VX_FAILED(name.AssignFromUtf8(entry.name.c_str(), -1)))
            continue;
        if (MatchesPattern(name, pattern))
            names.push_back(name);
    }
    // Names that differ only in case are ordered by exact comparison, so the result does not
    // depend on the system's listing order.
    std::sort(names.begin(), names.end(), [](const String& a, const String& b) {
        const std::int32_t folded = a.CompareNoCase(b.GetText());
        return folded != 0 ? folded < 0 : a.Compare(b.GetText()) < 0;
    });
    for (const String& name : names)
        files.Add(folder + String(L"/") + name);
    return static_cast<int>(files.GetCount());
}

String File::GetLongPathName(const String& path)
{
    return KindOf(path) == Platform::PathKind::Missing ? String() : path;
}

String File::MakeValidFileName(const String& name)
{
    String valid = name;
    valid.ReplaceAny(L"\\/:*?\"<>|&;,^()", L'_');
    return valid;
}

String GetPathDirectory(const String& path)
{
    const std::int32_t at = LastSeparator(path);
    // "a/b.txt" gives "a", and "/b.txt" gives an empty text.
    return at < 0 ? path : path.Left(at);
}

String GetPathFileName(const String& path)
{
    const std::int32_t at = LastSeparator(path);
    // In "a/b/" the last separator is at 3 and the length is 4, so the whole path is returned
    // instead of an empty name.
    if (at < 0 || static_cast<std::uint32_t>(at) + 1 == path.GetLength())
        return path;
    return path.MidToEnd(at + 1);
}

} // namespace VX
