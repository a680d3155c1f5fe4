// Placing controls by their layout rules: skins loaded through the real skin loader, laid out
// in a window, and compared with rectangles worked out by hand; then resizing, scrolling,
// text, limits and the arithmetic underneath.

#include "ControlTestSupport.h"
#include "RootWindowSupport.h"

#include "framework/controlbase/LRootWindow.h"
#include "framework/controlbase/detail/LayoutMath.h"
#include "framework/render/ApplicationServices.h"
#include "framework/render/testing/RecordingRenderer.h"

#include <cmath>
#include <limits>
#include <sstream>

namespace
{

using namespace ControlTest;
using VX::ConstRCPtr;
using VX::LControl;
using VX::RCPtr;
using VX::RectT;

// Characters are 8 pixels wide and lines 16 high (the recording renderer's metrics); the work
// area is 1600 x 900.
class PlacementServices : public VX::LDefaultApplicationServices
{
public:
    // Layout measures text through this renderer, which makes text widths plain arithmetic: eleven
    // characters are 88 pixels.
    ConstRCPtr<VX::LMeasurementRenderer> GetRenderer() override { return renderer; }
    // Fixed values keep the expected rectangles independent of the fonts set up on the machine.
    void GetSystemFont(VX::String& face, float& size, std::int32_t& style) override
    {
        face = W("Placement Test Face");
        size = 9.0f;
        style = 0;
    }
    VX::Rect GetWorkArea() override { return {0, 0, 1600, 900}; }

    RCPtr<VX::Testing::LRecordingRenderer> renderer = VX::Testing::LRecordingRenderer::Create();
};

// A size rule without XSizeAbs or YSizeAbs keeps the descriptor's default of 16 or 40, so the
// rules that reach to an edge say 0. "panel" has a frame: its client part starts at (5, 6) and leaves 7 on the right and 8 at the
// bottom, so a 300 x 200 panel has the client area (5, 6, 288, 186).
const char* const Skin = R"(<R><Application Name="Product">
<Colorizers><Colorizer Name="Grey" ColorType="SolidFill" Color="0xFF808080"/></Colorizers>
<Parts><Part Name="Fill" Width="4" Height="4" ResizeType="Stretch" ColorizerName="Grey"/></Parts>
<Looks>
  <Look Name="Framed"><ClientPart Name="Fill" OffsetLeft="5" OffsetTop="6" OffsetRight="-7" OffsetBottom="-8"/></Look>
  <Look Name="Text">
    <TextProperties TextLeftRel="0" TextLeftAbs="2" TextRightRel="1" TextRightAbs="-2" TextHAlign="0"
                    TextTopRel="0" TextTopAbs="0" TextBottomRel="1" TextBottomAbs="0" TextVAlign="0"
                    TextForegroundPart="Fill"/>
  </Look>
  <Look Name="HalfText">
    <TextProperties TextLeftRel="0.25" TextLeftAbs="0" TextRightRel="0.75" TextRightAbs="0" TextHAlign="0"
                    TextTopRel="0" TextTopAbs="0" TextBottomRel="1" TextBottomAbs="0" TextVAlign="0"
                    TextForegroundPart="Fill"/>
  </Look>
  <Look Name="FixedText">
    <TextProperties TextLeftRel="0" TextLeftAbs="0" TextRightRel="0" TextRightAbs="40" TextHAlign="0"
                    TextTopRel="0" TextTopAbs="0" TextBottomRel="1" TextBottomAbs="0" TextVAlign="0"
                    TextForegroundPart="Fill"/>
  </Look>
  <Look Name="Inset">
    <TextProperties TextLeftRel="0" TextLeftAbs="10" TextRightRel="1" TextRightAbs="-10" TextHAlign="0"
                    TextTopRel="0" TextTopAbs="0" TextBottomRel="1" TextBottomAbs="0" TextVAlign="0"
                    TextForegroundPart="Fill"/>
  </Look>
</Looks>
<LookLists>
  <LookList Name="Framed" NumLooks="1"><Look Name="Framed" Index="0"/></LookList>
  <LookList Name="Text" NumLooks="1"><Look Name="Text" Index="0"/></LookList>
  <LookList Name="HalfText" NumLooks="1"><Look Name="HalfText" Index="0"/></LookList>
  <LookList Name="FixedText" NumLooks="1"><Look Name="FixedText" Index="0"/></LookList>
  <LookList Name="Inset" NumLooks="1"><Look Name="Inset" Index="0"/></LookList>
</LookLists>
<Skins><Skin Name="Only">
<SubControl Class="Test.Control" Name="root" XSizeToControl="Active Window" XSizeRel="1" XSizeAbs="0"
            YSizeToControl="Active Window" YSizeRel="1" YSizeAbs="0">
 <SubControl Class="Test.Control" Name="panel" XPositionAbs="10" YPositionAbs="20" XSizeAbs="300" YSizeAbs="200">
  <Skin Name="panel" LookList="Framed"/>
  <SubControl Class="Test.Control" Name="abs" XPositionAbs="3" YPositionAbs="4" XSizeAbs="50" YSizeAbs="20"/>
  <SubControl Class="Test.Control" Name="plain"/>
  <SubControl Class="Test.Control" Name="edge" XPositionToControl="Parent" YPositionToControl="Parent"
              XSizeToControl="Parent" XSizeRel="1" XSizeAbs="0" YSizeAbs="6"/>
  <SubControl Class="Test.Control" Name="centred" XPositionToControl="Parent" XPositionRel="0.5"
              XPlacementAnchor="0.5" XSizeAbs="100" YSizeAbs="10"/>
  <SubControl Class="Test.Control" Name="span" XSizeToControl="Client" XSizeRel="1" XSizeAbs="-10"
              YPositionAbs="50" YSizeAbs="10"/>
  <SubControl Class="Test.Control" Name="right" XPositionToControl="Client" XPositionRel="1" XPositionAbs="-4"
              XPlacementAnchor="1" XSizeAbs="30" YSizeAbs="10"/>
  <SubControl Class="Test.Control" Name="fractions" XPositionRel="0.3" XSizeToControl="Client" XSizeRel="0.9"
              XSizeAbs="0" YPositionToControl="Parent" YSizeToControl="Parent" YSizeRel="1" YSizeAbs="0"/>
  <SubControl Class="Test.Control" Name="below" XPositionToControl="abs" YPositionToControl="abs"
              YPositionRel="1" YPositionAbs="2" XSizeToControl="abs" XSizeRel="1" XSizeAbs="0" YSizeAbs="10"/>
  <SubControl Class="Test.Control" Name="beside" XPositionToControl="abs" XPositionRel="1" XPositionAbs="20"
              XPlacementAnchor="0.5" XSizeToControl="abs" XSizeRel="1" XSizeAbs="60" YPositionAbs="100"
              YSizeAbs="10"/>
  <SubControl Class="Test.Control" Name="lost" XPositionToControl="nobody" XPositionAbs="7"
              XSizeToControl="nobody" XSizeRel="1" XSizeAbs="5" YSizeAbs="10"/>
  <SubControl Class="Test.Control" Name="docked" YIsDocked="True" YPositionAbs="30" XSizeAbs="20" YSizeAbs="5"/>
  <SubControl Class="Test.Control" Name="atLeast" XPositionAbs="100" XPlacementAnchor="0.5" XSizeAbs="10"
              XMinSizeAbs="30" YPositionAbs="120" YSizeAbs="10"/>
  <SubControl Class="Test.Control" Name="atMost" XPositionToControl="Client" XPositionRel="1"
              XPlacementAnchor="1" XSizeToControl="Client" XSizeRel="0" XSizeAbs="0" XMaxSizeAbs="120"
              YPositionAbs="140" YSizeAbs="10"/>
  <SubControl Class="Test.Control" Name="label" TextOverflowXType="Expand" XMinSizeAbs="20"
              YPositionAbs="160" YSizeAbs="16"><Skin Name="label" LookList="Text"/></SubControl>
  <SubControl Class="Test.Control" Name="short" TextOverflowXType="Expand" XMinSizeAbs="20" XSizeAbs="50"
              YSizeAbs="16"><Skin Name="short" LookList="Text"/></SubControl>
  <SubControl Class="Test.Control" Name="halfText" TextOverflowXType="Expand" YSizeAbs="16">
   <Skin Name="halfText" LookList="HalfText"/></SubControl>
  <SubControl Class="Test.Control" Name="fixedText" TextOverflowXType="Expand" YSizeAbs="16">
   <Skin Name="fixedText" LookList="FixedText"/></SubControl>
  <SubControl Class="Test.Control" Name="tall" TextOverflowXType="Wrap" TextOverflowYType="Expand"
              XSizeAbs="100" YSizeAbs="10"><Skin Name="tall" LookList="Inset"/></SubControl>
  <SubControl Class="Test.Control" Name="box" XPositionAbs="150" YPositionAbs="100" XSizeAbs="0" YSizeAbs="0"
              XMinSizeToControl="Children" XMinSizeRel="1" YMinSizeToControl="Children" YMinSizeRel="1">
   <Skin Name="box" LookList="Framed"/>
   <SubControl Class="Test.Control" Name="c1" XSizeAbs="40" YSizeAbs="10"/>
   <SubControl Class="Test.Control" Name="c2" XPositionAbs="30" YPositionAbs="25" XSizeAbs="20" YSizeAbs="15"/>
   <SubControl Class="Test.Control" Name="free" ClipToParent="False" XPositionAbs="100" YPositionAbs="100"
               XSizeAbs="10" YSizeAbs="10"/>
  </SubControl>
  <SubControl Class="Test.Control" Name="pair" XSizeAbs="0" XMinSizeToControl="p2" XMinSizeRel="1"
              YPositionAbs="170" YSizeAbs="10">
   <SubControl Class="Test.Control" Name="p1" XSizeAbs="100" YSizeAbs="10"/>
   <SubControl Class="Test.Control" Name="p2" XSizeAbs="30" YSizeAbs="10"/>
  </SubControl>
  <SubControl Class="Test.Control" Name="ghost" XSizeAbs="5" XMinSizeToControl="nobody" XMinSizeRel="1"
              XMaxSizeToControl="nobody" YSizeAbs="10"/>
  <SubControl Class="Test.Control" Name="shrink" XPositionAbs="100" XPlacementAnchor="0.5" XSizeAbs="200"
              XMaxSizeToControl="Children" XMaxSizeRel="1" YPositionAbs="150" YSizeAbs="30">
   <SubControl Class="Test.Control" Name="d1" XSizeAbs="50" YSizeAbs="10"/>
  </SubControl>
 </SubControl>
</SubControl>
</Skin></Skins></Application></R>)";

// A table ID joins a control's class and name with a bar, matching Class and Name in the skin. At
// 8 pixels a character, "Hello world" needs 88 pixels and "Hi" needs 16; the expected widths below
// rest on these.
const char* const Strings = R"(<Root>
<StringTable ID="Test.Control|label"><String ID="LABEL"><Locale LCID="0x0409">Hello world</Locale></String></StringTable>
<StringTable ID="Test.Control|short"><String ID="LABEL"><Locale LCID="0x0409">Hi</Locale></String></StringTable>
<StringTable ID="Test.Control|halfText"><String ID="LABEL"><Locale LCID="0x0409">Hello world</Locale></String></StringTable>
<StringTable ID="Test.Control|fixedText"><String ID="LABEL"><Locale LCID="0x0409">Hello world</Locale></String></StringTable>
<StringTable ID="Test.Control|tall"><String ID="LABEL"><Locale LCID="0x0409">aaaa bbbb cc</Locale></String></StringTable>
</Root>)";

// The default stream format prints whole doubles without a decimal point, so the result compares
// directly with strings such as "(10,20,300,200)", while a stray fraction would show up as a
// mismatch.
std::string Text(const RectT<double>& r)
{
    std::ostringstream text;
    text << "(" << r.x << "," << r.y << "," << r.width << "," << r.height << ")";
    return text.str();
}

// Loads the skin and strings above, creates "root" with its whole subtree and hosts it in a root
// window. Tests then name controls by path and compare their rectangles as text.
class Layout : public FactoryFixture
{
protected:
    void SetUp() override
    {
        FactoryFixture::SetUp();
        Load(Skin, Strings);
        root = Create("root");
        ASSERT_TRUE(root);
        // A top-level control has nothing to be placed against until it has a window.
        ASSERT_EQ(root->GetSize(), VX::PointT<double>());
        // Hosting gives the root a frame to be placed against, the window's 1024 x 768; the layout
        // pass then places the tree from there.
        window->SetRootControl(root);
        root->UpdateLayout();
    }
    void TearDown() override
    {
        // The window lets go of the root first, then the fixture does, so the tree is released
        // before the base fixture takes down what created it.
        window->SetRootControl(nullptr);
        root = nullptr;
        FactoryFixture::TearDown();
    }

    // "panel/box/c2"
    RCPtr<LControl> Find(const std::string& path) const
    {
        RCPtr<LControl> control = root;
        std::istringstream parts(path);
        std::string name;
        while (control && std::getline(parts, name, '/'))
            control = control->FindChildControl(W(name));
        return control;
    }
    std::string Bounds(const std::string& path) const
    {
        // A wrong path gives "missing" instead of a crash, so the comparison fails with a readable
        // message.
        const RCPtr<LControl> control = Find(path);
        if (!control)
            return "missing";
        // In the parent's client coordinates, where the rules place a control.
        const VX::PointT<double>& position = control->GetPosition();
        const VX::PointT<double>& size = control->GetSize();
        return Text(VX::RectT<double>(position.x, position.y, size.x, size.y));
    }

    // Declaration order counts here: the services must exist before the scope installs them and
    // before the window takes their renderer, and they are destroyed after both.
    PlacementServices services;
    VX::AppServices::ScopedServices scope{services};
    RCPtr<VX::LRootWindow> window = VX::LRootWindow::Create(services.renderer, nullptr);
    RCPtr<RecordingControl> root;
};

// Each rule is checked on the 300 x 200 panel, whose client area is 288 x 186 and starts at (5,
// 6). Positions are in client coordinates, so the panel's own top left corner is (-5, -6) and its
// middle on X is 150 - 5 = 145; "centred", 100 wide, therefore starts at 95.
TEST_F(Layout, rectangles_match_the_rules_worked_out_by_hand)
{
    // The reason is printed with the path on failure, which tells which rule broke without looking
    // up the skin.
    struct Case
    {
        const char* path;
        const char* bounds;
        const char* why;
    };
    // A size relative to a frame names a far edge, not a length. "fractions" starts at 0.3 * 288 =
    // 86.4, rounded to 86, and ends at 259.2, rounded to 259, so it is 173 wide. "beside" has its
    // anchor at 3 + 50 + 20 = 73 and its edge at 3 + 50 + 60 = 113; with the anchor in the middle,
    // those 40 pixels are half the width, giving 80 from 33. "lost" starts at 7 but its edge is at
    // 5, so nothing is left.
    const Case cases[] = {
        {"", "(0,0,1024,768)", "the root fills the window"},
        {"panel", "(10,20,300,200)", "absolute position and size"},
        {"panel/abs", "(3,4,50,20)", "absolute, in the parent's client coordinates"},
        {"panel/plain", "(0,0,16,40)", "no placement: the descriptor's defaults"},
        {"panel/edge", "(-5,-6,300,6)", "the parent's frame starts before its client area"},
        {"panel/centred", "(95,0,100,10)", "centred on the middle of the parent's full width"},
        {"panel/span", "(0,50,278,10)", "the client width less 10"},
        {"panel/right", "(254,0,30,10)", "right edge 4 inside the client area"},
        {"panel/fractions", "(86,-6,173,200)", "relative position and far edge rounded, full parent height"},
        {"panel/below", "(3,26,50,10)", "under a sibling, 2 apart, as wide as it"},
        {"panel/beside", "(33,100,80,10)", "centred between two points on a sibling"},
        {"panel/lost", "(7,0,0,10)", "a missing sibling is an empty frame at 0"},
        {"panel/docked", "(0,30,20,5)", "docked, not scrolled"},
        {"panel/atLeast", "(85,120,30,10)", "grown to its minimum about its centre"},
        {"panel/atMost", "(168,140,120,10)", "cut to its maximum, right edge kept"},
        {"panel/label", "(0,160,92,16)", "grown until its text area holds the text"},
        {"panel/short", "(0,0,50,16)", "a text that fits leaves the size alone"},
        {"panel/halfText", "(0,0,176,16)", "the text area grows by half what the control does"},
        {"panel/fixedText", "(0,0,16,16)", "a text area that does not grow gives no growth"},
        {"panel/tall", "(0,0,100,32)", "two lines wrapped at the text area's 80 pixels"},
        {"panel/box", "(150,100,62,54)", "its children's far edges plus its frame"},
        {"panel/box/c2", "(30,25,20,15)", "nested"},
        {"panel/box/free", "(100,100,10,10)", "unclipped: not part of the extent"},
        {"panel/pair", "(0,170,30,10)", "as wide as one named child"},
        {"panel/ghost", "(0,0,5,10)", "limits naming no child are ignored"},
        {"panel/shrink", "(75,150,50,30)", "cut to its child's width about its centre"},
    };
    // Text growth divides the need by the share the text area gains. "label" needs 88 plus insets
    // of 2 and 2, so 92; "halfText" gains only half a pixel per pixel and needs 176. "tall" has 80
    // pixels for text: "aaaa bbbb" takes 72, "cc" wraps, and two lines make 32. "box" adds its
    // frame to the far edges of c2: 50 + 5 + 7 = 62 and 40 + 6 + 8 = 54.
    for (const Case& c : cases)
        EXPECT_EQ(Bounds(c.path), c.bounds) << c.path << ": " << c.why;
}

// No child is laid out by hand here: the setters on the panel and on "abs" have to carry the
// change to the controls whose rules depend on them.
TEST_F(Layout, a_resize_reaches_children_and_a_move_reaches_later_siblings)
{
    const RCPtr<LControl> panel = Find("panel");
    VX::AxisSize width;
    VX::AxisSize height;
    width.Absolute = 400.0;
    height.Absolute = 300.0;
    // The current position rules are passed back unchanged, so only the size differs and the panel
    // stays at (10, 20).
    panel->SetPlacement(panel->GetLayout()->Position[0], width, panel->GetLayout()->Position[1], height);
    // client area (5, 6, 388, 286)
    EXPECT_EQ(Bounds("panel/span"), "(0,50,378,10)");
    EXPECT_EQ(Bounds("panel/right"), "(354,0,30,10)");
    EXPECT_EQ(Bounds("panel/centred"), "(145,0,100,10)");
    // Worked on the new client width: 0.3 * 388 = 116.4 becomes 116, 0.9 * 388 = 349.2 becomes
    // 349, and the difference is 233.
    EXPECT_EQ(Bounds("panel/fractions"), "(116,-6,233,300)");
    EXPECT_EQ(Bounds("panel/atMost"), "(268,140,120,10)");
    EXPECT_EQ(Bounds("panel/edge"), "(-5,-6,400,6)");

    const RCPtr<LControl> abs = Find("panel/abs");
    VX::AxisPosition x = abs->GetLayout()->Position[0];
    x.Absolute = 13.0;
    // Moving "abs" by 10 shifts both the start and the far edge of the siblings tied to it, so
    // "below" and "beside" move by 10 and keep their widths.
    abs->SetPositionSpec(0, x, abs->GetLayout()->Size[0]);
    EXPECT_EQ(Bounds("panel/abs"), "(13,4,50,20)");
    EXPECT_EQ(Bounds("panel/below"), "(13,26,50,10)");
    EXPECT_EQ(Bounds("panel/beside"), "(43,100,80,10)");

    // the window itself: the root follows it and takes the panel along unchanged
    window->SetWindowRect({0, 0, 640, 480});
    // The root is tied to the window's size and follows it; the panel has absolute rules, so it
    // keeps the 400 x 300 set above.
    window->HandleResize({640, 480});
    EXPECT_EQ(Bounds(""), "(0,0,640,480)");
    EXPECT_EQ(Bounds("panel"), "(10,20,400,300)");
}

// A rule finds its sibling by name at layout time. The test swaps the owner of the name "abs" in
// several ways and checks where "below" ends up each time.
TEST_F(Layout, a_rule_naming_a_sibling_follows_whichever_child_has_the_name_now)
{
    const RCPtr<LControl> panel = Find("panel");
    const RCPtr<LControl> abs = Find("panel/abs");
    const RCPtr<LControl> below = Find("panel/below");
    // Lays out just the one control before reading it, so every check shows the sibling as it is
    // at that moment.
    const auto placeBelow = [&] {
        below->UpdateLayout();
        return Bounds("panel/below");
    };
    ASSERT_EQ(placeBelow(), "(3,26,50,10)");

    // Renamed without the rules following: nobody has the name any more.
    ASSERT_EQ(panel->GetChildren().Rename(abs, W("other")), S_OK);
    // With nobody to refer to, the sibling's frame is empty at 0: only the 2 pixel gap is left on
    // Y, and the width is 0.
    EXPECT_EQ(placeBelow(), "(0,2,0,10)");

    // A newcomer takes the name, at the end of the list.
    const RCPtr<LControl> newcomer(new RecordingControl(nullptr, W("abs")));
    ASSERT_EQ(newcomer->SetParent(panel), S_OK);
    // A control made directly has no layout rules of its own, so its bounds are set by hand.
    // "below" then starts at x 40 and y 60 + 8 + 2 = 70 and is 20 wide.
    newcomer->SetBounds({40.0, 60.0}, {20.0, 8.0});
    EXPECT_EQ(placeBelow(), "(40,70,20,10)");

    // It leaves and the first one gets its name back.
    ASSERT_EQ(newcomer->SetParent(nullptr), S_OK);
    EXPECT_EQ(placeBelow(), "(0,2,0,10)");
    ASSERT_EQ(panel->GetChildren().Rename(abs, W("abs")), S_OK);
    EXPECT_EQ(placeBelow(), "(3,26,50,10)");

    // Renamed with the rules following, then moved to the end of the list.
    ASSERT_EQ(panel->RenameChild(abs, W("moved")), S_OK);
    EXPECT_EQ(placeBelow(), "(3,26,50,10)");
    // The rule now says "moved", so taking that child out leaves it without a target again, and
    // putting it back restores the old place even though the child is now last in the list.
    ASSERT_EQ(abs->SetParent(nullptr), S_OK);
    EXPECT_EQ(placeBelow(), "(0,2,0,10)");
    ASSERT_EQ(abs->SetParent(panel), S_OK);
    EXPECT_EQ(placeBelow(), "(3,26,50,10)");

    // A rule naming nobody finds a child that comes with that name.
    const RCPtr<LControl> nobody(new RecordingControl(nullptr, W("nobody")));
    ASSERT_EQ(nobody->SetParent(panel), S_OK);
    nobody->SetBounds({11.0, 0.0}, {4.0, 4.0});
    Find("panel/lost")->UpdateLayout();
    // Both edges now count from the new sibling: the start is 11 + 7 = 18, the far edge 11 + 4 + 5
    // = 20, and the width 2.
    EXPECT_EQ(Bounds("panel/lost"), "(18,0,2,10)");
}

// Bounds are in content coordinates, which scrolling shifts on screen. A docked control must move
// by the offset to appear still, 30 + 40 = 70, while "abs" keeps its numbers and scrolls away with
// the content.
TEST_F(Layout, a_docked_child_keeps_its_place_while_the_parent_scrolls)
{
    const RCPtr<LControl> panel = Find("panel");
    panel->SetScrollOffset({0.0, 40.0});
    // content coordinates: the docked child moved with the offset, so it shows where it was
    EXPECT_EQ(Bounds("panel/docked"), "(0,70,20,5)");
    EXPECT_EQ(Bounds("panel/abs"), "(3,4,50,20)");
    panel->SetScrollOffset({0.0, 0.0});
    EXPECT_EQ(Bounds("panel/docked"), "(0,30,20,5)");
}

TEST_F(Layout, a_new_text_resizes_a_control_that_sizes_to_it_up_to_its_maximum)
{
    const RCPtr<LControl> label = Find("panel/label");
    // This reference is read again after later SetText calls, so the test relies on the look
    // keeping the same text object.
    VX::LFontText& text = *label->GetLook(0)->GetFontText();

    label->SetText(W("Hi"));
    EXPECT_EQ(Bounds("panel/label"), "(0,160,20,16)") << "the minimum: the text needs only 20";
    label->SetText(W("A much longer text"));
    // Eighteen characters need 144 pixels, and the insets of 2 on each side make 148.
    EXPECT_EQ(Bounds("panel/label"), "(0,160,148,16)");

    VX::SizeLimit minimum;
    VX::SizeLimit maximum;
    // The present limits are read first so that setting the maximum does not lose the minimum of
    // 20.
    ASSERT_EQ(label->GetLayout()->GetSizeLimits(0, minimum, maximum), S_OK);
    maximum.Absolute = 60.0;
    label->SetSizeLimits(0, minimum, maximum);
    EXPECT_EQ(Bounds("panel/label"), "(0,160,60,16)");
    EXPECT_TRUE(text.GetWrap()) << "a text stopped by the maximum wraps";

    label->SetText(W("Hi"));
    EXPECT_EQ(Bounds("panel/label"), "(0,160,20,16)");
    // Wrapping has to be switched off again once the text fits below the maximum; otherwise a
    // short text would keep the state of the long one.
    EXPECT_FALSE(text.GetWrap());
}

// The size rule and the minimum are made to disagree on both axes, so a preferred size that still
// used the size rules would show: 288 against 92 on X, and 16 against 12 on Y.
TEST_F(Layout, preferred_size_is_what_the_minimum_rules_alone_give)
{
    const RCPtr<LControl> label = Find("panel/label");
    VX::AxisSize width;
    width.Kind = 1; // the client width
    width.Relative = 1.0f;
    label->SetPositionSpec(0, label->GetLayout()->Position[0], width);
    VX::SizeLimit minimum;
    VX::SizeLimit maximum;
    minimum.Absolute = 12.0;
    label->SetSizeLimits(1, minimum, maximum);
    ASSERT_EQ(Bounds("panel/label"), "(0,160,288,16)");

    VX::PointT<double> preferred;
    // The text is part of what is needed: 88 + 4 = 92 wins over the minimum of 20. On Y the
    // minimum of 12 stands alone.
    label->GetPreferredSize(preferred);
    EXPECT_EQ(preferred, VX::PointT<double>(92.0, 12.0));
    EXPECT_EQ(Bounds("panel/label"), "(0,160,288,16)") << "the rules are back afterwards";
    EXPECT_EQ(label->GetLayout()->Size[0].Kind, 1);

    VX::PointT<double> most;
    Find("panel/atMost")->GetMaxSize(most);
    // The axis without a maximum reports 0.
    EXPECT_EQ(most, VX::PointT<double>(120.0, 0.0));
}

// The arguments are the first and last child index, both included, and the axis, 0 for X and 1 for
// Y. The far edge reached by those children is widened by the frame on both sides.
TEST_F(Layout, children_extent_counts_the_range_asked_for)
{
    const RCPtr<LControl> box = Find("panel/box"); // client part at (5, 6), 7 right and 8 below
    EXPECT_EQ(box->GetChildrenExtent(0, 2, 0), 62.0) << "c2 ends at 50; the unclipped child is left out";
    // The unclipped child ends at 110, and 5 + 7 of frame make 122. It is skipped in a wider range
    // but counts when it is the only child asked for.
    EXPECT_EQ(box->GetChildrenExtent(2, 2, 0), 122.0) << "asked for alone it counts";
    EXPECT_EQ(box->GetChildrenExtent(0, 0, 1), 10.0 + 6 + 8);
    // A negative start or a range that runs backwards gives 0, without the frame added.
    EXPECT_EQ(box->GetChildrenExtent(-1, 2, 0), 0.0);
    EXPECT_EQ(box->GetChildrenExtent(2, 1, 0), 0.0);

    // a scrolled box measures what shows; nothing showing is no extent, not a frame
    box->SetScrollOffset({40.0, 0.0});
    // Scrolled by 40, c1 ends at 0 and c2 at 10, so 10 + 12 = 22 remain. At 60 even c2 ends before
    // 0, and then the frame is left out as well.
    EXPECT_EQ(box->GetChildrenExtent(0, 1, 0), 10.0 + 5 + 7);
    box->SetScrollOffset({60.0, 0.0});
    EXPECT_EQ(box->GetChildrenExtent(0, 1, 0), 0.0);
}

// The rectangle builds up from one call to the next, so each expectation includes the children
// added before it. It starts empty at the origin, which stays part of it: "abs" at (3, 4) gives
// (0,0,53,24) and not a rectangle starting at (3, 4).
TEST_F(Layout, a_child_frame_union_skips_docked_axes)
{
    RectT<double> bounds;
    const RCPtr<LControl> panel = Find("panel");
    panel->UnionChildFrame(*Find("panel/abs"), bounds);
    EXPECT_EQ(Text(bounds), "(0,0,53,24)");
    panel->UnionChildFrame(*Find("panel/docked"), bounds);
    EXPECT_EQ(Text(bounds), "(0,0,53,24)") << "docked on Y, and within on X";
    panel->UnionChildFrame(*Find("panel/atMost"), bounds);
    // The far edges of "atMost" are 168 + 120 = 288 and 140 + 10 = 150, and both lie beyond what
    // was collected so far.
    EXPECT_EQ(Text(bounds), "(0,0,288,150)");
}

// Three answers are told apart: S_OK when the bounds changed, 1 when the layout ran but gave the
// same bounds, and E_FAIL when there was nothing to lay out against.
TEST_F(Layout, update_answers_whether_the_bounds_changed)
{
    const RCPtr<LControl> panel = Find("panel");
    EXPECT_EQ(panel->UpdateLayout(), 1);
    VX::AxisSize width;
    width.Absolute = 301.0;
    // Written straight into the layout record, past the setters that would lay out at once, so the
    // old width must still show until UpdateLayout runs.
    panel->GetLayout()->Size[0] = width; // takes effect at the next layout
    EXPECT_EQ(Bounds("panel"), "(10,20,300,200)");
    EXPECT_EQ(panel->UpdateLayout(), S_OK);
    EXPECT_EQ(Bounds("panel"), "(10,20,301,200)");

    const RCPtr<LControl> bare(new RecordingControl(nullptr, W("bare")));
    EXPECT_EQ(bare->UpdateLayout(), E_FAIL) << "no layout record";
    window->SetRootControl(nullptr);
    // Recognisable bounds are set after the control has left its window; that they are unchanged
    // afterwards shows that a failed layout writes nothing.
    root->SetBounds({1.0, 2.0}, {3.0, 4.0});
    EXPECT_EQ(root->UpdateLayout(), E_FAIL) << "a top-level control without a window";
    EXPECT_EQ(Bounds(""), "(1,2,3,4)");
}

TEST_F(Layout, a_top_level_control_without_a_window_of_its_own_is_placed_against_the_active_one)
{
    RootWindowTest::FakeApplication application;
    // Installed after the fake application is built and so removed before it is destroyed; the
    // scope keeps the change inside this test.
    VX::RootWindowApplication::Scoped installed(application);
    const RCPtr<VX::LRootWindow> active = VX::LRootWindow::Create(services.renderer, nullptr);
    active->SetWindowRect({0, 0, 640, 480});
    application.activeWindow = active;

    // Laid out while it is made, before any window is its own.
    const RCPtr<RecordingControl> made = Create("root");
    ASSERT_TRUE(made);
    // Creation already runs a layout, and with no window of its own yet the control takes the
    // active window's 640 x 480.
    EXPECT_EQ(made->GetSize(), VX::PointT<double>(640.0, 480.0));

    window->SetRootControl(nullptr);
    // The fixture's root was 1024 x 768 in its own window. Once detached, the same rules resolve
    // against the active window, and the changed bounds give S_OK.
    EXPECT_EQ(root->UpdateLayout(), S_OK);
    EXPECT_EQ(Bounds(""), "(0,0,640,480)");
    window->SetRootControl(root);
    EXPECT_EQ(Bounds(""), "(0,0,1024,768)") << "its own window comes first";

    window->SetRootControl(nullptr);
    application.activeWindow = nullptr;
    EXPECT_EQ(root->UpdateLayout(), E_FAIL) << "no window active either";
    // With neither window to use, the last good bounds stay.
    EXPECT_EQ(Bounds(""), "(0,0,1024,768)");
}

// Calls the frame calculation directly with no parent, so no window or control tree is needed.
// Only the X axis is filled in; Y keeps the descriptor's defaults and must come out as 0 and 40 in
// every case.
TEST(LayoutFrame, top_level_controls_are_placed_against_screen_window_and_pointer)
{
    // The screen rectangle is given in client coordinates, which is why its origin is negative:
    // the screen's left edge lies 100 pixels left of the client area.
    const RectT<double> screen(-100.0, -50.0, 1600.0, 900.0); // client origin at (100, 50) on screen
    const VX::PointT<double> window(800.0, 600.0);
    const VX::PointT<double> pointer(33.0, 44.0);
    struct Case
    {
        VX::AxisPosition position;
        VX::AxisSize size;
        double origin;
        double length;
        const char* why;
    };
    // In the cases below, a position kind of 0 refers to the screen, 1 to the window and 2 to the
    // pointer. The anchor says which fraction of the control's own length lies before that point.
    auto at = [](std::int32_t kind, float rel, double abs, float anchor, const char* control = "") {
        VX::AxisPosition p;
        p.Kind = kind;
        p.Relative = rel;
        p.Absolute = abs;
        p.Anchor = anchor;
        p.Control = W(control);
        return p;
    };
    // Kinds 0 and 1 give a far edge on the screen or the window, while kind 2 is a length of its
    // own.
    auto size = [](std::int32_t kind, float rel, double abs) {
        VX::AxisSize s;
        s.Kind = kind;
        s.Relative = rel;
        s.Absolute = abs;
        return s;
    };
    // The screen's middle is -100 + 800 = 700, and half of 200 lies before it, so the first case
    // starts at 600. In the fourth the anchor is the window's right edge at 800 and the size
    // reaches back to the screen's left edge at -100, which makes 900. In the last the far edge is
    // 7 past an anchor in the middle, so the full length is 14 and starts at -7.
    const Case cases[] = {
        {at(0, 0.5f, 0.0, 0.5f), size(2, 0.0f, 200.0), 600.0, 200.0, "centred on the screen"},
        {at(1, 0.0f, 0.0, 0.0f), size(1, 1.0f, 0.0), 0.0, 800.0, "fills the window"},
        {at(2, 0.0f, 5.0, 0.0f, "anything"), size(2, 0.0f, 30.0), 38.0, 30.0, "beside the pointer"},
        {at(1, 1.0f, 0.0, 1.0f), size(0, 0.0f, 0.0), -100.0, 900.0, "from the screen's edge to the window's right"},
        {at(1, 0.0f, 10.0, 1.5f), size(1, 1.0f, 0.0), 10.0, 0.0, "an anchor past 1 gives no far-edge size"},
        {at(1, 0.0f, 0.0, 0.0f), size(2, 0.0f, -5.0), 0.0, 0.0, "a negative own size is none"},
        {at(1, 0.0f, 0.0, 0.5f), size(1, 0.0f, 7.0), -7.0, 14.0, "half of the size lies before the anchor"},
    };
    for (const Case& c : cases)
    {
        // A fresh descriptor for each case keeps rules from one case out of the next.
        VX::LLayoutDescriptor layout;
        layout.Position[0] = c.position;
        layout.Size[0] = c.size;
        RectT<double> frame;
        LControl::CalculateFrame(layout, nullptr, screen, window, pointer, frame);
        EXPECT_EQ(frame.x, c.origin) << c.why;
        EXPECT_EQ(frame.width, c.length) << c.why;
        EXPECT_EQ(frame.y, 0.0) << c.why;
        EXPECT_EQ(frame.height, 40.0) << c.why << ": the default height";
    }
}

// Out-of-range values must end at the nearest limit, because converting such a double to an
// integer directly is undefined in C++.
TEST(LayoutMath, ceiling_and_float_clamp_saturate)
{
    using VX::detail::CeilToInteger;
    const double nan = std::numeric_limits<double>::quiet_NaN();

    EXPECT_EQ(CeilToInteger(2.1), 3);
    // Rounding goes towards positive infinity and not away from zero, so -2.9 gives -2.
    EXPECT_EQ(CeilToInteger(-2.9), -2);
    EXPECT_EQ(CeilToInteger(1e20), INT32_MAX);
    EXPECT_EQ(CeilToInteger(-1e20), INT32_MIN);
    // A NaN compares false with any bound, so a plain range check would let it through; its result
    // is pinned to the lower limit.
    EXPECT_EQ(CeilToInteger(nan), INT32_MIN);
    // The limit is a power of two that a float holds exactly, so comparing for equality is
    // reliable here.
    EXPECT_EQ(VX::ClampToFloatCoordinate(1e9), 8388608.0f);
    EXPECT_EQ(VX::ClampToFloatCoordinate(-1e9), -8388608.0f);
}

} // namespace
