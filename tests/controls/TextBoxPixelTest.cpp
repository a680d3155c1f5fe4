// Text boxes drawn by the "GDI+" renderer on Cairo: the caret is white over a dark look and black
// over a light one, and the selection highlight stops at the edge of the text area. Set
// VX_TEXTBOX_PNG to a path to keep the picture.

#include "../render/PixelCheckSupport.h"
#include "TextBoxTestSupport.h"

#include "framework/render/RectRegion.h"

namespace
{

using namespace ControlsTest;
using VX::LTextBox;
using VX::RCPtr;

constexpr std::uint32_t kDark = 0xFF202040u;
constexpr std::uint32_t kLight = 0xFFF4F4E8u;
constexpr std::uint32_t kHighlight = 0xFF3060C0u;

class TextBoxPixels : public TextBoxFixture
{
};

TEST_F(TextBoxPixels, the_caret_contrasts_with_its_look_and_the_highlight_is_cut_to_the_text_area)
{
    std::vector<Fill> light = TextBoxLooks();
    light[3] = {kLight, 0, 0xFF000000, 0.0f};
    Load(TextBoxSkin(SkinBuilder().LookList("Light", light),
                     "<SubControl Class=\"Framework.TextBox\" Name=\"light\" XPositionAbs=\"10\" YPositionAbs=\"70\""
                     " XSizeAbs=\"200\" YSizeAbs=\"20\" TabStop=\"1\"><Skin Name=\"t\" LookList=\"Light\"/></SubControl>"));
    Open("root");
    const RCPtr<LTextBox> dark = Find<LTextBox>("box");
    const RCPtr<LTextBox> bright = Find<LTextBox>("light");
    // Spaces: nothing of the text covers the pixels looked at. 8 pixels a character from x 3.
    const VX::String spaces = W(std::string(40, ' '));
    for (const RCPtr<LTextBox>& box : {dark, bright})
    {
        box->SetText(spaces);
        box->SetCaret(5);
    }
    dark->SetFocus(true);
    // The selection runs from x 10 + 3 + 160 past the text area's right edge at 207.
    dark->SetSelection(20, 39);

    const VX::ConstRCPtr<VX::LRenderer> renderer = VX::LRenderer::Create(VX::RendererTypeGdiPlus, {}, nullptr);
    VX::ConstRCPtr<VX::LRenderContextInfo> context;
    ASSERT_EQ(renderer->InitRenderContextInfo({0, 0, 400, 100}, nullptr, 1, context), S_OK);
    VX::LRectRegion dirty;
    dirty.AddRect(0, 0, 400, 100);
    const auto draw = [&] {
        renderer->RenderStart(context);
        {
            VX::CAutoClip window(renderer, VX::RectT<double>(0, 0, 400, 100), VX::RectT<double>(0, 0, 400, 100),
                                 nullptr, false);
            VX::RCPtrArray<VX::LControl> floating;
            ASSERT_EQ(root->Draw(renderer, dirty, floating, false), S_OK);
        }
        renderer->RenderFinish(context);
    };
    draw();
    // The caret: x 10 + 3 + 5 * 8 - 1, from the line's top 2 down 16 pixels.
    PixelCheck::Expect(PixelCheck::Drawn(context, "VX_TEXTBOX_PNG"), {
        {52, 20, 0xFFFFFFFFu, "the caret over the dark focused look"},
        {53, 20, kDark, "right of the caret"},
        {180, 20, kHighlight, "inside the selection"},
        {206, 20, kHighlight, "the selection's last column inside the text area"},
        {208, 20, kDark, "the selection past the text area is cut"},
        {170, 20, kDark, "before the selection"},
    });

    bright->SetFocus(true);
    draw();
    PixelCheck::Expect(PixelCheck::Drawn(context, "VX_TEXTBOX_PNG"), {
        {52, 80, 0xFF000000u, "the caret over the light focused look"},
        {180, 20, 0xFFE0E0E0u, "the unfocused box shows no highlight"},
        {52, 20, 0xFFE0E0E0u, "nor a caret"},
    });
}

} // namespace
