/*
 * Loads an application and a framework string document through LSkinDocuments and checks which
 * texts, tables and language result. Small documents are built in memory and registered as
 * resources or written to a temporary folder, then read back by table key and string ID.
 * Registrations and the debug output are shared state, so a test holds a registration for as long
 * as it loads and resets the output when it is done. The language depends on order: the
 * application document is read first, and what it settles on is where the framework document
 * starts.
 */
#include "framework/skin/SkinDocuments.h"

#include "SkinTestSupport.h"
#include "platform/Resources.h"
#include "platform/testing/CapturingDebugOutput.h"
#include "platform/testing/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>

std::span<const VX::Platform::ResourceEntry> VXTestSkinResources();

namespace
{

using SkinTest::Utf16Document;
using SkinTest::Utf8;
using SkinTest::W;
using VX::LSkinDocuments;
using VX::RCPtr;
namespace Platform = VX::Platform;

std::string Text(const RCPtr<VX::LStringTable>& table, const char* id)
{
    // Three results can be told apart: no table, a table without the string, and the text itself.
    // "<missing>" survives only because GetString leaves its argument alone when the ID is not
    // found.
    VX::String text = W("<missing>");
    if (!table)
        return "<no table>";
    table->GetString(W(id), text);
    return Utf8(text);
}

std::string Hex(std::int32_t lcid)
{
    char text[16];
    // The same form is written to the document and expected back, so the digits are lower case
    // here as well: 0x7C04 becomes "0x7c04". The cast is there because %x takes an unsigned value.
    std::snprintf(text, sizeof text, "0x%04x", static_cast<unsigned>(lcid));
    return text;
}

// A string document with one table and one string "S" whose text in language L is "L".
std::string StringDocument(const std::string& key, const std::vector<std::int32_t>& languages)
{
    // The declaration says UTF-16, and the return statement converts the text to match; the two
    // have to change together.
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<Root>\n<StringTable ID=\"" + key +
                       "\">\n<String ID=\"S\">\n";
    for (std::int32_t language : languages)
        text += "<Locale LCID=\"" + Hex(language) + "\">" + Hex(language) + "</Locale>\n";
    return Utf16Document(text + "</String>\n</StringTable>\n</Root>\n");
}

class StringDocuments : public ::testing::Test
{
protected:
    void SetUp() override { Platform::InstallResourceTable(VXTestSkinResources()); }
    void TearDown() override { Platform::InstallResourceTable({}); }

    RCPtr<LSkinDocuments> documents = RCPtr<LSkinDocuments>::New(W("Product"));
};

TEST_F(StringDocuments, compiled_in_documents_load_in_both_encodings)
{
    // The "::" prefix selects a compiled-in resource instead of a file.
    ASSERT_EQ(documents->LoadStringTables(W("::APP_STRINGS"), W("::FRAMEWORK_STRINGS"), 0x0409), S_OK);
    // the application document renamed the application
    EXPECT_EQ(Utf8(documents->GetApplicationName()), "PresetEditor");
    // The user language 0x0409 has settled on plain English, 0x0009.
    EXPECT_EQ(documents->GetLanguage(), 0x0009);
    const auto root = documents->GetRootStringTable();
    EXPECT_EQ(Text(root, "TITLE"), "Program Editor");
    // pieces around the entity, the line break and the character references are one text
    EXPECT_EQ(Text(root, "QUOTE"), "Save & send\n\xE2\x80\x9Cnow\xE2\x80\x9D");
    // a String without a Locale of the language is missing
    EXPECT_EQ(Text(root, "HARDWARE_CONFIG_ERROR_TITLE"), "<missing>");
    // A null owner stands for the application itself, so the table is searched under the
    // application's name.
    EXPECT_EQ(Text(documents->GetStringTable(nullptr, W("toolTip")), "DELAY"), "500");
    EXPECT_EQ(Text(documents->GetFrameworkStringTable(), "EDIT_CUT"), "Cut");
    // The three are the root table, the one for toolTip and the framework table.
    EXPECT_EQ(documents->GetStringTableCount(), 3u);
}

TEST_F(StringDocuments, resource_names_are_read_as_resource_names)
{
    // Names are converted before the lookup: "app_strings" finds APP_STRINGS, and the dot in
    // "Framework.Strings" becomes an underscore.
    ASSERT_EQ(documents->LoadStringTables(W("::app_strings"), W("::Framework.Strings"), 0x0407), S_OK);
    EXPECT_EQ(Text(documents->GetRootStringTable(), "TITLE"), "Programmeditor");
    EXPECT_EQ(Text(documents->GetFrameworkStringTable(), "EDIT_CUT"), "Ausschneiden");

    const auto registration =
        Platform::RegisterResource(Platform::kDocumentResourceType, "FOO_BAR_BAZ", StringDocument("T", {9}));
    // A second object, so the tables loaded above cannot answer the lookup.
    auto other = RCPtr<LSkinDocuments>::New(W("Product"));
    ASSERT_EQ(other->LoadStringTables(W("::Foo.Bar baz"), W("::none"), 0x0409), S_OK);
    EXPECT_EQ(Text(other->GetStringTableByKey(W("T")), "S"), "0x0009");
}

TEST_F(StringDocuments, development_files_load_like_resources)
{
    Platform::Testing::TempFolder folder;
    // The root table has nothing before the bar and the name given to New after it.
    folder.WriteFile("StringTables.xml", StringDocument("|Product", {0x0007, 0x0009}));
    folder.WriteFile("FrameworkStrings.xml", StringDocument("Framework", {0x0009}));
    const VX::String base = W(folder.Path()) + W("/");
    ASSERT_EQ(documents->LoadStringTables(base + W("StringTables.xml"), base + W("FrameworkStrings.xml"), 0x0407),
              S_OK);
    // The user language 0x0407 is not in the document, so plain German is taken.
    EXPECT_EQ(Text(documents->GetRootStringTable(), "S"), "0x0007");
    // the framework document has no German: English
    EXPECT_EQ(Text(documents->GetFrameworkStringTable(), "S"), "0x0009");
    // The language reported is the one the framework document settled on, even though the
    // application texts are German.
    EXPECT_EQ(documents->GetLanguage(), 0x0009);
}

TEST_F(StringDocuments, missing_documents_are_skipped)
{
    Platform::Testing::TempFolder folder;
    folder.WriteFile("empty.xml", "");
    EXPECT_EQ(documents->LoadStringTables(W("::NO_SUCH"), W(folder.Path() + "/absent.xml"), 0x0409), S_OK);
    // An empty file and a path that names a folder both count as missing, not as malformed.
    EXPECT_EQ(documents->LoadStringTables(W(folder.Path() + "/empty.xml"), W(folder.Path()), 0x0409), S_OK);
    EXPECT_EQ(documents->GetStringTableCount(), 0u);
    EXPECT_FALSE(documents->GetRootStringTable());
}

TEST_F(StringDocuments, a_document_that_is_there_but_cannot_be_read_fails_like_a_malformed_one)
{
    Platform::Testing::TempFolder folder;
    const std::string document = StringDocument("T", {9});
    VX::XMLParseLimits limits = documents->GetParseLimits();
    // One byte below the size of the document, so the limit is missed by the smallest possible
    // amount.
    limits.maxBytes = document.size() - 1;
    const auto registration = Platform::RegisterResource(Platform::kDocumentResourceType, "BIG", document);
    // The keys T and F have the same length, so the file is exactly as large as the resource and
    // one limit serves both cases.
    const std::string file = folder.WriteFile("big.xml", StringDocument("F", {9})); // as long
    const struct
    {
        std::string application, framework, message;
    } cases[] = {
        {"::BIG", "::NO_SUCH", "String document ::BIG cannot be read: document larger than the limit\n"},
        {"::NO_SUCH", file, "String document " + file + " cannot be read: file larger than the limit\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.message);
        auto output = std::make_shared<Platform::Testing::CapturingDebugOutput>();
        Platform::SetDebugOutput(output);
        // A new loader per case keeps the error and the table count of one case out of the next.
        auto loader = RCPtr<LSkinDocuments>::New(W("Product"));
        loader->SetParseLimits(limits);
        EXPECT_EQ(loader->LoadStringTables(W(c.application), W(c.framework), 0x0409), E_FAIL);
        const auto pieces = output->DebuggerPieces();
        // The output is shared by the process, so it is reset as soon as the pieces are copied and
        // before they are checked.
        Platform::SetDebugOutput(nullptr);
        EXPECT_EQ(loader->GetLastParseError().line, 0);
        EXPECT_NE(Utf8(loader->GetLastParseError().text).find("larger than the limit"), std::string::npos);
        // Exactly one message is expected, so the missing document of the pair must not write one
        // of its own.
        EXPECT_EQ(pieces, std::vector<std::string>{c.message});
        EXPECT_EQ(loader->GetStringTableCount(), 0u);
    }
    // One byte fewer is read.
    limits.maxBytes = document.size();
    // The limit is inclusive: a document of exactly maxBytes is read.
    documents->SetParseLimits(limits);
    EXPECT_EQ(documents->LoadStringTables(W("::BIG"), W(file), 0x0409), S_OK);
    EXPECT_EQ(Text(documents->GetStringTableByKey(W("T")), "S"), "0x0009");
    EXPECT_EQ(Text(documents->GetStringTableByKey(W("F")), "S"), "0x0009");
}

TEST_F(StringDocuments, language_passes_settle_per_document)
{
    // An exact match wins, as 0x0404 shows. Otherwise 0x0C04 and 0x1404 go to 0x7C04 first, while
    // 0x0804 goes to 0x0004 even with 0x7C04 present, and English is the last resort. The
    // framework starts from the application's result: in the second row the application settled on
    // 0x0407, so the framework, which has only 0x0007 and 0x0009, goes to English without trying
    // plain German.
    const struct
    {
        std::int32_t user;
        std::vector<std::int32_t> application; // empty: the document is missing
        std::vector<std::int32_t> framework;
        const char* applicationText;
        const char* frameworkText;
        std::int32_t language;
    } cases[] = {
        // German user, English-only application: the framework follows English even though it has German
        {0x0407, {0x0009}, {0x0009, 0x0007}, "0x0009", "0x0009", 0x0009},
        {0x0407, {0x0407, 0x0009}, {0x0007, 0x0009}, "0x0407", "0x0009", 0x0009},
        {0x0407, {0x0007, 0x0009}, {0x0007, 0x0009}, "0x0007", "0x0007", 0x0007},
        {0x0C04, {0x7C04, 0x0004, 0x0009}, {0x7C04, 0x0009}, "0x7c04", "0x7c04", 0x7C04},
        {0x0804, {0x7C04, 0x0004, 0x0009}, {0x0004}, "0x0004", "0x0004", 0x0004},
        {0x0404, {0x0404, 0x7C04}, {0x0404}, "0x0404", "0x0404", 0x0404},
        {0x1404, {0x7C04}, {0x0009}, "0x7c04", "0x0009", 0x0009},
        // nothing in the user's language nor in English: English, with no texts
        {0x0407, {0x000C}, {0x000C}, "<missing>", "<missing>", 0x0009},
        // no application document: the framework starts from the user's language
        {0x0407, {}, {0x0407, 0x0009}, "<no table>", "0x0407", 0x0407},
    };
    for (const auto& c : cases)
    {
        const std::string label = Hex(c.user) + " " + c.applicationText;
        auto loaded = RCPtr<LSkinDocuments>::New(W("Product"));
        // Declared inside the loop so that the registrations end with each case; a leftover "A"
        // would otherwise answer in the case that has no application document.
        std::vector<Platform::ResourceRegistration> registrations;
        if (!c.application.empty())
            registrations.push_back(Platform::RegisterResource(Platform::kDocumentResourceType, "A",
                                                               StringDocument("|Product", c.application)));
        registrations.push_back(
            Platform::RegisterResource(Platform::kDocumentResourceType, "F", StringDocument("Framework", c.framework)));
        ASSERT_EQ(loaded->LoadStringTables(W("::A"), W("::F"), c.user), S_OK) << label;
        EXPECT_EQ(Text(loaded->GetRootStringTable(), "S"), c.applicationText) << label;
        EXPECT_EQ(Text(loaded->GetFrameworkStringTable(), "S"), c.frameworkText) << label;
        EXPECT_EQ(loaded->GetLanguage(), c.language) << label;
    }
}

TEST_F(StringDocuments, texts_of_one_language_join_and_other_locales_are_left_out)
{
    // The LCIDs 9 and 0x0009 are the same language in two notations, so their texts join, while
    // the German one between them is left out. Inside the nested element "x" is still taken, but
    // "after" comes once the Locale counts as closed.
    const std::string document = "<R>\n"
                                 " <StringTable ID='T'>\n"
                                 "  <String ID='A'><Locale LCID='0x0009'>one</Locale><Locale LCID='9'>+two</Locale>"
                                 "<Locale LCID='0x0007'>eins</Locale></String>\n"
                                 "  <String ID='A'><Locale LCID='0x0009'>+three</Locale></String>\n"
                                 "  <String><Locale LCID='0x0009'>+four</Locale><Locale LCID='0x0009'><b>x</b>"
                                 "after</Locale></String>\n"
                                 " </StringTable>\n"
                                 " <Locale LCID='0x0009'>outside</Locale>\n"
                                 " <StringTable><String ID='E'><Locale LCID='0x0009'>empty key</Locale></String>"
                                 "</StringTable>\n"
                                 "</R>";
    const auto registration = Platform::RegisterResource(Platform::kDocumentResourceType, "D", document);
    ASSERT_EQ(documents->LoadStringTables(W("::D"), W("::none"), 0x0409), S_OK);
    // a String without an ID goes on with the previous one; any end element closes the matching
    // Locale, so text after a nested element is not taken; a Locale outside a table is dropped
    EXPECT_EQ(Text(documents->GetStringTableByKey(W("T")), "A"), "one+two+three+fourx");
    EXPECT_EQ(Text(documents->GetStringTableByKey(W("")), "E"), "empty key");
    // The stray Locale created no table, and the two String elements with ID A share one.
    EXPECT_EQ(documents->GetStringTableCount(), 2u);
}

TEST_F(StringDocuments, a_malformed_document_fails_with_its_line_in_the_debug_output)
{
    auto output = std::make_shared<Platform::Testing::CapturingDebugOutput>();
    Platform::SetDebugOutput(output);
    const auto registration = Platform::RegisterResource(
        Platform::kDocumentResourceType, "BAD",
        Utf16Document("<R>\n<StringTable ID='T'>\n<String ID='A'>\n</StringTable>\n</R>"));
    EXPECT_EQ(documents->LoadStringTables(W("::BAD"), W("::FRAMEWORK_STRINGS"), 0x0409), E_FAIL);
    EXPECT_EQ(documents->GetLastParseError().line, 4);
    EXPECT_EQ(Utf8(documents->GetLastParseError().text), "mismatched tag");
    const auto pieces = output->DebuggerPieces();
    // Reset before the ASSERT, which would otherwise leave the test early with the capturing
    // output still installed.
    Platform::SetDebugOutput(nullptr);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0], "String document ::BAD is not valid: mismatched tag at line 4\n");
    // the framework document was not read after the failure
    EXPECT_FALSE(documents->GetFrameworkStringTable());
}

TEST_F(StringDocuments, tables_are_found_by_owner_class_and_handed_out_as_copies)
{
    const std::string document = "<R><Application Name='PresetEditor'>"
                                 "<StringTable ID='PresetEditor.ProgramBankPanel|sendProgram1'><String ID='L'>"
                                 "<Locale LCID='0x0009'>Send</Locale></String></StringTable>"
                                 "<StringTable ID='PresetEditor|toolTip'><String ID='L'>"
                                 "<Locale LCID='0x0009'>Tip</Locale></String></StringTable>"
                                 "</Application></R>";
    const auto registration = Platform::RegisterResource(Platform::kDocumentResourceType, "D", document);
    ASSERT_EQ(documents->LoadStringTables(W("::D"), W("::none"), 0x0409), S_OK);
    // The class of the owner makes up the first half of the key; its own name, "bank", does not
    // enter the lookup.
    VX::LControlDescriptor panel(W("PresetEditor.ProgramBankPanel"), W("bank"), nullptr);
    auto table = documents->GetStringTable(&panel, W("sendProgram1"));
    EXPECT_EQ(Text(table, "L"), "Send");
    EXPECT_EQ(Text(documents->GetStringTable(nullptr, W("toolTip")), "L"), "Tip");
    // There is no fallback to the application: the key "PresetEditor.ProgramBankPanel|toolTip"
    // does not exist, so the result is null.
    EXPECT_FALSE(documents->GetStringTable(&panel, W("toolTip")));

    // S_FALSE is a success code, returned here for an ID the table already has. The fresh lookup
    // that follows still gives "Send", so the change reached only the copy.
    ASSERT_EQ(table->SetString(W("L"), W("changed")), S_FALSE);
    EXPECT_EQ(Text(documents->GetStringTable(&panel, W("sendProgram1")), "L"), "Send");
}

TEST_F(StringDocuments, a_table_is_found_only_under_its_whole_key)
{
    // Each table holds its own key as its text, so a wrong match shows which table was taken. The
    // keys are close relatives, such as "A|b", "A|bc" and "A|b|c", to catch a comparison that
    // stops too early.
    std::string document = "<R><Application Name='P'>";
    for (const char* key : {"A|b", "A|bc", "A.x|b", "A|", "A|b|c", "|b"})
        document += std::string("<StringTable ID='") + key + "'><String ID='L'><Locale LCID='0x0009'>" + key +
                    "</Locale></String></StringTable>";
    const auto registration =
        Platform::RegisterResource(Platform::kDocumentResourceType, "D", document + "</Application></R>");
    ASSERT_EQ(documents->LoadStringTables(W("::D"), W("::none"), 0x0409), S_OK);
    // Owner and name are joined with a bar and compared as a whole, so "A" with "b|c" and "A|b"
    // with "c" both reach "A|b|c". "A" with "bcd" finds nothing, although "A|bc" is the beginning
    // of that key.
    const struct
    {
        const char* owner;
        const char* name;
        const char* found; // null: no table
    } cases[] = {
        {"A", "b", "A|b"},     {"A", "bc", "A|bc"},  {"A", "bcd", nullptr}, {"A", "", "A|"},
        {"A.x", "b", "A.x|b"}, {"A.x", "", nullptr}, {"A", "b|c", "A|b|c"}, {"A|b", "c", "A|b|c"},
        {"", "b", "|b"},       {"A", "a", nullptr},  {"B", "b", nullptr},   {"A.", "b", nullptr},
    };
    for (const auto& c : cases)
    {
        VX::LControlDescriptor owner(W(c.owner), W("owner"), nullptr);
        const VX::RCPtr<VX::LStringTable> table = documents->GetStringTable(&owner, W(c.name));
        const std::string key = std::string(c.owner) + "|" + c.name;
        if (!c.found)
            EXPECT_FALSE(table) << key;
        else
            EXPECT_EQ(Text(table, "L"), c.found) << key;
    }
}

} // namespace
