// Sliders: page steps toward a click, the held track's repeat on the application clock, the
// thumb drag with a value set meanwhile, keys and wheel by user units with their hold
// notifications, looks, a table of tracks for the projection and the value, degenerate tracks,
// and the zero-size slider every up-down holds.

#include "ValueControlsTestSupport.h"

#include "framework/controls/Button.h"
#include "framework/controls/Slider.h"

#include <cmath>

namespace
{

using namespace ValueControlsTest;
using VX::LSlider;
using VX::RCPtr;
namespace Key = VX::Platform::VirtualKey;

// The thumb anchors are 10 x 10; "h" runs left to right, "v" bottom to top, "d" diagonally.
const char* const Skin = "<R><Application Name=\"Product\">" VX_VALUE_LOOKS "<Skins><Skin Name=\"Only\">"
    "<SubControl Class=\"Test.KeyRoot\" Name=\"root\" XSizeAbs=\"400\" YSizeAbs=\"300\">"
    " <Skin Name=\"root\" LookList=\"Solid\"/>"
    " <SubControl Class=\"Framework.Slider\" Name=\"h\" XPositionAbs=\"20\" YPositionAbs=\"20\" XSizeAbs=\"120\""
    "  YSizeAbs=\"20\"><Skin Name=\"h\" LookList=\"Slider\"/>"
    VX_ANCHOR("thumbStart", 0, 5) VX_ANCHOR("thumbEnd", 100, 5) "</SubControl>"
    " <SubControl Class=\"Framework.Slider\" Name=\"v\" XPositionAbs=\"200\" YPositionAbs=\"20\" XSizeAbs=\"20\""
    "  YSizeAbs=\"120\"><Skin Name=\"v\" LookList=\"Slider\"/>"
    VX_ANCHOR("thumbStart", 5, 100) VX_ANCHOR("thumbEnd", 5, 0) "</SubControl>"
    " <SubControl Class=\"Framework.Slider\" Name=\"d\" XPositionAbs=\"20\" YPositionAbs=\"100\" XSizeAbs=\"120\""
    "  YSizeAbs=\"120\"><Skin Name=\"d\" LookList=\"Slider\"/>"
    VX_ANCHOR("thumbStart", 0, 0) VX_ANCHOR("thumbEnd", 100, 100) "</SubControl>"
    " <SubControl Class=\"Framework.Panel\" Name=\"updown\" XPositionAbs=\"300\" YPositionAbs=\"200\""
    "  XSizeAbs=\"60\" YSizeAbs=\"20\">"
    "  <SubControl Class=\"Framework.Slider\" Name=\"slider1\" XSizeAbs=\"0\" YSizeAbs=\"0\">"
    "   <SubControl Class=\"Test.Control\" Name=\"thumbStart\" XSizeAbs=\"0\" YSizeAbs=\"0\"/>"
    "   <SubControl Class=\"Test.Control\" Name=\"thumbEnd\" XSizeAbs=\"0\" YSizeAbs=\"0\"/>"
    "  </SubControl>"
    " </SubControl>"
    "</SubControl></Skin></Skins></Application></R>";

// Opens the skin with the three visible tracks and the hidden slider, and keeps "h" at hand
// because most tests work on it. Its thumb has 100 pixels of travel, so a pixel is 0.01 of the
// value.
class Sliders : public ValueFixture
{
protected:
    void SetUp() override
    {
        ValueFixture::SetUp();
        Load(Skin);
        Open("root");
        h = Find<LSlider>("h");
        // A fatal failure during set-up keeps the test body from running, so the tests may use h
        // and its thumb without checking them.
        ASSERT_TRUE(h && h->GetThumb());
    }
    void TearDown() override
    {
        // The reference goes before the base takes the window down; held any longer, it would keep
        // the slider alive past its parent.
        h = nullptr;
        ValueFixture::TearDown();
    }

    // Moves a control through its layout, axis 0 being x and 1 being y. Each axis is read first
    // and only its absolute position replaced, so the size and the other parts of the position are
    // written back as they were.
    static void Place(VX::LControl& control, double x, double y)
    {
        VX::AxisPosition position;
        VX::AxisSize size;
        const double at[2] = {x, y};
        for (int axis = 0; axis < 2; ++axis)
        {
            control.GetLayout()->GetAxisLayout(axis, position, size);
            position.Absolute = at[axis];
            control.SetPositionSpec(axis, position, size);
        }
    }
    // The thumb's place inside the slider, as text such as "(50,5)", so that a failed check prints
    // both coordinates.
    static std::string Thumb(const LSlider& slider) { return At(slider.GetThumb()->GetPosition()); }

    RCPtr<LSlider> h;
};

// The thumb is a control of its own, with the class, size and place of thumbStart, and runs
// between the positions of the two anchors. The value 0.5 on a track from 0 to 100 puts it at 50.
// On "v" the start is at y 100 and the end at 0, so 0.25 is 100 - 25 = 75.
TEST_F(Sliders, are_made_from_their_anchors_with_a_thumb_of_the_start_anchor)
{
    EXPECT_EQ(Thumb(*h), "(0,5)");
    EXPECT_EQ(At(h->GetThumb()->GetSize()), "(10,10)");
    EXPECT_FALSE(Find("h/thumbStart")->GetLayout()->IsVisible) << "the anchors only mark the track";
    EXPECT_FALSE(Find("h/thumbEnd")->GetLayout()->IsVisible);
    EXPECT_TRUE(h->GetThumb()->GetLayout()->IsVisible);
    const auto* button = dynamic_cast<const VX::LButton*>(h->GetThumb().Get());
    ASSERT_TRUE(button) << "a button, as its anchor";
    // Needed for dragging: the button has to stay pressed when the pointer runs off it.
    EXPECT_TRUE(button->KeepsPressedOutside());
    // The middle of the 10 x 10 thumb, the point that is laid under the pointer.
    EXPECT_EQ(h->GetThumbHotSpot(), VX::Point(5, 5));
    // The full travel is 127 user units here, which makes one unit 1/127, or about 0.0079. The key
    // and wheel tests count in these.
    EXPECT_EQ(h->ValueFromPosition(1.0), 127.0);
    EXPECT_EQ(h->GetIntProperty(), 0);

    h->SetNormalizedValue(0.5);
    EXPECT_EQ(Thumb(*h), "(50,5)");
    const RCPtr<LSlider> v = Find<LSlider>("v");
    v->SetNormalizedValue(0.25);
    EXPECT_EQ(Thumb(*v), "(5,75)") << "value 1 lies at thumbEnd, above the start";
}

// A child that arrives under the name "thumb" with no layout of its own is given the placement of
// thumbStart. The thumb made earlier is renamed first, which frees the name.
TEST_F(Sliders, a_thumb_added_without_a_layout_takes_the_start_anchors_placement)
{
    ASSERT_EQ(h->RenameChild(h->GetThumb(), W("madeThumb")), S_OK);
    const RCPtr<ControlTest::RecordingControl> thumb(new ControlTest::RecordingControl(nullptr, W("thumb")));
    const auto bare = VX::RCPtr<VX::LControlDescriptor>::New(W("Test.Control"), W("thumb"), nullptr);
    // Hidden on purpose, so that the visibility found later can only come from being added.
    thumb->SetVisible(false);
    ASSERT_EQ(h->AddChild(thumb, bare), S_OK);
    EXPECT_EQ(thumb->GetParent(), h);
    EXPECT_TRUE(thumb->GetLayout()->IsVisible);
    EXPECT_EQ(At(thumb->GetSize()), "(10,10)");
    EXPECT_EQ(At(thumb->GetPosition()), "(0,5)");
    // A relative share left over would be added to the absolute amount and move the thumb away
    // from the anchor.
    EXPECT_EQ(thumb->GetLayout()->Position[0].Relative, 0.0f) << "placed by absolute amounts only";
}

// The pointer is given in the slider's own coordinates; the test adds the 20 pixels at which "h"
// lies in the window.
struct ClickCase
{
    std::int32_t x, y; // in the slider
    double value;
    const char* why;
};

// The aim is the pointer less the hot spot, so x 62 means 57 on the track. A page is 0.1, cut
// short when the aim is nearer: from 0.5 the click at 62 stops at 0.57, while the one at 98 aims
// at 0.93 and gets only to 0.6.
TEST_F(Sliders, track_clicks_step_a_tenth_toward_the_pointer_and_never_past_it)
{
    // The thumb (10 x 10, hot spot at its centre) starts at 0.5, at x 50..59 on a track 0..100.
    const ClickCase cases[] = {
        {98, 10, 0.6, "far beyond the thumb: one page"},
        {62, 10, 0.57, "just past the thumb: only to the pointer"},
        {20, 10, 0.4, "before the thumb: one page back"},
        {48, 10, 0.43, "just before it: back only to the pointer"},
    };
    for (const ClickCase& c : cases)
    {
        // Each case starts again from the middle, since the clicks would otherwise build on one
        // another.
        h->SetNormalizedValue(0.5);
        Press(20 + c.x, 20 + c.y);
        Release(20 + c.x, 20 + c.y);
        EXPECT_NEAR(h->GetNormalizedValue(), c.value, 1e-9) << c.why;
        EXPECT_EQ(h->GetThumb()->GetPosition().x, std::round(c.value * 100)) << c.why;
    }
}

// Unlike a scroll bar's channel, the track does not step at the press: the value is still 0 after
// 299 ms. Steps follow at 300, 400 and 500 ms, and the release adds the one that a click makes.
TEST_F(Sliders, a_held_track_repeats_after_three_tenths_then_every_tenth_while_hovered)
{
    // Held near the far end, 1 px moved so the press becomes a drag.
    Press(130, 30);
    Move(131, 30);
    ASSERT_TRUE(h->IsRepeating());
    EXPECT_EQ(h->GetIdleRequests(), 1);
    // Moves the clock on and runs one idle pass, so each call can show at most the steps of that
    // single pass.
    const auto afterIdle = [this](std::uint32_t ms) {
        Advance(ms);
        Idle();
        return Number(h->GetNormalizedValue());
    };
    EXPECT_EQ(afterIdle(299), "0") << "not before 0.3 s";
    EXPECT_EQ(afterIdle(1), "0.1");
    EXPECT_EQ(afterIdle(60), "0.1");
    EXPECT_EQ(afterIdle(40), "0.2");
    EXPECT_EQ(afterIdle(100), "0.3");

    // The slider ends at row 40 of the window, so row 80 is off it while the button stays down.
    Move(131, 80); // off the slider, still held
    EXPECT_EQ(afterIdle(100), "0.3") << "paused while the pointer is off";
    EXPECT_EQ(afterIdle(300), "0.3");
    Move(131, 30);
    // The pointer is back at 910 ms, 410 after the last step, yet only one step is made. The next
    // is due 100 ms after this one, at 1010, as the 99 and 1 below show; the missed steps are not
    // made up.
    EXPECT_EQ(afterIdle(10), "0.4") << "time spent away counted, overshoot dropped";
    EXPECT_EQ(afterIdle(99), "0.4");
    EXPECT_EQ(afterIdle(1), "0.5");

    Release(131, 30);
    EXPECT_FALSE(h->IsRepeating());
    // The idle request is given back along with the repeat.
    EXPECT_EQ(h->GetIdleRequests(), 0);
    EXPECT_EQ(Number(h->GetNormalizedValue()), "0.6") << "the release is a click too";
    EXPECT_EQ(afterIdle(1000), "0.6") << "nothing repeats after the release";
}

// The place comes from the pointer projected onto the track, so the 7 pixels it strays downward do
// not count. A value set during the drag waits, and the release sends it before the end of the
// capture, so a listener has the final value when it hears that the drag is over.
TEST_F(Sliders, a_thumb_drag_follows_the_pointer_and_applies_a_value_set_meanwhile_at_the_release)
{
    Watch(*h);
    // The thumb is at (0, 5) in the slider, (20, 25) in the window; grabbed at its centre.
    Press(25, 30);
    // 20 pixels from the grab point, hence 0.2.
    Move(45, 30);
    EXPECT_TRUE(h->IsDragging());
    EXPECT_EQ(Thumb(*h), "(20,5)");
    Move(75, 37); // off the track's line: projected onto it
    EXPECT_EQ(Thumb(*h), "(50,5)");
    // Returns the dragged value still in force; the request causes no VALUE in the list below.
    EXPECT_EQ(h->SetNormalizedValue(0.9), 0.5) << "kept pending";
    EXPECT_EQ(Thumb(*h), "(50,5)");
    EXPECT_EQ(Said(), "CAPTURE true, VALUE 0.2, VALUE 0.5");

    Move(300, 30); // past the end: clamped to the anchors
    EXPECT_EQ(Thumb(*h), "(100,5)");
    Release(300, 30);
    EXPECT_FALSE(h->IsDragging());
    EXPECT_EQ(Said(), "VALUE 1, VALUE 0.9, CAPTURE false") << "the pending value comes before the capture ends";
    EXPECT_EQ(Thumb(*h), "(90,5)");
    // -1 again means that nothing is waiting, so the next release has nothing to apply.
    EXPECT_EQ(h->GetPendingValue(), -1.0);

    // Without a value set meanwhile the release changes nothing.
    Press(115, 30);
    Move(65, 30);
    Release(65, 30);
    EXPECT_EQ(Said(), "CAPTURE true, VALUE 0.4, CAPTURE false");
}

// Every step is one unit of 1/127, so three steps read 0.0079, 0.0157 and 0.0236. KEY_DOWN is sent
// for the first press only, not for its auto-repeats or for another arrow pressed meanwhile, and
// KEY_UP when a key is let go.
TEST_F(Sliders, keys_and_wheel_move_one_unit_and_say_when_a_key_is_held_and_let_go)
{
    Watch(*h);
    // The focus sits on the thumb, inside the slider. The slider counts as focused through it and
    // shows look 1.
    h->GetThumb()->SetFocus(true);
    ASSERT_TRUE(h->ContainsFocus());
    EXPECT_EQ(h->GetActiveLookIndex(), 1) << "focused look";

    Key(Key::Up, true);
    Key(Key::Up, true); // auto-repeat
    Key(Key::Right, true);
    Key(Key::Up, false);
    EXPECT_EQ(Said(), "KEY_DOWN, VALUE 0.0079, VALUE 0.0157, VALUE 0.0236, KEY_UP");
    EXPECT_DOUBLE_EQ(h->ValueFromPosition(h->GetNormalizedValue()), 3.0);
    Key(Key::Down, true);
    Key(Key::Left, true);
    Key(Key::Left, false);
    EXPECT_EQ(Said(), "KEY_DOWN, VALUE 0.0157, VALUE 0.0079, KEY_UP");

    // A modified arrow is not the slider's: it goes on to the parent.
    Key(Key::Up, true, VX::KeyCode::ModShift);
    EXPECT_EQ(Said(), "");
    // The root records what reaches it, which proves that the key was passed on and not merely
    // ignored.
    EXPECT_EQ(Find<KeyRoot>("")->keys, "Shift+VKEY_UP");

    // Directions 1 and 3 step up, 0 and 2 step down. The value starts at one unit, so the five
    // steps read 2, 3, 2, 3, 2 units.
    Wheel(30, 30, 1);
    Wheel(30, 30, 1);
    Wheel(30, 30, 0);
    Wheel(30, 30, 3);
    Wheel(30, 30, 2);
    EXPECT_EQ(Said(), "VALUE 0.0157, VALUE 0.0236, VALUE 0.0157, VALUE 0.0236, VALUE 0.0157");

    // At the ends a further step changes nothing and says nothing of a value.
    h->SetNormalizedValue(1.0);
    // Empties the list, so the value set just above is not mistaken for an effect of the wheel or
    // the key.
    Said();
    Wheel(30, 30, 1);
    Key(Key::Up, true);
    EXPECT_EQ(Said(), "KEY_DOWN");
    EXPECT_EQ(h->GetNormalizedValue(), 1.0);
    h->SetNormalizedValue(0.0);
    Said();
    Key(Key::Down, true);
    EXPECT_EQ(Said(), "") << "still held: no second KEY_DOWN, and no change at 0";

    // The focus leaves while the key is held.
    Find<LSlider>("v")->GetThumb()->SetFocus(true);
    // The slider will not see the key come up once the focus is elsewhere, so it ends the hold
    // itself; otherwise a listener would take the key as held from then on.
    EXPECT_EQ(Said(), "KEY_UP -");
    EXPECT_EQ(h->GetActiveLookIndex(), 0);
    h->SetEnabled(false);
    // Look 2 is for a disabled slider; enabling it again brings back look 0, as the focus has gone
    // to "v".
    EXPECT_EQ(h->GetActiveLookIndex(), 2);
    h->SetEnabled(true);
    EXPECT_EQ(h->GetActiveLookIndex(), 0);
}

struct TrackCase
{
    const char* what;
    double sx, sy, ex, ey; // raw anchor positions
    std::int32_t px, py;   // the pointer
    const char* projected;
    // -1 marks a track that gives no value, where the value set before the case must be returned.
    double value; // of the projected point; -1: the value before
};

// The pointer is dropped at a right angle onto the line from start to end and held between the
// two. On the track (0,0) to (100,50) the pointer (50,50) gives (50 x 100 + 50 x 50) / 12500 =
// 0.6, that is (60,30). The projected point is then turned back into a value, so both directions
// of the calculation are checked together.
TEST_F(Sliders, project_points_onto_tracks_of_every_direction)
{
    const RCPtr<LSlider> d = Find<LSlider>("d");
    const RCPtr<VX::LControl> start = Find("d/thumbStart");
    const RCPtr<VX::LControl> end = Find("d/thumbEnd");
    const TrackCase cases[] = {
        {"vertical", 5, 100, 5, 0, 40, 30, "(5,30)", 0.7},
        {"vertical, beyond the end", 5, 100, 5, 0, 40, -30, "(5,0)", 1.0},
        {"horizontal", 0, 5, 100, 5, 30, 40, "(30,5)", 0.3},
        {"diagonal", 0, 0, 100, 100, 60, 40, "(50,50)", 0.5},
        {"diagonal, shallow", 0, 0, 100, 50, 50, 50, "(60,30)", 0.6},
        {"diagonal, beyond the box", 0, 0, 100, 100, 150, 170, "(100,100)", 1.0},
        {"reversed", 100, 100, 0, 0, 60, 40, "(50,50)", 0.5},
        {"reversed, before the start", 100, 100, 0, 0, 0, -20, "(0,0)", 1.0},
        {"anchors at one point", 30, 30, 30, 30, 70, 90, "(30,30)", -1},
        {"anchors under a pixel apart", 30, 30, 30.4, 30.3, 70, 90, "(30,30)", 0.0},
    };
    for (const TrackCase& c : cases)
    {
        // Gives the case without a length a known value to fall back on.
        d->SetNormalizedValue(0.25);
        // The layout rounds; the raw positions are set directly.
        start->SetBounds(VX::PointT<double>(c.sx, c.sy), start->GetSize());
        end->SetBounds(VX::PointT<double>(c.ex, c.ey), end->GetSize());
        // The anchors were moved behind the layout's back, so the slider is told to place its
        // thumb on the new track.
        d->PlaceThumb();
        const VX::Point p = d->ProjectOnTrack(c.px, c.py);
        EXPECT_EQ(At(p.ToDouble()), c.projected) << c.what;
        const double value = d->ValueFromPoint(p.x, p.y);
        // Two anchors at one point give a squared length of 0, and dividing by it would not yield
        // a number. With anchors half a pixel apart the projected point is rounded to the start,
        // so its value is 0.
        EXPECT_TRUE(std::isfinite(value)) << c.what;
        EXPECT_NEAR(value, c.value < 0 ? 0.25 : c.value, 1e-6) << c.what;
    }
}

// Without a length no pointer position means a value, so steps and drags must send no VALUE; the
// drag still begins and ends its capture. Keys and wheel count in units, not pixels, and go on
// working.
TEST_F(Sliders, a_track_of_one_point_keeps_its_value_through_steps_drags_and_keys)
{
    const RCPtr<LSlider> d = Find<LSlider>("d");
    Place(*Find("d/thumbStart"), 30, 30);
    Place(*Find("d/thumbEnd"), 30, 30);
    d->SetNormalizedValue(0.25);
    EXPECT_EQ(Thumb(*d), "(30,30)");
    Watch(*d);
    d->StepTowardPoint(90, 90);
    d->StepTowardPoint(0, 0);
    // Dragged from its thumb at (50, 130) in the window.
    Press(55, 135);
    Move(90, 170);
    Move(10, 120);
    Release(10, 120);
    EXPECT_EQ(Said(), "CAPTURE true, CAPTURE false");
    EXPECT_EQ(d->GetNormalizedValue(), 0.25);
    Wheel(55, 135, 1);
    // 0.25 + 1/127 = 0.2579.
    EXPECT_EQ(Said(), "VALUE 0.2579") << "units still step the value";
    // The whole debug text is compared, so the message may appear only once in spite of all the
    // steps and moves before it.
    EXPECT_EQ(DebugText(), "Slider \"d\": thumbStart and thumbEnd at one point; the value stays\n") << "said once";
}

// Size 0 gives a thumb of size 0 and both anchors at one point, yet the value can still be set and
// stepped. StepTowardPoint changes nothing, so the first thing heard is the 0.5 set after it.
TEST_F(Sliders, the_zero_size_slider_of_an_up_down_is_a_harmless_real_slider)
{
    const RCPtr<LSlider> hidden = Find<LSlider>("updown/slider1");
    ASSERT_TRUE(hidden) << "registered: it starts as a slider";
    ASSERT_TRUE(hidden->GetThumb());
    EXPECT_EQ(At(hidden->GetThumb()->GetSize()), "(0,0)");
    Watch(*hidden);
    hidden->StepTowardPoint(5, 5);
    hidden->SetNormalizedValue(0.5);
    // Called directly, as neither the pointer nor a click can lead the user to this slider. One
    // unit on from 0.5 is 0.5079.
    hidden->HandleHotKey(VX::LKeyParam::Create(VX::KeyCode::FromVirtualKey(Key::Up, true, 0, 0), 1));
    EXPECT_EQ(Said(), "VALUE 0.5, KEY_DOWN, VALUE 0.5079");
    EXPECT_EQ(Thumb(*hidden), "(0,0)");
    // The window's pointer passes over it without finding it.
    Press(305, 205);
    // The click lands in the panel that holds the slider, 5 pixels from the slider's corner, and
    // must leave it silent.
    Release(305, 205);
    EXPECT_EQ(Said(), "");
}

// The second skin halves the track and shrinks the anchors.
const char* const TwoSkins = "<R><Application Name=\"Product\">" VX_VALUE_LOOKS "<Skins>"
    "<Skin Name=\"Long\"><SubControl Class=\"Test.Control\" Name=\"root\" XSizeAbs=\"400\" YSizeAbs=\"300\">"
    " <Skin Name=\"root\" LookList=\"Solid\"/>"
    " <SubControl Class=\"Framework.Slider\" Name=\"h\" XPositionAbs=\"20\" YPositionAbs=\"20\" XSizeAbs=\"120\""
    "  YSizeAbs=\"20\"><Skin Name=\"h\" LookList=\"Slider\"/>"
    VX_ANCHOR("thumbStart", 0, 5) VX_ANCHOR("thumbEnd", 100, 5) "</SubControl></SubControl></Skin>"
    "<Skin Name=\"Short\"><SubControl Class=\"Test.Control\" Name=\"root\" XSizeAbs=\"400\" YSizeAbs=\"300\">"
    " <Skin Name=\"root\" LookList=\"Solid\"/>"
    " <SubControl Class=\"Framework.Slider\" Name=\"h\" XPositionAbs=\"20\" YPositionAbs=\"20\" XSizeAbs=\"120\""
    "  YSizeAbs=\"20\"><Skin Name=\"h\" LookList=\"Slider\"/>"
    "  <SubControl Class=\"Framework.Button\" Name=\"thumbStart\" XPositionAbs=\"0\" YPositionAbs=\"7\""
    "   XSizeAbs=\"6\" YSizeAbs=\"6\"><Skin Name=\"thumbStart\" LookList=\"Solid\"/></SubControl>"
    "  <SubControl Class=\"Framework.Button\" Name=\"thumbEnd\" XPositionAbs=\"50\" YPositionAbs=\"7\""
    "   XSizeAbs=\"6\" YSizeAbs=\"6\"/>"
    " </SubControl></SubControl></Skin>"
    "</Skins></Application></R>";

// A suite apart from Sliders, whose set-up opens a different skin and keeps a reference to one of
// its sliders.
class SliderSkins : public ValueFixture
{
};

// The slider object and its value survive the change of skin, while the thumb is made anew. Size,
// hot spot, place and the pixels per value must all come from the new anchors; anything kept from
// the old thumb would show in one of these checks.
TEST_F(SliderSkins, a_skin_change_makes_the_thumb_again_from_the_new_anchor)
{
    Load(TwoSkins);
    Open("root");
    RCPtr<LSlider> h = Find<LSlider>("h");
    h->SetNormalizedValue(0.5);
    m_factory->SetCurrentSkinIndex(1);
    ASSERT_EQ(m_factory->ApplySkinDescriptor(root.Get()), S_OK);
    ASSERT_EQ(Find<LSlider>("h"), h) << "the same slider, re-skinned";
    // The full list of children shows that the earlier thumb is gone and not just covered by the
    // new one.
    EXPECT_EQ(ControlTest::ChildNames(*h), "thumbStart,thumbEnd,thumb") << "one thumb, the new one";
    EXPECT_EQ(At(h->GetThumb()->GetSize()), "(6,6)");
    // Half of the 50-pixel track, at the new anchors' y.
    EXPECT_EQ(At(h->GetThumb()->GetPosition()), "(25,7)") << "value 0.5 on the new track";
    EXPECT_EQ(h->GetThumbHotSpot(), VX::Point(3, 3));

    // Dragged from its centre at (48, 30) in the window, it still drives the value.
    Watch(*h);
    // A plain control chooses no look again after a re-skin; the root is given one, so that
    // the pointer finds what lies on it.
    root->SelectLook(0);
    // The thumb's middle: 20 + 25 + 3 across and 20 + 7 + 3 down. Ten pixels on this 50-pixel
    // track are 0.2, so 0.5 becomes 0.7; on the old track they would have given 0.6.
    Press(48, 30);
    Move(58, 30);
    Release(58, 30);
    EXPECT_EQ(Said(), "CAPTURE true, VALUE 0.7, CAPTURE false");
    h = nullptr;
}

} // namespace
