// The real editor in its product skins, given the size a tiling window manager imposes: room
// beyond the controller's picture shows what the skin paints behind the main control, and a size
// short of the picture on one axis scrolls that axis alone. Set VX_SCREENSHOT_DIR to a folder to
// keep the windows of the scrolling cases as PNG files.
#include "EditorWindowSupport.h"
#include "editor/Application.h"
#include "editor/DeviceView.h"
#include "editor/MainControl.h"
#include "framework/controlbase/LRootWindow.h"
#include "framework/render/Look.h"
#include "framework/window/OSWindow.h"
#include "platform/Canvas.h"
#include "platform/testing/FakeDisplay.h"
#include "platform/testing/MemoryRegistryStore.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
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
    Rect horizontalBar; // in the window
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

// What a run of the editor showed in a window the manager sized.
struct Tiled
{
    std::string bars; // "v", "h", "vh" or "none": the device view's bars
    Point mainSize;
    Rect horizontalBar; // in the window
    std::vector<Platform::Rect> asked; // the sizes the window asked for once the manager sized it
    std::vector<std::uint32_t> pixels;
    std::uint32_t background = 0;
};

class MainWindowBars : public MainWindowRoom
{
protected:
    // A fresh run in a window of that size on a screen that holds the picture at either density,
    // opened as at a first start.
    Tiled RunTiled(const Platform::Rect& tiled)
    {
        Platform::SetRegistryStore(Platform::Testing::CreateMemoryRegistryStore());
        m_display.SetScreen({0, 0, 3840, 2160}, {0, 0, 3840, 2160});
        Tiled result;
        std::size_t requests = 0;
        const auto id = [](LApplication& application) {
            return application.GetMainWindow()->GetPlatformWindow()->GetId();
        };
        EXPECT_EQ(RunSteps({[&](LApplication& application) {
                                requests = m_display.FindWindow(id(application))->requests.size();
                                m_display.ImposeClientRect(id(application), tiled);
                                m_display.Configure(id(application), tiled);
                            },
                            [](LApplication&) {},
                            [&](LApplication& application) {
                                const RCPtr<LControl> root =
                                    application.GetMainWindow()->GetRootWindow()->GetRootControl();
                                const auto* main = dynamic_cast<LMainControl*>(root.Get());
                                ASSERT_TRUE(main && main->GetDeviceView());
                                const LDeviceView& view = *main->GetDeviceView();
                                const bool v = view.IsBarShown(true), h = view.IsBarShown(false);
                                result.bars = v || h ? std::string(v ? "v" : "") + (h ? "h" : "") : "none";
                                result.mainSize = main->GetSize().RoundToInt();
                                result.horizontalBar = view.GetBar(false)->GetRootRect().RoundToInt();
                                const RCPtr<LLook>& look = root->GetLook(-1);
                                ASSERT_TRUE(look && look->GetClientPart());
                                result.background = look->GetClientPart()->GetColorAtSourcePoint({0, 0});
                                const Platform::Testing::FakeWindow* shown = m_display.FindWindow(id(application));
                                ASSERT_TRUE(shown);
                                result.asked.assign(shown->requests.begin() + std::ptrdiff_t(requests),
                                                    shown->requests.end());
                                ASSERT_EQ(shown->pixelsWidth, tiled.width) << "the window took the manager's size";
                                result.pixels = shown->pixels;
                            }}),
                  0);
        return result;
    }
};

// Sizes of tiling managers on a 1280 x 800 screen and around them, in "Skin1" pixels; the
// picture, menu bar included, is 1280 x 550 and a bar 12 thick, all doubled in "HighDPI".
TEST_P(MainWindowBars, only_an_axis_short_of_the_picture_scrolls)
{
    const int scale = GetParam().dpi / 96;
    const int menu = 24 * scale, pictureHeight = 550 * scale, bar = 12 * scale;
    const struct
    {
        int width, height;
        const char* bars;
        const char* what;
    } cases[] = {
        {1278, 798, "h", "xmonad"},
        {1274, 776, "h", "herbstluftwm"},
        {1272, 776, "h", "matchbox"},
        {1278, 562, "h", "just the picture and the horizontal bar"},
        {1278, 561, "vh", "a pixel short of the horizontal bar"},
        {1278, 550, "vh", "dwm: the horizontal bar makes the height short"},
        {1600, 500, "v", "only the height short"},
        {1285, 500, "vh", "the vertical bar makes the width short"},
        {1000, 400, "vh", "both short"},
        {1280, 550, "none", "the picture's own size"},
    };
    // Room on both axes: nothing covers the picture, whose columns are what a window cut short
    // must show.
    const Tiled whole = RunTiled({0, 0, 1600 * scale, 900 * scale});
    ASSERT_EQ(whole.bars, "none");
    ASSERT_EQ(whole.pixels.size(), std::size_t(1600 * scale) * std::size_t(900 * scale));
    const auto at = [](const Tiled& run, int width, int x, int y) {
        return run.pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)];
    };

    for (const auto& c : cases)
    {
        const Platform::Rect tiled{0, 0, c.width * scale, c.height * scale};
        const std::string what = std::string(c.what) + ", " + std::to_string(tiled.width) + "x" +
                                 std::to_string(tiled.height);
        const Tiled run = RunTiled(tiled);
        ASSERT_EQ(run.pixels.size(), std::size_t(tiled.width) * std::size_t(tiled.height)) << what;
        EXPECT_EQ(run.bars, c.bars) << what;
        // The window asks once, at most, and for the size its content takes.
        if (run.mainSize == Point(tiled.width, tiled.height))
            EXPECT_TRUE(run.asked.empty()) << what;
        else
        {
            EXPECT_EQ(run.asked.size(), 1u) << what;
            if (!run.asked.empty())
                EXPECT_EQ(Point(run.asked.back().width, run.asked.back().height), run.mainSize) << what;
        }
        if (std::string(c.bars) != "h")
            continue;
        // The picture's right edge shows, row by row, as it does with room to spare.
        int covered = 0;
        for (int y = menu; y < pictureHeight; ++y)
            covered += at(run, tiled.width, tiled.width - 1, y) != at(whole, 1600 * scale, tiled.width - 1, y);
        EXPECT_EQ(covered, 0) << what << ": rows of the picture's right edge covered";
        // The bar lies below the picture, drawn, with the skin's background in the room around it
        // (at 96 dpi the main control ends under the bar, at 192 dpi the bar runs along the
        // window's foot).
        const Rect& h = run.horizontalBar;
        EXPECT_GE(h.y, pictureHeight) << what;
        EXPECT_EQ(h.height, bar) << what;
        EXPECT_LE(h.y + h.height, tiled.height) << what;
        EXPECT_NE(at(run, tiled.width, tiled.width / 2, h.y + h.height / 2), run.background) << what;
        if (h.y > pictureHeight)
            EXPECT_EQ(at(run, tiled.width, 0, pictureHeight), run.background) << what << ": under the picture";
        if (h.y + h.height < tiled.height)
            EXPECT_EQ(at(run, tiled.width, 0, tiled.height - 1), run.background) << what << ": under the bar";
        if (const char* folder = std::getenv("VX_SCREENSHOT_DIR"))
            EXPECT_TRUE(Platform::PixelSurface::FromStraight(run.pixels.data(), tiled.width, tiled.height,
                                                             tiled.width * 4)
                            ->WritePng(std::string(folder) + "/main-window-" + std::to_string(tiled.width) + "x" +
                                       std::to_string(tiled.height) + ".png"))
                << what;
    }
}

INSTANTIATE_TEST_SUITE_P(BothSkins, MainWindowBars, ::testing::Values(Density{96, "Skin1"}, Density{192, "HighDPI"}),
                         [](const auto& info) { return std::string(info.param.skin); });

} // namespace
