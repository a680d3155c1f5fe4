// State setters: each returns early when nothing changes, and otherwise re-lays out, redraws
// and notifies once; fonts follow the parent; idle requests made before a window existed take
// effect once the tree has one.

#include "StateTestSupport.h"

#include "framework/render/Bitmap.h"
#include "framework/render/Font.h"

namespace
{

using namespace ControlTest;
using VX::ConstRCPtr;
using VX::LControl;
using VX::PointT;
using VX::RCPtr;

// Every test starts from the same small tree, root over panel over child, with an empty journal
// and zeroed redraw counters. Counts and journal entries in a test therefore come from its own
// calls alone, and a control added later in a test adds to both.
class Setters : public StateFixture
{
protected:
    void SetUp() override
    {
        StateFixture::SetUp();
        panel = Add(root.Get(), "panel", 0);
        child = Add(panel.Get(), "child", 0);
        // Whatever building the tree logged or redrew is thrown away here, after the last Add;
        // done earlier, the first expectation of a test would see it.
        TakeJournal();
        Reset();
    }
    void TearDown() override
    {
        // The fixture's own references go first, so that they do not keep the two controls alive
        // through the base class's teardown.
        panel = child = nullptr;
        StateFixture::TearDown();
    }
    // Zeroes the redraw counters only. The journal and the window's hitTests keep their contents,
    // so a test that needs those fresh has to clear them itself.
    void Reset()
    {
        for (auto& control : controls)
            control->invalidations = 0;
    }

    RCPtr<StateControl> panel, child;
};

TEST_F(Setters, enabled_and_visible_redraw_and_announce_once_and_only_on_a_change)
{
    panel->SetEnabled(false);
    EXPECT_EQ(panel->invalidations, 1);
    // The panel finishes its three entries before the child starts. The child is never called
    // directly: its state includes that of its ancestors, so it announces the change as its own.
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"panel:changed C00>800", "panel:CONDITION_CHANGE",
                                                       "panel:ENABLED", "child:changed C00>800",
                                                       "child:CONDITION_CHANGE", "child:ENABLED"}));
    panel->SetEnabled(false);
    EXPECT_EQ(panel->invalidations, 1);
    EXPECT_TRUE(TakeJournal().empty());
    // Enabling again brings the state back to C00, the starting point the hiding step expects; its
    // entries and redraws are dropped.
    panel->SetEnabled(true);
    TakeJournal();
    Reset();

    // Hiding redraws while the control still shows: afterwards it would not reach the window.
    EXPECT_FALSE(panel->SetVisible(false));
    EXPECT_EQ(panel->invalidations, 1);
    VX::LRectRegion dirty;
    window->TakeDirtyRegion(dirty);
    EXPECT_FALSE(dirty.IsEmpty()) << "the area it covered is drawn again";
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"panel:changed C00>400", "panel:CONDITION_CHANGE",
                                                       "panel:VISIBLITY", "child:changed C00>400",
                                                       "child:CONDITION_CHANGE", "child:VISIBLITY"}));
    EXPECT_FALSE(panel->SetVisible(false));
    // The child's own flag is already true, so nothing changes and nothing is logged, yet the
    // result is false because the panel above it is hidden.
    EXPECT_FALSE(child->SetVisible(true)) << "the answer counts the ancestors";
    EXPECT_EQ(panel->invalidations, 1);
    EXPECT_TRUE(TakeJournal().empty());
    EXPECT_TRUE(panel->SetVisible(true));
    // The counter was last zeroed before the hiding, so 2 means one redraw for hiding and one for
    // showing, with none from the repeated calls between.
    EXPECT_EQ(panel->invalidations, 2);
}

TEST_F(Setters, text_value_scroll_and_looks_change_once)
{
    EXPECT_EQ(panel->SetText(W("Hello")), S_OK);
    EXPECT_EQ(panel->invalidations, 1);
    // The text setter answers S_OK for a change and 1 for an equal text. Both count as success to
    // SUCCEEDED, so a caller that cares has to compare the value.
    EXPECT_EQ(panel->SetText(W("Hello")), 1);
    EXPECT_FALSE(panel->AssignText(W("Hello"), false));
    EXPECT_EQ(panel->invalidations, 1) << "an equal text draws nothing";
    EXPECT_TRUE(panel->AssignText(W("hello"), false)) << "case counts";
    Reset();

    // A logarithmic range: the value is reported in the range, the position clamped.
    ASSERT_EQ(panel->SetValueRange(10.0, 1000.0, 1), S_OK);
    // The position is clamped to 1.0 before it is stored, and the notification carries both the
    // position and the value at the top of the range, 1000.
    EXPECT_EQ(panel->SetNormalizedValue(2.0), 1.0);
    // Nothing emptied the journal since SetUp, so this list also shows that setting texts and the
    // range adds no entry.
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"panel:value changed", "panel:VALUE_CHANGE 1.000000 1000.000000"}));
    // 1.5 is clamped to 1.0 as well, and the comparison sees the clamped position, so this counts
    // as no change.
    EXPECT_EQ(panel->SetNormalizedValue(1.5), 1.0);
    EXPECT_TRUE(TakeJournal().empty());
    EXPECT_EQ(panel->SetNormalizedValue(0.5), 0.5);
    // Halfway on a logarithmic scale from 10 to 1000 is 10 * 100^0.5 = 100; a linear scale would
    // give 505.
    EXPECT_EQ(TakeJournal().back(), "panel:VALUE_CHANGE 0.500000 100.000000");

    // Offsets are whole pixels, half away from zero; the children hear of it once.
    EXPECT_EQ(panel->SetScrollOffset({10.5, -2.5}), PointT<double>(11.0, -3.0));
    EXPECT_EQ(panel->GetScrollOffset(), PointT<double>(11.0, -3.0));
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"child:parent scrolled", "panel:SCROLL_OFFSET_CHANGE"}));
    // The counter was zeroed before the value range was set, so the one redraw is the scroll's:
    // moving the value did not redraw the panel.
    EXPECT_EQ(panel->invalidations, 1);
    // 10.6 and -2.6 round to the same 11 and -3. The comparison is made on rounded offsets, so
    // movement below a pixel causes neither redraw nor notification.
    EXPECT_EQ(panel->SetScrollOffset({10.6, -2.6}), PointT<double>(11.0, -3.0));
    EXPECT_TRUE(TakeJournal().empty());
    EXPECT_EQ(panel->invalidations, 1);
    Reset();
    // Content moved under a pointer resting on the panel: the window looks again.
    EXPECT_EQ(window->hitTests, 0);
    // The hover control is the child, not the panel itself, so a scroll has to look at the whole
    // subtree under it. The counter is zeroed afterwards so that only the scroll is counted.
    window->SetHoverControl(child);
    window->hitTests = 0;
    panel->SetScrollOffset({0.0, 0.0});
    EXPECT_EQ(window->hitTests, 1);
    TakeJournal();
    Reset();

    GiveLooks(*panel, {{{}, 1.0f}, {{}, 0.0f}});
    Reset();
    // An out-of-range weight is dropped silently with S_OK, while an index past the two looks is
    // an error. The return value alone does not tell that a weight was stored.
    EXPECT_EQ(panel->SetLookWeight(1, 1.5f, false), S_OK);
    EXPECT_EQ(panel->GetLookWeight(1), 0.0f) << "a weight outside 0..1 is ignored";
    EXPECT_EQ(panel->invalidations, 0);
    EXPECT_EQ(panel->SetLookWeight(2, 1.0f, false), E_INVALIDARG);
    // With true as the last argument the other look gives up its weight: look 1 goes to 1 and look
    // 0 from 1 to 0, with a single redraw for both.
    EXPECT_EQ(panel->SetLookWeight(1, 1.0f, true), S_OK);
    EXPECT_EQ(panel->GetLookWeight(0), 0.0f);
    EXPECT_EQ(panel->invalidations, 1);

    VX::Array<VX::Rect> rects;
    rects.Add(VX::Rect(0, 0, 10, 10));
    EXPECT_EQ(panel->SetLookRegion(2, rects), E_INVALIDARG);
    EXPECT_EQ(panel->SetLookRegion(0, rects), S_OK);
    EXPECT_FALSE(panel->GetLook(0)->GetLookRegion().IsEmpty());
    // One redraw from the weight change and one from the region; the refused index 2 added none.
    EXPECT_EQ(panel->invalidations, 2);
    EXPECT_EQ(panel->SetLookClientPart(nullptr, 0), E_INVALIDARG);
    // Setting the same part again answers S_OK, not the 1 that the text and overlay setters give,
    // so only the redraw counter shows that nothing happened.
    EXPECT_EQ(panel->SetLookClientPart(panel->GetLook(0)->GetClientPart(), 0), S_OK);
    EXPECT_EQ(panel->invalidations, 2) << "the same part: nothing to redraw";
    EXPECT_EQ(panel->SetLookClientPart(panel->GetLook(1)->GetClientPart(), 0), S_OK);
    // The part is shared, not copied: both looks now point to the same object, so a change to it
    // would show in both.
    EXPECT_EQ(panel->GetLook(0)->GetClientPart().Get(), panel->GetLook(1)->GetClientPart().Get());
    EXPECT_EQ(panel->invalidations, 3);
    EXPECT_EQ(child->SetLookClientPart(panel->GetLook(1)->GetClientPart(), 0), E_FAIL) << "no look";

    // An overlay on the active look redraws, one on a look not shown does not.
    const auto bitmap = VX::LBitmap::CreateFilledBitmap({4, 4}, VX::Color::FromARGB(0xFF00FF00u));
    Reset();
    // Look 1 is the active one because the weight step above moved all the weight to it;
    // reordering these steps would swap which overlay redraws.
    EXPECT_EQ(panel->SetLookOverlay(1, bitmap), S_OK);
    ASSERT_TRUE(panel->GetLook(1)->GetOverlayPart());
    EXPECT_EQ(panel->GetLook(1)->GetOverlayPart()->GetContentRef().Get(), bitmap.Get());
    EXPECT_EQ(panel->invalidations, 1);
    EXPECT_EQ(panel->SetLookOverlay(1, bitmap), 1);
    EXPECT_EQ(panel->SetLookOverlay(0, bitmap), S_OK);
    EXPECT_EQ(panel->invalidations, 1);
    // A null bitmap removes the overlay part altogether instead of leaving an empty one.
    EXPECT_EQ(panel->SetLookOverlay(1, nullptr), S_OK);
    EXPECT_FALSE(panel->GetLook(1)->GetOverlayPart());
    EXPECT_EQ(panel->SetLookOverlay(5, bitmap), E_FAIL);
}

TEST_F(Setters, bounds_redraw_the_old_and_the_new_area_and_nothing_when_equal)
{
    const PointT<double> position = child->GetPosition();
    const PointT<double> size = child->GetSize();
    EXPECT_EQ(child->SetBounds(position, size), 1);
    EXPECT_EQ(child->invalidations, 0);
    // A move keeps the size, so the layout does not put it back.
    EXPECT_EQ(child->SetBounds({5.0, 6.0}, size), S_OK);
    EXPECT_EQ(child->GetPosition(), PointT<double>(5.0, 6.0));
    // One redraw for the area left behind and one for the area taken; without the first, the old
    // image would stay on the window.
    EXPECT_EQ(child->invalidations, 2);
}

TEST_F(Setters, rules_and_fonts_re_lay_out_the_control)
{
    // These are copies of the current rules, so only the absolute values differ from what the
    // layout already holds.
    VX::AxisPosition x = child->GetLayout()->Position[0];
    VX::AxisSize width = child->GetLayout()->Size[0];
    x.Absolute = 7.0;
    width.Absolute = 30.0;
    // The result is inverted from what one might expect: false means the rules were stored as
    // given, true that they were not.
    EXPECT_FALSE(child->SetPositionSpec(0, x, width)) << "the rules stand as given";
    EXPECT_EQ(child->GetPosition().x, 7.0);
    EXPECT_EQ(child->GetSize().x, 30.0);
    EXPECT_TRUE(child->SetPositionSpec(2, x, width)) << "no such axis: nothing stored";

    VX::AxisPosition y = child->GetLayout()->Position[1];
    VX::AxisSize height = child->GetLayout()->Size[1];
    y.Absolute = 3.0;
    height.Absolute = 12.0;
    x.IsDocked = true;
    const std::int32_t counter = panel->GetChildren().GetChangeCounter();
    EXPECT_FALSE(child->SetPlacement(x, width, y, height));
    EXPECT_EQ(child->GetPosition().y, 3.0);
    EXPECT_EQ(child->GetSize().y, 12.0);
    EXPECT_NE(panel->GetChildren().GetChangeCounter(), counter) << "docking moves it in its parent's draw order";

    VX::SizeLimit minimum;
    // The width rule still says 30, so the minimum wins and the child becomes 50 wide; the default
    // maximum does not hold it back.
    minimum.Absolute = 50.0;
    VX::SizeLimit maximum;
    EXPECT_FALSE(child->SetSizeLimits(0, minimum, maximum));
    EXPECT_EQ(child->GetSize().x, 50.0) << "grown to its new minimum";

    // A font re-lays out too: the rules changed behind the control's back take effect.
    child->GetLayout()->Size[0].Absolute = 60.0;
    child->GetLayout()->MinSize[0] = VX::SizeLimit();
    Reset();
    ASSERT_EQ(child->SetFont(VX::LFont::Get(W("Other Face"), 11.0f, 0)), S_OK);
    EXPECT_EQ(child->GetSize().x, 60.0);
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"child:font changed"}));
    EXPECT_EQ(child->SetFont(VX::LFont::Get(W("Other Face"), 11.0f, 0)), 1);
    EXPECT_EQ(child->SetFont(nullptr), E_INVALIDARG);
    EXPECT_TRUE(TakeJournal().empty());
}

TEST_F(Setters, a_font_change_reaches_the_children_that_follow_their_parent)
{
    ASSERT_EQ(panel->ApplyFontSpec(W("Panel Face"), 12.0f, 0, false), S_OK);
    // One child takes one and a half times its parent's size, one only its parent's face, one
    // has a font of its own.
    child->SetFontFollowsParent(true);
    // The factor applies to the parent's 12, giving 18, while style 2 is the child's own.
    ASSERT_EQ(child->ApplyFontSpec(VX::String(), 1.5f, 2, true), S_OK);
    const auto sameFace = Add(panel.Get(), "sameFace", 0);
    sameFace->SetFontFollowsParent(true);
    // A size without the relative flag is taken as it is, and a style of -1 means the parent's
    // style.
    ASSERT_EQ(sameFace->ApplyFontSpec(VX::String(), 9.0f, -1, false), S_OK);
    const auto own = Add(panel.Get(), "own", 0);
    ASSERT_EQ(own->ApplyFontSpec(W("Own Face"), 8.0f, 0, false), S_OK);
    EXPECT_EQ(Utf8(child->GetFont()->GetFaceName()), "Panel Face");
    EXPECT_EQ(child->GetFont()->GetSize(), 18.0f);
    EXPECT_EQ(child->GetFont()->GetStyle(), 2);

    TakeJournal();
    // The following children work out their fonts again from their specs: child gets 1.5 * 20 = 30
    // and keeps style 2, sameFace keeps 9 and takes style 1.
    ASSERT_EQ(panel->SetFont(VX::LFont::Get(W("New Face"), 20.0f, 1)), S_OK);
    EXPECT_EQ(Utf8(child->GetFont()->GetFaceName()), "New Face");
    EXPECT_EQ(child->GetFont()->GetSize(), 30.0f);
    EXPECT_EQ(child->GetFont()->GetStyle(), 2) << "its own style stays";
    EXPECT_EQ(Utf8(sameFace->GetFont()->GetFaceName()), "New Face");
    EXPECT_EQ(sameFace->GetFont()->GetSize(), 9.0f);
    EXPECT_EQ(sameFace->GetFont()->GetStyle(), 1);
    EXPECT_EQ(Utf8(own->GetFont()->GetFaceName()), "Own Face");
    // The parent is announced before its children. The control with its own font is absent because
    // it neither follows nor changes.
    EXPECT_EQ(TakeJournal(),
              (std::vector<std::string>{"panel:font changed", "child:font changed", "sameFace:font changed"}));

    // Without a parent to follow, the system font is the base; taking all of it is that font,
    // which the control got when it was made.
    const auto top = Place<StateControl>(nullptr, "top", {0, 0, 10, 10});
    // Size 0 and style -1 both mean the base's, so the result equals the font already set and the
    // answer is 1.
    EXPECT_EQ(top->ApplyFontSpec(VX::String(), 0.0f, -1, false), 1);
    EXPECT_EQ(Utf8(top->GetFont()->GetFaceName()), "Base Face");
    EXPECT_EQ(top->GetFont()->GetSize(), 10.0f);
}

TEST_F(Setters, a_new_control_takes_the_system_font_of_its_moment)
{
    class ChangingServices : public StateServices
    {
    public:
        void GetSystemFont(VX::String& face, float& size, std::int32_t& style) override
        {
            face = W(current.face);
            size = current.size;
            style = current.style;
        }
        struct SystemFont
        {
            const char* face;
            float size;
            std::int32_t style;
        } current{"Base Face", 10.0f, 0};
    } changing;
    // The services are replaced only for this scope. They are declared before it and so outlive
    // it, which keeps them valid until the previous ones are back.
    const VX::AppServices::ScopedServices scope{changing};
    // Each of the first steps changes one thing, face, then size, then style, and the last changes
    // all three back. A font remembered under only some of these would fail at one step.
    const ChangingServices::SystemFont fonts[] = {
        {"Base Face", 10.0f, 0}, {"System Face", 10.0f, 0}, {"System Face", 12.0f, 0},
        {"System Face", 12.0f, 1}, {"Base Face", 10.0f, 0},
    };
    for (const ChangingServices::SystemFont& font : fonts)
    {
        changing.current = font;
        const auto top = Place<StateControl>(nullptr, "top", {0, 0, 10, 10});
        SCOPED_TRACE(std::string(font.face) + " " + std::to_string(font.size) + " " + std::to_string(font.style));
        // Pointers are compared, which works because LFont::Get hands out the same object for
        // equal face, size and style.
        EXPECT_EQ(top->GetFont().Get(), VX::LFont::Get(W(font.face), font.size, font.style).Get());
    }
}

TEST_F(Setters, idle_requests_made_before_the_window_take_effect_when_it_comes)
{
    const auto top = Place<StateControl>(nullptr, "top", {0, 0, 10, 10});
    const auto below = Place<StateControl>(top.Get(), "below", {0, 0, 10, 10});
    const auto quiet = Place<StateControl>(top.Get(), "quiet", {0, 0, 10, 10});
    for (const auto& control : {top, below, quiet})
        control->Initialize();
    // No window exists yet, so the request can only be counted; the handler is registered later.
    below->RequestIdle();
    ASSERT_EQ(below->GetIdleRequests(), 1);

    EXPECT_EQ(below->SetRootWindow(ConstRCPtr<VX::LRootWindow>(window.Get())), E_FAIL) << "not at the top";
    // Giving the window to the top reaches the whole tree: below, with its open request, registers
    // for idle, while quiet asked for nothing and must not.
    EXPECT_EQ(top->SetRootWindow(ConstRCPtr<VX::LRootWindow>(window.Get())), S_OK);
    EXPECT_TRUE(below->GetNotificationHandler()->HasHandler(window.Get(), L"NID_IDLE"));
    EXPECT_FALSE(quiet->GetNotificationHandler()->HasHandler(window.Get(), L"NID_IDLE"));
    // Registering does not use up the request; the count stays at 1.
    EXPECT_EQ(below->GetIdleRequests(), 1);
    // The request is still open, so its handler is taken off by hand before the tree loses the
    // window.
    below->GetNotificationHandler()->RemoveNotificationHandler(ConstRCPtr<VX::LNotificationDistributor>(window.Get()),
                                                              L"NID_IDLE");
    top->SetRootWindow(nullptr);
}

} // namespace
