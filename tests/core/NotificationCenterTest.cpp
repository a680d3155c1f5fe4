/*
 * Checks how notifications posted to a centre wait in its queue and reach the registered listeners
 * when the centre, or the manager that owns it, processes the queue. Posting delivers nothing,
 * whereas SendNotification goes straight to the receivers. Listeners append to a log, so the tests
 * can compare the exact order of deliveries. The lifetime tests also look at reference counts, the
 * number of active distributors and the demand for idle ticks. Those last two are shared by the
 * whole process, so each test has to withdraw what it registered.
 */
#include "framework/core/IdleTicks.h"
#include "framework/core/NotificationCenter.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{

using VX::LNotification;
using VX::LNotificationCenter;
using VX::LNotificationCenterManager;
using VX::LNotificationDistributor;
using VX::RCPtr;

using Log = std::vector<std::string>;

// Payload whose text tells apart notifications of the same name in the log.
class Tag : public virtual VX::LRefCountedObject
{
public:
    explicit Tag(std::string text) : text(std::move(text)) {}
    const std::string text;
};

// Logs "<name>:<payload tag or notification name>" and can run an action once.
class Listener : public VX::LNotificationClient
{
public:
    Listener(std::string name, Log& log, int* destroyed = nullptr)
        : m_name(std::move(name)), m_log(log), m_destroyed(destroyed)
    {
    }
    ~Listener() override
    {
        if (m_destroyed)
            ++*m_destroyed;
    }

    VXRESULT OnNotification(const RCPtr<LNotificationDistributor>& sender,
                            const RCPtr<LNotification>& notification) override
    {
        // A notification without a Tag is logged as "idle" whatever its name is. The idle
        // notifications sent by a centre arrive here that way.
        const auto tag = notification->GetPayloadAs<Tag>();
        m_log.push_back(m_name + ":" + (tag ? tag->text : "idle"));
        if (onDelivery)
        {
            // Moved into a local so that the action is used up before it runs. In the test that
            // posts from a delivery, an action left in place would post again at every pass.
            auto action = std::move(onDelivery);
            action(sender, notification);
        }
        return S_OK;
    }

    std::function<void(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&)> onDelivery;

private:
    std::string m_name;
    Log& m_log;
    int* m_destroyed;
};

RCPtr<LNotification> Tagged(const std::string& text, const wchar_t* name = VX::NID_VALUE_CHANGE)
{
    return LNotification::Create(name, RCPtr<Tag>(new Tag(text)));
}

// The log is declared first and so destroyed last, because the listeners hold a reference to it.
class Centers : public ::testing::Test
{
protected:
    // Keeps a reference to the listener in the fixture, so a test may ignore the returned pointer.
    // Without it the listener would leave the centre as soon as its last outside reference went,
    // and nothing would be logged.
    RCPtr<Listener> Listen(const std::string& name, const wchar_t* id = VX::NID_VALUE_CHANGE, std::int32_t flags = 0)
    {
        RCPtr<Listener> listener(new Listener(name, log));
        listener->RegisterNotification(center, id, flags);
        listeners.push_back(listener);
        return listener;
    }

    // Withdraws whatever a test left registered, so that an idle listener doesn't carry its demand
    // for ticks into the next test.
    void TearDown() override
    {
        for (auto& listener : listeners)
            listener->UnregisterAll();
    }

    Log log;
    RCPtr<LNotificationCenterManager> manager = RCPtr<LNotificationCenterManager>::New();
    RCPtr<LNotificationCenter> center = manager->GetCenter(L"test");
    std::vector<RCPtr<Listener>> listeners;
};

TEST_F(Centers, posted_notifications_are_delivered_in_order_at_the_next_pass)
{
    Listen("A");
    EXPECT_EQ(center->Post(Tagged("1")), S_OK);
    EXPECT_EQ(center->PostNew(VX::NID_VALUE_CHANGE, RCPtr<Tag>(new Tag("2"))), S_OK);
    EXPECT_TRUE(log.empty()) << "posting delivers nothing";
    EXPECT_FALSE(manager->ProcessQueues(false));
    EXPECT_EQ(log, (Log{"A:1", "A:2"}));
}

TEST_F(Centers, a_notification_is_posted_once_at_a_time)
{
    Listen("A");
    RCPtr<LNotification> notification = Tagged("x");
    EXPECT_EQ(center->Post(notification), S_OK);
    EXPECT_TRUE(notification->IsPosted());
    // The posted mark belongs to the notification and not to a queue, which is why the second
    // centre refuses it too. Delivery clears the mark, and the same object can then be queued
    // again.
    EXPECT_EQ(center->Post(notification), E_INVALIDARG);
    auto second = manager->GetCenter(L"second");
    EXPECT_EQ(second->Post(notification), E_INVALIDARG) << "whichever queue holds it";
    center->Process(false);
    EXPECT_FALSE(notification->IsPosted());
    EXPECT_EQ(center->Post(notification), S_OK);
    center->Process(false);
    EXPECT_EQ(log, (Log{"A:x", "A:x"}));
    EXPECT_EQ(center->Post(nullptr), E_INVALIDARG);
}

TEST_F(Centers, a_post_during_delivery_waits_for_the_next_pass)
{
    auto a = Listen("A");
    // A pass handles only what was queued when it began. If it also took notifications posted
    // meanwhile, a listener that answers each delivery with a post would keep it from ever ending.
    // The true returned by the first pass reports the one left over.
    a->onDelivery = [this](auto&, auto&) { center->Post(Tagged("later")); };
    center->Post(Tagged("now"));
    EXPECT_TRUE(manager->ProcessQueues(false)) << "more to do";
    EXPECT_EQ(log, (Log{"A:now"}));
    EXPECT_FALSE(manager->ProcessQueues(false));
    EXPECT_EQ(log, (Log{"A:now", "A:later"}));
}

TEST_F(Centers, idle_pass_sends_each_centres_idle_after_its_queue_from_the_last_centre)
{
    auto other = manager->GetCenter(L"other");
    RCPtr<Listener> idleOther(new Listener("O", log));
    idleOther->RegisterNotification(other, VX::NID_IDLE);
    listeners.push_back(idleOther);
    Listen("A");
    Listen("I", VX::NID_IDLE);
    center->Post(Tagged("1"));
    manager->ProcessQueues(true);
    // The manager goes from the last centre to the first. "other" has an empty queue and sends
    // just its idle, then "test" delivers "1" before its own idle.
    EXPECT_EQ(log, (Log{"O:idle", "A:1", "I:idle"}));
    log.clear();
    manager->ProcessQueues(false);
    EXPECT_TRUE(log.empty());
}

TEST_F(Centers, latest_only_registration_gets_the_last_of_several_posts)
{
    Listen("L", VX::NID_SET_STATUS_TEXT, VX::NOTIFICATION_FLAG_LATEST_ONLY);
    Listen("N", VX::NID_SET_STATUS_TEXT);
    center->Post(Tagged("first", VX::NID_SET_STATUS_TEXT));
    center->Post(Tagged("second", VX::NID_SET_STATUS_TEXT));
    center->SendNotification(Tagged("sent", VX::NID_SET_STATUS_TEXT));
    center->Process(false);
    // The direct send comes first and skips L, because it is not the pending notification. In the
    // pass "first" is no longer the latest, so L gets only "second". N comes before L each time
    // because it registered later.
    EXPECT_EQ(log, (Log{"N:sent", "N:first", "N:second", "L:second"}));
}

TEST_F(Centers, re_entered_processing_only_sends_idle)
{
    auto a = Listen("A");
    Listen("I", VX::NID_IDLE);
    bool more = false;
    // The inner call leaves the queue to the pass already running and sends only the idle, which
    // is why "I:idle" falls between the two deliveries. The outer call passes false and adds no
    // idle of its own.
    a->onDelivery = [&](auto&, auto&) { more = center->Process(true); };
    center->Post(Tagged("1"));
    center->Post(Tagged("2"));
    center->Process(false);
    EXPECT_EQ(log, (Log{"A:1", "I:idle", "A:2"}));
    EXPECT_TRUE(more) << "the second was still queued";
}

TEST_F(Centers, clearing_or_closing_during_a_pass_ends_it)
{
    auto a = Listen("A");
    // Clear drops "2", and the notification posted after it must wait although the queue was
    // emptied first. The pass ends there and answers true for that one waiting notification.
    a->onDelivery = [this](auto&, auto&) {
        EXPECT_FALSE(center->Clear());
        center->Post(Tagged("after clear"));
    };
    center->Post(Tagged("1"));
    center->Post(Tagged("2"));
    EXPECT_TRUE(center->Process(false));
    EXPECT_EQ(log, (Log{"A:1"}));

    log.clear();
    // "after clear" is still queued ahead of "3". Its delivery closes the centre, so "3" is
    // dropped and the pass has nothing more to report.
    a->onDelivery = [this](auto&, auto&) { center->Close(); };
    center->Post(Tagged("3"));
    EXPECT_FALSE(center->Process(true));
    EXPECT_EQ(log, (Log{"A:after clear"}));
}

TEST_F(Centers, clear_drops_without_delivering_and_frees_the_notifications)
{
    Listen("A");
    RCPtr<LNotification> first = Tagged("1");
    center->Post(first);
    center->Post(Tagged("2"));
    // Clearing also takes the posted mark off the dropped notifications; otherwise the caller
    // still holding one could never post it again.
    EXPECT_FALSE(center->Clear());
    EXPECT_FALSE(first->IsPosted());
    center->Process(true);
    EXPECT_TRUE(log.empty());
}

TEST_F(Centers, closed_queue_refuses_posts_and_closes_once)
{
    Listen("A");
    center->Post(Tagged("dropped"));
    center->Close();
    EXPECT_TRUE(center->IsClosed());
    EXPECT_FALSE(center->GetPostingReceiver());
    RCPtr<LNotification> late = Tagged("late");
    EXPECT_EQ(center->Post(late), E_FAIL);
    // A refused post must not leave the mark set, or the notification would count as queued while
    // no queue holds it.
    EXPECT_FALSE(late->IsPosted());
    EXPECT_EQ(center->SetDistributor(center), E_FAIL);
    const auto internal = center->GetInternalCount();
    center->Close();
    EXPECT_EQ(center->GetInternalCount(), internal) << "a second Close changes no count";
    EXPECT_FALSE(manager->ProcessQueues(true));
    EXPECT_TRUE(log.empty());
}

// The window's idle tick runs only while these want it, so every way a registration or a queued
// notification goes must give the demand back.
TEST_F(Centers, idle_ticks_are_wanted_while_an_idle_receiver_is_registered_or_a_notification_waits)
{
    // The checks below read one process-wide state, so a demand left by another test would make
    // them meaningless.
    ASSERT_FALSE(VX::IdleTicks::AreWanted()) << "nothing from an earlier test is left over";
    auto idle = Listen("I", VX::NID_IDLE);
    auto other = Listen("A");
    EXPECT_TRUE(VX::IdleTicks::AreWanted());
    idle->UnregisterNotification(center, VX::NID_IDLE);
    EXPECT_FALSE(VX::IdleTicks::AreWanted()) << "a receiver of another name wants no ticks";

    // The idle listener has gone by now, which leaves the queued notification as the only reason
    // for ticks. Delivery and Clear are each checked as a way to end that demand.
    center->Post(Tagged("delivered"));
    EXPECT_TRUE(VX::IdleTicks::AreWanted());
    center->Process(false);
    EXPECT_FALSE(VX::IdleTicks::AreWanted());

    center->Post(Tagged("cleared"));
    center->Clear();
    EXPECT_FALSE(VX::IdleTicks::AreWanted());

    // A centre that goes with a registration and a notification left in it.
    RCPtr<Listener> stays(new Listener("S", log));
    {
        // Made without the manager, so the end of the block drops the last outside reference and
        // the centre goes with its queue and registration still in place.
        auto gone = RCPtr<LNotificationCenter>(new LNotificationCenter(L"gone"));
        stays->RegisterNotification(gone, VX::NID_IDLE);
        gone->Post(Tagged("dropped"));
        EXPECT_TRUE(VX::IdleTicks::AreWanted());
    }
    // The listener never unregistered itself; the departing centre withdrew the registration.
    EXPECT_EQ(stays->GetRegistrationCount(), 0);
    EXPECT_FALSE(VX::IdleTicks::AreWanted());
    EXPECT_EQ(log, (Log{"A:delivered"}));
}

TEST(LNotificationQueue, needs_one_distributor)
{
    auto queue = RCPtr<VX::LNotificationQueue>::New();
    auto distributor = RCPtr<LNotificationDistributor>::New();
    // Without a distributor the queue has nowhere to deliver, so it refuses the post. The
    // distributor can be set once, and even the same one is refused a second time.
    EXPECT_EQ(queue->Post(Tagged("x")), E_FAIL);
    EXPECT_EQ(queue->SetDistributor(distributor), S_OK);
    EXPECT_EQ(queue->SetDistributor(distributor), E_FAIL);
    EXPECT_EQ(queue->Post(Tagged("x")), S_OK);
    EXPECT_EQ(queue->GetCount(), 1u);
}

TEST(LNotificationQueue, posting_receiver_turns_a_delivery_into_a_post)
{
    Log log;
    auto queue = RCPtr<VX::LNotificationQueue>::New();
    auto target = RCPtr<LNotificationDistributor>::New();
    queue->SetDistributor(target);
    RCPtr<Listener> listener(new Listener("Q", log));
    listener->RegisterNotification(target, VX::NID_EDIT_COPY_REQ);

    auto source = RCPtr<LNotificationDistributor>::New();
    // The posting receiver is registered with one distributor while its queue delivers through
    // another. A send on the source thus becomes a post, and the listener on the target hears of
    // it only when the queue is processed.
    source->RegisterClient(queue->GetPostingReceiver(), VX::NID_EDIT_COPY_REQ);
    RCPtr<LNotification> sent = Tagged("copy", VX::NID_EDIT_COPY_REQ);
    source->SendNotification(sent);
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(sent->IsPosted()) << "a copy is queued";
    queue->Process(false);
    EXPECT_EQ(log, (Log{"Q:copy"}));

    EXPECT_EQ(source->ReleaseClients(), S_OK);
    EXPECT_TRUE(source->IsClientRegistered(queue->GetPostingReceiver())) << "it never leaves";
    // ReleaseClients did not remove the posting receiver, so it has to be taken out explicitly.
    source->UnregisterClientFromAll(queue->GetPostingReceiver());
    listener->UnregisterAll();
}

TEST(LNotificationQueue, goes_with_its_last_outside_reference)
{
    struct Watched : VX::LNotificationQueue
    {
        explicit Watched(int& gone) : gone(gone) {}
        ~Watched() override { ++gone; }
        int& gone;
    };
    int gone = 0;
    RCPtr<Watched> queue(new Watched(gone));
    auto source = RCPtr<LNotificationDistributor>::New();
    auto receiver = queue->GetPostingReceiver();
    source->RegisterClient(receiver, VX::NID_EDIT_CUT_REQ);
    // The receiver is still held by the test and registered with the source, so it outlives its
    // queue. It must then accept a delivery and answer S_OK without reaching for the queue.
    queue = nullptr;
    EXPECT_EQ(gone, 1) << "the posting receiver's reference does not keep it";
    EXPECT_EQ(source->SendNotification(Tagged("cut", VX::NID_EDIT_CUT_REQ)), S_OK) << "posts into nothing";
    source->UnregisterClientFromAll(receiver);
}

TEST(LNotificationCenterManager, centres_are_found_by_name)
{
    auto manager = RCPtr<LNotificationCenterManager>::New();
    const auto& first = manager->GetCenter(L"ui");
    EXPECT_TRUE(first->GetName() == L"ui");
    EXPECT_EQ(manager->GetCenter(VX::StringT<wchar_t, char>(L"ui")).Get(), first.Get());
    // An empty name gives a null pointer and adds no centre, so the count below stays at 1.
    EXPECT_FALSE(manager->GetCenter(L""));
    EXPECT_EQ(manager->GetCenterCount(), 1u);
    EXPECT_EQ(LNotificationCenter::GetNotificationID(L"NID_IDLE"), VX::GetNotificationID(VX::NID_IDLE));
}

TEST(LNotificationCenterManager, default_centre_is_the_application_centre_of_the_singleton)
{
    const auto& center = LNotificationCenterManager::GetDefaultCenter();
    ASSERT_TRUE(center);
    EXPECT_TRUE(center->GetName() == L"application");
    EXPECT_EQ(LNotificationCenterManager::GetInstance()->GetCenter(L"application").Get(), center.Get());
    // The singleton would otherwise live on into later tests with its application centre.
    LNotificationCenterManager::ReleaseInstance();
}

TEST(LNotificationCenterManager, a_centre_held_stays_usable_while_centres_are_added_and_after_the_manager_goes)
{
    Log log;
    auto manager = RCPtr<LNotificationCenterManager>::New();
    // Kept the way a worker keeps the default centre.
    const auto& held = manager->GetCenter(L"application");
    RCPtr<Listener> listener(new Listener("A", log));
    listener->RegisterNotification(held, VX::NID_VALUE_CHANGE);
    // The held centre is a reference to a pointer stored elsewhere, not a counted pointer of its
    // own. It stays valid only if adding centres does not move that pointer, which 64 more of them
    // put to the test.
    for (int i = 0; i < 64; ++i)
        manager->GetCenter(VX::StringT<wchar_t, char>::Format(L"centre %d", i));
    EXPECT_EQ(held->Post(Tagged("after growth")), S_OK);
    manager = nullptr;
    EXPECT_EQ(held->Post(Tagged("after the manager")), S_OK);
    EXPECT_FALSE(held->Process(false));
    EXPECT_EQ(log, (Log{"A:after growth", "A:after the manager"}));
    listener->UnregisterAll();
}

TEST(LNotificationCenterManager, releasing_the_manager_tears_centres_down_undelivered)
{
    Log log;
    int listenersGone = 0;
    auto manager = RCPtr<LNotificationCenterManager>::New();
    RCPtr<Listener> listener(new Listener("A", log, &listenersGone));
    listener->RegisterNotification(manager->GetCenter(L"app"), VX::NID_VALUE_CHANGE);
    manager->GetCenter(L"app")->Post(Tagged("pending"));
    // Taken after the centre exists, since a centre counts as an active distributor. Releasing the
    // manager must bring the number down by exactly one.
    const std::size_t active = LNotificationDistributor::GetActiveDistributorCount();
    manager = nullptr;
    EXPECT_EQ(listener->GetRegistrationCount(), 0) << "its clients were asked to leave";
    EXPECT_EQ(LNotificationDistributor::GetActiveDistributorCount(), active - 1);
    EXPECT_TRUE(log.empty());
    // The listener can go now only because the torn-down centre kept no reference to it.
    listener = nullptr;
    EXPECT_EQ(listenersGone, 1);
}

TEST(LNotificationPool, notification_dropped_with_its_queue_is_reused_unposted)
{
    LNotification::SetPoolingEnabled(true);
    LNotification* address = nullptr;
    {
        // Declared before the notification and so destroyed after it. The queue therefore holds
        // the last reference, and the notification returns to the pool from there, still
        // undelivered.
        auto manager = RCPtr<LNotificationCenterManager>::New();
        RCPtr<LNotification> posted = Tagged("stranded");
        address = posted.Get();
        manager->GetCenter(L"short-lived")->Post(posted);
    }
    auto manager = RCPtr<LNotificationCenterManager>::New();
    const auto& center = manager->GetCenter(L"next");
    RCPtr<LNotification> reused;
    // The pool may hand out another notification first, hence up to four tries. The remembered
    // address is only compared and never followed, as its object has been given back.
    for (int i = 0; i < 4 && reused.Get() != address; ++i)
        reused = LNotification::Create(VX::NID_VALUE_CHANGE);
    ASSERT_EQ(reused.Get(), address);
    // A posted mark that survived the reuse would make this answer E_INVALIDARG.
    EXPECT_EQ(center->Post(reused), S_OK);
    LNotification::SetPoolingEnabled(false);
}

} // namespace
