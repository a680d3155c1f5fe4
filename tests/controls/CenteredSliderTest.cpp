// Centred sliders: both bounds kept at the thumb's centre on the track's axis after drags, keys,
// the wheel and track steps; a value set during a drag moving nothing until the release; a
// diagonal track leaving the bounds alone; the pointer passing through the bounds; the
// missing thumb's error; and the picture at values 0, 0.5 and 1 drawn on Cairo.

#include "../render/PixelCheckSupport.h"
#include "ValueControlsTestSupport.h"

#include "framework/controls/CenteredSlider.h"
#include "framework/render/RectRegion.h"

#include <stdexcept>

namespace
{

using namespace ValueControlsTest;
using ControlsTest::Fill;
using VX::LCenteredSlider;
using VX::RCPtr;
namespace Key = VX::Platform::VirtualKey;

// Each look gets its own opaque colour, so a single pixel in the drawing test tells which layer
// was painted last at that spot.
constexpr std::uint32_t kWindow = 0xFFFFFFFFu;
constexpr std::uint32_t kTrack = 0xFFE0E0E0u;
constexpr std::uint32_t kThumb = 0xFF303030u;
constexpr std::uint32_t kLow = 0xFFC02020u;
constexpr std::uint32_t kHigh = 0xFF2040C0u;

// A bounds child of 4 x 20 with its fill; the low one ends at the centre, the high one starts
// there. Placed at x or y on the track's axis by the skin, at the centre by the class.
std::string Bounds(const char* name, bool vertical, double anchor, const char* look)
{
    // The same markup serves both directions: axis is the attribute prefix along the track, across
    // the one over it. With vertical false this gives XSizeAbs 4 and YSizeAbs 20.
    const std::string axis = vertical ? "Y" : "X";
    const std::string across = vertical ? "X" : "Y";
    // The position 3 is no place the thumb's centre ever takes, since that runs from 5 to 105. A
    // bound found at 3 was therefore left alone by the class, and one found elsewhere was moved by
    // it. The nested fill spans its whole parent and also shows that the hit test exclusion
    // reaches below the bound itself.
    return std::string("<SubControl Class=\"Framework.CenteredSliderBounds\" Name=\"") + name + "\" " + axis +
           "PositionAbs=\"3\" " + axis + "PlacementAnchor=\"" + std::to_string(anchor) + "\" " + axis +
           "SizeAbs=\"4\" " + across + "SizeAbs=\"20\"><Skin Name=\"" + name + "\" LookList=\"" + look +
           "\"/><SubControl Class=\"Test.Control\" Name=\"fill\" XSizeToControl=\"Parent\" XSizeRel=\"1\""
           " XSizeAbs=\"0\" YSizeToControl=\"Parent\" YSizeRel=\"1\" YSizeAbs=\"0\"><Skin Name=\"fill\" LookList=\"" +
           look + "\"/></SubControl></SubControl>";
}

// Marks one end of the thumb's travel with a 10 x 10 button. The slider adds its own child named
// "thumb" beside the two anchors, and with only one anchor its creation fails, which the thumbless
// slider relies on.
std::string Anchor(const char* name, int x, int y)
{
    return std::string("<SubControl Class=\"Framework.Button\" Name=\"") + name + "\" XPositionAbs=\"" +
           std::to_string(x) + "\" YPositionAbs=\"" + std::to_string(y) +
           "\" XSizeAbs=\"10\" YSizeAbs=\"10\"><Skin Name=\"" + name +
           "\" LookList=\"Thumb\"/><CreateParamList><CreateParam ID=\"NOT_FOCUSABLE\">false</CreateParam>"
           "</CreateParamList></SubControl>";
}

// Children are appended as ready markup, so whatever the caller passes must already be complete
// SubControl elements.
std::string Slider(const char* name, int x, int y, int width, int height, const std::string& children)
{
    return std::string("<SubControl Class=\"Framework.CenteredSlider\" Name=\"") + name + "\" XPositionAbs=\"" +
           std::to_string(x) + "\" YPositionAbs=\"" + std::to_string(y) + "\" XSizeAbs=\"" + std::to_string(width) +
           "\" YSizeAbs=\"" + std::to_string(height) + "\"><Skin Name=\"" + name + "\" LookList=\"Track\"/>" +
           children + "</SubControl>";
}

std::string Skin()
{
    // A track of 110 less a thumb of 10 leaves 100 of travel, so a value times 100 is the thumb's
    // offset and 5 more is its centre. The vertical slider starts at y 100 and ends at y 0, so its
    // value grows upwards. The thumbless slider stands outside the root, because creating it
    // throws and would otherwise spoil the opening of every other test.
    ControlsTest::SkinBuilder skin;
    skin.LookList("Window", {Fill{kWindow}})
        .LookList("Track", {Fill{kTrack}, Fill{kTrack}, Fill{kTrack}})
        .LookList("Thumb", {Fill{kThumb}})
        .LookList("Low", {Fill{kLow}})
        .LookList("High", {Fill{kHigh}});
    // The thumb (10 x 10) runs from 0 to 100 across the middle of the track.
    skin.Controls("<SubControl Class=\"Test.KeyRoot\" Name=\"root\" XSizeAbs=\"400\" YSizeAbs=\"300\">"
                  "<Skin Name=\"root\" LookList=\"Window\"/>" +
                  Slider("h", 10, 10, 110, 20,
                         Anchor("thumbStart", 0, 5) + Anchor("thumbEnd", 100, 5) +
                             Bounds("lowRangeBounds", false, 1, "Low") + Bounds("highRangeBounds", false, 0, "High")) +
                  Slider("v", 200, 10, 20, 110,
                         Anchor("thumbStart", 5, 100) + Anchor("thumbEnd", 5, 0) +
                             Bounds("lowRangeBounds", true, 1, "Low") + Bounds("highRangeBounds", true, 0, "High")) +
                  Slider("d", 10, 150, 110, 110,
                         Anchor("thumbStart", 0, 0) + Anchor("thumbEnd", 100, 100) +
                             Bounds("lowRangeBounds", false, 1, "Low") + Bounds("highRangeBounds", false, 0, "High")) +
                  "</SubControl>" +
                  Slider("thumbless", 0, 0, 110, 20, Anchor("thumbEnd", 100, 5)));
    return skin.Document();
}

class CenteredSliders : public ValueFixture
{
protected:
    void SetUp() override
    {
        ValueFixture::SetUp();
        Load(Skin());
        Open("root");
        h = Find<LCenteredSlider>("h");
        // A fatal failure in SetUp keeps the test body from running, so the tests can use h and
        // its thumb unchecked.
        ASSERT_TRUE(h && h->GetThumb());
    }
    void TearDown() override
    {
        // The reference is dropped before the base class tears down, so that the fixture no longer
        // holds the slider by then.
        h = nullptr;
        ValueFixture::TearDown();
    }

    // Where both bounds stand on the axis and where the thumb's centre is: "c c c".
    std::string Centres(const std::string& slider, int axis)
    {
        // Works only for a slider that has a thumb and both bounds. The axis is 0 for X and 1 for
        // Y.
        const RCPtr<LCenteredSlider> control = Find<LCenteredSlider>(slider);
        // Reads the offset in the layout, not the drawn rectangle. The low bound is anchored at
        // its end and the high one at its start, so equal offsets mean that they meet at that
        // point.
        const auto at = [axis](const VX::LControl& c) {
            return Number(axis == 0 ? c.GetLayout()->Position[0].Absolute : c.GetLayout()->Position[1].Absolute);
        };
        // The position is the thumb's top left corner; half its size of 10 is added below to get
        // the centre.
        const VX::PointT<double> thumb = control->GetThumb()->GetPosition();
        return at(*Find(slider + "/lowRangeBounds")) + " " + at(*Find(slider + "/highRangeBounds")) + " " +
               Number((axis == 0 ? thumb.x : thumb.y) + 5);
    }

    RCPtr<LCenteredSlider> h;
};

TEST_F(CenteredSliders, keep_both_bounds_at_the_thumbs_centre_whatever_moves_it)
{
    // At value 0 the thumb is at 0 and its centre at 5, while the skin had put both bounds at 3.
    EXPECT_EQ(Centres("h", 0), "5 5 5") << "placed at creation";
    EXPECT_TRUE(Find("h/lowRangeBounds")->IsHitTestExcluded());
    EXPECT_TRUE(Find("h/highRangeBounds/fill")->IsHitTestExcluded());

    // The thumb is at (10, 15) in the window: dragged by its centre.
    Press(15, 20);
    // The press was on the thumb's centre, so moving 20 to the right takes the thumb from 0 to 20
    // and its centre from 5 to 25.
    Move(35, 20);
    EXPECT_EQ(Centres("h", 0), "25 25 25") << "each pointer move";
    h->SetNormalizedValue(0.9);
    // The thumb still follows the pointer: 30 from the press gives 35, where the value 0.9 would
    // have given 95. The one pixel down has no effect on a horizontal track.
    Move(45, 21);
    EXPECT_EQ(Centres("h", 0), "35 35 35") << "the value set meanwhile moves nothing yet";
    // The pointer has not moved since the last step, so the jump to 90 + 5 comes from the value
    // held back during the drag.
    Release(45, 21);
    EXPECT_EQ(Centres("h", 0), "95 95 95") << "the release applies it";

    // The key goes to the focused control, so the thumb needs the focus first. One key press is a
    // hundredth of the range, which is one pixel here.
    h->GetThumb()->SetFocus(true);
    Key(Key::Left, true);
    EXPECT_EQ(Centres("h", 0), "94 94 94") << "a key";
    Wheel(20, 20, 0);
    EXPECT_EQ(Centres("h", 0), "93 93 93") << "a wheel notch";
    // A click on the high bound below the thumb reaches the track through it: a page step
    // toward the click, which lies just past the thumb.
    h->SetNormalizedValue(0.5);
    // At 0.5 the thumb covers columns 60 to 69 and rows 15 to 24 of the window, so row 27 misses
    // it and column 67 lies on the high bound. The centre ends at 57, the click's own column less
    // the slider's 10.
    Press(67, 27);
    Release(67, 27);
    EXPECT_EQ(Centres("h", 0), "57 57 57") << "a page step";

    Find<LCenteredSlider>("v")->SetNormalizedValue(0.5);
    EXPECT_EQ(Centres("v", 1), "55 55 55") << "vertical: the Y axis";
}

TEST_F(CenteredSliders, follow_the_new_thumb_after_the_skin_is_applied_again)
{
    h->SetNormalizedValue(0.5);
    ASSERT_EQ(m_factory->ApplySkinDescriptor(root.Get()), S_OK);
    // Five names with a single thumb show that applying the skin again leaves no old thumb or
    // bounds behind.
    EXPECT_EQ(ControlTest::ChildNames(*h), "thumbStart,thumbEnd,lowRangeBounds,highRangeBounds,thumb");
    EXPECT_EQ(Centres("h", 0), "55 55 55");
    EXPECT_TRUE(Find("h/highRangeBounds/fill")->IsHitTestExcluded());
    // The thumb is asked for again here, because the one from before the skin was applied has been
    // replaced.
    h->GetThumb()->SetFocus(true);
    Key(Key::Right, true);
    EXPECT_EQ(Centres("h", 0), "56 56 56");
}

TEST_F(CenteredSliders, leave_the_bounds_of_a_diagonal_track_where_the_skin_put_them)
{
    const RCPtr<LCenteredSlider> d = Find<LCenteredSlider>("d");
    // The anchors lie at (0,0) and (100,100), so 0.7 moves the thumb by 70 on both axes and
    // neither of them is the track's axis.
    d->SetNormalizedValue(0.7);
    EXPECT_EQ(At(d->GetThumb()->GetPosition()), "(70,70)");
    // The first three characters are the two bounds without the thumb's centre. They were built
    // for the X axis only, so X keeps the skin's 3 and Y stays at 0.
    EXPECT_EQ(Centres("d", 0).substr(0, 3), "3 3");
    EXPECT_EQ(Centres("d", 1).substr(0, 3), "0 0");
}

TEST_F(CenteredSliders, without_a_thumb_fail_their_creation_with_the_error_text)
{
    try
    {
        // Creation has to throw; getting to the next line is the failure.
        Create("thumbless");
        FAIL() << "made without a thumb";
    }
    catch (const std::runtime_error& error)
    {
        // The whole text is compared, with the function, path and line number in it, so a change
        // to any of these in the message has to be repeated here.
        EXPECT_STREQ(error.what(), "Runtime Error : Null Pointer : Thumb Child was not created. : "
                                   "VX::LCenteredSlider::SetBoundsPosFromThumbPos : Controls\\CenteredSlider : Line 67");
    }
}

TEST_F(CenteredSliders, draw_the_thumb_between_the_bounds_at_every_value)
{
    const VX::ConstRCPtr<VX::LRenderer> renderer = VX::LRenderer::Create(VX::RendererTypeGdiPlus, {}, nullptr);
    VX::ConstRCPtr<VX::LRenderContextInfo> context;
    ASSERT_EQ(renderer->InitRenderContextInfo({0, 0, 130, 40}, nullptr, 1, context), S_OK);
    VX::LRectRegion dirty;
    // The region covers the whole surface, which is the slider at (10, 10) with a margin of 10 on
    // each side, so each pass redraws everything and no pixel is left from the value before.
    dirty.AddRect(0, 0, 130, 40);
    // The two ends matter as well as the middle: there the thumb touches the slider's edge, and
    // its outer neighbour is the window instead of the track.
    for (const double value : {0.0, 0.5, 1.0})
    {
        h->SetNormalizedValue(value);
        renderer->RenderStart(context);
        {
            // The inner block ends the clip's life before RenderFinish is called.
            VX::CAutoClip window(renderer, VX::RectT<double>(0, 0, 130, 40), VX::RectT<double>(0, 0, 130, 40), nullptr,
                                 false);
            VX::RCPtrArray<VX::LControl> floating;
            ASSERT_EQ(root->Draw(renderer, dirty, floating, false), S_OK);
        }
        renderer->RenderFinish(context);
        // The slider is at (10, 10); the thumb's centre at 15 + 100 v, rows 15 to 24.
        const int centre = 15 + static_cast<int>(100 * value);
        const std::string what = "value " + Number(value);
        SCOPED_TRACE(what);
        // For 0.5 the centre is 65: the low bound fills columns 61 to 64, the high one 65 to 68
        // and the thumb 60 to 69. Rows 12 and 27 pass above and below the thumb, so the bounds
        // show there, while row 20 runs through it. At value 0 the column left of the thumb is 9,
        // just outside the slider.
        PixelCheck::Expect(PixelCheck::Drawn(context, "VX_CENTERED_SLIDER_PNG"), {
            {centre - 4, 12, kLow, "the low bound ends at the centre"},
            {centre - 1, 27, kLow, "below the thumb"},
            {centre, 12, kHigh, "the high bound starts there"},
            {centre + 3, 27, kHigh, "its last column"},
            {centre - 5, 20, kThumb, "the thumb's first column"},
            {centre + 4, 20, kThumb, "its last"},
            {centre - 5, 12, kTrack, "left of the bounds"},
            {centre + 4, 12, kTrack, "right of the bounds"},
            {centre - 6, 20, value > 0 ? kTrack : kWindow, "left of the thumb"},
            {centre + 5, 20, value < 1 ? kTrack : kWindow, "right of the thumb"},
            {5, 20, kWindow, "the window outside the slider"},
        });
    }
}

} // namespace
