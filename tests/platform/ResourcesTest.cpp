/*
 * Resources built into a table are looked up by type and name, and resources registered at run
 * time are placed in front of them. The installed table and the registrations are shared state
 * behind FindResource, so the fixture installs the test table before a test and an empty one after
 * it. Tests outside the fixture that look something up first install the table they need, and they
 * finish with an empty one.
 */
#include "platform/Resources.h"

#include <gtest/gtest.h>

#include <string>

// Declared outside the unnamed namespace on purpose: inside it this would name a different
// function, local to this file, and the link would fail.
std::span<const VX::Platform::ResourceEntry> VXTestResourceTable();

namespace
{

using namespace VX::Platform;

// Builds the string from pointer and size, so zero bytes within a resource are kept and an empty
// resource gives an empty string.
std::string Text(const ResourceBytes& bytes)
{
    return std::string(reinterpret_cast<const char*>(bytes.data), bytes.size);
}

class ResourceTable : public ::testing::Test
{
protected:
    void SetUp() override { InstallResourceTable(VXTestResourceTable()); }
    void TearDown() override { InstallResourceTable({}); }
};

TEST(ResourceNames, upper_case_with_dots_and_blanks_as_underscores)
{
    EXPECT_EQ(MakeResourceName("Btn_Off.png"), "BTN_OFF_PNG");
    EXPECT_EQ(MakeResourceName("Session Skin 2B.png"), "SESSION_SKIN_2B_PNG");
    EXPECT_EQ(MakeResourceName("Foo.Bar baz"), "FOO_BAR_BAZ");
    EXPECT_EQ(MakeResourceName("APP_SKINS"), "APP_SKINS");
    EXPECT_EQ(MakeResourceName(""), "");
}

TEST_F(ResourceTable, files_map_to_types_and_names_by_folder_and_extension)
{
    struct Case
    {
        const char* type;
        const char* name;
        const char* bytes;
    };
    const Case cases[] = {
        {"VXXML", "APP_SKINS", "<?xml version=\"1.0\"?>\n<Skins/>\n"},
        {"VXXML", "app_skins", "<?xml version=\"1.0\"?>\n<Skins/>\n"},
        {"VXXML", "Foo.Bar baz", "dotted and spaced"},
        {"VXXML", "FOO_BAR_BAZ", "dotted and spaced"},
        {"GDIPLUS", "Btn Off.png", "image bytes"},
        {"GDIPLUS", "BTN_OFF_PNG", "image bytes"},
        {"CURSOR", "102", "cursor"},
        {"ICON", "2002", "icon"},
        {"VXXML", "EMPTY", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.type) + " " + c.name);
        const ResourceBytes found = FindResource(c.type, c.name);
        // Must stop the test on a miss, since the checks below read through found.data. "EMPTY"
        // shows why the flag exists: its size is 0, yet it is found.
        ASSERT_TRUE(found.found);
        EXPECT_EQ(Text(found), c.bytes);
        // Reads one byte past the counted size, so an entry needs a closing zero that its size
        // leaves out.
        EXPECT_EQ(found.data[found.size], 0) << "documents can be read as zero-terminated text";
    }
    // The nine rows above reach six entries, because three of them are looked up under two
    // spellings.
    EXPECT_EQ(VXTestResourceTable().size(), 6u) << "README.md is not embedded";
}

TEST_F(ResourceTable, wrong_type_folder_name_or_stem_finds_nothing)
{
    const std::pair<const char*, const char*> misses[] = {
        {"GDIPLUS", "APP_SKINS"},  // type is part of the key
        {"vxxml", "APP_SKINS"},    // types match exactly
        {"VXXML", "APP_SKINS_XML"}, // documents are named without extension
        {"GDIPLUS", "BTN_OFF"},    // images keep theirs
        {"GDIPLUS", "IMAGES_BTN_OFF_PNG"},
        {"ICON", "2002_PNG"},
        {"VXXML", "README"},
        {"VXXML", ""},
    };
    for (const auto& [type, name] : misses)
    {
        const ResourceBytes found = FindResource(type, name);
        EXPECT_FALSE(found.found) << type << " " << name;
        EXPECT_EQ(found.data, nullptr);
        EXPECT_EQ(found.size, 0u);
    }
}

TEST(ResourceTableInstall, nothing_is_found_without_a_table_and_a_new_table_replaces_the_old)
{
    InstallResourceTable({});
    EXPECT_FALSE(FindResource("VXXML", "APP_SKINS").found);
    InstallResourceTable(VXTestResourceTable());
    EXPECT_TRUE(FindResource("VXXML", "APP_SKINS").found);
    // An empty part of the table still carries the table's pointer, unlike the {} used above, so
    // the lookup must go by the size.
    InstallResourceTable(VXTestResourceTable().subspan(0, 0));
    EXPECT_FALSE(FindResource("VXXML", "APP_SKINS").found);
}

TEST_F(ResourceTable, registrations_shadow_the_table_newest_first_until_they_end)
{
    {
        // The folded name is APP_SKINS_XML, so lookups of APP_SKINS pass this registration by
        // throughout the block.
        ResourceRegistration outer = RegisterResource("VXXML", "app_skins.xml", "never found: the name has the extension");
        ResourceRegistration first = RegisterResource("VXXML", "App_Skins", "first");
        EXPECT_EQ(Text(FindResource("VXXML", "APP_SKINS")), "first");
        {
            // The blank folds to an underscore, which gives the same name as "App_Skins". The
            // newer registration wins until the inner block closes and then uncovers "first".
            ResourceRegistration second = RegisterResource("VXXML", "APP SKINS", std::string_view("second"));
            EXPECT_EQ(Text(FindResource("VXXML", "APP_SKINS")), "second");
        }
        EXPECT_EQ(Text(FindResource("VXXML", "APP_SKINS")), "first");

        ResourceRegistration moved = std::move(first);
        EXPECT_EQ(Text(FindResource("VXXML", "APP_SKINS")), "first") << "a moved registration stays";
        ResourceRegistration other = RegisterResource("VXXML", "OTHER", "x");
        // Two things happen here: the registration for "OTHER" ends, and other takes over "first",
        // which must stay found without a gap.
        other = std::move(moved);
        EXPECT_FALSE(FindResource("VXXML", "OTHER").found) << "assigning over a registration ends it";
        EXPECT_EQ(Text(FindResource("VXXML", "APP_SKINS")), "first");
    }
    // The block's end destroyed all the registrations, including the moved-from ones, which must
    // not end anything a second time. The table's own entry shows again.
    EXPECT_EQ(Text(FindResource("VXXML", "APP_SKINS")), "<?xml version=\"1.0\"?>\n<Skins/>\n");
}

TEST(ResourceRegistrations, work_without_a_table_and_keep_binary_bytes)
{
    InstallResourceTable({});
    // The zero in the middle would cut the data short if it were handled as text, and 0xFF is not
    // valid UTF-8.
    const std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', 0, 0xFF};
    ResourceRegistration registration = RegisterResource("GDIPLUS", "atlas.png", png);
    const ResourceBytes found = FindResource("GDIPLUS", "ATLAS_PNG");
    ASSERT_TRUE(found.found);
    EXPECT_EQ(std::vector<std::uint8_t>(found.Span().begin(), found.Span().end()), png);
    EXPECT_EQ(found.data[found.size], 0);
}

} // namespace
