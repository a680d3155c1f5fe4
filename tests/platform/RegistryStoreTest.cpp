#include "platform/Files.h"
#include "platform/RegistryStore.h"
#include "platform/testing/MemoryRegistryStore.h"
#include "platform/testing/TempFolder.h"

#include <gtest/gtest.h>

#include <functional>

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
        m_store = std::string(GetParam()) == "memory" ? Testing::CreateMemoryRegistryStore()
                                                      : CreateFileRegistryStore(m_folder.Path() + "/store");
    }

    IRegistryStore& Store() { return *m_store; }

    RegistryKeyContents Read(std::string_view path, RegistryRoot root = RegistryRoot::CurrentUser)
    {
        RegistryKeyContents contents;
        const RegistryResult result = m_store->ReadKey(root, path, contents);
        EXPECT_TRUE(result.Ok()) << result.error;
        return contents;
    }

    TempFolder m_folder;
    std::shared_ptr<IRegistryStore> m_store;
};

TEST_P(RegistryStoreTest, keeps_values_of_both_kinds_under_their_key)
{
    ASSERT_TRUE(Store().WriteValue(RegistryRoot::CurrentUser, "Software\\Vendor\\App", "Name", Text("abc")).Ok());
    ASSERT_TRUE(Store().WriteValue(RegistryRoot::CurrentUser, "Software/Vendor/App", "WP", Record({"\x0d\0\0\0", 4})).Ok());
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
    EXPECT_TRUE(Store().DeleteKey(RegistryRoot::CurrentUser, "a\\b").Ok());
    EXPECT_EQ(Store().DeleteKey(RegistryRoot::CurrentUser, "A\\B").status, RegistryStatus::NotFound);
    EXPECT_EQ(Store().DeleteKey(RegistryRoot::CurrentUser, "\\").status, RegistryStatus::Failed);

    const RegistryKeyContents a = Read("A");
    EXPECT_TRUE(a.subKeys.empty());
    EXPECT_TRUE(a.values.empty());
}

TEST_P(RegistryStoreTest, refuses_bad_roots_and_oversized_names)
{
    RegistryKeyContents contents;
    EXPECT_EQ(Store().ReadKey(static_cast<RegistryRoot>(4), "", contents).status, RegistryStatus::Failed);
    EXPECT_EQ(Store().CreateKey(static_cast<RegistryRoot>(-1), "A").status, RegistryStatus::Failed);
    EXPECT_EQ(Store().CreateKey(RegistryRoot::CurrentUser, std::string(256, 'k')).status, RegistryStatus::Failed);
    std::string deep;
    for (int i = 0; i < 513; ++i)
        deep += "k\\";
    EXPECT_EQ(Store().CreateKey(RegistryRoot::CurrentUser, deep).status, RegistryStatus::Failed);
    EXPECT_TRUE(Read("").subKeys.empty());
}

INSTANTIATE_TEST_SUITE_P(Stores, RegistryStoreTest, testing::Values("memory", "file"));

TEST(FileRegistryStore, round_trips_every_byte_through_its_file)
{
    TempFolder folder;
    std::string allBytes;
    for (int c = 0; c < 256; ++c)
        allBytes += static_cast<char>(c);
    {
        auto store = CreateFileRegistryStore(folder.Path() + "/a/b");
        ASSERT_TRUE(store->WriteValue(RegistryRoot::CurrentUser, "Key \"quoted\"", "text", Text(allBytes)).Ok());
        ASSERT_TRUE(store->WriteValue(RegistryRoot::CurrentUser, "Key \"quoted\"", "a \\ \"name\"", Record(allBytes)).Ok());
        ASSERT_TRUE(store->CreateKey(RegistryRoot::CurrentUser, "Empty").Ok());
    }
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
    EXPECT_NE(text.find("key \"Key \\\"quoted\\\"\"\nrecord \"a \\\\ \\\"name\\\"\" 000102"), std::string::npos) << text;
}

TEST(FileRegistryStore, rejects_a_damaged_file_and_leaves_it_as_it_was)
{
    TempFolder folder;
    ASSERT_TRUE(VX::Platform::MakeFolder(folder.Path() + "/store"));
    const std::string damaged = "VXREG 1\nkey \"A\"\nstring \"v\" \"unterminated\nend\n";
    const std::string path = folder.WriteFile("store/local-machine.vxreg", damaged);
    auto store = CreateFileRegistryStore(folder.Path() + "/store");

    RegistryKeyContents contents;
    const RegistryResult read = store->ReadKey(RegistryRoot::LocalMachine, "A", contents);
    EXPECT_EQ(read.status, RegistryStatus::Damaged);
    EXPECT_NE(read.error.find("line 3"), std::string::npos) << read.error;
    EXPECT_EQ(store->WriteValue(RegistryRoot::LocalMachine, "A", "v", Text("x")).status, RegistryStatus::Damaged);
    EXPECT_EQ(TempFolder::ReadFile(path), damaged);

    // The other roots are not affected.
    EXPECT_TRUE(store->WriteValue(RegistryRoot::CurrentUser, "A", "v", Text("x")).Ok());
}

} // namespace
