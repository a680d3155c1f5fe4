// The knob bank, its knobs and the global settings panel in the running editor, over the real
// main control, device view and engine: the identifiers each knob's edit panels get, the
// minimum and maximum kept apart whether they are typed or come from a program, and the
// channel lists of the global, pad and knob panels.
#include "EditorWindowSupport.h"

#include "editor/KnobPanels.h"
#include "editor/PadPanels.h"
#include "editor/ParameterPanel.h"
#include "editor/WholeValue.h"
#include "framework/controls/ComboBox.h"
#include "framework/controls/ListBox.h"
#include "framework/controls/NumericUpDown.h"
#include "framework/controls/TextBox.h"

#include <array>
#include <stdexcept>

namespace EditorWindowTest
{
namespace
{

using namespace VX;
using Platform::RoundToInteger;

// Writes one control with its place, size and a single skin; children go in after that skin.
// Strings are pasted in unescaped, so they must hold no quotes or other XML special characters.
// The looks argument has to name a look list that KnobSkin defines: "Fill" or "Many".
std::string Element(const std::string& cls, const std::string& name, int x, int y, int w, int h,
                    const std::string& children = "", const std::string& looks = "Fill")
{
    return "<SubControl Class=\"" + cls + "\" Name=\"" + name + "\" XPositionAbs=\"" + std::to_string(x) +
           "\" YPositionAbs=\"" + std::to_string(y) + "\" XSizeAbs=\"" + std::to_string(w) + "\" YSizeAbs=\"" +
           std::to_string(h) + "\"><Skin Name=\"s\" LookList=\"" + looks + "\"/>" + children + "</SubControl>";
}

// The inner control must be called "parameterControl", since UpDown() finds it by that name. The
// text box takes 36 of the 50 units of width and the two buttons the other 14, stacked as two
// halves of 10.
std::string UpDownPanel(const char* cls, const char* name, int x)
{
    // The text box is written out by hand because it needs a TabStop attribute, which Element does
    // not write.
    const std::string upDown =
        Element("Framework.NumericUpDown", "parameterControl", 0, 0, 50, 20,
                "<SubControl Class=\"Framework.TextBox\" Name=\"textBox\" XSizeAbs=\"36\" YSizeAbs=\"20\" TabStop=\"1\">"
                "<Skin Name=\"t\" LookList=\"Many\"/></SubControl>" +
                    Element("Framework.Button", "buttonUp", 36, 0, 14, 10, "", "Many") +
                    Element("Framework.Button", "buttonDown", 36, 10, 14, 10, "", "Many"));
    return Element(cls, name, x, 0, 50, 20, upDown);
}

// The names "comboBox" and "listBox" matter: the paths given to Items() end in the former. The
// combo box is written by hand for its TabStop attribute.
std::string ChannelPanel(const char* cls, const char* name, int x)
{
    // The list starts hidden and lies right below the 20-high combo box, so it must not be clipped
    // to its parent. Its height of 80 holds four rows of 20. The skin supplies a template row but
    // no item texts.
    const std::string list = "<SubControl Class=\"Framework.ListBox\" Name=\"listBox\" IsVisible=\"False\""
                             " ClipToParent=\"False\" Z_Order=\"5\" XSizeAbs=\"80\" YPositionAbs=\"20\" YSizeAbs=\"80\">"
                             "<Skin Name=\"l\" LookList=\"Many\"/>"
                             "<SubControl Class=\"Framework.ListBoxItem\" Name=\"templateItem\" XSizeAbs=\"80\""
                             " YSizeAbs=\"20\"><Skin Name=\"row\" LookList=\"Many\"/></SubControl></SubControl>";
    return Element(cls, name, x, 0, 80, 20,
                   "<SubControl Class=\"Framework.ComboBox\" Name=\"comboBox\" XSizeAbs=\"80\" YSizeAbs=\"20\""
                   " TabStop=\"1\"><Skin Name=\"c\" LookList=\"Many\"/>" +
                       list + "</SubControl>");
}

// A device view holding the global panel, one pad and nine knobs: the ninth is no knob of the bank.
std::string KnobSkin()
{
    // Buttons stand 44 apart and are 40 wide, so the ninth ends at 8 * 44 + 40 = 392, within the
    // bank panel's 400.
    std::string buttons;
    for (int i = 0; i < 9; ++i)
        buttons += Element("Framework.Button", kButtonNames[i], i * 44, 0, 40, 20);
    // Rows are 22 apart and 20 high, so knob9 ends at 8 * 22 + 20 = 196, inside the bank's 200.
    // Names count from 1, while the bank's own indexes count from 0.
    std::string knobs;
    for (int i = 1; i <= 9; ++i)
        knobs += Element("PresetEditor.Knob", "knob" + std::to_string(i), 0, 22 * (i - 1), 360, 20,
                         Element("Framework.Label", "knobImage", 0, 0, 20, 20) +
                             UpDownPanel("PresetEditor.CCEditPanel", "cc", 20) +
                             UpDownPanel("PresetEditor.MinEditPanel", "min", 80) +
                             UpDownPanel("PresetEditor.MaxEditPanel", "max", 140) +
                             ChannelPanel("PresetEditor.MidiChannelEditPanel", "midiChannel", 200));
    // The control names here make up the paths that the tests and helpers pass to Find, so a
    // renamed control has to be renamed there too.
    const std::string view =
        Element("PresetEditor.ProgramBankPanel", "programBankPanel", 10, 10, 400, 20, buttons) +
        Element("PresetEditor.GlobalSettingsPanel", "globalSettings", 10, 40, 300, 20,
                Element("Framework.Label", "label", 0, 0, 100, 20) +
                    ChannelPanel("PresetEditor.MidiChannelEditPanel", "midiChannel", 110)) +
        Element("PresetEditor.PadBank", "padBank1", 10, 70, 300, 20,
                Element("PresetEditor.Pad", "pad1", 0, 0, 300, 20,
                        ChannelPanel("PresetEditor.MidiChannelEditPanel", "midiChannel", 0))) +
        Element("PresetEditor.KnobBank", "knobBank1", 10, 100, 380, 200, knobs);
    const std::string main =
        Element("PresetEditor.MainControl", "mainControl", 0, 0, 420, 320,
                Element("PresetEditor.MainControl.DeviceView", "viewDevice", 0, 0, 420, 320, view));
    // Fourteen indexes that all lead to the one look, for controls that ask for a look by state.
    // The loop bound must agree with NumLooks="14" below.
    std::string many;
    for (int i = 0; i < 14; ++i)
        many += "<Look Name=\"Fill.0\" Index=\"" + std::to_string(i) + "\"/>";
    // The definitions refer to each other by name: the colorizer fills the part, the part makes up
    // the look, and both look lists are built from that look.
    return "<R><Application Name=\"PresetEditor\"><Colorizers>"
           "<Colorizer Name=\"CFill\" ColorType=\"SolidFill\" Color=\"0xFF406080\"/></Colorizers>"
           "<Parts><Part Name=\"PFill\" Width=\"4\" Height=\"4\" ResizeType=\"Stretch\" ColorizerName=\"CFill\"/></Parts>"
           "<Looks><Look Name=\"Fill.0\"><ClientPart Name=\"PFill\" OffsetLeft=\"0\" OffsetTop=\"0\" OffsetRight=\"0\""
           " OffsetBottom=\"0\"/></Look></Looks>"
           "<LookLists><LookList Name=\"Fill\" NumLooks=\"1\"><Look Name=\"Fill.0\" Index=\"0\"/></LookList>"
           "<LookList Name=\"Many\" NumLooks=\"14\">" +
           many + "</LookList></LookLists><Skins><Skin Name=\"Only\">" + main + "</Skin></Skins></Application></R>";
}

// The first identifier of the knobs. Knob i, counted from 0, owns the four from 52 + 4 * i:
// controller number, channel, minimum, maximum. The eighth knob has 80 to 83, the last of the
// engine's 84 values.
constexpr std::int32_t kKnobFirst = 52;

// Runs the real knob, pad and global panels on a skin that contains them. The static helpers look
// controls up in the running editor, so those taking an application belong inside the steps given
// to Run or RunChained.
class KnobPanelsInEditor : public EditorWindow
{
protected:
    void SetUp() override
    {
        // The base comes first: it sets up the skin and the panel classes that the lines below
        // replace.
        EditorWindow::SetUp();
        // Drops the earlier skin before the new one is registered. Without this, the new
        // registration would be made while the old one was still held, as the argument is
        // evaluated before emplace destroys the old value.
        m_skin.reset();
        m_skin.emplace(Platform::RegisterResource(Platform::kDocumentResourceType, "APP_SKINS", KnobSkin()));
        // the real panels in place of the doubles; the fixture's teardown takes them out again
        ASSERT_TRUE(LApplication::SetEditorControlClass(L"PresetEditor.KnobBank", &CreateControlOf<LKnobsPanel>));
        // The names must match the Class attributes in KnobSkin. A failed ASSERT in SetUp keeps
        // the test body from running, so no test goes on with a double in place of a real panel.
        ASSERT_TRUE(LApplication::SetEditorControlClass(L"PresetEditor.Knob", &CreateControlOf<LKnobPanel>));
        ASSERT_TRUE(LApplication::SetEditorControlClass(L"PresetEditor.GlobalSettingsPanel",
                                                        &CreateControlOf<LGlobalSettingsPanel>));
        ASSERT_TRUE(LApplication::SetEditorControlClass(L"PresetEditor.PadBank", &CreateControlOf<LPadsPanel>));
        ASSERT_TRUE(LApplication::SetEditorControlClass(L"PresetEditor.Pad", &CreateControlOf<LPadPanel>));
    }

    // Null if the control is missing or of another class, which is how a double left in place
    // would show.
    static RCPtr<LKnobsPanel> Bank(LApplication& application)
    {
        return RCPtr<LKnobsPanel>(dynamic_cast<LKnobsPanel*>(Find(application, {"viewDevice", "knobBank1"}).Get()));
    }
    // Takes the number in the control's name, from 1, unlike KnobState and the bank, which take an
    // index from 0. Null if there is no such knob.
    static RCPtr<LKnobPanel> Knob(LApplication& application, int number)
    {
        const std::string name = "knob" + std::to_string(number);
        return RCPtr<LKnobPanel>(
            dynamic_cast<LKnobPanel*>(Find(application, {"viewDevice", "knobBank1", name.c_str()}).Get()));
    }
    // Gives the control inside a minimum or maximum panel, or null if the child is not an up-down
    // control.
    static RCPtr<LNumericUpDown> UpDown(const RCPtr<LVariantBufferSetterParameterPanel>& panel)
    {
        return RCPtr<LNumericUpDown>(
            dynamic_cast<LNumericUpDown*>(panel->FindChildControl(String(L"parameterControl")).Get()));
    }
    // Reads the engine directly, past the panels. A failed read, missing data or a size other than
    // one byte gives -1, which no stored byte can equal.
    static int Stored(std::int32_t id)
    {
        ParamValue record;
        record.descriptor = ParamDescriptor(id);
        Variant value;
        std::uint32_t size = 0;
        if (GetApplicationEngine()->GetParamValue(record, value) < 0)
            return -1;
        const std::uint8_t* bytes = value.GetData(size);
        return bytes && size == 1 ? bytes[0] : -1;
    }
    // Writes to the engine directly, so values that the controls would refuse, such as a minimum
    // above the maximum, can be put in. A failed ASSERT here leaves just this helper; the calling
    // step continues.
    static void Store(std::int32_t id, std::uint8_t byte)
    {
        ParamValue record;
        record.descriptor = ParamDescriptor(id);
        Variant value;
        value.SetBytes(&byte, 1);
        ASSERT_GE(GetApplicationEngine()->SetParamValue(record, value), 0);
    }

    // A knob's minimum and maximum as the engine holds them and as its two controls show and
    // admit them: "engine min/max | min shown [low..high] | max shown [low..high]".
    static std::string KnobState(LApplication& application, int index)
    {
        // The index counts from 0, hence the + 1 for the name.
        const RCPtr<LKnobPanel> knob = Knob(application, index + 1);
        const RCPtr<LNumericUpDown> min = UpDown(knob->GetMinPanel());
        const RCPtr<LNumericUpDown> max = UpDown(knob->GetMaxPanel());
        // The admitted range is read from the control itself, as the values at its two end
        // positions 0.0 and 1.0. These are rounded because they are computed as fractions.
        const auto shown = [](const LControl& control) {
            return std::to_string(WholeValueOf(control)) + " [" +
                   std::to_string(RoundToInteger(control.ValueFromPosition(0.0))) + ".." +
                   std::to_string(RoundToInteger(control.ValueFromPosition(1.0))) + "]";
        };
        // For index 2 this is 60, so the minimum is read from 62 and the maximum from 63.
        const std::int32_t first = kKnobFirst + 4 * index;
        return std::to_string(Stored(first + 2)) + "/" + std::to_string(Stored(first + 3)) + " | " + shown(*min) +
               " | " + shown(*max);
    }
    // Stands in for a user's entry: the text is put into the box and then validated, without key
    // events. What the panel makes of it reaches the engine later, so callers read the result in a
    // following step.
    static void Type(const RCPtr<LVariantBufferSetterParameterPanel>& panel, const char* text)
    {
        const RCPtr<LTextBox> box = UpDown(panel)->GetTextBox();
        String wide;
        (void)wide.AssignFromUtf8(text, -1);
        box->SetText(wide);
        box->Validate();
    }
    static std::vector<std::string> Items(LApplication& application, const std::vector<const char*>& path)
    {
        std::vector<std::string> items;
        const RCPtr<LComboBox> combo(dynamic_cast<LComboBox*>(Find(application, path).Get()));
        // A path that leads to no combo box, or to one without a list, gives an empty result. The
        // comparison then fails with a readable message instead of a null access.
        if (!combo || !combo->GetListBox())
            return items;
        for (std::uint32_t i = 0; i < combo->GetListBox()->GetItemCount(); ++i)
            items.push_back(ToUtf8(combo->GetListBox()->GetItemText(i)));
        return items;
    }
};

// The step collects what it finds and the comparison follows after the run. An ASSERT inside the
// lambda leaves just the lambda, but the lists then stay short and the comparisons below fail too.
TEST_F(KnobPanelsInEditor, each_knob_s_panels_hold_their_identifiers_and_the_bank_finds_eight_knobs)
{
    std::vector<std::string> ids;
    std::vector<bool> found;
    // Starts at 0 and not at the expected -1, so a step that ended early cannot pass for a ninth
    // knob without identifiers.
    int ninthMinId = 0;
    EXPECT_EQ(Run({[&](LApplication& application) {
                  const RCPtr<LKnobsPanel> bank = Bank(application);
                  ASSERT_TRUE(bank);
                  for (int i = 0; i < 8; ++i)
                  {
                      const RCPtr<LKnobPanel> knob = Knob(application, i + 1);
                      ASSERT_TRUE(knob);
                      // First identifier, controller number, channel, minimum, maximum: the first
                      // knob gives "52 52 53 54 55".
                      ids.push_back(std::to_string(knob->GetFirstParamID()) + " " +
                                    std::to_string(knob->GetCCPanel()->GetParameter().id) + " " +
                                    std::to_string(knob->GetMidiChannelPanel()->GetParameter().id) + " " +
                                    std::to_string(knob->GetMinPanel()->GetParameter().id) + " " +
                                    std::to_string(knob->GetMaxPanel()->GetParameter().id));
                      // Both sides are compared as pointers to the same interface, since a base
                      // class may lie at a different address than the object itself.
                      found.push_back(bank->GetKnobConst(i).Get() == static_cast<const IHardwareKnob*>(knob.Get()));
                      // Any of a knob's four identifiers must lead the bank to that knob, not just
                      // the first.
                      for (std::int32_t id = kKnobFirst + 4 * i; id < kKnobFirst + 4 * i + 4; ++id)
                          EXPECT_EQ(bank->GetParamModuleConst(id).Get(),
                                    static_cast<const LParameterizedModule*>(knob.Get()))
                              << id;
                  }
                  // One past each end: index 8, index -1, and identifier 52 + 32 = 84, which
                  // follows the last knob's 83.
                  EXPECT_FALSE(bank->GetKnobConst(8)) << "knob9 is no knob of the bank";
                  EXPECT_FALSE(bank->GetKnobConst(-1));
                  EXPECT_FALSE(bank->GetParamModuleConst(kKnobFirst + 32));
                  // The ninth knob does exist as a control, so its panel can be asked; the bank
                  // just never numbered it.
                  ninthMinId = Knob(application, 9)->GetMinPanel()->GetParameter().id;
              }}),
              0);
    std::vector<std::string> expected;
    for (int i = 0; i < 8; ++i)
    {
        // The base appears twice, as the knob's first identifier is also that of its controller
        // number. The eighth knob gives "80 80 81 82 83".
        const int b = kKnobFirst + 4 * i;
        expected.push_back(std::to_string(b) + " " + std::to_string(b) + " " + std::to_string(b + 1) + " " +
                           std::to_string(b + 2) + " " + std::to_string(b + 3));
    }
    EXPECT_EQ(ids, expected);
    EXPECT_EQ(found, std::vector<bool>(8, true));
    EXPECT_EQ(ninthMinId, -1) << "the ninth knob was given no identifiers";
}

// Covers what becomes of stored pairs: ordered ones stay, inverted ones are swapped and equal ones
// become 0 to 127, in the engine as well as in the controls.
TEST_F(KnobPanelsInEditor, pairs_from_a_program_end_in_order_in_the_engine_and_the_controls)
{
    // One pair for each knob, written as reading a file or the controller writes them: the whole
    // program first, in ascending identifiers, before the panels see any of it.
    const struct
    {
        std::uint8_t min, max;
        // In the form of KnobState. The minimum may go from 0 to one below the maximum, and the
        // maximum from one above the minimum to 127: 10/23 gives [0..22] and [11..127]. At the
        // edges one value is left, as in [0..0] for 0/1.
        const char* after;
    } pairs[8] = {
        {10, 23, "10/23 | 10 [0..22] | 23 [11..127]"},     // in order: stays
        {0, 127, "0/127 | 0 [0..126] | 127 [1..127]"},
        {127, 127, "0/127 | 0 [0..126] | 127 [1..127]"},   // equal: the full range
        {100, 20, "20/100 | 20 [0..99] | 100 [21..127]"},  // inverted: swapped
        {64, 64, "0/127 | 0 [0..126] | 127 [1..127]"},
        {126, 127, "126/127 | 126 [0..126] | 127 [127..127]"},
        {1, 0, "0/1 | 0 [0..0] | 1 [1..127]"},
        {0, 0, "0/127 | 0 [0..126] | 127 [1..127]"},
    };
    std::array<std::string, 8> after;
    std::string minRangeAtZeroMax, firstBefore;
    // Storing and reading are separate steps because the panels react once the loop runs. The
    // empty step between them gives that reaction, and the corrections it writes back, another
    // turn before the state is read.
    EXPECT_EQ(RunChained({[&](LApplication&) {
                              for (int i = 0; i < 8; ++i)
                              {
                                  Store(kKnobFirst + 4 * i + 2, pairs[i].min);
                                  Store(kKnobFirst + 4 * i + 3, pairs[i].max);
                              }
                          },
                          [&](LApplication&) {},
                          [&](LApplication& application) {
                              for (int i = 0; i < 8; ++i)
                                  after[i] = KnobState(application, i);
                              // Kept apart, because the last step overwrites after[0] with knob
                              // 1's state after the second change.
                              firstBefore = after[0];
                              // a stored maximum of 0 leaves the minimum nothing but 0
                              Store(kKnobFirst + 2, 0);
                              Store(kKnobFirst + 3, 0);
                              // Called directly, while the pair 0/0 is still in the engine: the
                              // loop has not run since the two writes, so the panels have not
                              // replaced it yet. One below a maximum of 0 would be -1, and the
                              // range must stop at 0 instead.
                              Knob(application, 1)->SetMinMaxRanges();
                              const RCPtr<LNumericUpDown> min = UpDown(Knob(application, 1)->GetMinPanel());
                              minRangeAtZeroMax = std::to_string(RoundToInteger(min->ValueFromPosition(0.0))) + ".." +
                                                  std::to_string(RoundToInteger(min->ValueFromPosition(1.0)));
                          },
                          [&](LApplication& application) { after[0] = KnobState(application, 0); }}),
              0);
    EXPECT_EQ(firstBefore, pairs[0].after);
    // Starts at the second knob, since the first was checked through firstBefore and its slot now
    // holds the later state.
    for (int i = 1; i < 8; ++i)
        EXPECT_EQ(after[i], pairs[i].after) << "knob " << i + 1 << " from " << int(pairs[i].min) << "/"
                                            << int(pairs[i].max);
    EXPECT_EQ(minRangeAtZeroMax, "0..0");
    // Once the loop has run, the equal pair 0/0 has become the full range.
    EXPECT_EQ(after[0], "0/127 | 0 [0..126] | 127 [1..127]") << "and the equal pair 0/0 was repaired";
}

// The rows build on each other: each starts from the pair the row before left, so they cannot be
// reordered. With 22/23 stored, typing 30 as the minimum gives 22 and typing 22 as the maximum
// gives 23.
TEST_F(KnobPanelsInEditor, min_and_max_admit_exactly_the_values_that_keep_the_minimum_below_the_maximum)
{
    // Typed one after the other into knob 3, each once the one before came back from the engine.
    const struct
    {
        const char* panel;
        const char* typed;
        // Minimum and maximum as stored in the engine once the entry has been handled.
        const char* after;
    } entries[] = {
        {"min", "15", "15/23"},  // the narrowed range still stores what was typed
        {"min", "22", "22/23"},
        {"min", "30", "22/23"},  // beyond the maximum: the nearest allowed
        {"max", "22", "22/23"},  // not above the minimum: the nearest allowed
        {"min", "0", "0/23"},
        {"max", "1", "0/1"},
        {"max", "0", "0/1"},
        {"max", "127", "0/127"},
        {"min", "127", "126/127"},
        {"max", "126", "126/127"},
    };
    std::vector<std::string> after;
    // The first call notes the full state with ranges, before anything is typed; later calls note
    // just the stored pair. The list therefore ends up one longer than the table of entries.
    const auto record = [&](LApplication& application) {
        if (after.empty())
            after.push_back(KnobState(application, 2)); // as the program put it
        else
            after.push_back(std::to_string(Stored(kKnobFirst + 10)) + "/" + std::to_string(Stored(kKnobFirst + 11)));
    };
    std::vector<std::function<void(LApplication&)>> steps;
    steps.push_back([](LApplication&) {
        // Index 2 is the third knob, so its pair lies at 52 + 8 + 2 = 62 and 63.
        Store(kKnobFirst + 8 + 2, 10);
        Store(kKnobFirst + 8 + 3, 23);
    });
    // Builds one step for each row. The row is copied into the step, which runs long after the
    // loop has moved on; the rest is captured by reference and outlives the run.
    for (const auto& entry : entries)
        steps.push_back([&, entry](LApplication& application) {
            // Notes the outcome of the previous entry before typing the next, because an entry's
            // result is not in the engine until the loop has run again.
            record(application);
            const RCPtr<LKnobPanel> knob = Knob(application, 3);
            Type(std::string(entry.panel) == "min" ? knob->GetMinPanel() : knob->GetMaxPanel(), entry.typed);
        });
    // The last entry has no following step to note its result, so one more is added.
    steps.push_back(record);
    EXPECT_EQ(RunChained(steps), 0);
    // Ten entries and the starting state make 11. This must hold before the indexing below, as a
    // step that stopped early would leave fewer.
    ASSERT_EQ(after.size(), std::size(entries) + 1);
    EXPECT_EQ(after[0], "10/23 | 10 [0..22] | 23 [11..127]");
    // Slot 0 is the starting state, so the result of entry i is at i + 1.
    for (std::size_t i = 0; i < std::size(entries); ++i)
        EXPECT_EQ(after[i + 1], entries[i].after) << entries[i].panel << " typed " << entries[i].typed;
}

// Reads the three lists from the running editor, since the panels share one class and skin layout
// and differ just in where they sit.
TEST_F(KnobPanelsInEditor, the_global_channel_list_has_no_global_item_while_pads_and_knobs_keep_it)
{
    std::vector<std::string> global, pad, knob;
    int globalId = 0;
    EXPECT_EQ(Run({[&](LApplication& application) {
                  global = Items(application, {"viewDevice", "globalSettings", "midiChannel", "comboBox"});
                  pad = Items(application, {"viewDevice", "padBank1", "pad1", "midiChannel", "comboBox"});
                  knob = Items(application, {"viewDevice", "knobBank1", "knob8", "midiChannel", "comboBox"});
                  const RCPtr<LGlobalSettingsPanel> panel(dynamic_cast<LGlobalSettingsPanel*>(
                      Find(application, {"viewDevice", "globalSettings"}).Get()));
                  // Leaves the step if the panel is missing or of another class, before it is
                  // dereferenced.
                  ASSERT_TRUE(panel);
                  globalId = panel->GetMidiChannelPanel()->GetParameter().id;
              }}),
              0);
    // Built in list order, as the comparison covers order and number of items along with their
    // texts.
    std::vector<std::string> channels;
    for (int i = 1; i <= 16; ++i)
        channels.push_back("Channel " + std::to_string(i));
    EXPECT_EQ(global, channels);
    EXPECT_EQ(globalId, 0);
    // Added after the global list has been compared: that one must end at "Channel 16", while pad
    // and knob have "Global" as a 17th item.
    channels.push_back("Global");
    EXPECT_EQ(pad, channels);
    EXPECT_EQ(knob, channels);
}

} // namespace
} // namespace EditorWindowTest
