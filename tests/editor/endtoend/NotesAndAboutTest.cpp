// Two things a new user met, at 96 and at 192 dots per inch: a note typed into pad 1's box shows
// its number and its name apart, the widest ones too; and the About box's address, clicked with
// no desktop opener or one that fails, comes back as a box that names it. Pictures go to the
// screenshots folder (note-121-96.png, support-failing-96.png, ...).
#include "EndToEndDriver.h"
#include "../NoteColumns.h"

#include "editor/DeviceView.h"
#include "framework/controlbase/LControl.h"
#include "framework/controlbase/LRootWindow.h"
#include "framework/window/OSWindow.h"

#include <X11/keysym.h>

namespace EndToEnd
{
namespace
{

const std::string kNote = Pad(0) + "note/parameterControl/";
const std::string kNoteBox = kNote + "numericUpDown/textBox";

using NoteColumns::Apart;
using NoteColumns::Distance;

class NotesAndAbout : public EditorEndToEnd
{
};

TEST_P(NotesAndAbout, a_typed_note_shows_its_number_and_its_name_apart)
{
    const int dpi = GetParam();
    const int scale = dpi / 96;
    // The widest: three digits with the widest sharps, octave 9, and the two-character octave -1.
    const struct
    {
        const char* typed;
        const char* name;
        const char* octave;
    } cases[] = {{"121", "C#", "9"}, {"123", "D#", "9"}, {"116", "G#", "8"}, {"127", "G", "9"}, {"10", "A#", "-1"}};
    std::vector<std::string> shown;
    std::vector<Apart> measured;
    Rect box{};
    const int status = RunEditor([&](Driver& driver) {
        ASSERT_TRUE(Driver::WaitUntil([&] { return driver.HasControl(kNoteBox); }, 10000));
        for (const auto& c : cases)
        {
            ASSERT_TRUE(driver.Click(kNoteBox, 0.2));
            driver.Key(XK_a, true);
            driver.Type(std::string(c.typed) + "\n");
            EXPECT_TRUE(driver.WaitForText(kNote + "octaveNameLabel", c.octave)) << c.typed;
            // The caret and the pointer's highlight go, as when the user moves on.
            driver.Key(XK_Tab);
            const Rect window = driver.MainWindowRect();
            driver.MoveTo({window.x + window.width - 4, window.y + window.height - 4});
            driver.Settle();
            shown.push_back(driver.ControlText(kNote + "noteNameLabel") + " " +
                            driver.ControlText(kNote + "octaveNameLabel"));
            box = *driver.FindControl(kNoteBox);
            measured.push_back(NoteColumns::Measure(driver.ReadSettledScreen(box), box.width, box.height, scale));
            EXPECT_TRUE(driver.WritePng(ScreenshotFolder() + "/note-" + c.typed + "-" + std::to_string(dpi) + ".png",
                                        box));
        }
    });
    EXPECT_EQ(status, 0);
    ASSERT_EQ(measured.size(), std::size(cases));
    for (std::size_t i = 0; i < measured.size(); ++i)
    {
        SCOPED_TRACE(cases[i].typed);
        EXPECT_EQ(shown[i], std::string(cases[i].name) + " " + cases[i].octave);
        ASSERT_GE(measured[i].nameLeft, 0) << "no name in the box";
        ASSERT_GE(measured[i].numberRight, 0) << "no number in the box";
        EXPECT_GE(measured[i].clear, 2) << "the number ends at column " << measured[i].numberRight
                                        << ", the name begins at " << measured[i].nameLeft;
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
