// A small control tree drawn by the "GDI+" renderer on Cairo and checked pixel by pixel: the
// frame bar, the scrolled client area and its clip, a child docked over the frame, and a
// floating child drawn past its parent in the second pass. Set VX_DRAW_PNG to a path to keep
// the picture.

#include "../render/PixelCheckSupport.h"
#include "ControlTreeSupport.h"

#include "framework/render/ApplicationServices.h"
#include "framework/render/RectRegion.h"

#include <cmath>

namespace
{

using namespace ControlTest;
using VX::LControl;
using VX::RCPtrArray;

constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
constexpr std::uint32_t kFrame = 0xFF404040u;
constexpr std::uint32_t kClient = 0xFFC0C0C0u;
constexpr std::uint32_t kRed = 0xFFE02020u;
constexpr std::uint32_t kBlue = 0xFF2040E0u;
constexpr std::uint32_t kGreen = 0xFF20A040u;
constexpr std::uint32_t kYellow = 0xFFF0D020u;

// Draws the collected controls as the root window does, from their parents' client origins.
void DrawFloating(const VX::ConstRCPtr<VX::LRenderer>& renderer, const VX::LRectRegion& dirty,
                  RCPtrArray<LControl>& floating)
{
    for (std::uint32_t i = 0; i < floating.GetCount(); ++i)
    {
        LControl& control = *floating.GetAt(i);
        const LControl& parent = *control.GetParent();
        const VX::RectT<double> at = parent.GetRootRect();
        const VX::RectT<double> client = parent.GetLookRect(-1);
        const VX::RectT<double> origin(std::round(at.x) + client.x - parent.GetScrollOffset().x,
                                       std::round(at.y) + client.y - parent.GetScrollOffset().y, 1, 1);
        VX::CAutoClip clip(renderer, origin,
                           VX::RectT<double>(control.GetPosition().x, control.GetPosition().y, control.GetSize().x,
                                             control.GetSize().y),
                           nullptr, false);
        RCPtrArray<LControl> nested;
        ASSERT_EQ(control.Draw(renderer, dirty, nested, true), S_OK);
        DrawFloating(renderer, dirty, nested);
    }
}

TEST(DrawPixels, the_cairo_renderer_shows_frame_scrolled_clipped_docked_and_floating_children)
{
    LiveControls() = 0;
    const VX::ConstRCPtr<VX::LRenderer> renderer = VX::LRenderer::Create(VX::RendererTypeGdiPlus, {}, nullptr);
    VX::AppServices::SetStandInRenderer(renderer);
    {
        // root (0,0)-(120,90): a dark bar over the top 10 rows, a light client (10,10)-(110,80),
        // clear sides; scrolled down by 5, so its children's origin is at (10,5).
        const auto root = Place(nullptr, "root", {0, 0, 120, 90});
        root->SetScroll(0, 5);
        GiveLooks(*root, {{{kClient, 10, kFrame}, 1.0f}});
        const auto red = Place(root.Get(), "red", {0, 0, 40, 30}); // (10,5)-(50,35), shows from row 10
        GiveLooks(*red, {{{kRed}, 1.0f}});
        const auto green = Place(root.Get(), "green", {80, 40, 40, 40}); // (90,45)-(130,85), cut at 110 and 80
        GiveLooks(*green, {{{kGreen}, 1.0f}});
        const auto blue = Place(root.Get(), "blue", {.x = -10, .y = -10, .width = 120, .height = 6, .dockX = true, .dockY = true});
        GiveLooks(*blue, {{{kBlue}, 1.0f}}); // (0,0)-(120,6) over the bar
        const auto yellow = Place(root.Get(), "yellow", {.x = 90, .y = 60, .width = 40, .height = 40, .clip = false, .z = 1});
        GiveLooks(*yellow, {{{kYellow}, 1.0f}}); // (100,65)-(140,105) over green and past root

        VX::ConstRCPtr<VX::LRenderContextInfo> context;
        ASSERT_EQ(renderer->InitRenderContextInfo({0, 0, 160, 120}, nullptr, 1, context), S_OK);
        VX::LRectRegion dirty;
        dirty.AddRect(0, 0, 160, 120);
        renderer->RenderStart(context);
        renderer->FillRect({0, 0, 160, 120}, VX::Color::FromARGB(kWhite), false);
        {
            VX::CAutoClip window(renderer, VX::RectT<double>(0, 0, 160, 120), VX::RectT<double>(0, 0, 160, 120), nullptr,
                                 false);
            RCPtrArray<LControl> floating;
            ASSERT_EQ(root->Draw(renderer, dirty, floating, false), S_OK);
            ASSERT_EQ(floating.GetCount(), 1u);
            DrawFloating(renderer, dirty, floating);
        }
        renderer->RenderFinish(context);

        PixelCheck::Expect(PixelCheck::Drawn(context, "VX_DRAW_PNG"), {
            {5, 2, kBlue, "docked on both axes, over the frame"},
            {119, 5, kBlue, "its last column"},
            {60, 8, kFrame, "the bar below the docked child"},
            {30, 9, kFrame, "red's top rows are under the bar: cut by the client area"},
            {30, 10, kRed, "red's first visible row"},
            {49, 34, kRed, "red's last pixel"},
            {50, 34, kClient, "right of red"},
            {30, 35, kClient, "below red"},
            {5, 50, kWhite, "the root's clear left side"},
            {95, 50, kGreen, "green inside the client area"},
            {109, 60, kGreen, "green's last column inside the client area"},
            {110, 60, kWhite, "green past the client area is cut"},
            {95, 80, kWhite, "green below the client area is cut"},
            {100, 65, kYellow, "the floating child over green"},
            {139, 104, kYellow, "the floating child past the root"},
            {140, 104, kWhite, "right of the floating child"},
            {125, 50, kWhite, "right of the root"},
        });
    }
    VX::AppServices::SetStandInRenderer(nullptr);
    EXPECT_EQ(LiveControls(), 0);
}

} // namespace
