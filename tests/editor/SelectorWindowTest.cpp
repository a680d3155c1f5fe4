// The note selector and the open palette in an operating-system window on a real X server
// (Xvfb in the test run), at 96 and at 192 dots per inch (every length and the font doubled):
// the palette opened and a colour picked by XTest clicks, the note stepped by its button, the
// picked colour read back from the screen. The pictures go to VX_SCREENSHOT_DIR as
// selectors-96.png and selectors-192.png. Skipped when no server can be reached.

#include "SelectorTestSupport.h"

#include "editor/WholeValue.h"
#include "platform/Canvas.h"

// Xlib last: its macros clash with names above.
#include "../controls/X11WindowSupport.h"

#include <cstdlib>

namespace
{

using namespace SelectorTest;

class SelectorWindow : public X11WindowTest::X11ControlWindow, public ::testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        X11ControlWindow::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(VX::RegisterSelectorControlClasses());
        std::size_t count = 0;
        const VX::LFrameworkApp::ControlClass* classes = VX::LApplication::GetEditorControlClasses(count);
        for (std::size_t i = 0; i < count; ++i)
            m_factory->RegisterControlCreateFunction(VX::String(classes[i].name), classes[i].create);
        SkinScale() = GetParam();
        services.fontSize = 9.0f * static_cast<float>(SkinScale());
    }
    void TearDown() override
    {
        SkinScale() = 1;
        X11ControlWindow::TearDown();
    }

    void ClickAt(const std::string& path)
    {
        const VX::Point at = CentreOfPath(path);
        MovePointerTo(at.x, at.y);
        PressPointer(true);
        PressPointer(false);
    }
};

TEST_P(SelectorWindow, the_open_palette_beside_a_note_selector_takes_clicks_and_shows_the_colours)
{
    const int scale = GetParam();
    const int width = 400 * scale;
    const int height = 300 * scale;
    Load(SelectorSkin(), SelectorStrings());
    ShowWindow("root", "Selectors", {40, 40, width, height});
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(RunLoopUntil([&] {
        const std::vector<std::uint32_t> corner = ReadWindow(width - 2, height - 2, 1, 1);
        return !corner.empty() && corner[0] == 0xFFFFFFFFu;
    })) << "never painted";

    const RCPtr<VX::LColorSelectorComboView> selector(
        dynamic_cast<VX::LColorSelectorComboView*>(FindPath("colors").Get()));
    const RCPtr<VX::LMidiNoteSelector> note(dynamic_cast<VX::LMidiNoteSelector*>(FindPath("note").Get()));
    ASSERT_TRUE(selector && note);
    note->SetNormalizedValue(note->PositionFromValue(59));
    ClickAt("note/numericUpDown/buttonUp");
    EXPECT_EQ(VX::WholeValueOf(*note), 60);
    EXPECT_EQ(Utf8(FindPath("note/noteNameLabel")->GetText()) + Utf8(FindPath("note/octaveNameLabel")->GetText()), "C4");

    ClickAt("colors");
    ASSERT_TRUE(selector->IsDropDownOpen());
    ClickAt("colors/view/color7");
    EXPECT_EQ(selector->ValueFromPosition(selector->GetNormalizedValue()), 0x0B64B4);
    EXPECT_EQ(Utf8(FindPath("colors/view/colorTextBox")->GetText()), "0B64B4");

    Settle();
    const std::vector<std::uint32_t> pixels = ReadWindow(0, 0, width, height);
    ASSERT_EQ(pixels.size(), std::size_t(width) * std::size_t(height));
    for (int i = 0; i < 16; ++i)
    {
        const VX::RectT<double> at = FindPath("colors/view/color" + std::to_string(i + 1))->GetRootRect();
        const std::uint32_t pixel = pixels[std::size_t(at.y + at.height / 2) * std::size_t(width) +
                                           std::size_t(at.x + at.width / 2)];
        // The button's glass lightens the colour a little, never by more than 0x10 a channel.
        for (int shift : {16, 8, 0})
        {
            const int drawn = static_cast<int>((pixel >> shift) & 0xFF);
            const int colour = static_cast<int>((VX::LColorPaletteView::Palette[i] >> shift) & 0xFF);
            EXPECT_GE(drawn, colour) << "color" << i + 1;
            EXPECT_LE(drawn - colour, 16) << "color" << i + 1;
        }
    }
    if (const char* folder = std::getenv("VX_SCREENSHOT_DIR"))
        EXPECT_TRUE(VX::Platform::PixelSurface::FromStraight(pixels.data(), width, height, width * 4)
                        ->WritePng(std::string(folder) + "/selectors-" + std::to_string(96 * scale) + ".png"));
}

INSTANTIATE_TEST_SUITE_P(Densities, SelectorWindow, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(96 * info.param); });

} // namespace
