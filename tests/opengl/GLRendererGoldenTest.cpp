// The scene of the "GDI+" renderer's golden test, drawn by the OpenGL renderer under OSMesa and
// compared with the "GDI+" picture. The two differ where they may: GL smooths line and polygon
// edges and samples stretched bitmaps linearly, and its glyphs come from FreeType directly. So
// pixels count as equal within 48 per channel, at most 3% of the pixels outside text may differ
// (edges), and text must cover about the same number of dark pixels in each text area.

#include "GLTestSupport.h"

#include "framework/render/Bitmap.h"
#include "framework/render/Font.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace VX;
using Platform::PixelRect;

namespace
{

ConstRCPtr<LBitmap> Checker()
{
    std::vector<std::uint32_t> pixels(36);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            pixels[static_cast<std::size_t>(y * 6 + x)] = ((x / 3 + y / 3) % 2) ? 0xFF2040E0 : 0xC0E02020;
    pixels[0] = 0xFF00C000;
    const auto bitmap = LBitmap::CreateFilledBitmap({6, 6}, Color());
    for (int i = 0; i < 36; ++i)
        bitmap->GetImage()->SetPixel(i % 6, i / 6, pixels[static_cast<std::size_t>(i)]);
    return bitmap;
}

Color C(std::uint32_t argb)
{
    return Color::FromARGB(argb);
}

// The golden test's scene, call for call.
std::vector<PixelRect> DrawScene(const ConstRCPtr<LRenderer>& renderer)
{
    LRenderer& r = *renderer;
    std::vector<PixelRect> textAreas;
    r.FillRect(Rect(0, 0, 240, 140), C(0xFFF4F0E8), false);
    r.FillAndFrameRect(Rect(6, 6, 70, 40), C(0xFF3060A0), C(0xFF000000), 1);
    r.FillAndFrameRect(Rect(84, 6, 70, 40), C(0x80FF8000), C(0xFF008000), 3);
    r.DrawRect(Rect(162, 6, 70, 40), C(0xFFA00000), 2);
    {
        CAutoClip clip(renderer, RectT<double>(10, 54, 60, 30), RectT<double>(10, 54, 60, 30), nullptr, true);
        r.FillRect(Rect(-100, -100, 1000, 1000), C(0xFF90C090), true);
        CAutoClip moved(renderer, ClipSpec{ClipSpec::PushTranslateFlavor, {}, {}, nullptr, false, {20.4, 6.6}});
        r.FillRect(Rect(0, 0, 60, 10), C(0xFF206020), true);
    }
    const auto checker = Checker();
    r.DrawBitmap(checker, Rect(80, 54, 30, 20), ResizeType::Tile);
    r.DrawBitmap(checker, Rect(116, 54, 20, 20), ResizeType::Center);
    r.DrawBitmap(checker, Rect(142, 54, 4, 4), ResizeType::Center);
    r.DrawBitmap(checker, Rect(152, 54, 24, 12), ResizeType::Stretch);
    r.DrawBitmap(checker, Rect(182, 54, 6, 6), ResizeType::Tile);

    r.DrawLine({196, 54}, {234, 84}, C(0xFF000080), 1);
    PolylineT<float> triangle({{0, 0}, {30, 0}, {15, 24}});
    r.DrawPolygon(triangle, C(0xFF800080), {200, 96}, {1, 1}, true);
    PolylineT<float> star({{10, 0}, {16, 20}, {0, 7}, {20, 7}, {4, 20}});
    r.FillPolygon(star, C(0xFFE0A000), {160, 96}, {1.5f, 1.5f}, false);
    PolylineT<float> ticks({{0, 0}, {0, 6}, {5, 0}, {5, 4}, {10, 0}, {10, 6}});
    r.DrawLineSegments(ticks, C(0xFF404040), {100, 128}, {2, 1}, false);
    PolylineT<float> zigzag({{0, 10}, {8, 0}, {16, 10}, {24, 0}}, 2);
    r.DrawPolyline(zigzag, C(0xFF0080C0), {190, 126}, {1, 1}, false);

    ColorRectListT<float> bars;
    bars.Add({0, 0, 4, 10}, 0xFFC00000);
    bars.Add({5, 3, 4, 7}, 0xFF00A000);
    bars.Add({10, 6, 4, 4}, 0xFF0000C0);
    bars.SetScale(1.5f, 1.0f);
    r.DrawColorRectList(bars, {6, 124}, false);

    const auto small = LFont::Get(L"Arial", 9, 0);
    const auto large = LFont::Get(L"Arial", 18, 1);
    auto text = [&](const wchar_t* s, const ConstRCPtr<LFont>& font, Point at, std::uint32_t colour) {
        RectT<float> m;
        r.MeasureText(m, s, font);
        r.DrawText(s, font, at, C(colour));
        textAreas.push_back({at.x - 2, at.y - 3, static_cast<int>(m.width) + 4, static_cast<int>(m.height) + 6});
    };
    text(L"Kestrel II", small, Point(10, 90), 0xFF000000);
    text(L"Program 12", large, Point(8, 100), 0xFF204080);
    return textAreas;
}

bool Within(const std::vector<PixelRect>& areas, int x, int y)
{
    for (const PixelRect& a : areas)
        if (x >= a.x && y >= a.y && x < a.x + a.width && y < a.y + a.height)
            return true;
    return false;
}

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
    const std::vector<PixelRect> textAreas = DrawScene(renderer);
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
            if (Within(textAreas, x, y))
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
