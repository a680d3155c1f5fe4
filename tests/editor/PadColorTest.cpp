// A pad's colours and note selector under a recording root: a palette pick stored as the colour's
// six bytes (the swatch waiting for the engine), colours handed down recolouring the swatches and,
// for the off colour, the pad picture, values that are no colour changing nothing, and a note
// shown by name and stored once when typed.

#include "PanelTestSupport.h"
#include "SelectorTestSupport.h"

namespace
{

using PanelTest::Bytes;
using PanelTest::Hex;
using VX::LColorSelectorComboView;
using VX::LDynamicColorLabel;
using VX::LPadColorVariantBufferSetterParameterPanel;
using VX::LPadPanel;
using VX::RCPtr;

// The child names matter: the tests reach the caption, the selector and the swatch through the
// paths "label", "parameterControl" and "dynamicColorLabel".
std::string ColorPanelXml(const char* name, int y)
{
    using SelectorTest::Element;
    using SelectorTest::Param;
    using SelectorTest::Params;
    return Element("PresetEditor.ColorEditPanel", name, 10, y, 200, 20, "Back",
                   Element("Framework.Label", "label", 0, 0, 40, 20, "Caption") +
                       Element("PresetEditor.ColorSelectorComboView", "parameterControl", 40, 0, 40, 20, "Combo",
                               Params(Param("NOT_FOCUSABLE", "false")) + SelectorTest::PaletteXml()) +
                       Element("PresetEditor.DynamicColorLabel", "dynamicColorLabel", 90, 0, 30, 20, "Swatch"));
}

// A single pad fills the root, so paths in the tests start at "pad1". Its two colour panels sit at
// heights 10 and 40, clear of the note panel at 80.
std::string PadColorSkin()
{
    using SelectorTest::Element;
    ControlsTest::SkinBuilder builder;
    builder.LookList("Text", ControlsTest::TextBoxLooks())
        .LookList("Back", {{0xFFFFFFFF}})
        .LookList("Caption", {{0xFF2B2B2B, 0, 0xFFE0E0E0, 0.0f, 0}})
        .LookList("Glass", std::vector<ControlsTest::Fill>(14, ControlsTest::Fill{0x10FFFFFF}))
        .LookList("PaletteBack", {{0xFF2B2B2B}})
        .LookList("Combo", ControlsTest::NumberedLooks(0xFF606000))
        .LookList("Swatch", {{0xFF808080}})
        .LookList("Step", ControlsTest::NumberedLooks(0xFF404000))
        .LookList("Name", {{0xFFFFFFFF, 0, 0xFF000000, 0.5f, 1}});
    return builder
        .Controls(Element("Test.RecordingRoot", "main", 0, 0, 400, 300, "Back",
                          Element("PresetEditor.Pad", "pad1", 0, 0, 400, 300, "Back",
                                  Element("PresetEditor.DynamicColorLabel", "padColor", 250, 10, 40, 40, "Swatch") +
                                      Element("PresetEditor.NoteEditPanel", "note", 10, 80, 200, 20, "Back",
                                              SelectorTest::NoteSelectorXml("parameterControl", 0, 0)) +
                                      ColorPanelXml("offColor", 10) + ColorPanelXml("onColor", 40))))
        .Document();
}

// Holds one pad whose block of identifiers starts at 4, together with its two colour panels. Tests
// feed it values through Apply and read the outcome from the swatches, the selectors and the
// recording root.
class PadColors : public PanelTest::PanelFixture
{
protected:
    void SetUp() override
    {
        // The base fixture has to be ready before Open can load the skin, and the pad can only be
        // looked up once the skin is open.
        PanelFixture::SetUp();
        Open(PadColorSkin(), "main", SelectorTest::SelectorStrings());
        pad = At<LPadPanel>("pad1");
        ASSERT_TRUE(pad);
        // The first identifier 4 gives the pad the block 4 to 9: the note takes 4, the off colour
        // 8 and the on colour 9.
        pad->SetFirstParamID(nullptr, 4, 0);
        off = pad->GetOffColorPanel();
        on = pad->GetOnColorPanel();
        ASSERT_TRUE(off && on);
        // Drops whatever opening and numbering the panels recorded, so that each test compares
        // only its own traffic.
        main->Take();
    }
    void TearDown() override
    {
        // The references go before the base takes down the window that their controls belong to.
        pad = nullptr;
        off = nullptr;
        on = nullptr;
        PanelFixture::TearDown();
    }

    // The colour as 0xAARRGGBB. The path must name an existing colour label, since the result is
    // used unchecked.
    std::uint32_t Swatch(const char* path) const { return At<LDynamicColorLabel>(path)->GetColor().ToARGB(); }
    // The colour the selector stands on, as a plain 0xRRGGBB number: its normalized position is
    // turned back into a value by the selector's own range.
    double Selected(const char* panel) const
    {
        const RCPtr<VX::LControl> selector = At<VX::LControl>(std::string(panel) + "/parameterControl");
        return selector->ValueFromPosition(selector->GetNormalizedValue());
    }
    // Hands the value straight to the pad, with no bank in between. The pad is expected to return
    // 0 even for a malformed value or an identifier outside its block, so callers must check the
    // controls to see whether anything was taken.
    void Apply(std::int32_t id, const VX::Variant& value)
    {
        VX::ParamValue record;
        record.descriptor.id = id;
        EXPECT_EQ(pad->SetParamValueLocal(record, value, true), 0);
    }

    RCPtr<LPadPanel> pad;
    RCPtr<LPadColorVariantBufferSetterParameterPanel> off;
    RCPtr<LPadColorVariantBufferSetterParameterPanel> on;
};

TEST_F(PadColors, the_panels_know_their_colours_and_the_off_panel_says_so)
{
    EXPECT_EQ(off->GetParameter().id, 8);
    EXPECT_EQ(on->GetParameter().id, 9);
    EXPECT_EQ(ControlsTest::Utf8(At<VX::LControl>("pad1/offColor/label")->GetText()), "OFF");
    EXPECT_NE(ControlsTest::Utf8(At<VX::LControl>("pad1/onColor/label")->GetText()), "OFF");
    const RCPtr<VX::LControl> selector = At<VX::LControl>("pad1/onColor/parameterControl");
    // 16777215 is 0xFFFFFF, so the selector's range covers every 24-bit colour.
    EXPECT_EQ(selector->ValueFromPosition(1.0), 16777215.0);
}

TEST_F(PadColors, a_picked_colour_is_sent_as_six_bytes_and_the_swatch_waits_for_the_engine)
{
    // Both colours are read before the pick, because the test has to show that they stay as they
    // were.
    const std::uint32_t before = Swatch("pad1/onColor/dynamicColorLabel");
    const std::uint32_t picture = Swatch("pad1/padColor");
    const RCPtr<LColorSelectorComboView> selector = At<LColorSelectorComboView>("pad1/onColor/parameterControl");
    ASSERT_EQ(selector->ShowDropDown(true), S_OK);
    const RCPtr<VX::LControl> orange = At<VX::LControl>("pad1/onColor/parameterControl/view/color3");
    // The position is taken from the palette entry after the drop-down is open, and the press
    // lands 4 pixels inside its corner.
    const VX::Point at = orange->GetRootRect().RoundToInt().TopLeft();
    Press(at.x + 4, at.y + 4);
    Release(at.x + 4, at.y + 4);
    // Each channel travels as two bytes, the upper bit first and then the lower seven: 01 7F is
    // 128 + 127 = 255, 01 25 is 128 + 37 = 165 and 00 00 is 0, which makes the orange FFA500.
    EXPECT_EQ(main->Take(), "9:01 7F 01 25 00 00");
    EXPECT_EQ(Swatch("pad1/onColor/dynamicColorLabel"), before);
    EXPECT_EQ(Swatch("pad1/padColor"), picture);
}

TEST_F(PadColors, a_colour_handed_down_recolours_its_swatch_and_the_off_colour_the_pad_picture)
{
    // The cases run in order on the same pad, so each row lists the full state after it, including
    // what earlier rows left behind. An onSwatch of 0 means the on colour has not been set yet.
    const struct
    {
        std::int32_t id;
        VX::Variant value;
        std::uint32_t offSwatch;
        std::uint32_t onSwatch;
        std::uint32_t picture;
    } cases[] = {
        {8, Bytes({0x01, 0x7F, 0x00, 0x00, 0x00, 0x00}), 0xFFFF0000, 0, 0xFFFF0000},
        {9, Bytes({0x00, 0x00, 0x00, 0x00, 0x01, 0x7F}), 0xFFFF0000, 0xFF0000FF, 0xFFFF0000},
        {8, Bytes({0x00, 0x0B, 0x00, 0x64, 0x01, 0x34}), 0xFF0B64B4, 0xFF0000FF, 0xFF0B64B4},
        {8, Bytes({0x02, 0x05, 0x00, 0x00, 0x00, 0x00}), 0xFF050000, 0xFF0000FF, 0xFF050000},
        // no colour: nothing changes, the pad picture included
        {8, Bytes({0x01, 0x7F, 0x00}), 0xFF050000, 0xFF0000FF, 0xFF050000},
        {9, VX::Variant(), 0xFF050000, 0xFF0000FF, 0xFF050000},
        // past the pad's block
        {10, Bytes({0x01, 0x7F, 0x01, 0x7F, 0x01, 0x7F}), 0xFF050000, 0xFF0000FF, 0xFF050000},
    };
    // Must be read before the loop, as the second case overwrites it.
    const std::uint32_t untouched = Swatch("pad1/onColor/dynamicColorLabel");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.id) + " " + Hex(c.value));
        Apply(c.id, c.value);
        EXPECT_EQ(Swatch("pad1/offColor/dynamicColorLabel"), c.offSwatch);
        EXPECT_EQ(Swatch("pad1/onColor/dynamicColorLabel"), c.onSwatch ? c.onSwatch : untouched);
        EXPECT_EQ(Swatch("pad1/padColor"), c.picture);
    }
    EXPECT_EQ(Selected("pad1/offColor"), 0x050000);
    EXPECT_EQ(Selected("pad1/onColor"), 0x0000FF);
    // Given directly to the panel, a value of the wrong length is reported as a failure, whereas
    // the pad answers 0 for one.
    EXPECT_EQ(off->SetControlValue(Bytes({0x01})), E_FAIL);
    // The echoes carry each panel's own parameter, for the main control to drop; red 5 comes back as 00 05.
    EXPECT_EQ(main->Take(), "8:01 7F 00 00 00 00, 9:00 00 00 00 01 7F, 8:00 0B 00 64 01 34, 8:00 05 00 00 00 00");
}

TEST_F(PadColors, the_note_selector_names_a_stored_note_and_a_typed_one_is_stored_once)
{
    // 38 is 3 * 12 + 2, the third note of its octave, hence D; the octave shown is one less than
    // the quotient, 2. In hex it is 26, as echoed.
    Apply(4, Bytes({38}));
    EXPECT_EQ(ControlsTest::Utf8(At<VX::LControl>("pad1/note/parameterControl/noteNameLabel")->GetText()), "D");
    EXPECT_EQ(ControlsTest::Utf8(At<VX::LControl>("pad1/note/parameterControl/octaveNameLabel")->GetText()), "2");
    EXPECT_EQ(main->Take(), "4:26");

    const RCPtr<VX::LTextBox> box = At<VX::LTextBox>("pad1/note/parameterControl/numericUpDown/textBox");
    ASSERT_TRUE(box);
    EXPECT_EQ(box->GetMaxLength(), 3);
    box->SetText(ControlsTest::W("61"));
    box->Validate();
    // 61 is 3D in hex. A second record here would mean that setting the text and validating it had
    // each stored the note.
    EXPECT_EQ(main->Take(), "4:3D");
    EXPECT_EQ(ControlsTest::Utf8(At<VX::LControl>("pad1/note/parameterControl/noteNameLabel")->GetText()), "C#");
}

} // namespace
