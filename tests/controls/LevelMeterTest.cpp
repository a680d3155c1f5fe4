// The level meter: the overlay's length on both orientations, the peak marker between its two
// marks, the clip light with and without its latch, a meter without its parts, and the meter as
// the "GDI+" renderer draws it (VX_LEVEL_METER_PNG names a path to keep the picture).

#include "../render/PixelCheckSupport.h"
#include "SkinnedControlFixture.h"

#include "framework/controls/LevelMeter.h"
#include "framework/render/RectRegion.h"

#include <cmath>
#include <limits>

namespace
{

using namespace SkinnedTest;
using VX::LControl;
using VX::LLevelMeter;
using VX::RCPtr;

// peakLo sits where the peak is 0: at the left of a horizontal meter, held to the bottom of a
// vertical one by its anchor, so that the amount the meter writes counts from there.
const std::string Skin = SkinDocument(R"(<Skin Name="Meters">
<SubControl Class="Test.Control" Name="root" XSizeAbs="400" YSizeAbs="300">)" VX_BACK R"(
 <SubControl Class="Framework.LevelMeter" Name="wide" XPositionAbs="10" YPositionAbs="10" XSizeAbs="200" YSizeAbs="20">
  <Skin Name="m" LookList="DarkLooks"/>
  <SubControl Class="Test.Control" Name="activeOverlay" XSizeAbs="200" YSizeAbs="20"><Skin Name="o" LookList="GreenLooks"/></SubControl>
  <SubControl Class="Test.Control" Name="peakLo" XSizeAbs="2" YSizeAbs="20"><Skin Name="p" LookList="RedLooks"/></SubControl>
  <SubControl Class="Test.Control" Name="peakHi" XPositionAbs="198" XSizeAbs="2" YSizeAbs="20"/>
  <SubControl Class="Test.Control" Name="clipButton" XPositionAbs="190" XSizeAbs="10" YSizeAbs="20"><Skin Name="c" LookList="BlueLooks"/></SubControl>
 </SubControl>
 <SubControl Class="Framework.LevelMeter" Name="tall" XPositionAbs="250" YPositionAbs="10" XSizeAbs="20" YSizeAbs="200">
  <Skin Name="m" LookList="DarkLooks"/>
  <SubControl Class="Test.Control" Name="activeOverlay" XSizeAbs="20" YSizeAbs="200"><Skin Name="o" LookList="GreyLooks"/></SubControl>
  <SubControl Class="Test.Control" Name="peakLo" YPositionRel="1" YPlacementAnchor="1" XSizeAbs="20" YSizeAbs="2"><Skin Name="p" LookList="RedLooks"/></SubControl>
  <SubControl Class="Test.Control" Name="peakHi" XSizeAbs="20" YSizeAbs="2"/>
 </SubControl>
 <SubControl Class="Framework.LevelMeter" Name="noHigh" YPositionAbs="240" XSizeAbs="100" YSizeAbs="10">
  <SubControl Class="Test.Control" Name="activeOverlay" XSizeAbs="100" YSizeAbs="10"/>
  <SubControl Class="Test.Control" Name="peakLo" XSizeAbs="2" YSizeAbs="10"/>
 </SubControl>
 <SubControl Class="Framework.LevelMeter" Name="bare" YPositionAbs="260" XSizeAbs="100" YSizeAbs="10"/>
</SubControl></Skin>)");

// Opens the "Meters" skin in a window and keeps the horizontal and the vertical meter at hand.
// Tests feed levels into both and read the result back as short texts through Bar and Marker,
// while the ear logs the clip light's notification from the wide one.
class LevelMeterTest : public SkinnedFixture
{
protected:
    void SetUp() override
    {
        SkinnedFixture::SetUp();
        LoadWith(Skin, "<Root/>", "<Root/>");
        Open("root");
        wide = Find<LLevelMeter>("wide");
        tall = Find<LLevelMeter>("tall");
        // A failed assertion in SetUp keeps the test body from running, so the tests can use both
        // meters without checking them again.
        ASSERT_TRUE(wide && tall);
        ear->Listen(*wide, L"NID_CLIPLIGHT_UNLATCHED");
    }
    void TearDown() override
    {
        // The fixture's own references go first, so the base class does not tear down while meters
        // are still held here.
        wide = tall = nullptr;
        SkinnedFixture::TearDown();
    }

    // "hidden" or the overlay's length on the meter's axis.
    static std::string Bar(LLevelMeter& meter)
    {
        // The meter must have an active overlay, so "bare" cannot be passed here. On the
        // horizontal meter the overlay is the lit part and grows with the level; on the vertical
        // one it is the unlit part and shrinks.
        const RCPtr<LControl>& overlay = meter.GetActiveOverlay();
        if (!overlay->IsEffectivelyVisible(false))
            return "hidden";
        const double length = meter.IsVertical() ? overlay->GetSize().y : overlay->GetSize().x;
        return std::to_string(static_cast<int>(length));
    }
    static std::string Marker(LLevelMeter& meter)
    {
        // Needs a meter that has a peak marker, which "noHigh" lacks. The position is the marker's
        // own within the meter, counted from the top on a vertical one, so a higher peak gives a
        // smaller number there.
        const RCPtr<LControl>& marker = meter.GetPeakMarker();
        if (!marker->IsEffectivelyVisible(false))
            return "hidden";
        const double at = meter.IsVertical() ? marker->GetPosition().y : marker->GetPosition().x;
        return "at " + std::to_string(static_cast<int>(at));
    }
    void ClickClipLight()
    {
        // The light's place is taken from the layout and the click goes 5 pixels inside it, so it
        // passes through the window like a real one and hits the light, which is 10 wide and 20
        // high.
        const VX::RectT<double> rect = wide->GetClipLight()->GetRootRect();
        Click(static_cast<std::int32_t>(rect.x + 5), static_cast<std::int32_t>(rect.y + 5));
    }

    RCPtr<LLevelMeter> wide, tall;
};

TEST_F(LevelMeterTest, the_overlay_follows_the_level_lit_part_across_unlit_part_down)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The wide overlay is level * 200 long and the tall one (1 - level) * 200, each rounded:
    // 0.0625 gives 12.5 and 187.5, shown as 13 and 188. Levels outside 0 to 1 are held to the
    // nearer end and NaN counts as 0. An overlay of no length is hidden, which happens at opposite
    // ends on the two meters.
    struct Case
    {
        double level;
        const char* wide;
        const char* tall;
    } const cases[] = {
        {0.0, "hidden", "200"}, {0.25, "50", "150"}, {0.5, "100", "100"}, {0.0625, "13", "188"},
        {1.0, "200", "hidden"}, {1.5, "200", "hidden"}, {-3.0, "hidden", "200"}, {nan, "hidden", "200"},
    };
    EXPECT_FALSE(wide->IsVertical());
    EXPECT_TRUE(tall->IsVertical());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.level);
        EXPECT_EQ(wide->SetLevels(c.level, 0.0), S_OK);
        EXPECT_EQ(tall->SetLevels(c.level, 0.0), S_OK);
        EXPECT_EQ(Bar(*wide), c.wide);
        EXPECT_EQ(Bar(*tall), c.tall);
        // NaN must not be stored either: it compares unequal to everything, itself included, so it
        // would spoil later comparisons.
        EXPECT_FALSE(std::isnan(wide->GetNormalizedValue()));
    }
    // A value set from outside shows the same way.
    wide->SetNormalizedValue(0.3);
    EXPECT_EQ(Bar(*wide), "60");
}

TEST_F(LevelMeterTest, the_peak_marker_moves_between_its_marks_and_hides_at_zero)
{
    EXPECT_EQ(Marker(*wide), "hidden") << "at rest";
    // "peakHi" only marks where a full peak stands and is not shown itself.
    EXPECT_FALSE(Find("wide/peakHi")->IsEffectivelyVisible(false));
    // The marks are 198 pixels apart, so 0.5 puts the marker at 99 on both meters. For 0.25 the
    // distance is 49.5, rounded to 50; the tall meter counts it from the bottom, giving 198 - 50 =
    // 148. A peak of 0.002 comes to 0.396 pixels, rounds to 0 and hides the marker just as a peak
    // of 0 does. Peaks above 1 stop at the far mark.
    struct Case
    {
        double peak;
        const char* wide;
        const char* tall;
    } const cases[] = {
        {0.5, "at 99", "at 99"}, {1.0, "at 198", "at 0"}, {0.25, "at 50", "at 148"}, {0.0, "hidden", "hidden"},
        {0.002, "hidden", "hidden"}, {2.0, "at 198", "at 0"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.peak);
        // The level stays at 0.1 throughout, so only the peak can move the marker.
        wide->SetLevels(0.1, c.peak);
        tall->SetLevels(0.1, c.peak);
        EXPECT_EQ(Marker(*wide), c.wide);
        EXPECT_EQ(Marker(*tall), c.tall);
    }
}

TEST_F(LevelMeterTest, without_peak_hi_no_marker_shows_and_without_an_overlay_nothing_breaks)
{
    const RCPtr<LLevelMeter> noHigh = Find<LLevelMeter>("noHigh");
    EXPECT_FALSE(noHigh->GetPeakMarker());
    // With one mark missing there is no distance to place a marker in, so "peakLo" has to stay
    // hidden at any of these peaks. The overlay does not depend on the marks and still follows the
    // level: 0.5 of 100 pixels.
    for (double peak : {0.0, 0.5, 1.0})
        noHigh->SetLevels(0.5, peak);
    EXPECT_FALSE(Find("noHigh/peakLo")->IsEffectivelyVisible(false));
    EXPECT_EQ(Bar(*noHigh), "50");

    const RCPtr<LLevelMeter> bare = Find<LLevelMeter>("bare");
    // Without parts the meter still accepts the call and stores the value and the clip count, but
    // a new count lights nothing. Only the latch is refused, since it has no light to act on.
    EXPECT_EQ(bare->SetLevelsWithClip(0.5, 0.5, 3), S_OK);
    EXPECT_EQ(bare->GetNormalizedValue(), 0.5);
    EXPECT_EQ(bare->GetClipCount(), 3);
    EXPECT_FALSE(bare->IsClipLit());
    EXPECT_EQ(bare->SetClipLatch(true), E_FAIL) << "no clip light";
    EXPECT_NE(DebugText().find("\"bare\" has no \"activeOverlay\""), std::string::npos);
}

TEST_F(LevelMeterTest, the_clip_light_is_lit_by_new_counts_and_latched_waits_for_a_click)
{
    enum Step
    {
        Feed,
        Latch,
        Unlatch,
        ClickLight
    };
    // The rows are one continuous sequence, not separate cases: each starts from the light, the
    // latch and the count the previous row left behind. Moving or dropping a row changes what the
    // later ones test. The count matters in Feed rows only and is 0 elsewhere.
    struct Case
    {
        const char* what;
        Step step;
        std::int32_t count; // the clip count fed
        bool lit;
        const char* heard;
    } const cases[] = {
        {"a new count lights it", Feed, 1, true, ""},
        {"the same count turns it off", Feed, 1, false, ""},
        {"an unlatched click does nothing", ClickLight, 0, false, ""},
        {"another new count", Feed, 2, true, ""},
        {"latching turns it off", Latch, 0, false, ""},
        {"a new count lights it again", Feed, 3, true, ""},
        {"latched, the same count keeps it lit", Feed, 3, true, ""},
        {"and again", Feed, 3, true, ""},
        {"a click turns it off and says so", ClickLight, 0, false, "wide:NID_CLIPLIGHT_UNLATCHED"},
        {"a click on the dark light says nothing", ClickLight, 0, false, ""},
        {"lit once more", Feed, 4, true, ""},
        {"unlatching turns it off", Unlatch, 0, false, ""},
        {"lit by a new count", Feed, 5, true, ""},
        {"unlatched, a click says nothing", ClickLight, 0, true, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        switch (c.step)
        {
        case Feed:
            EXPECT_EQ(wide->SetLevelsWithClip(0.5, 0.5, c.count), S_OK);
            // The count is stored as fed, whether or not it changed the light.
            EXPECT_EQ(wide->GetClipCount(), c.count);
            break;
        case Latch:
            EXPECT_EQ(wide->SetClipLatch(true), S_OK);
            break;
        case Unlatch:
            EXPECT_EQ(wide->SetClipLatch(false), S_OK);
            break;
        case ClickLight:
            // A click does something only while the light is both lit and latched: then it goes
            // out and the notification is sent. In the last row the light is lit but not latched,
            // so it stays on.
            ClickClipLight();
            break;
        }
        EXPECT_EQ(wide->IsClipLit(), c.lit);
        // Take also empties the log, so a row sees only the notifications of its own step, and the
        // empty text proves that there were none.
        EXPECT_EQ(ear->Take(), c.heard);
    }
}

TEST_F(LevelMeterTest, a_value_set_from_outside_keeps_the_clip_count_and_drops_the_peak)
{
    wide->SetLevelsWithClip(0.2, 0.8, 7);
    ASSERT_TRUE(wide->IsClipLit());
    // Setting the value acts like feeding a level of 0.6 with a peak of 0 and the count already
    // stored. The 7 is then no longer new and turns the unlatched light off, and the zero peak
    // hides the marker.
    wide->SetNormalizedValue(0.6);
    EXPECT_EQ(wide->GetClipCount(), 7);
    EXPECT_FALSE(wide->IsClipLit()) << "the same count again, unlatched";
    EXPECT_EQ(Marker(*wide), "hidden");
    EXPECT_EQ(Bar(*wide), "120");
}

// The meter drawn by the "GDI+" renderer on Cairo through its root window.
class LevelMeterPixels : public SkinnedFixture
{
protected:
    // The looks are made for the renderer that draws them.
    struct DrawingServices : ViewsTest::ViewServices
    {
        // The services hand out whatever renderer the test has put in, which is empty until then.
        // The test therefore has to set it before it loads the skin.
        VX::ConstRCPtr<VX::LMeasurementRenderer> GetRenderer() override { return drawing; }
        VX::ConstRCPtr<VX::LMeasurementRenderer> drawing;
    };
    DrawingServices drawingServices;
    // Declared after the services it installs, so it is built after them and destroyed before
    // them. Swapped, the scope would refer to an object that is not yet built or already gone.
    VX::AppServices::ScopedServices drawingScope{drawingServices};
};

TEST_F(LevelMeterPixels, a_drawn_meter_shows_its_lit_part_and_its_peak_marker)
{
    const VX::ConstRCPtr<VX::LRenderer> renderer = VX::LRenderer::Create(VX::RendererTypeGdiPlus, {}, nullptr);
    drawingServices.drawing = renderer;
    LoadWith(Skin, "<Root/>", "<Root/>");
    // Declared before the root window, which keeps a pointer to it, so that it is destroyed after
    // that window.
    RootWindowTest::FakeWindow painted;
    // 220 x 40 is just enough for the wide meter, which covers x 10 to 209 and y 10 to 29. The
    // tall one starts at x 250 and stays outside the picture.
    painted.client = VX::Rect(0, 0, 220, 40);
    const VX::RCPtr<VX::LRootWindow> paintWindow = VX::LRootWindow::Create(renderer, &painted);
    paintWindow->HandleResize(VX::Point(220, 40));
    // The tree is created without Open, because it goes into the window made here for the drawing
    // renderer and not into the fixture's own.
    root = Create("root");
    ASSERT_TRUE(root);
    ASSERT_EQ(paintWindow->SetRootControl(root), S_OK);
    root->UpdateLayout();
    // The cast gives null for a control of another class, so the assertion below covers a missing
    // meter as well as a wrong type.
    const RCPtr<LLevelMeter> meter(dynamic_cast<LLevelMeter*>(root->FindChildControl(W("wide")).Get()));
    ASSERT_TRUE(meter);
    // A level of 0.3 lights 0.3 * 200 = 60 pixels, and a peak of 0.75 puts the marker at 0.75 *
    // 198 = 148.5, rounded to 149. The two are far enough apart that unlit pixels can be checked
    // between them.
    meter->SetLevels(0.3, 0.75);

    VX::ConstRCPtr<VX::LRenderContextInfo> context;
    ASSERT_EQ(renderer->InitRenderContextInfo({0, 0, 220, 40}, nullptr, 1, context), S_OK);
    VX::LRectRegion dirty;
    // Marks the whole window for repainting and then takes that area over as the region to paint.
    // Paint has to run between RenderStart and RenderFinish, and the pixels are read after the
    // latter.
    paintWindow->SetRepaintAll();
    paintWindow->TakeDirtyRegion(dirty);
    renderer->RenderStart(context);
    paintWindow->Paint(dirty);
    renderer->RenderFinish(context);

    // The meter stands at (10, 10): lit to 60 (x 70), the marker at 149 (x 159-160).
    PixelCheck::Expect(PixelCheck::Drawn(context, "VX_LEVEL_METER_PNG"), {
                                                                            {10, 15, kGreen, "the lit part's start"},
                                                                            {69, 29, kGreen, "its last pixel"},
                                                                            {70, 15, kDark, "unlit past it"},
                                                                            {158, 15, kDark, "left of the marker"},
                                                                            {159, 15, kRed, "the marker"},
                                                                            {160, 29, kRed, "two pixels wide"},
                                                                            {161, 15, kDark, "right of it"},
                                                                            {205, 15, kBlue, "the clip light"},
                                                                        });
    // The control tree is detached and the window lets go of its references before the fixture's
    // root is dropped. The renderer goes last, because the looks were made for it; the services
    // object outlives the test body, so its reference has to be cleared by hand.
    paintWindow->SetRootControl(nullptr);
    paintWindow->ReleaseInternalReferences();
    root = nullptr;
    drawingServices.drawing = nullptr;
}

} // namespace
