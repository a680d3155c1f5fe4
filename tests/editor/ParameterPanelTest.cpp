// The parameter edit panel on a numeric up-down under a recording root module: the child's range
// and entry limit, the bytes each edit through the real up-down sends (exactly once), values
// handed down with their length check and their echo, the two-byte path, and whole values typed
// into every narrowed range stored as typed; the same on a combo box, whose item index is the value.

#include "PanelTestSupport.h"
#include "SelectorTestSupport.h"

#include "../controls/ListBoxTestSupport.h"
#include "framework/controls/ComboBox.h"

#include "framework/skin/KeyCode.h"

#include <cstdio>
#include <functional>

namespace
{

using namespace PanelTest;
using VX::LNumericUpDown;
using VX::LTextBox;
using VX::LVariantBufferSetterParameterPanel;
using VX::RCPtr;

// "main" (the recording root) holds a CC panel, a program panel elsewhere in its tree, and a
// panel without an editing child; "lone" is a CC panel whose root is a plain panel.
std::string PanelSkin()
{
    // The program panel sits one plain panel deeper, so its edits must climb past a control that
    // is no root module. "lone" is a second top control, created separately by the test that needs
    // a tree without a recording root.
    return SkinBuilder()
        .LookList("Text", TextBoxLooks())
        .LookList("Back", {{0xFFFFFFFF}})
        .Controls(Element("Test.RecordingRoot", "main", 0, 0, 400, 300,
                          UpDownPanel("PresetEditor.CCEditPanel", "cc", 10) +
                              Element("Framework.Panel", "group", 0, 40, 300, 60,
                                      UpDownPanel("PresetEditor.ProgramNumberEditPanel", "program", 10)) +
                              Element("PresetEditor.MinEditPanel", "bare", 10, 120, 100, 20)) +
                  Element("Framework.Panel", "lone", 0, 0, 300, 100,
                          UpDownPanel("PresetEditor.CCEditPanel", "cc", 10)))
        .Document();
}

class ParameterPanels : public PanelTest::PanelFixture
{
protected:
    // Binds the CC panel to parameter 5, which is why its writes below begin with "5:". The
    // program panel is left unbound for the first test to look at.
    void SetUp() override
    {
        PanelFixture::SetUp();
        Open(PanelSkin(), "main");
        cc = Panel("cc");
        // Stops here when the skin did not yield the panel, since the next line dereferences it.
        ASSERT_TRUE(cc);
        upDown = UpDown(*cc);
        box = RCPtr<LTextBox>(dynamic_cast<LTextBox*>(upDown->FindChildControl(W("textBox")).Get()));
        ASSERT_TRUE(box);
        cc->SetParameter(VX::ParamDescriptor(5));
    }
    void TearDown() override
    {
        // These point into the tree, so they are released before the base drops the root and the
        // window.
        cc = nullptr;
        upDown = nullptr;
        box = nullptr;
        PanelFixture::TearDown();
    }

    RCPtr<LVariantBufferSetterParameterPanel> Panel(const std::string& path) const
    {
        return At<LVariantBufferSetterParameterPanel>(path);
    }
    // Replaces the whole text and then confirms it. Validate is the step that turns the text into
    // a value, and with it into a write.
    void Enter(const char* text)
    {
        box->SetText(W(text));
        box->Validate();
    }
    // Goes through the key handler of the focused box instead of setting a value, then runs idle
    // time so that anything the key press left pending has happened before the caller looks.
    void Step(bool up)
    {
        box->SetFocus(true);
        VX::KeyCode key;
        key.Code = up ? 0x20260000 : 0x20280000;
        box->HandleKeyDown(VX::LKeyParam::Create(key, 0));
        RunIdle(200, 50);
    }

    RCPtr<LVariantBufferSetterParameterPanel> cc;
    RCPtr<LNumericUpDown> upDown;
    RCPtr<LTextBox> box;
};

// Positions are normalised, so 0.0 and 1.0 name the two ends of the range whatever its width.
TEST_F(ParameterPanels, an_up_down_takes_0_to_127_and_at_most_three_typed_characters)
{
    EXPECT_EQ(upDown->ValueFromPosition(0.0), 0.0);
    EXPECT_EQ(upDown->ValueFromPosition(1.0), 127.0);
    box->SetFocus(true);
    box->SetText(VX::String());
    // Typed character by character, because the limit applies to keys as they arrive: the fourth
    // is dropped and "123" stays.
    Type(*box, L"1234");
    EXPECT_EQ(Utf8(box->GetText()), "123");
    EXPECT_EQ(Panel("group/program")->GetParameter().id, -1) << "unbound until its owner names the parameter";
    EXPECT_EQ(main->Take(), "") << "setting up sends nothing";
}

TEST_F(ParameterPanels, each_edit_through_the_up_down_sends_its_byte_once)
{
    // Each case starts from the value the last one left. 300 is held at the top, 127, so typing
    // 127 next is no change. The step down gives 126, sent as 7E, the step up returns to 127, and
    // another has nowhere to go.
    const struct
    {
        const char* what;
        std::function<void()> edit;
        const char* written;
    } cases[] = {
        {"typed 42", [this] { Enter("42"); }, "5:2A"},
        {"typed 0", [this] { Enter("0"); }, "5:00"},
        {"typed past the range", [this] { Enter("300"); }, "5:7F"},
        {"typed the value it holds", [this] { Enter("127"); }, ""},
        {"step down", [this] { Step(false); }, "5:7E"},
        {"step up", [this] { Step(true); }, "5:7F"},
        {"step up at the top", [this] { Step(true); }, ""},
    };
    for (const auto& c : cases)
    {
        c.edit();
        EXPECT_EQ(main->Take(), c.written) << c.what;
    }

    // A panel deeper in the tree reaches the same root with its own parameter.
    const RCPtr<LVariantBufferSetterParameterPanel> program = Panel("group/program");
    program->SetParameter(VX::ParamDescriptor(6));
    // Moves the control by position, without a text box, to show that the write follows from the
    // change of value and not from typing.
    UpDown(*program)->SetNormalizedValue(UpDown(*program)->PositionFromValue(9));
    EXPECT_EQ(main->Take(), "6:09");
}

// A value handed down moves the up-down, and that change is reported like an edit, so the root
// hears it back. The same value again moves nothing and is not reported.
TEST_F(ParameterPanels, a_value_handed_down_is_shown_and_its_echo_carries_the_same_parameter_and_bytes)
{
    EXPECT_EQ(cc->SetControlValue(Bytes({0x40})), S_OK);
    EXPECT_EQ(Utf8(box->GetText()), "64");
    EXPECT_EQ(main->Take(), "5:40") << "the main control drops it by its parameter while applying";
    EXPECT_EQ(cc->SetControlValue(Bytes({0x40})), S_OK);
    EXPECT_EQ(main->Take(), "") << "an unchanged value moves nothing";

    // Wrong lengths, and values that are not bytes, change nothing.
    VX::Variant number;
    // A plain number of one byte is refused although 3 lies in the range: the panel accepts byte
    // values, not numbers.
    number.SetUInt8(3);
    for (const VX::Variant& wrong : {Bytes({}), Bytes({0x01, 0x02}), VX::Variant(), number})
    {
        EXPECT_EQ(cc->SetControlValue(wrong), E_FAIL) << Hex(wrong);
        EXPECT_EQ(Utf8(box->GetText()), "64");
    }
    EXPECT_EQ(main->Take(), "");

    // Without an editing child only the length is checked.
    const RCPtr<LVariantBufferSetterParameterPanel> bare = Panel("bare");
    // With no child there is nowhere to show the value, so the answer alone tells a right length
    // from a wrong one.
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->SetControlValue(Bytes({0x10})), S_OK);
    EXPECT_EQ(bare->SetControlValue(Bytes({0x10, 0x00})), E_FAIL);
}

// Without a root module above it the panel still shows the value and answers S_OK, but the change
// has nobody to go to. The recording root, a different tree, must not hear of it.
TEST_F(ParameterPanels, an_edit_in_a_panel_outside_a_root_module_goes_nowhere)
{
    VX::RCPtr<VX::LControl> lone;
    m_factory->CreateTopLevelControl(W("lone"), lone);
    ASSERT_TRUE(lone);
    auto* panel = dynamic_cast<LVariantBufferSetterParameterPanel*>(lone->FindChildControl(W("cc")).Get());
    ASSERT_TRUE(panel);
    panel->SetParameter(VX::ParamDescriptor(5));
    EXPECT_EQ(panel->SetControlValue(Bytes({0x22})), S_OK);
    EXPECT_EQ(UpDown(*panel)->GetValue(), 34.0);
    EXPECT_EQ(main->Take(), "");
    // This tree was never placed in the window, so the test releases its references itself.
    lone->ReleaseInternalReferences();
}

// A value is split as high * 128 + low: 300 is 2 * 128 + 44. Negative values divide towards zero,
// with both parts negative or zero: -300 gives -2 and -44, where a shift and a mask would give -3
// and 84.
TEST_F(ParameterPanels, the_two_byte_path_round_trips_a_value_through_its_bytes)
{
    const struct
    {
        std::int16_t value;
        std::int8_t msb;
        std::int8_t lsb;
    } pairs[] = {{0, 0, 0}, {127, 0, 127}, {128, 1, 0}, {300, 2, 44}, {16383, 127, 127}, {-1, 0, -1}, {-300, -2, -44}};
    for (const auto& p : pairs)
    {
        // Starts with nines, which no case expects, so a part left unwritten is noticed. The call
        // must also return the array it was given, hence the comparison of addresses.
        std::array<std::int8_t, 2> out{9, 9};
        EXPECT_EQ(&cc->SplitToSevenBitPair(out, p.value), &out);
        EXPECT_EQ(out[0], p.msb) << p.value;
        EXPECT_EQ(out[1], p.lsb) << p.value;
        EXPECT_EQ(cc->JoinSevenBitPair(p.msb, p.lsb), p.value);
    }

    cc->SetTwoByteMode(true);
    // The CC panel's own range ends at 127, so it is widened to 127 * 128 + 127 = 16383 before 300
    // can be entered.
    ASSERT_EQ(upDown->SetValueRange(0, 16383, 0), S_OK);
    Enter("300");
    EXPECT_EQ(main->Take(), "5:02 2C");
    // The length check follows the mode: one byte was right before and is refused now.
    EXPECT_EQ(cc->SetControlValue(Bytes({0x40})), E_FAIL) << "one byte in two-byte mode";
    EXPECT_EQ(cc->SetControlValue(Bytes({0x7F, 0x7F})), S_OK);
    EXPECT_EQ(Utf8(box->GetText()), "16383");
    EXPECT_EQ(main->Take(), "5:7F 7F");
    EXPECT_EQ(cc->SetControlValue(Bytes({0x02, 0x2C})), S_OK);
    EXPECT_EQ(upDown->GetValue(), 300.0);
    EXPECT_EQ(main->Take(), "5:02 2C");
}

// The up-down works with normalised positions, so a value passes through a division by the width
// of the range and back. This catches a whole number that returns slightly too small and is cut to
// the one below, for each value of each range up to 126.
TEST_F(ParameterPanels, every_whole_value_typed_into_a_narrowed_range_is_stored_as_typed)
{
    for (int m = 1; m <= 126; ++m)
    {
        // Ranges begin at 1, because with 0 the only value would be the one already held and
        // nothing would be sent.
        ASSERT_EQ(upDown->SetValueRange(0, m, 0), S_OK);
        // Start where no typed value equals the one held, so each entry is a change.
        upDown->SetNormalizedValue(1.0);
        // Discards whatever moving to the top has sent, so that the first entry is judged alone.
        main->Take();
        for (int v = 0; v <= m; ++v)
        {
            Enter(std::to_string(v).c_str());
            char expected[16];
            std::snprintf(expected, sizeof expected, "5:%02X", v);
            // Fatal, so one rounding error stops the test instead of repeating itself through
            // thousands of entries.
            ASSERT_EQ(main->Take(), expected) << "range 0 ... " << m;
        }
    }
}

// "main" holds a MIDI channel panel and a pressure panel, each on a combo box of its table's items.
std::string ComboPanelSkin()
{
    // The list starts hidden and is not clipped to its parent, since it opens below a combo box
    // only 20 pixels high.
    const auto panel = [](const char* cls, const char* name, int y) {
        return std::string("<SubControl Class=\"") + cls + "\" Name=\"" + name + "\" XPositionAbs=\"10\" YPositionAbs=\"" +
               std::to_string(y) + "\" XSizeAbs=\"200\" YSizeAbs=\"20\"><Skin Name=\"p\" LookList=\"Back\"/>"
               "<SubControl Class=\"Framework.ComboBox\" Name=\"comboBox\" XSizeAbs=\"150\" YSizeAbs=\"20\" TabStop=\"1\">"
               "<Skin Name=\"c\" LookList=\"Box\"/><SubControl Class=\"Framework.ListBox\" Name=\"listBox\""
               " IsVisible=\"False\" ClipToParent=\"False\" Z_Order=\"5\" XSizeToControl=\"Parent\" XSizeRel=\"1\""
               " XSizeAbs=\"0\" YPositionToControl=\"Parent\" YPositionRel=\"1\" YSizeAbs=\"80\">"
               "<Skin Name=\"l\" LookList=\"List\"/>" VX_LIST_BAR VX_LIST_TEMPLATE("Framework.ListBoxItem")
               "</SubControl></SubControl></SubControl>";
    };
    return "<R><Application Name=\"Product\">" VX_LIST_LOOKS "<Skins><Skin Name=\"Only\">"
           "<SubControl Class=\"Test.RecordingRoot\" Name=\"main\" XSizeAbs=\"400\" YSizeAbs=\"300\">"
           "<Skin Name=\"root\" LookList=\"Back\"/>" +
           panel("PresetEditor.MidiChannelEditPanel", "midiChannel", 10) +
           panel("PresetEditor.PadPressureTypeEditPanel", "pressureType", 200) + "</SubControl></Skin></Skins></Application></R>";
}

std::string ComboPanelStrings()
{
    // The item list keeps pointers into these strings, so the vector must be complete before the
    // first pointer is taken: a later push_back could move them. The seventeen items have indexes
    // 0 to 16, which makes Global 0x10.
    std::vector<std::string> channels;
    for (int i = 1; i <= 16; ++i)
        channels.push_back("Channel " + std::to_string(i));
    channels.push_back("Global");
    std::vector<const char*> items;
    for (const std::string& channel : channels)
        items.push_back(channel.c_str());
    // The keys join the panel's class with the name of its child, so they must agree with the
    // class and "comboBox" used in the skin.
    return "<Root>" + SelectorTest::NameTable("PresetEditor.MidiChannelEditPanel|comboBox", items) +
           SelectorTest::NameTable("PresetEditor.PadPressureTypeEditPanel|comboBox", {"Off", "Channel", "Polyphonic"}) +
           "</Root>";
}

class ComboPanels : public PanelTest::PanelFixture
{
protected:
    // Loads the item names along with the skin, then binds the channel panel to parameter 7.
    void SetUp() override
    {
        PanelFixture::SetUp();
        Open(ComboPanelSkin(), "main", ComboPanelStrings());
        channel = At<LVariantBufferSetterParameterPanel>("midiChannel");
        ASSERT_TRUE(channel);
        combo = At<VX::LComboBox>("midiChannel/comboBox");
        ASSERT_TRUE(combo);
        channel->SetParameter(VX::ParamDescriptor(7));
    }
    void TearDown() override
    {
        channel = nullptr;
        combo = nullptr;
        PanelFixture::TearDown();
    }

    RCPtr<LVariantBufferSetterParameterPanel> channel;
    RCPtr<VX::LComboBox> combo;
};

// The list of cases repeats 16 to show that choosing the held item again sends nothing. Indexes
// start at 0 and channels at 1, so index 15 is sent as 0F and shows "Channel 16".
TEST_F(ComboPanels, a_chosen_item_is_stored_as_its_index_once)
{
    const struct
    {
        std::int32_t index;
        const char* written;
    } cases[] = {{16, "7:10"}, {16, ""}, {0, "7:00"}, {15, "7:0F"}};
    for (const auto& c : cases)
    {
        combo->SetSelectedIndex(c.index);
        EXPECT_EQ(main->Take(), c.written) << c.index;
    }
    EXPECT_EQ(Utf8(combo->GetText()), "Channel 16");
}

TEST_F(ComboPanels, a_value_handed_down_selects_its_item_and_no_item_sends_nothing)
{
    EXPECT_EQ(channel->SetControlValue(Bytes({0x0F})), S_OK);
    EXPECT_EQ(Utf8(combo->GetText()), "Channel 16");
    EXPECT_EQ(main->Take(), "7:0F") << "the echo, which the main control drops";
    EXPECT_EQ(channel->SetControlValue(Bytes({0x10})), S_OK);
    EXPECT_EQ(Utf8(combo->GetText()), "Global");
    // Drops the echo of 0x10, so that the final comparison sees only the pressure panel's writes.
    main->Take();

    EXPECT_EQ(channel->SetControlValue(Bytes({0x01, 0x02})), E_FAIL);
    // Still Global: the refused value neither changed nor cleared the selection.
    EXPECT_EQ(combo->GetSelectedIndex(), 16);

    const RCPtr<LVariantBufferSetterParameterPanel> pressure = At<LVariantBufferSetterParameterPanel>("pressureType");
    pressure->SetParameter(VX::ParamDescriptor(1));
    EXPECT_EQ(pressure->SetControlValue(Bytes({0x02})), S_OK);
    EXPECT_EQ(Utf8(At<VX::LControl>("pressureType/comboBox")->GetText()), "Polyphonic");
    // Its length is right, so the value is accepted although the table has three items. The
    // selection becomes -1 and nothing is sent, which is why the record below holds just the echo
    // of the earlier 02.
    EXPECT_EQ(pressure->SetControlValue(Bytes({0x05})), S_OK) << "a value no item names";
    EXPECT_EQ(At<VX::LComboBox>("pressureType/comboBox")->GetSelectedIndex(), -1);
    EXPECT_EQ(main->Take(), "1:02");

    // In two-byte mode the joined value is the index, and a choice still stores one byte.
    channel->SetTwoByteMode(true);
    // 0 * 128 + 3 selects index 3, "Channel 4". The value came in as two bytes but its echo is the
    // single byte 03, unlike the up-down, which sends two in this mode.
    EXPECT_EQ(channel->SetControlValue(Bytes({0x00, 0x03})), S_OK);
    EXPECT_EQ(Utf8(combo->GetText()), "Channel 4");
    EXPECT_EQ(main->Take(), "7:03");
}

} // namespace
