#include "framework/containers/Pair.h"

#include "KeyedTestObjects.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using keyed_test::Text;
using keyed_test::Token;
using keyed_test::Tracker;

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
        auto pair = TokenPair::Create(Token::Make(tracker, "first"), Token::Make(tracker, "second"));
        pair->SetTag(Token::Make(tracker, "tag"));
        EXPECT_EQ(tracker.live, 3);
    }
    EXPECT_EQ(tracker.destroyed, (std::vector<std::string>{"second", "first", "tag"}));
}

TEST(LPair, is_shared_and_never_copied)
{
    Tracker tracker;
    auto pair = NumberPair::Create(1, nullptr);
    VX::ConstRCPtr<NumberPair> other = pair;
    EXPECT_EQ(other.Get(), pair.Get());
    EXPECT_THROW(pair->CreateCopy(), std::logic_error);
    EXPECT_THROW(pair->Undo(), std::logic_error);
}

TEST(LPair, payload_of_another_pair_type_converts_to_null)
{
    Tracker tracker;
    VX::ConstRCPtr<VX::LRefCountedObject> payload = NumberPair::Create(7, nullptr);
    EXPECT_FALSE(VX::ConstRCPtr<TokenPair>(payload));
    VX::ConstRCPtr<NumberPair> same = payload;
    ASSERT_TRUE(same);
    EXPECT_EQ(same->first, 7);
}

TEST(Pair, of_strings_starts_empty_and_copies_both_members)
{
    VX::Pair<VX::String, VX::String> fresh;
    EXPECT_TRUE(fresh.first.IsEmpty());
    EXPECT_TRUE(fresh.second.IsEmpty());

    VX::Pair<VX::String, VX::String> entry(VX::String(L"Open"), VX::String(L"Ctrl+O"));
    VX::Pair<VX::String, VX::String> copy = entry;
    EXPECT_EQ(Text(copy.first), L"Open");
    EXPECT_EQ(Text(copy.second), L"Ctrl+O");
    EXPECT_EQ(copy, entry);
}

} // namespace
