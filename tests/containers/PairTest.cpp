/*
 * Checks the counted pairs, whose text comes from the key alone, and the plain Pair used as an
 * array element. LPair takes a function that turns its key into text, and Create returns a counted
 * pointer to a new pair. Tokens show which references a pair holds and in which order it lets them
 * go. Other tests convert a base-class payload back to a pair type and expect null when the type
 * does not match.
 */
#include "framework/containers/Array.h"
#include "framework/containers/Pair.h"

#include "KeyedTestObjects.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using keyed_test::Text;
using keyed_test::Token;
using keyed_test::Tracker;

// Goes through std::to_string and widens digit by digit, since Append takes wide characters.
VX::String NumberText(const int& key)
{
    const std::string digits = std::to_string(key);
    VX::String text;
    for (char c : digits)
    {
        const wchar_t unit = static_cast<unsigned char>(c);
        text.Append(&unit, 1);
    }
    return text;
}

VX::String NameOf(const VX::ConstRCPtr<Token>& key)
{
    // A pair may have a null key, so the function has to check before it calls ToString.
    return key ? key->ToString() : VX::String();
}

using NumberPair = VX::LPair<int, VX::RCPtr<Token>, &NumberText>;
using TokenPair = VX::LPair<VX::ConstRCPtr<Token>, VX::RCPtr<Token>, &NameOf>;

TEST(LPair, text_is_that_of_the_key_alone)
{
    Tracker tracker;
    auto pair = NumberPair::Create(42, Token::Make(tracker, "value"));
    EXPECT_EQ(Text(pair->ToString()), L"42");
    EXPECT_EQ(Text(TokenPair::Create(nullptr, Token::Make(tracker, "v"))->ToString()), L"");
}

TEST(LPair, factory_hands_out_the_only_reference_and_members_hold_their_own)
{
    Tracker tracker;
    auto key = Token::Make(tracker, "key");
    auto value = Token::Make(tracker, "value");
    {
        auto pair = TokenPair::Create(key, value);
        EXPECT_EQ(pair->GetRefCount(), 1);
        // One reference is the local pointer and the other the pair's member. The pair releases
        // its own when the scope ends.
        EXPECT_EQ(key->GetRefCount(), 2);
        EXPECT_EQ(value->GetRefCount(), 2);
        EXPECT_EQ(pair->first.Get(), key.Get());
        EXPECT_EQ(pair->second.Get(), value.Get());
    }
    EXPECT_EQ(key->GetRefCount(), 1);
    EXPECT_EQ(value->GetRefCount(), 1);
}

TEST(LPair, destruction_releases_second_then_first_then_the_tag)
{
    Tracker tracker;
    {
        // The tokens are passed as temporaries, so afterwards the pair alone keeps them alive and
        // their destruction shows its own order.
        auto pair = TokenPair::Create(Token::Make(tracker, "first"), Token::Make(tracker, "second"));
        pair->SetTag(Token::Make(tracker, "tag"));
        EXPECT_EQ(tracker.live, 3);
    }
    // Members are destroyed in reverse order of declaration, so second goes before first, and the
    // tag outlives both.
    EXPECT_EQ(tracker.destroyed, (std::vector<std::string>{"second", "first", "tag"}));
}

TEST(LPair, is_shared_and_never_copied)
{
    Tracker tracker;
    auto pair = NumberPair::Create(1, nullptr);
    VX::ConstRCPtr<NumberPair> other = pair;
    // Making a const holder shares the same object. A copy is not possible, as CreateCopy throws.
    EXPECT_EQ(other.Get(), pair.Get());
    EXPECT_THROW(pair->CreateCopy(), std::logic_error);
    EXPECT_THROW(pair->Undo(), std::logic_error);
}

TEST(LPair, payload_of_another_pair_type_converts_to_null)
{
    Tracker tracker;
    // The payload is held by its base type, so the conversions below must check the real type of
    // the object.
    VX::ConstRCPtr<VX::LRefCountedObject> payload = NumberPair::Create(7, nullptr);
    EXPECT_FALSE(VX::ConstRCPtr<TokenPair>(payload));
    VX::ConstRCPtr<NumberPair> same = payload;
    ASSERT_TRUE(same);
    EXPECT_EQ(same->first, 7);
}

TEST(LParamChangePair, text_is_the_identifier_as_unsigned_decimal_alone)
{
    struct Case
    {
        std::int32_t id;
        const wchar_t* text;
    };
    // The identifier is signed but printed as unsigned, so -1 reads as 2^32 - 1 = 4294967295.
    const Case cases[] = {{7, L"7"}, {0, L"0"}, {-1, L"4294967295"}, {0x7FFFFFFF, L"2147483647"}};
    for (const Case& c : cases)
    {
        VX::Variant qualifier, value;
        // The qualifier 99 and the value 123 are set so that either would show if it leaked into
        // the text.
        qualifier.SetInt32(99);
        value.SetInt32(123);
        auto pair = VX::LParamChangePair::Create(VX::ParamDescriptor(c.id, qualifier), value);
        EXPECT_EQ(Text(pair->ToString()), c.text);
        EXPECT_EQ(pair->first.qualifier.GetInt32(), 99);
        EXPECT_EQ(pair->second.GetInt32(), 123);
    }
}

TEST(LParamChangePair, payload_of_another_type_is_not_taken_for_one)
{
    VX::ConstRCPtr<VX::LRefCountedObject> payload = NumberPair::Create(7, nullptr);
    EXPECT_FALSE(VX::ConstRCPtr<VX::LParamChangePair>(payload));
    payload = VX::LParamChangePair::Create(VX::ParamDescriptor(7), VX::Variant());
    EXPECT_TRUE(VX::ConstRCPtr<VX::LParamChangePair>(payload));
}

TEST(Pair, array_of_string_pairs_copies_both_strings_and_grows_with_empty_ones)
{
    using Entry = VX::Pair<VX::String, VX::String>;
    VX::Array<Entry> entries;
    entries.Add(Entry(VX::String(L"Open"), VX::String(L"Ctrl+O")));
    // Growing the count from 1 to 2 appends a default pair, whose two strings are empty.
    entries.SetCount(2);
    EXPECT_TRUE(entries.GetAt(1).first.IsEmpty());
    EXPECT_TRUE(entries.GetAt(1).second.IsEmpty());

    Entry copy = entries.GetAt(0);
    EXPECT_EQ(Text(copy.first), L"Open");
    EXPECT_EQ(Text(copy.second), L"Ctrl+O");
    EXPECT_EQ(copy, entries.GetAt(0));
    EXPECT_FALSE(copy == entries.GetAt(1));
}

} // namespace
