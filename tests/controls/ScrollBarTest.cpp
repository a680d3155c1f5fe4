// Scroll bars: thumb size and place on both orientations, range changes, keys, line steps from
// the repeating step buttons, channel paging with its repeat and its stop under the pointer,
// the thumb drag with the value that waits for its end, skins that lack parts, a scroll view
// and its bars following each other, and the thumb's pixels on Cairo.

#include "ControlsTestSupport.h"

#include "../render/PixelCheckSupport.h"

#include "framework/controlbase/LPanel.h"
#include "framework/controls/Button.h"
#include "framework/controls/ScrollBar.h"
#include "framework/render/RectRegion.h"

#include <cmath>

namespace
{

using namespace ControlsTest;
using VX::LControl;
using VX::LScrollbar;
using VX::RCPtr;

// Looks 0 and 1 of the "Channel" list in BarSkin, so a channel's look weights refer to these two.
// The pixel test looks for kChannel wherever the thumb does not lie.
constexpr std::uint32_t kChannel = 0xFF303030u;
constexpr std::uint32_t kClicked = 0xFF505050u;
constexpr std::uint32_t kThumb = 0xFF101000u; // look 0 of the numbered button looks

// Builds one root holding every bar the tests use, with sizes chosen to give round numbers. Each
// step button takes 16 pixels, so the 92-pixel bars keep a 60-pixel channel (92 - 32), "odd" keeps
// 28 (60 - 32) and "flat" keeps none (32 - 32). "bare" has no children at all. The window
// coordinates written in the tests come from these positions: the vbar channel starts at y 10 + 16
// = 26. A size changed here changes expected numbers throughout.
std::string BarSkin()
{
    const std::string docked = "XIsDocked=\"True\" YIsDocked=\"True\" ";
    return SkinBuilder()
        .LookList("Button", NumberedLooks(kThumb))
        .LookList("Channel", {{kChannel}, {kClicked}})
        .LookList("Bar", {{0xFF202020}})
        .LookList("Back", {{0xFFFFFFFF}})
        .Controls(
            "<SubControl Class=\"Test.Control\" Name=\"root\" XSizeAbs=\"400\" YSizeAbs=\"300\">"
            "<Skin Name=\"root\" LookList=\"Back\"/>" +
            ScrollBarXml("vbar", true, "XPositionAbs=\"10\" YPositionAbs=\"10\" XSizeAbs=\"16\" YSizeAbs=\"92\"") +
            ScrollBarXml("hbar", false, "XPositionAbs=\"40\" YPositionAbs=\"10\" XSizeAbs=\"92\" YSizeAbs=\"16\"") +
            // Built across, though taller than wide; its thumb is thicker than its channel is long.
            ScrollBarXml("odd", false, "XPositionAbs=\"150\" YPositionAbs=\"10\" XSizeAbs=\"60\" YSizeAbs=\"70\"") +
            "<SubControl Class=\"Framework.ScrollBar\" Name=\"bare\" XPositionAbs=\"250\" YPositionAbs=\"10\""
            " XSizeAbs=\"16\" YSizeAbs=\"92\"/>" +
            ScrollBarXml("flat", true, "XPositionAbs=\"280\" YPositionAbs=\"10\" XSizeAbs=\"16\" YSizeAbs=\"32\"") +
            "<SubControl Class=\"Framework.Panel\" Name=\"view\" XPositionAbs=\"10\" YPositionAbs=\"120\""
            " XSizeAbs=\"200\" YSizeAbs=\"150\"><Skin Name=\"view\" LookList=\"Back\"/>" +
            ScrollBarXml("vBar", true,
                         docked + "XPositionToControl=\"Parent\" XPositionRel=\"1\" XPlacementAnchor=\"1\""
                                  " XSizeAbs=\"16\" YSizeToControl=\"Parent\" YSizeRel=\"1\" YSizeAbs=\"-16\"") +
            ScrollBarXml("hBar", false,
                         docked + "YPositionToControl=\"Parent\" YPositionRel=\"1\" YPlacementAnchor=\"1\""
                                  " YSizeAbs=\"16\" XSizeToControl=\"Parent\" XSizeRel=\"1\" XSizeAbs=\"-16\"") +
            "</SubControl></SubControl>")
        .Document();
}

// Every test gets its own fixture object and a freshly opened skin, so a value, range or key mask
// set in one test cannot reach the next.
class ScrollBars : public ControlsFixture
{
protected:
    void SetUp() override
    {
        ControlsFixture::SetUp();
        Load(BarSkin());
        Open("root");
    }

    RCPtr<LScrollbar> Bar(const char* path) { return Find<LScrollbar>(path); }
    // Picks the coordinate that runs along the bar, y for orientation 1 and x otherwise, so one
    // table of expected lengths and places serves both orientations.
    static double Along(const LScrollbar& bar, const VX::PointT<double>& point)
    {
        return bar.GetOrientation() == 1 ? point.y : point.x;
    }
    // The thumb's place counts from the start of the channel, not of the bar or the window: at
    // value 0 it is 0, though the channel begins 16 pixels into the bar.
    static double ThumbAt(const LScrollbar& bar) { return Along(bar, bar.GetThumb()->GetPosition()); }
    static double ThumbLength(const LScrollbar& bar) { return Along(bar, bar.GetThumb()->GetSize()); }
    // Hands the key straight to the bar as a NID_SIBLING_KEY notification, without focus or a
    // parent. Two answers come back: the returned code, and the Result field the bar writes into
    // the parameter, which is 0 for a key it took and -1 for one it did not. The second is copied
    // out only when the caller passes a place for it.
    static VXRESULT Key(LScrollbar& bar, std::uint32_t code, std::int32_t* result = nullptr)
    {
        VX::KeyCode key;
        key.Code = code;
        const RCPtr<VX::LSiblingKeyParam> param = VX::LSiblingKeyParam::Create(key, nullptr);
        const VXRESULT answer = bar.OnNotification(nullptr, VX::LNotification::Create(L"NID_SIBLING_KEY", param));
        if (result)
            *result = param->Result;
        return answer;
    }
};

// Fraction and value are normalized to 0..1; length and place are pixels along the channel.
struct ThumbCase
{
    double fraction, value, length, place;
};

// The length is the larger of fraction x 60 and the 16-pixel thickness, and the place is round((60
// - length) x value). For 0.25 the share is only 15, so the length becomes 16 and the travel 44;
// value 0.3 then gives 13.2, placed at 13. With fraction 1.0 the thumb fills the channel, there is
// no travel, and value 0.7 still places it at 0.
TEST_F(ScrollBars, the_thumb_is_sized_from_the_visible_share_but_never_thinner_than_thick_and_placed_from_the_value)
{
    EXPECT_EQ(Bar("vbar")->GetOrientation(), 1);
    EXPECT_EQ(Bar("hbar")->GetOrientation(), 0);
    EXPECT_EQ(Bar("odd")->GetOrientation(), 0) << "its step buttons lie side by side";

    // A 60-pixel channel with a 16-pixel thick thumb.
    const ThumbCase cases[] = {
        {0.1, 0.0, 16, 0},  {0.5, 0.0, 30, 0},   {0.5, 0.5, 30, 15}, {0.5, 1.0, 30, 30},
        {0.25, 1.0, 16, 44}, {0.25, 0.3, 16, 13}, {1.0, 0.7, 60, 0},
    };
    for (const char* name : {"vbar", "hbar"})
    {
        const RCPtr<LScrollbar> bar = Bar(name);
        ASSERT_TRUE(bar && bar->GetThumb());
        EXPECT_EQ(bar->GetChannelLength(), 60.0);
        for (const ThumbCase& c : cases)
        {
            SCOPED_TRACE(std::string(name) + " fraction " + std::to_string(c.fraction) + " value " +
                         std::to_string(c.value));
            bar->SetVisibleFraction(c.fraction);
            // The size is settled before the value is set, because the travel that turns a value
            // into a place is the channel length less the thumb length.
            bar->UpdateThumbSize();
            bar->SetNormalizedValue(c.value);
            EXPECT_EQ(bar->GetThumbLength(), c.length);
            EXPECT_EQ(ThumbLength(*bar), c.length);
            EXPECT_EQ(ThumbAt(*bar), c.place);
        }
    }
    // Neither the bar nor its parts take the focus, so a click on them leaves it where it was.
    // Keys therefore reach a bar as sibling keys.
    EXPECT_TRUE(Bar("vbar")->IsNotFocusable());
    for (const char* part : {"vbar/dec", "vbar/inc", "vbar/channel", "vbar/channel/thumb"})
        EXPECT_TRUE(Find(part)->IsNotFocusable()) << part;
}

// The normalized value is worked out again from the value in range units: 50 stays 50 while the
// ends move. In the reversed range 500..100, (50 - 500) / (100 - 500) is 1.125, which is held to
// 1.
TEST_F(ScrollBars, a_new_range_keeps_the_position_in_range_units)
{
    const RCPtr<LScrollbar> bar = Bar("vbar");
    bar->SetNormalizedValue(0.5);
    EXPECT_EQ(bar->SetValueRange(0.0, 200.0, 0), S_OK);
    EXPECT_EQ(bar->GetNormalizedValue(), 0.25) << "50 of 0..100 is 50 of 0..200";
    EXPECT_EQ(ThumbAt(*bar), 11.0) << "placed anew: round(44 x 0.25)";
    // The last argument selects the logarithmic scale. A refused call must change nothing, which
    // is why the value is read again after it.
    EXPECT_EQ(bar->SetValueRange(0.0, 100.0, 1), E_INVALIDARG) << "a logarithmic range needs both ends above 0";
    EXPECT_EQ(bar->GetNormalizedValue(), 0.25) << "the old range stays";
    EXPECT_EQ(bar->SetValueRange(500.0, 100.0, 0), S_OK);
    EXPECT_EQ(bar->GetNormalizedValue(), 1.0) << "50 lies past the end of 500..100";
}

struct KeyCase
{
    const char* bar;
    std::uint32_t code;
    // Normalized values before and after the key. Equal numbers also mean that the bar must answer
    // -1, so a key that the bar takes but that moves nothing, such as a step down when already at
    // 1, cannot be put into this table.
    double from, to;
};

TEST_F(ScrollBars, keys_step_lines_and_pages_along_their_own_orientation_and_reach_both_ends)
{
    for (const char* name : {"vbar", "hbar"})
    {
        Bar(name)->SetLineStep(0.1);
        Bar(name)->SetPageStep(0.25);
    }
    // Steps of 0.1 are lines and steps of 0.25 are pages. The codes that page vbar leave hbar
    // alone, while both bars take the two that jump to 0 and 1. The rows starting at 0.95 and 0.05
    // show a step that would pass an end stopping on it.
    const KeyCase cases[] = {
        {"vbar", 0x20260000, 0.5, 0.4},  {"vbar", 0x20280000, 0.5, 0.6},  {"vbar", 0x20250000, 0.5, 0.5},
        {"vbar", 0x20270000, 0.5, 0.5},  {"vbar", 0x20210000, 0.5, 0.25}, {"vbar", 0x20220000, 0.5, 0.75},
        {"vbar", 0x20240000, 0.5, 0.0},  {"vbar", 0x20230000, 0.5, 1.0},  {"vbar", 0x20280000, 0.95, 1.0},
        {"vbar", 0x00280000, 0.5, 0.5}, // the key-up
        {"hbar", 0x20250000, 0.5, 0.4},  {"hbar", 0x20270000, 0.5, 0.6},  {"hbar", 0x20260000, 0.5, 0.5},
        {"hbar", 0x20280000, 0.5, 0.5},  {"hbar", 0x20210000, 0.5, 0.5},  {"hbar", 0x20220000, 0.5, 0.5},
        {"hbar", 0x20240000, 0.5, 0.0},  {"hbar", 0x20230000, 0.5, 1.0},  {"hbar", 0x20250000, 0.05, 0.0},
    };
    for (const KeyCase& c : cases)
    {
        const RCPtr<LScrollbar> bar = Bar(c.bar);
        bar->SetNormalizedValue(c.from);
        std::int32_t result = 0;
        Key(*bar, c.code, &result);
        EXPECT_DOUBLE_EQ(bar->GetNormalizedValue(), c.to) << c.bar << " " << std::hex << c.code;
        EXPECT_EQ(result, c.from == c.to ? -1 : 0) << "handled only when it is the bar's key";
    }

    // Through the parent, and only while the bar is shown.
    const RCPtr<VX::LScrollView> view = Find<VX::LScrollView>("view");
    // An extent larger than the view on both axes gives its bars a range to scroll, without which
    // the key below would have nothing to move.
    ASSERT_EQ(view->SetClientExtent(400, 600), S_OK);
    VX::KeyCode down;
    down.Code = 0x20280000;
    EXPECT_EQ(view->SendSiblingKey(VX::LKeyParam::Create(down, 0)), 0);
    // A line of 466 pixels' range is a tenth of a page of 134 over it: 13.4, scrolled to 13.
    EXPECT_EQ(view->GetScrollOffset().y, 13.0);
    // The bar ends on the view's rounded offset and not on its own step: 13 / 466, not 13.4 / 466.
    // The view has the last word, and the bar takes its value back from it.
    EXPECT_DOUBLE_EQ(Bar("view/vBar")->GetNormalizedValue(), 13.0 / 466.0) << "following the view's offset";

    const RCPtr<LScrollbar> bar = Bar("vbar");
    // Starting at 1 makes a wrongly accepted home key visible, since it would move the value to 0.
    bar->SetNormalizedValue(1.0);
    bar->SetVisible(false);
    VX::KeyCode home;
    home.Code = 0x20240000;
    Key(*bar, home.Code);
    EXPECT_EQ(bar->GetNormalizedValue(), 1.0) << "a hidden bar takes no keys";
    // Shown again, so that in the next check only the mask can be what stops the key.
    bar->SetVisible(true);
    ASSERT_EQ(bar->SetKeyMask(LScrollbar::KeyEnd), S_OK);
    Key(*bar, home.Code);
    EXPECT_EQ(bar->GetNormalizedValue(), 1.0) << "masked out";
    // A bit outside the known keys is refused as a whole rather than dropped silently.
    EXPECT_EQ(bar->SetKeyMask(0x100), E_INVALIDARG);
}

// The first line step comes at the press itself, and the first repeat falls between 290 and 320 ms
// after it. The later checks tell a repeat that stops at the release from one that merely has not
// come due yet.
TEST_F(ScrollBars, the_step_buttons_step_a_line_at_the_press_and_repeat_while_held)
{
    const RCPtr<LScrollbar> bar = Bar("vbar");
    bar->SetLineStep(0.05);
    Move(18, 95); // "inc", at the bar's end
    Press(18, 95);
    EXPECT_DOUBLE_EQ(bar->GetNormalizedValue(), 0.05);
    RunIdle(290, 10);
    EXPECT_DOUBLE_EQ(bar->GetNormalizedValue(), 0.05);
    RunIdle(30, 10);
    EXPECT_DOUBLE_EQ(bar->GetNormalizedValue(), 0.1);
    Release(18, 95);
    // Half a second is longer than the wait before the first repeat, so a repeat left running by
    // the release would show up as a further step.
    RunIdle(500, 10);
    EXPECT_DOUBLE_EQ(bar->GetNormalizedValue(), 0.1);
    Move(18, 15); // "dec"
    Press(18, 15);
    // One step for the whole click, 0.1 to 0.05: the release adds none of its own.
    Release(18, 15);
    EXPECT_DOUBLE_EQ(bar->GetNormalizedValue(), 0.05);
}

TEST_F(ScrollBars, holding_the_channel_pages_toward_the_pointer_and_stops_when_the_thumb_arrives_under_it)
{
    const RCPtr<LScrollbar> bar = Bar("vbar");
    const RCPtr<LControl> channel = Find("vbar/channel");
    bar->SetPageStep(0.2);
    bar->SetVisibleFraction(0.1);
    bar->UpdateThumbSize(); // 16 long, 44 of travel
    std::vector<std::uint32_t> times;
    // Taken before the press, so the press's own page is times[0] and the first wait is measured
    // from the press.
    const std::uint32_t start = services.now;
    ear->Listen(*bar, L"NID_VALUE_CHANGE");
    // The listener refers to locals of this test, so it must not be called once the test body has
    // returned.
    ear->onHeard = [&](VX::LNotificationDistributor*, VX::LNotification*) { times.push_back(services.now - start); };

    // Channel row 50 of 60: below the thumb.
    Move(18, 26 + 50);
    Press(18, 26 + 50);
    EXPECT_DOUBLE_EQ(bar->GetNormalizedValue(), 0.2);
    // The zone past the thumb; 0 is read back once the button is up.
    EXPECT_EQ(bar->GetPressedZone(), 2);
    EXPECT_EQ(channel->GetLookWeight(1), 1.0f) << "the pressed look shows between thumb and pointer";
    // The normal look keeps its full weight under the pressed one, because the pressed look covers
    // only a part of the channel.
    EXPECT_EQ(channel->GetLookWeight(0), 1.0f);
    RunIdle(390, 10);
    EXPECT_EQ(times.size(), 1u) << "nothing before 0.4 s";
    RunIdle(1000, 10);
    // Pages at 0.4 s, then every 0.2 s, until the thumb (35..51 at 0.8) covers row 50.
    ASSERT_EQ(times.size(), 4u);
    EXPECT_DOUBLE_EQ(bar->GetNormalizedValue(), 0.8);
    for (std::size_t i = 1; i < times.size(); ++i)
    {
        // The first repeat is checked against the start, the later ones against the previous page
        // as it really happened. Idle runs every 10 ms, so a page may be up to one such step late
        // but never early.
        const std::uint32_t due = i == 1 ? 400 : times[i - 1] + 200;
        EXPECT_GE(times[i], due) << i;
        EXPECT_LE(times[i], due + 10) << i;
    }
    EXPECT_EQ(channel->GetLookWeight(1), 0.0f) << "the pointer is on the thumb now";

    // Further down the paging goes on; the time on the thumb counts.
    Move(18, 26 + 58);
    Idle();
    EXPECT_DOUBLE_EQ(bar->GetNormalizedValue(), 1.0);
    Release(18, 26 + 58);
    EXPECT_EQ(bar->GetPressedZone(), 0);
    EXPECT_EQ(channel->GetLookWeight(1), 0.0f);
    EXPECT_EQ(channel->GetLookWeight(0), 1.0f);
    // The bar gives back its idle request with the release; one kept would go on calling it with
    // nothing to do.
    EXPECT_EQ(bar->GetIdleRequests(), 0);

    // Above the thumb, back toward the start; off the channel, nothing.
    Move(18, 27);
    Press(18, 27);
    EXPECT_DOUBLE_EQ(bar->GetNormalizedValue(), 0.8);
    // The button is still held, but the pointer has left the channel, so no repeat comes even
    // after a full second.
    Move(100, 200);
    RunIdle(1000, 10);
    EXPECT_DOUBLE_EQ(bar->GetNormalizedValue(), 0.8);
    Release(100, 200);
}

// The thumb follows the pointer by the distance from where it was grabbed: 22 pixels down over 44
// of travel is 0.5. A value set from outside during the drag is kept aside and neither moves the
// thumb nor sends a notification; the release applies it and then announces it.
TEST_F(ScrollBars, a_dragged_thumb_sets_the_value_at_once_and_what_others_ask_meanwhile_waits_for_the_end)
{
    const RCPtr<LScrollbar> bar = Bar("vbar");
    bar->SetVisibleFraction(0.1);
    bar->UpdateThumbSize(); // 16 long at 0, 44 of travel
    const RCPtr<VX::LButton> thumb = Find<VX::LButton>("vbar/channel/thumb");
    ear->Listen(*bar, L"NID_VALUE_CHANGE");

    Move(18, 26 + 8);
    Press(18, 26 + 8);
    Move(18, 26 + 8 + 22);
    EXPECT_TRUE(bar->IsDragging());
    EXPECT_EQ(ThumbAt(*bar), 22.0);
    EXPECT_DOUBLE_EQ(bar->GetNormalizedValue(), 0.5);
    EXPECT_EQ(ear->Take(), "vbar:NID_VALUE_CHANGE");

    // The call returns the value in force, not the one asked for, so a caller can tell that its
    // request was put off.
    EXPECT_DOUBLE_EQ(bar->SetNormalizedValue(0.9), 0.5) << "waits";
    EXPECT_EQ(ThumbAt(*bar), 22.0);
    EXPECT_EQ(ear->Take(), "");
    // The thumb stops at its last place, 60 - 16 = 44, while the pointer goes on.
    Move(200, 26 + 200); // far past the end and off the bar
    EXPECT_EQ(ThumbAt(*bar), 44.0);
    EXPECT_DOUBLE_EQ(bar->GetNormalizedValue(), 1.0);
    EXPECT_EQ(thumb->GetActiveLookIndex(), 2) << "pressed, though the pointer is outside";
    // Back within the travel the thumb is again exactly 11 from its start. The place is worked out
    // from the grab point, so the pixels lost beyond the end leave no offset behind.
    Move(18, 26 + 8 + 11);
    EXPECT_EQ(ThumbAt(*bar), 11.0);
    EXPECT_DOUBLE_EQ(bar->GetNormalizedValue(), 0.25);
    // Drops the changes of the last two moves, so the check after the release sees only what the
    // release sends.
    ear->Take();

    Release(18, 26 + 8 + 11);
    EXPECT_FALSE(bar->IsDragging());
    EXPECT_DOUBLE_EQ(bar->GetNormalizedValue(), 0.9) << "the last value asked for during the drag";
    // round(44 x 0.9) = round(39.6).
    EXPECT_EQ(ThumbAt(*bar), 40.0);
    EXPECT_EQ(ear->Take(), "vbar:NID_VALUE_CHANGE");
    // -1 stands for no value waiting, which no normalized value can be confused with.
    EXPECT_EQ(bar->GetPendingValue(), -1.0);
}

// An incomplete bar still keeps its value and answers keys; only the thumb has nowhere to go. What
// is missing is reported once, by name, while a whole bar stays out of the debug text.
TEST_F(ScrollBars, a_skin_that_lacks_parts_or_room_gives_a_debug_line_and_an_inert_bar)
{
    const std::string debug = DebugText();
    EXPECT_NE(debug.find("Scroll bar \"bare\" has no \"channel\", \"thumb\", \"dec\", \"inc\""), std::string::npos)
        << debug;
    EXPECT_NE(debug.find("Scroll bar \"flat\" has a channel without length"), std::string::npos) << debug;
    EXPECT_EQ(debug.find("\"vbar\""), std::string::npos) << "a whole bar is not reported";
    // The first and the last place of the name are the same, so it occurs exactly once.
    EXPECT_EQ(debug.find("\"bare\""), debug.rfind("\"bare\"")) << "once";

    for (const char* name : {"bare", "flat", "odd"})
    {
        const RCPtr<LScrollbar> bar = Bar(name);
        SCOPED_TRACE(name);
        bar->SetVisibleFraction(0.5);
        bar->UpdateThumbSize();
        EXPECT_DOUBLE_EQ(bar->SetNormalizedValue(0.5), 0.5);
        EXPECT_EQ(Key(*bar, 0x20230000), 1);
        EXPECT_EQ(bar->GetNormalizedValue(), 1.0);
        // "bare" has no thumb to look at. For the other two the travel is zero or negative, and a
        // division by it must not reach the position; both axes are checked, since the place along
        // the bar alone would not show a bad cross coordinate.
        if (const RCPtr<LControl> thumb = bar->GetThumb())
        {
            EXPECT_EQ(ThumbAt(*bar), 0.0) << "at the channel start";
            EXPECT_FALSE(std::isnan(thumb->GetPosition().x) || std::isnan(thumb->GetPosition().y));
        }
    }
    EXPECT_EQ(Bar("bare")->GetThumb().Get(), nullptr);

    // The odd bar's thumb (70 thick) is longer than its 28-pixel channel: a drag leaves the value.
    const RCPtr<LScrollbar> odd = Bar("odd");
    // The rule that a thumb is never shorter than it is thick holds even when the channel cannot
    // take it: "odd" is 70 tall, so its thumb is 70 long in 28 pixels.
    EXPECT_EQ(odd->GetThumbLength(), 70.0);
    odd->SetNormalizedValue(0.5);
    // Grabbed 5 pixels into the channel, which starts at 150 + 16, and pulled 20 to the right.
    // Without travel, distance cannot be turned into a value, so the value must stay as it was.
    Move(150 + 16 + 5, 20);
    Press(150 + 16 + 5, 20);
    Move(150 + 16 + 25, 20);
    Release(150 + 16 + 25, 20);
    EXPECT_EQ(odd->GetNormalizedValue(), 0.5);
    EXPECT_EQ(ThumbAt(*odd), 0.0);
}

// Goes round the circle in both directions: an offset set on the view moves the bars, and a bar
// set or dragged moves the view on its own axis only, so x stays at 108 throughout.
TEST_F(ScrollBars, a_scroll_view_and_its_bars_follow_each_other)
{
    const RCPtr<VX::LScrollView> view = Find<VX::LScrollView>("view");
    ASSERT_TRUE(view);
    const RCPtr<LScrollbar> vBar = Bar("view/vBar");
    const RCPtr<LScrollbar> hBar = Bar("view/hBar");
    ASSERT_EQ(view->SetClientExtent(400, 600), S_OK);
    ASSERT_TRUE(view->IsBarShown(true) && view->IsBarShown(false));
    // The client is 184 x 134: 466 pixels to scroll down, 216 across; the vertical channel is
    // 134 - 32 = 102 long and its thumb 102 x 134 / 600 = 23.
    EXPECT_EQ(vBar->GetThumbLength(), 23.0);

    // Half of each range, 216 / 2 and 466 / 2. The thumb has 102 - 23 = 79 of travel, and 39.5
    // rounds up to 40.
    view->SetScrollOffset({108, 233});
    EXPECT_DOUBLE_EQ(hBar->GetNormalizedValue(), 0.5);
    EXPECT_DOUBLE_EQ(vBar->GetNormalizedValue(), 0.5);
    EXPECT_EQ(ThumbAt(*vBar), 40.0) << "round(79 x 0.5)";

    vBar->SetNormalizedValue(1.0);
    EXPECT_EQ(view->GetScrollOffset(), VX::PointT<double>(108, 466));
    // Dragging the thumb scrolls at once; the view's own answer does not pull the thumb back.
    const double top = 120 + 16 + 79;
    Move(10 + 192, static_cast<std::int32_t>(top) + 5);
    Press(10 + 192, static_cast<std::int32_t>(top) + 5);
    Move(10 + 192, static_cast<std::int32_t>(top) + 5 - 79);
    EXPECT_EQ(ThumbAt(*vBar), 0.0);
    EXPECT_EQ(view->GetScrollOffset(), VX::PointT<double>(108, 0));
    Release(10 + 192, static_cast<std::int32_t>(top) + 5 - 79);
    // Looked at again after the release because that is when a waiting value is applied. The
    // offsets the view reported during the drag must not come back then as a jump.
    EXPECT_EQ(view->GetScrollOffset(), VX::PointT<double>(108, 0));
    EXPECT_EQ(vBar->GetNormalizedValue(), 0.0);
}

// Draws the bar alone onto a white surface for three values and checks pixels on each edge of the
// thumb and just beyond it, so a thumb one pixel off in place or size fails.
TEST_F(ScrollBars, the_thumb_is_drawn_at_the_start_the_middle_and_the_end_of_the_channel)
{
    const VX::ConstRCPtr<VX::LRenderer> renderer = VX::LRenderer::Create(VX::RendererTypeGdiPlus, {}, nullptr);
    const RCPtr<LScrollbar> bar = Bar("vbar");
    bar->SetVisibleFraction(0.25); // 16 long (its thickness), 44 of travel
    bar->UpdateThumbSize();
    for (const double value : {0.0, 0.5, 1.0})
    {
        bar->SetNormalizedValue(value);
        VX::ConstRCPtr<VX::LRenderContextInfo> context;
        ASSERT_EQ(renderer->InitRenderContextInfo({0, 0, 40, 110}, nullptr, 1, context), S_OK);
        VX::LRectRegion dirty;
        dirty.AddRect(0, 0, 40, 110);
        renderer->RenderStart(context);
        renderer->FillRect({0, 0, 40, 110}, VX::Color::FromARGB(0xFFFFFFFFu), false);
        {
            // The clip lives only in this block, so it is gone again before RenderFinish is called
            // on the context.
            VX::CAutoClip window(renderer, VX::RectT<double>(0, 0, 40, 110), VX::RectT<double>(0, 0, 40, 110),
                                 nullptr, false);
            VX::RCPtrArray<LControl> floating;
            ASSERT_EQ(bar->Draw(renderer, dirty, floating, false), S_OK);
        }
        renderer->RenderFinish(context);
        // The channel spans rows 26..85 of the bar's column 10..25; the thumb 16 rows from its place.
        const std::int32_t top = 26 + static_cast<std::int32_t>(std::lround(44 * value));
        SCOPED_TRACE("value " + std::to_string(value));
        // The two channel points move with the value. At 0 the thumb covers row 26, so the far end
        // is row 85 and the neighbour is row 42, the first below the thumb; otherwise they are row
        // 26 and the row just above the thumb.
        PixelCheck::Expect(PixelCheck::Drawn(context, "VX_SCROLLBAR_PNG"),
                           {
                               {18, top, kThumb, "the thumb's first row"},
                               {18, top + 15, kThumb, "its last row"},
                               {10, top + 8, kThumb, "its first column"},
                               {25, top + 8, kThumb, "its last column"},
                               {18, value == 0.0 ? 85 : 26, kChannel, "the far end of the channel"},
                               {18, top == 26 ? 42 : top - 1, kChannel, "the channel beside the thumb"},
                               {30, top + 8, 0xFFFFFFFFu, "right of the bar"},
                           });
    }
}

} // namespace
