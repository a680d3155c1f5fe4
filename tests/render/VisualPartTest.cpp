/*
 * Checks how a visual part, made from a picture or a plain colour, draws itself and answers the
 * colour at a point. The test pictures hold each pixel's coordinates in its value, so a returned
 * colour shows which source pixel was picked. Drawing goes to a recording renderer inside an open
 * frame, and the texts of its drawing calls are compared. The later tests deal with the bitmap
 * behind a part, which is shared, filled once from a colour or a tinted copy.
 */
#include "ThrownText.h"

#include "framework/render/Bitmap.h"
#include "framework/render/VisualPart.h"
#include "framework/render/testing/RecordingRenderer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

namespace
{

using VX::Color;
using VX::ConstRCPtr;
using VX::LBitmap;
using VX::LColorizer;
using VX::LVisualPart;
using VX::Point;
using VX::PointT;
using VX::String;
using VX::Testing::LRecordingRenderer;

// Every pixel names itself: 0xAA00XXYY with alpha from alphaOf(x, y).
ConstRCPtr<LBitmap> NamedPixels(int width, int height, const std::function<std::uint32_t(int, int)>& alphaOf)
{
    // The coordinates take one byte each, so width and height must not exceed 256. With alpha 0xFF
    // the pixel (3,5) reads 0xFF000305.
    const auto bitmap = LBitmap::CreateFilledBitmap({width, height}, Color());
    const VX::RCPtr<VX::LBitmapData> data(new VX::LBitmapData(bitmap, VX::LBitmapData::LockMode_Write));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            *data->GetPixelAddress(x, y) =
                alphaOf(x, y) << 24 | static_cast<std::uint32_t>(x) << 8 | static_cast<std::uint32_t>(y);
    return bitmap;
}

ConstRCPtr<LColorizer> Solid(std::uint32_t argb)
{
    return ConstRCPtr<LColorizer>(new LColorizer(String(L"c"), 0, Color::FromARGB(argb), Color(), 0, 0, 0, 0));
}

// Without a colouriser and with a modifier of 1 the part shows the picture's own pixels.
ConstRCPtr<LVisualPart> ImagePart(const ConstRCPtr<LBitmap>& image, VX::ResizeType type)
{
    return LVisualPart::CreateFromDescriptor(String(L"image"), image, static_cast<std::int32_t>(type), nullptr, 1.0f,
                                             nullptr);
}

// Points lie in the drawn area, not in the picture. Tiling rounds 24.6 to 25, and modulo 10 that
// is column 5. Centring 10 in 20 leaves a margin of 5, so point 5 is pixel 0. Stretching up halves
// (13.9, 5) to (6.95, 2.5) and drops the fractions. Stretching 40 down to 10, point (2,2) stands
// for pixels 8 to 11 on both axes, which include (11,9); point (3,3) stands for 12 to 15 and ends
// on (15,15), or 0x0F0F.
TEST(VisualPart, colour_at_a_point_follows_the_resize_type)
{
    const auto opaque = [](int, int) { return 0xFFu; };
    const auto tile = ImagePart(NamedPixels(10, 10, opaque), VX::ResizeType::Tile);
    const auto centre = ImagePart(NamedPixels(10, 10, opaque), VX::ResizeType::Center);
    const auto stretch = ImagePart(NamedPixels(10, 10, opaque), VX::ResizeType::Stretch);
    // 40 x 40, opaque only at (11, 9).
    const auto sparse = ImagePart(NamedPixels(40, 40, [](int x, int y) { return x == 11 && y == 9 ? 0xFFu : 0u; }),
                                  VX::ResizeType::Stretch);
    // At a size of 1e-6 one unit covers 40 million source pixels, so the scan must be limited to
    // the 40 by 40 picture. From 5e-7 the area starts at about 20 million, far beyond it.
    struct Case
    {
        const char* what;
        const LVisualPart* part;
        PointT<float> point, size;
        std::uint32_t expected;
    } cases[] = {
        {"at its own size: the rounded source pixel", tile.Get(), {3.4f, 4.6f}, {10, 10}, 0xFF000305u},
        {"outside", tile.Get(), {-0.1f, 0}, {25, 25}, 0x00FFFFFFu},
        {"past the far edge", tile.Get(), {25, 3}, {25, 25}, 0x00FFFFFFu},
        {"tiled", tile.Get(), {24.6f, 3}, {25, 25}, 0xFF000503u},
        {"centred", centre.Get(), {5, 5}, {20, 20}, 0xFF000000u},
        {"centred, left of the picture", centre.Get(), {4.4f, 5}, {20, 20}, 0x00FFFFFFu},
        {"stretched up", stretch.Get(), {13.9f, 5}, {20, 20}, 0xFF000602u},
        {"stretched down: the first opaque pixel of the area", sparse.Get(), {2, 2}, {10, 10}, 0xFF000B09u},
        {"stretched down, none opaque: the last pixel tested", sparse.Get(), {3, 3}, {10, 10}, 0x00000F0Fu},
        {"squeezed to almost nothing: only the picture is scanned", sparse.Get(), {0, 0}, {1e-6f, 1e-6f},
         0xFF000B09u},
        {"squeezed, none opaque: the last pixel of the area lies outside", sparse.Get(), {5e-7f, 5e-7f},
         {1e-6f, 1e-6f}, 0x00FFFFFFu},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.part->GetColorAtPoint(c.point, c.size), c.expected) << c.what << std::hex << " got 0x"
                                                                         << c.part->GetColorAtPoint(c.point, c.size);

    // A tile without area answers transparent instead of dividing by zero.
    const LVisualPart emptyTile(String(L"empty"), nullptr, 1, Solid(0xFF00FF00u), Point(0, 0), 1.0f, nullptr);
    EXPECT_EQ(emptyTile.GetColorAtPoint({3, 3}, {10, 10}), 0x00FFFFFFu);

    const LVisualPart odd(String(L"odd"), nullptr, 7, Solid(0xFF00FF00u), Point(4, 4), 1.0f, nullptr);
    EXPECT_EQ(odd.GetColorAtPoint({1, 1}, {4, 4}), 0xFF00FF00u) << "at its own size the type is not asked";
    EXPECT_EQ(ThrownText([&] { odd.GetColorAtPoint({1, 1}, {8, 8}); }),
              "Runtime Error : VX::LVisualPart::GetColorAtPoint : ControlBase\\VisualPart : Line 165");
}

// Alpha is multiplied by the modifier: 0xCC is 204, and half of it is 102, or 0x66. Type 0 fills
// the whole size, rounded from 25.5 by 24.4 to 26 by 24. Type 2 keeps the part's size and halves
// the space left: 15 gives 7, while a height of 9 for a part of 10 gives 0, so that fill starts at
// the top and reaches past the bottom edge.
TEST(VisualPart, a_colour_part_blends_its_colour_with_the_alpha_modifier)
{
    auto renderer = LRecordingRenderer::Create();
    const auto context = renderer->MakeContext({0, 0, 50, 50});
    renderer->RenderStart(context);
    struct Case
    {
        std::int32_t resize;
        Point partSize;
        float alphaModifier;
        PointT<float> size;
        const char* expected; // empty: nothing drawn
    } cases[] = {
        {0, {10, 10}, 0.5f, {25.5f, 24.4f}, "FillRect (0,0,26,24) #66FF0000 blend=1"},
        {2, {10, 10}, 1.0f, {25, 25}, "FillRect (7,7,10,10) #CCFF0000 blend=1"},
        {2, {10, 10}, 1.0f, {26, 9}, "FillRect (8,0,10,10) #CCFF0000 blend=1"},
        {0, {10, 10}, 0.0f, {25, 25}, ""},
    };
    for (const Case& c : cases)
    {
        renderer->ClearCalls();
        LVisualPart part(String(L"fill"), nullptr, c.resize, Solid(0xCCFF0000u), c.partSize, c.alphaModifier, nullptr);
        // A part whose alpha comes to zero still answers S_OK; it just makes no drawing call.
        EXPECT_EQ(part.Draw(*renderer, c.size), S_OK);
        const auto calls = renderer->GetCallTexts(true);
        EXPECT_EQ(calls.empty() ? std::string() : calls.front(), c.expected);
        EXPECT_LE(calls.size(), 1u);
        EXPECT_EQ(part.GetColorAtSourcePoint({0, 0}), part.GetFillColor().ToARGB());
    }

    renderer->ClearCalls();
    const auto bitmap = NamedPixels(4, 4, [](int, int) { return 0xFFu; });
    const auto image = ImagePart(bitmap, VX::ResizeType::Tile);
    image->Draw(*renderer, {9.5f, 3.2f});
    // The text of a pointer differs between platforms and runs, so the expected address is printed
    // from the bitmap at hand.
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(bitmap.Get()));
    EXPECT_EQ(renderer->GetCallTexts(true),
              (std::vector<std::string>{std::string("DrawBitmap ") + address + " (0,0,10,3) type=1"}));
    EXPECT_EQ(image->GetContentRef().Get(), bitmap.Get()) << "an untinted image part draws the shared region";

    // With neither picture nor colouriser there is nothing to draw or to sample, so both calls
    // throw.
    const LVisualPart nothing(String(L"nothing"), nullptr, 0, nullptr, Point(4, 4), 1.0f, nullptr);
    EXPECT_EQ(ThrownText([&] { const_cast<LVisualPart&>(nothing).Draw(*renderer, {4, 4}); }),
              "Runtime Error : VX::LVisualPart::Draw : ControlBase\\VisualPart : Line 218");
    EXPECT_EQ(ThrownText([&] { nothing.GetColorAtSourcePoint({1, 1}); }),
              "Runtime Error : VX::LVisualPart::GetColorAtPoint : ControlBase\\VisualPart : Line 91");
    renderer->RenderFinish(context);
}

// The content bitmap already exists when Draw is called, so the fill in the log shows that Draw
// does not switch to it.
TEST(VisualPart, a_colour_part_answers_a_fill_of_its_colour_made_once_and_still_draws_a_fill)
{
    LVisualPart fill(String(L"fill"), nullptr, 0, Solid(0xCCFF0000u), Point(3, 2), 0.5f, nullptr);
    const ConstRCPtr<LBitmap> content = fill.GetContentRef();
    ASSERT_TRUE(content);
    EXPECT_EQ(content->GetWidth(), 3);
    EXPECT_EQ(content->GetHeight(), 2);
    EXPECT_EQ(content->GetPixel(2, 1).ToARGB(), 0x66FF0000u) << "the colour with alpha times the modifier";
    EXPECT_EQ(fill.GetContentRef().Get(), content.Get()) << "made once, then kept";

    auto renderer = LRecordingRenderer::Create();
    const auto context = renderer->MakeContext({0, 0, 50, 50});
    renderer->RenderStart(context);
    fill.Draw(*renderer, {8, 8});
    EXPECT_EQ(renderer->GetCallTexts(true), std::vector<std::string>{"FillRect (0,0,8,8) #66FF0000 blend=1"});
    renderer->RenderFinish(context);

    // A stretched or tiled colour looks the same at any size, so a missing area becomes a single
    // pixel, even for 5 by 0. A centred part is drawn at its own size, and without area nothing of
    // it would show.
    struct Case
    {
        const char* what;
        std::int32_t resize;
        Point size;
        const ConstRCPtr<LColorizer> colorizer;
        int expectedWidth; // 0: none
    } cases[] = {
        {"stretched without area: one pixel covers the same", 0, {0, 0}, Solid(0xFF00FF00u), 1},
        {"tiled without height", 1, {5, 0}, Solid(0xFF00FF00u), 1},
        {"centred without area shows nothing", 2, {0, 0}, Solid(0xFF00FF00u), 0},
        {"no colouriser", 0, {4, 4}, nullptr, 0},
    };
    for (const Case& c : cases)
    {
        const LVisualPart part(String(L"p"), nullptr, c.resize, c.colorizer, c.size, 1.0f, nullptr);
        const ConstRCPtr<LBitmap>& made = part.GetContentRef();
        EXPECT_EQ(made ? made->GetWidth() : 0, c.expectedWidth) << c.what;
        if (made)
        {
            EXPECT_EQ(made->GetPixel(0, 0).ToARGB(), 0xFF00FF00u) << c.what;
        }
    }
}

// The tint gives the colour and the pixel gives the alpha: 0x80000102 under 0xFFFF0000 becomes
// 0x80FF0000. Writing this into the source bitmap would change it for its other users, hence the
// copy.
TEST(VisualPart, a_tinted_image_part_draws_a_private_copy)
{
    const auto bitmap = NamedPixels(4, 4, [](int, int) { return 0x80u; });
    const auto part = LVisualPart::CreateFromDescriptor(String(L"tinted"), bitmap, 0, Solid(0xFFFF0000u), 1.0f, nullptr);
    ASSERT_TRUE(part);
    EXPECT_NE(part->GetContentRef().Get(), bitmap.Get());
    EXPECT_EQ(part->GetColorAtSourcePoint({1, 2}), 0x80FF0000u) << "tinted, keeping the pixel's alpha";
    EXPECT_EQ(bitmap->GetPixel(1, 2).ToARGB(), 0x80000102u) << "the shared image is not changed";
    // Here the answer is a null pointer and not an exception, so callers have to test the result.
    EXPECT_FALSE(LVisualPart::CreateFromDescriptor(String(L"none"), nullptr, 0, nullptr, 1.0f, nullptr));
}

} // namespace
