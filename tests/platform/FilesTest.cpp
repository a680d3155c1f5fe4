/*
 * Runs the platform's file calls against the real file system and environment: replacing a file,
 * opening, listing, finding the base folders, and reading a file whole under a limit. The
 * ReplaceFile tests check the folder afterwards as well as the result, so a temporary left behind
 * or a link turned into a plain file fails them. LinkTarget and Names serve those checks by
 * reading a link without following it and by listing a folder in a fixed order. Tests that make
 * files do so in a TempFolder of their own. Two tests use named pipes, where a plain blocking open
 * or read could wait without end.
 */
#include "platform/Files.h"
#include "platform/testing/FakeFileChoosers.h"
#include "platform/testing/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <future>
#include <iterator>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{

using VX::Platform::Testing::ScopedEnvironment;
using VX::Platform::Testing::TempFolder;

TEST(ReplaceFile, replaces_the_contents_and_leaves_no_other_file_behind)
{
    TempFolder folder;
    // The old text is longer than the new, so writing over it without cutting the file would leave
    // "new contents that are longer" and fail the comparison.
    const std::string path = folder.WriteFile("settings", "old contents that are longer");
    ::chmod(path.c_str(), 0640);

    std::string error;
    ASSERT_TRUE(VX::Platform::ReplaceFile(path, "new", 3, &error)) << error;

    EXPECT_EQ(TempFolder::ReadFile(path), "new");
    struct stat status{};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    // The mask drops the file type bits and leaves the permissions. A replacement made with a
    // common default such as 0600 or 0644 fails here, so the old file's 0640 has to be carried
    // over.
    EXPECT_EQ(status.st_mode & 0777, 0640u);
    std::vector<VX::Platform::FolderEntry> entries;
    ASSERT_TRUE(VX::Platform::ListFolder(folder.Path(), entries));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "settings");
}

TEST(ReplaceFile, reports_a_failure_and_keeps_the_old_file)
{
    TempFolder folder;
    const std::string path = folder.WriteFile("settings", "old");
    // A folder in the way of the rename: the new file is written, then cannot replace it.
    const std::string blocked = folder.Path() + "/blocked";
    ASSERT_TRUE(VX::Platform::MakeFolder(blocked));
    folder.WriteFile("blocked/inside", "x");

    std::string error;
    EXPECT_FALSE(VX::Platform::ReplaceFile(blocked, "new", 3, &error));
    EXPECT_NE(error.find("blocked"), std::string::npos) << error;
    // Here the parent folder is missing, so there is nowhere to put even a temporary. The call has
    // to fail without making the folder, which the count of two entries below confirms.
    EXPECT_FALSE(VX::Platform::ReplaceFile(folder.Path() + "/missing/settings", "new", 3, &error));

    EXPECT_EQ(TempFolder::ReadFile(path), "old");
    std::vector<VX::Platform::FolderEntry> entries;
    ASSERT_TRUE(VX::Platform::ListFolder(folder.Path(), entries));
    EXPECT_EQ(entries.size(), 2u); // settings and blocked: no temporary file left
}

// Gives the text stored in the link itself. readlink adds no terminating zero, so the string is
// built from the returned length. A failure, such as a plain file standing where the link was,
// gives an empty string, which matches none of the targets compared with it.
std::string LinkTarget(const std::string& link)
{
    char target[4096];
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target);
    return length < 0 ? std::string() : std::string(target, static_cast<std::size_t>(length));
}

// Sorted because a folder is read in no set order. The check is EXPECT_TRUE since the ASSERT
// macros return without a value and cannot be used in a function that returns one.
std::vector<std::string> Names(const std::string& folder)
{
    std::vector<VX::Platform::FolderEntry> entries;
    EXPECT_TRUE(VX::Platform::ListFolder(folder, entries));
    std::vector<std::string> names;
    for (const auto& entry : entries)
        names.push_back(entry.name);
    std::sort(names.begin(), names.end());
    return names;
}

// Users keep settings and programs behind links (dotfile folders, shared drives): a save writes
// the file the links lead to, beside which its temporary lives, and leaves every link as it was.
TEST(ReplaceFile, writes_through_symbolic_links_and_keeps_them)
{
    TempFolder folder;
    ASSERT_TRUE(VX::Platform::MakeFolder(folder.Path() + "/real"));
    const std::string target = folder.WriteFile("real/program.kestrel2", "old");
    ::chmod(target.c_str(), 0640);
    const std::string link = folder.Path() + "/program.kestrel2";
    const std::string chained = folder.Path() + "/chained";
    // A relative target is resolved from the link's own folder, not from the process's working
    // folder. The chained link below holds an absolute path instead, so both kinds are followed.
    ASSERT_EQ(::symlink("real/program.kestrel2", link.c_str()), 0);
    ASSERT_EQ(::symlink(link.c_str(), chained.c_str()), 0);

    // The first pass goes through one link, the second through two: chained, then link, then the
    // real file.
    for (const std::string& through : {link, chained})
    {
        SCOPED_TRACE(through);
        // The text differs in each pass, so the second cannot succeed on what the first one wrote.
        const std::string contents = "new through " + through;
        std::string error;
        ASSERT_TRUE(VX::Platform::ReplaceFile(through, contents.data(), contents.size(), &error)) << error;
        EXPECT_EQ(TempFolder::ReadFile(target), contents);
        EXPECT_EQ(LinkTarget(link), "real/program.kestrel2");
        EXPECT_EQ(LinkTarget(chained), link);
        struct stat status{};
        ASSERT_EQ(::stat(target.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0640u);
        EXPECT_EQ(Names(folder.Path() + "/real"), std::vector<std::string>{"program.kestrel2"});
        EXPECT_EQ(folder.Names(), (std::vector<std::string>{"chained", "program.kestrel2", "real"}));
    }
    // What an interrupted save left is found beside the file, not beside the link.
    folder.WriteFile("real/program.kestrel2.Ab12Cd", "cut short");
    // Given the link, the clean-up has to work in the folder of the file it leads to. It removes
    // the name with the extra ending and must leave program.kestrel2 itself alone.
    VX::Platform::RemoveInterruptedReplaces(link);
    EXPECT_EQ(Names(folder.Path() + "/real"), std::vector<std::string>{"program.kestrel2"});
}

TEST(ReplaceFile, a_link_to_nothing_gets_its_file_and_a_looping_link_fails_without_a_trace)
{
    TempFolder folder;
    const std::string dangling = folder.Path() + "/dangling";
    // The target does not exist yet and is relative, so the save has to create it in the folder
    // that holds the link.
    ASSERT_EQ(::symlink("made-by-the-save", dangling.c_str()), 0);
    std::string error;
    ASSERT_TRUE(VX::Platform::ReplaceFile(dangling, "new", 3, &error)) << error;
    EXPECT_EQ(TempFolder::ReadFile(folder.Path() + "/made-by-the-save"), "new");
    EXPECT_EQ(LinkTarget(dangling), "made-by-the-save");

    const std::string nowhere = folder.Path() + "/nowhere";
    ASSERT_EQ(::symlink("no-such-folder/file", nowhere.c_str()), 0);
    EXPECT_FALSE(VX::Platform::ReplaceFile(nowhere, "new", 3, &error));
    // The message has to name the place the link leads to, since that is what could not be
    // written; the link's own name would not show which folder is missing.
    EXPECT_NE(error.find("no-such-folder/file"), std::string::npos) << error;
    EXPECT_EQ(LinkTarget(nowhere), "no-such-folder/file");

    const std::string first = folder.Path() + "/first", second = folder.Path() + "/second";
    ASSERT_EQ(::symlink("second", first.c_str()), 0);
    ASSERT_EQ(::symlink("first", second.c_str()), 0);
    // Emptied so that text from the failure above cannot satisfy the two searches below.
    error.clear();
    EXPECT_FALSE(VX::Platform::ReplaceFile(first, "new", 3, &error));
    EXPECT_NE(error.find("first"), std::string::npos) << error;
    EXPECT_NE(error.find(std::strerror(ELOOP)), std::string::npos) << error;
    EXPECT_EQ(LinkTarget(first), "second");
    EXPECT_EQ(LinkTarget(second), "first");
    EXPECT_EQ(folder.Names(),
              (std::vector<std::string>{"dangling", "first", "made-by-the-save", "nowhere", "second"}));
}

// A plain blocking open for reading waits on a pipe until a writer comes, so this test would hang
// if OpenFile did that. With no writer, a read reports the end of the file, which is the 0
// expected here.
TEST(OpenFile, a_named_pipe_without_a_writer_opens_at_once_and_reads_as_empty)
{
    TempFolder folder;
    const std::string path = folder.Path() + "/pipe";
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    const int fd = VX::Platform::OpenFile(path, {});
    ASSERT_GE(fd, 0);
    char byte = 0;
    EXPECT_EQ(VX::Platform::ReadFile(fd, &byte, 1), 0);
    VX::Platform::CloseFile(fd);
}

TEST(ListFolder, tells_files_from_folders_and_skips_the_dot_entries)
{
    TempFolder folder;
    folder.WriteFile("a.txt", "");
    ASSERT_TRUE(VX::Platform::MakeFolder(folder.Path() + "/sub"));
    ASSERT_EQ(::symlink((folder.Path() + "/sub").c_str(), (folder.Path() + "/link").c_str()), 0);

    std::vector<VX::Platform::FolderEntry> entries;
    ASSERT_TRUE(VX::Platform::ListFolder(folder.Path(), entries));
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, "a.txt");
    EXPECT_FALSE(entries[0].isFolder);
    EXPECT_EQ(entries[1].name, "link");
    // The link is reported as what it leads to: its type has to be found by following it, as the
    // link itself is not a folder.
    EXPECT_TRUE(entries[1].isFolder);
    EXPECT_EQ(entries[2].name, "sub");
    EXPECT_TRUE(entries[2].isFolder);

    // The vector still holds the three entries of the listing above, so this also shows that a
    // failed call empties it and leaves no stale names.
    EXPECT_FALSE(VX::Platform::ListFolder(folder.Path() + "/a.txt", entries));
    EXPECT_TRUE(entries.empty());
}

TEST(BaseFolders, follow_the_environment_and_ignore_relative_values)
{
    ScopedEnvironment home("HOME", "/home/someone");
    {
        ScopedEnvironment config("XDG_CONFIG_HOME", "/custom/config/");
        // A relative value counts as if it were not set, so the data folder falls back to the one
        // under HOME. The config value above is absolute and is kept, less its trailing slash.
        ScopedEnvironment data("XDG_DATA_HOME", "relative/data");
        EXPECT_EQ(VX::Platform::GetUserConfigFolder(), "/custom/config");
        EXPECT_EQ(VX::Platform::GetUserDataFolder(), "/home/someone/.local/share");
    }
    {
        ScopedEnvironment config("XDG_CONFIG_HOME", nullptr);
        EXPECT_EQ(VX::Platform::GetUserConfigFolder(), "/home/someone/.config");
    }
    {
        // Four parts come out of this value: "/opt/share/", "relative", an empty one and
        // "/usr/share". The relative and the empty part are dropped, and the other two keep their
        // order, the first without its slash.
        ScopedEnvironment dirs("XDG_DATA_DIRS", "/opt/share/:relative::/usr/share");
        EXPECT_EQ(VX::Platform::GetSystemDataFolders(), (std::vector<std::string>{"/opt/share", "/usr/share"}));
    }
    {
        ScopedEnvironment dirs("XDG_DATA_DIRS", nullptr);
        EXPECT_EQ(VX::Platform::GetSystemDataFolders(),
                  (std::vector<std::string>{"/usr/local/share", "/usr/share"}));
    }
}

} // namespace

TEST(ReadWholeFile, reads_up_to_the_limit_and_tells_what_kept_it_from_the_rest)
{
    TempFolder folder;
    const std::string limit(5000, 'x'); // past the first guess a file of unknown length gets
    struct Case
    {
        const char* name;
        std::string path;
        VX::Platform::ReadWholeStatus status;
        std::string contents;
    };
    // The limit is inclusive: 5000 bytes are read whole, while the 5001 of the "over" file are
    // refused rather than cut short.
    const Case cases[] = {
        {"a file within the limit", folder.WriteFile("small", "abc"), VX::Platform::ReadWholeStatus::Ok, "abc"},
        {"an empty file", folder.WriteFile("empty", ""), VX::Platform::ReadWholeStatus::Ok, ""},
        {"exactly the limit", folder.WriteFile("full", limit), VX::Platform::ReadWholeStatus::Ok, limit},
        {"one byte more", folder.WriteFile("over", limit + "y"), VX::Platform::ReadWholeStatus::TooLarge, ""},
        {"a missing file", folder.Path() + "/missing", VX::Platform::ReadWholeStatus::CannotOpen, ""},
        {"a folder", folder.Path(), VX::Platform::ReadWholeStatus::CannotOpen, ""},
    };
    for (const Case& c : cases)
    {
        // Filled beforehand so that a read which appends, or which leaves the string alone for an
        // empty file, is caught. After a refusal its contents are not checked.
        std::string out = "left over";
        EXPECT_EQ(VX::Platform::ReadWholeFile(c.path, limit.size(), out), c.status) << c.name;
        if (c.status == VX::Platform::ReadWholeStatus::Ok)
        {
            EXPECT_EQ(out, c.contents) << c.name;
        }
    }
}

TEST(ReadWholeFile, reads_a_file_whose_length_is_not_known_beforehand)
{
    // The system's own files report no length.
    const std::string path = "/proc/self/cmdline";
    // The arguments in this file are separated by zero bytes, so it is read in binary and compared
    // as whole strings, not as C strings. The test needs a command line of at most 10000 bytes.
    std::ifstream in(path, std::ios::binary);
    const std::string expected{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_FALSE(expected.empty());
    std::string out;
    EXPECT_EQ(VX::Platform::ReadWholeFile(path, 10000, out), VX::Platform::ReadWholeStatus::Ok);
    EXPECT_EQ(out, expected);
    // One byte below the real length has to be refused, so the limit is applied to the bytes read
    // and not to the length the system reports.
    EXPECT_EQ(VX::Platform::ReadWholeFile(path, expected.size() - 1, out), VX::Platform::ReadWholeStatus::TooLarge);
}

TEST(ReadWholeFile, refuses_a_named_pipe_at_once_while_its_writer_stays_silent)
{
    TempFolder folder;
    const std::string path = folder.Path() + "/pipe";
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    // Read and write, so this open needs no reader, and the pipe keeps a writer that sends nothing.
    const int writer = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    std::promise<VX::Platform::ReadWholeStatus> answer;
    std::future<VX::Platform::ReadWholeStatus> result = answer.get_future();
    std::thread reader([&] {
        std::string out;
        answer.set_value(VX::Platform::ReadWholeFile(path, 1000, out));
    });
    // The read runs on its own thread and is given five seconds, so a call that blocks on the
    // silent pipe becomes a failed check instead of a hung test.
    const bool answered = result.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    ::close(writer); // a read still waiting then sees the end, so the reader can be joined
    // Joined before the assertion, which may leave the function: destroying a thread that is still
    // joinable ends the program, and the thread uses this function's locals by reference.
    reader.join();
    ASSERT_TRUE(answered) << "the read waited for the pipe's writer";
    EXPECT_EQ(result.get(), VX::Platform::ReadWholeStatus::CannotOpen);
}
