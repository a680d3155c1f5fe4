// The pad bank and its pads under a recording root: the identifiers each edit panel gets from the
// bank's first identifier, values routed down the module tree to the panel that shows them (and
// ignored past each module's block), the pads found by name, the note's entry limits, and an
// edit in a pad reaching the root once.

#include "PanelTestSupport.h"

namespace
{

using namespace PanelTest;
using VX::LPadPanel;
using VX::LPadsPanel;
using VX::LVariantBufferSetterParameterPanel;

std::string PadXml(int number)
{
    // The note's selector is stood in for by a panel holding the up-down the pad sets up.
    const std::string noteSelector = Element(
        "Framework.Panel", "parameterControl", 40, 0, 80, 20,
        Element("Framework.NumericUpDown", "numericUpDown", 0, 0, 80, 20, TextBoxElement("textBox", 0, 0, 60)));
    const std::string name = "pad" + std::to_string(number);
    return Element("PresetEditor.Pad", name.c_str(), 0, 30 * number, 400, 30,
                   Element("PresetEditor.NoteEditPanel", "note", 0, 0, 120, 20, noteSelector) +
                       UpDownPanel("PresetEditor.CCEditPanel", "cc", 0) +
                       UpDownPanel("PresetEditor.ProgramNumberEditPanel", "program", 0) +
                       UpDownPanel("PresetEditor.MidiChannelEditPanel", "midiChannel", 0));
}

// The bank's three settings on up-downs too; "pad9" is a pad the bank must not count.
std::string PadBankSkin()
{
    std::string pads;
    for (int i = 1; i <= 9; ++i)
        pads += PadXml(i);
    return SkinBuilder()
        .LookList("Text", TextBoxLooks())
        .LookList("Back", {{0xFFFFFFFF}})
        .Controls(Element("Test.RecordingRoot", "main", 0, 0, 400, 300,
                          Element("PresetEditor.PadBank", "padBank1", 0, 0, 400, 300,
                                  UpDownPanel("PresetEditor.PadPressureTypeEditPanel", "pressureType", 0) +
                                      UpDownPanel("PresetEditor.PadVelocityTypeEditPanel", "velocityType", 0) +
                                      UpDownPanel("PresetEditor.PadLatchingEditPanel", "latchType", 0) + pads)))
        .Document();
}

class PadPanels : public PanelFixture
{
protected:
    void SetUp() override
    {
        PanelFixture::SetUp();
        Open(PadBankSkin(), "main");
        bank = At<LPadsPanel>("padBank1");
        ASSERT_TRUE(bank);
        bank->SetFirstParamID(nullptr, 1, 0);
        main->Take();
    }
    void TearDown() override
    {
        bank = nullptr;
        PanelFixture::TearDown();
    }

    RCPtr<LVariantBufferSetterParameterPanel> Panel(const std::string& path) const
    {
        return At<LVariantBufferSetterParameterPanel>("padBank1/" + path);
    }
    // What the panel's editing child holds, as a whole number.
    double Shown(const std::string& path) const
    {
        const RCPtr<VX::LControl> control = Panel(path)->FindChildControl(W("parameterControl"));
        return control->ValueFromPosition(control->GetNormalizedValue());
    }
    // As the main control applies a value from the engine: to the module that owns the identifier.
    void Apply(std::int32_t id, const VX::Variant& value)
    {
        VX::ParamValue record;
        record.descriptor.id = id;
        const RCPtr<LParameterizedModule> module = bank->GetParamModule(id);
        ASSERT_TRUE(module) << id;
        EXPECT_EQ(module->SetParamValueLocal(record, value, true), 0) << id;
    }

    RCPtr<LPadsPanel> bank;
};

TEST_F(PadPanels, each_edit_panel_gets_its_identifier_from_the_bank_s_first)
{
    EXPECT_EQ(bank->GetPressureTypePanel()->GetParameter().id, 1);
    EXPECT_EQ(bank->GetVelocityTypePanel()->GetParameter().id, 2);
    EXPECT_EQ(bank->GetLatchTypePanel()->GetParameter().id, 3);
    for (int i = 0; i < 8; ++i)
    {
        SCOPED_TRACE("pad " + std::to_string(i + 1));
        const RCPtr<LPadPanel> pad = At<LPadPanel>("padBank1/pad" + std::to_string(i + 1));
        ASSERT_TRUE(pad);
        EXPECT_EQ(pad->GetFirstParamID(), 4 + 6 * i);
        EXPECT_EQ(pad->GetNotePanel()->GetParameter().id, 4 + 6 * i);
        EXPECT_EQ(pad->GetCCPanel()->GetParameter().id, 5 + 6 * i);
        EXPECT_EQ(pad->GetProgramPanel()->GetParameter().id, 6 + 6 * i);
        EXPECT_EQ(pad->GetMidiChannelPanel()->GetParameter().id, 7 + 6 * i);
        for (int id = 4 + 6 * i; id <= 9 + 6 * i; ++id)
            EXPECT_EQ(bank->GetParamModuleConst(id).Get(), static_cast<const LParameterizedModule*>(pad.Get())) << id;
    }
    EXPECT_EQ(At<LPadPanel>("padBank1/pad9")->GetNotePanel()->GetParameter().id, -1) << "a ninth pad is no pad";
    EXPECT_FALSE(bank->GetParamModuleConst(52));
}

TEST_F(PadPanels, the_pads_are_found_by_name_and_nothing_past_the_eighth)
{
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(bank->GetPadConst(i).Get(),
                  static_cast<const IHardwarePad*>(At<LPadPanel>("padBank1/pad" + std::to_string(i + 1)).Get()));
    EXPECT_FALSE(bank->GetPadConst(8));
    EXPECT_FALSE(bank->GetPadConst(-1));
}

TEST_F(PadPanels, a_value_reaches_the_panel_of_its_identifier_and_nothing_else)
{
    const struct
    {
        std::int32_t id;
        std::uint8_t byte;
        const char* panel;
    } cases[] = {
        {1, 2, "pressureType"},  {2, 1, "velocityType"},  {3, 1, "latchType"},
        {4, 50, "pad1/note"},    {5, 21, "pad1/cc"},      {6, 9, "pad1/program"}, {7, 16, "pad1/midiChannel"},
        {16, 38, "pad3/note"},   {47, 100, "pad8/cc"},    {49, 15, "pad8/midiChannel"},
    };
    for (const auto& c : cases)
    {
        Apply(c.id, Bytes({c.byte}));
        EXPECT_EQ(Shown(c.panel), c.byte) << c.panel;
        EXPECT_EQ(main->Take(), std::to_string(c.id) + ":" + Hex(Bytes({c.byte}))) << "the echo names " << c.panel;
    }

    // A wrong length changes nothing, and each module ignores what lies past its own block.
    Apply(5, Bytes({1, 2}));
    EXPECT_EQ(Shown("pad1/cc"), 21);
    VX::ParamValue record;
    record.descriptor.id = 4 + 3;
    EXPECT_EQ(bank->SetParamValueLocal(record, Bytes({77}), true), 0);
    const RCPtr<LPadPanel> pad1 = At<LPadPanel>("padBank1/pad1");
    for (std::int32_t id : {3, 10, 11})
    {
        record.descriptor.id = id;
        EXPECT_EQ(pad1->SetParamValueLocal(record, Bytes({77}), true), 0);
    }
    EXPECT_EQ(Shown("latchType"), 1);
    EXPECT_EQ(Shown("pad1/midiChannel"), 16);
    EXPECT_EQ(Shown("pad2/note"), 0);
    EXPECT_EQ(main->Take(), "");
}

TEST_F(PadPanels, the_note_takes_0_to_127_and_three_characters_and_an_edit_in_a_pad_reaches_the_root_once)
{
    const RCPtr<VX::LNumericUpDown> note = At<VX::LNumericUpDown>("padBank1/pad2/note/parameterControl/numericUpDown");
    ASSERT_TRUE(note);
    EXPECT_EQ(note->ValueFromPosition(1.0), 127.0);
    const RCPtr<VX::LTextBox> noteBox = note->GetTextBox();
    noteBox->SetFocus(true);
    noteBox->SetText(VX::String());
    Type(*noteBox, L"1234");
    EXPECT_EQ(Utf8(noteBox->GetText()), "123");

    const RCPtr<VX::LTextBox> ccBox = UpDown(*Panel("pad2/cc"))->GetTextBox();
    ccBox->SetText(W("64"));
    ccBox->Validate();
    EXPECT_EQ(main->Take(), "11:40");
}

} // namespace
