/*
 * Hand-written store text goes into ParseRegistryFile, and the tests check either the RegistryTree
 * it fills or the error it gives. The accepting test carries a tree back to text through
 * FormatRegistryFile and parses that text again, which holds the two functions to each other. The
 * rejecting tests use a fresh tree and error string for each input, so no case can lean on what an
 * earlier one left behind.
 */
#include "platform/detail/RegistryFile.h"

#include <gtest/gtest.h>

namespace
{

using namespace VX::Platform;

TEST(RegistryFile, reads_comments_blank_lines_and_carriage_returns)
{
    // Two layers of escaping are at work. The parser sees two backslashes between Software and
    // Vendor and must turn them into one separator, and it sees \t\x41 after /opt/x, which becomes
    // a tab and the letter A.
    const std::string text = "# written by hand\r\n"
                             "VXREG 1\r\n"
                             "\n"
                             "key \"Software\\\\Vendor\"\r\n"
                             "  string \"Path\" \"/opt/x\\t\\x41\"  \r\n"
                             "\trecord \"Empty\" \n"
                             "key \"\"\n"
                             "record \"Top\" 0A0b\n"
                             "end\r\n"
                             "# trailing comment\n";
    detail::RegistryTree tree;
    std::string error;
    ASSERT_TRUE(detail::ParseRegistryFile(text, tree, error)) << error;

    RegistryKeyContents vendor;
    ASSERT_TRUE(tree.Read("Software/Vendor", vendor).Ok());
    ASSERT_NE(vendor.FindValue("Path"), nullptr);
    EXPECT_EQ(vendor.FindValue("Path")->bytes, "/opt/x\tA");
    ASSERT_NE(vendor.FindValue("Empty"), nullptr);
    EXPECT_EQ(*vendor.FindValue("Empty"), (RegistryValue{RegistryValueKind::Record, ""}));
    RegistryKeyContents root;
    ASSERT_TRUE(tree.Read("", root).Ok());
    // The digits 0A0b give the two bytes 0x0a and 0x0b, so upper and lower case hexadecimal mix
    // freely. The value was written as "Top" and is looked up as "top".
    EXPECT_EQ(*root.FindValue("top"), (RegistryValue{RegistryValueKind::Record, "\x0a\x0b"}));

    // What is written reads back as the same text.
    const std::string formatted = detail::FormatRegistryFile(tree);
    detail::RegistryTree again;
    ASSERT_TRUE(detail::ParseRegistryFile(formatted, again, error)) << error;
    EXPECT_EQ(detail::FormatRegistryFile(again), formatted);
}

TEST(RegistryFile, rejects_damaged_text_naming_the_line)
{
    struct Case
    {
        const char* text;
        const char* error;
    } cases[] = {
        {"", "not a registry store (empty)"}, {"# only a comment\n", "not a registry store (empty)"},
        {"VXREG 1\nkey \"A\"\n", "cut short"},
        {"REGEDIT4\nend\n", "line 1: not a registry store"},
        {"VXREG 2\nend\n", "line 1: unknown store version"},
        {"VXREG 1 extra\nend\n", "line 1: expected the end of the line"},
        {"VXREG 1\nstring \"v\" \"x\"\nend\n", "line 2: value before any key"},
        {"VXREG 1\nkey A\nend\n", "line 2: expected a quoted text"},
        {"VXREG 1\nkey \"A\nend\n", "line 2: expected a closing quote"},
        {"VXREG 1\nkey \"A\"\nstring \"v\" \"a\\qb\"\nend\n", "line 3: expected a known escape"},
        {"VXREG 1\nkey \"A\"\nstring \"v\" \"a\\x4\"\nend\n", "line 3: expected two hexadecimal digits"},
        {"VXREG 1\nkey \"A\"\nstring \"v\" \"a\x01\"\nend\n", "line 3: expected an escape in place of a control"},
        {"VXREG 1\nkey \"A\"\nrecord \"v\" 0a0\nend\n", "line 3: expected an even number"},
        {"VXREG 1\nkey \"A\"\nrecord \"v\" 0g\nend\n", "line 3: expected hexadecimal digits"},
        {"VXREG 1\nkey \"A\"\nstring \"v\" \"1\"\nstring \"V\" \"2\"\nend\n", "line 4: value \"V\" given twice"},
        {"VXREG 1\nvalue \"v\"\nend\n", "line 2: unknown line \"value\""},
        {"VXREG 1\nend\nkey \"A\"\n", "line 3: text after \"end\""},
        {"VXREG 1\nend now\n", "line 2: expected the end of the line"},
    };
    for (const Case& c : cases)
    {
        detail::RegistryTree tree;
        std::string error;
        EXPECT_FALSE(detail::ParseRegistryFile(c.text, tree, error)) << c.text;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " gave: " << error;
    }
}

TEST(RegistryFile, rejects_keys_beyond_the_store_limits)
{
    std::string deep = "VXREG 1\nkey \"";
    // The loop includes its limit, so the path gets MaxRegistryKeyDepth + 1 components, one too
    // many.
    for (std::size_t i = 0; i <= MaxRegistryKeyDepth; ++i)
        deep += "k/";
    deep += "\"\nend\n";
    const std::string longName = "VXREG 1\nkey \"" + std::string(MaxRegistryKeyNameLength + 1, 'n') + "\"\nend\n";
    // The padding alone is as long as the limit, so the lines around it push the text over. It
    // sits in a comment line, which leaves the size as the only thing to object to.
    const std::string huge = "VXREG 1\n#" + std::string(detail::MaxRegistryFileSize, ' ') + "\nend\n";

    for (const std::string* text : std::initializer_list<const std::string*>{&deep, &longName, &huge})
    {
        detail::RegistryTree tree;
        std::string error;
        EXPECT_FALSE(detail::ParseRegistryFile(*text, tree, error));
        EXPECT_FALSE(error.empty());
    }
}

} // namespace
