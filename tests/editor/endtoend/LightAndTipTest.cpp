// The picture telling the user something, in the real editor's window at 96 and 192 dpi: the "USB"
// light follows the simulated controller as the test unplugs and plugs it, a tip comes up where
// the pointer rests on a setting, and the pointer moved onto the control under a tip brings that
// control's own tip. The pictures go to the screenshots folder (usb-light-*.png, tip-*.png).
#include "EndToEndDriver.h"

#include "device/MidiManager.h"

#include <algorithm>
#include <optional>

namespace EndToEnd
{
namespace
{

const std::string kLight = "viewDevice/usbLight";

Point Centre(const Rect& rect)
{
    return {rect.x + rect.width / 2, rect.y + rect.height / 2};
}

// The lit lamp's green, which neither the dark lamp nor the body around it comes near.
bool LitGreen(std::uint32_t pixel)
{
    const int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
    return g > 150 && g > r + 60 && g > b + 40;
}

Rect Around(const Rect& rect, int margin)
{
    return {rect.x - margin, rect.y - margin, rect.width + 2 * margin, rect.height + 2 * margin};
}

class LightAndTip : public EditorEndToEnd
{
};

// The tip's paper, 0xF4F1E8, under most of it; the rest is its text and edge.
bool MostlyPaper(const std::vector<std::uint32_t>& pixels)
{
    const auto onPaper =
        std::count_if(pixels.begin(), pixels.end(), [](std::uint32_t pixel) { return (pixel & 0xFFFFFF) == 0xF4F1E8; });
    return !pixels.empty() && onPaper * 2 > static_cast<long>(pixels.size());
}

std::optional<Rect> Overlap(const Rect& a, const Rect& b)
{
    const int left = std::max(a.x, b.x), top = std::max(a.y, b.y);
    const int right = std::min(a.x + a.width, b.x + b.width), bottom = std::min(a.y + a.height, b.y + b.height);
    if (right <= left || bottom <= top)
        return std::nullopt;
    return Rect{left, top, right - left, bottom - top};
}

TEST_P(LightAndTip, the_usb_light_is_lit_only_while_the_controller_is_connected)
{
    // The manager's own polling interval, as the program runs.
    VX::LMidiManager::SetTimings({});
    std::optional<Rect> light;
    std::vector<std::uint32_t> lit, dark, litAgain;
    bool wentDark = false, cameBack = false, hiddenWhenDark = false;
    const int status = RunEditor([&](Driver& driver) {
        Driver::WaitUntil([&] { return (light = driver.FindControl(kLight)).has_value(); }, 10000);
        if (!light)
            return;
        const std::string name = ScreenshotFolder() + "/usb-light-" + std::to_string(GetParam());
        lit = driver.ReadSettledScreen(*light);
        (void)driver.WritePng(name + "-connected.png", Around(*light, 30 * driver.Scale()));

        Kestrel().Unplug();
        // The manager notices on its own polling; a busy machine may take long over it.
        wentDark = Driver::WaitUntil([&] { return !LitGreen(driver.PixelAt(Centre(*light))); }, 20000);
        dark = driver.ReadSettledScreen(*light);
        hiddenWhenDark = !driver.HasControl(kLight);
        (void)driver.WritePng(name + "-unplugged.png", Around(*light, 30 * driver.Scale()));

        Kestrel().Plug();
        cameBack = Driver::WaitUntil([&] { return LitGreen(driver.PixelAt(Centre(*light))); }, 20000);
        litAgain = driver.ReadSettledScreen(*light);
    });
    EXPECT_EQ(status, 0);
    ASSERT_TRUE(light) << "the light is not shown while the controller is plugged in";
    ASSERT_EQ(lit.size(), std::size_t(light->width) * std::size_t(light->height));
    const std::size_t middle = std::size_t(light->height / 2) * std::size_t(light->width) + std::size_t(light->width / 2);
    EXPECT_TRUE(LitGreen(lit[middle])) << "the lamp is not lit";
    EXPECT_TRUE(wentDark) << "the light stayed lit after the unplug";
    EXPECT_TRUE(hiddenWhenDark);
    EXPECT_EQ(std::count_if(dark.begin(), dark.end(), LitGreen), 0) << "a green glow is left";
    EXPECT_NE(dark, lit);
    EXPECT_TRUE(cameBack) << "the light stayed dark after the controller was plugged in again";
    EXPECT_EQ(litAgain, lit);
}

// The tip of a knob's MIN box, raised by the pointer resting on the box: under the pointer, on
// paper of the tip's colour, with the setting's text.
TEST_P(LightAndTip, a_tip_comes_up_where_the_pointer_rests_on_a_knob_minimum)
{
    const std::string panel = "viewDevice/knobBank1/knob1/min";
    std::optional<Rect> box, tip;
    std::string text;
    std::vector<std::uint32_t> paper;
    const int status = RunEditor([&](Driver& driver) {
        Driver::WaitUntil([&] { return (box = driver.FindControl(panel + "/parameterControl/textBox")).has_value(); },
                          10000);
        if (!box)
            return;
        driver.MoveTo(Centre(*box));
        Driver::WaitUntil([&] { return (tip = driver.FindControl(panel + "/toolTip")).has_value(); }, 5000);
        if (!tip)
            return;
        text = driver.ControlText(panel + "/toolTip");
        paper = driver.ReadSettledScreen(*tip);
        const int margin = 20 * driver.Scale();
        const int right = std::max(box->x + box->width, tip->x + tip->width);
        const Rect shot{box->x - margin, box->y - margin, right - box->x + 2 * margin,
                        tip->y + tip->height - box->y + 2 * margin};
        (void)driver.WritePng(ScreenshotFolder() + "/tip-" + std::to_string(GetParam()) + ".png", shot);
    });
    EXPECT_EQ(status, 0);
    ASSERT_TRUE(box) << "the product skin has no MIN box on knob 1";
    ASSERT_TRUE(tip) << "no tip came up over the MIN box";
    EXPECT_EQ(text, "The lowest value the knob sends");
    EXPECT_GT(tip->y, Centre(*box).y) << "the tip stands below the pointer";
    EXPECT_TRUE(MostlyPaper(paper)) << "no tip on the screen";
}

// A tip stands over the control below its own. The pointer moved down onto that control, where
// the tip covers it, reaches it: the first tip goes and the control's own tip comes, on the
// screen. Five times over for each pair, back and forth.
TEST_P(LightAndTip, the_pointer_moved_onto_the_control_under_a_tip_brings_that_controls_tip)
{
    struct Pair
    {
        const char* what;
        std::string upper, lower, lowerText;
    };
    const Pair pairs[] = {
        {"GET 1 then SEND 1", "viewDevice/programBankPanel/getProgram1", "viewDevice/programBankPanel/sendProgram1",
         "Send this program to slot 1 of the controller"},
        {"pad 1's NT then CC", "viewDevice/padBank1/pad1/note", "viewDevice/padBank1/pad1/cc",
         "The control change number the pad sends"},
    };
    constexpr int kRounds = 5;
    const int status = RunEditor([&](Driver& driver) {
        for (const Pair& pair : pairs)
        {
            SCOPED_TRACE(pair.what);
            std::optional<Rect> upper, lower;
            ASSERT_TRUE(Driver::WaitUntil([&] { return (upper = driver.FindControl(pair.upper)).has_value(); }, 10000));
            lower = driver.FindControl(pair.lower);
            ASSERT_TRUE(lower.has_value());
            int shown = 0;
            for (int round = 1; round <= kRounds; ++round)
            {
                SCOPED_TRACE("round " + std::to_string(round));
                driver.MoveTo(Centre(*upper));
                std::optional<Rect> upperTip;
                ASSERT_TRUE(Driver::WaitUntil(
                    [&] {
                        return (upperTip = driver.FindControl(pair.upper + "/toolTip")) &&
                               MostlyPaper(driver.ReadScreen(*upperTip));
                    },
                    10000))
                    << "no tip over the upper control";
                const std::optional<Rect> covered = Overlap(*upperTip, *lower);
                ASSERT_TRUE(covered) << "the tip does not stand over the control below";
                const Point onto = Centre(*covered);
                const std::string hit = driver.ControlAt(onto);
                EXPECT_EQ(hit.rfind(pair.lower, 0), 0u) << "the pointer there reaches " << hit;

                driver.MoveTo(onto);
                std::optional<Rect> lowerTip;
                const bool came = Driver::WaitUntil(
                    [&] {
                        return !driver.HasControl(pair.upper + "/toolTip") &&
                               (lowerTip = driver.FindControl(pair.lower + "/toolTip")) &&
                               MostlyPaper(driver.ReadScreen(*lowerTip));
                    },
                    10000);
                if (!came)
                    break;
                EXPECT_EQ(driver.ControlText(pair.lower + "/toolTip"), pair.lowerText);
                EXPECT_GT(lowerTip->y, onto.y) << "below the pointer";
                ++shown;
            }
            EXPECT_EQ(shown, kRounds) << "the lower control's tip did not come";
        }
    });
    EXPECT_EQ(status, 0);
}

INSTANTIATE_TEST_SUITE_P(Densities, LightAndTip, ::testing::Values(96, 192), DensityName);

} // namespace
} // namespace EndToEnd
