/*
 * Drives a handler table through a client that owns it, checking both which member function runs
 * and which registrations the table makes. Adding an entry for a given sender also registers the
 * panel with that distributor, so a sent notification reaches OnNotification, goes on to
 * InvokeHandler and ends in the matching member. Other cases call InvokeHandler directly, which
 * leaves the distributor out and exposes the returned result. The fixture gives each test a fresh
 * panel and two senders, and unregisters the panel at the end.
 */
#include "framework/core/NotificationHandler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace HandlerTest
{

using VX::LNotification;
using VX::LNotificationDistributor;
using VX::RCPtr;

class Panel : public VX::LNotificationClient
{
public:
    Panel() : handlers(new VX::LNotificationHandler<Panel>(*this)) {}

    // The distributor only knows the client interface, so without this forwarding call a sent
    // notification would never reach the table's entries.
    VXRESULT OnNotification(const RCPtr<LNotificationDistributor>& sender,
                            const RCPtr<LNotification>& notification) override
    {
        return handlers->InvokeHandler(sender, notification);
    }

    VXRESULT OnClick(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>&)
    {
        calls.push_back("click");
        lastSender = sender.Get();
        // The results 7 and 9 differ from each other and from 0, the answer for no entry, so a
        // result alone tells which member ran.
        return 7;
    }
    VXRESULT OnAnyClick(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&)
    {
        calls.push_back("any");
        return 9;
    }

    RCPtr<VX::LNotificationHandler<Panel>> handlers;
    std::vector<std::string> calls;
    // Kept for comparison only; it holds no reference and so does not keep the sender alive.
    LNotificationDistributor* lastSender = nullptr;
};

class Handlers : public ::testing::Test
{
protected:
    // Runs before the fixture members are destroyed, so the panel and both senders still exist
    // while the registrations are dropped.
    void TearDown() override { panel->UnregisterAll(); }

    RCPtr<Panel> panel{new Panel};
    RCPtr<LNotificationDistributor> button = RCPtr<LNotificationDistributor>::New();
    RCPtr<LNotificationDistributor> other = RCPtr<LNotificationDistributor>::New();
};

TEST_F(Handlers, entry_registers_the_owner_and_routes_to_its_member)
{
    EXPECT_EQ(panel->handlers->AddNotificationHandler(&Panel::OnClick, 0, button, L"NID_LEFT_CLICK"), S_OK);
    EXPECT_TRUE(button->IsClientRegistered(panel));
    button->SendNotification(LNotification::Create(L"NID_LEFT_CLICK"));
    EXPECT_EQ(panel->calls, (std::vector<std::string>{"click"}));
    EXPECT_EQ(panel->lastSender, button.Get());
}

TEST_F(Handlers, invoke_answers_the_member_result_and_zero_without_an_entry)
{
    panel->handlers->AddNotificationHandler(&Panel::OnClick, 0, button, L"NID_LEFT_CLICK");
    const auto click = LNotification::Create(L"NID_LEFT_CLICK");
    EXPECT_EQ(panel->handlers->InvokeHandler(button, click), 7);
    EXPECT_EQ(panel->handlers->Dispatch(other, click), 0) << "another sender";
    EXPECT_EQ(panel->handlers->InvokeHandler(button, LNotification::Create(L"NID_RIGHT_CLICK")), 0);
}

TEST_F(Handlers, any_sender_entry_serves_senders_without_their_own_entry)
{
    panel->handlers->AddNotificationHandler(&Panel::OnClick, 0, button, L"NID_LEFT_CLICK");
    EXPECT_EQ(panel->handlers->AddNotificationHandlerAnySender(&Panel::OnAnyClick, 0, L"NID_LEFT_CLICK"), S_OK);
    EXPECT_FALSE(other->IsClientRegistered(panel)) << "registers nowhere";
    const auto click = LNotification::Create(L"NID_LEFT_CLICK");
    // Both entries match this sender and identifier. The one made for the sender wins, giving 7
    // rather than 9.
    EXPECT_EQ(panel->handlers->InvokeHandler(button, click), 7);
    EXPECT_EQ(panel->handlers->InvokeHandler(other, click), 9);
    EXPECT_EQ(panel->handlers->InvokeHandler(nullptr, click), 9) << "a direct hand-over";
}

TEST_F(Handlers, refused_entries)
{
    // A null sender answers E_INVALIDARG, whereas an empty or null identifier answers E_FAIL. The
    // registration count of 0 afterwards shows that a refused entry leaves no registration behind.
    EXPECT_EQ(panel->handlers->AddNotificationHandler(&Panel::OnClick, 0, nullptr, L"NID_LEFT_CLICK"), E_INVALIDARG);
    EXPECT_EQ(panel->handlers->AddNotificationHandler(&Panel::OnClick, 0, button, L""), E_FAIL);
    EXPECT_EQ(panel->handlers->AddNotificationHandlerAnySender(&Panel::OnClick, 0, nullptr), E_FAIL);
    EXPECT_EQ(panel->GetRegistrationCount(), 0);
}

TEST_F(Handlers, removing_an_entry_unregisters_the_owner)
{
    panel->handlers->AddNotificationHandler(&Panel::OnClick, 0, button, L"NID_LEFT_CLICK");
    EXPECT_EQ(panel->handlers->RemoveNotificationHandler(button, L"NID_LEFT_CLICK"), S_OK);
    // Removing an entry that is already gone is not a failure: it answers S_FALSE. Sending with no
    // client left to receive answers the same.
    EXPECT_EQ(panel->handlers->RemoveNotificationHandler(button, L"NID_LEFT_CLICK"), S_FALSE);
    EXPECT_FALSE(button->IsClientRegistered(panel));
    EXPECT_EQ(button->SendNotification(LNotification::Create(L"NID_LEFT_CLICK")), S_FALSE);
}

TEST_F(Handlers, disabler_suspends_one_entry_for_its_scope)
{
    // A flag other than 0 is used so that a restore which lost the flags would be noticed at the
    // end.
    panel->handlers->AddNotificationHandler(&Panel::OnClick, 0, button, L"NID_LEFT_CLICK",
                                            VX::NOTIFICATION_FLAG_LATEST_ONLY);
    {
        // The entry and its registration go when the disabler is built and come back when the
        // inner block ends.
        VX::CAutoNotificationDisabler<Panel> disabler(*panel->handlers, button, L"NID_LEFT_CLICK");
        EXPECT_FALSE(button->IsClientRegistered(panel));
        EXPECT_FALSE(panel->handlers->HasHandler(button.Get(), L"NID_LEFT_CLICK"));
    }
    EXPECT_TRUE(panel->handlers->HasHandler(button.Get(), L"NID_LEFT_CLICK"));
    std::int32_t flags = 0;
    EXPECT_EQ(button->GetRegistrationFlags(panel, L"NID_LEFT_CLICK", flags), S_OK);
    EXPECT_EQ(flags, VX::NOTIFICATION_FLAG_LATEST_ONLY) << "restored with its registration flags";
}

TEST_F(Handlers, disabler_of_a_missing_entry_throws_the_failed_result)
{
    try
    {
        VX::CAutoNotificationDisabler<Panel> disabler(*panel->handlers, button, L"NID_LEFT_CLICK");
        FAIL() << "no exception";
    }
    catch (const VX::FailedResultException& error)
    {
        // Plain removal of a missing entry answers S_FALSE, but the disabler turns it into an
        // exception carrying E_FAIL, printed as 80004005. The whole text is compared, so it must
        // match to the character.
        EXPECT_STREQ(error.what(), "Failed Result : VXRESULT = 80004005 : "
                                   "VX::CAutoNotificationDisabler<class HandlerTest::Panel>::CAutoNotificationDisabler"
                                   " : NotificationHandler : Line 247");
    }
}

} // namespace HandlerTest
