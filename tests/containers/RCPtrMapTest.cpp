/*
 * Checks a map whose keys and values are both reference-counted objects. An entry is itself a
 * counted pair that holds one reference to its key and one to its value, so the tests follow an
 * entry's life through the counts of the key and the tracker's record of destroyed values. Keys
 * are told apart by the address of their counted base and not by their text. The last tests look
 * below the map, at the pair texts and at the helper that turns a pair into its integer handle.
 */
#include "framework/containers/RCPtrMap.h"

#include "KeyedTestObjects.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <type_traits>

namespace
{
using keyed_test::Text;
using keyed_test::Token;
using keyed_test::Tracker;

// Stand-ins for a font (text from its contents) and the file record chosen for it.
using FaceMap = VX::RCPtrMap<Token, Token, 8>;

TEST(RCPtrMap, absent_key_gives_the_null_value_and_changes_nothing)
{
    Tracker tracker;
    FaceMap map;
    auto face = Token::Make(tracker, "Sans 10");
    const VX::RCPtr<Token>& value = map.GetValue(face);
    // Addresses are compared, not contents: a miss returns a reference to the shared null pointer,
    // so no temporary is created and no entry is added.
    EXPECT_EQ(&value, &VX::RCPtr<Token>::Null);
    EXPECT_EQ(&map.FindPair(face), &VX::RCPtr<FaceMap::UserPair>::Null);
    EXPECT_EQ(face->GetRefCount(), 1);
    EXPECT_EQ(map.GetCount(), 0);
    EXPECT_FALSE(map.RemoveKey(face));
}

TEST(RCPtrMap, set_value_twice_replaces_the_entry_and_releases_the_first_pair)
{
    Tracker tracker;
    FaceMap map;
    auto face = Token::Make(tracker, "Sans 10");
    EXPECT_TRUE(map.SetValue(face, Token::Make(tracker, "sans.ttf")));
    // The result is true for a new key and false when an existing entry was replaced.
    EXPECT_FALSE(map.SetValue(face, Token::Make(tracker, "sans-bold.ttf")));
    EXPECT_EQ(map.GetCount(), 1);
    EXPECT_EQ(tracker.destroyed, std::vector<std::string>{"sans.ttf"});
    EXPECT_EQ(face->GetRefCount(), 2); // the caller's and the one pair's

    const VX::RCPtr<Token>& value = map.GetValue(face);
    ASSERT_TRUE(value);
    EXPECT_EQ(value->Name(), "sans-bold.ttf");
    EXPECT_EQ(&value, &map.FindPair(face)->second); // the stored pointer, not a copy
}

TEST(RCPtrMap, keys_are_object_identities_not_contents)
{
    Tracker tracker;
    FaceMap map;
    auto one = Token::Make(tracker, "Sans 10");
    auto twin = Token::Make(tracker, "Sans 10");
    EXPECT_TRUE(map.SetValue(one, Token::Make(tracker, "a.ttf")));
    EXPECT_TRUE(map.SetValue(twin, Token::Make(tracker, "b.ttf")));
    EXPECT_EQ(map.GetCount(), 2);
    EXPECT_EQ(map.GetValue(one)->Name(), "a.ttf");
    EXPECT_EQ(map.GetValue(twin)->Name(), "b.ttf");

    // Found through any pointer to the same object.
    VX::ConstRCPtr<VX::LRefCountedObject> asBase = twin;
    // The pointer type differs, but the handle is taken from the counted base, so both pointers
    // lead to the same entry.
    EXPECT_EQ(map.FindPair(asBase)->second->Name(), "b.ttf");
}

TEST(RCPtrMap, inserting_a_new_pair_is_the_same_as_set_value)
{
    Tracker tracker;
    FaceMap map;
    auto face = Token::Make(tracker, "Serif 12");
    auto pair = FaceMap::NewPair(face, Token::Make(tracker, "serif.ttf"));
    EXPECT_EQ(pair->GetRefCount(), 1);
    EXPECT_TRUE(map.Insert(pair));
    EXPECT_EQ(map.FindPair(face).Get(), pair.Get());
    EXPECT_FALSE(map.Insert(pair)); // the very pair again: nothing changes
    // One reference for the test and one for the map. The refused second insertion must not leave
    // an extra one behind.
    EXPECT_EQ(pair->GetRefCount(), 2);
}

TEST(RCPtrMap, removal_releases_key_and_value)
{
    Tracker tracker;
    auto kept = Token::Make(tracker, "Mono 9");
    {
        FaceMap map;
        auto face = Token::Make(tracker, "Sans 10");
        map.SetValue(face, Token::Make(tracker, "sans.ttf"));
        map.SetValue(kept, Token::Make(tracker, "mono.ttf"));

        EXPECT_TRUE(map.RemoveKey(face));
        EXPECT_EQ(face->GetRefCount(), 1);
        EXPECT_EQ(tracker.destroyed, std::vector<std::string>{"sans.ttf"});
        // The key is looked up again after its removal to show that just its own entry went; the
        // other key still finds its value.
        EXPECT_FALSE(map.GetValue(face));
        EXPECT_TRUE(map.GetValue(kept));

        map.RemoveAll();
        EXPECT_EQ(map.GetCount(), 0);
        EXPECT_FALSE(map.GetValue(kept));
        EXPECT_EQ(kept->GetRefCount(), 1);

        // Refills the emptied map so that its destructor has an entry to release. After the scope
        // only kept is alive, so the tracker counts 1.
        map.SetValue(kept, Token::Make(tracker, "again.ttf"));
    }
    EXPECT_EQ(kept->GetRefCount(), 1);
    EXPECT_EQ(tracker.live, 1);
}

TEST(RCPtrMap, a_null_key_is_one_more_key)
{
    Tracker tracker;
    FaceMap map;
    EXPECT_TRUE(map.SetValue(nullptr, Token::Make(tracker, "default.ttf")));
    EXPECT_EQ(map.GetValue(nullptr)->Name(), "default.ttf");
    // A real key that is absent must not fall back to the value stored under null.
    EXPECT_FALSE(map.GetValue(Token::Make(tracker, "Sans 10")));
    EXPECT_TRUE(map.RemoveKey(nullptr));
}

TEST(RCPtrMap, pair_texts_name_the_handle_type_and_the_key_object)
{
    // The bucket pair's text is the name of its key type and does not show the handle's value.
    // Where std::intptr_t is another type, such as long long, the expected text would differ, so
    // the build stops here.
    static_assert(std::is_same_v<std::intptr_t, long>, "the handle's type name below is that of long");
    Tracker tracker;
    auto user = FaceMap::NewPair(Token::Make(tracker, "Sans 10"), nullptr);
    EXPECT_EQ(Text(user->ToString()), L"Sans 10");
    EXPECT_EQ(Text(FaceMap::NewPair(nullptr, nullptr)->ToString()), L"");
    EXPECT_EQ(Text(FaceMap::BucketPair::Create(0x1230, user)->ToString()), L"long");
}

TEST(RCPtrMap, handles_are_the_whole_address_of_the_counted_base)
{
    using Helper = VX::RCPtrHalfMapHelper<FaceMap::UserPair, &VX::GetFirstRCPtr<FaceMap::UserPair>, 8>;
    Tracker tracker;
    auto face = Token::Make(tracker, "Sans 10");
    auto pair = FaceMap::NewPair(face, nullptr);
    // Converting to a base class can change the address, so the expected handle is computed from
    // the base pointer and not from the Token pointer.
    const auto base = static_cast<VX::LRefCountedObject*>(face.Get());
    EXPECT_EQ(Helper::GetKey(pair), reinterpret_cast<std::intptr_t>(base));
    // A pair with a null key and a null pair both give 0, a value that no live object's address
    // has.
    EXPECT_EQ(Helper::GetKey(FaceMap::NewPair(nullptr, nullptr)), 0);
    EXPECT_EQ(Helper::GetKey(nullptr), 0);
    EXPECT_EQ(face->GetRefCount(), 2); // the helper's temporary reference is gone
}

} // namespace
