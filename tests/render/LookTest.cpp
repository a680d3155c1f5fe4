/*
 * Checks how a look places its parts, draws them and answers colour queries, without putting
 * anything on a screen. The fixture installs a recording renderer and registers a small tile image
 * whose pixels name their own position. Its helpers build a look of 100 by 20 with a label and
 * turn one drawing pass into a list of strings. The tests compare those strings, the layout
 * rectangles or single colours with numbers worked out by hand from that size. Drawing needs the
 * renderer's start, clip, draw, pop and finish calls in that order, which the drawing helper takes
 * care of.
 */
#include "LookPartsSupport.h"

#include "framework/render/ApplicationServices.h"
#include "framework/render/Bitmap.h"
#include "framework/render/Font.h"
#include "framework/render/Look.h"
#include "framework/render/testing/RecordingRenderer.h"
#include "platform/Resources.h"
#include "platform/testing/PngEncoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace
{

using namespace VX;
using Testing::LRecordingRenderer;
using namespace LookParts;

// Every tile pixel names itself: 0xFF00XXYY.
std::vector<std::uint8_t> TilePng()
{
    std::vector<std::uint32_t> pixels;
    // Rows are the outer loop, so pixel (x, y) lands at index 10 * y + x. Pixel (2, 3) is entry 32
    // and holds 0xFF000203, the value a later test reads back.
    for (std::uint32_t y = 0; y < 10; ++y)
        for (std::uint32_t x = 0; x < 10; ++x)
            pixels.push_back(0xFF000000u | x << 8 | y);
    return Platform::Testing::EncodePng(10, 10, pixels);
}

class LookTest : public ::testing::Test
{
protected:
    LookTest()
    {
        // The members are already built when this body runs, so the renderer exists here. The
        // context has no initializer of its own and gets its value on the next line, as a surface
        // of 200 by 100, larger than the look on every side once that is placed at (10, 20).
        VX::AppServices::SetStandInRenderer(renderer);
        context = renderer->MakeContext({0, 0, 200, 100});
    }
    // This body runs before the members are released, so the application services are pointed away
    // from the renderer while the fixture still holds it, and the next test does not find it
    // there.
    ~LookTest() override { VX::AppServices::SetStandInRenderer(nullptr); }

    // The expected numbers in the tests rest on the size, font and text set here. A look made
    // straight through LLook::Create has none of them until the test sets them.
    ConstRCPtr<LLook> MakeLook(const RCPtr<LLookDescriptor>& descriptor)
    {
        ConstRCPtr<LLook> look = LLook::Create(descriptor, false);
        look->SetSize({100, 20});
        look->SetFont(LFont::Get(String(L"Look Face"), 9.0f, 0));
        look->SetText(String(L"Hi"));
        return look;
    }

    // Draws the look as a control at window (10, 20) would be, over the dirty rectangles
    // (window coordinates, left, top, right, bottom), and answers the pushes, pops and draws,
    // each draw with the clip it was made in.
    std::vector<std::string> Draw(LLook& look, const std::vector<std::vector<int>>& dirty)
    {
        LRectRegion region;
        // A later rectangle ends up nearer the head of the region, and the drawing follows the
        // region from there. The order of the dirty list therefore shows in the answered calls.
        for (const auto& r : dirty)
            region.AddRect(r[0], r[1], r[2], r[3]);
        renderer->RenderStart(context);
        // Moves the origin to the look's corner, so recorded positions count from the look while
        // the region stays in window coordinates. Clearing the calls afterwards keeps this push
        // out of the answer, and the matching pop comes only after the calls were read.
        renderer->PushClip({10, 20, 100, 20}, {0, 0, 100, 20}, nullptr, false);
        renderer->ClearCalls();
        look.DrawClientPart(*renderer, region);
        look.DrawNonClientParts(*renderer, region);
        look.DrawLabelText(*renderer, region, {0, 0});
        std::vector<std::string> calls;
        for (const auto& call : renderer->GetCalls())
        {
            if (call.IsDrawing())
                calls.push_back(call.ToString() + " in " + LRecordingRenderer::Text(call.state.clip));
            else if (call.name == "PushClip" || call.name == "PopState")
                calls.push_back(call.ToString());
        }
        renderer->PopState();
        renderer->RenderFinish(context);
        return calls;
    }

    // The text of a pointer differs between platforms and runs, so the tests build the expected
    // bitmap address with this instead of writing it down. 32 characters hold a 64-bit address
    // with its prefix and terminator.
    std::string Address(const void* p)
    {
        char text[32];
        std::snprintf(text, sizeof text, "%p", p);
        return text;
    }

    // Registered before any look of a test can ask for the image. The name has capitals here while
    // the tests ask for "::look tile.png", so the lookup has to ignore case.
    Platform::ResourceRegistration tile = Platform::RegisterResource("GDIPLUS", "Look Tile.png", TilePng());
    RCPtr<LRecordingRenderer> renderer = LRecordingRenderer::Create();
    ConstRCPtr<LRenderContextInfo> context;
};

TEST_F(LookTest, layout_places_client_docked_parts_and_text)
{
    ConstRCPtr<LLook> look = MakeLook(ButtonLook());
    EXPECT_EQ(look->GetClientRect(), Rect(1, 1, 98, 18));
    EXPECT_EQ(look->GetTextRect(), Rect(1, 1, 98, 18));
    // With a look of 100 by 20, the right-docked part of width 10 starts at 100 - 10 = 90. The
    // centred part of 10 by 4 starts at (100 - 10) / 2 = 45 and (20 - 4) / 2 = 8.
    ASSERT_EQ(look->GetDockedRects().GetCount(), 4u);
    EXPECT_EQ(look->GetDockedRects().GetAtConst(0), Rect(90, 0, 10, 20)) << "docked right by its width";
    EXPECT_EQ(look->GetDockedRects().GetAtConst(1), Rect(0, 1, 1, 18));
    EXPECT_EQ(look->GetDockedRects().GetAtConst(2), Rect(0, 0, 100, 1));
    EXPECT_EQ(look->GetDockedRects().GetAtConst(3), Rect(45, 8, 10, 4)) << "centred both ways";
    EXPECT_EQ(look->GetTextOrigin(), Point(4, 2));
    // The text box begins at (4, 2) and keeps the same distance on the far sides: 100 - 4 - 4 = 92
    // and 20 - 2 - 2 = 16.
    EXPECT_EQ(look->GetFontText()->GetTextAreaWidth(), 92);
    EXPECT_EQ(look->GetFontText()->GetTextAreaHeight(), 16);

    // An odd leftover goes right; offsets past the size leave an empty client.
    look->SetSize({101, 3});
    // Across, 101 - 10 leaves 91: 45 before the part and 46 after it. Down, 3 - 4 leaves -1, and
    // half of that is cut toward zero, so y is 0 rather than -1 and the part reaches one pixel
    // below the look.
    EXPECT_EQ(look->GetDockedRects().GetAtConst(3), Rect(45, -0, 10, 4));
    look->SetSize({0, 0});
    EXPECT_EQ(look->GetClientRect(), Rect(0, 0, 0, 0));
    auto wide = RCPtr<LLookDescriptor>::New(String(L"wide"));
    wide->SetClientPart(Docked(ColourPart(L"c", kRed, 1, 1), LDockedPart::DockAll, 30, 2, 0, 0));
    ConstRCPtr<LLook> narrow = LLook::Create(wide, false);
    // The left offset of 30 is larger than the width of 20, so x stops at 20 and the width at 0
    // instead of going to -10. The top offset of 2 fits and leaves 10 - 2 = 8.
    narrow->SetSize({20, 10});
    EXPECT_EQ(narrow->GetClientRect(), Rect(20, 2, 0, 8));
    EXPECT_FALSE(narrow->GetFontText()) << "no text properties, no text";
    EXPECT_TRUE(narrow->SetText(String(L"x")));
}

TEST_F(LookTest, one_dirty_rectangle_draws_each_part_once_inside_its_clip)
{
    ConstRCPtr<LLook> look = MakeLook(ButtonLook());
    const std::string tile = Address(look->GetClientPart()->GetContentRef().Get());
    // A part drawn whole stays inside its rectangle: it is drawn there under the look's clip,
    // without a clip of its own. The label's text may reach further and keeps a clip: its box
    // cut to the look, one clip for both without a stencil.
    EXPECT_EQ(Draw(*look, {{0, 0, 200, 100}}),
              (std::vector<std::string>{
                  "DrawBitmap " + tile + " (1,1,98,18) type=1 in (0,0,100,20)",
                  // The transparent strip fills nothing.
                  "FillRect (0,1,1,18) #FFFF0000 blend=1 in (0,0,100,20)",
                  "FillRect (0,0,100,1) #FF00FF00 blend=1 in (0,0,100,20)",
                  "FillRect (45,8,10,4) #FF0000FF blend=1 in (0,0,100,20)",
                  "PushClip (4,2,92,16) (4,2,92,16) stencil=0 intersect=1",
                  "DrawText \"Hi\" font=\"Look Face\"/9 (38,0) #FF000000 in (0,0,92,16)",
                  "PopState",
              }));
}

TEST_F(LookTest, two_dirty_rectangles_draw_the_parts_they_meet_once_each)
{
    // The look starts at window x 10, so the dirty edge at window x 60 is look x 50. The client
    // from 1 to 99 splits into 49 and 49, the centred part from 45 to 55 into 5 and 5, and the
    // text box from 4 to 96 into 46 and 46. Inside a pushed clip, positions count from the part's
    // corner, so look x 50 becomes 50 - 1 = 49 for the client.
    ConstRCPtr<LLook> look = MakeLook(ButtonLook());
    const std::string tile = Address(look->GetClientPart()->GetContentRef().Get());
    // The later rectangle is first in the region: the right half (window x 60..), then the left.
    EXPECT_EQ(Draw(*look, {{0, 0, 60, 100}, {60, 0, 200, 100}}),
              (std::vector<std::string>{
                  "PushClip (1,1,98,18) (50,1,49,18) stencil=0 intersect=1",
                  "DrawBitmap " + tile + " (0,0,98,18) type=1 in (49,0,49,18)",
                  "PopState",
                  "PushClip (1,1,98,18) (1,1,49,18) stencil=0 intersect=1",
                  "DrawBitmap " + tile + " (0,0,98,18) type=1 in (0,0,49,18)",
                  "PopState",
                  // The transparent strip lies whole in the right half, the left border in
                  // the left half: each is drawn once, whole.
                  "FillRect (0,1,1,18) #FFFF0000 blend=1 in (0,0,100,20)",
                  "PushClip (0,0,100,1) (50,0,50,1) stencil=0 intersect=1",
                  "FillRect (0,0,100,1) #FF00FF00 blend=1 in (50,0,50,1)",
                  "PopState",
                  "PushClip (0,0,100,1) (0,0,50,1) stencil=0 intersect=1",
                  "FillRect (0,0,100,1) #FF00FF00 blend=1 in (0,0,50,1)",
                  "PopState",
                  "PushClip (45,8,10,4) (50,8,5,4) stencil=0 intersect=1",
                  "FillRect (0,0,10,4) #FF0000FF blend=1 in (5,0,5,4)",
                  "PopState",
                  "PushClip (45,8,10,4) (45,8,5,4) stencil=0 intersect=1",
                  "FillRect (0,0,10,4) #FF0000FF blend=1 in (0,0,5,4)",
                  "PopState",
                  "PushClip (4,2,92,16) (50,2,46,16) stencil=0 intersect=1",
                  "DrawText \"Hi\" font=\"Look Face\"/9 (38,0) #FF000000 in (46,0,46,16)",
                  "PopState",
                  "PushClip (4,2,92,16) (4,2,46,16) stencil=0 intersect=1",
                  "DrawText \"Hi\" font=\"Look Face\"/9 (38,0) #FF000000 in (0,0,46,16)",
                  "PopState",
              }));
    // Outside the look nothing at all happens.
    EXPECT_TRUE(Draw(*look, {{120, 0, 200, 100}}).empty());
}

TEST_F(LookTest, a_look_region_limits_the_client_part_and_the_label)
{
    ConstRCPtr<LLook> look = MakeLook(ButtonLook());
    // Given in look coordinates, unlike the dirty rectangles. It ends at x 50, so the client from
    // 1 keeps 49 columns and the text box from 4 keeps 46.
    look->GetLookRegion().AddRect(0, 0, 50, 20);
    std::vector<std::string> pushes;
    for (const std::string& call : Draw(*look, {{0, 0, 200, 100}}))
        if (call.rfind("PushClip", 0) == 0)
            pushes.push_back(call);
    EXPECT_EQ(pushes, (std::vector<std::string>{
                          "PushClip (1,1,98,18) (1,1,49,18) stencil=0 intersect=1",
                          // The borders are not limited by it: drawn whole, they push none.
                          "PushClip (4,2,92,16) (4,2,46,16) stencil=0 intersect=1",
                      }));
}

TEST_F(LookTest, a_centred_colour_larger_than_its_rectangle_keeps_a_clip_of_its_own)
{
    auto descriptor = RCPtr<LLookDescriptor>::New(String(L"centred"));
    auto big = ColourPart(L"big", kBlue, 30, 30);
    big->ResizeType = static_cast<std::int32_t>(ResizeType::Center);
    auto small = ColourPart(L"small", kRed, 4, 4);
    small->ResizeType = static_cast<std::int32_t>(ResizeType::Center);
    // Dock value 0 centres the rectangle of 10 by 6 at (45, 7). The big colour then sits at (10 -
    // 30) / 2 = -10 and (6 - 30) / 2 = -12, outside its rectangle, so it must be clipped. The
    // small one sits 3 and 1 inside, at (48, 8), and needs no clip.
    descriptor->AddNonClientPart(Docked(big, 0, 0, 0, 0, 0, 10, 6));
    descriptor->AddNonClientPart(Docked(small, 0, 0, 0, 0, 0, 10, 6));
    ConstRCPtr<LLook> look = LLook::Create(descriptor, false);
    look->SetSize({100, 20});
    EXPECT_EQ(Draw(*look, {{0, 0, 200, 100}}),
              (std::vector<std::string>{
                  "PushClip (45,7,10,6) (45,7,10,6) stencil=0 intersect=1",
                  "FillRect (-10,-12,30,30) #FF0000FF blend=1 in (0,0,10,6)",
                  "PopState",
                  "FillRect (48,8,4,4) #FFFF0000 blend=1 in (0,0,100,20)",
              }));
}

TEST_F(LookTest, colour_at_a_point_falls_through_transparent_parts)
{
    ConstRCPtr<LLook> look = MakeLook(ButtonLook());
    // Client points repeat the tile every 10 pixels: client x 94 is tile column 4, and client x 19
    // is column 9. A point that meets nothing opaque gives 0x00FFFFFF, as does x 100, the first
    // column past the look.
    struct Case
    {
        Point point;
        std::uint32_t expected;
    } cases[] = {
        {{0, 5}, kRed},
        {{50, 0}, kGreen},
        {{50, 10}, kBlue},
        {{20, 10}, 0xFF000909u}, // client (19, 9): tile pixel (9, 9)
        {{95, 0}, kGreen},       // the transparent strip, then the top border
        {{95, 10}, 0xFF000409u}, // the strip, then the client (94, 9)
        {{100, 10}, 0x00FFFFFFu},
    };
    for (const Case& c : cases)
        EXPECT_EQ(look->GetColorAtPoint(c.point), c.expected) << c.point.x << "," << c.point.y;

    // Far from the part or the client, nothing wraps around into them.
    constexpr int kLeast = std::numeric_limits<int>::min();
    auto far = RCPtr<LLookDescriptor>::New(String(L"far"));
    far->AddNonClientPart(Docked(ColourPart(L"far", kRed, 10, 10), 4, 0, 0, kLeast, 0, 10, 10));
    ConstRCPtr<LLook> farLook = MakeLook(far);
    // The right-docked place 100 - 10 plus the huge negative offset. Seen from there, x 50 is
    // 2147483608 pixels away, which still fits an int but lies far past the part's width of 10.
    ASSERT_EQ(farLook->GetDockedRects().GetAtConst(0).x, kLeast + 90);
    EXPECT_EQ(farLook->GetColorAtPoint({50, 10}), 0x00FFFFFFu);
    // The client starts at x 1, and kLeast - 1 is below the range of int. Wrapped, it would turn
    // into a large positive position.
    EXPECT_EQ(look->GetColorAtPoint({kLeast, 10}), 0x00FFFFFFu);
}

TEST_F(LookTest, missing_parts_draw_nothing_and_read_as_transparent)
{
    auto descriptor = ButtonLook(L"::no such image.png");
    auto bare = RCPtr<LLookDescriptor>::New(String(L"bare"));
    LookTextProperties text;
    text.TextRightRel = 1.0f;
    text.TextBottomRel = 1.0f;
    // The label gets a text box but no foreground part, so there is nothing to paint the letters
    // with and no DrawText may appear.
    bare->SetTextProperties(text, nullptr);
    ConstRCPtr<LLook> look = MakeLook(descriptor);
    ConstRCPtr<LLook> unlabeled = MakeLook(bare);
    EXPECT_FALSE(look->GetClientPart());
    EXPECT_EQ(look->GetColorAtPoint({20, 10}), 0x00FFFFFFu);
    for (const std::string& call : Draw(*look, {{0, 0, 200, 100}}))
        EXPECT_EQ(call.find("DrawBitmap"), std::string::npos) << call;
    for (const std::string& call : Draw(*unlabeled, {{0, 0, 200, 100}}))
        EXPECT_EQ(call.find("DrawText"), std::string::npos) << call;

    // An image part as the label colour is refused, as is a gradient.
    auto imageLabel = ButtonLook();
    imageLabel->SetTextProperties(imageLabel->GetTextProperties(), ImagePart(L"label image", L"::look tile.png", 0));
    ConstRCPtr<LLook> refused = MakeLook(imageLabel);
    LRectRegion region;
    region.AddRect(0, 0, 200, 100);
    // The Draw helper is not used here, because the exception would skip its pop and finish. No
    // clip is pushed by the test either, so whatever is left on the state stack afterwards came
    // from DrawLabelText itself.
    renderer->RenderStart(context);
    try
    {
        refused->DrawLabelText(*renderer, region, {0, 0});
        ADD_FAILURE() << "nothing thrown";
    }
    catch (const std::domain_error& e)
    {
        // The whole message is compared, including the line number written in it, so any change to
        // that text must be made here too.
        EXPECT_STREQ(e.what(), "Domain Error : Bitmap fill for text foreground part not yet implemented. : "
                               "VX::LLook::DrawLabelText : ControlBase\\Look : Line 293");
    }
    EXPECT_TRUE(context->GetStateStack().empty()) << "the clip scope popped";
    renderer->RenderFinish(context);
}

TEST_F(LookTest, parts_are_shared_through_their_descriptor_while_used)
{
    auto descriptor = ButtonLook();
    // The test holds the descriptor but never the part, so the part's lifetime hangs on the two
    // looks alone. The descriptor's own link to it must not keep it alive.
    RCPtr<LVisualPartDescriptor> tilePart = descriptor->GetClientPart()->Part;
    {
        ConstRCPtr<LLook> first = MakeLook(descriptor);
        ConstRCPtr<LLook> second = MakeLook(descriptor);
        EXPECT_EQ(first->GetClientPart().Get(), second->GetClientPart().Get());
        EXPECT_TRUE(tilePart->VisualPart);
        EXPECT_TRUE(LBitmap::IsNamedCached(String(L"::look tile.png")));
    }
    EXPECT_FALSE(tilePart->VisualPart) << "the last look let the part go, and the cache with it";
    EXPECT_FALSE(LBitmap::IsNamedCached(String(L"::look tile.png")));
    // Asking the descriptor again after the part was let go builds it anew from the registered
    // image.
    ConstRCPtr<LVisualPart> again = tilePart->GetVisualPart();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->GetColorAtSourcePoint({2, 3}), 0xFF000203u);
}

TEST_F(LookTest, client_part_and_overlay_setters)
{
    ConstRCPtr<LLook> look = MakeLook(ButtonLook());
    EXPECT_EQ(look->SetClientPart(nullptr), E_INVALIDARG);
    EXPECT_EQ(look->SetTextForegroundPart(nullptr), E_INVALIDARG);
    const auto red = ColourPart(L"overlay", kRed, 1, 1)->GetVisualPart();
    // Setting the same overlay twice answers S_FALSE for no change. The later call with true
    // passes the same part but changes the mode, so it counts as a change and answers S_OK.
    EXPECT_EQ(look->SetOverlayPart(red), S_OK);
    EXPECT_EQ(look->SetOverlayPart(red), S_FALSE);
    EXPECT_EQ(look->GetColorAtPoint({20, 10}), kRed) << "the overlay is over the client";
    EXPECT_EQ(look->SetOverlayPart(red, true), S_OK);
    const auto calls = Draw(*look, {{0, 0, 200, 100}});
    EXPECT_EQ(calls[0], "FillRect (1,1,98,18) #FFFF0000 blend=1 in (0,0,100,20)") << "in place of the client";
    // Null is allowed here and takes the overlay away, whereas a null client part is refused
    // above.
    EXPECT_EQ(look->SetOverlayPart(nullptr), S_OK);
    EXPECT_EQ(look->SetClientPart(red), S_OK);
    EXPECT_EQ(look->GetClientPart().Get(), red.Get());
}

} // namespace
