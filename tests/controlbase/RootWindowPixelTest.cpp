// A control tree painted through its root window by the "GDI+" renderer on Cairo: the
// free-floating controls come after the tree, in Z order, clipped by nothing but their own
// bounds. Set VX_ROOT_WINDOW_PNG to a path to keep the picture.

#include "../render/PixelCheckSupport.h"
#include "ControlTreeSupport.h"
#include "RootWindowSupport.h"

#include "framework/render/ApplicationServices.h"
#include "framework/render/RectRegion.h"

#include <optional>

namespace
{

using namespace ControlTest;

constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
constexpr std::uint32_t kFrame = 0xFF404040u;
constexpr std::uint32_t kClient = 0xFFC0C0C0u;
constexpr std::uint32_t kRed = 0xFFE02020u;
constexpr std::uint32_t kOrange = 0xFFF08020u;
constexpr std::uint32_t kYellow = 0xFFF0D020u;
constexpr std::uint32_t kGreen = 0xFF20A040u;

// A root window of 160 x 120 painted by the "GDI+" renderer into a context of its size.
class RootWindowPixels : public ::testing::Test
{
protected:
    RootWindowPixels()
    {
        LiveControls() = 0;
        VX::AppServices::SetStandInRenderer(renderer);
        services.client = VX::Rect(300, 200, 160, 120);
        window = VX::LRootWindow::Create(renderer, &services);
    }
    void TearDown() override
    {
        window = nullptr;
        context = nullptr;
        VX::AppServices::SetStandInRenderer(nullptr);
        EXPECT_EQ(LiveControls(), 0);
    }
    // Paints what the window holds dirty, over the base colour when one is given; the picture.
    const VX::Platform::PixelSurface& Paint(std::optional<std::uint32_t> base = std::nullopt)
    {
        if (!context)
            EXPECT_EQ(renderer->InitRenderContextInfo({0, 0, 160, 120}, nullptr, 1, context), S_OK);
        VX::LRectRegion dirty;
        window->TakeDirtyRegion(dirty);
        EXPECT_FALSE(dirty.IsEmpty()) << "nothing to paint";
        renderer->RenderStart(context);
        if (base)
            renderer->FillRect({0, 0, 160, 120}, VX::Color::FromARGB(*base), false);
        window->Paint(dirty);
        renderer->RenderFinish(context);
        return PixelCheck::Drawn(context, "VX_ROOT_WINDOW_PNG");
    }

    const VX::ConstRCPtr<VX::LRenderer> renderer = VX::LRenderer::Create(VX::RendererTypeGdiPlus, {}, nullptr);
    RootWindowTest::FakeWindow services;
    VX::RCPtr<VX::LRootWindow> window;
    VX::ConstRCPtr<VX::LRenderContextInfo> context;
};

TEST_F(RootWindowPixels, floating_controls_are_painted_over_the_tree_in_z_order_past_their_parents)
{
    // root fills the window: a dark bar over the top 10 rows, a light client (10,10)-(150,110).
    const auto root = Place(nullptr, "root", {0, 0, 160, 120});
    GiveLooks(*root, {{{kClient, 10, kFrame}, 1.0f}});
    const auto red = Place(root.Get(), "red", {0, 0, 40, 30}); // (10,10)-(50,40)
    GiveLooks(*red, {{{kRed}, 1.0f}});
    // Under red, reaching out of it and up over the bar: (40,-5)-(70,25); collected first.
    const auto orange = Place(red.Get(), "orange", {.x = 30, .y = -15, .width = 30, .height = 30, .clip = false, .z = 2});
    GiveLooks(*orange, {{{kOrange}, 1.0f}});
    // Under the root, below orange in Z though collected after it: (60,20)-(100,60).
    const auto yellow = Place(root.Get(), "yellow", {.x = 50, .y = 10, .width = 40, .height = 40, .clip = false, .z = 1});
    GiveLooks(*yellow, {{{kYellow}, 1.0f}});
    const auto green = Place(root.Get(), "green", {120, 80, 40, 40}); // (130,90)-(170,130), cut by the client
    GiveLooks(*green, {{{kGreen}, 1.0f}});
    ASSERT_EQ(window->SetRootControl(root), S_OK);

    PixelCheck::Expect(Paint(kWhite), {
        {5, 5, kFrame, "the bar"},
        {20, 20, kRed, "red"},
        {45, 0, kOrange, "orange over the bar, past red and the client area"},
        {69, 24, kOrange, "orange's last pixel"},
        {65, 22, kOrange, "orange (Z 2) over yellow (Z 1)"},
        {70, 22, kYellow, "yellow right of orange"},
        {99, 59, kYellow, "yellow's last pixel"},
        {100, 59, kClient, "right of yellow"},
        {140, 100, kGreen, "green inside the client area"},
        {150, 100, kWhite, "green past the client area is cut"},
        {5, 60, kWhite, "the root's clear left side"},
    });
}

// A window manager may give the window more room than the root control takes (a tiling one
// gives it the screen): the room shows what the root's look paints behind it, its client part
// (not its frame), and what a floating control drew there goes with it, also under a root
// whose look paints nothing.
TEST_F(RootWindowPixels, the_room_beyond_the_root_control_is_background_and_a_floating_control_leaves_nothing_there)
{
    constexpr std::uint32_t kEmpty = 0x00000000u;
    const struct
    {
        const char* root;
        std::optional<LookSpec> look;
        std::uint32_t room;
    } cases[] = {
        // a bar over the top 10 rows, the client part (10,10)-(90,70)
        {"a framed look", LookSpec{kClient, 10, kFrame}, kClient},
        // painted over the first case's picture: its room is wiped, not merely left alone
        {"no look", std::nullopt, kEmpty},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.root);
        const auto root = Place(nullptr, "root", {0, 0, 100, 80});
        if (c.look)
            GiveLooks(*root, {{*c.look, 1.0f}});
        // An open list reaching below the root: (60,60)-(100,110).
        const auto list =
            Place(root.Get(), "list", {.x = 60, .y = 60, .width = 40, .height = 50, .clip = false, .z = 1});
        GiveLooks(*list, {{{kOrange}, 1.0f}});
        ASSERT_EQ(window->SetRootControl(root), S_OK);
        for (int axis = 0; axis < 2; ++axis)
            root->SetSizeLimits(axis, {}, {false, {}, 0.0f, axis == 0 ? 100.0 : 80.0});
        // The manager gives the window its own size, whatever the root control asks for.
        window->HandleResize({160, 120});
        services.client = VX::Rect(300, 200, 160, 120);
        ASSERT_EQ(window->GetWindowSize(), VX::Point(160, 120));
        ASSERT_EQ(root->GetSize().x, 100.0) << "the root control keeps to its limit";

        window->SetRepaintAll();
        const VX::Platform::PixelSurface& open = Paint();
        PixelCheck::Expect(open, {
            {80, 100, kOrange, "the list below the root"},
            {130, 40, c.room, "right of the root"},
            {130, 5, c.room, "right of the root's bar"},
            {50, 100, c.room, "below the root"},
            {150, 115, c.room, "the far corner"},
        });
        if (c.look)
            PixelCheck::Expect(open, {{50, 5, kFrame, "the root's bar"}, {50, 40, kClient, "the root"}});

        list->SetVisible(false);
        window->SetRepaintAll();
        PixelCheck::Expect(Paint(), {{80, 100, c.room, "where the list was"}});
    }
}

} // namespace
