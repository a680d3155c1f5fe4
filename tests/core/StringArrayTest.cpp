/*
 * Pins how a string array searches its elements and how a text is split into one. The searches
 * share a shape: they return the index of a match or -1, but differ in what counts as a match,
 * namely the whole text, a part of it, or the same text pointer. Splitting is checked by copying
 * the fields into plain wide strings.
 */
#include "framework/core/StringArray.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using VX::String;
using VX::StringArray;

TEST(StringArray, find_matches_whole_texts_from_start_on)
{
    const String shared(L"Beta");
    StringArray names = {String(L"alpha"), shared, String(L"gamma"), String(L"BETA")};
    struct Case
    {
        const wchar_t* text;
        bool caseSensitive;
        std::int32_t start;
        std::int32_t expected;
    };
    // From start 2, "beta" without case skips element 1 and finds "BETA" at 3. A start equal to
    // the count (4) or below zero finds nothing; it does not count from the end.
    const Case cases[] = {
        {L"Beta", true, 0, 1},   {L"beta", true, 0, -1},  {L"beta", false, 0, 1},  {L"beta", false, 2, 3},
        {L"gamma", true, 3, -1}, {L"alpha", true, 4, -1}, {L"alpha", true, -1, -1}, {L"", true, 0, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::wstring(c.text) + L" from " + std::to_wstring(c.start));
        EXPECT_EQ(names.Find(String(c.text), c.caseSensitive, c.start), c.expected);
    }
    EXPECT_EQ(names.Find(shared), 1); // the same buffer
    EXPECT_EQ(StringArray().Find(String(L"alpha")), -1);
}

TEST(StringArray, find_by_identity_compares_text_pointers_only)
{
    const String name(L"NID_IDLE");
    StringArray names;
    names.Add(name);
    names.Add(String(L"NID_OTHER"));
    names.Add(name); // shares the buffer with element 0

    // Elements 0 and 2 hold the same pointer and the answer is 2, so the later one wins.
    EXPECT_EQ(names.FindByIdentity(name.GetText()), 2);
    const String equalText(L"NID_IDLE");
    // Without two separate buffers the next check would prove nothing.
    ASSERT_NE(equalText.GetText(), name.GetText());
    EXPECT_EQ(names.FindByIdentity(equalText.GetText()), -1);
    EXPECT_EQ(names.FindByIdentity(names.GetAt(1).GetText()), 1);
}

TEST(StringArray, find_containing_searches_substrings)
{
    StringArray items = {String(L"one"), String(L"xaby"), String(L"xAbY")};
    EXPECT_EQ(items.FindContaining(String(L"AB"), true), -1);
    EXPECT_EQ(items.FindContaining(String(L"Ab"), true), 2);
    EXPECT_EQ(items.FindContaining(String(L"AB"), false), 1);
    EXPECT_EQ(items.FindContaining(String(L"AB"), false, 2), 2);
    // An empty text is contained in every element, so the answer is the start index itself.
    EXPECT_EQ(items.FindContaining(String(L""), true, 1), 1);
    EXPECT_EQ(items.FindContaining(String(L"one"), true, 3), -1);
    EXPECT_EQ(items.FindContaining(String(L"one"), true, -2), -1);
}

TEST(StringArray, split_gives_the_fields_between_separators)
{
    struct Case
    {
        const wchar_t* text;
        const wchar_t* separators;
        std::vector<std::wstring> fields;
    };
    // A separator at the end adds no empty field, so "a," gives one field, but one at the start
    // does. An empty text gives a single empty field.
    const Case cases[] = {
        {L"a,b,,c", L",", {L"a", L"b", L"", L"c"}},
        {L",a", L",", {L"", L"a"}},
        {L"a,", L",", {L"a"}},
        {L"", L",", {L""}},
        {L"abc", L",", {L"abc"}},
        {L"a;b,c", L",;", {L"a", L"b", L"c"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const StringArray fields = String(c.text).Split(c.separators);
        std::vector<std::wstring> got;
        for (const String& field : fields)
            got.emplace_back(field.GetText());
        EXPECT_EQ(got, c.fields);
    }
}

} // namespace
