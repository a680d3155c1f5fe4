// Hit testing a control tree: which control answers a point over opaque and transparent looks,
// docked and scrolled children, floating controls ranked by their Z order, and drop targets.

#include "ControlTreeSupport.h"

#include "framework/controlbase/LRootWindow.h"
#include "framework/render/ApplicationServices.h"
#include "framework/render/testing/RecordingRenderer.h"

namespace
{

using namespace ControlTest;
using VX::LControl;
using VX::Point;
using VX::RCPtr;

constexpr std::uint32_t kOpaque = 0xFF406080u;
constexpr std::uint32_t kClear = 0x00000000u;

class HitTree : public ::testing::Test
{
protected:
    // Window coordinates are the root's: it sits at (0,0), 200 x 150, scrolled down by 5, with a
    // client part (10,10)-(190,140) and a bar (0,0)-(200,10), both opaque. Its children's origin
    // is at (10,5) in the window.
    void SetUp() override
    {
        LiveControls() = 0;
        VX::AppServices::SetStandInRenderer(renderer);
        root = Place(nullptr, "root", {0, 0, 200, 150});
        root->SetScroll(0, 5);
        GiveLooks(*root, {{{kOpaque, 10, kOpaque}, 1.0f}});

        a = Place(root.Get(), "a", {0, 0, 60, 40}); // (10,5)-(70,45)
        GiveLooks(*a, {{{kOpaque}, 1.0f}});
        ga = Place(a.Get(), "ga", {.x = 45, .y = 20, .width = 30, .height = 30, .clip = false, .z = 2}); // (55,25)-(85,55)
        GiveLooks(*ga, {{{kOpaque}, 1.0f}});
        b = Place(root.Get(), "b", {40, 20, 60, 40}); // (50,25)-(110,65), above a
        GiveLooks(*b, {{{kOpaque}, 1.0f}});
        glass = Place(root.Get(), "glass", {120, 20, 50, 50}); // (130,25)-(180,75)
        GiveLooks(*glass, {{{kClear}, 1.0f}});
        edge = Place(root.Get(), "edge", {120, 80, 50, 30}); // (130,85)-(180,115), opaque left 10
        GiveLooks(*edge, {{{kClear, 10, 0, kOpaque}, 1.0f}});
        outside = Place(root.Get(), "outside", {170, 60, 40, 20}); // (180,65)-(220,85)
        GiveLooks(*outside, {{{kOpaque}, 1.0f}});
        dock = Place(root.Get(), "dock", {.x = -10, .y = -10, .width = 10, .height = 150, .dockX = true, .dockY = true});
        GiveLooks(*dock, {{{kOpaque}, 1.0f}}); // (0,0)-(10,150) whatever the scroll
        pop = Place(root.Get(), "pop", {.x = 150, .y = 100, .width = 80, .height = 80, .clip = false, .z = 5});
        GiveLooks(*pop, {{{kOpaque, 5}, 1.0f}}); // (160,105)-(240,185), client (165,110)-(235,180)
        popKid = Place(pop.Get(), "popKid", {60, 0, 40, 20}); // (225,110)-(265,130)
        GiveLooks(*popKid, {{{kOpaque}, 1.0f}});
    }
    void TearDown() override
    {
        root = a = ga = b = glass = edge = outside = dock = pop = popKid = nullptr;
        VX::AppServices::SetStandInRenderer(nullptr);
        EXPECT_EQ(LiveControls(), 0);
    }

    // "name local depth" of the control the root finds at a window point, "none" for null.
    std::string Hit(int x, int y)
    {
        Point local(-1, -1);
        std::int32_t depth = LControl::NoZOrder;
        const RCPtr<LControl> hit = root->ControlFromPoint(Point(x, y), true, local, depth);
        if (!hit)
            return "none";
        return Utf8(hit->GetName()) + " (" + std::to_string(local.x) + "," + std::to_string(local.y) + ") " +
               (depth == LControl::NoZOrder ? "min" : std::to_string(depth));
    }

    VX::RCPtr<VX::Testing::LRecordingRenderer> renderer = VX::Testing::LRecordingRenderer::Create();
    RCPtr<TreeControl> root, a, ga, b, glass, edge, outside, dock, pop, popKid;
};

TEST_F(HitTree, each_point_answers_the_topmost_opaque_control_that_may_show_there)
{
    struct Case
    {
        int x, y;
        const char* expected;
    } cases[] = {
        {30, 20, "a (20,15) min"},
        {52, 40, "b (2,15) min"},       // a and b overlap: b comes later in draw order
        {60, 30, "ga (5,5) 2"},         // a floating grandchild wins over both
        {90, 60, "b (40,35) min"},
        {30, 8, "root (30,8) min"},     // a reaches here, but the root's client area does not
        {5, 5, "dock (5,5) min"},       // docked on both axes: over the frame
        {150, 50, "root (150,50) min"}, // through a transparent look
        {135, 100, "edge (5,15) min"},  // the opaque left bar of edge
        {160, 100, "root (160,100) min"},
        {185, 75, "outside (5,10) min"},
        {195, 75, "none"},              // outside's part past the root's client area; root clear
        {199, 5, "root (199,5) min"},
        {200, 5, "none"},               // the right edge is outside
        {230, 170, "pop (70,65) 5"},    // floating, past the root
        {230, 115, "popKid (5,5) 5"},
        {237, 115, "none"},             // popKid beyond pop's client area; pop's frame is clear
        {185, 100, "root (185,100) min"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Hit(c.x, c.y), c.expected) << "at " << c.x << "," << c.y;
}

TEST_F(HitTree, excluded_hidden_and_weightless_controls_are_not_hit_but_their_children_are)
{
    b->SetHitTestExcluded(true);
    EXPECT_EQ(Hit(90, 60), "root (90,60) min");
    b->SetHitTestExcluded(false);
    b->GetLayout()->IsVisible = false;
    EXPECT_EQ(Hit(52, 40), "a (42,35) min");
    b->GetLayout()->IsVisible = true;

    // Without a weighted look a control is not hit and its children are not examined.
    a->SetLookWeight(0, 0.0f, false);
    EXPECT_EQ(Hit(30, 20), "root (30,20) min");
}

TEST_F(HitTree, a_control_that_forwards_presses_takes_the_hit_and_keeps_the_child_as_press_target)
{
    root->SetPressForwardPending(true);
    EXPECT_EQ(Hit(30, 20), "root (30,20) min");
    EXPECT_EQ(root->GetPressTarget().Get(), a.Get());
    root->SetPressForwardPending(false);
    EXPECT_EQ(Hit(30, 20), "a (20,15) min");
    EXPECT_EQ(root->GetPressTarget().Get(), nullptr);
}

// A window that finds controls the way the root window does: from the root control's corner,
// starting at the lowest depth.
class FindingWindow : public VX::LRootWindow
{
public:
    explicit FindingWindow(const VX::ConstRCPtr<VX::LRenderer>& renderer) : LRootWindow(renderer, nullptr) {}
    RCPtr<LControl> FindControlAt(const Point& point, Point& local, bool) override
    {
        std::int32_t depth = LControl::NoZOrder;
        const VX::Point corner = control->GetPosition().RoundToInt();
        return control->ControlFromPoint(Point(point.x - corner.x, point.y - corner.y), true, local, depth);
    }
    LControl* control = nullptr;
};

TEST_F(HitTree, drop_targets_are_asked_up_the_parents_and_under_a_floating_control_through_the_window)
{
    const RCPtr<FindingWindow> window(new FindingWindow(renderer));
    window->control = root.Get();
    root->SetRootWindow(VX::ConstRCPtr<VX::LRootWindow>(window.Get()));
    const RCPtr<TreeControl> dragged = Place(root.Get(), "dragged", {0, 100, 10, 10});

    root->acceptsDrops = true;
    // ga floats over b: b refuses, and b's parent takes the drop.
    EXPECT_EQ(ga->FindDropTarget(dragged, Point(60, 30)).Get(), root.Get());
    ga->acceptsDrops = true;
    EXPECT_EQ(ga->FindDropTarget(dragged, Point(60, 30)).Get(), ga.Get());
    ga->acceptsDrops = false;
    EXPECT_EQ(pop->FindDropTarget(dragged, Point(230, 170)).Get(), nullptr) << "nothing under pop";
    EXPECT_EQ(b->FindDropTarget(dragged, Point(90, 60)).Get(), root.Get());
    b->acceptsDrops = true;
    EXPECT_EQ(b->FindDropTarget(dragged, Point(90, 60)).Get(), b.Get());
    root->acceptsDrops = false;
    b->acceptsDrops = false;
    EXPECT_EQ(b->FindDropTarget(dragged, Point(90, 60)).Get(), nullptr);
    EXPECT_FALSE(ga->IsHitTestExcluded());
    EXPECT_FALSE(dragged->IsHitTestExcluded());
    root->SetRootWindow(nullptr);
    window->ReleaseInternalReferences();
}

TEST(HitPoints, a_point_on_the_right_or_bottom_edge_is_outside)
{
    LiveControls() = 0;
    {
        const auto control = Place(nullptr, "c", {0.4, 0, 10, 10});
        EXPECT_TRUE(control->ContainsPoint(Point(0, 0)));
        EXPECT_TRUE(control->ContainsPoint(Point(9, 9)));
        EXPECT_FALSE(control->ContainsPoint(Point(10, 5)));
        EXPECT_FALSE(control->ContainsPoint(Point(5, 10)));
        EXPECT_FALSE(control->ContainsPoint(Point(-1, 5)));
        // Without looks a control is transparent everywhere, and white with no alpha per look.
        EXPECT_TRUE(control->IsTransparentAt(Point(5, 5)));
        EXPECT_EQ(control->GetColorAtPoint(0, Point(5, 5)), 0x00FFFFFFu);
    }
    EXPECT_EQ(LiveControls(), 0);
}

} // namespace
