// The golden tests' composite scene, drawn by the OpenGL renderer under OSMesa and
// compared with the "GDI+" picture. The two differ where they may: GL smooths line and polygon
// edges and samples stretched bitmaps linearly, and its glyphs come from FreeType directly. So
// pixels count as equal within 48 per channel, at most 3% of the pixels outside text may differ
// (edges), and text must cover about the same number of dark pixels in each text area.

#include "../render/CompositeScene.h"
#include "GLTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace VX;
using Platform::PixelRect;

namespace
{

bool Near(std::uint32_t a, std::uint32_t b)
{
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 48)
            return false;
    return true;
}

bool Dark(std::uint32_t argb)
{
    return ((argb >> 16) & 0xFF) + ((argb >> 8) & 0xFF) + (argb & 0xFF) < 3 * 160;
}

} // namespace

TEST(GLRendererGolden, the_composite_scene_draws_within_tolerance_of_the_gdiplus_picture)
{
    // Every face here is DejaVu Sans, as the "GDI+" test pinned it: "Arial" is unknown to the
    // pinned folder and falls back to the system font.
    Testing::PinnedFontFolder fonts;
    Testing::GLTestServices services;
    AppServices::ScopedServices scoped(services);
    Platform::HeadlessGLSurface surface(240, 140);
    const ConstRCPtr<LRenderer> renderer = LGLRenderer::CreateRenderer(Rect(0, 0, 240, 140), &surface);
    services.renderer = renderer;
    ConstRCPtr<LRenderContextInfo> context;
    ASSERT_EQ(renderer->InitRenderContextInfo(Rect(0, 0, 240, 140), &surface, 0, context), 0);
    renderer->RenderStart(context);
    const std::vector<PixelRect> textAreas = CompositeScene::Draw(renderer);
    renderer->RenderFinish(context);
    services.renderer = nullptr;

    const auto drawn = surface.CopyPixels();
    drawn->WritePng(::testing::TempDir() + "gl_composite_scene.png");
    const auto expected = Platform::PixelSurface::ReadPng(std::string(VX_RENDER_GOLDEN_DIR) + "/composite_scene.png");
    ASSERT_TRUE(expected);
    int shapePixels = 0, shapeDifferences = 0;
    for (int y = 0; y < 140; ++y)
        for (int x = 0; x < 240; ++x)
        {
            if (CompositeScene::WithinText(textAreas, x, y))
                continue;
            ++shapePixels;
            shapeDifferences += !Near(drawn->GetPixel(x, y), expected->GetPixel(x, y));
        }
    EXPECT_LE(shapeDifferences, shapePixels * 3 / 100) << "of " << shapePixels;

    ASSERT_EQ(textAreas.size(), 2u);
    for (const PixelRect& area : textAreas)
    {
        int drawnDark = 0, expectedDark = 0;
        for (int y = area.y; y < area.y + area.height; ++y)
            for (int x = area.x; x < area.x + area.width; ++x)
            {
                drawnDark += Dark(drawn->GetPixel(x, y));
                expectedDark += Dark(expected->GetPixel(x, y));
            }
        EXPECT_GT(expectedDark, 20);
        EXPECT_NEAR(drawnDark, expectedDark, expectedDark / 4) << area.x << "," << area.y;
    }
}
