// Painting and hit testing while a child changes its parent's child list from inside its own
// Draw or ControlFromPoint: every child still there when its turn comes is visited once, in the
// order the walk began with. Nothing but the list holds the children, so one taken out goes at
// once unless the walk or its own call holds it.

#include "ControlTreeSupport.h"

#include "framework/render/ApplicationServices.h"
#include "framework/render/RectRegion.h"
#include "framework/render/testing/RecordingRenderer.h"

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace
{

using namespace ControlTest;
using VX::LControl;
using VX::Point;
using VX::RCPtr;

std::string& Visits()
{
    static std::string visits;
    return visits;
}

// Notes each visit and runs its hook once: in a paint from the middle of its Draw, where the
// control's own hold is all that keeps it, in a hit test before it asks its children.
class WalkedControl : public TreeControl
{
public:
    using TreeControl::TreeControl;

    VXRESULT DrawContent(const VX::ConstRCPtr<VX::LRenderer>& context) override
    {
        Visit();
        return TreeControl::DrawContent(context);
    }
    RCPtr<LControl> ControlFromPoint(const Point& point, bool insideClip, Point& outPoint,
                                     std::int32_t& depth) override
    {
        Visit();
        return TreeControl::ControlFromPoint(point, insideClip, outPoint, depth);
    }

    std::function<void()> onVisit;

private:
    void Visit()
    {
        Visits() += (Visits().empty() ? "" : " ") + Utf8(GetName());
        if (const std::function<void()> hook = std::move(onVisit))
        {
            onVisit = nullptr;
            hook();
        }
    }
};

enum class Change
{
    Remove,     // takes the targets out of the parent's list
    AddBottom,  // adds a child below all the others
    Restack,    // gives the target the Z order and lets the views sort again
};

struct Case
{
    const char* why;
    bool hitTest;
    const char* actor;
    Change change;
    std::vector<const char*> targets;
    int z;
    const char* visits;
    const char* hit; // what the hit test answers
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.why;
}

class ChildWalkTree : public ::testing::Test
{
protected:
    // A 200 x 100 root with c0..c3 (20 x 20) in a row, 40 apart; only c0 lies under (5, 5).
    void SetUp() override
    {
        LiveControls() = 0;
        Visits().clear();
        VX::AppServices::SetStandInRenderer(renderer);
        root = Place(nullptr, "root", {0, 0, 200, 100});
        GiveLooks(*root, {{{0xFF000001u}, 1.0f}});
        AddChildren(4);
    }
    void TearDown() override
    {
        root = nullptr;
        VX::AppServices::SetStandInRenderer(nullptr);
        EXPECT_EQ(LiveControls(), 0);
    }

    // Past the first four they lie on top of each other, away from (5, 5).
    void AddChildren(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            const int index = static_cast<int>(root->GetChildren().GetCount());
            const std::string name = "c" + std::to_string(index);
            const Placement at =
                index < 4 ? Placement{index * 40.0, 0.0, 20.0, 20.0} : Placement{160.0, 40.0, 20.0, 20.0};
            GiveLooks(*Place<WalkedControl>(root.Get(), name.c_str(), at), {{{0xFF000002u}, 1.0f}});
        }
    }
    WalkedControl& Child(const std::string& name)
    {
        return dynamic_cast<WalkedControl&>(*root->FindChildControl(W(name)));
    }

    void Paint()
    {
        const auto context = renderer->MakeContext({0, 0, 200, 100});
        VX::LRectRegion dirty;
        dirty.AddRect(0, 0, 200, 100);
        VX::RCPtrArray<LControl> floating;
        renderer->RenderStart(context);
        renderer->PushClip({0, 0, 200, 100}, {0, 0, 200, 100}, nullptr, false);
        EXPECT_NO_THROW(root->Draw(renderer, dirty, floating, false));
        renderer->PopState();
        renderer->RenderFinish(context);
    }
    // The name of what the root finds under (5, 5).
    std::string Hit()
    {
        Point local;
        std::int32_t depth = LControl::NoZOrder;
        RCPtr<LControl> hit;
        EXPECT_NO_THROW(hit = root->ControlFromPoint(Point(5, 5), true, local, depth));
        return hit ? Utf8(hit->GetName()) : "none";
    }

    RCPtr<VX::Testing::LRecordingRenderer> renderer = VX::Testing::LRecordingRenderer::Create();
    RCPtr<TreeControl> root;
};

class ChildWalk : public ChildWalkTree, public ::testing::WithParamInterface<Case>
{
};

TEST_P(ChildWalk, visits_each_child_still_there_once_in_the_order_the_walk_began_with)
{
    const Case& c = GetParam();
    std::vector<LControl*> targets;
    for (const char* name : c.targets)
        targets.push_back(&Child(name));
    Child(c.actor).onVisit = [&] {
        switch (c.change)
        {
        case Change::Remove:
            for (LControl* target : targets)
                root->GetChildren().Remove(RCPtr<LControl>(target));
            break;
        case Change::AddBottom:
            GiveLooks(*Place<WalkedControl>(root.Get(), "new", {.x = 150, .y = 50, .width = 20, .height = 20, .z = -1}),
                      {{{0xFF000003u}, 1.0f}});
            break;
        case Change::Restack:
            targets.front()->GetLayout()->Z_Order = c.z;
            root->GetChildren().MarkChanged();
            break;
        }
    };

    if (c.hitTest)
        EXPECT_EQ(Hit(), c.hit);
    else
        Paint();
    EXPECT_EQ(Visits(), c.visits);
    const int left = c.change == Change::Remove ? 5 - static_cast<int>(targets.size())
                                                : 5 + (c.change == Change::AddBottom ? 1 : 0);
    EXPECT_EQ(LiveControls(), left) << "what was taken out is gone once the walk ended";
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ChildWalk,
    ::testing::Values(
        Case{"paint: a child takes itself out", false, "c1", Change::Remove, {"c1"}, 0, "c0 c1 c2 c3", ""},
        Case{"paint: a child takes out one not drawn yet", false, "c0", Change::Remove, {"c2"}, 0, "c0 c1 c3", ""},
        Case{"paint: a child takes out one drawn already", false, "c2", Change::Remove, {"c0"}, 0, "c0 c1 c2 c3", ""},
        Case{"paint: a child adds one below all", false, "c1", Change::AddBottom, {}, 0, "c0 c1 c2 c3", ""},
        Case{"paint: a child raises one drawn already", false, "c1", Change::Restack, {"c0"}, 10, "c0 c1 c2 c3", ""},
        Case{"hit: the topmost takes out the one under the point", true, "c3", Change::Remove, {"c0"}, 0, "c3 c2 c1",
             "root"},
        Case{"hit: the topmost takes out two below it", true, "c3", Change::Remove, {"c1", "c2"}, 0, "c3 c0", "c0"},
        Case{"hit: a child adds one below all", true, "c2", Change::AddBottom, {}, 0, "c3 c2 c1 c0", "c0"},
        Case{"hit: the topmost sinks below all", true, "c3", Change::Restack, {"c3"}, -1, "c3 c2 c1 c0", "c0"}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::to_string(info.index); });

// "c<from> ... c<to>", counting up or down.
std::string Names(int from, int to)
{
    std::string names;
    for (int i = from;; i += from < to ? 1 : -1)
    {
        names += (names.empty() ? "c" : " c") + std::to_string(i);
        if (i == to)
            return names;
    }
}

TEST_F(ChildWalkTree, a_long_child_list_is_walked_the_same_way)
{
    AddChildren(36);
    LControl* const first = &Child("c0");
    LControl* const last = &Child("c39");

    Child("c0").onVisit = [&] { root->GetChildren().Remove(RCPtr<LControl>(last)); };
    Paint();
    EXPECT_EQ(Visits(), Names(0, 38)) << "the last child left before its turn";

    Visits().clear();
    Child("c38").onVisit = [&] { root->GetChildren().Remove(RCPtr<LControl>(first)); };
    EXPECT_EQ(Hit(), "root") << "the child under the point left before its turn";
    EXPECT_EQ(Visits(), Names(38, 1));
}

// The removal waits in the parent's queue, but a child added to the same parent empties the
// queue at once: the control that asked is destroyed then, while its own Draw still runs.
TEST_F(ChildWalkTree, a_child_that_removes_itself_and_then_adds_a_sibling_while_it_draws_lives_to_the_end_of_its_draw)
{
    TreeControl& drawing = Child("c1");
    bool overlayDrawn = false;
    drawing.onContent = [this, &drawing](VX::LRenderer&) {
        root->RemoveChild(RCPtr<LControl>(&drawing));
        Place(root.Get(), "sibling", {160.0, 40.0, 20.0, 20.0});
        EXPECT_FALSE(root->FindChildControl(W("c1"))) << "destroyed by the sibling's arrival";
    };
    drawing.onOverlay = [&overlayDrawn](VX::LRenderer&) { overlayDrawn = true; };

    Paint();
    EXPECT_TRUE(overlayDrawn) << "the rest of its Draw ran";
    EXPECT_EQ(LiveControls(), 5) << "the root, c0, c2, c3 and the sibling: c1 went once its Draw ended";
    EXPECT_EQ(Visits(), "c0 c1 c2 c3");
}

} // namespace
