// Dirty rectangles travelling from a control to its root window's dirty region.

#include "ControlTreeSupport.h"

#include "framework/controlbase/LRootWindow.h"
#include "framework/render/ApplicationServices.h"
#include "framework/render/RectRegion.h"
#include "framework/render/testing/RecordingRenderer.h"

#include <algorithm>

namespace
{

using namespace ControlTest;
using VX::LControl;
using VX::RCPtr;
using VX::RectT;

class Invalidation : public ::testing::Test
{
protected:
    // root 300 x 300 with its client origin at (10,10); view at (20,30) in it, 100 x 80, client
    // origin (5,5), scrolled down by 40; item at (10,100) in view's client coordinates.
    void SetUp() override
    {
        LiveControls() = 0;
        VX::AppServices::SetStandInRenderer(renderer);
        root = Place(nullptr, "root", {0, 0, 300, 300});
        GiveLooks(*root, {{{0xFF000000u, 10}, 1.0f}});
        root->SetRootWindow(VX::ConstRCPtr<VX::LRootWindow>(window.Get()));
        view = Place(root.Get(), "view", {20, 30, 100, 80});
        GiveLooks(*view, {{{0xFF000000u, 5}, 1.0f}});
        view->SetScroll(0, 40);
        item = Place(view.Get(), "item", {10, 100, 50, 20});
        Dirty();
    }
    void TearDown() override
    {
        root->SetRootWindow(nullptr);
        window->ReleaseInternalReferences();
        root = view = item = nullptr;
        VX::AppServices::SetStandInRenderer(nullptr);
        EXPECT_EQ(LiveControls(), 0);
    }

    // The rectangles the window collected since the last call, sorted, emptied.
    std::vector<std::string> Dirty()
    {
        VX::LRectRegion region;
        window->TakeDirtyRegion(region);
        region.Normalize();
        VX::Array<VX::Rect> rects;
        region.GetRects(rects);
        std::vector<std::string> out;
        for (std::uint32_t i = 0; i < rects.GetCount(); ++i)
            out.push_back(VX::Testing::LRecordingRenderer::Text(rects.GetAtConst(i)));
        std::sort(out.begin(), out.end());
        return out;
    }

    VX::RCPtr<VX::Testing::LRecordingRenderer> renderer = VX::Testing::LRecordingRenderer::Create();
    RCPtr<VX::LRootWindow> window = VX::LRootWindow::Create(renderer, nullptr);
    RCPtr<TreeControl> root, view, item;
};

TEST_F(Invalidation, a_scrolled_nested_child_adds_its_part_inside_its_parent_in_window_coordinates)
{
    // item sits at (15,65) in view (10 + 5, 100 - 40 + 5), of which view shows the rows up to
    // 80; view sits at (30,40) in the root.
    item->InvalidateWhole();
    EXPECT_EQ(Dirty(), std::vector<std::string>{"(45,105,50,15)"});

    item->InvalidateInParent(RectT<double>(1, 2, 3, 4), true);
    EXPECT_EQ(Dirty(), std::vector<std::string>{"(46,107,3,4)"});

    // Partial pixels are covered whole.
    item->InvalidateInParent(RectT<double>(0.5, 0.25, 1, 1), true);
    EXPECT_EQ(Dirty(), std::vector<std::string>{"(45,105,2,2)"});
}

TEST_F(Invalidation, clipped_away_hidden_or_empty_controls_send_nothing)
{
    // Entirely below what view shows.
    EXPECT_EQ(view->InvalidateRect(RectT<double>(15, 85, 50, 20), true, RectT<double>(15, 85, 50, 20)), 1);
    // Without the clip flag the same rectangle goes through.
    EXPECT_EQ(view->InvalidateRect(RectT<double>(15, 85, 50, 20), false, RectT<double>(15, 85, 50, 20)), 0);
    EXPECT_EQ(Dirty(), std::vector<std::string>{"(45,125,50,20)"});

    view->GetLayout()->IsVisible = false;
    item->InvalidateWhole();
    EXPECT_EQ(view->InvalidateRect(RectT<double>(0, 0, 10, 10), false, RectT<double>(0, 0, 10, 10)), 1);
    EXPECT_TRUE(Dirty().empty());
    view->GetLayout()->IsVisible = true;

    const auto flat = Place(view.Get(), "flat", {0, 0, 0, 10});
    EXPECT_EQ(flat->InvalidateRect(RectT<double>(0, 0, 10, 10), false, RectT<double>(0, 0, 10, 10)), 1);
    EXPECT_TRUE(Dirty().empty());

    // Hiding reaches the window: the parent, not the hidden control, decides.
    item->GetLayout()->IsVisible = false;
    item->InvalidateWhole();
    EXPECT_EQ(Dirty(), std::vector<std::string>{"(45,105,50,15)"});

    const auto alone = Place(nullptr, "alone", {0, 0, 10, 10});
    EXPECT_EQ(alone->InvalidateRect(RectT<double>(0, 0, 5, 5), true, RectT<double>(0, 0, 5, 5)), 0);
    alone->InvalidateWhole();
}

TEST_F(Invalidation, floating_descendants_are_repainted_where_they_lie_outside_their_parents)
{
    // panel (0,0)-(50,50) at root client (10,10); popup spills out of it to (150,150).
    const auto panel = Place(root.Get(), "panel", {0, 0, 50, 50});
    const auto popup = Place(panel.Get(), "popup", {.x = 40, .y = 40, .width = 100, .height = 100, .clip = false});
    const auto nested = Place(popup.Get(), "nested", {.x = 200, .y = 0, .width = 10, .height = 10, .clip = false});
    Dirty();

    popup->InvalidateWhole();
    EXPECT_EQ(Dirty(), (std::vector<std::string>{"(250,50,10,10)", "(50,50,100,100)"}));

    panel->InvalidateUnclippedDescendants();
    EXPECT_EQ(Dirty(), (std::vector<std::string>{"(250,50,10,10)", "(50,50,100,100)"}));

    // A floating control without floating descendants covers itself.
    nested->InvalidateUnclippedDescendants();
    EXPECT_EQ(Dirty(), std::vector<std::string>{"(250,50,10,10)"});
    // A clipped one without any does nothing.
    item->InvalidateUnclippedDescendants();
    EXPECT_TRUE(Dirty().empty());
}

TEST_F(Invalidation, clip_to_parent_changes_repaint_the_whole_control_unclipped)
{
    // item spills past view's bottom: unclipped it is repainted whole.
    EXPECT_FALSE(item->SetClipToParent(false));
    EXPECT_EQ(Dirty(), std::vector<std::string>{"(45,105,50,20)"});
    EXPECT_TRUE(item->SetClipToParent(true));
    EXPECT_EQ(Dirty(), std::vector<std::string>{"(45,105,50,20)"});
    EXPECT_TRUE(item->SetClipToParent(true));
    EXPECT_TRUE(Dirty().empty());
}

TEST_F(Invalidation, a_look_region_is_the_control_less_another_looks_region)
{
    GiveLooks(*item, {{{0xFF000000u}, 1.0f}, {{0xFF000000u}, 0.0f}});
    Dirty();
    item->GetLook(1)->GetLookRegion().AddRect(0, 0, 10, 20);
    ASSERT_EQ(item->SetLookRegionRect(0, 1), S_OK);
    VX::Array<VX::Rect> rects;
    item->GetLook(0)->GetLookRegion().GetRects(rects);
    ASSERT_EQ(rects.GetCount(), 1u);
    EXPECT_EQ(rects.GetAtConst(0), VX::Rect(10, 0, 40, 20));
    EXPECT_EQ(Dirty(), std::vector<std::string>{"(45,105,50,15)"});

    EXPECT_EQ(item->SetLookRegionRect(0, 2), E_INVALIDARG);
    item->ClearLookRegions();
    EXPECT_TRUE(item->GetLook(0)->GetLookRegion().IsEmpty());
    EXPECT_TRUE(item->GetLook(1)->GetLookRegion().IsEmpty());
}

} // namespace
