// The sliders of the gallery: a horizontal slider dragged by the real pointer, a vertical and a
// diagonal one, three knobs of a film strip of colour fills at 0, 0.5 and 1, a combo slider
// with its panel open, and a centred slider whose bounds meet at its thumb.

#include "GallerySupport.h"

#include "framework/controls/CenteredSlider.h"
#include "framework/controls/ComboSlider.h"
#include "framework/controls/Knob.h"
#include "framework/controls/Slider.h"

#include <gtest/gtest.h>

namespace
{

using ControlsTest::Fill;

// Registers four exhibits, the plain sliders, the knobs, a combo slider and a centred slider, and
// drives each to a value whose effect can be worked out from its markup. Place, Control and
// SliderXml assemble that markup, and SliderXml also supplies the slider inside the combo's panel
// and the body of the centred one. The looks GallerySlider, GalleryGroove and GallerySliderThumb
// are added only by the first exhibit here, though the combo and centred ones name them too. The
// combo is handled in two stages: its drive step sets the value and leaves the panel closed, and
// its finish step opens it.
constexpr std::uint32_t kCell = 0xFFF3F4F6u;
// One less than this, 8, is the divisor in KnobFrames and the top index in DriveKnobs. An odd
// number of frames gives the value 0.5 a frame of its own, number 4.
constexpr int kKnobFrames = 9;

std::vector<Fill> ThumbLooks()
{
    const Fill normal{0xFF4A5A70u, 0xFF2A3444u};
    const Fill hover{0xFF5C6E88u, 0xFF2A3444u};
    const Fill pressed{0xFF34414Fu, 0xFF1A2028u};
    // Seven states, normal, hover and pressed, the same three focused, then disabled, given twice:
    // first for off, then for on.
    return {normal, hover, pressed, normal, hover, pressed, normal, normal, hover, pressed, normal, hover, pressed, normal};
}

// Frame i of the knob: from a dark ring to a bright orange one.
std::vector<Fill> KnobFrames()
{
    std::vector<Fill> frames;
    for (int i = 0; i < kKnobFrames; ++i)
    {
        // Multiplies before dividing to keep the fraction: red in frame 4 is 0x40 + 176 * 4 / 8 =
        // 0x98. Blue falls from 0x50 to 0x20, so its unsigned difference wraps round. The low byte
        // still comes out right, 0x38 in frame 4, because the divisor is a power of two, and the
        // bit left over lands in the alpha byte, which is 0xFF anyway. Another frame count has to
        // keep both conditions.
        const auto mix = [i](std::uint32_t from, std::uint32_t to) {
            return from + (to - from) * static_cast<std::uint32_t>(i) / (kKnobFrames - 1);
        };
        frames.push_back({0xFF000000u | mix(0x40, 0xF0) << 16 | mix(0x48, 0x90) << 8 | mix(0x50, 0x20), 0xFF20242Au});
    }
    return frames;
}

std::string Place(int x, int y, int width, int height)
{
    return "XPositionAbs=\"" + std::to_string(x) + "\" YPositionAbs=\"" + std::to_string(y) + "\" XSizeAbs=\"" +
           std::to_string(width) + "\" YSizeAbs=\"" + std::to_string(height) + "\"";
}

std::string Control(const std::string& type, const std::string& name, const std::string& place,
                    const std::string& looks, const std::string& children = "", const std::string& extra = "")
{
    // Nothing separates place from extra, so a non-empty extra must begin with a space. The skin
    // takes the control's own name.
    return "<SubControl Class=\"Framework." + type + "\" Name=\"" + name + "\" " + place + extra + "><Skin Name=\"" +
           name + "\" LookList=\"" + looks + "\"/>" + children + "</SubControl>";
}

// A slider whose 12 x 12 thumb runs from (sx, sy) to (ex, ey), over a groove or end marks.
std::string SliderXml(const std::string& type, const std::string& name, const std::string& place, int sx, int sy,
                      int ex, int ey, const std::string& more = "")
{
    // The groove joins the centres of the two end thumbs, hence the 6, half a thumb, and is 4
    // thick in the middle of the 12. A vertical slider may run either way, as min and abs sort it
    // out, but a horizontal one needs ex greater than sx because the difference is used as the
    // width. On a diagonal, 8 x 8 marks sit centred in the end positions instead.
    std::string decoration;
    if (sy == ey)
        decoration = Gallery::LabelXml("groove", sx + 6, sy + 4, ex - sx, 4, "GalleryGroove");
    else if (sx == ex)
        decoration = Gallery::LabelXml("groove", sx + 4, std::min(sy, ey) + 6, 4, std::abs(ey - sy), "GalleryGroove");
    else
        decoration = Gallery::LabelXml("startMark", sx + 2, sy + 2, 8, 8, "GalleryGroove") +
                     Gallery::LabelXml("endMark", ex + 2, ey + 2, 8, 8, "GalleryGroove");
    // The thumbs follow the groove and whatever the caller passes in more, so that they lie on
    // top. Only the two end positions are written here; DriveSliders reaches the moving one as
    // "thumb".
    return Control(type, name, place, "GallerySlider",
                   decoration + more + Control("Button", "thumbStart", Place(sx, sy, 12, 12), "GallerySliderThumb") +
                       Control("Button", "thumbEnd", Place(ex, ey, 12, 12), "GallerySliderThumb"));
}

// Gives null both when the path finds nothing and when the control is of another type, since a
// dynamic_cast of null is null; callers test the result before relying on it. The pointer returned
// by Find lives until the end of the expression, long enough for the new one to be made.
template <class T>
VX::RCPtr<T> As(Gallery::Session& session, const std::string& path)
{
    return VX::RCPtr<T>(dynamic_cast<T*>(session.Find(path).Get()));
}

void DriveSliders(Gallery::Session& session)
{
    const auto h = As<VX::LSlider>(session, "sliders/h");
    ASSERT_TRUE(h && h->GetThumb());
    // The thumb dragged by the real pointer, 3/5 of the way.
    const VX::Point thumb = session.CentreOf("sliders/h/thumb");
    session.MovePointer(thumb.x, thumb.y);
    session.PressButton(true);
    session.MovePointer(thumb.x + 40, thumb.y + 3);
    // The thumb travels 160, so 96 gives 0.6. The 5 downwards must not count, as this slider's two
    // ends are at the same height.
    session.MovePointer(thumb.x + 96, thumb.y + 5);
    session.PressButton(false);
    // The value is compared only after the release has been handled and the drag is over.
    EXPECT_TRUE(session.RunUntil([&] { return !h->IsDragging(); }));
    EXPECT_NEAR(h->GetNormalizedValue(), 0.6, 1e-9);
    As<VX::LSlider>(session, "sliders/v")->SetNormalizedValue(0.75);
    As<VX::LSlider>(session, "sliders/d")->SetNormalizedValue(0.4);
}

void DriveKnobs(Gallery::Session& session)
{
    const double values[] = {0.0, 0.5, 1.0};
    for (int i = 0; i < 3; ++i)
    {
        const auto knob = As<VX::LKnob>(session, "knobs/knob" + std::to_string(i));
        ASSERT_TRUE(knob);
        knob->SetNormalizedValue(values[i]);
        // With 9 frames the values 0, 0.5 and 1 times 8 give frames 0, 4 and 8, all whole, so the
        // cast to int drops nothing.
        EXPECT_EQ(knob->GetActiveLookIndex(), static_cast<int>(values[i] * (kKnobFrames - 1)));
    }
}

void DriveCombo(Gallery::Session& session)
{
    const auto combo = As<VX::LComboSlider>(session, "combo/combo");
    ASSERT_TRUE(combo && combo->GetSlider());
    // The text shows the value on a scale of 0 to 127, so 96 / 127 must read "96".
    combo->SetNormalizedValue(96.0 / 127.0);
    EXPECT_EQ(ControlsTest::Utf8(combo->GetText()), "96");
    // Opened and closed again by the pointer; it is shown open once every other exhibit is done.
    const VX::Point at = session.CentreOf("combo/combo");
    for (bool open : {true, false})
    {
        session.MovePointer(at.x, at.y);
        session.PressButton(true);
        session.PressButton(false);
        EXPECT_TRUE(session.RunUntil([&] { return combo->IsDropDownOpen() == open; })) << open;
    }
}

void FinishCombo(Gallery::Session& session)
{
    const auto combo = As<VX::LComboSlider>(session, "combo/combo");
    ASSERT_EQ(combo->ShowDropDown(true), S_OK);
    // The slider in the panel has to show the value that DriveCombo set on the combo, so this step
    // depends on that one having run.
    EXPECT_DOUBLE_EQ(combo->GetSlider()->GetNormalizedValue(), 96.0 / 127.0);
}

void DriveCentred(Gallery::Session& session)
{
    const auto centred = As<VX::LCenteredSlider>(session, "centred/pan");
    ASSERT_TRUE(centred);
    centred->SetNormalizedValue(0.3);
    const VX::RectT<double> thumb = centred->GetThumb()->GetRootRect();
    const VX::RectT<double> low = session.Find("centred/pan/lowRangeBounds")->GetRootRect();
    // At 0.3 the thumb's left edge is 0.3 * 180 = 54 along the track and its centre 60, which is
    // where the low bound must stop. Both rectangles are in root coordinates and can be compared
    // directly.
    EXPECT_EQ(low.x + low.width, thumb.x + thumb.width / 2) << "the low bound ends at the thumb's centre";
}

// The vertical slider starts at y 110 and ends at 0, so its value grows upwards and 0.75 puts the
// thumb at 27.5. The diagonal one needs 180 + 12 by 80 + 12 and fits its 200 x 92.
const Gallery::Registration kSliders{{
    .name = "sliders",
    .caption = "Sliders: horizontal, vertical, diagonal",
    .order = 30,
    .width = 290,
    .height = 130,
    .looks =
        [](ControlsTest::SkinBuilder& skin) {
            skin.LookList("GallerySlider", {{kCell}, {kCell}, {kCell}})
                .LookList("GalleryGroove", {{0xFFB8C0CAu}})
                .LookList("GallerySliderThumb", ThumbLooks());
        },
    .controls = SliderXml("Slider", "h", Place(8, 8, 190, 16), 0, 2, 160, 2) +
                SliderXml("Slider", "v", Place(250, 0, 16, 130), 2, 110, 2, 0) +
                SliderXml("Slider", "d", Place(8, 36, 200, 92), 0, 0, 180, 80),
    .drive = DriveSliders,
}};

// The names must run from knob0 to knob2, as DriveKnobs builds them from its loop index.
const Gallery::Registration kKnobs{{
    .name = "knobs",
    .caption = "Knobs at 0, 64, 127",
    .order = 40,
    .width = 130,
    .height = 50,
    .looks = [](ControlsTest::SkinBuilder& skin) { skin.LookList("GalleryKnob", KnobFrames()); },
    .controls = Control("Knob", "knob0", Place(4, 4, 36, 36), "GalleryKnob") +
                Control("Knob", "knob1", Place(47, 4, 36, 36), "GalleryKnob") +
                Control("Knob", "knob2", Place(90, 4, 36, 36), "GalleryKnob"),
    .drive = DriveKnobs,
}};

// The panel starts at y 22, below the 20 high combo, and is wider than it, so it must not be
// clipped to its parent. It ends at 4 + 22 + 34 = 60, inside the exhibit's height of 70.
const Gallery::Registration kCombo{{
    .name = "combo",
    .caption = "Combo slider, open",
    .order = 50,
    .width = 200,
    .height = 70,
    .looks =
        [](ControlsTest::SkinBuilder& skin) {
            const Fill closed{0xFFFFFFFFu, 0xFF8A929Cu, 0xFF20242Au};
            const Fill open{0xFFE6EEF8u, 0xFF4A5A70u, 0xFF20242Au};
            skin.LookList("GalleryCombo", {closed, closed, closed, closed, open, open, {0xFFE0E2E6u, 0xFFB0B6BEu, 0xFF8A929Cu}})
                .LookList("GalleryDropPanel", {{0xFFFFFFFFu, 0xFF4A5A70u}});
        },
    .controls = Control("ComboSlider", "combo", Place(4, 4, 64, 20), "GalleryCombo",
                        "<CreateParamList><CreateParam ID=\"NOT_FOCUSABLE\">false</CreateParam></CreateParamList>" +
                            Control("ComboSlider.DropDownPanel", "dropDownPanel", Place(0, 22, 190, 34),
                                    "GalleryDropPanel",
                                    SliderXml("Slider", "slider", Place(8, 9, 174, 16), 0, 2, 160, 2),
                                    " ClipToParent=\"False\" Z_Order=\"10\"")),
    .drive = DriveCombo,
    .finish = FinishCombo,
}};

// An anchor of 1 holds the bound by its right edge and 0 by its left, so the low and high bounds
// grow from opposite ends of the track.
std::string Bounds(const std::string& name, double anchor, const std::string& looks)
{
    const std::string fill = "<SubControl Class=\"Framework.Label\" Name=\"fill\" XSizeToControl=\"Parent\""
                             " XSizeRel=\"1\" XSizeAbs=\"0\" YSizeToControl=\"Parent\" YSizeRel=\"1\" YSizeAbs=\"0\">"
                             "<Skin Name=\"fill\" LookList=\"" + looks + "\"/></SubControl>";
    // As wide as the track: each is cut by the slider at its far end.
    return Control("CenteredSliderBounds", name, Place(0, 5, 192, 6), looks, fill,
                   " XPlacementAnchor=\"" + std::to_string(anchor) + "\"");
}

// The track is 192 wide, the travel of 180 plus one thumb of 12, and the bounds use the same 192.
// They are passed as SliderXml's extra children and so lie between groove and thumbs.
const Gallery::Registration kCentred{{
    .name = "centred",
    .caption = "Centred slider (pan)",
    .order = 60,
    .width = 220,
    .height = 24,
    .looks =
        [](ControlsTest::SkinBuilder& skin) {
            skin.LookList("GalleryPanLeft", {{0xFFE04030u}}).LookList("GalleryPanRight", {{0xFF3060D0u}});
        },
    .controls = SliderXml("CenteredSlider", "pan", Place(8, 4, 192, 16), 0, 2, 180, 2,
                          Bounds("lowRangeBounds", 1, "GalleryPanLeft") +
                              Bounds("highRangeBounds", 0, "GalleryPanRight")),
    .drive = DriveCentred,
}};

} // namespace
