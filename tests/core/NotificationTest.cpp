/*
 * Checks how notification names become identifiers and how notification objects live, die and get
 * reused. Names are interned: equal text yields one pointer, which then serves as the identity, so
 * the identifier cases compare addresses as well as text. The object cases watch reference counts
 * and a destruction counter to tell whether a last release destroyed the notification or put it in
 * the pool. The order of calls matters there, since pooling has to be on before a release for the
 * object to be kept.
 */
#include "framework/core/Notification.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace
{

using VX::GetNotificationID;
using VX::LNotification;
using VX::RCPtr;

// Counts its own destruction.
class Payload : public virtual VX::LRefCountedObject
{
public:
    // The counter is held by reference and written in the destructor, so it must outlive the
    // payload. The tests declare it before the pointers that keep the payload alive.
    explicit Payload(int& destroyed) : m_destroyed(destroyed) {}
    ~Payload() override { ++m_destroyed; }

private:
    int& m_destroyed;
};

// Pooling is process-wide: every test leaves it off and the pool empty.
class PoolingOn : public ::testing::Test
{
protected:
    void SetUp() override { LNotification::SetPoolingEnabled(true); }
    // Switching pooling off also discards what the pool holds, so this one call restores both
    // conditions for the next test.
    void TearDown() override { LNotification::SetPoolingEnabled(false); }
};

TEST(NotificationID, equal_text_interns_once_and_case_matters)
{
    // Two arrays with the same text are sure to have different addresses, so equal identifiers can
    // only come from comparing characters. Two literals might share storage and prove nothing.
    const wchar_t first[] = L"NID_TEST_INTERN";
    const wchar_t second[] = L"NID_TEST_INTERN";
    const VX::NotificationID id = GetNotificationID(first);
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(GetNotificationID(second), id);
    EXPECT_EQ(GetNotificationID(id), id) << "an identifier is its own identifier";
    EXPECT_EQ(std::wstring(id), L"NID_TEST_INTERN");

    EXPECT_NE(GetNotificationID(L"NID_VALUE_CHANGE"), GetNotificationID(L"NID_Value_Change"));
    EXPECT_EQ(GetNotificationID(nullptr), nullptr);
    EXPECT_EQ(GetNotificationID(L""), nullptr);
}

TEST(NotificationID, identifiers_stay_valid_while_the_table_grows)
{
    std::vector<std::wstring> names;
    std::vector<VX::NotificationID> ids;
    // Every identifier is kept while up to 300 names are added, then checked in a second pass. Had
    // growth moved the stored text, the early pointers would no longer read back as their names.
    for (int i = 0; i < 300; ++i)
    {
        names.push_back(L"NID_TEST_GROWTH_" + std::to_wstring(i));
        ids.push_back(GetNotificationID(names.back().c_str()));
    }
    for (int i = 0; i < 300; ++i)
    {
        // The temporary copy puts the text at another address than the one first interned, so the
        // lookup has to go by content.
        EXPECT_EQ(GetNotificationID(std::wstring(names[i]).c_str()), ids[i]);
        EXPECT_EQ(std::wstring(ids[i]), names[i]);
    }
}

TEST(NotificationID, vocabulary_holds_75_distinct_names)
{
    std::set<VX::NotificationID> ids;
    for (const wchar_t* name : VX::kNotificationVocabulary)
    {
        // Searching backwards from position 0 can only match at the start, so this is a prefix
        // test.
        EXPECT_EQ(std::wstring(name).rfind(L"NID_", 0), 0u) << std::wstring(name);
        // Interning maps equal names to one pointer, so a duplicate in the vocabulary would leave
        // the set with fewer than 75 members.
        ids.insert(GetNotificationID(name));
    }
    EXPECT_EQ(std::size(VX::kNotificationVocabulary), 75u);
    EXPECT_EQ(ids.size(), 75u);
    EXPECT_EQ(std::wstring(VX::NID_SET_STATUS_TEXT), L"NID_SET_STATUS_TEXT");
}

TEST(NotificationID, name_lookup_is_by_identity)
{
    const VX::NotificationID id = GetNotificationID(L"NID_APP_EXIT_REQ");
    EXPECT_TRUE(VX::GetNotificationName(id) == L"NID_APP_EXIT_REQ");
    // Same characters, different address: the reverse lookup compares pointers, so this array
    // finds nothing and yields an empty name.
    const wchar_t lookalike[] = L"NID_APP_EXIT_REQ";
    EXPECT_TRUE(VX::GetNotificationName(lookalike).IsEmpty()) << "a pointer not in the table is no name";
}

TEST(LNotification, create_carries_identifier_and_the_same_payload)
{
    int destroyed = 0;
    RCPtr<Payload> payload(new Payload(destroyed));
    RCPtr<LNotification> notification = LNotification::Create(L"NID_VALUE_CHANGE", payload);
    ASSERT_TRUE(notification);
    EXPECT_EQ(notification->GetIdentifier(), GetNotificationID(VX::NID_VALUE_CHANGE));
    // The payload is compared as its base class because Payload inherits it virtually, and the
    // base part may lie at another address than the whole object.
    EXPECT_EQ(notification->GetPayload().Get(), static_cast<VX::LRefCountedObject*>(payload.Get()));
    EXPECT_EQ(notification->GetPayloadAs<Payload>().Get(), payload.Get());
    EXPECT_FALSE(notification->IsPosted());
    // A null or empty name has no identifier, and the result is a null pointer instead of a
    // notification without one.
    EXPECT_FALSE(LNotification::Create(nullptr));
    EXPECT_FALSE(LNotification::Create(L""));
}

TEST(LNotification, without_pooling_the_last_release_destroys_it_and_drops_the_payload)
{
    int destroyed = 0;
    RCPtr<Payload> payload(new Payload(destroyed));
    RCPtr<LNotification> notification = LNotification::Create(L"NID_VALUE_CHANGE", payload);
    // One reference is the local pointer's and the other the notification's. Dropping the
    // notification takes the count back to 1.
    EXPECT_EQ(payload->GetRefCount(), 2);
    notification = nullptr;
    EXPECT_EQ(payload->GetRefCount(), 1);
    EXPECT_EQ(LNotification::GetPooledCount(), 0u);
}

TEST_F(PoolingOn, released_notification_is_pooled_clean_and_reused)
{
    int destroyed = 0;
    // The notification holds the only reference to this payload, so the counter reaches 1 as soon
    // as the notification lets go of it.
    RCPtr<LNotification> first = LNotification::Create(L"NID_MOUSE_MOVE", RCPtr<Payload>(new Payload(destroyed)));
    // A raw pointer adds no reference, so clearing first really is the last release. It is used
    // only to compare addresses.
    LNotification* const address = first.Get();
    first = nullptr;
    EXPECT_EQ(destroyed, 1) << "the pool keeps no payload alive";
    EXPECT_EQ(LNotification::GetPooledCount(), 1u);

    RCPtr<LNotification> second = LNotification::Create(L"NID_MOUSE_UP");
    // The reused object must look new: the new identifier, no payload from its earlier use and a
    // count of 1. Taking it out leaves the pool empty.
    EXPECT_EQ(second.Get(), address);
    EXPECT_EQ(second->GetIdentifier(), GetNotificationID(L"NID_MOUSE_UP"));
    EXPECT_FALSE(second->GetPayload());
    EXPECT_EQ(second->GetRefCount(), 1);
    EXPECT_EQ(LNotification::GetPooledCount(), 0u);
}

TEST_F(PoolingOn, pool_keeps_as_many_as_were_alive_and_switching_off_empties_it)
{
    {
        // All three are alive at once, so none can reuse another, and leaving the block puts three
        // separate objects in the pool.
        RCPtr<LNotification> a = LNotification::Create(L"NID_MOUSE_DOWN");
        RCPtr<LNotification> b = LNotification::Create(L"NID_MOUSE_DOWN");
        RCPtr<LNotification> c = LNotification::Create(L"NID_MOUSE_DOWN");
    }
    EXPECT_EQ(LNotification::GetPooledCount(), 3u);
    { RCPtr<LNotification> again = LNotification::Create(L"NID_MOUSE_DOWN"); }
    // The extra notification was taken from the pool and given back, so the count goes from 3 to 2
    // and returns to 3.
    EXPECT_EQ(LNotification::GetPooledCount(), 3u);
    LNotification::SetPoolingEnabled(false);
    EXPECT_EQ(LNotification::GetPooledCount(), 0u);
    EXPECT_FALSE(LNotification::IsPoolingEnabled());
}

TEST_F(PoolingOn, a_notification_still_shared_is_not_pooled)
{
    RCPtr<LNotification> held = LNotification::Create(L"NID_MOUSE_DOWN");
    RCPtr<LNotification> other = held;
    // This lowers the count from 2 to 1. Only the release that reaches 0 may pool the object, as
    // held still uses it.
    other = nullptr;
    EXPECT_EQ(LNotification::GetPooledCount(), 0u);
    EXPECT_EQ(held->GetRefCount(), 1);
}

} // namespace
