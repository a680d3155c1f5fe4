// The real editor in its product skins, given more room than the controller's picture takes, as a
// tiling window manager gives it: the room shows what the skin paints behind the main control.
#include "EditorWindowSupport.h"
#include "editor/Application.h"
#include "framework/controlbase/LRootWindow.h"
#include "framework/render/Look.h"
#include "framework/window/OSWindow.h"
#include "platform/testing/FakeDisplay.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

namespace
{

using namespace VX;

using EditorWindowTest::Density;
using MainWindowRoom = EditorWindowTest::ProductSkinEditor;

// The picture is 1280 x 550 in "Skin1"; the manager gives 1600 x 900, scaled with the density.
TEST_P(MainWindowRoom, the_room_a_tiling_manager_gives_beyond_the_picture_shows_the_skins_background)
{
    const int scale = GetParam().dpi / 96;
    const Platform::Rect tiled{0, 0, 1600 * scale, 900 * scale};
    const struct
    {
        int x, y;
        const char* what;
    } points[] = {
        {1280 * scale + 100, 100, "right of the picture"},
        {100, 550 * scale + 100, "below the picture"},
        {tiled.width - 1, tiled.height - 1, "the far corner"},
    };
    // A screen that holds the picture at either density, so that only the manager sizes the window.
    m_display.SetScreen({0, 0, 3840, 2160}, {0, 0, 3840, 2160});
    std::uint32_t background = 0;
    std::size_t requests = 0;
    Point mainSize;
    std::vector<std::uint32_t> seen;
    EXPECT_EQ(RunSteps({[&](LApplication& application) {
                            const RCPtr<LControl> main = application.GetMainWindow()->GetRootWindow()->GetRootControl();
                            ASSERT_TRUE(main);
                            const RCPtr<LLook>& look = main->GetLook(-1);
                            ASSERT_TRUE(look && look->GetClientPart());
                            background = look->GetClientPart()->GetColorAtSourcePoint({0, 0});
                            const Platform::WindowId id = application.GetMainWindow()->GetPlatformWindow()->GetId();
                            requests = m_display.FindWindow(id)->requests.size();
                            m_display.ImposeClientRect(id, tiled);
                            m_display.Configure(id, tiled);
                        },
                        // At 96 dpi the window asked once for its limit; the manager's answer, the
                        // tiled size again, comes after this step and is painted before the next.
                        [&](LApplication& application) {
                            const Platform::WindowId id = application.GetMainWindow()->GetPlatformWindow()->GetId();
                            EXPECT_EQ(m_display.FindWindow(id)->requests.size(), requests + (scale == 1 ? 1 : 0));
                        },
                        [&](LApplication& application) {
                            const OSWindow* window = application.GetMainWindow();
                            mainSize = window->GetRootWindow()->GetRootControl()->GetSize().RoundToInt();
                            const Platform::Testing::FakeWindow* shown =
                                m_display.FindWindow(window->GetPlatformWindow()->GetId());
                            ASSERT_TRUE(shown);
                            ASSERT_EQ(shown->pixelsWidth, tiled.width) << "the window took the manager's size";
                            ASSERT_EQ(shown->pixels.size(), std::size_t(tiled.width) * std::size_t(tiled.height));
                            for (const auto& p : points)
                                seen.push_back(shown->pixels[std::size_t(p.y) * std::size_t(tiled.width) + p.x]);
                        }}),
              0);
    // The skin's background is opaque and not black, so a room painted black or left as it was
    // cannot pass.
    EXPECT_EQ(background >> 24, 0xFFu);
    EXPECT_NE(background & 0x00FFFFFFu, 0u);
    if (scale == 1)
        EXPECT_EQ(mainSize, Point(1280, 550)) << "the picture keeps its size: the room is beyond the main control";
    else
        EXPECT_EQ(mainSize, Point(tiled.width, tiled.height)) << "the main control fills the window";
    ASSERT_EQ(seen.size(), std::size(points));
    for (std::size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(seen[i], background) << points[i].what << " at " << points[i].x << "," << points[i].y;
}

INSTANTIATE_TEST_SUITE_P(BothSkins, MainWindowRoom, ::testing::Values(Density{96, "Skin1"}, Density{192, "HighDPI"}),
                         [](const auto& info) { return std::string(info.param.skin); });

} // namespace
