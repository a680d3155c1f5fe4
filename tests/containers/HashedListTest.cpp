/*
 * Checks the keyed list by inserting, finding, replacing, rekeying and removing items whose keys
 * are chosen to collide. GetBits picks the bucket from a few bits of the key, and the full key
 * then tells apart the items within a bucket. Find returns a reference either to the stored item
 * or to the fallback passed in, so many checks compare addresses rather than values. Items that
 * hold a Token let the Tracker show when the list releases them. A long random run compares the
 * list with a std::map after each step.
 */
#include "framework/containers/HashedList.h"

#include "KeyedTestObjects.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>

namespace
{
using keyed_test::Text;
using keyed_test::Token;
using keyed_test::Tracker;

// An item that carries its own key, as the glyphs of a cached font do.
struct Glyph
{
    long code = 0;
    int width = 0;
    // The list takes this function as a template argument and reads the key out of the item, so
    // callers pass no separate key to Insert.
    static long GetUniqueID(const Glyph& glyph) { return glyph.code; }
};
using GlyphList = VX::HashedList<Glyph, long, &Glyph::GetUniqueID, 8, &VX::GetBits<8, 0, long>>;

// A counted item keyed by a number it was given.
struct Numbered
{
    // Chosen by the test and independent of the token, so an item may have a key and a null token.
    int key = 0;
    VX::RCPtr<Token> token;
    static int KeyOf(const Numbered& item) { return item.key; }
};
using TokenList = VX::HashedList<Numbered, int, &Numbered::KeyOf, 8, &VX::GetBits<8, 4, int>>;

using HandleList = VX::HashedList<std::intptr_t, std::intptr_t, [](const std::intptr_t& h) { return h; }, 8,
                                  &VX::GetBits<8, 4, std::intptr_t>>;

TEST(GetBits, takes_the_parts_bits_of_the_twos_complement_value)
{
    struct Case
    {
        std::int64_t key;
        unsigned bits4to11;
        unsigned lowByte;
    };
    const Case cases[] = {
        {0x1234, 0x23, 0x34}, {0x10, 0x01, 0x10}, {0x1010, 0x01, 0x10}, {0, 0, 0},
        {15, 0, 15},          {-16, 0xFF, 0xF0},  {-1, 0xFF, 0xFF},    {0x141, 0x14, 0x41},
    };
    for (const Case& c : cases)
    {
        // Bits 4 to 11 of 0x141 are 0x14 and its low byte is 0x41. For -16, which ends in ...FFF0
        // in two's complement, they are 0xFF and 0xF0.
        EXPECT_EQ((VX::GetBits<8, 4>(static_cast<int>(c.key))), c.bits4to11) << c.key;
        EXPECT_EQ((VX::GetBits<8, 0>(static_cast<long>(c.key))), c.lowByte) << c.key;
    }
    // Pointer-sized handles use the same bits; what lies above bit 31 does not matter.
    EXPECT_EQ((VX::GetBits<8, 4>(std::intptr_t(0x7F12'3456'7890))), 0x89u);
}

TEST(HashedList, finds_items_of_keys_that_share_a_bucket)
{
    GlyphList list;
    EXPECT_TRUE(list.Insert({0x41, 1}));
    EXPECT_TRUE(list.Insert({0x141, 2})); // same low byte, same bucket
    EXPECT_TRUE(list.Insert({0x42, 3}));
    EXPECT_EQ(list.GetCount(), 3);

    // A named fallback, since its address is what shows that a key was not found. Key 0x241 shares
    // the low byte 0x41 with two stored keys and must still miss.
    const Glyph none{-1, -1};
    EXPECT_EQ(list.Find(0x41, none).width, 1);
    EXPECT_EQ(list.Find(0x141, none).width, 2);
    EXPECT_EQ(list.Find(0x42, none).width, 3);
    EXPECT_EQ(&list.Find(0x241, none), &none);
}

TEST(HashedList, keys_that_differ_only_above_bit_31_are_distinct)
{
    HandleList list;
    // Both values have 0x01 in bits 4 to 11 and the same low 32 bits, so they share a bucket and
    // only a comparison at full width separates them.
    const std::intptr_t low = 0x1'0000'0010, high = 0x2'0000'0010;
    EXPECT_TRUE(list.Insert(low));
    EXPECT_TRUE(list.Insert(high));
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_TRUE(list.Remove(low));
    EXPECT_EQ(list.Find(high, 0), high);
    EXPECT_EQ(list.Find(low, 0), 0);
}

TEST(HashedList, insert_of_a_present_key_replaces_the_item_in_place)
{
    Tracker tracker;
    TokenList list;
    auto first = Token::Make(tracker, "first");
    auto second = Token::Make(tracker, "second");
    const Numbered none;

    ASSERT_TRUE(list.Insert({5, first}));
    ASSERT_TRUE(list.Insert({0x105, nullptr})); // another key in the same bucket
    // This reference is held across the replacements below. It stays usable only because Insert
    // overwrites the item inside its pair instead of making a new pair.
    const Numbered& stored = list.Find(5, none);

    EXPECT_FALSE(list.Insert({5, first})); // the same object: no count changes
    // The two references are the local pointer and the list's item.
    EXPECT_EQ(first->GetRefCount(), 2);

    EXPECT_FALSE(list.Insert({5, second}));
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(&list.Find(5, none), &stored); // the pair did not move
    EXPECT_EQ(stored.token.Get(), second.Get());
    // Replacing the item drops the list's reference to the old token at once, leaving just the
    // local one.
    EXPECT_EQ(first->GetRefCount(), 1);
    EXPECT_EQ(second->GetRefCount(), 2);
}

TEST(HashedList, remove_releases_the_item_and_only_a_present_key_counts)
{
    Tracker tracker;
    TokenList list;
    const Numbered none;
    list.Insert({0x10, Token::Make(tracker, "a")});
    list.Insert({0x1010, Token::Make(tracker, "b")}); // same bucket, after a
    list.Insert({0x2010, Token::Make(tracker, "c")});

    // 0x3010 falls into the same bucket as the three stored keys, so the search has to reject each
    // of them by its full key.
    EXPECT_FALSE(list.Remove(0x3010));
    EXPECT_EQ(list.GetCount(), 3);
    EXPECT_TRUE(tracker.destroyed.empty());

    // Removing one key of a shared bucket must keep the others reachable, which the finds of 0x10
    // and 0x2010 check.
    EXPECT_TRUE(list.Remove(0x1010));
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(tracker.destroyed, std::vector<std::string>{"b"});
    EXPECT_EQ(&list.Find(0x1010, none), &none);
    EXPECT_EQ(list.Find(0x10, none).token->Name(), "a");
    EXPECT_EQ(list.Find(0x2010, none).token->Name(), "c");
    EXPECT_FALSE(list.Remove(0x1010));
}

TEST(HashedList, remove_all_and_destruction_release_every_item)
{
    Tracker tracker;
    const Numbered none;
    {
        TokenList list;
        // RemoveAll must also work on a list that has held nothing yet.
        list.RemoveAll();
        EXPECT_EQ(list.GetCount(), 0);
        // The keys run from -280 to 273 in steps of 7, so negative keys are covered as well.
        for (int key = -40; key < 40; ++key)
            list.Insert({key * 7, Token::Make(tracker, "t")});
        EXPECT_EQ(tracker.live, 80);
        list.RemoveAll();
        EXPECT_EQ(list.GetCount(), 0);
        EXPECT_EQ(tracker.live, 0);
        for (int key = -40; key < 40; ++key)
            EXPECT_EQ(&list.Find(key * 7, none), &none);

        // Left in the list on purpose, so that the end of the scope tests release by the
        // destructor.
        list.Insert({1, Token::Make(tracker, "kept")});
    }
    EXPECT_EQ(tracker.live, 0);
}

TEST(HashedList, agrees_with_a_map_over_random_operations)
{
    Tracker tracker;
    TokenList list;
    std::map<int, int> model;
    // The fixed seed makes a failing step repeatable.
    std::mt19937 random(1234);
    // Keys from a small range, many sharing buckets, so replacements and removals collide.
    std::uniform_int_distribution<int> keys(-300, 300), ops(0, 3);
    const Numbered none;
    for (int step = 0; step < 5000; ++step)
    {
        // Keys are multiples of 3 from -900 to 900, 601 in number, so 5000 steps hit present keys
        // often.
        const int key = keys(random) * 3;
        switch (ops(random))
        {
        case 0: {
            const bool added = list.Insert({key, Token::Make(tracker, std::to_string(step))});
            // Compared before the model is updated, because the next line makes the key present in
            // the model.
            EXPECT_EQ(added, model.count(key) == 0);
            model[key] = step;
            break;
        }
        case 1:
            EXPECT_EQ(list.Remove(key), model.erase(key) == 1);
            break;
        case 2: {
            // A key moved to one not in the list, in the same bucket or another.
            const int to = keys(random) * 3;
            // Rekey is tried only with a target that is not in the list. This also skips a present
            // key that would be moved onto itself.
            if (model.count(to) != 0)
                break;
            const auto it = model.find(key);
            // A counted copy is taken, so the token stays alive while Rekey replaces the item that
            // held it.
            const VX::RCPtr<Token> token = it == model.end() ? nullptr : list.Find(key, none).token;
            EXPECT_EQ(list.Rekey(key, {to, token}), it != model.end());
            if (it != model.end())
            {
                model[to] = it->second;
                model.erase(key);
                // The old key now yields the fallback, whose token is null.
                EXPECT_EQ(list.Find(key, none).token, nullptr);
            }
            break;
        }
        default: {
            const Numbered& found = list.Find(key, none);
            auto it = model.find(key);
            if (it == model.end())
                EXPECT_EQ(&found, &none);
            else
                EXPECT_EQ(found.token->Name(), std::to_string(it->second));
        }
        }
        ASSERT_EQ(list.GetCount(), int(model.size()));
        // Each present key owns one token, so a count above the model's means a leaked token and a
        // count below it one released too early.
        ASSERT_EQ(tracker.live, int(model.size()));
    }
}

TEST(HashedList, bucket_pair_text_is_the_key_type_for_every_key)
{
    Tracker tracker;
    auto a = TokenList::BucketPair::Create(1, {1, nullptr});
    auto b = TokenList::BucketPair::Create(-99, {-99, nullptr});
    // The pair's text names the key type and ignores the value, so 1 and -99 read the same.
    EXPECT_EQ(Text(a->ToString()), L"int");
    EXPECT_EQ(Text(b->ToString()), L"int");
    EXPECT_EQ(Text(GlyphList::BucketPair::Create(3, {})->ToString()), L"long");
}

TEST(HashedList, is_used_through_its_interface)
{
    GlyphList list;
    VX::IHashedList<Glyph, long>& face = list;
    EXPECT_TRUE(face.Insert({9, 90}));
    EXPECT_EQ(face.GetCount(), 1);
    // The temporary fallback lives until the end of the full expression, so reading the width
    // within the same statement is valid even for a missing key.
    EXPECT_EQ(face.Find(9, Glyph{}).width, 90);
    EXPECT_TRUE(face.Remove(9));
    EXPECT_EQ(face.GetCount(), 0);
}

} // namespace
