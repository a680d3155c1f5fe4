/*
 * Checks how a distributor hands a notification to the receivers registered for its identifier,
 * and how distributors and clients let go of each other. Delivery runs from the newest
 * registration to the oldest, and the recorders write to a log that shows this order even when a
 * receiver changes the registrations halfway. Each registration holds internal references on both
 * sides. A client leaves once its last outside reference goes, while a distributor without outside
 * references stays until its last registration is withdrawn.
 */
#include "framework/core/NotificationDistributor.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{

using VX::LNotification;
using VX::LNotificationClient;
using VX::LNotificationDistributor;
using VX::LNotificationReceiver;
using VX::RCPtr;

// A client that logs what it receives and can run an action during a delivery.
class Recorder : public LNotificationClient
{
public:
    Recorder(std::string name, std::vector<std::string>& log, int* destroyed = nullptr)
        : m_name(std::move(name)), m_log(log), m_destroyed(destroyed)
    {
    }
    ~Recorder() override
    {
        if (m_destroyed)
            ++*m_destroyed;
    }

    VXRESULT OnNotification(const RCPtr<LNotificationDistributor>& sender,
                            const RCPtr<LNotification>& notification) override
    {
        m_log.push_back(m_name);
        lastSender = sender.Get();
        if (onDelivery)
        {
            auto action = std::move(onDelivery); // runs once
            action(sender, notification);
        }
        return S_OK;
    }

    std::function<void(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&)> onDelivery;
    // A plain pointer for comparison only. A counted one would keep the distributor alive and
    // upset the lifetime tests.
    LNotificationDistributor* lastSender = nullptr;

private:
    std::string m_name;
    std::vector<std::string>& m_log;
    int* m_destroyed;
};

// A plain receiver (no client bookkeeping) that refuses to leave.
class Stubborn : public LNotificationReceiver
{
public:
    VXRESULT OnNotification(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&) override
    {
        ++received;
        return S_OK;
    }
    VXRESULT OnRegistrationReleased(const RCPtr<LNotificationDistributor>&, VX::NotificationID) override
    {
        ++asked;
        return E_FAIL;
    }
    int received = 0;
    int asked = 0;
};

// Counts runs of the destructor, so a test can tell that the distributor is really gone and not
// merely out of its own reach.
class Counted : public LNotificationDistributor
{
public:
    explicit Counted(int& destroyed) : m_destroyed(destroyed) {}
    ~Counted() override { ++m_destroyed; }

private:
    int& m_destroyed;
};

// Both a distributor and a client, as every control is: it leaves and lets go of its
// registrations when its last outside reference goes.
class Control : public LNotificationDistributor, public LNotificationClient
{
public:
    explicit Control(int& destroyed) : m_destroyed(destroyed) {}
    ~Control() override { ++m_destroyed; }

    // Both directions have to be undone: clients registered with this control keep it as a
    // distributor, and its own registrations keep it as a client. The base version is called by
    // its qualified name, which avoids dispatching back into this override.
    VXRESULT ReleaseInternalReferences() override
    {
        ReleaseClients();
        UnregisterAll();
        return VX::LRefCountedObject::ReleaseInternalReferences();
    }

    // Outside references to the children, which keep them alive until the parent is destroyed.
    std::vector<RCPtr<Control>> children;

private:
    int& m_destroyed;
};

RCPtr<LNotification> Make(const wchar_t* name = L"NID_VALUE_CHANGE")
{
    return LNotification::Create(name);
}

class Distribution : public ::testing::Test
{
protected:
    // The caller must keep the returned pointer, normally in r1 to r3. A recorder that nobody
    // holds leaves the distributor at once and would never show up in the log.
    RCPtr<Recorder> Add(const std::string& name, const wchar_t* id = L"NID_VALUE_CHANGE", std::int32_t flags = 0)
    {
        RCPtr<Recorder> recorder(new Recorder(name, log));
        recorder->RegisterNotification(distributor, id, flags);
        return recorder;
    }

    // A test may use fewer than three recorders, hence the null check. The count must then be
    // zero, so a test that registers any other receiver has to remove it itself.
    void TearDown() override
    {
        for (auto* recorder : {&r1, &r2, &r3})
            if (*recorder)
                (*recorder)->UnregisterAll();
        EXPECT_EQ(distributor->GetRegistrationCount(), 0);
    }

    std::vector<std::string> log;
    RCPtr<LNotificationDistributor> distributor = RCPtr<LNotificationDistributor>::New();
    RCPtr<Recorder> r1, r2, r3;
};

using Log = std::vector<std::string>;

TEST_F(Distribution, newest_registration_receives_first)
{
    r1 = Add("R1");
    r2 = Add("R2");
    r3 = Add("R3");
    EXPECT_EQ(distributor->SendNotification(Make()), S_OK);
    EXPECT_EQ(log, (Log{"R3", "R2", "R1"}));
    EXPECT_EQ(r1->lastSender, distributor.Get());
}

TEST_F(Distribution, send_without_receivers_answers_s_false)
{
    // A name nobody ever registered for and one whose receivers have all left get the same answer.
    // S_FALSE is still a success code, whereas the null notification below is an error.
    EXPECT_EQ(distributor->SendNotification(Make()), S_FALSE);
    r1 = Add("R1");
    r1->UnregisterNotification(distributor, L"NID_VALUE_CHANGE");
    EXPECT_EQ(distributor->SendNotification(Make()), S_FALSE) << "an emptied pool";
    EXPECT_EQ(distributor->SendNotification(nullptr), E_INVALIDARG);
    EXPECT_TRUE(log.empty());
}

TEST_F(Distribution, only_receivers_of_the_identifier_are_reached)
{
    r1 = Add("R1", L"NID_VALUE_CHANGE");
    r2 = Add("R2", L"NID_MOUSE_UP");
    distributor->SendNotification(Make(L"NID_MOUSE_UP"));
    EXPECT_EQ(log, (Log{"R2"}));
}

TEST_F(Distribution, registering_again_replaces_the_flags_and_keeps_one_registration)
{
    r1 = RCPtr<Recorder>(new Recorder("R1", log));
    EXPECT_EQ(distributor->RegisterClient(r1, L"NID_VALUE_CHANGE", 0), S_OK);
    // S_FALSE tells of a repeated registration, not of a failure. The flags change from 0 to 4 and
    // the count stays 1, so the notification arrives once and a single unregister is enough.
    EXPECT_EQ(distributor->RegisterClient(r1, L"NID_VALUE_CHANGE", 4), S_FALSE);
    std::int32_t flags = -1;
    EXPECT_EQ(distributor->GetRegistrationFlags(r1, L"NID_VALUE_CHANGE", flags), S_OK);
    EXPECT_EQ(flags, 4);
    EXPECT_EQ(distributor->GetRegistrationCount(), 1);
    distributor->SendNotification(Make());
    EXPECT_EQ(log, (Log{"R1"}));
    EXPECT_EQ(distributor->UnregisterClient(r1, L"NID_VALUE_CHANGE"), S_OK);
    EXPECT_EQ(distributor->UnregisterClient(r1, L"NID_VALUE_CHANGE"), S_FALSE);
}

TEST_F(Distribution, argument_errors)
{
    r1 = RCPtr<Recorder>(new Recorder("R1", log));
    std::int32_t flags = 0;
    EXPECT_EQ(distributor->RegisterClient(nullptr, L"NID_VALUE_CHANGE"), E_INVALIDARG);
    // An empty name is turned down with S_FALSE, which a caller testing only for failure codes
    // will not notice. A null name when unregistering is an error.
    EXPECT_EQ(distributor->RegisterClient(r1, L""), S_FALSE);
    EXPECT_EQ(distributor->UnregisterClient(nullptr, L"NID_VALUE_CHANGE"), E_INVALIDARG);
    EXPECT_EQ(distributor->UnregisterClient(r1, nullptr), E_INVALIDARG);
    EXPECT_EQ(distributor->UnregisterClientFromAll(nullptr), E_INVALIDARG);
    EXPECT_EQ(distributor->GetRegistrationFlags(r1, L"NID_VALUE_CHANGE", flags), E_FAIL);
    // The client's method returns the identifier and not a result code, so a refusal shows as a
    // null pointer.
    EXPECT_EQ(r1->RegisterNotification(nullptr, L"NID_VALUE_CHANGE"), nullptr);
    EXPECT_EQ(r1->RegisterNotification(distributor, L""), nullptr);
    EXPECT_EQ(r1->UnregisterNotification(distributor, L"NID_VALUE_CHANGE"), S_FALSE) << "no registrations at all";
    // Gives the client a registration, so that the two calls below are not answered from the case
    // of having none, as the one above was.
    r1->RegisterNotification(distributor, L"NID_VALUE_CHANGE");
    EXPECT_EQ(r1->UnregisterNotification(nullptr, L"NID_VALUE_CHANGE"), E_INVALIDARG);
    EXPECT_EQ(r1->UnregisterNotification(distributor, nullptr), E_INVALIDARG);
}

TEST_F(Distribution, receiver_that_unregisters_itself_does_not_disturb_the_others)
{
    r1 = Add("R1");
    r2 = Add("R2");
    r3 = Add("R3");
    // The pool lists the oldest first, so R1 is at place 0, R2 at 1 and R3 at 2, and delivery
    // steps down. When R2 removes itself only R3 moves, from 2 to 1, and R1 is still next at 0.
    r2->onDelivery = [this](auto& sender, auto&) { r2->UnregisterNotification(sender, L"NID_VALUE_CHANGE"); };
    distributor->SendNotification(Make());
    EXPECT_EQ(log, (Log{"R3", "R2", "R1"}));
    log.clear();
    distributor->SendNotification(Make());
    EXPECT_EQ(log, (Log{"R3", "R1"}));
}

TEST_F(Distribution, receiver_that_unregisters_an_older_one_keeps_it_from_this_delivery)
{
    r1 = Add("R1");
    r2 = Add("R2");
    r3 = Add("R3");
    // Removing R1 from place 0 shifts both others down while R3 is being served: R3 to 1 and R2 to
    // 0. The delivery has to follow that shift; going on at the old place 1 would serve R3 twice
    // and miss R2.
    r3->onDelivery = [this](auto& sender, auto&) { r1->UnregisterNotification(sender, L"NID_VALUE_CHANGE"); };
    distributor->SendNotification(Make());
    EXPECT_EQ(log, (Log{"R3", "R2"}));
}

TEST_F(Distribution, registration_made_during_delivery_starts_with_the_next_notification)
{
    r1 = Add("R1");
    r2 = Add("R2");
    // A new registration goes in above the place being served, and delivery only steps down, so it
    // is not reached this time. Storing it in r3 keeps it alive and lets TearDown withdraw it.
    r2->onDelivery = [this](auto&, auto&) { r3 = Add("R4"); };
    distributor->SendNotification(Make());
    EXPECT_EQ(log, (Log{"R2", "R1"}));
    log.clear();
    distributor->SendNotification(Make());
    EXPECT_EQ(log, (Log{"R4", "R2", "R1"}));
}

TEST_F(Distribution, nested_send_of_the_same_identifier_leaves_the_outer_delivery_complete)
{
    r1 = Add("R1");
    r2 = Add("R2");
    r3 = Add("R3");
    r2->onDelivery = [](auto& sender, auto&) { sender->SendNotification(Make()); };
    distributor->SendNotification(Make());
    // The outer delivery serves R3 and R2, then R2 starts an inner one that runs through R3, R2
    // and R1 before the outer goes on to R1. R2's action was used up before the inner send began,
    // so it does not send again.
    EXPECT_EQ(log, (Log{"R3", "R2", "R3", "R2", "R1", "R1"}));
}

TEST_F(Distribution, latest_only_registration_receives_only_its_pending_notification)
{
    r1 = Add("R1", L"NID_SET_STATUS_TEXT", VX::NOTIFICATION_FLAG_LATEST_ONLY);
    r2 = Add("R2", L"NID_SET_STATUS_TEXT");
    auto pool = distributor->FindClientPool(VX::GetNotificationID(L"NID_SET_STATUS_TEXT"));
    ASSERT_TRUE(pool);
    // The pool shows the flag although only one of its two registrations asked for it.
    EXPECT_EQ(pool->GetFlags() & VX::NOTIFICATION_FLAG_LATEST_ONLY, VX::NOTIFICATION_FLAG_LATEST_ONLY);

    RCPtr<LNotification> older = Make(L"NID_SET_STATUS_TEXT");
    RCPtr<LNotification> newer = Make(L"NID_SET_STATUS_TEXT");
    distributor->SendNotification(older);
    EXPECT_EQ(log, (Log{"R2"})) << "never posted";
    // Marks by hand what posting would mark. The second call replaces the first, leaving only the
    // newer notification pending.
    pool->MarkPending(older);
    pool->MarkPending(newer);
    log.clear();
    distributor->SendNotification(older);
    distributor->SendNotification(newer);
    distributor->SendNotification(newer);
    // The older one reaches R2 alone. The newer one reaches R2 and then R1, which uses up the
    // pending mark, so sending it again reaches only R2.
    EXPECT_EQ(log, (Log{"R2", "R2", "R1", "R2"}));
}

TEST_F(Distribution, dispatch_at_reports_the_place_after_removals)
{
    r1 = Add("R1");
    r2 = Add("R2");
    r3 = Add("R3");
    auto pool = distributor->FindClientPool(VX::GetNotificationID(L"NID_VALUE_CHANGE"));
    r2->onDelivery = [this](auto& sender, auto&) { r1->UnregisterNotification(sender, L"NID_VALUE_CHANGE"); };
    // R2 is served at place 1 and removes R1 below it, so it now stands at 0 and that is the
    // answer. A caller stepping down from there knows that nobody is left.
    EXPECT_EQ(pool->DispatchAt(*distributor, 1, Make()), 0);
    EXPECT_EQ(log, (Log{"R2"}));
    // Two registrations remain, and a place past the end answers their number. Stepping down from
    // 2 leads to place 1, the newest one.
    EXPECT_EQ(pool->DispatchAt(*distributor, 5, Make()), 2);
}

TEST(LNotificationClient, unregister_all_leaves_every_distributor)
{
    Log log;
    auto d1 = RCPtr<LNotificationDistributor>::New();
    auto d2 = RCPtr<LNotificationDistributor>::New();
    RCPtr<Recorder> client(new Recorder("C", log));
    EXPECT_EQ(client->RegisterNotification(d1, L"NID_MOUSE_UP"), VX::GetNotificationID(L"NID_MOUSE_UP"));
    client->RegisterNotification(d1, L"NID_MOUSE_DOWN");
    client->RegisterNotification(d2, L"NID_MOUSE_UP");
    EXPECT_EQ(client->GetDistributorCount(), 2u);
    // One internal reference for each registration: two names with d1 and one with d2 make 3,
    // although only two distributors are listed.
    EXPECT_EQ(client->GetInternalCount(), 3);
    EXPECT_EQ(client->UnregisterAll(), 3);
    EXPECT_EQ(client->GetDistributorCount(), 0u);
    EXPECT_EQ(client->GetRegistrationCount(), 0);
    EXPECT_EQ(client->GetInternalCount(), 0);
    EXPECT_EQ(client->GetRefCount(), 1);
    EXPECT_FALSE(d1->IsClientRegistered(client));
    // The registrations also held d1, so its counts show that leaving gave those references back.
    EXPECT_EQ(d1->GetRefCount(), 1);
    EXPECT_EQ(d1->GetInternalCount(), 0);
}

TEST(LNotificationClient, stays_listed_until_its_last_registration_with_a_distributor_goes)
{
    Log log;
    auto distributor = RCPtr<LNotificationDistributor>::New();
    RCPtr<Recorder> client(new Recorder("C", log));
    client->RegisterNotification(distributor, L"NID_MOUSE_UP");
    client->RegisterNotification(distributor, L"NID_MOUSE_DOWN");
    client->UnregisterNotification(distributor, L"NID_MOUSE_UP");
    EXPECT_EQ(client->GetDistributorCount(), 1u);
    client->UnregisterNotification(distributor, L"NID_MOUSE_DOWN");
    EXPECT_EQ(client->GetDistributorCount(), 0u);
}

TEST(NotificationLifetime, distributor_and_clients_go_with_the_last_outside_references)
{
    Log log;
    int distributorsGone = 0;
    int clientsGone = 0;
    // The count covers the whole process, so the test compares it with its value at the start and
    // not with zero.
    const std::size_t activeBefore = LNotificationDistributor::GetActiveDistributorCount();
    RCPtr<LNotificationDistributor> distributor(new Counted(distributorsGone));
    RCPtr<Recorder> a(new Recorder("A", log, &clientsGone));
    RCPtr<Recorder> b(new Recorder("B", log, &clientsGone));
    a->RegisterNotification(distributor, L"NID_VALUE_CHANGE");
    a->RegisterNotification(distributor, L"NID_MOUSE_UP");
    b->RegisterNotification(distributor, L"NID_VALUE_CHANGE");
    EXPECT_EQ(LNotificationDistributor::GetActiveDistributorCount(), activeBefore + 1);

    // Three registrations keep the distributor now. Dropping "A" withdraws two of them and
    // dropping "B" the last, and only then is it destroyed.
    distributor = nullptr;
    EXPECT_EQ(distributorsGone, 0) << "its registrations keep it";
    a = nullptr;
    EXPECT_EQ(clientsGone, 1) << "a client leaves when its last outside reference goes";
    EXPECT_EQ(distributorsGone, 0);
    b = nullptr;
    EXPECT_EQ(clientsGone, 2);
    EXPECT_EQ(distributorsGone, 1);
    EXPECT_EQ(LNotificationDistributor::GetActiveDistributorCount(), activeBefore);
}

TEST(NotificationLifetime, control_listening_to_its_own_children_goes_with_its_last_reference)
{
    int gone = 0;
    RCPtr<Control> parent(new Control(gone));
    {
        RCPtr<Control> child1(new Control(gone));
        RCPtr<Control> child2(new Control(gone));
        // From the end of this block only the parent holds the children from outside. The
        // registrations run from parent to child, from child to parent and between siblings, so
        // plain counting would leave cycles that never end.
        parent->children = {child1, child2};
        parent->RegisterNotification(child1, L"NID_LEFT_CLICK");
        parent->RegisterNotification(child2, L"NID_LEFT_CLICK");
        child1->RegisterNotification(parent, L"NID_ENABLED_CONDITION_CHANGE");
        child2->RegisterNotification(child1, L"NID_SIBLING_KEY");
    }
    EXPECT_EQ(gone, 0);
    // The parent first gives up its registrations in both directions and is destroyed, which drops
    // its list of children. Each child then goes the same way, making three.
    parent = nullptr;
    EXPECT_EQ(gone, 3);
}

TEST(NotificationLifetime, release_clients_lets_clients_leave_and_keeps_a_refusing_receiver)
{
    Log log;
    auto distributor = RCPtr<LNotificationDistributor>::New();
    RCPtr<Recorder> client(new Recorder("C", log));
    RCPtr<Stubborn> stubborn(new Stubborn);
    client->RegisterNotification(distributor, L"NID_VALUE_CHANGE");
    client->RegisterNotification(distributor, L"NID_MOUSE_UP");
    distributor->RegisterClient(stubborn, L"NID_VALUE_CHANGE");
    // Succeeds even though one receiver refuses. The client gives up both names, while the
    // refusing receiver is asked once and keeps receiving afterwards.
    EXPECT_EQ(distributor->ReleaseClients(), S_OK);
    EXPECT_EQ(client->GetRegistrationCount(), 0);
    EXPECT_EQ(client->GetDistributorCount(), 0u);
    EXPECT_EQ(stubborn->asked, 1);
    EXPECT_TRUE(distributor->IsClientRegistered(stubborn));
    distributor->SendNotification(Make());
    EXPECT_EQ(stubborn->received, 1);
    EXPECT_TRUE(log.empty());
    // The result is the number of registrations removed, here the single one that was refused
    // before.
    EXPECT_EQ(distributor->UnregisterClientFromAll(stubborn), 1);
    EXPECT_EQ(stubborn->GetRefCount(), 1);
}

TEST(NotificationLifetime, receiver_may_drop_the_last_reference_to_its_distributor_during_delivery)
{
    Log log;
    int gone = 0;
    RCPtr<LNotificationDistributor> distributor(new Counted(gone));
    RCPtr<Recorder> client(new Recorder("C", log));
    client->RegisterNotification(distributor, L"NID_DIALOG_CLOSED");
    // After both steps neither the test nor a registration holds the distributor. Only the
    // delivery's own reference, passed in here as the sender, keeps it alive until the call
    // unwinds.
    client->onDelivery = [&](auto& sender, auto&) {
        distributor = nullptr;
        client->UnregisterNotification(sender, L"NID_DIALOG_CLOSED");
    };
    RCPtr<LNotificationDistributor> sender = distributor;
    // The send goes through a plain pointer so that no counted pointer in the test outlives the
    // action and hides an early destruction. The pointer must not be used after the send, since
    // the object is gone by then.
    LNotificationDistributor* raw = sender.Get();
    sender = nullptr;
    raw->SendNotification(Make(L"NID_DIALOG_CLOSED"));
    EXPECT_EQ(gone, 1) << "destroyed once the delivery released it";
}

} // namespace
