// The focus chain: SetFocus and what it clears on the old branch, presses handed up to the
// control that takes focus, the not-focusable flag, and Tab, Shift+Tab and Ctrl+Tab across
// nested panels.

#include "StateTestSupport.h"

#include "framework/skin/KeyCode.h"

#include <algorithm>

namespace
{

using namespace ControlTest;
using VX::KeyCode;
using VX::LControl;
using VX::RCPtr;

// root
//   a (tab 1)
//   panel (tab 2): label (not focusable), p1 (tab 1), inner (tab 3): q1, p2 (tab 4)
//   hidden (tab 3)
//   b (tab 4)
//   box (tab 5): boxLabel (not focusable), so box takes focus itself
class Focus : public StateFixture
{
protected:
    void SetUp() override
    {
        StateFixture::SetUp();
        a = Add(root.Get(), "a", 1);
        panel = Add(root.Get(), "panel", 2);
        label = Add(panel.Get(), "label", -1);
        p1 = Add(panel.Get(), "p1", 1);
        inner = Add(panel.Get(), "inner", 3);
        q1 = Add(inner.Get(), "q1", 0);
        p2 = Add(panel.Get(), "p2", 4);
        hidden = Add(root.Get(), "hidden", 3);
        hidden->SetVisible(false);
        b = Add(root.Get(), "b", 4);
        box = Add(root.Get(), "box", 5);
        boxLabel = Add(box.Get(), "boxLabel", -1);
        TakeJournal();
    }
    void TearDown() override
    {
        a = panel = label = p1 = inner = q1 = p2 = hidden = b = box = boxLabel = nullptr;
        StateFixture::TearDown();
    }

    std::string Holder() const
    {
        const RCPtr<LControl>& focus = window->GetFocusControl();
        return focus ? Utf8(focus->GetName()) : "none";
    }

    // Every control with a flag of the chain: "a* root+" (* holds, + contains).
    std::string Chain() const
    {
        std::string text;
        for (const auto& control : controls)
        {
            if (!control->HasFocus() && !control->ContainsFocus())
                continue;
            text += (text.empty() ? "" : " ") + Utf8(control->GetName()) + (control->HasFocus() ? "*" : "") +
                    (control->ContainsFocus() ? "+" : "");
        }
        return text;
    }

    // The focus notifications only.
    static std::vector<std::string> FocusNews()
    {
        std::vector<std::string> news;
        for (const std::string& entry : TakeJournal())
            if (entry.ends_with("HAS_FOCUS") || entry.ends_with("CONTAINS_FOCUS"))
                news.push_back(entry);
        return news;
    }

    // A Tab key seen by the focus control, handed to its parent as its key handling does.
    RCPtr<VX::LKeyParam> Press(std::uint32_t modifiers, bool keepWithin = false)
    {
        const RCPtr<LControl> focus = window->GetFocusControl();
        const RCPtr<VX::LKeyParam> key =
            VX::LKeyParam::Create(KeyCode::FromVirtualKey(0x09, true, 0, modifiers), 1);
        key->KeepWithin = keepWithin;
        key->AddControl(focus.Get());
        RCPtr<LControl>(focus->GetParent())->NavigateFocus(key);
        return key;
    }
    std::string Tab() { return (Press(0), Holder()); }
    std::string ShiftTab() { return (Press(KeyCode::ModShift), Holder()); }

    RCPtr<StateControl> a, panel, label, p1, inner, q1, p2, hidden, b, box, boxLabel;
};

TEST_F(Focus, one_control_holds_focus_and_every_ancestor_contains_it)
{
    EXPECT_EQ(q1->SetFocus(true), 1) << "placed, the chain above it marked";
    EXPECT_EQ(Chain(), "root+ panel+ inner+ q1*");
    EXPECT_EQ(Holder(), "q1");
    EXPECT_EQ(FocusNews(), (std::vector<std::string>{"root:CONTAINS_FOCUS", "panel:CONTAINS_FOCUS",
                                                      "inner:CONTAINS_FOCUS", "q1:HAS_FOCUS"}));
    EXPECT_EQ(q1->SetFocus(true), 0) << "held already";
    EXPECT_TRUE(TakeJournal().empty());

    // Into another branch: the old one lets go below the common ancestor, one notification per
    // control, and root hears nothing.
    EXPECT_EQ(b->SetFocus(true), 1);
    EXPECT_EQ(Chain(), "root+ b*");
    EXPECT_EQ(FocusNews(), (std::vector<std::string>{"q1:HAS_FOCUS", "inner:CONTAINS_FOCUS", "panel:CONTAINS_FOCUS",
                                                      "b:HAS_FOCUS"}));
    EXPECT_EQ(Holder(), "b");
    EXPECT_EQ(Utf8(window->GetLastFocusControl()->GetName()), "q1");

    // A container passes the request to its first or last candidate.
    EXPECT_EQ(panel->SetFocus(true), 1);
    EXPECT_EQ(Holder(), "p1");
    EXPECT_EQ(panel->SetFocus(false), 0) << "focus is inside already: the focused child keeps it";
    EXPECT_EQ(Holder(), "p1");
    b->SetFocus(true);
    panel->SetFocus(false);
    EXPECT_EQ(Holder(), "p2");
    EXPECT_EQ(Chain(), "root+ panel+ p2*");

    // A container that holds focus itself (nothing inside can) gives it up when a child can.
    box->SetFocus(true);
    EXPECT_EQ(Chain(), "root+ box*");
    const auto boxItem = Add(box.Get(), "boxItem", 0);
    EXPECT_EQ(Chain(), "root+ box+ boxItem*") << "a new focusable child of the holder takes focus";
    EXPECT_EQ(Holder(), "boxItem");
}

TEST_F(Focus, focus_moves_up_from_a_descendant_and_nothing_moves_when_the_holder_refuses)
{
    box->SetFocus(true);
    const auto boxItem = Add(box.Get(), "boxItem", 0);
    ASSERT_EQ(Holder(), "boxItem");
    TakeJournal();
    boxItem->SetNotFocusable(true);
    EXPECT_EQ(Chain(), "root+ box*") << "focus moved up to the parent";
    EXPECT_EQ(boxItem->GetLayout()->TabStop, -1) << "a TabStop of 0 made not focusable is -1";
    EXPECT_EQ(FocusNews(), (std::vector<std::string>{"boxItem:HAS_FOCUS", "box:HAS_FOCUS", "box:CONTAINS_FOCUS"}));
    boxItem->SetNotFocusable(true);
    EXPECT_TRUE(TakeJournal().empty());
    boxItem->SetNotFocusable(false);
    EXPECT_EQ(boxItem->GetLayout()->TabStop, 1) << "the sign turns back";
    EXPECT_EQ(Chain(), "root+ box+ boxItem*") << "the parent held focus: the child takes it";

    TakeJournal();
    boxItem->canLoseFocus = false;
    EXPECT_EQ(a->SetFocus(true), E_FAIL);
    EXPECT_EQ(Chain(), "root+ box+ boxItem*");
    EXPECT_EQ(TakeJournal(), std::vector<std::string>{});
    boxItem->canLoseFocus = true;

    // A control that cannot hold focus and has nothing that can: focus stays where it is.
    EXPECT_EQ(label->SetFocus(true), 0);
    EXPECT_EQ(Holder(), "boxItem");
    boxItem->HandleFocusLost();
    box->HandleFocusLost();
    root->HandleFocusLost();
    EXPECT_EQ(Chain(), "");
    EXPECT_EQ(label->SetFocus(true), 1) << "nothing in the tree has focus";
    EXPECT_EQ(root->SetFocus(true), 1);
    EXPECT_EQ(Holder(), "a") << "the top-level control descends to its first candidate";
}

TEST_F(Focus, a_press_activates_the_nearest_control_that_may_take_focus)
{
    // A not-focusable child hands the press to its panel, which takes focus itself...
    boxLabel->ActivateOnMouseDown(nullptr);
    EXPECT_EQ(Holder(), "box");
    // ...or places it on its first candidate.
    label->ActivateOnMouseDown(nullptr);
    EXPECT_EQ(Holder(), "p1");
    q1->ActivateOnMouseDown(nullptr);
    EXPECT_EQ(Holder(), "q1");

    // Nothing on the way up may take focus: nothing happens.
    box->SetNotFocusable(true);
    root->SetNotFocusable(true);
    boxLabel->ActivateOnMouseDown(nullptr);
    EXPECT_EQ(Holder(), "q1");

    // Below a not-focusable control only an activation boundary lets a focusable control in.
    root->SetNotFocusable(false);
    const auto popup = Add(box.Get(), "popup", 0);
    const auto item = Add(popup.Get(), "item", 0);
    item->ActivateOnMouseDown(nullptr);
    EXPECT_NE(Holder(), "item");
    popup->SetActivationBoundary(true);
    item->ActivateOnMouseDown(nullptr);
    EXPECT_EQ(Holder(), "item");
    EXPECT_EQ(Chain(), "root+ box+ popup+ item*");
}

TEST_F(Focus, tab_and_shift_tab_walk_the_tab_order_through_nested_panels)
{
    a->SetFocus(true);
    std::vector<std::string> forward;
    for (int i = 0; i < 5; ++i)
        forward.push_back(Tab());
    // Into panel past its label, down into inner, out of both, past the hidden control.
    EXPECT_EQ(forward, (std::vector<std::string>{"p1", "q1", "p2", "b", "box"}));

    // Past the last control the key goes to the window with everyone it passed.
    const RCPtr<VX::LKeyParam> last = Press(0);
    EXPECT_EQ(Holder(), "box");
    ASSERT_EQ(last->Controls.GetCount(), 2u);
    EXPECT_EQ(Utf8(last->GetControl<LControl>(0)->GetName()), "box");
    EXPECT_EQ(Utf8(last->GetControl<LControl>(1)->GetName()), "root");

    std::vector<std::string> backward;
    for (int i = 0; i < 5; ++i)
        backward.push_back(ShiftTab());
    // Shift+Tab enters a panel at its last candidate.
    EXPECT_EQ(backward, (std::vector<std::string>{"b", "p2", "q1", "p1", "a"}));

    // Disabled and hidden controls are passed over.
    p2->SetEnabled(false);
    inner->SetVisible(false);
    p1->SetFocus(true);
    EXPECT_EQ(Tab(), "b");
    EXPECT_EQ(ShiftTab(), "p1");
}

TEST_F(Focus, ctrl_tab_leaves_the_container_and_keep_within_wraps_inside_it)
{
    p1->SetFocus(true);
    Press(KeyCode::ModCtrl);
    EXPECT_EQ(Holder(), "b") << "the panel's next sibling that shows";
    p1->SetFocus(true);
    Press(KeyCode::ModCtrl | KeyCode::ModShift);
    EXPECT_EQ(Holder(), "a");
    q1->SetFocus(true);
    Press(KeyCode::ModCtrl);
    EXPECT_EQ(Holder(), "p2") << "from inner, one level up only";

    p2->SetFocus(true);
    Press(0, true);
    EXPECT_EQ(Holder(), "p1") << "wrapped to the panel's first candidate";
    Press(KeyCode::ModShift, true);
    EXPECT_EQ(Holder(), "p2") << "and backward to its last";
    // A keep-within key never leaves: with no other candidate focus stays.
    q1->SetFocus(true);
    const RCPtr<VX::LKeyParam> kept = Press(0, true);
    EXPECT_EQ(Holder(), "q1");
    EXPECT_EQ(kept->Controls.GetCount(), 1u);
}

TEST_F(Focus, setters_move_focus_off_controls_that_can_no_longer_hold_it)
{
    const auto boxItem = Add(box.Get(), "boxItem", 0);
    boxItem->SetFocus(true);
    EXPECT_FALSE(boxItem->SetVisible(false));
    EXPECT_EQ(Chain(), "root+ box*") << "hidden: the parent takes focus";
    boxItem->SetVisible(true);
    EXPECT_EQ(Chain(), "root+ box+ boxItem*") << "shown while the parent holds focus";

    boxItem->GetLayout()->Size[0].Absolute = 0.0;
    boxItem->UpdateLayout();
    EXPECT_EQ(Chain(), "root+ box*") << "shrunk to nothing";
    boxItem->GetLayout()->Size[0].Absolute = 100.0;
    boxItem->UpdateLayout();

    q1->SetFocus(true);
    panel->SetEnabled(false);
    EXPECT_EQ(Chain(), "root+ a*") << "the parent's first candidate, the panel being disabled";
    box->SetFocus(true);
    boxItem->SetEnabled(false);
    boxItem->SetEnabled(true);
    EXPECT_EQ(Chain(), "root+ box+ boxItem*") << "enabled while the parent holds focus";
}

} // namespace
