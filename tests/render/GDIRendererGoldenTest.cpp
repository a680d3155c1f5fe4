/*
 * Draws a composite scene through the GDI renderer into a recording window and compares the
 * result, pixel by pixel, with a stored PNG. Drawing runs between RenderStart and RenderFinish on
 * a context whose dirty region covers the whole 240 by 140 window. The scene returns the areas
 * that hold text: outside them each pixel must match exactly, inside them small differences are
 * tolerated.
 */
#include "CompositeScene.h"

#include "framework/render/gdiplus/GDIRenderer.h"
#include "platform/TextFonts.h"
#include "platform/testing/RecordingWindowSurface.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace VX;
using Platform::PixelRect;

TEST(GDIRendererGolden, composite_scene_matches_its_reviewed_picture)
{
    // Pinned so that the text does not depend on installed fonts; cleared again after drawing.
    Platform::PinFontFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    const auto renderer = LGDIRenderer::CreateRenderer(Rect(), nullptr);
    Platform::Testing::RecordingWindowSurface window(240, 140);
    ConstRCPtr<LRenderContextInfo> context;
    renderer->InitRenderContextInfo(Rect(0, 0, 240, 140), &window, 0, context);
    context->GetDirtyRegion().AddRect(0, 0, 240, 140);
    renderer->RenderStart(context);
    const std::vector<PixelRect> textAreas = CompositeScene::Draw(renderer);
    renderer->RenderFinish(context);
    Platform::PinFontFile("");

    const std::string golden = std::string(VX_RENDER_GOLDEN_DIR) + "/composite_scene.png";
    // With this variable set, the stored picture is replaced first, so the comparison below then
    // checks the new picture against itself.
    if (std::getenv("VX_UPDATE_GOLDEN"))
    {
        ASSERT_TRUE(window.GetPixels().WritePng(golden));
    }
    const auto expected = Platform::PixelSurface::ReadPng(golden);
    ASSERT_TRUE(expected) << golden;
    ASSERT_EQ(expected->GetWidth(), 240);
    ASSERT_EQ(expected->GetHeight(), 140);
    int shapeDifferences = 0, textDifferences = 0;
    for (int y = 0; y < 140; ++y)
        for (int x = 0; x < 240; ++x)
        {
            const std::uint32_t got = window.GetPixels().GetPixel(x, y), want = expected->GetPixel(x, y);
            if (got == want)
                continue;
            if (!CompositeScene::WithinText(textAreas, x, y))
            {
                // Only the first five differences are reported one by one, but all are counted.
                if (++shapeDifferences <= 5)
                    ADD_FAILURE() << "pixel " << x << "," << y << std::hex << " is " << got << ", expected " << want;
                continue;
            }
            // Glyph edges may shift with the font library's version: a small tolerance per channel.
            for (int shift = 0; shift < 32; shift += 8)
                if (std::abs(static_cast<int>((got >> shift) & 0xFF) - static_cast<int>((want >> shift) & 0xFF)) > 48)
                {
                    // Counted once per pixel, however many channels are off by more than 48.
                    ++textDifferences;
                    break;
                }
        }
    EXPECT_EQ(shapeDifferences, 0);
    EXPECT_LE(textDifferences, 8);
}
