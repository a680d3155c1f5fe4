// Two things a new user met, at 96 and at 192 dots per inch: a note typed into pad 4's box shows
// its number, its name and its octave apart, the widest ones too, with the caret after the number
// and once the focus has moved on; and the About box's address, clicked with no desktop opener or
// one that fails, comes back as a box that names it. Pictures go to the screenshots folder
// (note-121-caret-96.png, note-121-unfocused-96.png, support-failing-96.png, ...).
#include "EndToEndDriver.h"
#include "../NoteColumns.h"

#include "editor/DeviceView.h"
#include "framework/controlbase/LControl.h"
#include "framework/controlbase/LRootWindow.h"
#include "framework/window/OSWindow.h"
#include "platform/Canvas.h"

#include <X11/keysym.h>

#include <filesystem>

namespace EndToEnd
{
namespace
{

const std::string kNote = Pad(3) + "note/parameterControl/";
const std::string kNoteBox = kNote + "numericUpDown/textBox";

using NoteColumns::Apart;
using NoteColumns::Distance;

class NotesAndAbout : public EditorEndToEnd
{
};

bool WritePicture(const std::string& path, const std::vector<std::uint32_t>& pixels, const Rect& rect)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    return VX::Platform::PixelSurface::FromStraight(pixels.data(), rect.width, rect.height, rect.width * 4)
        ->WritePng(path);
}

// The box while the caret after the number is drawn. The caret blinks: the screen is read until
// it changes, and of the two pictures the brighter has the caret (light on the dark box). Empty
// when nothing blinked.
std::vector<std::uint32_t> WithCaret(Driver& driver, const Rect& box)
{
    const std::vector<std::uint32_t> first = driver.ReadSettledScreen(box);
    std::vector<std::uint32_t> other;
    if (!Driver::WaitUntil([&] { return (other = driver.ReadSettledScreen(box)) != first; }, 10000))
        return {};
    const auto light = [](const std::vector<std::uint32_t>& pixels) {
        long sum = 0;
        for (std::uint32_t pixel : pixels)
            sum += NoteColumns::Channel(pixel, 16) + NoteColumns::Channel(pixel, 8) + NoteColumns::Channel(pixel, 0);
        return sum;
    };
    return light(other) > light(first) ? other : first;
}

TEST_P(NotesAndAbout, a_typed_note_shows_its_number_its_name_and_its_octave_apart_with_and_without_the_caret)
{
    const int dpi = GetParam();
    const int scale = dpi / 96;
    // The widest: three digits with the widest sharps, octave 9, and the two-character octave -1.
    const struct
    {
        const char* typed;
        const char* name;
        const char* octave;
    } cases[] = {{"104", "G#", "7"}, {"109", "C#", "8"}, {"116", "G#", "8"}, {"121", "C#", "9"}, {"123", "D#", "9"},
                 {"126", "F#", "9"}, {"127", "G", "9"},  {"10", "A#", "-1"}, {"11", "B", "-1"}};
    const char* const states[] = {"caret", "unfocused"};
    std::vector<std::string> shown;
    std::vector<Apart> measured; // per case, with the caret then unfocused
    const int status = RunEditor([&](Driver& driver) {
        ASSERT_TRUE(Driver::WaitUntil([&] { return driver.HasControl(kNoteBox); }, 10000));
        const Rect window = driver.MainWindowRect();
        for (const auto& c : cases)
        {
            ASSERT_TRUE(driver.Click(kNoteBox, 0.2));
            driver.Key(XK_a, true);
            driver.Type(std::string(c.typed) + "\n");
            EXPECT_TRUE(driver.WaitForText(kNote + "octaveNameLabel", c.octave)) << c.typed;
            shown.push_back(driver.ControlText(kNote + "noteNameLabel") + " " +
                            driver.ControlText(kNote + "octaveNameLabel"));
            const Rect box = *driver.FindControl(kNoteBox);
            const int octave = driver.FindControl(kNote + "octaveNameLabel")->x - box.x;
            const auto keep = [&](const char* state, const std::vector<std::uint32_t>& pixels) {
                EXPECT_FALSE(pixels.empty()) << c.typed << ", " << state << ": no picture";
                if (pixels.empty())
                {
                    measured.emplace_back();
                    return;
                }
                measured.push_back(NoteColumns::Measure(pixels, box.width, box.height, scale, octave));
                EXPECT_TRUE(WritePicture(ScreenshotFolder() + "/note-" + c.typed + "-" + state + "-" +
                                             std::to_string(dpi) + ".png",
                                         pixels, box));
            };
            // The pointer's highlight goes; the caret stays after the number until Tab moves on.
            driver.MoveTo({window.x + window.width - 4, window.y + window.height - 4});
            keep(states[0], WithCaret(driver, box));
            driver.Key(XK_Tab);
            keep(states[1], driver.ReadSettledScreen(box));
        }
    });
    EXPECT_EQ(status, 0);
    ASSERT_EQ(measured.size(), std::size(cases) * std::size(states));
    for (std::size_t i = 0; i < measured.size(); ++i)
    {
        const auto& c = cases[i / std::size(states)];
        const Apart& apart = measured[i];
        SCOPED_TRACE(std::string(c.typed) + ", " + states[i % std::size(states)]);
        EXPECT_EQ(shown[i / std::size(states)], std::string(c.name) + " " + c.octave);
        NoteColumns::ExpectApart(apart);
    }
}

// The About box's see-through button over the company logo, on the screen.
std::optional<Rect> SupportButton(Driver& driver)
{
    std::optional<Rect> found;
    driver.OnUi([&] {
        for (VX::OSWindow* window : VX::OSWindow::GetWindows())
        {
            const VX::RCPtr<VX::LRootWindow> root = window->GetRootWindow();
            const VX::RCPtr<VX::LControl> dialog = root ? root->GetRootControl() : nullptr;
            if (!dialog || dialog->GetName() != VX::String(L"dialogAbout"))
                continue;
            if (const VX::RCPtr<VX::LControl> button = dialog->FindChildControl(VX::String(L"buttonSupport")))
                found = ScreenRectOf(*button, *window);
            return;
        }
    });
    return found;
}

TEST_P(NotesAndAbout, an_address_the_desktop_cannot_open_comes_back_in_a_box_that_names_it)
{
    const int dpi = GetParam();
    // First no xdg-open on the PATH at all, then one that cannot open the address.
    std::vector<std::string> captions;
    std::vector<int> textLines;
    std::string address;
    const int status = RunEditor([&](Driver& driver) {
        ASSERT_TRUE(driver.OnUi([&] { address = VX::ToUtf8(VX::GetAppString(VX::String(L"URL_SUPPORT"))); }));
        driver.PostMenuCommand(L"NID_MENU_HELP_ABOUT_REQ");
        std::optional<Rect> button;
        ASSERT_TRUE(Driver::WaitUntil([&] { return (button = SupportButton(driver)).has_value(); }, 10000))
            << "the About box did not show";
        for (const char* opener : {"none", "failing"})
        {
            if (std::string(opener) == "failing")
                Helpers().Add("xdg-open", "", 4);
            driver.Settle();
            driver.ClickAt({button->x + button->width / 2, button->y + button->height / 2});
            std::optional<BoxSeen> box;
            if (!Driver::WaitUntil([&] { return (box = driver.OpenBox()).has_value(); }, 15000))
            {
                ADD_FAILURE() << opener << ": no box came";
                captions.emplace_back();
                textLines.push_back(0);
                continue;
            }
            driver.Settle();
            const std::vector<std::uint32_t> pixels = driver.ReadSettledScreen(box->rect);
            EXPECT_TRUE(driver.WritePng(
                ScreenshotFolder() + "/support-" + opener + "-" + std::to_string(dpi) + ".png", box->rect));
            // The bands of rows with ink inside the frame and above the button strip: the
            // sentence, then the address.
            const int scale = dpi / 96, w = box->rect.width;
            const std::uint32_t back = pixels[static_cast<std::size_t>(w * 4 * scale + 4 * scale)] & 0xFFFFFF;
            int bands = 0;
            bool inBand = false;
            for (int y = 4 * scale; y < box->rect.height - 50 * scale; ++y)
            {
                bool ink = false;
                for (int x = 4 * scale; x < w - 4 * scale && !ink; ++x)
                    ink = Distance(pixels[static_cast<std::size_t>(y * w + x)] & 0xFFFFFF, back) > 96;
                bands += ink && !inBand;
                inBand = ink;
            }
            textLines.push_back(bands);
            captions.push_back(driver.AnswerBox());
        }
        driver.Key(XK_Escape);
    });
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(address.empty());
    EXPECT_EQ(captions, (std::vector<std::string>{"Open Support Site Failed", "Open Support Site Failed"}));
    EXPECT_EQ(textLines, (std::vector<int>{2, 2})) << "the sentence and the address under it";
    EXPECT_EQ(Helpers().GetCalls("xdg-open"), (std::vector<std::vector<std::string>>{{address}}))
        << "the failing opener was given the address";
}

INSTANTIATE_TEST_SUITE_P(Densities, NotesAndAbout, ::testing::Values(96, 192), DensityName);

} // namespace
} // namespace EndToEnd
