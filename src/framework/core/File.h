#pragma once
// The framework's binary file, and path functions. Paths are wide strings; "/" joins them, and
// a "\" in a path is read as "/" wherever a path is split or handed to the system. A File is
// used by one thread at a time; the path functions keep no state.

#include "framework/core/Holder.h"
#include "framework/core/RefCountedObject.h"
#include "framework/core/Result.h"
#include "framework/core/String.h"
#include "framework/core/StringArray.h"

#include <cstdint>

namespace VX
{

class File
{
public:
    // Mode bits.
    static constexpr std::uint32_t ModeRead = 0x10000;
    static constexpr std::uint32_t ModeReadWrite = 0x20000;
    static constexpr std::uint32_t ModeExclusive = 0x40000; // with ModeCreate: fail when the file exists
    static constexpr std::uint32_t ModeCreate = 0x80000;
    static constexpr std::uint32_t ModeDeleteOnClose = 0x100000;

    // Opens at once; a file that could not be opened stays closed (GetLength is then 0).
    File(const String& folder, const String& name, std::uint32_t mode);
    // Copies share the open descriptor; the last of them to close closes it.
    File(const File&) = default;
    File& operator=(const File&) = default;
    virtual ~File();

    // S_FALSE when already open, E_FAIL when the system refuses. The path is folder + "/" + name,
    // or folder alone when name is empty; throws when both are empty.
    virtual VXRESULT Open(const String& folder, const String& name, std::uint32_t mode);
    virtual VXRESULT Close();
    // Bytes moved (0 at the end of the file); position -1 is the current position. Throw when
    // the system fails; -1 when the file is not open.
    virtual int Read(void* buffer, std::uint32_t count, std::int64_t position = -1);
    virtual int Write(const void* buffer, std::uint32_t count, std::int64_t position = -1);
    // origin 0 start, 1 current position, 2 end; the new position, or -1.
    virtual std::int64_t Seek(std::int64_t offset, int origin);
    // 0 when not open.
    std::int64_t GetLength() const;

    bool IsOpen() const { return static_cast<bool>(m_descriptor); }
    const String& GetFileName() const { return m_fileName; }
    const String& GetFullPath() const { return m_fullPath; }

    // ---- paths (never throw)
    // An existing file, not a folder.
    static bool Exists(const String& path);
    static bool IsFolder(const String& path);
    // S_FALSE when the folder exists, E_FAIL when a file is in the way or it cannot be made.
    static VXRESULT EnsureDirectory(const String& path);
    // Makes every missing level; true when the path exists afterwards.
    static bool CreateDirectories(const String& path);
    // The full paths of the files (not folders) of folder whose names match pattern ("*" and
    // "?", without regard to ASCII case; a final ".*" also matches names without a dot), sorted
    // without regard to ASCII case. Their number; E_NOTIMPL when folder is not a folder,
    // E_FAIL when it cannot be read to the end.
    static int ForEachFileInFolder(const String& folder, const String& pattern, StringArrayT<wchar_t, char>& files);
    // The path itself when it exists (there are no short names), else empty.
    static String GetLongPathName(const String& path);
    // Each of \ / : * ? " < > | & ; , ^ ( ) becomes "_".
    static String MakeValidFileName(const String& name);

private:
    RCPtr<LHolder<int>> m_descriptor; // null while closed
    String m_fileName;
    String m_fullPath;
    std::uint32_t m_mode = 0;
};

// The part before the last separator, or the whole path when there is none.
String GetPathDirectory(const String& path);
// The part after the last separator; the whole path when there is none or it ends the path.
String GetPathFileName(const String& path);

} // namespace VX
