// Tool tips: the show delay and the display time, also where the millisecond clock wraps; the
// quick re-show after a tip that was on the screen; placement inside the window near every
// edge; the width limit; keys and buttons that remove the tip; showing twice; the pointer that
// reaches the control under a tip and brings that control's tip; and the tip that hides itself
// from its own idle tick, freed only at the next pass.

#include "ControlsTestSupport.h"

#include "framework/controls/ToolTip.h"

namespace
{

using namespace ControlsTest;
using VX::LToolTip;
using VX::RCPtr;

std::string TipSkin()
{
    return SkinBuilder()
        .LookList("Back", {{0xFFFFFFFF}})
        .LookList("Tip", {{0xFFFFFFE0, 0xFF000000, 0xFF000000}})
        .Controls("<SubControl Class=\"Test.Control\" Name=\"root\" XSizeAbs=\"400\" YSizeAbs=\"300\">"
                  "<Skin Name=\"root\" LookList=\"Back\"/>"
                  "<SubControl Class=\"Test.Control\" Name=\"target\" XPositionAbs=\"10\" YPositionAbs=\"10\""
                  " XSizeAbs=\"100\" YSizeAbs=\"20\"><Skin Name=\"target\" LookList=\"Back\"/></SubControl>"
                  "<SubControl Class=\"Test.Control\" Name=\"wordy\" XPositionAbs=\"10\" YPositionAbs=\"40\""
                  " XSizeAbs=\"100\" YSizeAbs=\"20\"><Skin Name=\"wordy\" LookList=\"Back\"/></SubControl>"
                  "</SubControl>"
                  // floats over the neighbours, as the product's tip does
                  "<SubControl Class=\"Framework.ToolTip\" Name=\"toolTip\" ClipToParent=\"False\" Z_Order=\"100\""
                  " XSizeAbs=\"20\" YSizeAbs=\"16\" TextOverflowXType=\"Expand\" TextOverflowYType=\"Expand\">"
                  "<Skin Name=\"tip\" LookList=\"Tip\"/>"
                  "</SubControl>")
        .Document();
}

const char* const Strings = R"(<Root>
<StringTable ID="Test.Control|target">
  <String ID="TOOLTIP"><Locale LCID="0x0409">Target tip</Locale></String>
</StringTable>
<StringTable ID="Test.Control|wordy">
  <String ID="TOOLTIP"><Locale LCID="0x0409">A tip much longer than the window is wide, which has to wrap inside it somewhere before its end</Locale></String>
</StringTable>
</Root>)";

class ToolTips : public ControlsFixture
{
protected:
    void SetUp() override
    {
        ControlsFixture::SetUp();
        Load(TipSkin(), Strings);
        Open("root");
        LToolTip::SetLastHideTime(0);
        target = Find("target");
    }
    void TearDown() override
    {
        target = nullptr;
        ControlsFixture::TearDown();
    }

    RCPtr<LToolTip> Tip(const char* owner = "target") { return Find<LToolTip>(std::string(owner) + "/toolTip"); }
    // Idle passes every 10 ms until the tip's state changes or the limit passes; the time it took.
    std::uint32_t UntilStateChanges(std::uint32_t limit)
    {
        const RCPtr<LToolTip> tip = Tip();
        const std::int32_t state = tip->GetState();
        const std::uint32_t start = services.now;
        while (tip->GetState() == state && services.now - start < limit)
        {
            Advance(10);
            Idle();
        }
        return services.now - start;
    }

    RCPtr<VX::LControl> target;
};

TEST_F(ToolTips, a_tip_shows_after_its_delay_and_hides_after_its_time_also_where_the_clock_wraps)
{
    for (const std::uint32_t start : {100000u, 0xFFFFFFFFu - 300u})
    {
        SCOPED_TRACE(start);
        services.now = start;
        LToolTip::SetLastHideTime(start - 1000);
        ASSERT_EQ(target->ShowToolTip(true), S_OK);
        ASSERT_TRUE(Tip());
        EXPECT_EQ(Tip()->GetState(), LToolTip::Waiting);
        EXPECT_FALSE(Tip()->IsEffectivelyVisible(false));
        EXPECT_EQ(UntilStateChanges(2000), 510u) << "the first pass more than 500 ms on";
        EXPECT_EQ(Tip()->GetState(), LToolTip::Shown);
        EXPECT_TRUE(Tip()->IsEffectivelyVisible(true));
        EXPECT_EQ(UntilStateChanges(10000), 5010u);
        EXPECT_EQ(Tip()->GetState(), LToolTip::Hidden);
        EXPECT_EQ(LToolTip::GetLastHideTime(), services.now);
        Idle();
        EXPECT_FALSE(Tip()) << "gone from its control at the next pass";
    }
}

TEST_F(ToolTips, only_a_tip_that_was_on_the_screen_lets_the_next_one_come_at_once)
{
    ASSERT_EQ(target->ShowToolTip(true), S_OK);
    Advance(501);
    Idle();
    ASSERT_EQ(Tip()->GetState(), LToolTip::Shown);
    ASSERT_EQ(target->ShowToolTip(false), S_OK);

    struct Case
    {
        std::uint32_t after;
        std::int32_t state;
    };
    // Each case shows and hides again at once: a tip that never showed leaves the hide time be.
    for (const Case& c : {Case{49, LToolTip::Shown}, Case{40, LToolTip::Shown}, Case{50, LToolTip::Waiting},
                          Case{10, LToolTip::Waiting}})
    {
        Advance(c.after);
        ASSERT_EQ(target->ShowToolTip(true), S_OK);
        EXPECT_EQ(Tip()->GetState(), c.state) << c.after << " ms after the last hide";
        ASSERT_EQ(target->ShowToolTip(false), S_OK);
    }
}

TEST_F(ToolTips, a_tip_stays_inside_the_window_near_every_edge)
{
    struct Case
    {
        std::int32_t x, y;
    };
    for (const Case& c : {Case{0, 0}, Case{200, 100}, Case{399, 10}, Case{20, 299}, Case{399, 299}, Case{-5, -30}})
    {
        osWindow.pointer = VX::Point(c.x, c.y);
        target->SetScrollOffset({0.0, 7.0}); // the tip's parent scrolled: its frame moves, the tip does not
        ASSERT_EQ(target->ShowToolTip(true), S_OK);
        Advance(501);
        Idle();
        const RCPtr<LToolTip> tip = Tip();
        ASSERT_EQ(tip->GetState(), LToolTip::Shown);
        const VX::RectT<double> at = tip->GetRootRect();
        const double width = tip->GetSize().x;
        const double height = tip->GetSize().y;
        SCOPED_TRACE("pointer " + std::to_string(c.x) + "," + std::to_string(c.y));
        EXPECT_EQ(at.x, std::max(std::min<double>(c.x, 400 - width), 0.0));
        EXPECT_EQ(at.y, std::max(std::min<double>(c.y + 20, 300 - height), 0.0));
        EXPECT_LE(at.x + width, 400.0);
        EXPECT_LE(at.y + height, 300.0);
        target->ShowToolTip(false);
        Advance(100);
        Idle();
    }
}

TEST_F(ToolTips, a_long_text_wraps_within_the_window_less_its_margin)
{
    osWindow.pointer = VX::Point(30, 50);
    ASSERT_EQ(Find("wordy")->ShowToolTip(true), S_OK);
    Advance(501);
    Idle();
    const RCPtr<LToolTip> tip = Tip("wordy");
    ASSERT_TRUE(tip);
    EXPECT_LE(tip->GetSize().x, 392.0);
    EXPECT_GT(tip->GetSize().y, 16.0) << "wrapped onto more lines";
    EXPECT_GE(tip->GetRootRect().x, 0.0);
    EXPECT_LE(tip->GetRootRect().x + tip->GetSize().x, 400.0);
}

TEST_F(ToolTips, a_key_or_a_button_removes_the_tip_that_the_pointer_brought_and_showing_twice_makes_one_tip)
{
    for (const char* input : {"button", "key", "waiting"})
    {
        SCOPED_TRACE(input);
        pointer.Move(300, 200);
        Advance(100);
        Idle();
        pointer.Move(50, 20);
        ASSERT_TRUE(Tip()) << "the window shows the tip of the control under the pointer";
        EXPECT_EQ(target->ShowToolTip(true), S_OK) << "a second show keeps the one tip";
        EXPECT_EQ(target->GetChildren().GetCount(), 1u);
        if (std::string(input) != "waiting")
        {
            Advance(501);
            Idle();
            ASSERT_EQ(Tip()->GetState(), LToolTip::Shown);
        }
        if (std::string(input) == "key")
        {
            VX::KeyCode key;
            key.Code = 0x20410000;
            window->DispatchKey(VX::LKeyParam::Create(key, 0));
        }
        else
        {
            pointer.Press(50, 20);
            pointer.Release(50, 20);
        }
        EXPECT_EQ(Tip()->GetState(), LToolTip::Hidden);
        EXPECT_FALSE(Tip()->IsEffectivelyVisible(false));
        Idle();
        EXPECT_FALSE(Tip());
    }
}

// The target's tip comes up over "wordy", just below it. The pointer moved down onto the tip
// is over "wordy": the tip takes no pointer input, so "wordy" gets the hover and its own tip.
TEST_F(ToolTips, the_pointer_over_a_tip_reaches_the_control_under_it_which_brings_its_own_tip)
{
    Move(50, 20);
    Advance(501);
    Idle();
    const RCPtr<LToolTip> tip = Tip();
    ASSERT_TRUE(tip);
    ASSERT_EQ(tip->GetState(), LToolTip::Shown);
    const VX::RectT<double> at = tip->GetRootRect();
    ASSERT_TRUE(at.x <= 55.0 && at.Right() > 55.0 && at.y <= 45.0 && at.Bottom() > 45.0)
        << "the tip covers wordy where the pointer goes";

    VX::Point local;
    EXPECT_EQ(window->FindControlAt({55, 45}, local, false).Get(), Find("wordy").Get());
    EXPECT_EQ(local, VX::Point(45, 5));

    Move(55, 45);
    EXPECT_EQ(tip->GetState(), LToolTip::Hidden);
    const RCPtr<LToolTip> next = Tip("wordy");
    ASSERT_TRUE(next) << "the control under the tip has the pointer";
    EXPECT_EQ(next->GetState(), LToolTip::Shown) << "at once, the target's tip having just closed";
    EXPECT_TRUE(next->IsEffectivelyVisible(true));
    Idle();
    EXPECT_FALSE(Tip());
    EXPECT_EQ(window->FindControlAt({55, 70}, local, false).Get(), window->GetRootControl().Get())
        << "under wordy's own tip";
}

TEST_F(ToolTips, a_tip_that_hides_itself_in_its_idle_tick_is_freed_at_the_next_pass)
{
    ASSERT_EQ(target->ShowToolTip(true), S_OK);
    Advance(501);
    Idle();
    ASSERT_EQ(Tip()->GetState(), LToolTip::Shown);
    Advance(5001);
    Idle(); // hides, gives up its idle tick and leaves its parent, all inside the tick
    ASSERT_TRUE(Tip()) << "queued, not freed, while its own handler ran";
    EXPECT_EQ(Tip()->GetState(), LToolTip::Hidden);
    EXPECT_EQ(target->GetIdleRequests(), 1) << "the parent's request for the removal";
    Idle();
    EXPECT_FALSE(Tip());
    EXPECT_EQ(target->GetIdleRequests(), 0);
    Advance(100);
    Idle();
}

} // namespace
