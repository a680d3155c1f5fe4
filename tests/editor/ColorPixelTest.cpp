// The colour controls drawn by the "GDI+" renderer on Cairo: every palette rectangle in its
// colour under its button's nearly transparent look, the palette's own background between them,
// and the swatch opaque black until it is given a colour. Set VX_PALETTE_PNG to a path to keep
// the picture.

#include "../render/PixelCheckSupport.h"
#include "SelectorTestSupport.h"

#include "framework/render/RectRegion.h"

#include <cstdlib>

namespace
{

using namespace SelectorTest;

// Draws the whole 400 by 300 view through one renderer and reads the pixels back. A test loads the
// skin and fills the context with InitRenderContextInfo before it calls Draw(), which needs both.
class ColorPixels : public SelectorFixture
{
protected:
    const VX::Platform::PixelSurface& Draw()
    {
        // Start and finish stay paired inside this method, so a test can draw twice on one
        // context, as the swatch test does.
        renderer->RenderStart(context);
        {
            VX::CAutoClip clip(renderer, VX::RectT<double>(0, 0, 400, 300), VX::RectT<double>(0, 0, 400, 300), nullptr,
                               false);
            VX::RCPtrArray<VX::LControl> floating;
            VX::LRectRegion dirty;
            dirty.AddRect(0, 0, 400, 300);
            // EXPECT and not ASSERT, here and in the loop: a fatal assertion returns nothing and
            // would not compile in a method that returns a surface.
            EXPECT_EQ(root->Draw(renderer, dirty, floating, false), S_OK);
            // The open drop-down floats over the rest as the window draws it: from its
            // parent's client corner.
            for (std::uint32_t i = 0; i < floating.GetCount(); ++i)
            {
                const RCPtr<VX::LControl> control = floating.GetAt(i);
                const VX::LControl& parent = *control->GetParent();
                // The client corner in root coordinates: a parent at (10, 20) whose look starts at
                // (2, 2) and which is scrolled by (0, 5) gives (12, 17).
                const VX::PointT<double> origin =
                    parent.GetRootRect().TopLeft() + parent.GetLookRect(-1).TopLeft() - parent.GetScrollOffset();
                VX::CAutoClip frame(renderer, VX::RectT<double>(origin.x, origin.y, 400, 300),
                                    VX::RectT<double>(control->GetPosition().x, control->GetPosition().y,
                                                      control->GetSize().x, control->GetSize().y),
                                    nullptr, false);
                VX::RCPtrArray<VX::LControl> nested;
                EXPECT_EQ(control->Draw(renderer, dirty, nested, true), S_OK);
            }
        }
        renderer->RenderFinish(context);
        return PixelCheck::Drawn(context, "VX_PALETTE_PNG");
    }
    // Each channel within one step of the expected, for the blend's rounding.
    static void ExpectNear(std::uint32_t pixel, std::uint32_t expected, const std::string& what)
    {
        // Both channels become signed before the subtraction, since an unsigned 0x2A - 0x2B would
        // wrap to a huge difference. An expected 0x2B accepts 0x2A to 0x2C.
        for (int shift : {24, 16, 8, 0})
            EXPECT_LE(std::abs(static_cast<int>((pixel >> shift) & 0xFF) - static_cast<int>((expected >> shift) & 0xFF)),
                      1)
                << what << ": " << Hex(pixel) << " for " << Hex(expected);
    }
    // 0x10 of white over an opaque colour.
    static std::uint32_t UnderGlass(std::uint32_t argb)
    {
        std::uint32_t out = 0xFF000000u;
        for (int shift : {16, 8, 0})
        {
            // Moves the channel 16/255 of the way to white and rounds: 0 becomes 16, 128 becomes
            // 136 (from 135.97) and 255 stays 255. The alpha of the input is not read; the result
            // is opaque.
            const double c = (argb >> shift) & 0xFF;
            out |= static_cast<std::uint32_t>(c + (255.0 - c) * 16.0 / 255.0 + 0.5) << shift;
        }
        return out;
    }

    VX::ConstRCPtr<VX::LRenderer> renderer = VX::LRenderer::Create(VX::RendererTypeGdiPlus, {}, nullptr);
    VX::ConstRCPtr<VX::LRenderContextInfo> context;
};

TEST_F(ColorPixels, each_palette_rectangle_shows_its_colour_under_the_buttons_look)
{
    LoadSkin();
    ASSERT_EQ(renderer->InitRenderContextInfo({0, 0, 400, 300}, nullptr, 1, context), S_OK);
    const RCPtr<VX::LColorSelectorComboView> selector = Find<VX::LColorSelectorComboView>("colors");
    ASSERT_EQ(selector->ShowDropDown(true), S_OK);
    const VX::Platform::PixelSurface& pixels = Draw();
    for (int i = 0; i < 16; ++i)
    {
        // The skin counts its buttons from 1 and Palette counts from 0, so color1 is checked
        // against Palette[0].
        const VX::Rect button = Find("colors/view/color" + std::to_string(i + 1))->GetRootRect().RoundToInt();
        const std::uint32_t expected = UnderGlass(VX::LColorPaletteView::Palette[i]);
        const std::string name = "color" + std::to_string(i + 1);
        ExpectNear(pixels.GetStraightPixel(button.x + 12, button.y + 12), expected, name + " centre");
        ExpectNear(pixels.GetStraightPixel(button.x, button.y), expected, name + " corner, framed in its colour");
        ExpectNear(pixels.GetStraightPixel(button.x + 23, button.y + 23), expected, name + " far corner");
        // Offsets 0 and 23 still belong to the button and 25 does not. The gap has no button look
        // over it, so its colour is expected as it stands, without UnderGlass.
        ExpectNear(pixels.GetStraightPixel(button.x + 25, button.y + 12), 0xFF2B2B2B, name + ": the gap after it");
    }
}

TEST_F(ColorPixels, a_swatch_is_opaque_black_until_it_gets_a_colour)
{
    LoadSkin();
    ASSERT_EQ(renderer->InitRenderContextInfo({0, 0, 400, 300}, nullptr, 1, context), S_OK);
    const RCPtr<VX::LDynamicColorLabel> swatch = Find<VX::LDynamicColorLabel>("swatch");
    ASSERT_TRUE(swatch);
    EXPECT_EQ(swatch->GetColor(), VX::Color(0.0f, 0.0f, 0.0f, 1.0f));
    // (250, 10) and (279, 29) are opposite corner pixels, which makes the swatch 30 by 20; x 281
    // lies just past its right edge.
    PixelCheck::Expect(Draw(), {
        {265, 20, 0xFF000000u, "black over the grey look"},
        {250, 10, 0xFF000000u, "to its corner"},
        {279, 29, 0xFF000000u, "and the far corner"},
        {281, 20, 0xFFFFFFFFu, "nothing past it"},
    });
    swatch->SetColor(VX::Color::FromARGB(0xFF336699u));
    PixelCheck::Expect(Draw(), {{265, 20, 0xFF336699u, "its colour"}});
}

} // namespace
