/*
 * Exercises registry keys against a store held in memory, then once against a store that keeps its
 * values in a file. The keys are not handed a store: SetRegistryStore installs the one they work
 * on, so it has to be in place before a key is used and is set back to null at the end. Values
 * enter either behind the key's back, through the store's WriteValue, or through the key's
 * SetValue, and come back through QueryValue. The tests also pin when a key reads the store: a
 * closed key sees the current content, an open one what it read earlier.
 */
#include "framework/core/RegistryKey.h"
#include "framework/core/detail/DebugLog.h"
#include "platform/testing/MemoryRegistryStore.h"
#include "platform/testing/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace
{

using VX::LRegistryKey;
using VX::RCPtr;
using VX::String;
using VX::Variant;
using VX::VariantEx;
using namespace VX::Platform;

constexpr std::int32_t CurrentUser = 1;
constexpr std::int32_t LocalMachine = 2;

// Builds the bytes of a record for use as a raw registry value. The result of WriteRecord is taken
// as the byte count without a check, so use this only for small values that fit in 64 bytes; a
// negative result would turn into a huge size and make resize throw.
std::string Record(const Variant& value)
{
    std::string bytes(64, '\0');
    const VXRESULT size = Variant::WriteRecord(value, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(size));
    return bytes;
}

std::string Utf8(const String& text)
{
    return text.ToNarrow().GetText();
}

class RegistryKeyTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The fixture keeps its own pointer to the store so that a test can change the content
        // without going through a key. Each test gets a fresh store, so nothing carries over
        // between tests.
        m_store = Testing::CreateMemoryRegistryStore();
        SetRegistryStore(m_store);
        Put("Software\\Brightwave\\Audio\\Drivers\\Kestrel", "SoftwarePath", {RegistryValueKind::String, "/opt/kestrel"});
        Variant number;
        number.SetInt32(-7);
        Put("Software\\Brightwave\\Audio\\Drivers\\Kestrel", "Version", {RegistryValueKind::Record, Record(number)});
        // Written with forward slashes while Kestrel was written with backslashes. The listing
        // test finds both under one parent, so the two separators must mean the same.
        ASSERT_TRUE(m_store->CreateKey(RegistryRoot::LocalMachine, "Software/Brightwave/Audio/Drivers/Other").Ok());
    }

    void TearDown() override { SetRegistryStore(nullptr); }

    void Put(std::string_view path, std::string_view name, const RegistryValue& value)
    {
        // A failed ASSERT returns from Put only; the calling test is marked as failed but runs on.
        ASSERT_TRUE(m_store->WriteValue(RegistryRoot::LocalMachine, path, name, value).Ok());
    }

    static RCPtr<LRegistryKey> Key(std::string_view path, std::int32_t root = LocalMachine)
    {
        return RCPtr<LRegistryKey>::New(root, String(std::string(path).c_str()), false);
    }

    std::shared_ptr<IRegistryStore> m_store;
};

TEST_F(RegistryKeyTest, reads_text_and_record_values)
{
    auto key = Key("Software\\Brightwave\\Audio\\Drivers\\Kestrel");
    VariantEx value;
    ASSERT_EQ(key->QueryValue(L"SoftwarePath", value), S_OK);
    EXPECT_EQ(value.GetType(), VX::VariantTag::String);
    EXPECT_STREQ(value.GetString(), "/opt/kestrel");
    EXPECT_EQ(Utf8(value.ToString()), "/opt/kestrel");
    ASSERT_EQ(key->QueryValue(L"VERSION", value), S_OK); // value names ignore case, as in the store
    EXPECT_EQ(value.GetType(), VX::VariantTag::Int32);
    EXPECT_EQ(value.GetInt32(), -7);
    EXPECT_EQ(key->QueryValue(L"Missing", value), E_FAIL);
}

TEST_F(RegistryKeyTest, reads_a_text_within_its_stored_size_up_to_its_first_zero)
{
    Put("Texts", "Bare", {RegistryValueKind::String, "no terminator"});
    // The length 5 is needed: built from the bare literal, the string would already end at the
    // zero and the stored value would hold just "ab".
    Put("Texts", "Zero", {RegistryValueKind::String, std::string("ab\0cd", 5)});
    Put("Texts", "Empty", {RegistryValueKind::String, ""});
    auto key = Key("Texts");
    struct Case
    {
        const wchar_t* name;
        const char* text;
    } cases[] = {{L"Bare", "no terminator"}, {L"Zero", "ab"}, {L"Empty", ""}};
    for (const Case& c : cases)
    {
        VariantEx value;
        ASSERT_EQ(key->QueryValue(c.name, value), S_OK);
        EXPECT_STREQ(value.GetString(), c.text);
    }
}

TEST_F(RegistryKeyTest, a_value_that_is_not_a_valid_record_fails)
{
    Variant number;
    number.SetInt32(5);
    std::string cut = Record(number);
    cut.pop_back();
    std::string badTag = Record(number);
    // The length stays right here, so only the changed byte 8 can make the record fail, whereas
    // "Cut" fails for its missing last byte.
    badTag[8] = 17;
    struct Case
    {
        const char* name;
        std::string bytes;
    } cases[] = {{"Short", "\x01\x02"}, {"Cut", cut}, {"BadTag", badTag}, {"Empty", ""}};
    // All the values are stored before the key is made, so no query can depend on when the key
    // reads the store.
    for (const Case& c : cases)
        Put("Records", c.name, {RegistryValueKind::Record, c.bytes});

    auto key = Key("Records");
    for (const Case& c : cases)
    {
        VariantEx value;
        EXPECT_EQ(key->QueryValue(String(c.name), value), E_FAIL) << c.name;
    }
}

TEST_F(RegistryKeyTest, lists_sub_keys_and_opens_only_a_name_of_the_same_case)
{
    auto drivers = Key("Software/Brightwave/Audio/Drivers");
    VX::StringArray names;
    ASSERT_EQ(drivers->GetSubKeyNames(names), S_OK);
    ASSERT_EQ(names.GetCount(), 2u);
    EXPECT_EQ(Utf8(names.GetAt(0)), "Kestrel");
    EXPECT_EQ(Utf8(names.GetAt(1)), "Other");

    // Key names are matched by exact case, unlike value names, where "VERSION" finds "Version".
    EXPECT_EQ(drivers->OpenSubKey(L"kestrel"), nullptr);
    EXPECT_EQ(drivers->OpenSubKey(L""), nullptr);
    EXPECT_EQ(drivers->OpenSubKey(L"Missing"), nullptr);
    auto kestrel = drivers->OpenSubKey(L"Kestrel");
    ASSERT_NE(kestrel, nullptr);
    EXPECT_NE(kestrel.Get(), drivers.Get());
    VariantEx value;
    EXPECT_EQ(kestrel->QueryValue(L"SoftwarePath", value), S_OK);
    EXPECT_STREQ(value.GetString(), "/opt/kestrel");
}

TEST_F(RegistryKeyTest, a_missing_key_or_a_bad_root_fails_everywhere_and_stays_closed)
{
    auto missing = Key("Software\\Nobody");
    // 4 is outside the roots used here (1 and 2). The key can still be created; the failure shows
    // only when it is used.
    auto badRoot = Key("Software", 4);
    for (LRegistryKey* key : {missing.Get(), badRoot.Get()})
    {
        VariantEx value;
        VX::StringArray names;
        // The leftover entry proves that a failing GetSubKeyNames still empties the caller's
        // array.
        names.Add(L"stale");
        EXPECT_EQ(key->QueryValue(L"SoftwarePath", value), E_FAIL);
        EXPECT_EQ(key->GetSubKeyNames(names), E_FAIL);
        EXPECT_EQ(names.GetCount(), 0u);
        EXPECT_EQ(key->OpenSubKey(L"Audio"), nullptr);
    }
    EXPECT_EQ(badRoot->Open(), E_FAIL);
    // Only the bad root is tried for writing. Writing through a key whose path does not exist yet
    // succeeds, as the Profile test below shows.
    EXPECT_EQ(badRoot->SetValue(L"v", Variant()), E_FAIL);

    // Made now: the key was left closed, so it opens afresh.
    ASSERT_TRUE(m_store->CreateKey(RegistryRoot::LocalMachine, "Software\\Nobody").Ok());
    EXPECT_EQ(missing->Open(), S_OK);
    // S_FALSE means the key was open already. It counts as a success code, so the exact value has
    // to be compared to tell the two apart.
    EXPECT_EQ(missing->Open(), S_FALSE);
}

TEST_F(RegistryKeyTest, an_open_key_keeps_what_it_read_until_it_is_closed)
{
    auto key = Key("Profile", CurrentUser);
    Variant text;
    text.SetString("first");
    ASSERT_EQ(key->SetValue(L"Name", text), S_OK);
    // S_OK and not S_FALSE: the SetValue before it left the key closed.
    ASSERT_EQ(key->Open(), S_OK);

    text.SetString("second");
    // The write reaches the store, yet the open key goes on answering from what it read at Open.
    ASSERT_EQ(key->SetValue(L"Name", text), S_OK);
    VariantEx read;
    ASSERT_EQ(key->QueryValue(L"Name", read), S_OK);
    EXPECT_STREQ(read.GetString(), "first");

    key->Close();
    ASSERT_EQ(key->QueryValue(L"Name", read), S_OK);
    EXPECT_STREQ(read.GetString(), "second");
}

TEST(RegistryKeyFile, values_round_trip_through_the_store_file_and_a_damaged_file_is_refused)
{
    Testing::TempFolder folder;
    SetRegistryStore(CreateFileRegistryStore(folder.Path()));
    std::string placement(44, '\0');
    // The bytes start with a zero and wrap past 255 (37 * 7 = 259 is stored as 3), so the value
    // survives only if it is stored by length and not as text.
    for (std::size_t i = 0; i < placement.size(); ++i)
        placement[i] = static_cast<char>(i * 7);
    {
        auto key = RCPtr<LRegistryKey>::New(CurrentUser, String(L"Software\\Kestrel2ProgramEditorMainWindowClass"), false);
        Variant bytes;
        bytes.SetBytes(placement.data(), static_cast<std::uint32_t>(placement.size()));
        Variant text;
        text.SetString("caf\xC3\xA9");
        ASSERT_EQ(key->SetValue(L"WP", bytes), S_OK);
        ASSERT_EQ(key->SetValue(L"Name", text), S_OK);
    }

    // A fresh store reads the file again.
    SetRegistryStore(CreateFileRegistryStore(folder.Path()));
    // The path was written with a backslash; reading it with a slash must reach the same key.
    auto key = RCPtr<LRegistryKey>::New(CurrentUser, String(L"Software/Kestrel2ProgramEditorMainWindowClass"), false);
    VariantEx read;
    ASSERT_EQ(key->QueryValue(L"WP", read), S_OK);
    std::uint32_t size = 0;
    const std::uint8_t* data = read.GetData(size);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), size), placement);
    ASSERT_EQ(key->QueryValue(L"Name", read), S_OK);
    EXPECT_STREQ(read.GetString(), "caf\xC3\xA9");

    const std::string path = folder.Path() + "/current-user.vxreg";
    std::string damaged = Testing::TempFolder::ReadFile(path);
    // Removes everything from the "end" line on. If the file had no such line, find would give
    // npos and erase would throw.
    damaged.erase(damaged.find("end\n"));
    folder.WriteFile("current-user.vxreg", damaged);
    // Static because the sink lambda captures nothing and can reach only such a variable; cleared
    // in case the test runs again in the same process.
    static std::vector<std::string> lines;
    lines.clear();
    const auto previous = VX::detail::SetDebugLineSink([](std::string_view line) { lines.emplace_back(line); });
    // This fails only because the earlier queries left the key closed. An open key would still
    // answer from what it had read.
    EXPECT_EQ(key->QueryValue(L"Name", read), E_FAIL);
    VX::detail::SetDebugLineSink(previous);
    // A failed read must leave the damaged file byte for byte as it was.
    EXPECT_EQ(Testing::TempFolder::ReadFile(path), damaged);
    // The refusal says which file is damaged and why.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(path), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("cut short"), std::string::npos) << lines[0];

    // A change keeps the damaged file aside and starts a new one.
    Variant text;
    text.SetString("new");
    testing::internal::CaptureStderr();
    EXPECT_EQ(key->SetValue(L"Name", text), S_OK);
    (void)testing::internal::GetCapturedStderr();
    EXPECT_EQ(Testing::TempFolder::ReadFile(path + ".damaged"), damaged);
    EXPECT_EQ(key->QueryValue(L"WP", read), E_FAIL) << "nothing of the damaged file is carried over";
    ASSERT_EQ(key->QueryValue(L"Name", read), S_OK);
    EXPECT_STREQ(read.GetString(), "new");
    // There is no fixture here, so the test itself has to take the store out again.
    SetRegistryStore(nullptr);
}

} // namespace
