// The program's own documents: they load without a complaint; every text the program shows or
// relies on reads back exactly as written, odd spellings, double spaces and trailing blanks
// included; the high-density skin is the standard one at twice every length.
#include "framework/skin/SkinDescriptors.h"
#include "framework/skin/SkinDocuments.h"
#include "platform/DebugOutput.h"
#include "platform/Resources.h"
#include "platform/testing/CapturingDebugOutput.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

namespace Platform = VX::Platform;

// Passes the length along in bytes, narrowed to the 32-bit count that AssignFromNarrow takes, so
// the end of the text does not hang on a terminator.
VX::String W(const std::string& utf8)
{
    VX::String text;
    text.AssignFromNarrow(utf8.c_str(), static_cast<std::int32_t>(utf8.size()));
    return text;
}

// One expectation: looking up id in the table must give exactly text. The rows do not depend on
// each other, so their order decides just the order in which failures are reported.
struct Entry
{
    // Apart from the word "Framework", this is handed on unchanged as the key of
    // GetStringTableByKey.
    std::string table;  // "Framework" for the framework's table
    // Looked up as a whole, dots included. The ids of the two File menu rows that open submenus
    // end in a dot, and that dot belongs to the key.
    std::string id;
    // Compared character by character with what the table returns, so a wording changed in the
    // document must be changed here in the same way.
    std::string text;
};

// Builds the list in three parts: rows written out one by one, the menu's rows, then the numbered
// families from loops. The loops add 4 * 4 = 16 rows for the programs and 16 + 12 + 11 = 39 for
// channels, notes and octaves.
std::vector<Entry> QuotedEntries()
{
    // The key has nothing before the bar. The keys of single controls carry the owner's dotted
    // name there and the control's name after it, as in "PresetEditor.CCEditPanel|label".
    const std::string root = "|PresetEditor";
    // Shared by the older, newer, corrupt and wrong-device messages, which are expected to read
    // the same.
    const std::string incompatible = "Program file is not compatible with this vesion of the program editor";
    // Item numbers follow the order in a combo box, and that order differs between lists: "Off" is
    // ITEM.00 for the pressure message but ITEM.01 for the full level setting. "Global" stands
    // here as ITEM.16 because the channel loop further down ends at ITEM.15.
    std::vector<Entry> entries = {
        {root, "GHK.NID_EDIT_DELETE_REQ", "VKEY_DELETE"},
        {root, "GHK_WIN.NID_EDIT_COPY_REQ", "Ctrl+VKEY_C"},
        {root, "GHK_WIN.NID_EDIT_CUT_REQ", "Ctrl+VKEY_X"},
        {root, "GHK_WIN.NID_EDIT_PASTE_REQ", "Ctrl+VKEY_V"},
        {root, "GHK_WIN.NID_MENU_FILE_LOAD_PRESET_FROM_FILE", "Ctrl+VKEY_O"},
        {root, "GHK_WIN.NID_MENU_FILE_SAVE_PRESET_TO_FILE", "Ctrl+VKEY_S"},
        {root, "GHK_MAC.NID_EDIT_COPY_REQ", "COMMAND+VKEY_C"},
        {root, "CONTROL_PANEL_SETTINGS_FILTER_SEGMENT_1", "Kestrel II Program Editor (*."},
        {root, "CONTROL_PANEL_SETTINGS_FILTER_SEGMENT_2", "|All Files (*.*)|*.*"},
        {root, "LOAD_PRESET_DIALOG_TITLE", "Select Program File"},
        {root, "SAVE_PRESET_DIALOG_TITLE", "Select Save Location"},
        {root, "LABEL_GET_PRESET_FAILED_MSGBOX_CAPTION", "Retrieve Program Error"},
        {root, "LABEL_GET_PRESET_FAILED_MIDI_ERROR_MSGBOX_TEXT",
         "Error retrieving program from device.  Connect controller and try again."},
        {root, "LABEL_GET_PRESET_FAILED_FW_COMPATIBILITY_ERROR_MSGBOX_TEXT",
         "The firmware version of your Orlen Kestrel II needs to be updated. Visit the Orlen Zavovovivoru website "
         "for the latest firmware updates."},
        {root, "LABEL_GET_PRESET_SUCEESS_MSGBOX_CAPTION", "Retrieve Successful"},
        {root, "LABEL_GET_PRESET_SUCEESS_MSGBOX_TEXT", "The program has been successfully retreived."},
        {root, "LABEL_SEND_PRESET_FAILED_MSGBOX_CAPTION", "Send Program Error"},
        {root, "LABEL_SEND_PRESET_FAILED_MIDI_ERROR_MSGBOX_TEXT",
         "Error connecting to device. Verify your Orlen Kestrel II is connected to the computer and try again."},
        {root, "LABEL_SEND_PRESET_FAILED_FW_COMPATIBILITY_ERROR_MSGBOX_TEXT",
         "The firmware version of the device is not compatible. "},
        {root, "LABEL_SEND_PRESET_SUCEESS_MSGBOX_CAPTION", "Send Success"},
        {root, "LABEL_SEND_PRESET_SUCEESS_MSGBOX_TEXT", "Program has been sent sucessfully to the device."},
        {root, "LABEL_SAVE_PRESET_FAILED_MSGBOX_CAPTION", "Save Program Error"},
        {root, "LABEL_SAVE_PRESET_FAILED_MSGBOX_TEXT", "The program could not be saved. The file on disk was not changed."},
        {root, "LABEL_OPEN_USERGUIDE_FILE_FAILED_MSGBOX_CAPTION", "Open User Guide Failed"},
        {root, "LABEL_OPEN_USERGUIDE_FILE_FAILED_MSGBOX_TEXT", "The user guide failed to open."},
        {root, "LABEL_OPEN_SUPPORT_URL_FAILED_MSGBOX_CAPTION", "Open Support Site Failed"},
        {root, "LABEL_OPEN_SUPPORT_URL_FAILED_MSGBOX_TEXT", "The support site failed to open."},
        {root, "SETTINGS_FILE_LOAD_CAPTION", "Program File Load"},
        {root, "URL_SUPPORT", "https://www.example.com/kestrel2/support"},
        {root, "SETTINGS_FILE_LOAD_OLDER_MESSAGE", incompatible},
        {root, "SETTINGS_FILE_LOAD_NEWER_MESSAGE", incompatible},
        {root, "SETTINGS_FILE_LOAD_CORRUPT_MESSAGE", incompatible},
        {root, "SETTINGS_FILE_LOAD_WRONG_DEVICE_MESSAGE", incompatible},
        {"PresetEditor|dialogAbout", "LABEL", "About Orlen Zavovovivoru Kestrel II Program Editor"},
        {"PresetEditor.CCEditPanel|label", "LABEL", "CC:"},
        {"PresetEditor.ProgramNumberEditPanel|label", "LABEL", "PG:"},
        {"PresetEditor.NoteEditPanel|label", "LABEL", "NT:"},
        {"PresetEditor.MinEditPanel|label", "LABEL", "MIN:"},
        {"PresetEditor.MaxEditPanel|label", "LABEL", "MAX:"},
        {"PresetEditor.PadPressureTypeEditPanel|label", "LABEL", "Pressure Message:"},
        {"PresetEditor.PadVelocityTypeEditPanel|label", "LABEL", "Full Level On/Off:"},
        {"PresetEditor.PadLatchingEditPanel|label", "LABEL", "Type:"},
        {"PresetEditor.PadPressureTypeEditPanel|comboBox", "ITEM.00", "Off"},
        {"PresetEditor.PadPressureTypeEditPanel|comboBox", "ITEM.01", "Channel"},
        {"PresetEditor.PadPressureTypeEditPanel|comboBox", "ITEM.02", "Polyphonic"},
        {"PresetEditor.PadVelocityTypeEditPanel|comboBox", "ITEM.00", "On"},
        {"PresetEditor.PadVelocityTypeEditPanel|comboBox", "ITEM.01", "Off"},
        {"PresetEditor.PadLatchingEditPanel|comboBox", "ITEM.00", "Momentary"},
        {"PresetEditor.PadLatchingEditPanel|comboBox", "ITEM.01", "Toggle"},
        {"PresetEditor.MidiChannelEditPanel|comboBox", "ITEM.16", "Global"},
        {"PresetEditor.GlobalSettingsPanel|label", "LABEL", "Global MIDI Channel:"},
        {"PresetEditor.ColorEditPanel|label", "LABEL", "ON"},
        {"PresetEditor.ColorSelectorComboView.View|colorLabel", "LABEL", "Color #:"},
        {"PresetEditor.ColorSelectorComboView.View|shortcutsLabel", "LABEL", "Color Shortcuts:"},
        {"PresetEditor.ProgramBankPanel|sendToRam", "LABEL", "SEND TO RAM"},
        {"Framework", "EDIT_CUT", "Cut"},
        {"Framework", "EDIT_COPY", "Copy"},
        {"Framework", "EDIT_PASTE", "Paste"},
        {"Framework", "EDIT_DELETE", "Delete"},
        {"Framework", "HOURS_SINGULAR", "Hour"},
        {"Framework", "HOURS_PLURAL", "Hours"},
        {"Framework", "MINUTES_SINGULAR", "Minute"},
        {"Framework", "MINUTES_PLURAL", "Minutes"},
        {"Framework", "SECONDS_SINGULAR", "Second"},
        {"Framework", "SECONDS_PLURAL", "Seconds"},
        {"Framework", "REMAINING", "Remaining"},
        {"Framework", "STARTUP_ERROR", "The application encountered problems during startup and will now close."},
        {"Framework", "STARTUP_ERROR_CAPTION", "Error"},
        {"Framework", "EXCEPTION_ID",
         "The application has encountered Error ID %d.  Please contact Vexar Technical Support."},
    };
    // The texts of all menus and submenus sit in the table of this one control, told apart by
    // their ids alone.
    const std::string menu = "PresetEditor.MainControl|mainMenu";
    // A top-level entry's id holds the menu's number, a two-digit position and the command. A
    // submenu entry has the parent's name in place of that position, then its own one-digit
    // position and command: Ram is entry 0 under MENU_FILE_SEND_PRESET_TO_DEVICE. Separators have
    // "-" both as the last part of the id and as the text.
    const std::vector<Entry> menuEntries = {
        {menu, "MENU_LABEL.00", "File"},
        {menu, "MENU_LABEL.01", "Help"},
        {menu, "CONTEXT_MENU0.00.MENU_FILE_SEND_PRESET_TO_DEVICE.", "Send Program | Send this program to the controller."},
        {menu, "CONTEXT_MENU0.01.MENU_FILE_GET_PRESET_TO_DEVICE.", "Get Program | Get Program from the controller"},
        {menu, "CONTEXT_MENU0.02.-", "-"},
        {menu, "CONTEXT_MENU0.03.NID_MENU_FILE_LOAD_PRESET_FROM_FILE", "Open Program | Open Program from disk."},
        {menu, "CONTEXT_MENU0.04.NID_MENU_FILE_SAVE_PRESET_TO_FILE", "Save Program | Save Program to disk"},
        {menu, "CONTEXT_MENU0.05.-", "-"},
        {menu, "CONTEXT_MENU0.06.NID_MENU_FILE_EXIT_REQ", "Exit|Exit Kestrel II Program Editor"},
        {menu, "CONTEXT_MENU0.MENU_FILE_SEND_PRESET_TO_DEVICE.0.NID_MENU_FILE_SEND_PRESET0_TO_DEVICE", "Ram"},
        {menu, "CONTEXT_MENU1.00.NID_MENU_HELP_OPEN_USERGUIDE_REQ", "Open User Guide | Open User Guide"},
        {menu, "CONTEXT_MENU1.01.NID_MENU_HELP_ABOUT_REQ",
         "About Kestrel II Program Editor | About Kestrel II Program Editor"},
    };
    entries.insert(entries.end(), menuEntries.begin(), menuEntries.end());
    // Covers what repeats for programs 1 to 4: two submenu entries and two bank buttons.
    for (int n = 1; n <= 4; ++n)
    {
        const std::string number = std::to_string(n);
        // Ram holds position 0 of the send submenu, so program n sits at position n. For n = 1 the
        // id ends in ".1.NID_MENU_FILE_SEND_PRESET1_TO_DEVICE".
        entries.push_back({menu,
                           "CONTEXT_MENU0.MENU_FILE_SEND_PRESET_TO_DEVICE." + number + ".NID_MENU_FILE_SEND_PRESET" +
                               number + "_TO_DEVICE",
                           "Program " + number});
        // The get submenu has no Ram entry, so positions run one behind the program number:
        // program 1 is at 0 and program 4 at 3, while the command still carries the program's own
        // number.
        entries.push_back({menu,
                           "CONTEXT_MENU0.MENU_FILE_GET_PRESET_TO_DEVICE." + std::to_string(n - 1) +
                               ".NID_MENU_FILE_GET_PRESET" + number + "_TO_DEVICE",
                           "Program " + number});
        // The labels carry no number, so the four buttons of a kind differ just by their key. The
        // ninth button, sendToRam, has its row in the fixed part.
        entries.push_back({"PresetEditor.ProgramBankPanel|getProgram" + number, "LABEL", "GET"});
        entries.push_back({"PresetEditor.ProgramBankPanel|sendProgram" + number, "LABEL", "SEND"});
    }
    // The index is the item number, so the order must stay that of the semitones from C upwards;
    // raised notes are spelled with a sharp.
    const char* notes[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    // Three lists share the counter and stop at their own bounds of 16, 12 and 11. The pass with i
    // = 16 adds nothing, since that channel item is the "Global" row above.
    for (int i = 0; i < 17; ++i)
    {
        char id[16];
        // Two digits with a leading zero, as the ids are written: i = 3 gives "ITEM.03". The
        // longest result has 7 characters and fits the buffer with its terminator.
        std::snprintf(id, sizeof id, "ITEM.%02d", i);
        // Items count from 0 and channels from 1, so ITEM.00 reads "Channel 1" and ITEM.15
        // "Channel 16".
        if (i < 16)
            entries.push_back({"PresetEditor.MidiChannelEditPanel|comboBox", id, "Channel " + std::to_string(i + 1)});
        if (i < 12)
            entries.push_back({"PresetEditor.MidiNoteSelector|noteNameLabel", id, notes[i]});
        // Octaves start at -1: ITEM.00 reads "-1" and ITEM.10 reads "9".
        if (i < 11)
            entries.push_back({"PresetEditor.MidiNoteSelector|octaveNameLabel", id, std::to_string(i - 1)});
    }
    return entries;
}

// Googletest makes a new fixture for each test, so no test sees documents or output left by
// another. The members are built before SetUp installs the resources; the tests ask for loading
// themselves, after that.
class EmbeddedDocuments : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Must be in place before a test loads anything, because the "::" names are resolved from
        // the installed resources.
        Platform::InstallResourceTable(Platform::GetCompiledResources());
        Platform::SetDebugOutput(m_output);
    }
    void TearDown() override
    {
        // Output and resource table are process-wide settings, so both are taken back here;
        // otherwise later tests in the same program would go on with this fixture's capture and
        // table.
        Platform::SetDebugOutput(nullptr);
        Platform::InstallResourceTable({});
    }

    // Shared, because the platform layer writes to the object while the test reads from it.
    std::shared_ptr<Platform::Testing::CapturingDebugOutput> m_output =
        std::make_shared<Platform::Testing::CapturingDebugOutput>();
    // The name given here is not the one reported after loading: the first test expects
    // "PresetEditor", which comes from the documents.
    VX::RCPtr<VX::LSkinDocuments> m_documents = VX::RCPtr<VX::LSkinDocuments>::New(W("Kestrel II Program Editor"));
};

// A success code alone does not prove a clean load, as complaints go to the debug output. The test
// therefore checks both the result and that nothing was written since SetUp.
TEST_F(EmbeddedDocuments, the_three_documents_load_without_a_complaint)
{
    EXPECT_EQ(m_documents->LoadStringTablesAndSkins(W("::"), 0x0409), S_OK);
    // The std::string on the expected side makes this a comparison of characters instead of
    // pointers.
    EXPECT_EQ(m_documents->GetApplicationName().ToNarrow().GetText(), std::string("PresetEditor"));
    // Compared with an empty list instead of testing for emptiness, so that a failure prints the
    // complaints themselves.
    EXPECT_EQ(m_output->DebuggerPieces(), std::vector<std::string>{});
}

// A failed load or a missing table ends the test, since nothing after it could be read. A wrong
// text is merely recorded and the loop goes on, so one run reports all texts that differ.
TEST_F(EmbeddedDocuments, every_quoted_text_reads_back_exactly)
{
    // Loads the two string documents by name; the skins are not needed for reading texts.
    ASSERT_EQ(m_documents->LoadStringTables(W("::APP_STRINGS"), W("::FRAMEWORK_STRINGS"), 0x0409), S_OK);
    for (const Entry& entry : QuotedEntries())
    {
        // The framework's table has a getter of its own, and the other tables are found by key.
        const VX::RCPtr<VX::LStringTable> table = entry.table == "Framework"
                                                      ? m_documents->GetFrameworkStringTable()
                                                      : m_documents->GetStringTableByKey(W(entry.table));
        ASSERT_TRUE(table) << entry.table;
        // A new string for each row, so a failed lookup cannot leave the previous row's text
        // behind. With four equal load messages in a row, such a leftover would compare as
        // correct.
        VX::String text;
        EXPECT_TRUE(table->GetString(W(entry.id), text)) << entry.table << " " << entry.id;
        EXPECT_EQ(text.ToNarrow().GetText(), entry.text) << entry.table << " " << entry.id;
    }
}

// Walks both trees side by side: the same controls, HighDPI's lengths twice Skin1's.
void ExpectTwiceTheLengths(const VX::LControlDescriptor& large, const VX::LControlDescriptor& standard)
{
    // Copied, because the narrow text belongs to a temporary that is gone at the end of this
    // statement. The name labels the failures below.
    const std::string name = standard.GetName().ToNarrow().GetText();
    // A failed ASSERT leaves just this call of the recursion. The subtree below the mismatch is
    // skipped, while the caller carries on with the next sibling.
    ASSERT_EQ(large.GetClass(), standard.GetClass()) << name;
    ASSERT_EQ(large.GetName(), standard.GetName()) << name;
    // Lengths are compared when both controls have a layout. If one has it and the other lacks it,
    // the else branch fails; if both lack it, there is nothing to compare.
    if (large.GetLayout() && standard.GetLayout())
    {
        const VX::LLayoutDescriptor& big = *large.GetLayout();
        const VX::LLayoutDescriptor& small = *standard.GetLayout();
        // Axis 0 is the horizontal one and axis 1 the vertical one.
        for (int axis = 0; axis < 2; ++axis)
        {
            // Exact equality is sound here, as doubling a binary floating-point number loses
            // nothing. A length of 0 must stay 0 in the large skin.
            EXPECT_EQ(big.Position[axis].Absolute, 2 * small.Position[axis].Absolute) << name << " axis " << axis;
            EXPECT_EQ(big.Size[axis].Absolute, 2 * small.Size[axis].Absolute) << name << " axis " << axis;
            EXPECT_EQ(big.MinSize[axis].Absolute, 2 * small.MinSize[axis].Absolute) << name << " axis " << axis;
        }
    }
    else
        EXPECT_EQ(!large.GetLayout(), !standard.GetLayout()) << name;
    const auto& bigChildren = large.GetSubControls();
    const auto& smallChildren = standard.GetSubControls();
    // Checked before the loop, which indexes both lists by the standard skin's count. Children are
    // paired by position, so a different order fails on the class or name.
    ASSERT_EQ(bigChildren.GetCount(), smallChildren.GetCount()) << name;
    for (std::uint32_t i = 0; i < smallChildren.GetCount(); ++i)
        ExpectTwiceTheLengths(*bigChildren.GetAtConst(i), *smallChildren.GetAtConst(i));
}

TEST_F(EmbeddedDocuments, high_density_skin_comes_first_with_every_length_doubled)
{
    ASSERT_EQ(m_documents->LoadStringTablesAndSkins(W("::"), 0x0409), S_OK);
    const auto& roots = m_documents->GetSkinRoots();
    // Both roots are dereferenced by index below, so a different number of skins has to stop the
    // test here.
    ASSERT_EQ(roots.GetCount(), 2u);
    const VX::LSkinDescriptor& large = *roots.GetAtConst(0)->GetSkinDescriptor();
    const VX::LSkinDescriptor& standard = *roots.GetAtConst(1)->GetSkinDescriptor();
    EXPECT_EQ(large.Name.ToNarrow().GetText(), std::string("HighDPI"));
    EXPECT_EQ(standard.Name.ToNarrow().GetText(), std::string("Skin1"));
    // The font size lives in the skin descriptor, outside the control tree, so the walk below does
    // not reach it: 18 is twice 9.
    EXPECT_EQ(large.FontSize, 18.0f);
    EXPECT_EQ(standard.FontSize, 9.0f);
    ExpectTwiceTheLengths(*roots.GetAtConst(0), *roots.GetAtConst(1));
    // the standard skin holds the window to the controller's size
    const VX::LControlDescriptor& main = *roots.GetAtConst(1)->GetSubControls().GetAtConst(0);
    // Confirms that the first child is the main control before its limits are read.
    EXPECT_EQ(main.GetName().ToNarrow().GetText(), std::string("mainControl"));
    // Index 0 is the width and index 1 the height, giving at most 1280 by 550.
    EXPECT_EQ(main.GetLayout()->MaxSize[0].Absolute, 1280.0);
    EXPECT_EQ(main.GetLayout()->MaxSize[1].Absolute, 550.0);
}

} // namespace
