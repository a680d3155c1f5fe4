// Scroll views: which bars show for a table of extents and sizes, the client area they leave,
// ranges and steps in pixels and in units, bars and offset following each other without the
// bar's change coming back, the extent measured from the children, and the wheel.

#include "ViewsTestSupport.h"

#include "framework/controlbase/LPanel.h"
#include "framework/controls/ScrollBar.h"

#include <cmath>

namespace
{

using namespace ViewsTest;
using VX::LControl;
using VX::LScrollView;
using VX::RCPtr;

// Expands to adjacent string literals, so it can stand between the pieces of a skin string and be
// joined to them. The vertical bar lies along the parent's right edge and the horizontal bar along
// its bottom, each 16 pixels thick. That 16 is behind the expected numbers in the tests: a
// 300-pixel side with a bar across it leaves 284. Both bars are docked, which keeps them out of a
// measured extent.
#define VX_BARS(prefix)                                                                                              \
    "<SubControl Class=\"Framework.ScrollBar\" Name=\"vBar\" XIsDocked=\"True\" YIsDocked=\"True\""                   \
    " XPositionToControl=\"Parent\" XPositionRel=\"1\" XPlacementAnchor=\"1\" XSizeAbs=\"16\""                         \
    " YPositionToControl=\"Parent\" YSizeToControl=\"Parent\" YSizeRel=\"1\" YSizeAbs=\"0\"/>"                          \
    "<SubControl Class=\"Framework.ScrollBar\" Name=\"hBar\" XIsDocked=\"True\" YIsDocked=\"True\""                   \
    " XPositionToControl=\"Parent\" XSizeToControl=\"Parent\" XSizeRel=\"1\" XSizeAbs=\"0\""                           \
    " YPositionToControl=\"Parent\" YPositionRel=\"1\" YPlacementAnchor=\"1\" YSizeAbs=\"16\"/>"

// Three panels for three kinds of test. "view" has bars and no extent until a test sets one.
// "auto" measures its children, and its one content child ends at 10 + 50 by 20 + 40, so at 60 by
// 60. "cornered" gives its bars no thickness of their own and ties them to a docked 12 by 14
// corner. The second flag is written " true " on purpose to differ from "True": the expected mode
// 3 holds only if blanks and case don't matter.
const char* const Skin = "<R><Application Name=\"Product\"><Skins><Skin Name=\"Only\">"
    "<SubControl Class=\"Test.Control\" Name=\"root\" XSizeToControl=\"Active Window\" XSizeRel=\"1\" XSizeAbs=\"0\""
    " YSizeToControl=\"Active Window\" YSizeRel=\"1\" YSizeAbs=\"0\">"
    " <SubControl Class=\"Framework.Panel\" Name=\"view\" XSizeAbs=\"300\" YSizeAbs=\"300\">" VX_BARS() "</SubControl>"
    " <SubControl Class=\"Framework.Panel\" Name=\"auto\" XPositionAbs=\"310\" XSizeAbs=\"80\" YSizeAbs=\"80\">"
    "  <CreateParamList><CreateParam ID=\"AUTO_CLIENT_EXTENT_X\">True</CreateParam>"
    "   <CreateParam ID=\"AUTO_CLIENT_EXTENT_Y\"> true </CreateParam></CreateParamList>"
    VX_BARS()
    "  <SubControl Class=\"Test.Control\" Name=\"content\" XPositionAbs=\"10\" YPositionAbs=\"20\" XSizeAbs=\"50\""
    "   YSizeAbs=\"40\"/>"
    " </SubControl>"
    " <SubControl Class=\"Framework.Panel\" Name=\"cornered\" XPositionAbs=\"310\" YPositionAbs=\"100\" XSizeAbs=\"80\""
    "  YSizeAbs=\"80\">"
    "  <SubControl Class=\"Test.Control\" Name=\"corner\" XIsDocked=\"True\" YIsDocked=\"True\""
    "   XPositionToControl=\"Parent\" XPositionRel=\"1\" XPlacementAnchor=\"1\" XSizeAbs=\"12\""
    "   YPositionToControl=\"Parent\" YPositionRel=\"1\" YPlacementAnchor=\"1\" YSizeAbs=\"14\"/>"
    "  <SubControl Class=\"Framework.ScrollBar\" Name=\"vBar\" XIsDocked=\"True\" YIsDocked=\"True\""
    "   XPositionToControl=\"Parent\" XPositionRel=\"1\" XPlacementAnchor=\"1\" XSizeToControl=\"corner\""
    "   XSizeRel=\"0\" XSizeAbs=\"0\" YPositionToControl=\"Parent\" YSizeAbs=\"60\"/>"
    "  <SubControl Class=\"Framework.ScrollBar\" Name=\"hBar\" XIsDocked=\"True\" YIsDocked=\"True\""
    "   XPositionToControl=\"Parent\" XSizeAbs=\"60\" YPositionToControl=\"Parent\" YPositionRel=\"1\""
    "   YPlacementAnchor=\"1\" YSizeToControl=\"corner\" YSizeRel=\"0\" YSizeAbs=\"0\"/>"
    " </SubControl>"
    "</SubControl></Skin></Skins></Application></R>";

// Prints with the stream's default format, so 284.0 comes out as "284" and the expected rectangles
// can be written as plain text. Six significant digits are kept, so smaller differences do not
// show in a comparison.
std::string Rect(const VX::RectT<double>& r)
{
    std::ostringstream text;
    text << "(" << r.x << "," << r.y << "," << r.width << "," << r.height << ")";
    return text.str();
}

// The tests below use direction 0 to scroll on and 1 to scroll back with the plain wheel, and 2
// and 3 for the same two ways with the horizontal wheel. The pointer position is the same each
// time.
VX::RCPtr<VX::LMouseWheelParam> Wheel(std::int32_t direction, std::int32_t modifiers = 0)
{
    return VX::LMouseWheelParam::Create(VX::Point(10, 10), modifiers, direction);
}

// Each test starts from a freshly opened skin with no extent set on the view, so an expected
// offset or bar state counts from zero.
class ScrollViews : public ViewsFixture
{
protected:
    void SetUp() override
    {
        // The order matters: the base sets up first, the skin must be loaded before a window can
        // be opened from it, and the controls can be found only once they are open. A failed
        // ASSERT here keeps the test body from running, so the tests use the three pointers
        // unchecked.
        ViewsFixture::SetUp();
        Load(Skin);
        Open("root");
        view = Find<LScrollView>("view");
        ASSERT_TRUE(view);
        vBar = Find<VX::LScrollbar>("view/vBar");
        hBar = Find<VX::LScrollbar>("view/hBar");
        ASSERT_TRUE(vBar && hBar);
    }
    void TearDown() override
    {
        // The fixture lets go of its controls before the base tears down, so these references do
        // not outlast that step.
        view = nullptr;
        vBar = hBar = nullptr;
        ViewsFixture::TearDown();
    }

    // Gives "v", "h", "vh" or "none", so one comparison covers both bars and a failure names the
    // bars that were shown.
    std::string Bars() const
    {
        return std::string(view->IsBarShown(true) ? "v" : "") + (view->IsBarShown(false) ? "h" : "") +
               (view->IsBarShown(true) || view->IsBarShown(false) ? "" : "none");
    }
    std::string Client() const
    {
        VX::RectT<double> client;
        view->GetClientRect(client);
        return Rect(client);
    }
    // Reads each axis back and replaces only the absolute size before writing it again, so the
    // view's position and its other size settings stay as the skin gave them. Axis 0 is X and axis
    // 1 is Y.
    void Resize(double width, double height)
    {
        VX::AxisPosition position;
        VX::AxisSize size;
        for (int axis = 0; axis < 2; ++axis)
        {
            view->GetLayout()->GetAxisLayout(axis, position, size);
            size.Absolute = axis == 0 ? width : height;
            view->SetPositionSpec(axis, position, size);
        }
    }

    RCPtr<LScrollView> view;
    RCPtr<VX::LScrollbar> vBar, hBar;
};

// The view's size and extent are the input. The last two fields are the expected results, in the
// text forms that Bars() and Client() return.
struct BarCase
{
    double width, height, extentX, extentY;
    const char* bars;
    const char* client;
};

TEST_F(ScrollViews, bars_appear_and_disappear_as_the_content_stops_and_starts_fitting)
{
    EXPECT_EQ(Bars(), "none") << "no extent yet";
    VX::RectT<double> limits;
    // With no extent there is nothing to bound the offset, so the limits are the coordinate limit
    // and not zero.
    view->GetScrollLimits(limits);
    EXPECT_EQ(limits.width, LControl::CoordinateLimit);
    EXPECT_EQ(limits.height, LControl::CoordinateLimit);

    // Walked in order on one view, so each bar comes and goes more than once.
    const BarCase cases[] = {
        {300, 300, 100, 1000, "v", "(0,0,284,300)"},
        {300, 300, 290, 1000, "vh", "(0,0,284,284)"}, // the vertical bar takes 16 of the width
        {300, 300, 290, 290, "none", "(0,0,300,300)"},
        {300, 300, 310, 290, "vh", "(0,0,284,284)"}, // the horizontal bar makes the height too small
        {300, 300, 310, 200, "h", "(0,0,300,284)"},
        {300, 300, 284, 1000, "v", "(0,0,284,300)"},
        {300, 300, 300, 300, "none", "(0,0,300,300)"},
        {200, 300, 300, 280, "h", "(0,0,200,284)"},  // the view shrank
        {200, 280, 300, 300, "vh", "(0,0,184,264)"},
        {400, 400, 300, 300, "none", "(0,0,400,400)"}, // and grew again
        {400, 400, 0, 0, "none", "(0,0,400,400)"},
    };
    for (const BarCase& c : cases)
    {
        const std::string what = std::to_string(c.width) + "x" + std::to_string(c.height) + " showing " +
                                 std::to_string(c.extentX) + "x" + std::to_string(c.extentY);
        // The new size meets the previous row's extent for a moment, so bars may change here and
        // again on the next line. Only the state after both calls is compared, and it must depend
        // on this row alone.
        Resize(c.width, c.height);
        view->SetClientExtent(c.extentX, c.extentY);
        EXPECT_EQ(Bars(), c.bars) << what;
        EXPECT_EQ(Client(), c.client) << what;
        VX::RectT<double> client;
        view->GetClientRect(client);
        // The bar's range is the part of the extent that does not fit. In the first row that is
        // 1000 - 300 = 700 with 0.3 visible; in the second the horizontal bar leaves 284, which
        // makes it 716.
        if (view->IsBarShown(true))
        {
            EXPECT_EQ(vBar->ValueFromPosition(1.0), c.extentY - client.height) << what << ": the vertical range";
            EXPECT_DOUBLE_EQ(vBar->GetVisibleFraction(), client.height / c.extentY) << what;
        }
        view->GetScrollLimits(limits);
        // A zero extent means no extent, as at the start of the test, so the formula does not
        // apply to the last row. Otherwise an extent that fits gives a limit of 0: 100 - 284 is
        // raised to 0, while 310 - 284 gives 26.
        if (c.extentX > 0)
        {
            EXPECT_EQ(limits.width, std::max(c.extentX - client.width, 0.0)) << what;
        }
    }
}

TEST_F(ScrollViews, a_moved_bar_scrolls_the_view_and_a_scrolled_view_moves_the_bar_once)
{
    view->SetClientExtent(100, 1000);
    ASSERT_EQ(Bars(), "v");
    // All listening goes into one log, so Take() shows the order between bar and view as well as
    // the number of notifications. Taking the text also empties the log for the next step.
    ear->Listen(*vBar, L"NID_VALUE_CHANGE");
    ear->Listen(*view, L"NID_SCROLL_OFFSET_CHANGE");
    ear->Listen(*view, L"NID_CLIENT_EXTENT_CHANGE");

    vBar->SetNormalizedValue(0.5);
    EXPECT_EQ(view->GetScrollOffset().y, 350.0) << "half of 1000 - 300";
    EXPECT_EQ(ear->Take(), "vBar:NID_VALUE_CHANGE view:NID_SCROLL_OFFSET_CHANGE");

    // 140 of the 700 pixels of range is 0.2. An echo from the bar back into the view would add a
    // second pair of entries to the log.
    view->SetScrollOffset(VX::PointT<double>(0, 140));
    EXPECT_DOUBLE_EQ(vBar->GetNormalizedValue(), 0.2);
    EXPECT_EQ(ear->Take(), "vBar:NID_VALUE_CHANGE view:NID_SCROLL_OFFSET_CHANGE")
        << "the bar follows once; its change does not scroll again";
    EXPECT_EQ(view->GetScrollOffset().y, 140.0);
    EXPECT_TRUE(view->GetNotificationHandler()) << "the bar's entry is back after the suspension";
    vBar->SetNormalizedValue(0.0);
    EXPECT_EQ(view->GetScrollOffset().y, 0.0);
    // Throws away what the move back to the top reported, so the next check sees only what the
    // extent calls send.
    ear->Take();

    // Doubles near 1000 lie about 1.1e-13 apart, so this sum is exactly 1000 again. The call
    // answers 1 for no change, where a real change answers S_OK.
    EXPECT_EQ(view->SetClientExtent(100, 1000 + 1e-16), 1);
    EXPECT_EQ(ear->Take(), "") << "an unchanged extent says nothing";
    EXPECT_EQ(view->SetClientExtent(100, 999), S_OK);
    // The range shrinks from 700 to 699, but the view stands at 0, so neither the offset nor the
    // bar's value has anything to report.
    EXPECT_EQ(ear->Take(), "view:NID_CLIENT_EXTENT_CHANGE");

    // Content that shrinks under a scrolled view takes the offset back with it.
    vBar->SetNormalizedValue(1.0);
    EXPECT_EQ(view->GetScrollOffset().y, 699.0);
    // The range falls to 500 - 300 = 200, below the current offset of 699. The offset is cut to
    // 200, which is the new end, so the bar still reads 1.0.
    view->SetClientExtent(100, 500);
    EXPECT_EQ(view->GetScrollOffset().y, 200.0);
    EXPECT_DOUBLE_EQ(vBar->GetNormalizedValue(), 1.0);
}

TEST_F(ScrollViews, the_wheel_steps_lines_pages_and_the_other_axis)
{
    // A result of 1 means the wheel was not used, and 0 further down means it was.
    EXPECT_EQ(view->OnMouseWheel(Wheel(0)), 1) << "nothing to scroll: the window passes it on";
    EXPECT_EQ(view->OnMouseWheelHorizontal(Wheel(2)), 1);

    // Both bars show, so the client is 284 by 284 and the ranges are 1000 - 284 = 716 down and
    // 1300 - 284 = 1016 across.
    view->SetClientExtent(1300, 1000);
    ASSERT_EQ(Bars(), "vh");
    // 284 of 1000 visible: the page is 284 / 716 of the range, a line a tenth of it.
    const double page = 284.0 / 716.0;
    EXPECT_DOUBLE_EQ(vBar->GetPageStep(), page);
    EXPECT_DOUBLE_EQ(vBar->GetLineStep(), page / 10);

    // Each step starts from where the bar stands, which follows the whole-pixel offset.
    double y = 0;
    // Repeats the expected arithmetic with rounding after every step, because errors would add up
    // otherwise. A line is 28.4 pixels, giving 28; a page of 284 from there gives 312; a line back
    // gives 283.6, so 284.
    const auto step = [](double at, double range, double by) { return std::round(at + range * by); };
    EXPECT_EQ(view->OnMouseWheel(Wheel(0)), 0);
    // The assignment inside the check keeps y in step for the next one. This works because the
    // macro evaluates each argument once.
    EXPECT_EQ(view->GetScrollOffset().y, y = step(y, 716, page / 10));
    EXPECT_EQ(view->OnMouseWheel(Wheel(0, VX::KeyCode::ModShift)), 0);
    // Shift turns the line step into a page step.
    EXPECT_EQ(view->GetScrollOffset().y, y = step(y, 716, page));
    EXPECT_EQ(view->OnMouseWheel(Wheel(1)), 0);
    EXPECT_EQ(view->GetScrollOffset().y, y = step(y, 716, -page / 10));
    EXPECT_EQ(view->GetScrollOffset().x, 0.0);

    double x = 0;
    // On this axis a line is also 28.4 pixels, since the range cancels out: 1016 * (284 / 1016 /
    // 10).
    const double hLine = 284.0 / 1016.0 / 10;
    EXPECT_EQ(view->OnMouseWheel(Wheel(0, VX::KeyCode::ModAlt)), 0) << "Alt turns to the horizontal bar";
    EXPECT_EQ(view->GetScrollOffset().x, x = step(x, 1016, hLine));
    EXPECT_EQ(view->GetScrollOffset().y, y);
    EXPECT_EQ(view->OnMouseWheelHorizontal(Wheel(2)), 0);
    EXPECT_EQ(view->GetScrollOffset().x, x = step(x, 1016, hLine));
    EXPECT_EQ(view->OnMouseWheelHorizontal(Wheel(3)), 0);
    EXPECT_EQ(view->GetScrollOffset().x, x = step(x, 1016, -hLine));

    // Only the horizontal bar: the plain wheel moves it.
    view->SetClientExtent(1300, 100);
    // The height of 100 fits even above the horizontal bar, so the vertical bar goes away.
    ASSERT_EQ(Bars(), "h");
    // The client is 300 wide again, which changes range and step, so the check is only that the
    // offset grows.
    const double before = view->GetScrollOffset().x;
    EXPECT_EQ(view->OnMouseWheel(Wheel(0)), 0);
    EXPECT_GT(view->GetScrollOffset().x, before);
}

TEST_F(ScrollViews, a_unit_mode_bar_counts_rows_and_a_unit_below_one_counts_pixels)
{
    Resize(300, 100);
    view->SetClientExtent(100, 200);
    // Axis 1 now counts in units of 20 pixels. The range is the 10 - 5 = 5 rows that do not fit,
    // so one line is 1 / 5 and a page of five rows is the whole range.
    view->SetUnitMode(1, true, 20);
    ASSERT_EQ(Bars(), "v");
    // Ten rows of 20 in a 100-pixel client: five visible.
    EXPECT_DOUBLE_EQ(vBar->GetLineStep(), 0.2);
    EXPECT_DOUBLE_EQ(vBar->GetPageStep(), 1.0);
    EXPECT_DOUBLE_EQ(vBar->GetVisibleFraction(), 0.5);
    EXPECT_EQ(vBar->ValueFromPosition(1.0), 5.0);
    // 0.6 of 5 rows is row 3, at 3 * 20 = 60 pixels.
    vBar->SetNormalizedValue(0.6);
    EXPECT_EQ(view->GetScrollOffset().y, 60.0) << "row 3 of 20 pixels";
    // 0.7 of 5 is 3.5 rows, which goes down to 3 and not to the nearest row.
    vBar->SetNormalizedValue(0.7);
    EXPECT_EQ(view->GetScrollOffset().y, 60.0) << "3.5 rows: whole rows only";

    // A unit of 0 goes back to pixels, so the same bar now spans 100 and a quarter of it is 25.
    view->SetUnitMode(1, true, 0);
    EXPECT_EQ(vBar->ValueFromPosition(1.0), 100.0) << "pixels: 200 - 100";
    vBar->SetNormalizedValue(0.25);
    EXPECT_EQ(view->GetScrollOffset().y, 25.0);

    // 50 rows, 5 visible, scrolled to row 10 in code: a page back is row 5, though the bar's
    // 200 / 900 less a page of 5 / 45 comes to 4.999... rows.
    view->SetUnitMode(1, true, 20);
    view->SetClientExtent(100, 1000);
    view->SetScrollOffset(VX::PointT<double>(0, 200));
    // Cutting to whole rows needs a little tolerance: plain truncation of 4.999... would give row
    // 4, at 80 pixels, and each page back could lose a row.
    vBar->SetNormalizedValue(vBar->GetNormalizedValue() - vBar->GetPageStep());
    EXPECT_EQ(view->GetScrollOffset().y, 100.0);
}

TEST_F(ScrollViews, an_automatic_extent_follows_the_children_that_are_not_docked)
{
    const RCPtr<LScrollView> autoView = Find<LScrollView>("auto");
    ASSERT_TRUE(autoView);
    // 3 stands for both axes, as the two flags in the skin ask; further down 1 leaves only X
    // automatic.
    EXPECT_EQ(autoView->GetAutoExtentMode(), 3);
    // The bars reach the view's far edges, so counting them would give 80 and not 60.
    EXPECT_EQ(autoView->GetClientExtent(), VX::PointT<double>(60, 60)) << "the bars are docked, not content";
    EXPECT_FALSE(autoView->IsBarShown(true) || autoView->IsBarShown(false));

    const RCPtr<LControl> content = Find("auto/content");
    VX::AxisPosition position;
    VX::AxisSize size;
    content->GetLayout()->GetAxisLayout(1, position, size);
    position.Absolute = 70;
    // Moves the child's bottom to 70 + 40 = 110, past the 80 of the view. The extent must follow
    // from the move alone, with no call to measure again. The vertical bar leaves 64 of the width,
    // so 60 still fits and no horizontal bar appears.
    content->SetPositionSpec(1, position, size);
    EXPECT_EQ(autoView->GetClientExtent(), VX::PointT<double>(60, 110));
    EXPECT_TRUE(autoView->IsBarShown(true));
    EXPECT_FALSE(autoView->IsBarShown(false));

    // Automatic on X only, with a margin of 5 there: 10 + 50 + 5 = 65. Y keeps the last measured
    // value when its mode goes off.
    EXPECT_EQ(autoView->SetScrollBarModes(1, 5, 0), S_OK);
    EXPECT_EQ(autoView->GetClientExtent(), VX::PointT<double>(65, 110)) << "Y kept, X with its margin";
    EXPECT_EQ(autoView->SetScrollBarModes(0, 0, 0), S_OK);
    EXPECT_EQ(autoView->UpdateAutoClientExtent(), 1) << "off";

    VX::RectT<double> visible;
    // The width is the child's right edge at 60, without the margin of 5. The child's bottom at
    // 110 lies below the view's 80, so it does not cut the height.
    autoView->GetVisibleClientRect(visible);
    EXPECT_EQ(Rect(visible), "(0,0,60,80)") << "cut to the children's right and bottom";
}

TEST_F(ScrollViews, a_corner_carries_the_thickness_of_both_bars)
{
    const RCPtr<LScrollView> cornered = Find<LScrollView>("cornered");
    ASSERT_TRUE(cornered);
    // The thickness is known even while the corner is folded, so the view can work out whether
    // bars are needed before it shows any. The extents on the next line are the space taken up
    // right now.
    EXPECT_EQ(cornered->GetBarThickness(), VX::PointT<double>(12, 14)) << "from the corner's skin sizes";
    EXPECT_EQ(cornered->GetBarExtents(), VX::PointT<double>(0, 0)) << "nothing to scroll: the corner is folded";

    // 200 does not fit in 80, so the vertical bar takes 12 and leaves 68. The 50 across still
    // fits, so the height stays whole.
    cornered->SetClientExtent(50, 200);
    EXPECT_TRUE(cornered->IsBarShown(true));
    EXPECT_FALSE(cornered->IsBarShown(false));
    EXPECT_EQ(cornered->GetBarExtents(), VX::PointT<double>(12, 0));
    VX::RectT<double> client;
    cornered->GetClientRect(client);
    EXPECT_EQ(Rect(client), "(0,0,68,80)");

    // Now neither axis fits, and the horizontal bar takes the corner's 14 from the height: 80 - 14
    // = 66.
    cornered->SetClientExtent(200, 200);
    EXPECT_TRUE(cornered->IsBarShown(false));
    cornered->GetClientRect(client);
    EXPECT_EQ(Rect(client), "(0,0,68,66)");
}

} // namespace

namespace
{

TEST_F(ScrollViews, a_skin_change_keeps_the_extent_the_bars_and_the_automatic_mode)
{
    view->SetClientExtent(100, 1000);
    // Applying the view's own descriptor again runs the path of a skin change without needing a
    // second skin.
    ASSERT_EQ(view->ApplyDescriptor(view->GetDescriptor()), S_OK);
    // Compares the objects themselves: the bar must be the same one, or the fixture's vBar would
    // refer to a control that is no longer in the view.
    EXPECT_EQ(Find("view/vBar").Get(), vBar.Get()) << "kept by name";
    EXPECT_EQ(Bars(), "v");
    // Listens only after the descriptor was applied, and only to the view. If applying it had
    // hooked the view to its bar a second time, the one move below could be reported twice.
    ear->Listen(*view, L"NID_SCROLL_OFFSET_CHANGE");
    vBar->SetNormalizedValue(0.5);
    EXPECT_EQ(view->GetScrollOffset().y, 350.0);
    EXPECT_EQ(ear->Take(), "view:NID_SCROLL_OFFSET_CHANGE") << "the bar is heard once, not twice";

    const RCPtr<LScrollView> autoView = Find<LScrollView>("auto");
    ASSERT_EQ(autoView->ApplyDescriptor(autoView->GetDescriptor()), S_OK);
    // Both the mode and the measured extent have to come through, as the mode decides whether
    // later moves of the children are measured.
    EXPECT_EQ(autoView->GetAutoExtentMode(), 3);
    EXPECT_EQ(autoView->GetClientExtent(), VX::PointT<double>(60, 60));
}

} // namespace

namespace
{

// The channel fills the 16 by 200 bar, so the thumb's travel is 200 less its length. The thumb
// takes its width from the channel, and the 10 given as its length is replaced by the computed
// one.
const char* const BarSkin = R"(<R><Application Name="Product"><Skins><Skin Name="Only">
<SubControl Class="Test.Control" Name="root" XSizeAbs="400" YSizeAbs="300">
 <SubControl Class="Framework.ScrollBar" Name="bar" XSizeAbs="16" YSizeAbs="200">
  <SubControl Class="Framework.ScrollChannel" Name="channel" XSizeToControl="Parent" XSizeRel="1" XSizeAbs="0"
              YSizeToControl="Parent" YSizeRel="1" YSizeAbs="0">
   <SubControl Class="Test.Control" Name="thumb" XSizeToControl="Parent" XSizeRel="1" XSizeAbs="0" YSizeAbs="10"/>
  </SubControl>
 </SubControl>
</SubControl>
</Skin></Skins></Application></R>)";

class ScrollBars : public ViewsFixture
{
protected:
    void SetUp() override
    {
        ViewsFixture::SetUp();
        Load(BarSkin);
        Open("root");
    }
};

TEST_F(ScrollBars, the_thumb_is_as_long_as_the_visible_share_and_stands_at_the_value)
{
    const RCPtr<VX::LScrollbar> bar = Find<VX::LScrollbar>("bar");
    ASSERT_TRUE(bar && bar->GetThumb());
    EXPECT_EQ(bar->GetOrientation(), 1);
    const RCPtr<LControl> thumb = bar->GetThumb();
    EXPECT_EQ(bar->GetThumbLength(), 20.0) << "a tenth of 200 at first";

    bar->SetVisibleFraction(0.25);
    // The length is applied by this call, so the tests make it after each new fraction. A quarter
    // of 200 is 50, which leaves 150 pixels of travel.
    bar->UpdateThumbSize();
    EXPECT_EQ(thumb->GetSize().y, 50.0);
    bar->SetNormalizedValue(0.5);
    EXPECT_EQ(thumb->GetPosition().y, 75.0) << "half of the 150 pixels of travel";
    bar->SetVisibleFraction(0.01);
    bar->UpdateThumbSize();
    // 0.01 of 200 would be 2, so the thumb's own width of 16 takes over. The travel becomes 184,
    // and the unchanged value of 0.5 puts the thumb at 92.
    EXPECT_EQ(thumb->GetSize().y, 16.0) << "never shorter than the thumb is thick";
    EXPECT_EQ(thumb->GetPosition().y, 92.0);

    // The return value is the one actually stored, after clamping, and the thumb ends at the full
    // 184 pixels of travel.
    EXPECT_EQ(bar->SetNormalizedValue(1.5), 1.0) << "kept within 0..1";
    EXPECT_EQ(thumb->GetPosition().y, 184.0);
    // A new range keeps the value where it is in range units: 40 of 0..100 is 0.8 of 0..50.
    bar->SetNormalizedValue(0.4);
    EXPECT_EQ(bar->SetValueRange(0.0, 50.0, 0), S_OK);
    EXPECT_EQ(bar->GetNormalizedValue(), 0.8);
    EXPECT_EQ(bar->SetValueRange(0.0, 50.0, 1), E_INVALIDARG) << "a logarithmic range needs both ends above 0";
}

} // namespace

namespace
{

// A 100 x 100 view inside a panel that has no extent of its own; b lies to the right of the
// view, c below it, and big is larger than the view on both axes.
const char* const FocusSkin = "<R><Application Name=\"Product\"><Skins><Skin Name=\"Only\">"
    "<SubControl Class=\"Test.Control\" Name=\"root\" XSizeAbs=\"400\" YSizeAbs=\"300\">"
    " <SubControl Class=\"Framework.Panel\" Name=\"outer\" XPositionAbs=\"20\" YPositionAbs=\"20\" XSizeAbs=\"200\""
    "  YSizeAbs=\"200\">"
    "  <SubControl Class=\"Framework.Panel\" Name=\"view\" XSizeAbs=\"100\" YSizeAbs=\"100\">"
    "   <CreateParamList><CreateParam ID=\"AUTO_CLIENT_EXTENT_X\">True</CreateParam>"
    "    <CreateParam ID=\"AUTO_CLIENT_EXTENT_Y\">True</CreateParam></CreateParamList>"
    VX_BARS()
    "   <SubControl Class=\"Test.Control\" Name=\"a\" TabStop=\"1\" XPositionAbs=\"10\" YPositionAbs=\"10\""
    "    XSizeAbs=\"30\" YSizeAbs=\"20\"/>"
    "   <SubControl Class=\"Test.Control\" Name=\"b\" TabStop=\"2\" XPositionAbs=\"200\" YPositionAbs=\"10\""
    "    XSizeAbs=\"30\" YSizeAbs=\"20\"/>"
    "   <SubControl Class=\"Test.Control\" Name=\"c\" TabStop=\"3\" XPositionAbs=\"10\" YPositionAbs=\"250\""
    "    XSizeAbs=\"30\" YSizeAbs=\"20\"/>"
    "   <SubControl Class=\"Test.Control\" Name=\"big\" TabStop=\"4\" XPositionAbs=\"100\" YPositionAbs=\"300\""
    "    XSizeAbs=\"150\" YSizeAbs=\"150\"/>"
    "  </SubControl>"
    " </SubControl>"
    "</SubControl></Skin></Skins></Application></R>";

class FocusInScrollViews : public ViewsFixture
{
protected:
    void SetUp() override
    {
        ViewsFixture::SetUp();
        Load(FocusSkin);
        Open("root");
        // "view" is the inner panel that scrolls, "outer" the one around it that must not move.
        view = Find<LScrollView>("outer/view");
        outer = Find<LScrollView>("outer");
        ASSERT_TRUE(view && outer);
        // Checked here because the expected offsets are worked out from these numbers. The
        // farthest child is "big", ending at 100 + 150 by 300 + 150, and both bars leave 100 - 16
        // = 84.
        ASSERT_EQ(view->GetClientExtent(), VX::PointT<double>(250, 450));
        ASSERT_EQ(Client(), "(0,0,84,84)");
    }
    void TearDown() override
    {
        view = outer = nullptr;
        ViewsFixture::TearDown();
    }

    std::string Client() const
    {
        VX::RectT<double> client;
        view->GetClientRect(client);
        return Rect(client);
    }
    // Tab or Shift+Tab as the window delivers it: to the focus control's own key handling.
    std::string Tab(std::uint32_t modifiers = 0)
    {
        // 0x09 is the Tab key's virtual key code. Going through the window means the focus moves
        // by the real key path and not by a call to SetFocus.
        window->DispatchKey(VX::LKeyParam::Create(VX::KeyCode::FromVirtualKey(0x09, true, 0, modifiers), 1));
        const RCPtr<LControl> focus = window->GetFocusControl();
        return focus ? Utf8(focus->GetName()) : "nobody";
    }
    // Rounds to whole pixels for the text, and takes the view as a parameter so the inner and the
    // outer one are compared in the same way.
    std::string Offset(const LScrollView& v) const
    {
        return std::to_string(std::lround(v.GetScrollOffset().x)) + "," +
               std::to_string(std::lround(v.GetScrollOffset().y));
    }

    RCPtr<LScrollView> view, outer;
};

TEST_F(FocusInScrollViews, tab_scrolls_the_least_that_shows_the_focused_control_and_a_click_does_not)
{
    // A starting point only: focus set by code does not scroll, so the first Tab starts from 0,0.
    Find("outer/view/a")->SetFocus(true);
    const struct
    {
        std::uint32_t modifiers;
        const char* focus;
        const char* offset;
    } steps[] = {
        {0, "b", "146,0"},                    // right edge to the view's right edge (230 - 84)
        {0, "c", "10,186"},                   // back left to its left edge, down to its bottom
        {0, "big", "100,300"},                // too large: its top-left corner shows
        {VX::KeyCode::ModShift, "c", "10,250"}, // up only as far as its top
        {VX::KeyCode::ModShift, "b", "146,10"},
        {VX::KeyCode::ModShift, "a", "10,10"},
    };
    for (const auto& step : steps)
    {
        // Each step begins where the last one left the view, so the rows cannot be reordered. For
        // example "c" ends at 250 + 20 = 270, and 270 - 84 = 186 coming from above, but coming
        // from 300 its top at 250 is the nearest position.
        EXPECT_EQ(Tab(step.modifiers), step.focus);
        EXPECT_EQ(Offset(*view), step.offset) << step.focus;
        EXPECT_EQ(Offset(*outer), "0,0") << step.focus << ": a panel without an extent stays";
        // 166 is the horizontal range, 250 - 84.
        EXPECT_DOUBLE_EQ(Find<VX::LScrollbar>("outer/view/hBar")->GetNormalizedValue(),
                         view->GetScrollOffset().x / 166.0)
            << step.focus << ": the bar follows";
    }
    // Focus given by a press or by code leaves the view where the user put it.
    Find("outer/view/big")->SetFocus(true);
    // The view shows 10 to 94 on both axes and "big" starts at 100 and 300, so it has the focus
    // while wholly out of sight.
    EXPECT_EQ(Offset(*view), "10,10");
}

} // namespace
