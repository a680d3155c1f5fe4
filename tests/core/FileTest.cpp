/*
 * Runs VX::File against real files, mostly in temporary folders that each test makes for itself.
 * The first tests cover opening by mode bits, reading and writing at positions, and copies that
 * share one open file; the rest cover the static path helpers. Failure shows in two ways: a file
 * that could not be opened leaves a closed object that answers with error values, while a failing
 * system call on an open file throws a runtime error whose text is compared in full.
 */
#include "framework/core/File.h"
#include "platform/testing/TempFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <unistd.h>

namespace
{

using VX::File;
using VX::String;
using VX::Platform::Testing::TempFolder;

// Lets the tests write paths as UTF-8 strings. It goes through c_str(), so the text ends at the
// first zero.
String W(const std::string& utf8)
{
    return String(utf8.c_str());
}

// The returned std::string copies the characters before the temporary made by ToNarrow goes away.
std::string Utf8(const String& text)
{
    return text.ToNarrow().GetText();
}

constexpr std::uint32_t Read = File::ModeRead;
constexpr std::uint32_t ReadWrite = File::ModeReadWrite;

TEST(File, opens_by_its_mode_bits)
{
    // Create alone opens an existing file as readily as it makes a new one; with exclusive added,
    // an existing file is a failure. Without create, a missing file fails.
    struct Case
    {
        bool exists;
        std::uint32_t mode;
        VXRESULT result;
    } cases[] = {
        {false, Read, E_FAIL},
        {true, Read, S_OK},
        {false, Read | File::ModeCreate, S_OK},
        {true, ReadWrite | File::ModeCreate, S_OK},
        {true, ReadWrite | File::ModeCreate | File::ModeExclusive, E_FAIL},
        {false, ReadWrite | File::ModeCreate | File::ModeExclusive, S_OK},
        {false, ReadWrite | File::ModeExclusive, E_FAIL}, // exclusive means nothing without create
    };
    TempFolder parent;
    File aFolder(W(parent.Path()), String(), Read);
    EXPECT_FALSE(aFolder.IsOpen()); // a folder is not a file
    for (const Case& c : cases)
    {
        // A new folder for each row, or a file created by an earlier row would spoil the "exists"
        // column.
        TempFolder folder;
        if (c.exists)
            folder.WriteFile("f.bin", "old");
        // No file named "unused" is there, so the constructor leaves a closed object on which Open
        // can then be tried with the row's own mode.
        File file(W(folder.Path()), W("unused"), Read);
        EXPECT_EQ(file.Open(W(folder.Path()), W("f.bin"), c.mode), c.result) << c.mode << " exists " << c.exists;
        EXPECT_EQ(file.IsOpen(), c.result == S_OK);
        if (c.result == S_OK)
        {
            // An object that is already open answers S_FALSE before the mode matters: even create
            // with exclusive does not give E_FAIL, although the file now exists.
            EXPECT_EQ(file.Open(W(folder.Path()), W("f.bin"), c.mode), S_FALSE);
        }
        // Checked for failed rows as well: the path is kept even when the file could not be
        // opened.
        EXPECT_EQ(Utf8(file.GetFullPath()), folder.Path() + "/f.bin");
    }
}

TEST(File, an_empty_name_opens_the_folder_argument_and_two_empty_names_throw)
{
    TempFolder folder;
    const std::string path = folder.WriteFile("whole path.bin", "abc");
    File file(W(path), String(), Read);
    EXPECT_TRUE(file.IsOpen());
    EXPECT_EQ(file.GetLength(), 3);
    // The name is not split off from the path; it stays as empty as it was passed in.
    EXPECT_TRUE(file.GetFileName().IsEmpty());

    try
    {
        // Unlike a missing file, which leaves a closed object, two empty names make the
        // constructor itself throw.
        File empty(String(), String(), Read);
        FAIL() << "nothing thrown";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ(e.what(), "Runtime Error : invalid pathname : VX::File::Open : Utilities/Storage/VXFile : Line 318");
    }
}

TEST(File, reads_and_writes_at_given_and_current_positions)
{
    TempFolder folder;
    File file(W(folder.Path()), W("data.bin"), ReadWrite | File::ModeCreate);
    ASSERT_TRUE(file.IsOpen());
    EXPECT_EQ(file.Write("0123456789", 10), 10);
    // Overwrites positions 4 and 5 and leaves the current position at 6, where the next write puts
    // its "c". The content becomes 0123ABc789, and the length stays 10.
    EXPECT_EQ(file.Write("AB", 2, 4), 2);
    EXPECT_EQ(file.Write("c", 1), 1); // goes on after the last write
    EXPECT_EQ(file.GetLength(), 10);

    char buffer[16] = {};
    EXPECT_EQ(file.Read(buffer, 4, 0), 4);
    // Goes on at position 4, where the read before it stopped, so the two reads fill eight
    // characters in a row.
    EXPECT_EQ(file.Read(buffer + 4, 4), 4);
    EXPECT_EQ(std::string(buffer, 8), "0123ABc7");
    // Only "89" is left after position 8, so a request for 16 returns 2. At the end of the file
    // and past it, a read returns 0, which is not an error.
    EXPECT_EQ(file.Read(buffer, 16), 2);
    EXPECT_EQ(file.Read(buffer, 16), 0);
    EXPECT_EQ(file.Read(buffer, 16, 100), 0);

    // The second argument is the origin: 0 for the start, 1 for the current position, 2 for the
    // end. So -3 from the end of 10 bytes is 7, and 1 further is 8. A target before the start and
    // an unknown origin both give -1.
    EXPECT_EQ(file.Seek(-3, 2), 7);
    EXPECT_EQ(file.Seek(1, 1), 8);
    EXPECT_EQ(file.Seek(2, 0), 2);
    EXPECT_EQ(file.Seek(-1, 0), -1);
    EXPECT_EQ(file.Seek(0, 3), -1);
}

TEST(File, failures_of_the_system_throw_their_messages)
{
    TempFolder folder;
    folder.WriteFile("data.bin", "abc");
    char buffer[4];
    File readOnly(W(folder.Path()), W("data.bin"), Read);
    File readWrite(W(folder.Path()), W("data.bin"), ReadWrite);
    File memory(W("/proc/self/mem"), String(), Read); // its first page is not mapped: reading fails
    ASSERT_TRUE(memory.IsOpen());
    // On Linux a write to /dev/full fails for lack of space, which provokes the write error
    // without filling a disk.
    File full(W("/dev/full"), String(), ReadWrite);

    // A position of -5 makes the seek fail, so those rows never get as far as reading or writing.
    // The source and line in each message are part of the compared text.
    struct Case
    {
        // The actions refer to the files and the buffer above by reference, so those must stay
        // alive until the loop is done.
        std::function<void()> action;
        const char* message;
    } cases[] = {
        {[&] { readOnly.Write("x", 1); }, "Runtime Error : file is read only : VX::File::Write : Utilities/Storage/VXFile : Line 579"},
        {[&] { readOnly.Read(buffer, 1, -5); }, "Runtime Error : lseek : VX::File::Read : Utilities/Storage/VXFile : Line 472"},
        {[&] { readWrite.Write("x", 1, -5); }, "Runtime Error : lseek : VX::File::Write : Utilities/Storage/VXFile : Line 588"},
        {[&] { memory.Read(buffer, 1, 0); }, "Runtime Error : read : VX::File::Read : Utilities/Storage/VXFile : Line 500"},
        {[&] { full.Write("x", 1); }, "Runtime Error : write : VX::File::Write : Utilities/Storage/VXFile : Line 627"},
    };
    for (const Case& c : cases)
    {
        // The row is recognised by the line number in its own message; changing that number in the
        // table means changing it here as well.
        if (std::string(c.message).find("Line 627") != std::string::npos && !full.IsOpen())
            continue; // no /dev/full here
        try
        {
            c.action();
            // ADD_FAILURE records the failure without leaving the test, so the remaining rows
            // still run.
            ADD_FAILURE() << "nothing thrown for " << c.message;
        }
        catch (const std::runtime_error& e)
        {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST(File, a_file_that_is_not_open_answers_failure_and_length_0)
{
    TempFolder folder;
    // Read and write access without create does not make the missing file, so the object stays
    // closed.
    File file(W(folder.Path()), W("missing.bin"), ReadWrite);
    ASSERT_FALSE(file.IsOpen());
    char buffer[4];
    EXPECT_EQ(file.Read(buffer, 4), -1);
    EXPECT_EQ(file.Write("abcd", 4), -1);
    EXPECT_EQ(file.Seek(0, 0), -1);
    // An empty file has length 0 too, so only IsOpen tells the two apart.
    EXPECT_EQ(file.GetLength(), 0);
    EXPECT_EQ(file.Close(), S_OK);
}

TEST(File, the_last_copy_to_close_closes_and_deletes_on_close)
{
    TempFolder folder;
    const String path = W(folder.WriteFile("temp.bin", "abc"));
    {
        File file(path, String(), Read | File::ModeDeleteOnClose);
        {
            // The copy shares the open file instead of opening it again. Closing one of two
            // holders leaves the file usable, even through the one that was closed.
            File copy = file;
            EXPECT_EQ(copy.Close(), S_OK); // shared: nothing happens
            char c = 0;
            EXPECT_EQ(copy.Read(&c, 1, 1), 1);
            EXPECT_EQ(c, 'b');
        }
        EXPECT_TRUE(File::Exists(path));
        EXPECT_EQ(file.Close(), S_OK);
        EXPECT_FALSE(File::Exists(path));
        EXPECT_FALSE(file.IsOpen());
        // A new file under the same name: closing the already closed object again must not delete
        // it.
        folder.WriteFile("temp.bin", "again");
        EXPECT_EQ(file.Close(), S_OK);
        EXPECT_TRUE(File::Exists(path));
    }
    {
        // No Close here: the destructor of the only holder has to close the file and delete it.
        File file(path, String(), Read | File::ModeDeleteOnClose);
    }
    EXPECT_FALSE(File::Exists(path));
}

TEST(FilePaths, tell_files_from_folders)
{
    TempFolder folder;
    const std::string file = folder.WriteFile("f.txt", "");
    const std::string& dir = folder.Path();
    // Exists answers for files only, so a folder gives false. Either slash may follow a folder's
    // path, but a file's path with a slash after it names neither a file nor a folder.
    struct Case
    {
        std::string path;
        bool exists;
        bool isFolder;
    } cases[] = {
        {file, true, false},
        {dir, false, true},
        {dir + "/", false, true},
        {dir + "\\", false, true},
        {dir + "/missing", false, false},
        {file + "/", false, false},
        {"/", false, true},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(File::Exists(W(c.path)), c.exists) << c.path;
        EXPECT_EQ(File::IsFolder(W(c.path)), c.isFolder) << c.path;
    }
}

TEST(FilePaths, ensure_directory_makes_missing_levels)
{
    TempFolder folder;
    // The backslash separates levels just as the slash does, so this asks for three nested
    // folders.
    const String deep = W(folder.Path() + "/one/two\\three");
    EXPECT_EQ(File::EnsureDirectory(deep), S_OK);
    EXPECT_TRUE(File::IsFolder(W(folder.Path() + "/one/two/three")));
    EXPECT_EQ(File::EnsureDirectory(deep), S_FALSE);

    folder.WriteFile("blocker", "");
    // A file in the way is a failure both where the folder itself should be and further up the
    // path.
    EXPECT_EQ(File::EnsureDirectory(W(folder.Path() + "/blocker")), E_FAIL);
    EXPECT_EQ(File::EnsureDirectory(W(folder.Path() + "/blocker/below")), E_FAIL);
    EXPECT_FALSE(File::CreateDirectories(W(folder.Path() + "/blocker/below")));
}

TEST(FilePaths, for_each_file_lists_matching_files_in_case_insensitive_order)
{
    TempFolder folder;
    for (const char* name : {"b.TXT", "A.txt", "c.dat", "readme", "a.txt.bak"})
        folder.WriteFile(name, "");
    // A folder whose name fits "*.txt", to show that only files are listed.
    VX::File::CreateDirectories(W(folder.Path() + "/d.txt"));

    // Matching ignores case, and "*.*" also takes names without a dot, such as "readme". A "?"
    // stands for one character.
    struct Case
    {
        const char* pattern;
        std::vector<std::string> names;
    } cases[] = {
        {"*.txt", {"A.txt", "b.TXT"}},
        {"*.*", {"A.txt", "a.txt.bak", "b.TXT", "c.dat", "readme"}},
        {"*", {"A.txt", "a.txt.bak", "b.TXT", "c.dat", "readme"}},
        {"?.DAT", {"c.dat"}},
        {"read*.*", {"readme"}},
        {"*.png", {}},
    };
    for (const Case& c : cases)
    {
        VX::StringArray files;
        // An entry that must be gone afterwards: the array is emptied before it is filled.
        files.Add(W("stale"));
        EXPECT_EQ(File::ForEachFileInFolder(W(folder.Path()), W(c.pattern), files), static_cast<int>(c.names.size()))
            << c.pattern;
        std::vector<std::string> got;
        for (std::uint32_t i = 0; i < files.GetCount(); ++i)
            got.push_back(Utf8(files.GetAt(i)));
        std::vector<std::string> expected;
        for (const std::string& name : c.names)
            expected.push_back(folder.Path() + "/" + name);
        EXPECT_EQ(got, expected) << c.pattern;
    }

    // A path that is a file gives E_NOTIMPL instead of a count, and the old entries are removed
    // all the same.
    VX::StringArray files;
    files.Add(W("stale"));
    EXPECT_EQ(File::ForEachFileInFolder(W(folder.Path() + "/A.txt"), W("*"), files), E_NOTIMPL);
    EXPECT_EQ(files.GetCount(), 0u);
}

TEST(FilePaths, are_split_and_made_valid)
{
    // The path is split at its last separator of either kind. If nothing follows that separator,
    // the file name is the whole path; with no separator at all, both parts are the whole path.
    struct Case
    {
        const char* path;
        const char* directory;
        const char* fileName;
    } cases[] = {
        {"a/b/c.txt", "a/b", "c.txt"},
        {"a\\b\\c.txt", "a\\b", "c.txt"},
        {"a\\b/c.txt", "a\\b", "c.txt"},
        {"a/b/", "a/b", "a/b/"},
        {"a\\b\\", "a\\b", "a\\b\\"},
        {"plain", "plain", "plain"},
        {"/top", "", "top"},
        {"", "", ""},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Utf8(VX::GetPathDirectory(W(c.path))), c.directory) << c.path;
        EXPECT_EQ(Utf8(VX::GetPathFileName(W(c.path))), c.fileName) << c.path;
    }

    EXPECT_EQ(Utf8(File::MakeValidFileName(W("\\/:*?\"<>|&;,^()"))), std::string(15, '_'));
    // Replacement is one for one, so "(1):" becomes "_1__" and the length is kept. Blanks, dots
    // and accented letters stay.
    EXPECT_EQ(Utf8(File::MakeValidFileName(W("Preset (1): \u00E9.kpr"))), "Preset _1__ \u00E9.kpr");
}

TEST(FilePaths, the_long_path_of_an_existing_path_is_itself)
{
    TempFolder folder;
    const String path = W(folder.WriteFile("f", ""));
    EXPECT_EQ(File::GetLongPathName(path), path);
    // A path that does not exist gives an empty string, not the path unchanged.
    EXPECT_TRUE(File::GetLongPathName(W(folder.Path() + "/missing")).IsEmpty());
}

} // namespace
