// Removal that waits for the next idle pass and renaming, both from inside notification
// handlers of the controls concerned.

#include "StateTestSupport.h"

#include <algorithm>

namespace
{

using namespace ControlTest;
using VX::LControl;
using VX::RCPtr;

// Builds a small tree under root (a, b and c, with grandchild inside c), puts it in a window, and
// checks what happens when controls are removed, moved or renamed while the window is using them.
// RemoveChild hides a control and queues it; window->ProcessQueues(true) runs the idle pass that
// destroys what is queued. Outcomes are read from the shared log through Destroyed(), from the
// child list, and from the window's capture control and idle receivers. Handlers put into
// listener->onNotification capture by reference, so the tests clear them once the triggering
// change is done.
class Removal : public StateFixture
{
protected:
    void SetUp() override
    {
        StateFixture::SetUp();
        // Its own notification table, so that it can ask the window for idle ticks.
        root->Initialize();
        root->MarkInitialized();
        a = Add(root.Get(), "a", 1);
        b = Add(root.Get(), "b", 2);
        c = Add(root.Get(), "c", 3);
        grandchild = Add(c.Get(), "grandchild", 1);
        window->SetRootControl(root);
        // Building the tree leaves its own traces; dropping them lets each test see just what it
        // caused.
        TakeJournal();
        Log().clear();
    }
    void TearDown() override
    {
        // The fixture's references go before the base tears down, so these members do not keep the
        // controls alive across it.
        a = b = c = grandchild = nullptr;
        StateFixture::TearDown();
    }

    // Returns the names destroyed since the log was last cleared, in log order: "destroy a" gives
    // "a", as the prefix is 8 characters long. The whole log is emptied, other entries included,
    // so a second call with nothing new in between returns an empty list.
    std::vector<std::string> Destroyed()
    {
        std::vector<std::string> destroyed;
        for (const std::string& entry : Log())
            if (entry.starts_with("destroy "))
                destroyed.push_back(entry.substr(8));
        Log().clear();
        return destroyed;
    }

    // Being destroyed and being freed are separate here: these references keep the objects alive,
    // so a test can still ask a control for its parent or idle requests after its destroy entry
    // was logged.
    RCPtr<StateControl> a, b, c, grandchild;
};

TEST_F(Removal, controls_removed_inside_a_handler_stay_hidden_in_the_tree_until_the_next_idle_pass)
{
    // a takes itself and its sibling out while its value change is being announced.
    listener->onNotification = [&](LControl& sender, const std::string& what) {
        // The handler hears other controls and other notifications too; without this filter the
        // removals would run at the wrong moment or repeatedly.
        if (&sender != a.Get() || what != "VALUE_CHANGE")
            return;
        EXPECT_EQ(root->RemoveChild(a), S_OK);
        EXPECT_EQ(root->RemoveChild(b), S_OK);
        EXPECT_EQ(root->RemoveChild(grandchild), E_INVALIDARG) << "not root's child";
        // Still usable by the handler that removed it.
        EXPECT_EQ(Utf8(a->GetParent()->GetName()), "root");
    };
    a->SetNormalizedValue(0.5);
    listener->onNotification = nullptr;

    EXPECT_EQ(ChildNames(*root), "a,b,c") << "nothing leaves before the idle pass";
    EXPECT_FALSE(a->IsEffectivelyVisible(false));
    EXPECT_FALSE(b->IsEffectivelyVisible(false));
    EXPECT_TRUE(grandchild->IsEffectivelyVisible(false));
    EXPECT_EQ(root->GetIdleRequests(), 1) << "one request for the queue, not one per control";
    EXPECT_TRUE(Destroyed().empty());

    window->ProcessQueues(true);
    EXPECT_EQ(Destroyed(), (std::vector<std::string>{"a", "b"})) << "in the order they were queued";
    EXPECT_EQ(ChildNames(*root), "c");
    EXPECT_FALSE(a->GetParent());
    EXPECT_EQ(root->GetIdleRequests(), 0) << "the request ends with the queue";

    // A second pass shows that the queue was emptied, not just walked: nothing is destroyed twice.
    window->ProcessQueues(true);
    EXPECT_TRUE(Destroyed().empty());
}

TEST_F(Removal, a_removed_child_gives_up_the_capture_and_a_new_child_of_its_name_can_join_at_once)
{
    // Capture has two sides, the window's capture control and the control's own condition flag.
    // The test sets both before relying on HasCapture.
    ASSERT_EQ(window->SetCaptureControl(b), S_OK);
    b->SetFlags(LControl::ConditionCapture);
    ASSERT_TRUE(b->HasCapture());
    EXPECT_EQ(root->RemoveChild(b), S_OK);
    EXPECT_FALSE(window->GetCaptureControl()) << "the capture went with the hidden control";
    EXPECT_EQ(root->RemoveChild(b), S_OK) << "removing twice is harmless";

    // Joining empties the queue first, so the old "b" does not block the new one.
    const RCPtr<StateControl> newB = Add(root.Get(), "b", 2);
    EXPECT_EQ(Destroyed(), std::vector<std::string>{"b"});
    // The new control goes to the end of the list although it was added with 2: a,b,c becomes a,c
    // when the queue is emptied, then a,c,b.
    EXPECT_EQ(ChildNames(*root), "a,c,b");
    EXPECT_EQ(root->FindChildControl(W("b")).Get(), newB.Get());
    // Emptying the queue early also ends root's idle request, without an idle pass.
    EXPECT_EQ(root->GetIdleRequests(), 0);
    window->ProcessQueues(true);
    EXPECT_TRUE(Destroyed().empty()) << "destroyed once";
    EXPECT_EQ(ChildNames(*root), "a,c,b");
}

TEST_F(Removal, a_control_destroyed_with_its_own_removals_pending_destroys_them_and_their_idle_ticks_end)
{
    // grandchild waits for idle ticks when c takes it out, and c leaves in the same handler:
    // the window's idle pass destroys c before c's own queue had its turn.
    for (LControl* control : {static_cast<LControl*>(c.Get()), static_cast<LControl*>(grandchild.Get())})
    {
        // Both need the same preparation root gets in SetUp before they can ask the window for
        // idle ticks.
        control->Initialize();
        control->MarkInitialized();
    }
    ASSERT_EQ(grandchild->RequestIdle(), S_OK);
    // Two queues are now pending: c's holds grandchild and root's holds c. Each queue's owner
    // registers for idle ticks, which with grandchild's own request makes three receivers.
    EXPECT_EQ(c->RemoveChild(grandchild), S_OK);
    EXPECT_EQ(root->RemoveChild(c), S_OK);
    const auto idleReceivers = [&] {
        // The window may have no pool for this notification; that counts as no receivers, so the
        // checks need not tell the two cases apart.
        const auto pool = window->FindClientPool(VX::GetNotificationID(L"NID_IDLE"));
        return pool ? pool->SnapshotReceivers() : std::vector<RCPtr<VX::LNotificationReceiver>>();
    };
    ASSERT_EQ(idleReceivers().size(), 3u) << "grandchild, c's queue and root's queue";

    window->ProcessQueues(true);
    EXPECT_EQ(Destroyed(), (std::vector<std::string>{"c", "grandchild"}));
    EXPECT_FALSE(grandchild->GetParent());
    // Destruction drops the request itself. A control merely taken out of the window keeps its
    // request, as the next test shows.
    EXPECT_EQ(grandchild->GetIdleRequests(), 0);
    EXPECT_TRUE(idleReceivers().empty()) << "no idle ticks for controls that are gone";
}

TEST_F(Removal, idle_ticks_of_a_subtree_follow_it_out_of_the_window_and_into_another_place)
{
    for (LControl* control : {static_cast<LControl*>(c.Get()), static_cast<LControl*>(grandchild.Get())})
    {
        control->Initialize();
        control->MarkInitialized();
    }
    const auto idleReceivers = [&] {
        const auto pool = window->FindClientPool(VX::GetNotificationID(L"NID_IDLE"));
        return pool ? pool->SnapshotReceivers() : std::vector<RCPtr<VX::LNotificationReceiver>>();
    };
    ASSERT_EQ(grandchild->RequestIdle(), S_OK);
    ASSERT_EQ(idleReceivers().size(), 1u);

    // The tree given its window once more: not a second registration.
    ASSERT_EQ(root->SetRootWindow(VX::ConstRCPtr<VX::LRootWindow>(window.Get())), S_OK);
    EXPECT_EQ(idleReceivers().size(), 1u);

    // Moved under another control of the same window: still one registration.
    RCPtr<LControl> held(grandchild);
    // Removing from the child list directly takes effect at once, unlike RemoveChild, which waits
    // for the idle pass.
    ASSERT_EQ(c->GetChildren().Remove(held), S_OK);
    EXPECT_TRUE(idleReceivers().empty()) << "out of the window, no ticks";
    EXPECT_EQ(grandchild->GetIdleRequests(), 1) << "the request waits for a window";
    // Joining the window again restores the registration from the kept request; grandchild does
    // not call RequestIdle a second time.
    ASSERT_EQ(a->AddChild(held, grandchild->GetDescriptor()), S_OK);
    EXPECT_EQ(idleReceivers().size(), 1u);

    // Its parent destroyed: the subtree leaves the window and its ticks end.
    EXPECT_EQ(root->RemoveChild(a), S_OK);
    window->ProcessQueues(true);
    // grandchild has no destroy entry because it was not queued for removal itself; it just leaves
    // the window along with a.
    EXPECT_EQ(Destroyed(), std::vector<std::string>{"a"});
    EXPECT_TRUE(idleReceivers().empty());
    EXPECT_EQ(grandchild->ReleaseIdle(), S_OK);
    EXPECT_EQ(grandchild->GetIdleRequests(), 0);
}

TEST_F(Removal, a_subtree_taken_out_gives_back_the_capture_one_of_its_controls_holds)
{
    ASSERT_EQ(window->SetCaptureControl(grandchild), S_OK);
    grandchild->SetFlags(LControl::ConditionCapture);
    EXPECT_EQ(root->RemoveChild(c), S_OK);
    EXPECT_FALSE(window->GetCaptureControl()) << "the capture went with the hidden subtree";
    EXPECT_FALSE(grandchild->HasCapture());

    // Destroyed while a descendant holds the capture again: the window does not keep it.
    ASSERT_EQ(window->SetCaptureControl(grandchild), S_OK);
    // c is hidden but still in the tree until the pass, so a descendant can take the capture again
    // after RemoveChild released it. Destruction therefore has to release it a second time.
    grandchild->SetFlags(LControl::ConditionCapture);
    window->ProcessQueues(true);
    EXPECT_EQ(Destroyed(), std::vector<std::string>{"c"});
    EXPECT_FALSE(window->GetCaptureControl()) << "presses would go to a control outside the window";
    EXPECT_FALSE(grandchild->HasCapture());
}

TEST_F(Removal, renaming_inside_a_handler_rewrites_the_rules_of_later_siblings_only)
{
    // early is placed before a in the list, late and sized after it; all name "a".
    const RCPtr<StateControl> early = Place<StateControl>(root.Get(), "early", {.x = 0, .y = 200, .width = 10, .height = 10});
    RCPtr<LControl> held(a);
    // Taking a out and adding it again moves it behind early: a,b,c,early becomes b,c,early,a. The
    // controls placed afterwards follow it.
    root->GetChildren().Remove(held);
    root->AddChild(held, a->GetDescriptor());
    const RCPtr<StateControl> late = Place<StateControl>(root.Get(), "late", {.x = 5, .y = 0, .width = 10, .height = 10});
    const RCPtr<StateControl> sized = Place<StateControl>(root.Get(), "sized", {.x = 0, .y = 0, .width = 10, .height = 10});
    for (const auto& [control, axisRule] : {std::pair{early.Get(), 0}, std::pair{late.Get(), 0}, std::pair{sized.Get(), 1}})
    {
        VX::AxisPosition position;
        VX::AxisSize size;
        // The current rules are read first because SetPositionSpec takes position and size
        // together; the part not under test is handed back unchanged.
        control->GetLayout()->GetAxisLayout(0, position, size);
        if (axisRule == 0)
        {
            position.Kind = 2;
            position.Control = W("a");
            // With a relative part of 1, late starts one full width of a past a's left edge, plus
            // the 5 it was placed with: a.x + a.width + 5.
            position.Relative = 1.0f;
        }
        else
        {
            size.Kind = 3;
            size.Control = W("a");
            size.Relative = 2.0f;
            // sized was placed 10 wide; clearing the absolute part makes its width exactly twice
            // a's.
            size.Absolute = 0.0;
        }
        control->SetPositionSpec(0, position, size);
    }
    ASSERT_EQ(ChildNames(*root), "b,c,early,a,late,sized");
    const double lateX = late->GetPosition().x;
    EXPECT_EQ(lateX, a->GetPosition().x + a->GetSize().x + 5);
    const double sizedWidth = sized->GetSize().x;
    EXPECT_EQ(sizedWidth, 2 * a->GetSize().x);

    std::vector<VXRESULT> results;
    listener->onNotification = [&](LControl& sender, const std::string& what) {
        if (&sender != a.Get() || what != "VALUE_CHANGE")
            return;
        // The order matters, as a must keep its name until the last call. "b" belongs to a sibling
        // and fails, "a" is already its name and returns 1, grandchild is not root's child and is
        // rejected, and "first" is free and succeeds.
        results.push_back(root->RenameChild(a, W("b")));
        results.push_back(root->RenameChild(a, W("a")));
        results.push_back(root->RenameChild(grandchild, W("x")));
        results.push_back(root->RenameChild(a, W("first")));
    };
    a->SetNormalizedValue(0.25);
    listener->onNotification = nullptr;
    EXPECT_EQ(results, (std::vector<VXRESULT>{E_FAIL, 1, E_INVALIDARG, S_OK}));
    EXPECT_EQ(ChildNames(*root), "b,c,early,first,late,sized");
    EXPECT_EQ(Utf8(late->GetLayout()->Position[0].Control), "first");
    EXPECT_EQ(Utf8(sized->GetLayout()->Size[0].Control), "first");
    EXPECT_EQ(Utf8(early->GetLayout()->Position[0].Control), "a") << "an earlier sibling is left alone";

    // Laid out again, the later siblings still follow the renamed control.
    late->UpdateLayout();
    sized->UpdateLayout();
    EXPECT_EQ(late->GetPosition().x, lateX);
    EXPECT_EQ(sized->GetSize().x, sizedWidth);
    early->UpdateLayout();
    EXPECT_EQ(early->GetPosition().x, 0.0) << "its reference names nobody now";
}

// Works on a bare descriptor, without controls or a window. The return value tells whether a rule
// was rewritten: 1 when no position or size rule names the control, S_OK when at least one did.
TEST(LayoutReferences, renaming_touches_position_and_size_rules_but_not_the_limits)
{
    const auto layout = VX::RCPtr<VX::LLayoutDescriptor>::New();
    EXPECT_EQ(layout->RenameControlReference(W("a"), W("b")), 1) << "nothing names a";
    layout->Position[1].Control = W("a");
    layout->Size[0].Control = W("a");
    layout->MinSize[0].Control = W("a");
    layout->MaxSize[1].Control = W("a");
    layout->Position[0].Control = W("A");
    EXPECT_EQ(layout->RenameControlReference(W("a"), W("b")), S_OK);
    EXPECT_EQ(Utf8(layout->Position[1].Control), "b");
    EXPECT_EQ(Utf8(layout->Size[0].Control), "b");
    EXPECT_EQ(Utf8(layout->Position[0].Control), "A") << "names compare case-sensitively";
    EXPECT_EQ(Utf8(layout->MinSize[0].Control), "a");
    EXPECT_EQ(Utf8(layout->MaxSize[1].Control), "a");
}

} // namespace
