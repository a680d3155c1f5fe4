// The pad bank of real pads in the running editor, under the real main control and device view:
// the identifiers every panel gets at start and the defaults shown at the first idle pass, edits
// through the real controls reaching the engine once each, the engine's values shown in each
// panel, and an entry not yet confirmed taken into a saved file and a sent program.

#include "PadTreeSupport.h"

#include "editor/ProgramFile.h"
#include "platform/testing/FakeFileChoosers.h"

#include <fstream>
#include <functional>
#include <sstream>

namespace PadTreeTest
{
namespace
{

using namespace VX;
using EditorWindowTest::Block;
using PanelTest::Bytes;
using PanelTest::Hex;

// Eight upper-case hex digits with alpha first, the spelling the expectations use: opaque orange,
// 0xFFFFA500, becomes "FFFFA500". Leading zeros are kept, so colours compare as plain text.
std::string Argb(std::uint32_t color)
{
    // Eight digits and the terminator take nine characters, which leaves room to spare.
    char text[16];
    std::snprintf(text, sizeof text, "%08X", color);
    return text;
}

// What a control shows: a swatch's colour, otherwise its text.
std::string ShownAt(LApplication& application, const std::string& path)
{
    // A path that leads nowhere becomes a text of its own instead of a null dereference, so a
    // renamed or missing control turns up, with its path, in the comparison that fails.
    const RCPtr<LControl> control = PadTree::Get(application, path);
    if (!control)
        return "(missing " + path + ")";
    // The swatch is tried first because the tests judge it by its colour. Any other control falls
    // through to its text, so one path list can mix both kinds.
    if (const auto* swatch = dynamic_cast<const LDynamicColorLabel*>(control.Get()))
        return Argb(swatch->GetColor().ToARGB());
    return ControlsTest::Utf8(control->GetText());
}

// Sets one entry in the engine without touching a control, so whatever a panel shows afterwards
// came to it from the engine. ASSERT_GE needs a function returning void, and on failure it leaves
// this helper alone: the calling step carries on.
void SetEngineValue(std::int32_t id, const Variant& value)
{
    ParamValue record;
    record.descriptor = ParamDescriptor(id);
    ASSERT_GE(GetApplicationEngine()->SetParamValue(record, value), 0) << id;
}

// The step only gathers texts and ids while the editor runs, and most comparisons follow once Run
// has returned. An ASSERT inside the lambda ends the lambda, not the test, so a missing panel
// leaves the gathered data short and the later comparisons fail as well.
TEST_F(PadTree, every_panel_has_its_identifier_after_start_and_shows_the_default_at_the_first_idle_pass)
{
    std::string ids, expectedIds;
    std::string pads;
    std::map<std::string, std::string> shown;
    EXPECT_EQ(Run({[&](LApplication& application) {
                  const RCPtr<LPadsPanel> bank = Get<LPadsPanel>(application, "");
                  ASSERT_TRUE(bank);
                  // A missing panel reads as -99, outside the expected 1 to 51, so the joined text
                  // shows its place in the row without dereferencing null.
                  const auto id = [](const auto& panel) { return panel ? panel->GetParameter().id : -99; };
                  ids = std::to_string(id(bank->GetPressureTypePanel())) + " " +
                        std::to_string(id(bank->GetVelocityTypePanel())) + " " +
                        std::to_string(id(bank->GetLatchTypePanel()));
                  // The device view must hand out the very panels of the control tree, not copies,
                  // hence the comparison of addresses. The casts bring both sides to the same
                  // interface first, since an object with several bases can have a different
                  // address for each.
                  const ConstRCPtr<IHardwarePads> pads = DeviceView(application)->GetHardwarePadsConst();
                  EXPECT_EQ(pads.Get(), static_cast<const IHardwarePads*>(bank.Get()));
                  for (int i = 0; i < 8; ++i)
                  {
                      const RCPtr<LPadPanel> pad = Get<LPadPanel>(application, "pad" + std::to_string(i + 1));
                      ASSERT_TRUE(pad);
                      EXPECT_EQ(pads->GetPadConst(i).Get(), static_cast<const IHardwarePad*>(pad.Get()));
                      ids += " |";
                      // The order of this list is the order of the identifiers within a pad: note,
                      // CC, program, channel, off colour, on colour. The expected text below
                      // counts upwards and relies on it.
                      for (int panelId : {id(pad->GetNotePanel()), id(pad->GetCCPanel()), id(pad->GetProgramPanel()),
                                          id(pad->GetMidiChannelPanel()), id(pad->GetOffColorPanel()),
                                          id(pad->GetOnColorPanel())})
                          ids += " " + std::to_string(panelId);
                  }
                  // Valid pad indexes run from 0 to 7. One step past either end must give an empty
                  // pointer.
                  EXPECT_FALSE(pads->GetPadConst(8));
                  EXPECT_FALSE(pads->GetPadConst(-1));
                  for (const char* path : {"pressureType/comboBox", "velocityType/comboBox", "latchType/comboBox"})
                      shown[path] = ShownAt(application, path);
                  // Control names count pads from 1, whereas GetPadConst and the expectations
                  // below count from 0, so "pad1" is index 0.
                  for (int i = 1; i <= 8; ++i)
                  {
                      const std::string pad = "pad" + std::to_string(i) + "/";
                      for (const char* part :
                           {"note/parameterControl/noteNameLabel", "note/parameterControl/octaveNameLabel",
                            "note/parameterControl/numericUpDown/textBox", "cc/parameterControl/textBox",
                            "program/parameterControl/textBox", "midiChannel/comboBox", "padColor",
                            "offColor/dynamicColorLabel", "onColor/dynamicColorLabel", "offColor/label",
                            "onColor/label"})
                          shown[pad + part] = ShownAt(application, pad + part);
                  }
              }}),
              0);
    // The bank's own three panels take 1 to 3, then each pad takes six in a row, k + 6 * i. Pad 1
    // (i = 0) has 4 to 9, pad 2 has 10 to 15 and pad 8 (i = 7) has 46 to 51. The bare numbers in
    // the other tests follow from this: 47 is 5 + 6 * 7, pad 8's CC.
    expectedIds = "1 2 3";
    for (int i = 0; i < 8; ++i)
    {
        expectedIds += " |";
        for (int k = 4; k <= 9; ++k)
            expectedIds += " " + std::to_string(k + 6 * i);
    }
    EXPECT_EQ(ids, expectedIds);

    // The model's defaults: pressure polyphonic, velocity off, latching momentary; pad i plays
    // note and CC 36 + i and program i on channel 1, red when off and blue when on.
    EXPECT_EQ(shown["pressureType/comboBox"], "Polyphonic");
    EXPECT_EQ(shown["velocityType/comboBox"], "Off");
    EXPECT_EQ(shown["latchType/comboBox"], "Momentary");
    // Note 36 is 3 * 12 + 0, shown as C in octave 2, so the octave label is the quotient less one.
    // Notes 36 to 43 stay inside one octave, which is why the octave is the same for the eight
    // pads.
    const char* const names[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G"};
    for (int i = 0; i < 8; ++i)
    {
        const std::string pad = "pad" + std::to_string(i + 1) + "/";
        SCOPED_TRACE(pad);
        EXPECT_EQ(shown[pad + "note/parameterControl/noteNameLabel"], names[i]);
        EXPECT_EQ(shown[pad + "note/parameterControl/octaveNameLabel"], "2");
        EXPECT_EQ(shown[pad + "note/parameterControl/numericUpDown/textBox"], std::to_string(36 + i));
        EXPECT_EQ(shown[pad + "cc/parameterControl/textBox"], std::to_string(36 + i));
        EXPECT_EQ(shown[pad + "program/parameterControl/textBox"], std::to_string(i));
        EXPECT_EQ(shown[pad + "midiChannel/comboBox"], "Channel 1");
        // The pad picture has no value of its own here: it repeats the off colour.
        EXPECT_EQ(shown[pad + "padColor"], "FFFF0000");
        EXPECT_EQ(shown[pad + "offColor/dynamicColorLabel"], "FFFF0000");
        EXPECT_EQ(shown[pad + "onColor/dynamicColorLabel"], "FF0000FF");
        EXPECT_EQ(shown[pad + "offColor/label"], "OFF");
        EXPECT_EQ(shown[pad + "onColor/label"], "ON");
    }
}

// Each edit runs in its own step, and what it wrote is read at the start of the next one, so an
// echo that arrives in between is counted against the edit that caused it. The table is filled
// with expectations, the chain runs, and the comparison comes last.
TEST_F(PadTree, each_edit_through_the_real_controls_reaches_the_engine_once_and_a_shown_value_is_not_sent_back)
{
    using Step = std::function<void(LApplication&)>;
    // The builders below return a step that runs later, inside the editor. They keep the bare
    // pointers to path and text, which is sound for string literals but would not be for the text
    // of a temporary string.
    const auto type = [this](const char* path, const char* text) -> Step {
        return [this, path, text](LApplication& application) {
            const RCPtr<LTextBox> box = Get<LTextBox>(application, path);
            ASSERT_TRUE(box) << path;
            // The last argument confirms the entry. With false the text stays in the box
            // unconfirmed, as the save and send test needs.
            TypeInto(application, *box, text, true);
        };
    };
    const auto click = [this](const char* path) -> Step {
        return [this, path](LApplication& application) {
            const RCPtr<LControl> control = Get(application, path);
            ASSERT_TRUE(control) << path;
            Click(application, *control);
        };
    };
    // Row "row" of an open list, 20 pixels each.
    const auto choose = [this](const char* list, int row) -> Step {
        return [this, list, row](LApplication& application) {
            const RCPtr<LControl> control = Get(application, list);
            // The list must already be open, so a case that chooses a row has to come straight
            // after the one that opens that list.
            ASSERT_TRUE(control && control->IsEffectivelyVisible(true)) << list << " is open";
            // Aims at the middle of the row: row 16 is clicked at 20 * 16 + 10 = 330 pixels below
            // the list's top.
            Click(application, *control, 20, 20 * row + 10);
        };
    };
    // The value is captured by copy, because the step runs long after this call has returned.
    const auto engine = [](std::int32_t id, Variant value) -> Step {
        return [id, value](LApplication&) { SetEngineValue(id, value); };
    };
    // The order of the cases matters, since each starts from the state the previous one left: 64
    // is sent as 40, typing it again sends nothing, and one step down gives 63, sent as 3F. A
    // colour travels as two bytes per component, high part first. Orange is FF A5 00: 255 is 1 *
    // 128 + 127, so 01 7F, 165 is 1 * 128 + 37, so 01 25, and zero is 00 00.
    const struct
    {
        const char* what;
        Step edit;
        // The engine writes expected from this edit as "id:bytes" in hex. An empty text means the
        // edit must write nothing, as when a list or palette is merely opened.
        const char* written;
    } cases[] = {
        {"64 typed into pad 1's CC", type("pad1/cc/parameterControl/textBox", "64"), "5:40"},
        {"64 typed again", type("pad1/cc/parameterControl/textBox", "64"), ""},
        {"pad 1's CC stepped down", click("pad1/cc/parameterControl/buttonDown"), "5:3F"},
        {"pad 1's program stepped up", click("pad1/program/parameterControl/buttonUp"), "6:01"},
        {"note 61 typed into pad 2", type("pad2/note/parameterControl/numericUpDown/textBox", "61"), "10:3D"},
        {"300 typed into pad 8's CC", type("pad8/cc/parameterControl/textBox", "300"), "47:7F"},
        {"pad 1's channel list opened", click("pad1/midiChannel/comboBox"), ""},
        {"Global chosen", choose("pad1/midiChannel/comboBox/listBox", 16), "7:10"},
        {"the pressure list opened", click("pressureType/comboBox"), ""},
        {"Off chosen", choose("pressureType/comboBox/listBox", 0), "1:00"},
        {"pad 1's on colour palette opened", click("pad1/onColor/parameterControl"), ""},
        {"orange clicked", click("pad1/onColor/parameterControl/view/color3"), "9:01 7F 01 25 00 00"},
        {"pad 2's off colour palette opened", click("pad2/offColor/parameterControl"), ""},
        {"0B64B4 typed", type("pad2/offColor/parameterControl/view/colorTextBox", "0B64B4"), "14:00 0B 00 64 01 34"},
        // The engine's own values: the panels show them and send nothing back, though a colour
        // of an unusual spelling would come back spelt anew.
        {"the engine sets pad 1's off colour", engine(8, Bytes({0x02, 0x05, 0x00, 0x00, 0x00, 0x00})),
         "8:02 05 00 00 00 00"},
        {"the engine sets pad 3's channel", engine(19, Bytes({0x10})), "19:10"},
        {"the engine sets the latching", engine(3, Bytes({0x01})), "3:01"},
    };
    const std::size_t count = std::size(cases);
    std::vector<std::string> written(count);
    std::map<std::string, std::string> shown;
    std::vector<Step> steps;
    // Listening has to begin before the first edit, or the first case would find nothing recorded.
    steps.push_back([this](LApplication&) { ListenToEngine(); });
    for (std::size_t i = 0; i < count; ++i)
        steps.push_back([&, i](LApplication& application) {
            // Step i collects for case i - 1 and only then makes its own edit. With the order
            // reversed, two cases would be mixed in one text. The first step has no predecessor
            // and throws away whatever was recorded before it.
            if (i > 0)
                written[i - 1] = Writes();
            else
                (void)Writes();
            cases[i].edit(application);
        });
    steps.push_back([&](LApplication& application) {
        // The last edit has no following edit to collect for it, so this closing step does so,
        // before listening stops.
        written[count - 1] = Writes();
        StopListening();
        for (const char* path : {"pad1/cc/parameterControl/textBox", "pad1/midiChannel/comboBox",
                                 "pressureType/comboBox", "latchType/comboBox", "pad3/midiChannel/comboBox",
                                 "pad1/onColor/dynamicColorLabel", "pad1/offColor/dynamicColorLabel", "pad1/padColor",
                                 "pad2/offColor/dynamicColorLabel", "pad2/padColor", "pad2/note/parameterControl/noteNameLabel"})
            shown[path] = ShownAt(application, path);
    });
    // The steps hold references to the cases, the written texts and the shown map, so these must
    // stay alive until the chain has finished. The index is captured by copy because the loop
    // moves on.
    EXPECT_EQ(RunChained(steps), 0);
    for (std::size_t i = 0; i < count; ++i)
        EXPECT_EQ(written[i], cases[i].written) << cases[i].what;

    // 63 and not 64, because the step down came after the typed value.
    EXPECT_EQ(shown["pad1/cc/parameterControl/textBox"], "63");
    EXPECT_EQ(shown["pad1/midiChannel/comboBox"], "Global");
    EXPECT_EQ(shown["pressureType/comboBox"], "Off");
    EXPECT_EQ(shown["latchType/comboBox"], "Toggle");
    EXPECT_EQ(shown["pad3/midiChannel/comboBox"], "Global");
    EXPECT_EQ(shown["pad1/onColor/dynamicColorLabel"], "FFFFA500") << "the swatch once the engine's change came back";
    // The engine's pair 02 05 is 2 * 128 + 5 = 261, of which the swatch shows the low eight bits,
    // 5. The panel's own spelling of that colour would be 00 05, so a value sent back would differ
    // from the one set and be seen in the writes.
    EXPECT_EQ(shown["pad1/offColor/dynamicColorLabel"], "FF050000");
    EXPECT_EQ(shown["pad1/padColor"], "FF050000");
    EXPECT_EQ(shown["pad2/offColor/dynamicColorLabel"], "FF0B64B4");
    EXPECT_EQ(shown["pad2/padColor"], "FF0B64B4");
    EXPECT_EQ(shown["pad2/note/parameterControl/noteNameLabel"], "C#");
}


// Sets one engine value per step and reads the panels in the following step. The last step then
// calls the panels and modules directly with values they must refuse or ignore, and compares a set
// of controls before and after.
TEST_F(PadTree, values_from_the_engine_show_in_their_panels_and_the_rest_of_the_tree_is_left_alone)
{
    // Values build up from case to case: pad 1's channel is still Global when pad 8's is set, and
    // that case checks both. Identifiers follow the six-per-pad count, so 16 is 4 + 6 * 2, pad 3's
    // note, and 51 is 9 + 6 * 7, pad 8's on colour.
    const struct
    {
        std::int32_t id;
        Variant value;
        // Path and expected text for each control to look at, including neighbours that must not
        // have moved.
        std::vector<std::pair<const char*, const char*>> shown;
    } cases[] = {
        {7, Bytes({0x0F}), {{"pad1/midiChannel/comboBox", "Channel 16"}}},
        {7, Bytes({0x10}), {{"pad1/midiChannel/comboBox", "Global"}}},
        {49, Bytes({0x04}), {{"pad8/midiChannel/comboBox", "Channel 5"}, {"pad1/midiChannel/comboBox", "Global"}}},
        {1, Bytes({0x01}), {{"pressureType/comboBox", "Channel"}}},
        {2, Bytes({0x00}), {{"velocityType/comboBox", "On"}}},
        {3, Bytes({0x01}), {{"latchType/comboBox", "Toggle"}}},
        {16, Bytes({0x3D}),
         {{"pad3/note/parameterControl/noteNameLabel", "C#"}, {"pad3/note/parameterControl/octaveNameLabel", "4"}}},
        {17, Bytes({0x7F}), {{"pad3/cc/parameterControl/textBox", "127"}}},
        {18, Bytes({0x00}), {{"pad3/program/parameterControl/textBox", "0"}}},
        // an off colour recolours its swatch and the pad picture, an on colour only its swatch
        {8, Bytes({0x00, 0x0B, 0x00, 0x64, 0x01, 0x34}),
         {{"pad1/offColor/dynamicColorLabel", "FF0B64B4"}, {"pad1/padColor", "FF0B64B4"},
          {"pad1/onColor/dynamicColorLabel", "FF0000FF"}}},
        {9, Bytes({0x01, 0x7F, 0x01, 0x25, 0x00, 0x00}),
         {{"pad1/onColor/dynamicColorLabel", "FFFFA500"}, {"pad1/padColor", "FF0B64B4"},
          {"pad1/offColor/dynamicColorLabel", "FF0B64B4"}}},
        {51, Bytes({0x00, 0x00, 0x01, 0x7F, 0x00, 0x00}),
         {{"pad8/onColor/dynamicColorLabel", "FF00FF00"}, {"pad8/padColor", "FFFF0000"}}},
    };
    const std::size_t count = std::size(cases);
    std::vector<std::map<std::string, std::string>> seen(count);
    std::vector<std::function<void(LApplication&)>> steps;
    // One step more than there are cases, because the last case is read in the step after it. That
    // extra step sets nothing.
    for (std::size_t i = 0; i <= count; ++i)
        steps.push_back([&, i](LApplication& application) {
            if (i > 0)
                for (const auto& [path, text] : cases[i - 1].shown)
                    seen[i - 1][path] = ShownAt(application, path);
            if (i < count)
                SetEngineValue(cases[i].id, cases[i].value);
        });

    // Handed to the real panels directly: a wrong length is refused and changes nothing, and
    // each module passes over what lies past its own block.
    std::vector<std::string> refusals;
    std::map<std::string, std::string> after;
    // Controls that would change if a refused or foreign value below got through, together with
    // pad 1's note.
    const char* const watched[] = {"pad1/cc/parameterControl/textBox", "pad1/midiChannel/comboBox",
                                   "pad1/offColor/dynamicColorLabel", "pad1/padColor", "pressureType/comboBox",
                                   "pad1/note/parameterControl/numericUpDown/textBox"};
    std::map<std::string, std::string> before;
    steps.push_back([&](LApplication& application) {
        // Taken in the same step as the calls below and after the last case has been read, so a
        // difference can come only from those calls.
        for (const char* path : watched)
            before[path] = ShownAt(application, path);
        const RCPtr<LPadPanel> pad1 = Get<LPadPanel>(application, "pad1");
        const RCPtr<LPadsPanel> bank = Get<LPadsPanel>(application, "");
        ASSERT_TRUE(pad1 && bank);
        // The calls are made while this array is being built, in the order written, and only their
        // answers are kept. A channel of no bytes and a value that is not bytes must fail like one
        // of the wrong length.
        const struct
        {
            const char* what;
            VXRESULT answer;
        } wrong[] = {
            {"CC, two bytes", pad1->GetCCPanel()->SetControlValue(Bytes({0x01, 0x02}))},
            {"channel, none", pad1->GetMidiChannelPanel()->SetControlValue(Bytes({}))},
            {"off colour, five bytes", pad1->GetOffColorPanel()->SetControlValue(Bytes({0x01, 0x7F, 0x01, 0x7F, 0x01}))},
            {"pressure, not bytes", bank->GetPressureTypePanel()->SetControlValue(Variant())},
        };
        // Gathers names instead of stopping at the first, so a failure lists each value that was
        // not refused.
        for (const auto& w : wrong)
            if (w.answer != E_FAIL)
                refusals.push_back(w.what);
        ParamValue record;
        // These belong to pad 1, not to the bank, which answers 0 and does nothing. Were the value
        // taken, 0x22 would show as 34 where pad 1's note and CC read 36.
        for (std::int32_t id : {4, 5, 7})
        {
            record.descriptor = ParamDescriptor(id);
            EXPECT_EQ(bank->SetParamValueLocal(record, Bytes({0x22}), true), 0) << "bank, " << id;
        }
        // These belong to pad 2. Each is offered a six-byte and a one-byte value, so one of the
        // two has the right length for the entry, and being passed over cannot be mistaken for a
        // refusal by length.
        for (std::int32_t id : {10, 11, 14})
        {
            record.descriptor = ParamDescriptor(id);
            EXPECT_EQ(pad1->SetParamValueLocal(record, Bytes({0x01, 0x7F, 0x01, 0x7F, 0x01, 0x7F}), true), 0)
                << "pad 1, " << id;
            EXPECT_EQ(pad1->SetParamValueLocal(record, Bytes({0x22}), true), 0) << "pad 1, " << id;
        }
        // This entry is pad 1's own, yet the module still answers 0 for a value of the wrong
        // length. The refusal shows only in the colours staying as they were, unlike
        // SetControlValue, which answers E_FAIL.
        record.descriptor = ParamDescriptor(8);
        EXPECT_EQ(pad1->SetParamValueLocal(record, Bytes({0x01, 0x7F, 0x01}), true), 0);
        for (const char* path : watched)
            after[path] = ShownAt(application, path);
    });
    EXPECT_EQ(RunChained(steps), 0);
    for (std::size_t i = 0; i < count; ++i)
        for (const auto& [path, text] : cases[i].shown)
            EXPECT_EQ(seen[i][path], text) << cases[i].id << " " << Hex(cases[i].value) << ": " << path;
    EXPECT_EQ(refusals, std::vector<std::string>()) << "answered other than E_FAIL";
    // The maps are compared whole, so a path that led nowhere would match itself. The check below
    // on one known colour shows that real controls were read.
    EXPECT_EQ(after, before);
    EXPECT_EQ(before["pad1/padColor"], "FF0B64B4") << "a colour of three bytes left the pad picture as it was";
}

// Reads the whole file as raw bytes. A file that cannot be opened gives an empty string, which the
// caller notices when the program fails to load.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The members are built before SetUp runs and destroyed after TearDown, so the altered
// environment, the helper programs and the folder are in place for the whole life of a test.
class PadTreeCommands : public PadTree
{
protected:
    // Points the session bus at a socket that does not exist, so no desktop service can be reached
    // through it and the file name has to come from the helper program.
    Platform::Testing::ScopedEnvironment m_noBus{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vx-test-bus"};
    Platform::Testing::FakeHelperPrograms m_helpers;
    Platform::Testing::TempFolder m_files;
};

// An entry still being typed must be taken before either command reads the values. Saving comes
// between the two entries, so the file must hold the first and not the second, while the program
// sent afterwards must hold both.
TEST_F(PadTreeCommands, a_number_typed_but_not_confirmed_is_saved_by_ctrl_s_and_sent_by_a_program_bank_button)
{
    const std::string saved = m_files.Path() + "/Typed.kestrel2";
    // The real zenity prints the chosen path followed by a line break, and the fake one answers in
    // the same form.
    m_helpers.Add("zenity", saved + "\n", 0, 0);
    // One answer is queued, for the single box that BoxesText reports at the end.
    m_display.AnswerMessageBoxes({1});
    std::string boxAfterSave, boxAfterSend;
    EXPECT_EQ(RunChained({[&](LApplication& application) {
                              const RCPtr<LTextBox> box = Get<LTextBox>(application, "pad1/cc/parameterControl/textBox");
                              ASSERT_TRUE(box);
                              TypeInto(application, *box, "99", false);
                              // The key press goes to the main window through the display, not to
                              // the text box or a command handler, so it takes the same way as a
                              // user's keys.
                              const auto window = MainWindowId(application);
                              m_display.Key(window, 'S', true, Platform::Modifier::Control);
                              m_display.Key(window, 'S', false, Platform::Modifier::Control);
                          },
                          [&](LApplication& application) {
                              boxAfterSave = ShownAt(application, "pad1/cc/parameterControl/textBox");
                              const RCPtr<LTextBox> box = Get<LTextBox>(application, "pad2/cc/parameterControl/textBox");
                              ASSERT_TRUE(box);
                              // Typed only after the save, which is what leaves pad 2's earlier
                              // value in the file.
                              TypeInto(application, *box, "98", false);
                          },
                          [&](LApplication& application) {
                              ClickNotification(application, "sendProgram2");
                              boxAfterSend = ShownAt(application, "pad2/cc/parameterControl/textBox");
                          }}),
              0);
    EXPECT_EQ(boxAfterSave, "99");
    EXPECT_EQ(boxAfterSend, "98");

    // The bytes are kept in a named string because Read is given a pointer into it.
    const std::string file = ReadFile(saved);
    const ProgramFile::Contents contents =
        ProgramFile::Read(reinterpret_cast<const std::uint8_t*>(file.data()), file.size());
    ASSERT_EQ(contents.result, ProgramFile::Loaded);
    // Fatal, as is the check of the result, because the lines below index the list without looking
    // at its size.
    ASSERT_EQ(contents.values.size(), 84u);
    // Hex again: 0x63 is 99, and 0x25 is 37, pad 2's default CC.
    EXPECT_EQ(Hex(contents.values[5].value), "63") << "pad 1's CC as typed";
    EXPECT_EQ(Hex(contents.values[11].value), "25") << "pad 2's CC not yet typed";

    // The device holds the program as one block, so an entry is found through the layout's offset
    // and not by its identifier. 0x62 is 98, the second entry.
    const Block sent = m_kestrel->GetProgram(2);
    EXPECT_EQ(sent[ProgramLayout::Find(5)->blockOffset], 0x63);
    EXPECT_EQ(sent[ProgramLayout::Find(11)->blockOffset], 0x62) << "pad 2's CC as typed";
    EXPECT_EQ(BoxesText(), "[Send Success | Program has been sent sucessfully to the device. | 0]");
}

} // namespace
} // namespace PadTreeTest
