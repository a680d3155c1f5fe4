// Coordinates between controls, the value range and its mapping, tab stops and focus
// candidates.

#include "ControlTreeSupport.h"

#include "framework/controlbase/LRootWindow.h"
#include "framework/render/ApplicationServices.h"
#include "framework/render/testing/RecordingRenderer.h"

#include <cmath>

namespace
{

using namespace ControlTest;
using VX::LControl;
using VX::PointT;
using VX::RCPtr;
using VX::RectT;

// Puts a recording renderer in place for the test and checks afterwards that no control outlived
// it. Controls held in locals are gone when the body returns; one held in a member must be
// released by the derived TearDown before this one runs.
class Geometry : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LiveControls() = 0;
        VX::AppServices::SetStandInRenderer(renderer);
    }
    void TearDown() override
    {
        VX::AppServices::SetStandInRenderer(nullptr);
        EXPECT_EQ(LiveControls(), 0);
    }

    VX::RCPtr<VX::Testing::LRecordingRenderer> renderer = VX::Testing::LRecordingRenderer::Create();
};

TEST_F(Geometry, value_mapping_follows_linear_logarithmic_and_reversed_ranges_and_round_trips)
{
    const auto control = Place(nullptr, "value", {0, 0, 10, 10});
    EXPECT_EQ(control->ValueFromPosition(0.7), 0.0) << "the default range maps everything to 0";
    EXPECT_EQ(control->PositionFromValue(5.0), 0.0);

    struct Range
    {
        double min, max;
        int scale;
    } ranges[] = {{10, 1000, 1}, {0, 100, 0}, {100, 0, 0}, {-24, 6, 0}, {20, 20000, 1}, {1000, 10, 1}};
    for (const Range& r : ranges)
    {
        ASSERT_EQ(control->SetValueRange(r.min, r.max, r.scale), S_OK);
        for (double p : {0.0, 0.125, 0.5, 0.75, 1.0})
        {
            const double v = control->ValueFromPosition(p);
            // Mapping a position to a value and back must give the position again. For 10..1000 on
            // scale 1, p = 0.5 gives 100 and 100 gives 0.5; the tolerance leaves room for
            // floating-point rounding.
            EXPECT_NEAR(control->PositionFromValue(v), p, 1e-12) << r.min << ".." << r.max << " at " << p;
        }
    }

    ASSERT_EQ(control->SetValueRange(10, 1000, 1), S_OK);
    // Halfway on a logarithmic range is the geometric mean: 10 * (1000 / 10)^0.5 = 100, where a
    // linear range would give 505.
    EXPECT_NEAR(control->ValueFromPosition(0.5), 100.0, 1e-9);
    EXPECT_NEAR(control->PositionFromValue(100.0), 0.5, 1e-12);
    EXPECT_EQ(control->PositionFromValue(5.0), 0.0) << "clamped into the range";
    EXPECT_EQ(control->PositionFromValue(5000.0), 1.0);

    ASSERT_EQ(control->SetValueRange(100, 0, 0), S_OK);
    // In a reversed range the position grows as the value falls: (25 - 100) / (0 - 100) = 0.75,
    // and back, 100 + 0.75 * (0 - 100) = 25.
    EXPECT_DOUBLE_EQ(control->PositionFromValue(25.0), 0.75);
    EXPECT_DOUBLE_EQ(control->ValueFromPosition(0.75), 25.0);
    // The two directions differ outside the range: a value is clamped first, but position 1.5 is
    // carried on along the line, 100 + 1.5 * (0 - 100) = -50.
    EXPECT_DOUBLE_EQ(control->ValueFromPosition(1.5), -50.0) << "positions are not clamped";

    // Refused ranges leave the old one.
    EXPECT_EQ(control->SetValueRange(0, 100, 1), E_INVALIDARG);
    // A logarithmic range needs both ends above zero, so the 0 above and the -10 here are refused;
    // below, 2 is refused as a scale.
    EXPECT_EQ(control->SetValueRange(-10, 100, 1), E_INVALIDARG);
    EXPECT_EQ(control->SetValueRange(1, 100, 2), E_INVALIDARG);
    EXPECT_DOUBLE_EQ(control->ValueFromPosition(0.75), 25.0);

    // Equal ends are accepted, though dividing by max - min would give 0 / 0; the answer is fixed
    // at position 0.
    ASSERT_EQ(control->SetValueRange(7, 7, 0), S_OK);
    EXPECT_EQ(control->PositionFromValue(7.0), 0.0) << "an empty range";
}

TEST_F(Geometry, coordinates_pass_through_client_origins_and_scroll_offsets)
{
    const auto root = Place(nullptr, "root", {0, 0, 400, 300});
    GiveLooks(*root, {{{0xFF000000u, 10}, 1.0f}}); // client origin (10,10)
    const auto view = Place(root.Get(), "view", {20, 30, 200, 100});
    GiveLooks(*view, {{{0xFF000000u, 5}, 1.0f}}); // client origin (5,5), client 190 x 90
    view->SetScroll(0, 40);
    const auto item = Place(view.Get(), "item", {10, 100, 50, 20});
    const auto other = Place(root.Get(), "other", {300, 200, 30, 30});

    // A position in the parent adds the parent's client origin and takes off its scroll: view is
    // 20 + 10, 30 + 10; item is 10 + 5, 100 + 5 - 40.
    EXPECT_EQ(view->GetPositionInParent(), PointT<double>(30, 40));
    EXPECT_EQ(item->GetPositionInParent(), PointT<double>(15, 65));
    // item: 10 + 5 + 20 + 10, 100 - 40 + 5 + 30 + 10
    EXPECT_EQ(item->GetRootRect(), RectT<double>(45, 105, 50, 20));
    PointT<double> origin;
    EXPECT_EQ(item->GetOriginFromRoot(origin), 0);
    EXPECT_EQ(origin, PointT<double>(-45, -105));
    EXPECT_EQ(item->GetParentArea(), RectT<double>(-15, -65, 200, 100));

    // other's (0,0) is at root (310,210); item's at (45,105).
    PointT<double> point(1, 2);
    // The point goes up to the root and down again: x is 1 + 310 - 45 = 266, y is 2 + 210 - 105 =
    // 107. The second call must undo it.
    item->ConvertPointFrom(*other, point);
    EXPECT_EQ(point, PointT<double>(266, 107));
    other->ConvertPointFrom(*item, point);
    EXPECT_EQ(point, PointT<double>(1, 2));

    RectT<double> rect;
    view->GetClientRect(rect);
    EXPECT_EQ(rect, RectT<double>(0, 0, 190, 90));
    view->GetVisibleClientRect(rect);
    EXPECT_EQ(rect, RectT<double>(0, 40, 190, 90));
    item->GetClientRect(rect);
    EXPECT_EQ(rect, RectT<double>(0, 0, 50, 20)) << "without a look: the control's own size";

    EXPECT_EQ(root->GetParentArea(), RectT<double>(0, 0, 400, 300));
    const RCPtr<VX::LRootWindow> window = VX::LRootWindow::Create(renderer, nullptr);
    window->SetWindowRect({0, 0, 640, 480});
    root->SetRootWindow(VX::ConstRCPtr<VX::LRootWindow>(window.Get()));
    EXPECT_EQ(root->GetParentArea(), RectT<double>(0, 0, 640, 480));
    EXPECT_EQ(item->GetTopLevel().Get(), root.Get());
    root->SetRootWindow(nullptr);
    window->ReleaseInternalReferences();
}

TEST_F(Geometry, visibility_counts_ancestors_and_clip_to_parent_keeps_the_counts)
{
    const auto root = Place(nullptr, "root", {0, 0, 100, 100});
    const auto panel = Place(root.Get(), "panel", {0, 0, 50, 50});
    const auto child = Place(panel.Get(), "child", {0, 0, 10, 10});
    EXPECT_TRUE(child->IsEffectivelyVisible(true));
    panel->GetLayout()->IsVisible = false;
    EXPECT_TRUE(child->IsEffectivelyVisible(false));
    EXPECT_FALSE(child->IsEffectivelyVisible(true));
    panel->GetLayout()->IsVisible = true;
    const auto flat = Place(panel.Get(), "flat", {0, 0, 10, 0});
    EXPECT_FALSE(flat->IsEffectivelyVisible(false));

    // The answer is the clip setting now in force. An unclipped child is counted in its parent and
    // further up to the root, and moves to the end of the draw order, so it is drawn after flat.
    EXPECT_FALSE(child->SetClipToParent(false));
    EXPECT_EQ(panel->GetUnclippedCount(), 1);
    EXPECT_EQ(root->GetUnclippedCount(), 1);
    EXPECT_EQ(ChildNames(*panel, LControl::ChildControlList::DrawOrder), "flat,child");
    EXPECT_FALSE(child->SetClipToParent(false)) << "unchanged";
    // A repeated call must not count child twice, or setting it back to clipped would leave 1
    // behind.
    EXPECT_EQ(root->GetUnclippedCount(), 1);
    EXPECT_TRUE(child->SetClipToParent(true));
    EXPECT_EQ(root->GetUnclippedCount(), 0);
    EXPECT_EQ(ChildNames(*panel, LControl::ChildControlList::DrawOrder), "child,flat");
}

TEST_F(Geometry, hot_keys_are_looked_up_by_command_with_none_as_the_high_bit)
{
    const auto control = Place(nullptr, "keys", {0, 0, 10, 10});
    const VX::KeyCode ctrlS(L's', VX::KeyCode::ModCtrl);
    ASSERT_EQ(control->HotKeys().AddHotKey(ctrlS, W("NID_SAVE")), S_OK);
    VX::KeyCode key;
    EXPECT_EQ(control->GetHotKeysFor(W("NID_SAVE"), key), S_OK);
    EXPECT_EQ(key.Code, ctrlS.Code);
    EXPECT_TRUE(control->HasHotKey(W("NID_SAVE")));
    // A command without a key answers 1, not an error, and overwrites key: the code of Ctrl+S left
    // there by the last lookup must be gone.
    EXPECT_EQ(control->GetHotKeysFor(W("NID_OPEN"), key), 1);
    EXPECT_EQ(key.Code, 0x80000000u);
    EXPECT_EQ(key.Sides, 0u);
    EXPECT_FALSE(control->HasHotKey(W("NID_OPEN")));
}

class TabStops : public Geometry
{
protected:
    void SetUp() override
    {
        // The base set-up comes first: it zeroes the control counter, which parent must then be
        // counted in.
        Geometry::SetUp();
        parent = Place(nullptr, "parent", {0, 0, 100, 100});
    }
    void TearDown() override
    {
        // Released first, since the base tear-down expects the counter to be back at 0.
        parent = nullptr;
        Geometry::TearDown();
    }
    RCPtr<TreeControl> Add(const char* name, int tabStop)
    {
        return Place(parent.Get(), name, {.x = 0, .y = 0, .width = 10, .height = 10, .tabStop = tabStop});
    }
    std::string Next(const RCPtr<TreeControl>& from, bool backward)
    {
        const RCPtr<LControl> next = parent->GetNextTabStop(from, backward);
        return next ? Utf8(next->GetName()) : "none";
    }

    RCPtr<TreeControl> parent;
};

TEST_F(TabStops, the_next_stop_skips_disabled_and_hidden_children_and_wraps_both_ways)
{
    // Tab order by TabStop: first, second, third, whatever the stored order.
    const auto third = Add("third", 3);
    const auto first = Add("first", 1);
    const auto second = Add("second", 2);
    second->GetLayout()->Enabled = false;
    EXPECT_EQ(Next(first, false), "third");
    EXPECT_EQ(Next(third, false), "first");
    EXPECT_EQ(Next(first, true), "third");
    EXPECT_EQ(Next(third, true), "first");
    second->GetLayout()->Enabled = true;
    EXPECT_EQ(Next(first, false), "second");
    EXPECT_EQ(Next(first, true), "third");
    third->GetLayout()->IsVisible = false;
    first->GetLayout()->IsVisible = false;
    // second is itself visible and enabled, yet the answer is null, not second: among several
    // children the search does not hand back its starting point.
    EXPECT_EQ(Next(second, false), "none") << "nobody else qualifies";

    const auto stranger = Place(nullptr, "stranger", {0, 0, 10, 10});
    EXPECT_EQ(Next(stranger, false), "none");
    EXPECT_EQ(Next(nullptr, false), "none");
}

TEST_F(TabStops, a_single_child_is_its_own_next_stop_only_while_it_shows)
{
    const auto only = Add("only", 1);
    EXPECT_EQ(Next(only, false), "only");
    EXPECT_EQ(Next(only, true), "only");
    only->GetLayout()->IsVisible = false;
    EXPECT_EQ(Next(only, false), "none");
}

TEST_F(TabStops, focus_candidates_are_the_first_and_last_that_can_hold_focus_and_the_search_ends)
{
    const auto a = Add("a", 1);
    const auto b = Add("b", 2);
    const auto c = Add("c", 3);
    EXPECT_EQ(parent->FindFocusCandidate().Get(), a.Get());
    EXPECT_EQ(parent->FindLastFocusCandidate().Get(), c.Get());
    EXPECT_TRUE(a->IsFocusTarget());
    // CanTakeFocus looks for a child that can hold focus, IsFocusTarget asks whether the control
    // would hold it itself, so for a container with a ready child the two differ.
    EXPECT_TRUE(parent->CanTakeFocus());
    EXPECT_FALSE(parent->IsFocusTarget()) << "a child takes focus instead";

    a->SetNotFocusable(true);
    EXPECT_EQ(parent->FindFocusCandidate().Get(), b.Get());
    // The first child in tab order hidden, the visible ones unable to hold focus: the chain
    // never comes back to the first child and must still end.
    b->SetNotFocusable(true);
    c->SetNotFocusable(true);
    c->GetLayout()->IsVisible = false;
    // The list holds the highest tab stop first, so c with 3 heads it and hiding c hides the first
    // entry.
    EXPECT_EQ(ChildNames(*parent, LControl::ChildControlList::TabOrder), "c,b,a");
    EXPECT_EQ(parent->FindFocusCandidate().Get(), nullptr);
    EXPECT_EQ(parent->FindLastFocusCandidate().Get(), nullptr);
    EXPECT_FALSE(parent->CanTakeFocus());

    // A container child counts when one of its own children can hold focus.
    const auto box = Add("box", 4);
    box->SetNotFocusable(false);
    const auto inner = Place(box.Get(), "inner", {0, 0, 5, 5});
    EXPECT_EQ(parent->FindFocusCandidate().Get(), box.Get());
    EXPECT_TRUE(inner->IsFocusTarget());
    // Not focusable up to the nearest activation boundary blocks the descendants.
    box->SetNotFocusable(true);
    EXPECT_FALSE(inner->IsFocusTarget());
    // With the boundary on inner the check upwards stops there, before it reaches box and its
    // flag.
    inner->SetActivationBoundary(true);
    EXPECT_TRUE(inner->IsFocusTarget());

    inner->SetHasFocusForTest(true);
    EXPECT_EQ(box->GetFocusedChild().Get(), inner.Get());
}

// Counts the subtree walks: asking whether a container takes focus asks each child once.
class CountingControl : public TreeControl
{
public:
    using TreeControl::TreeControl;
    bool CanTakeFocus() override
    {
        ++walks;
        return TreeControl::CanTakeFocus();
    }
    // Shared by all instances and not reset between tests, so a test sets it to 0 before what it
    // measures.
    static inline int walks = 0;
};

TEST_F(TabStops, whether_a_nest_of_containers_takes_focus_is_found_in_one_walk)
{
    // If a level walked its children twice, the calls would double per level, about 2^16 = 65536
    // for this depth against 16 for a single walk.
    constexpr int depth = 16;
    std::vector<RCPtr<CountingControl>> chain{Place<CountingControl>(parent.Get(), "level0", {0, 0, 10, 10})};
    for (int i = 1; i < depth; ++i)
        chain.push_back(Place<CountingControl>(chain.back().Get(), ("level" + std::to_string(i)).c_str(), {0, 0, 10, 10}));

    CountingControl::walks = 0;
    EXPECT_TRUE(chain.front()->TakesFocus());
    EXPECT_EQ(CountingControl::walks, depth) << "each level asked once";
    CountingControl::walks = 0;
    EXPECT_EQ(parent->FindFocusCandidate().Get(), chain.front().Get());
    // The search may walk the nest a second time, hence up to 32 calls; growth beyond a fixed
    // factor of the depth fails.
    EXPECT_LE(CountingControl::walks, 2 * depth);

    // The same answers as asking both questions, whichever level holds the focus target.
    const auto sameAnswers = [&] {
        for (const auto& level : chain)
            EXPECT_EQ(level->TakesFocus(), level->IsFocusTarget() || level->CanTakeFocus()) << Utf8(level->GetName());
    };
    sameAnswers();
    chain.back()->SetNotFocusable(true);
    EXPECT_TRUE(chain[depth - 2]->IsFocusTarget());
    sameAnswers();
    chain[depth / 2]->SetNotFocusable(true);
    EXPECT_FALSE(chain[depth - 2]->TakesFocus()) << "a not-focusable ancestor blocks it";
    // Level 8 carries the flag: it blocks itself and the levels below, while level 7 has no usable
    // child any more and holds the focus itself.
    EXPECT_TRUE(chain[depth / 2 - 1]->TakesFocus());
    sameAnswers();
}

} // namespace
