// The child list of a control: its three orders, the checks of Add, Remove and GetAt, the
// counts of unclipped descendants, moves between parents, and loops over children that call
// out while the list changes.

#include "ControlTestSupport.h"

#include "framework/core/Exception.h"

#include <functional>
#include <stdexcept>

namespace
{

using namespace ControlTest;
using VX::ConstRCPtr;
using VX::LControl;
using VX::LControlDescriptor;
using VX::LLayoutDescriptor;
using VX::RCPtr;

constexpr std::int32_t Draw = LControl::ChildControlList::DrawOrder;
constexpr std::int32_t Tab = LControl::ChildControlList::TabOrder;

// A control whose two hooks let a test change the tree while a parent is still looping over its
// children. A hook runs after the control has logged its name and before the base implementation,
// so the log shows who was called even when the hook takes controls out.
class HookControl : public RecordingControl
{
public:
    using RecordingControl::RecordingControl;

    void OnWindowClosing() override
    {
        Log().push_back("closing " + Utf8(GetName()));
        if (onClosing)
            onClosing();
        LControl::OnWindowClosing();
    }
    void OnRootWindowAttached() override
    {
        Log().push_back("attached " + Utf8(GetName()));
        if (onAttached)
            onAttached();
        LControl::OnRootWindowAttached();
    }
    VXRESULT OnTest(const RCPtr<VX::LNotificationDistributor>&, const RCPtr<VX::LNotification>&)
    {
        ++heard;
        return S_OK;
    }

    std::function<void()> onClosing;
    std::function<void()> onAttached;
    int heard = 0;
};

// A control under parent (or top-level) with a layout of its own.
RCPtr<HookControl> Make(LControl* parent, const char* name,
                        const std::function<void(LLayoutDescriptor&)>& setup = nullptr)
{
    // The new control joins the parent's list unless its name is taken there; then Make returns it
    // without a parent, alive on the caller's reference alone. A caller may drop the result of a
    // successful call, since the list holds the child.
    RCPtr<HookControl> control(new HookControl(ConstRCPtr<LControl>(parent), W(name)));
    const auto descriptor = RCPtr<LControlDescriptor>::New(W("Test.Control"), W(name), nullptr);
    const auto layout = RCPtr<LLayoutDescriptor>::New();
    if (setup)
        setup(*layout);
    descriptor->SetLayout(layout);
    control->ApplyDescriptor(descriptor);
    return control;
}

class ChildList : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Log().clear();
        LiveControls() = 0;
        parent = Make(nullptr, "parent");
    }
    void TearDown() override
    {
        // References held by the test body are gone by now, so a count above zero after this means
        // that something still holds a control.
        parent = nullptr;
        EXPECT_EQ(LiveControls(), 0);
    }

    // Stored order u,d2,z5,d1,plain1,zneg,plain2 with every key of the two views in play.
    void MakeMixedChildren()
    {
        Make(parent.Get(), "u", [](LLayoutDescriptor& l) {
            l.ClipToParent = false;
            l.TabStop = 2;
        });
        Make(parent.Get(), "d2", [](LLayoutDescriptor& l) {
            l.Position[0].IsDocked = l.Position[1].IsDocked = true;
            l.TabStop = 1;
        });
        Make(parent.Get(), "z5", [](LLayoutDescriptor& l) {
            l.Z_Order = 5;
            l.TabStop = 2;
        });
        Make(parent.Get(), "d1", [](LLayoutDescriptor& l) { l.Position[0].IsDocked = true; });
        Make(parent.Get(), "plain1", [](LLayoutDescriptor& l) { l.TabStop = 1; });
        Make(parent.Get(), "zneg", [](LLayoutDescriptor& l) { l.Z_Order = -1; });
        Make(parent.Get(), "plain2", [](LLayoutDescriptor& l) { l.TabStop = 2; });
    }

    RCPtr<HookControl> parent;
};

// Clipping decides first, so u comes last. Ahead of it go the undocked children by Z order (-1,
// the two defaults, 5), then d1 with one docked axis and d2 with two. The tab view goes by tab
// stop: d1 and zneg keep the default, d2 and plain1 have 1, and u, z5 and plain2 have 2. Children
// with equal keys stay in stored order.
TEST_F(ChildList, draw_order_puts_clipped_before_unclipped_then_fewer_docked_axes_then_z_order_then_skin_order)
{
    MakeMixedChildren();
    EXPECT_EQ(ChildNames(*parent), "u,d2,z5,d1,plain1,zneg,plain2");
    EXPECT_EQ(ChildNames(*parent, Draw), "zneg,plain1,plain2,z5,d1,d2,u");
    EXPECT_EQ(ChildNames(*parent, Tab), "d1,zneg,d2,plain1,u,z5,plain2");
}

// A sorted view is kept until the list's change counter moves, so the test reads a view after each
// change. Inserting and removing move the counter; writing straight into a layout does not.
TEST_F(ChildList, the_views_sort_again_after_inserts_removals_and_changes_that_move_the_counter)
{
    MakeMixedChildren();
    ASSERT_EQ(ChildNames(*parent, Draw), "zneg,plain1,plain2,z5,d1,d2,u");

    const RCPtr<LControl> plain1 = parent->FindChildControl(W("plain1"));
    EXPECT_EQ(parent->GetChildren().Remove(plain1), S_OK);
    Make(parent.Get(), "late", [](LLayoutDescriptor& l) {
        l.Z_Order = -5;
        l.TabStop = -3;
    });
    // The new child has Z order -5, ahead of zneg's -1, and tab stop -3, ahead of the defaults, so
    // it leads both views although it is stored last.
    EXPECT_EQ(ChildNames(*parent, Draw), "late,zneg,plain2,z5,d1,d2,u");
    EXPECT_EQ(ChildNames(*parent, Tab), "late,d1,zneg,d2,u,z5,plain2");

    // a Z order written into the layout shows only once the counter moves
    const RCPtr<LControl> z5 = parent->FindChildControl(W("z5"));
    z5->GetLayout()->Z_Order = -10;
    EXPECT_EQ(ChildNames(*parent, Draw), "late,zneg,plain2,z5,d1,d2,u");
    parent->GetChildren().MarkChanged();
    EXPECT_EQ(ChildNames(*parent, Draw), "z5,late,zneg,plain2,d1,d2,u");

    // the setters move it themselves
    parent->FindChildControl(W("plain2"))->SetClipToParent(false);
    EXPECT_EQ(ChildNames(*parent, Draw), "z5,late,zneg,d1,d2,u,plain2");
    // u goes from tab stop 2 to a rank level with d1 and zneg, whose stops were never set; being
    // stored ahead of them, it comes first of the three.
    parent->FindChildControl(W("u"))->SetNotFocusable(true);
    EXPECT_EQ(ChildNames(*parent, Tab), "late,u,d1,zneg,d2,z5,plain2");
}

TEST_F(ChildList, index_and_order_are_checked_with_the_list_s_own_messages)
{
    Make(parent.Get(), "only");
    LControl::ChildControlList& children = parent->GetChildren();
    const LControl::ChildControlList& constChildren = children;
    // With one child in the list, index 0 is the sole valid one: 1 and 5 fail on the index, while
    // 3, -1 and 7 come with index 0 and fail on the order. GetAt and GetAtConst both report
    // themselves as GetAt, so the closing label is what tells the four checks apart.
    const struct
    {
        std::function<void()> call;
        const char* message;
    } cases[] = {
        {[&] { children.GetAt(1, 0); }, "Line 3356"},
        {[&] { children.GetAt(0, 3); }, "Line 3376"},
        {[&] { children.GetAt(0, -1); }, "Line 3376"},
        {[&] { constChildren.GetAtConst(5, 1); }, "Line 3384"},
        {[&] { constChildren.GetAtConst(0, 7); }, "Line 3404"},
    };
    for (const auto& c : cases)
    {
        try
        {
            c.call();
            ADD_FAILURE() << "no error for " << c.message;
        }
        catch (const std::runtime_error& error)
        {
            EXPECT_EQ(std::string(error.what()), std::string("Runtime Error : VX::LControl::ChildControlList::GetAt : "
                                                             "ControlBase\\Control : ") +
                                                     c.message);
        }
    }
    EXPECT_EQ(Utf8(children.GetAt(0, Tab)->GetName()), "only");
    // The walks ask for a whole order at once, checked the same way; the stored order is no list.
    EXPECT_THROW(constChildren.GetOrderIndices(3), std::runtime_error);
    EXPECT_EQ(constChildren.GetOrderIndices(0), nullptr);
    ASSERT_NE(constChildren.GetOrderIndices(Tab), nullptr);
    EXPECT_EQ(constChildren.GetOrderIndices(Tab)[0], 0u);
}

TEST_F(ChildList, a_second_child_of_a_name_stays_out_and_lives_only_while_its_creator_holds_it)
{
    const RCPtr<HookControl> first = Make(parent.Get(), "same");
    RCPtr<HookControl> second = Make(parent.Get(), "same");
    EXPECT_EQ(ChildNames(*parent), "same");
    EXPECT_EQ(parent->FindChildControl(W("same")).Get(), first.Get());
    EXPECT_FALSE(second->GetParent());
    // Add tells a taken name, E_FAIL, from a null child, E_INVALIDARG, while AddChild answers
    // E_FAIL for a taken name, a null child and a null descriptor alike. Remove gives -1 for a
    // control that is not in the list.
    EXPECT_EQ(parent->GetChildren().Add(second), E_FAIL);
    EXPECT_EQ(parent->GetChildren().Add(nullptr), E_INVALIDARG);
    EXPECT_EQ(parent->GetChildren().Remove(second), -1);
    EXPECT_EQ(parent->AddChild(second, second->GetDescriptor()), E_FAIL);
    EXPECT_EQ(parent->AddChild(nullptr, second->GetDescriptor()), E_FAIL);
    EXPECT_EQ(parent->AddChild(second, nullptr), E_FAIL);
    // The parent, first and second are alive. The list took no reference to the refused control,
    // so clearing second destroys it and the count drops from 3 to 2.
    EXPECT_EQ(LiveControls(), 3);
    second = nullptr;
    EXPECT_EQ(LiveControls(), 2);
    EXPECT_FALSE(parent->FindChildControl(W("other")));
    EXPECT_EQ(first->SetParent(parent), 1) << "already there";
}

TEST_F(ChildList, a_name_is_taken_exactly_while_a_child_bears_it_through_removals_renames_and_moves)
{
    const RCPtr<HookControl> a = Make(parent.Get(), "a");
    const RCPtr<HookControl> b = Make(parent.Get(), "b");
    const RCPtr<HookControl> c = Make(parent.Get(), "c");
    const RCPtr<HookControl> other = Make(nullptr, "other");
    // The stored list goes from a,b,c to a,c, then to a,c,b,A as the new b and A are appended. The
    // refused second c is gone at the end of its statement, since nothing holds it.
    EXPECT_EQ(parent->GetChildren().Remove(b), S_OK);
    EXPECT_EQ(Make(parent.Get(), "c")->GetParent().Get(), nullptr) << "c is still there after a removal before it";
    EXPECT_EQ(Make(parent.Get(), "b")->GetParent().Get(), parent.Get()) << "b left";
    EXPECT_EQ(Make(parent.Get(), "A")->GetParent().Get(), parent.Get()) << "names differ in case";

    EXPECT_EQ(parent->RenameChild(a, W("x")), S_OK);
    EXPECT_EQ(parent->RenameChild(c, W("x")), E_FAIL);
    EXPECT_EQ(Make(parent.Get(), "x")->GetParent().Get(), nullptr);
    const RCPtr<HookControl> newA = Make(parent.Get(), "a");
    EXPECT_EQ(newA->GetParent().Get(), parent.Get()) << "the old name is free again";
    EXPECT_EQ(parent->RenameChild(newA, W("c")), E_FAIL);

    // A move takes the name along: once c has left, newA can be renamed to c. With x gone too, the
    // parent keeps b, A and the renamed newA, and other has c and x in order of arrival.
    EXPECT_EQ(c->SetParent(other), S_OK);
    EXPECT_EQ(parent->RenameChild(newA, W("c")), S_OK) << "c moved away";
    EXPECT_EQ(a->SetParent(other), S_OK);
    EXPECT_EQ(ChildNames(*parent), "b,A,c");
    EXPECT_EQ(ChildNames(*other), "c,x");
    EXPECT_EQ(Make(other.Get(), "x")->GetParent().Get(), nullptr) << "x moved with its control";
    EXPECT_EQ(parent->FindChildControl(W("c")).Get(), newA.Get());
}

TEST_F(ChildList, unclipped_descendants_are_counted_on_every_ancestor_and_travel_with_their_subtree)
{
    const RCPtr<HookControl> middle = Make(parent.Get(), "middle");
    const RCPtr<HookControl> floating = Make(middle.Get(), "floating", [](LLayoutDescriptor& l) {
        l.ClipToParent = false;
    });
    Make(floating.Get(), "inner", [](LLayoutDescriptor& l) { l.ClipToParent = false; });
    // A control's count leaves itself out: floating counts inner, while middle and the parent
    // count floating and inner.
    EXPECT_EQ(floating->GetUnclippedCount(), 1);
    EXPECT_EQ(middle->GetUnclippedCount(), 2);
    EXPECT_EQ(parent->GetUnclippedCount(), 2);

    // Clipping floating takes away one. inner still counts although its own parent is clipped now,
    // so both ancestors go from 2 to 1.
    floating->SetClipToParent(true);
    EXPECT_EQ(middle->GetUnclippedCount(), 1);
    EXPECT_EQ(parent->GetUnclippedCount(), 1);
    floating->SetClipToParent(false);

    // the subtree moves to another parent with its count
    const RCPtr<HookControl> other = Make(nullptr, "other");
    EXPECT_EQ(middle->SetParent(other), S_OK);
    EXPECT_EQ(parent->GetUnclippedCount(), 0);
    EXPECT_EQ(other->GetUnclippedCount(), 2);
    EXPECT_EQ(ChildNames(*other), "middle");
    EXPECT_EQ(ChildNames(*parent), "");

    EXPECT_EQ(other->GetChildren().Remove(middle), S_OK);
    EXPECT_EQ(other->GetUnclippedCount(), 0);
    EXPECT_EQ(middle->GetUnclippedCount(), 2) << "the subtree keeps its own count";
}

TEST_F(ChildList, removal_keeps_the_parent_s_internal_count_and_reports_the_stored_index)
{
    Make(parent.Get(), "a");
    const RCPtr<HookControl> b = Make(parent.Get(), "b");
    Make(parent.Get(), "c");
    EXPECT_EQ(parent->GetInternalCount(), 3);
    Log().clear();
    EXPECT_EQ(parent->GetChildren().Remove(b), S_OK);
    EXPECT_EQ(parent->GetInternalCount(), 2);
    EXPECT_EQ(Log(), (std::vector<std::string>{"removed b at 1 from parent"}));
    // RemoveAll works from the end, so no remaining index shifts while it runs. c was stored at 2
    // but moved down to 1 when b left, and a goes last from 0.
    parent->GetChildren().RemoveAll();
    EXPECT_EQ(Log(), (std::vector<std::string>{"removed b at 1 from parent", "removed c at 1 from parent",
                                               "removed a at 0 from parent"}));
    EXPECT_EQ(parent->GetInternalCount(), 0);
    // These are the parent and b, which the test holds; a and c had no holder but the list.
    EXPECT_EQ(LiveControls(), 2);
}

TEST_F(ChildList, loops_that_call_out_skip_a_child_that_left_meanwhile)
{
    const RCPtr<HookControl> a = Make(parent.Get(), "a");
    Make(parent.Get(), "b");
    const RCPtr<HookControl> c = Make(parent.Get(), "c");
    // the last child is told first and takes its first sibling out of the tree
    c->onClosing = [&] { a->Destroy(); };
    // The test holds no reference to b, so the hook looks it up by name. By the second loop a is
    // gone and the list is b,c; c is told first again and destroys b before its turn.
    c->onAttached = [&] { parent->FindChildControl(W("b"))->Destroy(); };
    Log().clear();
    parent->OnWindowClosing();
    EXPECT_EQ(std::count(Log().begin(), Log().end(), std::string("closing a")), 0) << "a had left";
    EXPECT_EQ(std::count(Log().begin(), Log().end(), std::string("closing b")), 1);
    EXPECT_EQ(ChildNames(*parent), "b,c");

    Log().clear();
    parent->OnRootWindowAttached();
    EXPECT_EQ(std::count(Log().begin(), Log().end(), std::string("attached b")), 0) << "b had left";
    EXPECT_EQ(ChildNames(*parent), "c");
}

TEST_F(ChildList, notifications_reach_the_handler_only_once_the_control_is_initialised)
{
    const RCPtr<HookControl> listener = Make(nullptr, "listener");
    const RCPtr<HookControl> sender = Make(nullptr, "sender");
    // Registering the handler works right after Initialize, but notifications pass it by until
    // MarkInitialized is called. The first one is dropped, not kept for later: the count after the
    // second is 1, not 2.
    ASSERT_EQ(listener->Initialize(), S_OK);
    using Member = VX::LNotificationHandler<LControl>::Member;
    ASSERT_EQ(listener->GetNotificationHandler()->AddNotificationHandler(static_cast<Member>(&HookControl::OnTest), 0,
                                                                         sender, L"NID_CONTROLBASE_TEST"),
              S_OK);
    sender->SendNotification(VX::LNotification::Create(L"NID_CONTROLBASE_TEST"));
    EXPECT_EQ(listener->heard, 0);
    listener->MarkInitialized();
    sender->SendNotification(VX::LNotification::Create(L"NID_CONTROLBASE_TEST"));
    EXPECT_EQ(listener->heard, 1);
}

} // namespace
