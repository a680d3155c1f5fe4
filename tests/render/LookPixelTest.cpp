// The look of LookTest drawn by the "GDI+" renderer on Cairo, checked pixel by pixel. Set
// VX_LOOK_PNG to a path to keep the picture.
#include "LookPartsSupport.h"
#include "PixelCheckSupport.h"

#include "framework/render/ApplicationServices.h"
#include "framework/render/Font.h"
#include "framework/render/Look.h"
#include "framework/render/gdiplus/GDIRenderer.h"
#include "platform/Resources.h"
#include "platform/TextFonts.h"
#include "platform/testing/PngEncoder.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using namespace VX;
using namespace LookParts;

constexpr std::uint32_t kWhite = 0xFFFFFFFFu;

// A light tile whose pixels name themselves: 0xFF80, then 0x80 + 10x, then 0x80 + 10y.
std::uint32_t TilePixel(std::uint32_t x, std::uint32_t y)
{
    return 0xFF800000u | (0x80u + 10 * x) << 8 | (0x80u + 10 * y);
}

std::vector<std::uint8_t> TilePng()
{
    std::vector<std::uint32_t> pixels;
    for (std::uint32_t y = 0; y < 10; ++y)
        for (std::uint32_t x = 0; x < 10; ++x)
            pixels.push_back(TilePixel(x, y));
    return Platform::Testing::EncodePng(10, 10, pixels);
}

TEST(LookPixels, the_cairo_renderer_draws_borders_tiled_client_and_label)
{
    Platform::PinFontFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    const Platform::ResourceRegistration tile = Platform::RegisterResource("GDIPLUS", "Look Tile Bright.png", TilePng());
    const ConstRCPtr<LRenderer> renderer = LRenderer::Create(RendererTypeGdiPlus, {}, nullptr);

    const auto descriptor = ButtonLook(L"::look tile bright.png");

    ConstRCPtr<LLook> look = LLook::Create(descriptor, false);
    look->SetSize({200, 40});
    look->SetFont(LFont::Get(String(L"DejaVu Sans"), 12.0f, 0));
    look->SetText(String(L"Hello"));

    ConstRCPtr<LRenderContextInfo> context;
    ASSERT_EQ(renderer->InitRenderContextInfo({0, 0, 240, 80}, nullptr, 1, context), S_OK);
    LRectRegion dirty;
    dirty.AddRect(0, 0, 240, 80);
    renderer->RenderStart(context);
    renderer->FillRect({0, 0, 240, 80}, Color::FromARGB(kWhite), false);
    {
        CAutoClip control(renderer, RectT<double>(20, 20, 200, 40), RectT<double>(0, 0, 200, 40), nullptr, false);
        look->DrawClientPart(*renderer, dirty);
        look->DrawNonClientParts(*renderer, dirty);
        look->DrawLabelText(*renderer, dirty, {0, 0});
    }
    renderer->RenderFinish(context);

    const Platform::PixelSurface& pixels = PixelCheck::Drawn(context, "VX_LOOK_PNG");
    PixelCheck::Expect(pixels, {
        {5, 5, kWhite},              // outside the look
        {20, 40, kRed},              // left border
        {120, 20, kGreen},           // top border
        {118, 39, kBlue},            // centred cap at look (95..105, 18..22)
        {50, 50, TilePixel(9, 9)},   // client (29, 29)
        {215, 50, TilePixel(4, 9)},  // under the transparent strip: client (194, 29)
        {218, 58, TilePixel(7, 7)},  // the client's last pixel, tile (197 % 10, 37 % 10)
        {219, 58, kWhite},           // the transparent strip past the client's right margin
        {220, 50, kWhite},           // right of the look
    });

    // The label: dark pixels inside the text box only, around its middle.
    int inside = 0, outside = 0, left = 240, right = 0;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 240; ++x)
        {
            const std::uint32_t p = pixels.GetStraightPixel(x, y);
            if ((p & 0x00C0C0C0u) != 0 || (p >> 24) != 0xFF)
                continue;
            const bool inBox = x >= 24 && x < 216 && y >= 22 && y < 58;
            (inBox ? inside : outside) += 1;
            if (inBox)
            {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    EXPECT_GT(inside, 30);
    EXPECT_EQ(outside, 0);
    EXPECT_NEAR((left + right) / 2.0, 120.0, 4.0) << "centred in the look";
    Platform::PinFontFile("");
}

} // namespace
