// Knobs: create parameters (good, missing and bad texts), the film strip and its overlays, the
// radial gesture across its arc and dead zone, the linear gesture with its diagonal damping and
// the Ctrl fine mode, a value set during a drag, keys and wheel, and knobs without frames or
// with a range of one pixel.

#include "ValueControlsTestSupport.h"

#include "framework/controls/Knob.h"
#include "framework/render/RectRegion.h"
#include "framework/render/VisualPart.h"

#include <cmath>
#include <map>

namespace
{

using namespace ValueControlsTest;
using VX::LKnob;
using VX::RCPtr;
namespace Key = VX::Platform::VirtualKey;

// The tests below write their expected numbers out for 16 frames: the derived range of 128 pixels,
// overlay looks 17 and 18, and the frame chosen as round(15 * value). A change here has to be
// carried into those tables by hand.
constexpr int kFrames = 16;

// Frame i is filled with 0xFF0000ii; the focus overlay is green, the disabled one white.
std::string KnobSkin()
{
    // The four strings collect sibling elements for one pass of the loop, in which entry i gets
    // its own colour, part and look, linked by the names C, P and L plus the number. The loop runs
    // two past the frames so that 16 becomes the focus overlay and 17 the disabled one.
    std::string colours, parts, looks, frames;
    for (int i = 0; i <= kFrames + 1; ++i)
    {
        char argb[16];
        // Frames are coloured i + 1, so frame 0 is 0xFF000001 and frame 15 is 0xFF000010.
        // PaintedFrames takes the 1 off again to get back from a colour to a frame number, so both
        // places have to change together. The text is ten characters and a terminator, which fits
        // the buffer.
        std::snprintf(argb, sizeof argb, "0xFF%06X", i < kFrames ? i + 1 : i == kFrames ? 0x00FF00 : 0xFFFFFF);
        const std::string n = std::to_string(i);
        colours += "<Colorizer Name=\"C" + n + "\" ColorType=\"SolidFill\" Color=\"" + argb + "\"/>";
        parts += "<Part Name=\"P" + n + "\" Width=\"4\" Height=\"4\" ResizeType=\"Stretch\" ColorizerName=\"C" + n +
                 "\"/>";
        looks += "<Look Name=\"L" + n + "\"><ClientPart Name=\"P" + n +
                 "\" OffsetLeft=\"0\" OffsetTop=\"0\" OffsetRight=\"0\" OffsetBottom=\"0\"/></Look>";
        // The entry after the frames stays empty; the two overlays follow it.
        frames += "<Look Name=\"L" + n + "\" Index=\"" + std::to_string(i < kFrames ? i : i + 1) + "\"/>";
    }
    colours += "<Colorizer Name=\"Back\" ColorType=\"SolidFill\" Color=\"0xFF404040\"/>";
    parts += "<Part Name=\"Back\" Width=\"4\" Height=\"4\" ResizeType=\"Stretch\" ColorizerName=\"Back\"/>";
    looks += "<Look Name=\"Back\"><ClientPart Name=\"Back\" OffsetLeft=\"0\" OffsetTop=\"0\" OffsetRight=\"0\""
             " OffsetBottom=\"0\"/></Look>";
    // An empty look list leaves the Skin element out altogether, which is how "bare" comes to have
    // no frames. NOT_FOCUSABLE is given as false so that the knobs can take the focus, which the
    // key and overlay tests rely on. The y argument comes last because only "bad" needs another
    // row.
    const auto knob = [](const char* name, int x, const char* lookList, const std::string& params, int y = 20) {
        return std::string("<SubControl Class=\"Framework.Knob\" Name=\"") + name + "\" XPositionAbs=\"" +
               std::to_string(x) + "\" YPositionAbs=\"" + std::to_string(y) +
               "\" XSizeAbs=\"40\" YSizeAbs=\"40\">" +
               (*lookList ? std::string("<Skin Name=\"") + name + "\" LookList=\"" + lookList + "\"/>" : "") +
               "<CreateParamList><CreateParam ID=\"NOT_FOCUSABLE\">false</CreateParam>" + params +
               "</CreateParamList></SubControl>";
    };
    const auto param = [](const char* id, const char* text) {
        return std::string("<CreateParam ID=\"") + id + "\">" + text + "</CreateParam>";
    };
    // The strip is declared with 19 looks: 16 frames at 0 to 15, nothing at 16, and the overlays
    // at 17 and 18. The knobs stand 60 pixels apart and are 40 wide, so none overlaps its
    // neighbour. "linear" comes first, which makes it the control that has the focus when the
    // window opens.
    return "<R><Application Name=\"Product\"><Colorizers>" + colours + "</Colorizers><Parts>" + parts +
           "</Parts><Looks>" + looks + "</Looks><LookLists><LookList Name=\"Strip\" NumLooks=\"" +
           std::to_string(kFrames + 3) + "\">" + frames +
           "</LookList><LookList Name=\"Root\" NumLooks=\"1\"><Look Name=\"Back\" Index=\"0\"/></LookList>"
           "</LookLists><Skins><Skin Name=\"Only\">"
           "<SubControl Class=\"Test.Control\" Name=\"root\" XSizeAbs=\"400\" YSizeAbs=\"300\">"
           "<Skin Name=\"root\" LookList=\"Root\"/>" +
           knob("linear", 20, "Strip", "") +
           knob("fine", 80, "Strip", param("LINEAR_GESTURE_FULL_RANGE", " 128") +
                                         param("FINE_ADJUST_MULTIPLIER", "0")) +
           knob("radial", 140, "Strip",
                param("RADIAL_GESTURE_START_ANGLE", "-135") + param("RADIAL_GESTURE_END_ANGLE", "495")) +
           knob("fineOnly", 200, "Strip", param("FINE_ADJUST_MULTIPLIER", "0.5")) +
           knob("bare", 260, "", "") + knob("one", 320, "Strip", param("LINEAR_GESTURE_FULL_RANGE", "1")) +
           knob("bad", 20, "Strip",
                param("RADIAL_GESTURE_START_ANGLE", "nan") + param("RADIAL_GESTURE_END_ANGLE", "-inf") +
                    param("FINE_ADJUST_MULTIPLIER", "inf") + param("LINEAR_GESTURE_FULL_RANGE", "many"),
                100) +
           "</SubControl></Skin></Skins></Application></R>";
}

// Each test gets a fresh window with the seven knobs of KnobSkin. A gesture goes either through
// the window with Drag or straight to the control with DragDirectly, and the outcome is read from
// the knob's value, from the events logged after Watch and taken with Said, or from the fill calls
// the renderer recorded.
class Knobs : public ValueFixture
{
protected:
    void SetUp() override
    {
        ValueFixture::SetUp();
        Load(KnobSkin());
        Open("root");
    }

    // Drags the named knob from its centre by the moves given (window coordinates are its own
    // plus its place), each move its own event.
    void Drag(LKnob& knob, const std::vector<VX::Point>& moves, bool release = true)
    {
        const VX::Point at = knob.GetPosition().RoundToInt();
        Press(at.x + 20, at.y + 20);
        for (const VX::Point& p : moves)
            Move(at.x + p.x, at.y + p.y);
        if (release && !moves.empty())
            Release(at.x + moves.back().x, at.y + moves.back().y);
    }
    // The same straight through the knob's input side, for a knob the pointer cannot hit.
    void DragDirectly(LKnob& knob, const std::vector<VX::Point>& moves)
    {
        // The fake window's button state is kept in step with the events: down before the press is
        // delivered, and up again before the release is.
        osWindow.buttons = 1;
        knob.HandleMouseDown(VX::LMouseButtonParam::Create(1, VX::Point(20, 20), 0, 0, 1, 0));
        for (const VX::Point& p : moves)
            knob.HandleMouseMove(VX::LPointWithModifiersParam::Create(p, 0, 0));
        osWindow.buttons = 0;
        knob.HandleMouseUp(VX::LMouseButtonParam::Create(1, moves.back(), 0, 0, 0, 0));
    }
    // The frames' colours the knob drew, in order ("3" for frame 3, "focus", "disabled").
    std::string PaintedFrames(LKnob& knob)
    {
        // Calls recorded by earlier paints are dropped first, so the result describes this one
        // paint.
        services.renderer->ClearCalls();
        VX::LRectRegion region;
        const VX::Rect place = knob.GetRootRect().RoundToInt();
        // AddRect takes edges, not a size, hence Right() and Bottom(). Only the knob's own
        // rectangle is repainted.
        region.AddRect(place.x, place.y, place.Right(), place.Bottom());
        window->Paint(region);
        std::string painted;
        for (const VX::Testing::RecordedCall* call : services.renderer->GetCallsNamed("FillRect"))
        {
            std::uint32_t argb = 0;
            // The fill's colour is read as hexadecimal from behind the '#' in the recorded
            // arguments. The alpha byte is masked off below, so the comparisons work on the RGB
            // part alone.
            std::istringstream(call->arguments.substr(call->arguments.find('#') + 1)) >> std::hex >> argb;
            const std::uint32_t colour = argb & 0xFFFFFF;
            // 0x404040 is the root's background, which shows up in the same region and is not a
            // frame.
            if (colour == 0x404040)
                continue;
            const std::string name = colour == 0x00FF00 ? "focus"
                                     : colour == 0xFFFFFF ? "disabled"
                                                          : std::to_string(colour - 1);
            painted += (painted.empty() ? "" : " ") + name;
        }
        return painted;
    }
};

TEST_F(Knobs, read_their_create_parameters_with_the_parts_defaults)
{
    // One row for each knob of the skin, holding what its parameters must come to after parsing.
    // The expected doubles can be compared exactly because the angles are whole numbers and the
    // multipliers are 0.25 and 0.5.
    struct Case
    {
        const char* name;
        bool radial;
        std::int32_t range;
        double start, end, fine;
    };
    const Case cases[] = {
        {"linear", false, 128, 0, 0, 0.25},   // 16 frames x round(128 / 16)
        {"fine", false, 128, 0, 0, 0.25},     // a multiplier of 0 means the default
        {"radial", true, 0, 225, 135, 0.25},  // angles brought into [0, 360)
        {"fineOnly", false, 128, 0, 0, 0.5},  // a multiplier alone is no arc
        {"bare", false, 0, 0, 0, 0.25},       // no frames: no range to derive
        {"one", false, 1, 0, 0, 0.25},
        {"bad", false, 128, 0, 0, 0.25},      // "nan", "-inf", "inf" and "many" change nothing
    };
    for (const Case& c : cases)
    {
        const RCPtr<LKnob> knob = Find<LKnob>(c.name);
        ASSERT_TRUE(knob) << c.name;
        EXPECT_EQ(knob->IsRadial(), c.radial) << c.name;
        EXPECT_EQ(knob->GetLinearFullRange(), c.range) << c.name;
        EXPECT_EQ(knob->GetStartAngle(), c.start) << c.name;
        EXPECT_EQ(knob->GetEndAngle(), c.end) << c.name;
        EXPECT_EQ(knob->GetFineMultiplier(), c.fine) << c.name;
        // Position 1 stands for 127 on each of these knobs, with or without frames. That is where
        // the 1/127 steps in the other tests come from.
        EXPECT_EQ(knob->ValueFromPosition(1.0), 127.0) << c.name;
    }
    EXPECT_EQ(Find<LKnob>("linear")->GetFrameCount(), 16u);
    // The overlays lie behind the empty entry 16, so the first is found at 17 and not directly
    // after the last frame.
    EXPECT_EQ(Find<LKnob>("linear")->GetFocusOverlayLook(), 17);
    EXPECT_EQ(Find<LKnob>("linear")->GetDisabledOverlayLook(), 18);
    EXPECT_EQ(Find<LKnob>("bare")->GetFrameCount(), 0u);
    EXPECT_EQ(Find<LKnob>("radial")->GetCentre(), VX::Point(20, 20));
    // Rejected texts have to be named in the debug output as well as ignored. A range of "1" is
    // reported too, although the table above shows that the knob keeps it.
    const std::string debug = DebugText();
    EXPECT_NE(debug.find("RADIAL_GESTURE_START_ANGLE \"nan\""), std::string::npos) << debug;
    EXPECT_NE(debug.find("RADIAL_GESTURE_END_ANGLE \"-inf\""), std::string::npos) << debug;
    EXPECT_NE(debug.find("FINE_ADJUST_MULTIPLIER \"inf\""), std::string::npos) << debug;
    EXPECT_NE(debug.find("LINEAR_GESTURE_FULL_RANGE \"1\""), std::string::npos) << debug;
    EXPECT_NE(debug.find("LINEAR_GESTURE_FULL_RANGE \"many\" is not a number"), std::string::npos) << debug;
    EXPECT_NE(debug.find("Knob \"bare\": no frames"), std::string::npos) << debug;
}

TEST_F(Knobs, map_angles_across_the_arc_and_send_the_dead_zone_to_the_nearer_end)
{
    // Arc from 225 to 135 degrees clockwise from 12 o'clock: the gap at the bottom, its middle
    // at 180. Points are in the knob, its centre at (20, 20).
    struct Case
    {
        std::int32_t x, y;
        double value;
        const char* why;
    };
    const Case cases[] = {
        {20, 0, 0.5, "straight up: 360 of 225..495"},
        {40, 20, 0.8333, "3 o'clock"},
        {0, 20, 0.1667, "9 o'clock"},
        {6, 34, 0.0, "the start, 225"},
        {34, 34, 1.0, "the end, 135"},
        {20, 40, 1.0, "the gap's middle goes to the end"},
        {37, 1020, 1.0, "179 degrees, nearer the end"},
        {3, 1020, 0.0, "181 degrees, nearer the start"},
    };
    const RCPtr<LKnob> knob = Find<LKnob>("radial");
    for (const Case& c : cases)
    {
        // 0.3 is none of the expected results, so a call that left the value alone would fail in
        // each row.
        knob->SetNormalizedValue(0.3);
        knob->SetValueFromAngle(c.x, c.y);
        EXPECT_EQ(Number(knob->GetNormalizedValue()), Number(c.value)) << c.why;
    }
    // The last row left the value at 0. The centre has no direction, so the value must still be 0
    // afterwards.
    knob->SetValueFromAngle(20, 20);
    EXPECT_EQ(Number(knob->GetNormalizedValue()), "0") << "at the centre nothing changes";

    // Grown to 60 x 60 the centre moves with it.
    VX::AxisPosition position;
    VX::AxisSize size;
    for (int axis = 0; axis < 2; ++axis)
    {
        // Position and size of an axis are set together, so both are read first and only the size
        // is changed. The knob then keeps its place while it grows.
        knob->GetLayout()->GetAxisLayout(axis, position, size);
        size.Absolute = 60;
        knob->SetPositionSpec(axis, position, size);
    }
    EXPECT_EQ(knob->GetCentre(), VX::Point(30, 30));
    knob->SetValueFromAngle(30, 0);
    EXPECT_EQ(Number(knob->GetNormalizedValue()), "0.5");
    for (int axis = 0; axis < 2; ++axis)
    {
        knob->GetLayout()->GetAxisLayout(axis, position, size);
        // Back to 40 x 40, because Drag and the points below count on the centre being at (20,
        // 20).
        size.Absolute = 40;
        knob->SetPositionSpec(axis, position, size);
    }

    // A press jumps to the value under it before the pointer has moved on.
    knob->SetNormalizedValue(0.0);
    Watch(*knob);
    Drag(*knob, {{40, 20}}); // pressed at the centre is no angle: moved to 3 o'clock
    // Throws away what the first drag logged. It left the value at 0.8333, so the press below
    // makes a real change when it jumps to 0.5.
    Said();
    const VX::Point at = knob->GetPosition().RoundToInt();
    Press(at.x + 20, at.y);
    Move(at.x + 40, at.y + 20);
    Release(at.x + 40, at.y + 20);
    // The press sets its value before it reports the capture, so VALUE 0.5 comes ahead of CAPTURE
    // true. The release happens where the last move ended and adds no further VALUE.
    EXPECT_EQ(Said(), "VALUE 0.5, CAPTURE true, VALUE 0.8333, CAPTURE false");
}

TEST_F(Knobs, follow_a_linear_drag_with_damped_diagonals_and_finer_steps_under_ctrl)
{
    const RCPtr<LKnob> knob = Find<LKnob>("linear");
    // From the centre (20, 20): each pixel right or up is one step of 1/127.
    Drag(*knob, {{25, 20}}, false);
    EXPECT_EQ(Number(knob->GetNormalizedValue()), Number(5.0 / 127));
    Move(20 + 25, 20 + 17); // 3 up
    EXPECT_EQ(Number(knob->GetNormalizedValue()), Number(8.0 / 127));
    // Right 3 and down 5 after a rightward step: the downward part is dropped.
    Move(20 + 28, 20 + 22);
    EXPECT_EQ(Number(knob->GetNormalizedValue()), Number(11.0 / 127));
    Move(20 + 18, 20 + 22); // 10 left
    EXPECT_EQ(Number(knob->GetNormalizedValue()), Number(1.0 / 127));
    // 8 left and 8 down from a value of 1/127 would end below zero, with or without the downward
    // part.
    Move(20 + 10, 20 + 30);
    EXPECT_EQ(knob->GetNormalizedValue(), 0.0) << "clamped at 0";
    Release(30, 50);

    // Ctrl: a quarter of the travel, in steps of 1 / (128 / 0.25 - 1).
    const RCPtr<LKnob> fine = Find<LKnob>("fine");
    // With Ctrl down the 128 pixels of travel become 128 / 0.25 = 512, so a step is 1/511 and the
    // 10 pixels moved give 10/511, about 0.0196.
    application.keysDown = {Key::Control};
    Drag(*fine, {{24, 20}, {30, 20}});
    EXPECT_EQ(Number(fine->GetNormalizedValue()), Number(10.0 / 511));
    // Ctrl has to be up again before the next drag, or that one would be fine as well.
    application.keysDown.clear();
    Drag(*fine, {{21, 20}});
    // A coarse step lands on the 1/127 grid even when it starts between two points of it. 10/511
    // is 2.485 units, one more makes 3.485, and rounding gives 3/127.
    EXPECT_EQ(Number(fine->GetNormalizedValue()), Number(std::round((10.0 / 511 + 1.0 / 127) * 127) / 127));
}

TEST_F(Knobs, hold_a_value_set_during_a_drag_until_the_release)
{
    const RCPtr<LKnob> knob = Find<LKnob>("linear");
    Watch(*knob);
    Drag(*knob, {{30, 20}}, false);
    // During the drag the call returns the value in force, 10/127, and keeps 0.9 back. The move
    // after it still counts from the drag's own value and reaches 12/127 = 0.0945.
    EXPECT_EQ(knob->SetNormalizedValue(0.9), 10.0 / 127);
    Move(20 + 32, 20 + 20);
    Release(20 + 32, 20 + 20);
    // The held value is applied before the capture is given up, so a listener hears VALUE 0.9
    // while the drag is still open. Unlike the radial press, the linear one changes no value, so
    // CAPTURE true comes first.
    EXPECT_EQ(Said(), "CAPTURE true, VALUE 0.0787, VALUE 0.0945, VALUE 0.9, CAPTURE false");
    EXPECT_EQ(knob->SetNormalizedValue(0.5), 0.5) << "applied at once outside a drag";
}

TEST_F(Knobs, step_one_unit_by_keys_and_wheel_and_say_when_a_key_is_held)
{
    const RCPtr<LKnob> knob = Find<LKnob>("linear");
    Watch(*knob);
    knob->SetFocus(true);
    ASSERT_TRUE(knob->HasFocus());
    Key(Key::Right, true);
    // A second press without a release stands for the key repeating: it steps the value again but
    // does not report KEY_DOWN a second time.
    Key(Key::Right, true);
    Key(Key::Right, false);
    Key(Key::Down, true);
    // (40, 40) is the centre of "linear" in the window. The last argument picks the direction and
    // not an amount: 1 goes up from 0.0079 to 0.0157, and 2 goes back down by one unit.
    Wheel(40, 40, 1);
    Wheel(40, 40, 2);
    EXPECT_EQ(Said(), "KEY_DOWN, VALUE 0.0079, VALUE 0.0157, KEY_UP, KEY_DOWN, VALUE 0.0079, VALUE 0.0157, "
                      "VALUE 0.0079");
    // Down was pressed and not released, so moving the focus to another knob has to close the key
    // gesture. Without that a listener would wait for a KEY_UP that does not come.
    Find<LKnob>("fine")->SetFocus(true);
    EXPECT_EQ(Said(), "KEY_UP -") << "the focus went while Down was held";
}

TEST_F(Knobs, without_frames_or_with_a_range_of_one_pixel_stay_put_and_never_hold_nan)
{
    // A linear step is 1 / (range - 1), as the drag test uses it. A range of 1 would divide by
    // zero there, and the 0 of "bare" would give a step of -1, so neither drag may move the value.
    for (const char* name : {"bare", "one"})
    {
        const RCPtr<LKnob> knob = Find<LKnob>(name);
        knob->SetNormalizedValue(0.5);
        Watch(*knob);
        // The moves go right, up and then left and down, so each direction is tried. The capture
        // is still reported at both ends, but no VALUE comes in between.
        DragDirectly(*knob, {{30, 20}, {40, 0}, {0, 40}});
        EXPECT_EQ(Said(), "CAPTURE true, CAPTURE false") << name;
        EXPECT_EQ(knob->GetNormalizedValue(), 0.5) << name;
        knob->HandleMouseWheel(VX::LMouseWheelParam::Create(VX::Point(5, 5), 0, 1));
        // The wheel does not depend on the drag range: 0.5 + 1/127 = 0.5079. The result is not
        // rounded to the 1/127 grid, where it would be 0.5039 or 0.5118.
        EXPECT_EQ(Number(knob->GetNormalizedValue()), "0.5079") << name << ": the wheel still steps";
        Said();
    }
    EXPECT_EQ(Find<LKnob>("bare")->GetActiveLookIndex(), -1) << "no frame to select";
}

TEST_F(Knobs, draw_only_the_frame_of_their_value_with_the_overlays_of_their_state)
{
    const RCPtr<LKnob> knob = Find<LKnob>("linear");
    // The other knobs that own frames are hidden, so a frame colour in the paint log can only come
    // from "linear". "bare" stays visible because it is needed below to take the focus away.
    for (const char* other : {"fine", "radial", "fineOnly", "one", "bad"})
        Find(other)->SetVisible(false);
    // The values tell rounding from truncating: 0.5 gives 7.5 and so frame 8, and 0.97 gives 14.55
    // and so frame 15. The map runs in rising order and ends at 1.0, which leaves frame 15
    // selected for the check at the end of the test.
    const std::map<double, std::string> frames = {{0.0, "0"}, {0.5, "8"}, {0.53, "8"}, {0.97, "15"}, {1.0, "15"}};
    for (const auto& [value, frame] : frames)
    {
        knob->SetNormalizedValue(value);
        EXPECT_EQ(PaintedFrames(*knob), frame) << "round(15 * " << value << ")";
    }
    // The overlay looks' pictures (their colour fills as bitmaps).
    const VX::LBitmap* focus = knob->GetLook(knob->GetFocusOverlayLook())->GetClientPart()->GetContentRef().Get();
    const VX::LBitmap* disabled =
        knob->GetLook(knob->GetDisabledOverlayLook())->GetClientPart()->GetContentRef().Get();
    // The overlays are told apart by the address of their bitmap, so the two must exist and differ
    // before the comparisons below mean anything.
    ASSERT_TRUE(focus && disabled && focus != disabled);
    // Looks at the overlay part of each frame and not just the selected one, then names the single
    // bitmap they share. If even one frame carried something else the map would have two entries
    // and the result would be "mixed".
    const auto overlays = [&] {
        std::map<const VX::LBitmap*, int> seen;
        for (std::uint32_t i = 0; i < knob->GetFrameCount(); ++i)
        {
            const VX::ConstRCPtr<VX::LVisualPart>& overlay = knob->GetLook(static_cast<std::int32_t>(i))->GetOverlayPart();
            ++seen[overlay ? overlay->GetContentRef().Get() : nullptr];
        }
        if (seen.size() != 1)
            return std::string("mixed");
        const VX::LBitmap* bitmap = seen.begin()->first;
        return std::string(!bitmap ? "none" : bitmap == focus ? "focus" : bitmap == disabled ? "disabled" : "other");
    };
    ASSERT_TRUE(knob->HasFocus()) << "the window's first focusable control";
    EXPECT_EQ(overlays(), "focus");
    // "bare" can hold the focus although it has nothing to draw, which makes it a place to move
    // the focus to without touching another strip.
    Find<LKnob>("bare")->SetFocus(true);
    EXPECT_EQ(overlays(), "none");
    knob->SetFocus(true);
    EXPECT_EQ(overlays(), "focus") << "over every frame";
    Find<LKnob>("bare")->SetFocus(true);
    EXPECT_EQ(overlays(), "none");
    // The focus is already elsewhere at this point, so the disabled overlay is checked on its own
    // and not against the focus overlay.
    knob->SetEnabled(false);
    EXPECT_EQ(overlays(), "disabled");
    knob->SetEnabled(true);
    EXPECT_EQ(overlays(), "none");
    EXPECT_EQ(PaintedFrames(*knob), "15") << "the frame itself is still the only one drawn";
}

} // namespace
