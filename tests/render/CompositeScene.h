/*
 * Draws one fixed picture of fills, frames, clips, bitmaps, lines, polygons and text through
 * whichever renderer it is given. Draw returns a padded rectangle for each text, and WithinText
 * tells a pixel comparison whether a point lies in one of them. Later calls paint over earlier
 * ones, starting with a background of 240 x 140, so changing the order or a number can change the
 * picture.
 */
#pragma once
// The scene of the renderer golden tests, drawn call for call by every renderer compared with
// the reviewed picture render/golden/composite_scene.png. It answers where text went, since
// glyphs are compared with a tolerance.

#include "framework/render/Bitmap.h"
#include "framework/render/Font.h"
#include "framework/render/Renderer.h"
#include "platform/Canvas.h"

#include <cstdint>
#include <vector>

namespace CompositeScene
{

// Six by six: a red and blue checker of 3 x 3 squares with a green corner pixel.
inline VX::ConstRCPtr<VX::LBitmap> Checker()
{
    // The parity of the square's column plus row picks the colour: x = 4, y = 1 gives 1 + 0, so
    // blue. The red has alpha 0xC0, so blending shows as well.
    std::vector<std::uint32_t> pixels(36);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            pixels[static_cast<std::size_t>(y * 6 + x)] = ((x / 3 + y / 3) % 2) ? 0xFF2040E0 : 0xC0E02020;
    pixels[0] = 0xFF00C000;
    const auto bitmap = VX::LBitmap::CreateFilledBitmap({6, 6}, VX::Color());
    const VX::RCPtr<VX::LBitmapData> data(new VX::LBitmapData(bitmap, VX::LBitmapData::LockMode_Write));
    // Index i runs row by row, as the vector was filled: i = 13 is column 1 of row 2.
    for (int i = 0; i < 36; ++i)
        *data->GetPixelAddress(i % 6, i / 6) = pixels[static_cast<std::size_t>(i)];
    return bitmap;
}

inline std::vector<VX::Platform::PixelRect> Draw(const VX::ConstRCPtr<VX::LRenderer>& renderer)
{
    using namespace VX;
    const auto C = [](std::uint32_t argb) { return Color::FromARGB(argb); };
    LRenderer& r = *renderer;
    std::vector<Platform::PixelRect> textAreas;
    r.FillRect(Rect(0, 0, 240, 140), C(0xFFF4F0E8), false);
    r.FillAndFrameRect(Rect(6, 6, 70, 40), C(0xFF3060A0), C(0xFF000000), 1);
    r.FillAndFrameRect(Rect(84, 6, 70, 40), C(0x80FF8000), C(0xFF008000), 3);
    r.DrawRect(Rect(162, 6, 70, 40), C(0xFFA00000), 2);

    // A clip, then a translation inside it: the big fill stays inside the clip.
    {
        // The braces end both clips before the bitmaps are drawn; the translation, declared last,
        // is undone first.
        CAutoClip clip(renderer, RectT<double>(10, 54, 60, 30), RectT<double>(10, 54, 60, 30), nullptr, true);
        r.FillRect(Rect(-100, -100, 1000, 1000), C(0xFF90C090), true);
        CAutoClip moved(renderer, ClipSpec{ClipSpec::PushTranslateFlavor, {}, {}, nullptr, false, {20.4, 6.6}});
        r.FillRect(Rect(0, 0, 60, 10), C(0xFF206020), true);
    }

    // The 6 x 6 bitmap meets targets that are larger, smaller and equal: 30 x 20 holds five tiles
    // across but three and a third down, so the last row of tiles is partial.
    const auto checker = Checker();
    r.DrawBitmap(checker, Rect(80, 54, 30, 20), ResizeType::Tile);
    r.DrawBitmap(checker, Rect(116, 54, 20, 20), ResizeType::Center);
    r.DrawBitmap(checker, Rect(142, 54, 4, 4), ResizeType::Center);
    r.DrawBitmap(checker, Rect(152, 54, 24, 12), ResizeType::Stretch);
    r.DrawBitmap(checker, Rect(182, 54, 6, 6), ResizeType::Tile);

    r.DrawLine({196, 54}, {234, 84}, C(0xFF000080), 1);
    PolylineT<float> triangle({{0, 0}, {30, 0}, {15, 24}});
    r.DrawPolygon(triangle, C(0xFF800080), {200, 96}, {1, 1}, true);
    // The points are joined in an order that makes the edges cross, so the middle of the star
    // depends on the fill rule.
    PolylineT<float> star({{10, 0}, {16, 20}, {0, 7}, {20, 7}, {4, 20}});
    r.FillPolygon(star, C(0xFFE0A000), {160, 96}, {1.5f, 1.5f}, false);
    PolylineT<float> ticks({{0, 0}, {0, 6}, {5, 0}, {5, 4}, {10, 0}, {10, 6}});
    r.DrawLineSegments(ticks, C(0xFF404040), {100, 128}, {2, 1}, false);
    PolylineT<float> zigzag({{0, 10}, {8, 0}, {16, 10}, {24, 0}}, 2);
    r.DrawPolyline(zigzag, C(0xFF0080C0), {190, 126}, {1, 1}, false);

    // The three bars share a bottom edge at y = 10: 0 + 10, 3 + 7 and 6 + 4.
    ColorRectListT<float> bars;
    bars.Add({0, 0, 4, 10}, 0xFFC00000);
    bars.Add({5, 3, 4, 7}, 0xFF00A000);
    bars.Add({10, 6, 4, 4}, 0xFF0000C0);
    bars.SetScale(1.5f, 1.0f);
    r.DrawColorRectList(bars, {6, 124}, false);

    const auto small = LFont::Get(L"Arial", 9, 0);
    const auto large = LFont::Get(L"Arial", 18, 1);
    // The casts drop fractions and the margin makes up for them: text at (10, 90) measuring 40.7 x
    // 13.2 gives {8, 87, 44, 19}, which ends at x = 52, beyond 50.7.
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

inline bool WithinText(const std::vector<VX::Platform::PixelRect>& areas, int x, int y)
{
    // Right and bottom edges are exclusive: x = 8 with width 44 covers 8 to 51. An empty list
    // matches no pixel.
    for (const VX::Platform::PixelRect& a : areas)
        if (x >= a.x && y >= a.y && x < a.x + a.width && y < a.y + a.height)
            return true;
    return false;
}

} // namespace CompositeScene
