// The splitters dragged through the window: the anchor follows the bar within its own preferred
// and maximum sizes and those of the siblings tied to the bar, a bar without an anchor moves
// alone, a window resize brings the bar back into its range, and the bar shows its cursor and
// its looks.

#include "SkinnedControlFixture.h"

#include "framework/controls/Splitter.h"

namespace
{

using namespace SkinnedTest;
using VX::LControl;
using VX::LSplitterBase;
using VX::RCPtr;

// "split" is the window's height less 100: 200 at first. "top" (the anchor, 120 high) over the
// 6-pixel bar over "bottom", which fills the rest and would like 40. "sideways" holds a vertical bar at x 100
// that names no sibling: "right" follows it, "left" ends at it.
const std::string Skin = SkinDocument(R"(<Skin Name="Split">
<SubControl Class="Test.Control" Name="root" XSizeToControl="Active Window" XSizeRel="1" XSizeAbs="0"
            YSizeToControl="Active Window" YSizeRel="1" YSizeAbs="0">)" VX_BACK R"(
 <SubControl Class="Framework.Panel" Name="split" XSizeAbs="300" YSizeToControl="Parent" YSizeRel="1" YSizeAbs="-100">)"
                                      VX_BACK R"(
  <SubControl Class="Test.Control" Name="top" XSizeAbs="300" YSizeAbs="120" YMinSizeAbs="50">
   <Skin Name="t" LookList="GreyLooks"/></SubControl>
  <SubControl Class="Framework.SplitterH" Name="bar" YPositionToControl="top" YPositionRel="1" XSizeAbs="300" YSizeAbs="6">
   <Skin Name="s" LookList="SplitLooks"/></SubControl>
  <SubControl Class="Test.Pane" Name="bottom" YPositionToControl="bar" YPositionRel="1" XSizeAbs="300"
              YSizeToControl="Parent" YSizeRel="1" YSizeAbs="0">
   <Skin Name="b" LookList="GreenLooks"/></SubControl>
 </SubControl>
 <SubControl Class="Framework.Panel" Name="sideways" YPositionAbs="210" XSizeAbs="300" YSizeAbs="80">)" VX_BACK R"(
  <SubControl Class="Framework.SplitterV" Name="free" XPositionAbs="100" XSizeAbs="4" YSizeAbs="80">
   <Skin Name="s" LookList="SplitLooks"/></SubControl>
  <SubControl Class="Test.Control" Name="right" XPositionToControl="free" XPositionRel="1" XSizeToControl="Parent"
              XSizeRel="1" XSizeAbs="0" XMinSizeAbs="150" YSizeAbs="80"><Skin Name="r" LookList="GreenLooks"/></SubControl>
  <SubControl Class="Test.Control" Name="left" XSizeToControl="free" XSizeRel="0" XSizeAbs="0" XMinSizeAbs="30"
              XMaxSizeAbs="120" YSizeAbs="80"><Skin Name="l" LookList="GreyLooks"/></SubControl>
 </SubControl>
</SubControl></Skin>)");

// A pane whose content would like a height the layout does not enforce.
class Pane : public ControlTest::RecordingControl
{
public:
    using RecordingControl::RecordingControl;
    void GetPreferredSize(VX::PointT<double>& size) override { size = VX::PointT<double>(mSize.x, preferredHeight); }

    double preferredHeight = 40.0;
};

class SplitterTest : public SkinnedFixture
{
protected:
    void SetUp() override
    {
        SkinnedFixture::SetUp();
        m_factory->RegisterControlCreateFunction(L"Test.Pane", &VX::CreateControlOf<Pane>);
        LoadWith(Skin, "<Root/>", "<Root/>");
        Open("root");
        bar = Find<LSplitterBase>("split/bar");
        free = Find<LSplitterBase>("sideways/free");
        ASSERT_TRUE(bar && free);
        ASSERT_EQ(Find("split")->GetSize().y, 200.0);
    }
    void TearDown() override
    {
        bar = free = nullptr;
        SkinnedFixture::TearDown();
    }

    // "top height / bar y / bottom y and height"
    std::string Panes() const
    {
        const RCPtr<LControl> top = Find("split/top");
        const RCPtr<LControl> bottom = Find("split/bottom");
        return std::to_string(int(top->GetSize().y)) + " / " + std::to_string(int(bar->GetPosition().y)) + " / " +
               std::to_string(int(bottom->GetPosition().y)) + "+" + std::to_string(int(bottom->GetSize().y));
    }
    // Presses the horizontal bar 3 pixels into it and drags it by dy, then by dy2.
    void DragBar(std::int32_t dy, std::int32_t dy2)
    {
        const std::int32_t y = static_cast<std::int32_t>(bar->GetRootRect().y) + 3;
        Press(150, y);
        Move(150, y + dy);
        first = Panes();
        Move(150, y + dy2);
    }
    void SetMinimum(const char* path, std::int32_t axis, double minimum, double maximum = 0.0)
    {
        VX::SizeLimit low;
        VX::SizeLimit high;
        Find(path)->GetLayout()->GetSizeLimits(axis, low, high);
        low.Absolute = minimum;
        high.Absolute = maximum;
        Find(path)->SetSizeLimits(axis, low, high);
    }

    void Resize(std::int32_t width, std::int32_t height)
    {
        osWindow.client = VX::Rect(0, 0, width, height);
        window->HandleResize(VX::Point(width, height));
    }

    RCPtr<LSplitterBase> bar, free;
    std::string first;
};

TEST_F(SplitterTest, the_anchor_follows_the_bar_as_far_as_its_own_and_the_tied_siblings_sizes_allow)
{
    EXPECT_EQ(Panes(), "120 / 120 / 126+74");
    DragBar(-30, -200);
    EXPECT_EQ(first, "90 / 90 / 96+104");
    EXPECT_EQ(Panes(), "50 / 50 / 56+144") << "up by at most 70: the anchor's preferred height is 50";
    Move(150, 400);
    EXPECT_EQ(Panes(), "154 / 154 / 160+40") << "down until the bottom pane is at the 40 it likes";
    Release(150, 400);
    EXPECT_EQ(Panes(), "154 / 154 / 160+40");
    EXPECT_EQ(bar->GetLayout()->Position[1].Kind, 2) << "placed after its anchor again";
    EXPECT_EQ(VX::ToUtf8(bar->GetLayout()->Position[1].Control), "top");
    EXPECT_EQ(Find("split/top")->GetLayout()->Size[1].Absolute, 154.0);

    // The anchor's maximum limits the drag where the bottom pane would allow more.
    Find<Pane>("split/bottom")->preferredHeight = 10;
    SetMinimum("split/top", 1, 50, 170);
    DragBar(5, 300);
    EXPECT_EQ(Panes(), "170 / 170 / 176+24");
    Release(150, 300);
}

TEST_F(SplitterTest, limits_that_cannot_all_be_met_still_give_a_range_in_the_right_order)
{
    // The anchor's rule asks for 30 where its minimum gives it 50, so that it could shrink by
    // -20 at most, and "bottom" cannot shrink at all: the bar would have to stay at 70 or more
    // and at 50 or less. The two ends are taken the other way round.
    VX::AxisPosition position;
    VX::AxisSize size;
    Find("split/top")->GetLayout()->GetAxisLayout(1, position, size);
    size.Absolute = 30;
    Find("split/top")->SetPositionSpec(1, position, size);
    Find<Pane>("split/bottom")->preferredHeight = 144;
    ASSERT_EQ(Panes(), "50 / 50 / 56+144");
    DragBar(-300, 300);
    EXPECT_EQ(first, "50 / 50 / 56+144");
    EXPECT_EQ(Panes(), "50 / 70 / 76+124");
    VX::RectT<double> range;
    bar->GetDragRange(range);
    EXPECT_EQ(range.height, 20.0);
    Release(150, 300);
}

TEST_F(SplitterTest, a_bar_that_names_no_sibling_moves_alone_within_its_tied_siblings)
{
    // "right" (at least 150 of 196) lets it go right to 146, "left" (30 to 120) from 30 to 120.
    const std::int32_t y = static_cast<std::int32_t>(free->GetRootRect().y) + 10;
    Press(101, y);
    Move(0, y);
    EXPECT_EQ(free->GetPosition().x, 30.0);
    EXPECT_EQ(Find("sideways/left")->GetSize().x, 30.0);
    EXPECT_EQ(Find("sideways/right")->GetPosition().x, 34.0);
    Move(399, y);
    EXPECT_EQ(free->GetPosition().x, 120.0);
    Release(399, y);
    EXPECT_EQ(free->GetLayout()->Position[0].Kind, 1) << "left where it was dropped";
    EXPECT_EQ(free->GetLayout()->Position[0].Absolute, 120.0);
    EXPECT_FALSE(free->FindAnchor());
    EXPECT_NE(DebugText().find("Splitter \"free\" names no sibling"), std::string::npos) << DebugText();
}

TEST_F(SplitterTest, a_smaller_window_brings_the_bar_back_into_its_range)
{
    Resize(400, 250); // "split" 150 high: "bottom" would be 24
    EXPECT_EQ(Panes(), "104 / 104 / 110+40");
    Resize(400, 300);
    EXPECT_EQ(Panes(), "104 / 104 / 110+90") << "a larger window leaves the bar where it is";
}

TEST_F(SplitterTest, the_bars_show_their_size_cursors_and_their_looks)
{
    const std::int32_t y = static_cast<std::int32_t>(bar->GetRootRect().y) + 2;
    EXPECT_EQ(bar->GetActiveLookIndex(), 0);
    Move(150, y);
    EXPECT_EQ(osWindow.cursor, CursorApplication::SizeNS) << "the window shows the bar's cursor";
    EXPECT_EQ(bar->GetActiveLookIndex(), 1) << "hovered";
    Press(150, y);
    ASSERT_TRUE(bar->HasFocus());
    Move(150, y + 1);
    EXPECT_EQ(bar->GetActiveLookIndex(), 2 + 3) << "dragged under the pointer, focused";
    Release(150, y + 1);
    Move(150, y - 40);
    EXPECT_EQ(bar->GetActiveLookIndex(), 0 + 3) << "left alone, still focused";

    const VX::RectT<double> at = free->GetRootRect();
    Move(static_cast<std::int32_t>(at.x) + 1, static_cast<std::int32_t>(at.y) + 5);
    EXPECT_EQ(osWindow.cursor, CursorApplication::SizeWE);
    EXPECT_EQ(free->GetActiveLookIndex(), 1);
    free->SetEnabled(false);
    EXPECT_EQ(free->GetActiveLookIndex(), 6) << "disabled";
}

} // namespace
