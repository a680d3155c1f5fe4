/*
 * The same checks run against the memory store and the file store, followed by checks on what only
 * the file store has: its text on disk, damaged files and the remains of interrupted saves. In the
 * shared suite the test parameter picks the store in SetUp. The file tests work in a temporary
 * folder of their own, often plant a file there before the store is used, and then compare the
 * store's answers with what is on disk.
 */
#include "platform/Files.h"
#include "platform/RegistryStore.h"
#include "platform/testing/MemoryRegistryStore.h"
#include "platform/testing/RenameRefusal.h"
#include "platform/testing/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <unistd.h>

namespace
{

using namespace VX::Platform;
using VX::Platform::Testing::TempFolder;

RegistryValue Text(std::string text)
{
    return {RegistryValueKind::String, std::move(text)};
}

RegistryValue Record(std::string bytes)
{
    return {RegistryValueKind::Record, std::move(bytes)};
}

// Both stores must behave alike; each case runs against each.
class RegistryStoreTest : public testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
        // The test does not create the "store" folder, so the file store has to cope with a folder
        // that is not there yet.
        m_store = std::string(GetParam()) == "memory" ? Testing::CreateMemoryRegistryStore()
                                                      : CreateFileRegistryStore(m_folder.Path() + "/store");
    }

    IRegistryStore& Store() { return *m_store; }

    // Uses EXPECT because gtest's ASSERT macros need a function returning void. After a failed
    // read the test therefore goes on with whatever contents holds.
    RegistryKeyContents Read(std::string_view path, RegistryRoot root = RegistryRoot::CurrentUser)
    {
        RegistryKeyContents contents;
        const RegistryResult result = m_store->ReadKey(root, path, contents);
        EXPECT_TRUE(result.Ok()) << result.error;
        return contents;
    }

    // Declared before m_store and so destroyed after it: the fixture lets go of the store while
    // the folder object still exists.
    TempFolder m_folder;
    std::shared_ptr<IRegistryStore> m_store;
};

TEST_P(RegistryStoreTest, keeps_values_of_both_kinds_under_their_key)
{
    ASSERT_TRUE(Store().WriteValue(RegistryRoot::CurrentUser, "Software\\Vendor\\App", "Name", Text("abc")).Ok());
    // The length 4 is spelled out because a string made from the literal alone would stop at the
    // first zero and hold just 0x0d. The path uses slashes where its neighbours use backslashes,
    // and both must reach the same key.
    ASSERT_TRUE(Store().WriteValue(RegistryRoot::CurrentUser, "Software/Vendor/App", "WP", Record({"\x0d\0\0\0", 4})).Ok());
    // Differs from the first write only in the case of the name, so it must replace that value.
    // That is why two values are expected below and not three.
    ASSERT_TRUE(Store().WriteValue(RegistryRoot::CurrentUser, "Software\\Vendor\\App", "name", Text("replaced")).Ok());

    const RegistryKeyContents app = Read("Software\\Vendor\\App");
    ASSERT_EQ(app.values.size(), 2u);
    ASSERT_NE(app.FindValue("NAME"), nullptr);
    EXPECT_EQ(*app.FindValue("NAME"), Text("replaced"));
    EXPECT_EQ(*app.FindValue("wp"), Record({"\x0d\0\0\0", 4}));
    EXPECT_EQ(app.FindValue("missing"), nullptr);

    // Roots are separate, and keys above a written value exist.
    RegistryKeyContents other;
    EXPECT_EQ(Store().ReadKey(RegistryRoot::LocalMachine, "Software\\Vendor\\App", other).status,
              RegistryStatus::NotFound);
    EXPECT_EQ(Read("Software").subKeys, std::vector<std::string>{"Vendor"});
}

TEST_P(RegistryStoreTest, lists_sub_keys_in_the_case_they_were_made_and_in_case_insensitive_order)
{
    // The last name passes through the existing "Alpha" in another case. It must add Inner beneath
    // that key without making a second one or changing how the first is spelled.
    for (const char* name : {"beta", "Alpha", "gamma", "ALPHA\\Inner"})
        ASSERT_TRUE(Store().CreateKey(RegistryRoot::Users, std::string("Top\\") + name).Ok());

    EXPECT_EQ(Read("top", RegistryRoot::Users).subKeys, (std::vector<std::string>{"Alpha", "beta", "gamma"}));
    EXPECT_EQ(Read("TOP/alpha", RegistryRoot::Users).subKeys, std::vector<std::string>{"Inner"});
}

TEST_P(RegistryStoreTest, deletes_values_and_whole_keys_but_not_the_root)
{
    ASSERT_TRUE(Store().WriteValue(RegistryRoot::CurrentUser, "A\\B\\C", "v", Text("1")).Ok());
    ASSERT_TRUE(Store().WriteValue(RegistryRoot::CurrentUser, "A", "w", Text("2")).Ok());

    EXPECT_TRUE(Store().DeleteValue(RegistryRoot::CurrentUser, "A", "W").Ok());
    EXPECT_EQ(Store().DeleteValue(RegistryRoot::CurrentUser, "A", "w").status, RegistryStatus::NotFound);
    // B still holds the sub key C with a value in it, so deleting a key takes everything below it
    // along. A itself stays and reads as empty at the end.
    EXPECT_TRUE(Store().DeleteKey(RegistryRoot::CurrentUser, "a\\b").Ok());
    EXPECT_EQ(Store().DeleteKey(RegistryRoot::CurrentUser, "A\\B").status, RegistryStatus::NotFound);
    // A lone separator names the root. The answer is Failed and not NotFound, because the root
    // exists but may not be deleted.
    EXPECT_EQ(Store().DeleteKey(RegistryRoot::CurrentUser, "\\").status, RegistryStatus::Failed);

    const RegistryKeyContents a = Read("A");
    EXPECT_TRUE(a.subKeys.empty());
    EXPECT_TRUE(a.values.empty());
}

TEST_P(RegistryStoreTest, refuses_bad_roots_and_oversized_names)
{
    RegistryKeyContents contents;
    // The casts make values outside the valid roots, one above and one below, to cover both ends
    // of the range check.
    EXPECT_EQ(Store().ReadKey(static_cast<RegistryRoot>(4), "", contents).status, RegistryStatus::Failed);
    EXPECT_EQ(Store().CreateKey(static_cast<RegistryRoot>(-1), "A").status, RegistryStatus::Failed);
    EXPECT_EQ(Store().CreateKey(RegistryRoot::CurrentUser, std::string(256, 'k')).status, RegistryStatus::Failed);
    // Each of the 513 components is a single letter, so only the depth can be the reason for
    // refusal, while the 256-letter name above is only one level deep.
    std::string deep;
    for (int i = 0; i < 513; ++i)
        deep += "k\\";
    EXPECT_EQ(Store().CreateKey(RegistryRoot::CurrentUser, deep).status, RegistryStatus::Failed);
    // A refused CreateKey must leave nothing behind, not even the outer keys of the path that was
    // too deep.
    EXPECT_TRUE(Read("").subKeys.empty());
}

// SetUp compares these names with "memory" and takes the file store for anything else, so a third
// store needs a branch there as well as a name here.
INSTANTIATE_TEST_SUITE_P(Stores, RegistryStoreTest, testing::Values("memory", "file"));

TEST(FileRegistryStore, round_trips_every_byte_through_its_file)
{
    TempFolder folder;
    std::string allBytes;
    // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would
    // never end.
    for (int c = 0; c < 256; ++c)
        allBytes += static_cast<char>(c);
    {
        // Neither "a" nor "a/b" is made by the test, so the store must create both levels. The
        // enclosing block destroys this store before the folder is opened again.
        auto store = CreateFileRegistryStore(folder.Path() + "/a/b");
        ASSERT_TRUE(store->WriteValue(RegistryRoot::CurrentUser, "Key \"quoted\"", "text", Text(allBytes)).Ok());
        ASSERT_TRUE(store->WriteValue(RegistryRoot::CurrentUser, "Key \"quoted\"", "a \\ \"name\"", Record(allBytes)).Ok());
        ASSERT_TRUE(store->CreateKey(RegistryRoot::CurrentUser, "Empty").Ok());
    }
    // A new store object has nothing in memory from the first one, so the values read below must
    // come from the file.
    auto reopened = CreateFileRegistryStore(folder.Path() + "/a/b");
    RegistryKeyContents contents;
    ASSERT_TRUE(reopened->ReadKey(RegistryRoot::CurrentUser, "key \"QUOTED\"", contents).Ok());
    ASSERT_NE(contents.FindValue("text"), nullptr);
    EXPECT_EQ(*contents.FindValue("text"), Text(allBytes));
    ASSERT_NE(contents.FindValue("a \\ \"name\""), nullptr);
    EXPECT_EQ(*contents.FindValue("a \\ \"name\""), Record(allBytes));
    ASSERT_TRUE(reopened->ReadKey(RegistryRoot::CurrentUser, "", contents).Ok());
    EXPECT_EQ(contents.subKeys, (std::vector<std::string>{"Empty", "Key \"quoted\""}));

    // The file is readable text.
    const std::string text = TempFolder::ReadFile(folder.Path() + "/a/b/current-user.vxreg");
    EXPECT_EQ(text.rfind("VXREG 1\n", 0), 0u) << text;
    // The record line has to follow the key line directly although "text" was written first, so
    // values are not saved in the order of writing. The digits 000102 are the first three bytes of
    // allBytes.
    EXPECT_NE(text.find("key \"Key \\\"quoted\\\"\"\nrecord \"a \\\\ \\\"name\\\"\" 000102"), std::string::npos) << text;
}

TEST(FileRegistryStore, reads_refuse_a_damaged_file_and_a_change_first_moves_it_aside)
{
    // The garbage case passes a length because its first byte is zero, where a plain literal would
    // end. The 12 counts the eleven bytes written out plus the literal's own terminator.
    const struct
    {
        const char* what;
        std::string bytes; // empty: a folder in its place
    } cases[] = {
        {"cut short", "VXREG 1\nkey \"A\"\nstring \"v\" \"unterminated\nend\n"},
        {"garbage", std::string("\x00\xff garbage\x01", 12)},
        {"over the limit", "VXREG 1\n" + std::string(16u << 20, '\0')}, // made sparse below
        {"a folder in its place", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        ASSERT_TRUE(MakeFolder(folder.Path() + "/store"));
        const std::string path = folder.Path() + "/store/local-machine.vxreg";
        if (c.bytes.empty())
            ASSERT_TRUE(MakeFolder(path));
        else if (c.bytes.size() > 1000)
        {
            // Only the 8 bytes of the header line are written. Extending the file with truncate
            // leaves a hole that reads as zeros, which matches the rest of c.bytes without writing
            // 16 MiB to disk.
            folder.WriteFile("store/local-machine.vxreg", c.bytes.substr(0, 8));
            ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(c.bytes.size())), 0);
        }
        else
            folder.WriteFile("store/local-machine.vxreg", c.bytes);
        auto store = CreateFileRegistryStore(folder.Path() + "/store");

        RegistryKeyContents contents;
        const RegistryResult read = store->ReadKey(RegistryRoot::LocalMachine, "A", contents);
        EXPECT_EQ(read.status, RegistryStatus::Damaged);
        // Searching with rfind from position 0 can match only at the start, so the error must
        // begin with the path.
        EXPECT_EQ(read.error.rfind(path + ": ", 0), 0u) << read.error;
        EXPECT_EQ(GetPathKind(path + ".damaged"), PathKind::Missing) << "a read moves nothing";

        testing::internal::CaptureStderr();
        EXPECT_TRUE(store->WriteValue(RegistryRoot::LocalMachine, "A", "v", Text("x")).Ok());
        const std::string message = testing::internal::GetCapturedStderr();
        // The substr call drops the path and the ": " after it, leaving the bare reason. For this
        // to match, the read and the later write must give the same reason for the same file.
        EXPECT_EQ(message, path + " could not be read (" + read.error.substr(path.size() + 2) + "); it was moved to " +
                               path + ".damaged and defaults are used\n");
        if (c.bytes.empty())
            EXPECT_EQ(GetPathKind(path + ".damaged"), PathKind::Folder);
        else
            EXPECT_EQ(TempFolder::ReadFile(path + ".damaged"), c.bytes);
        // The write started a new file in place of the damaged one, so the key that could not be
        // read before is now found.
        ASSERT_TRUE(store->ReadKey(RegistryRoot::LocalMachine, "A", contents).Ok());
        EXPECT_EQ(*contents.FindValue("v"), Text("x"));
    }
}

TEST(FileRegistryStore, a_damaged_file_that_cannot_be_moved_aside_is_never_written_over)
{
    TempFolder folder;
    ASSERT_TRUE(MakeFolder(folder.Path() + "/store"));
    const std::string damaged = "VXREG 1\nkey \"A\"\nstring \"v\" \"unterminated\nend\n";
    const std::string path = folder.WriteFile("store/local-machine.vxreg", damaged);
    auto store = CreateFileRegistryStore(folder.Path() + "/store");

    std::string message;
    {
        // Lives until the block closes, so both changes meet the refusal while the checks and the
        // write to the other root further down run without it.
        const Testing::RenameRefusal refusal;
        testing::internal::CaptureStderr();
        EXPECT_EQ(store->WriteValue(RegistryRoot::LocalMachine, "A", "v", Text("x")).status, RegistryStatus::Damaged);
        EXPECT_EQ(store->DeleteKey(RegistryRoot::LocalMachine, "A").status, RegistryStatus::Damaged);
        message = testing::internal::GetCapturedStderr();
    }

    // Neither refused change may have touched the file: it still holds the damaged text byte for
    // byte, ready to be repaired by hand.
    EXPECT_EQ(TempFolder::ReadFile(path), damaged);
    EXPECT_EQ(message.find(path + " could not be read ("), 0u) << message;
    EXPECT_NE(message.find("line 3"), std::string::npos) << message;
    EXPECT_NE(message.find(" nor moved to " + path + ".damaged (Permission denied); it is left as it is"),
              std::string::npos)
        << message;
    // Two changes were refused but stderr holds a single line. The second one reports the trouble
    // through its status alone.
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << "said once";
    // The other roots are not affected.
    EXPECT_TRUE(store->WriteValue(RegistryRoot::CurrentUser, "A", "v", Text("x")).Ok());
}

TEST(FileRegistryStore, what_an_interrupted_save_left_is_removed_at_the_first_use)
{
    TempFolder folder;
    ASSERT_TRUE(MakeFolder(folder.Path() + "/store"));
    // This suffix and "backup" below are both six characters long, so length alone cannot tell a
    // leftover from a file somebody else put there.
    const std::string leftover = folder.WriteFile("store/current-user.vxreg.k3Jd9Q", "VXREG 1\n");
    const std::string other = folder.WriteFile("store/current-user.vxreg.backup", "VXREG 1\n");
    auto store = CreateFileRegistryStore(folder.Path() + "/store");
    // The read's result is ignored because key "A" does not exist. It is made only for the
    // clean-up that comes with the first use.
    RegistryKeyContents contents;
    (void)store->ReadKey(RegistryRoot::CurrentUser, "A", contents);
    EXPECT_EQ(GetPathKind(leftover), PathKind::Missing);
    EXPECT_EQ(GetPathKind(other), PathKind::File);
}

} // namespace
