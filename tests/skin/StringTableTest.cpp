/*
 * Checks the table that maps string ids to texts: exact lookup, what storing an entry returns, and
 * the sorted and prefix listings. Each test fills a table of its own, so none depends on another.
 * The listings go into an array that the caller passes in, which the tests turn into plain strings
 * to compare content and order at once.
 */
#include "framework/skin/StringTable.h"

#include "SkinTestSupport.h"

#include <gtest/gtest.h>

namespace
{

using SkinTest::Utf8;
using SkinTest::W;
using VX::LStringTable;
using VX::RCPtr;

std::vector<std::string> Ids(const VX::StringPairArray& entries)
{
    std::vector<std::string> ids;
    for (std::uint32_t i = 0; i < entries.GetCount(); ++i)
        ids.push_back(Utf8(entries.GetAtConst(i).first) + "=" + Utf8(entries.GetAtConst(i).second));
    return ids;
}

TEST(StringTable, lookups_are_exact_and_leave_the_output_alone_when_missing)
{
    LStringTable table;
    ASSERT_EQ(table.SetString(W("TOOLTIP"), W("Tip")), S_OK);
    // A text already in the output shows whether a failed lookup clears it.
    VX::String out = W("previous");
    EXPECT_FALSE(table.GetString(W("tooltip"), out));
    // The trailing space must count: ids are not trimmed, just as they are not case-folded.
    EXPECT_FALSE(table.GetString(W("TOOLTIP "), out));
    EXPECT_EQ(Utf8(out), "previous");
    EXPECT_TRUE(table.GetString(W("TOOLTIP"), out));
    EXPECT_EQ(Utf8(out), "Tip");
}

TEST(StringTable, set_string_inserts_replaces_and_refuses_an_empty_id)
{
    LStringTable table;
    EXPECT_EQ(table.SetString(W("A"), W("one")), S_OK);
    // S_FALSE is a success code too, so SUCCEEDED could not tell a replacement from an insertion.
    EXPECT_EQ(table.SetString(W("A"), W("two")), S_FALSE);
    EXPECT_EQ(table.SetString(W(""), W("x")), E_INVALIDARG);
    EXPECT_EQ(table.GetCount(), 1u);
    VX::String out;
    ASSERT_TRUE(table.GetString(W("A"), out));
    EXPECT_EQ(Utf8(out), "two");
}

TEST(StringTable, listings_are_in_ordinal_order_and_prefixes_are_exact)
{
    LStringTable table;
    // Ids compare by character, not by number or language: "10" comes before "2", '.' (0x2E)
    // before '/' (0x2F), and lower case after "Z".
    for (const char* id : {"OTHER", "MENU_LABEL.2", "MENU_LABEL.10", "menu_label.1", "MENU_LABEL", "MENU_LABEL.",
                           "MENU_LABEL/", "\xC3\xA9", "Z"})
        ASSERT_EQ(table.SetString(W(id), W(std::string("t") + id)), S_OK);

    VX::StringPairArray entries;
    // The stale pair must be gone afterwards: a listing replaces the array's content instead of
    // adding to it.
    entries.Add({W("stale"), W("stale")});
    table.GetSortedEntries(entries);
    EXPECT_EQ(Ids(entries), (std::vector<std::string>{"MENU_LABEL=tMENU_LABEL", "MENU_LABEL.=tMENU_LABEL.",
                                                      "MENU_LABEL.10=tMENU_LABEL.10", "MENU_LABEL.2=tMENU_LABEL.2",
                                                      "MENU_LABEL/=tMENU_LABEL/", "OTHER=tOTHER", "Z=tZ",
                                                      "menu_label.1=tmenu_label.1", "\xC3\xA9=t\xC3\xA9"}));

    table.GetEntriesWithPrefix(W("MENU_LABEL."), entries);
    EXPECT_EQ(Ids(entries), (std::vector<std::string>{"MENU_LABEL.=tMENU_LABEL.", "MENU_LABEL.10=tMENU_LABEL.10",
                                                      "MENU_LABEL.2=tMENU_LABEL.2"}));
    table.GetEntriesWithPrefix(W("NOPE"), entries);
    EXPECT_EQ(entries.GetCount(), 0u);
    // An empty prefix matches every id.
    table.GetEntriesWithPrefix(W(""), entries);
    EXPECT_EQ(entries.GetCount(), table.GetCount());
}

} // namespace
