// The picture of the controller as the program's own skins build it: every control the editor
// looks up by name is there with its class, in both skins; the controller's classes come in the
// numbers the hardware has; the standard skin shows the whole controller in its window, and no
// setting lies over another or outside its panel.
#include "PanelTestSupport.h"

#include "editor/DeviceView.h"
#include "editor/MainControl.h"
#include "framework/controlbase/LScrollView.h"
#include "framework/controls/ComboBox.h"
#include "framework/controls/DropDownControl.h"
#include "framework/controls/ListBox.h"
#include "framework/controls/TextBox.h"
#include "platform/Resources.h"
#include "platform/VirtualKeys.h"

#include <map>
#include <string>
#include <vector>

namespace
{

using namespace PanelTest;
using VX::LControl;
using VX::RCPtr;

// One row of the table that FixedNames builds and the first test looks up in the live tree.
struct Expected
{
    std::string path; // below the main control, "/" between names
    std::string className;
};

void Add(std::vector<Expected>& table, const std::string& path, const std::string& className)
{
    table.push_back({path, className});
}

// A list setting: its closed list and the list that drops from it.
void AddList(std::vector<Expected>& table, const std::string& panel)
{
    // Adds four rows but not the panel itself, whose class differs from setting to setting and is
    // added by the caller.
    Add(table, panel + "/comboBox", "Framework.ComboBox");
    Add(table, panel + "/comboBox/listBox", "Framework.ListBox");
    Add(table, panel + "/comboBox/listBox/corner", "PresetEditor.MainControl.DeviceView.ControllerBody");
    Add(table, panel + "/comboBox/listBox/vBar", "Framework.ScrollBar");
}

// Five rows: unlike AddList it takes the full path of the control and adds that control as well as
// its four parts.
void AddUpDown(std::vector<Expected>& table, const std::string& upDown)
{
    Add(table, upDown, "Framework.NumericUpDown");
    Add(table, upDown + "/textBox", "Framework.TextBox");
    Add(table, upDown + "/buttonUp", "Framework.Button");
    Add(table, upDown + "/buttonDown", "Framework.Button");
    Add(table, upDown + "/slider1", "Framework.Slider");
}

// Seven rows: the panel, its printed name and the five of its number box.
void AddNumber(std::vector<Expected>& table, const std::string& panel, const std::string& className)
{
    Add(table, panel, className);
    Add(table, panel + "/label", "Framework.Label");
    AddUpDown(table, panel + "/parameterControl");
}

// Twenty-four rows: the panel with its name, swatch and selector, the palette that drops from the
// selector, the 16 colour buttons, and the palette's number box with two labels. The buttons are
// numbered from 1, so the last is color16.
void AddColor(std::vector<Expected>& table, const std::string& panel)
{
    Add(table, panel, "PresetEditor.ColorEditPanel");
    Add(table, panel + "/label", "Framework.Label");
    Add(table, panel + "/dynamicColorLabel", "PresetEditor.DynamicColorLabel");
    Add(table, panel + "/parameterControl", "PresetEditor.ColorSelectorComboView");
    const std::string palette = panel + "/parameterControl/view";
    Add(table, palette, "PresetEditor.ColorSelectorComboView.View");
    for (int i = 1; i <= 16; ++i)
        Add(table, palette + "/color" + std::to_string(i), "Framework.Button");
    Add(table, palette + "/colorTextBox", "Framework.TextBox");
    Add(table, palette + "/colorLabel", "Framework.Label");
    Add(table, palette + "/shortcutsLabel", "Framework.Label");
}

// Spells out the names as a contract between skins and code: renaming a control in a skin without
// changing the code that looks it up shows here as a missing path. The loops give 80 rows to each
// pad and 28 to each knob, 904 in all.
std::vector<Expected> FixedNames()
{
    std::vector<Expected> table;
    const std::string view = "viewDevice";
    Add(table, view, "PresetEditor.MainControl.DeviceView");
    Add(table, view + "/vBar", "Framework.ScrollBar");
    Add(table, view + "/usbLight", "Framework.Label");

    const std::string bank = view + "/programBankPanel";
    Add(table, bank, "PresetEditor.ProgramBankPanel");
    for (int slot = 1; slot <= 4; ++slot)
    {
        Add(table, bank + "/getProgram" + std::to_string(slot), "Framework.Button");
        Add(table, bank + "/sendProgram" + std::to_string(slot), "Framework.Button");
    }
    Add(table, bank + "/sendToRam", "Framework.Button");

    Add(table, view + "/globalSettings", "PresetEditor.GlobalSettingsPanel");
    Add(table, view + "/globalSettings/label", "Framework.Label");
    Add(table, view + "/globalSettings/midiChannel", "PresetEditor.MidiChannelEditPanel");
    AddList(table, view + "/globalSettings/midiChannel");

    const std::string pads = view + "/padBank1";
    Add(table, pads, "PresetEditor.PadBank");
    // These three settings stand once in the bank and hold for all its pads, so they are not
    // repeated in the loop over the pads.
    const std::pair<const char*, const char*> shared[] = {{"pressureType", "PresetEditor.PadPressureTypeEditPanel"},
                                                         {"velocityType", "PresetEditor.PadVelocityTypeEditPanel"},
                                                         {"latchType", "PresetEditor.PadLatchingEditPanel"}};
    for (const auto& [name, className] : shared)
    {
        Add(table, pads + "/" + name, className);
        Add(table, pads + "/" + name + "/label", "Framework.Label");
        AddList(table, pads + "/" + name);
    }
    for (int n = 1; n <= 8; ++n)
    {
        const std::string pad = pads + "/pad" + std::to_string(n);
        Add(table, pad, "PresetEditor.Pad");
        Add(table, pad + "/padImageLabel", "Framework.Label");
        Add(table, pad + "/padColor", "PresetEditor.DynamicColorLabel");
        Add(table, pad + "/note", "PresetEditor.NoteEditPanel");
        // The note panel is written out because its selector wraps the number box and adds two
        // labels for name and octave; AddNumber would expect the box directly under the panel.
        Add(table, pad + "/note/label", "Framework.Label");
        Add(table, pad + "/note/parameterControl", "PresetEditor.MidiNoteSelector");
        Add(table, pad + "/note/parameterControl/noteNameLabel", "Framework.Label");
        Add(table, pad + "/note/parameterControl/octaveNameLabel", "Framework.Label");
        AddUpDown(table, pad + "/note/parameterControl/numericUpDown");
        AddNumber(table, pad + "/cc", "PresetEditor.CCEditPanel");
        AddNumber(table, pad + "/program", "PresetEditor.ProgramNumberEditPanel");
        Add(table, pad + "/midiChannel", "PresetEditor.MidiChannelEditPanel");
        AddList(table, pad + "/midiChannel");
        AddColor(table, pad + "/offColor");
        AddColor(table, pad + "/onColor");
    }

    const std::string knobs = view + "/knobBank1";
    Add(table, knobs, "PresetEditor.KnobBank");
    for (int n = 1; n <= 8; ++n)
    {
        // A knob has three number settings and a channel, with no colours and no note.
        const std::string knob = knobs + "/knob" + std::to_string(n);
        Add(table, knob, "PresetEditor.Knob");
        Add(table, knob + "/knobImage", "Framework.Label");
        AddNumber(table, knob + "/cc", "PresetEditor.CCEditPanel");
        AddNumber(table, knob + "/min", "PresetEditor.MinEditPanel");
        AddNumber(table, knob + "/max", "PresetEditor.MaxEditPanel");
        Add(table, knob + "/midiChannel", "PresetEditor.MidiChannelEditPanel");
        AddList(table, knob + "/midiChannel");
    }
    return table;
}

std::string ClassOf(const VX::LControlDescriptor& descriptor)
{
    return descriptor.GetClass().ToNarrow().GetText();
}

std::string NameOf(const LControl& control)
{
    return control.GetName().ToNarrow().GetText();
}

// Counts the descriptor itself and then everything below it. It reads the skin's description only,
// so no control has to be built; a class met for the first time starts at 0 in the map.
void CountClasses(const VX::LControlDescriptor& descriptor, std::map<std::string, int>& counts)
{
    ++counts[ClassOf(descriptor)];
    const auto& children = descriptor.GetSubControls();
    for (std::uint32_t i = 0; i < children.GetCount(); ++i)
        CountClasses(*children.GetAtConst(i), counts);
}

// A control's place within its parent, so only boxes of siblings can be compared.
struct Box
{
    double x, y, w, h;
    // The comparisons are strict, so boxes that merely touch do not overlap: one from 0 with width
    // 10 and one starting at 10 fail on 10 < 10.
    bool Overlaps(const Box& o) const { return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h; }
};

// Controls drawn over another on purpose: the lit pad, the note's name and octave over its number
// box (but not over each other), the swatch under its selector, the body under everything, a
// scroll view's bars and corner.
bool MayOverlap(const std::string& a, const std::string& b)
{
    // Matched by the controls' own names without their paths, so a pair is allowed wherever it
    // occurs in the tree.
    const std::pair<const char*, const char*> pairs[] = {{"padColor", "padImageLabel"},
                                                         {"noteNameLabel", "numericUpDown"},
                                                         {"octaveNameLabel", "numericUpDown"},
                                                         {"dynamicColorLabel", "parameterControl"},
                                                         {"vBar", "corner"},
                                                         {"hBar", "corner"},
                                                         {"vBar", "hBar"}};
    // The body lies under all its siblings, so one name is enough here and no pair is needed.
    if (a == "controllerBody" || b == "controllerBody")
        return true;
    // Each pair counts in both orders, since the caller passes the names in the order of the
    // children.
    for (const auto& [first, second] : pairs)
        if ((a == first && b == second) || (a == second && b == first))
            return true;
    return false;
}

// Asks only the control's own flag and size, not its ancestors. That is enough for ExpectTidy,
// which does not go below a control that is not shown. A control without a layout counts as not
// shown.
bool Shown(const LControl& control)
{
    const auto& layout = control.GetLayout();
    return layout && layout->IsVisible && control.GetSize().x > 0 && control.GetSize().y > 0;
}

// Every shown child lies inside its parent unless it is free of the parent's clip, and no two
// shown siblings overlap unless one is meant to lie over the other.
void ExpectTidy(const LControl& parent, const std::string& path, std::vector<std::string>& faults)
{
    VX::RCPtrArray<LControl> children;
    parent.CollectChildren(children);
    // Holds the shown siblings already passed. Comparing each new one with these tests every pair
    // once.
    std::vector<std::pair<std::string, Box>> placed;
    for (std::uint32_t i = 0; i < children.GetCount(); ++i)
    {
        const LControl& child = *children.GetAtConst(i);
        if (!Shown(child))
            continue;
        const std::string name = NameOf(child);
        const Box box{child.GetPosition().x, child.GetPosition().y, child.GetSize().x, child.GetSize().y};
        // The layout exists here, because Shown has turned away a child without one. Being free of
        // the clip excuses a child from staying inside its parent, not from the overlap test.
        const bool free = !child.GetLayout()->ClipToParent;
        // Positions count from the parent's corner, so the allowed range is 0 to the parent's
        // size, and a child that ends exactly on the edge passes.
        if (!free && (box.x < 0 || box.y < 0 || box.x + box.w > parent.GetSize().x || box.y + box.h > parent.GetSize().y))
            faults.push_back(path + "/" + name + " sticks out of its parent");
        for (const auto& [other, otherBox] : placed)
            if (box.Overlaps(otherBox) && !MayOverlap(name, other))
                faults.push_back(path + "/" + name + " overlaps " + other);
        placed.emplace_back(name, box);
        // Reached for shown children only, so a closed drop-down is not judged.
        ExpectTidy(child, path + "/" + name, faults);
    }
}

// Loads the program's compiled skins into the factory of the panel fixture. A test then calls
// Build for a skin and a window size, looks controls up with Below, and takes the tree down before
// it builds the next skin. The tree is held twice, by the window as its root and by mainControl,
// and both have to let go.
class SkinTree : public PanelTest::PanelFixture
{
protected:
    // The order is fixed: the base fixture comes first, then the resource table, and only then the
    // loading of strings and skins, which needs both.
    void SetUp() override
    {
        PanelFixture::SetUp();
        VX::Platform::InstallResourceTable(VX::Platform::GetCompiledResources());
        // A starting size with room for the large skin; Build replaces it with the size each test
        // wants.
        osWindow.client = VX::Rect(0, 0, 2560, 1100);
        ASSERT_EQ(m_factory->LoadStringTablesAndSkins(W("::"), 0x0409), S_OK);
    }
    // Takes down in reverse: the window gives up its root, the fixture drops its own reference,
    // the base goes, and the resource table is emptied last so that it outlasts the controls.
    void TearDown() override
    {
        // A set-up that stopped early may have left no window.
        if (window)
            window->SetRootControl(nullptr);
        mainControl = nullptr;
        PanelFixture::TearDown();
        VX::Platform::InstallResourceTable({});
    }

    // The main control of that skin in a window of the given client size, laid out.
    void Build(std::int32_t skin, int width, int height)
    {
        // The skin must be chosen before the control is created, because the factory builds from
        // the current one. Index 0 is HighDPI and 1 is Skin1, as in kSkins.
        m_factory->SetCurrentSkinIndex(skin);
        // The client size has to stand before the control becomes the root and is laid out.
        osWindow.client = VX::Rect(0, 0, width, height);
        RCPtr<LControl> control;
        m_factory->CreateTopLevelControl(W("mainControl"), control);
        mainControl = RCPtr<VX::LMainControl>(dynamic_cast<VX::LMainControl*>(control.Get()));
        // A missing control and one of another class both end as null here. The assertion leaves
        // only Build; a test that goes on finds nothing through Below and fails there.
        ASSERT_TRUE(mainControl);
        window->SetRootControl(control);
        control->UpdateLayout();
        Idle();
    }

    // Follows the path one name at a time from the main control. For "viewDevice/vBar" the first
    // turn takes characters 0 to 10 and the second 11 to 15; start then becomes 16, past the
    // length of 15, and the loop ends. A name that is not found gives null and stops the walk.
    RCPtr<LControl> Below(const std::string& path) const
    {
        RCPtr<LControl> control = mainControl;
        for (std::size_t start = 0; control && start <= path.size();)
        {
            // After the last name find returns npos, and the minimum turns that into the end of
            // the path.
            const std::size_t end = std::min(path.find('/', start), path.size());
            control = control->FindChildControl(W(path.substr(start, end - start)));
            start = end + 1;
        }
        return control;
    }

    // A second reference beside the window's root. Tests clear it together with that root before
    // they build another skin.
    RCPtr<VX::LMainControl> mainControl;
};

// The position is the skin's index in the factory, so the order must follow the loaded skins; it
// labels the failures of each turn.
const char* const kSkins[] = {"HighDPI", "Skin1"};

// Both skins are held against the same table, so a control present in only one of them fails. Each
// turn builds the skin at its own scale, the large one at twice the size.
TEST_F(SkinTree, every_control_the_editor_looks_up_is_there_with_its_class_in_both_skins)
{
    const std::vector<Expected> table = FixedNames();
    for (std::int32_t skin = 0; skin < 2; ++skin)
    {
        SCOPED_TRACE(kSkins[skin]);
        Build(skin, skin == 0 ? 2560 : 1280, skin == 0 ? 1100 : 550);
        for (const Expected& entry : table)
        {
            const RCPtr<LControl> control = Below(entry.path);
            // A missing control ends the test, since the next lines dereference it; a wrong class
            // is only noted, so one run lists all of those.
            ASSERT_TRUE(control) << entry.path;
            ASSERT_TRUE(control->GetDescriptor()) << entry.path;
            EXPECT_EQ(ClassOf(*control->GetDescriptor()), entry.className) << entry.path;
        }
        // the device view reaches the pads through those names
        const RCPtr<VX::LDeviceView> view = mainControl->GetDeviceView();
        ASSERT_TRUE(view);
        ASSERT_TRUE(view->GetHardwarePadsConst());
        // The table numbers the pads from 1, while the code counts them from 0.
        for (std::int32_t i = 0; i < 8; ++i)
            EXPECT_TRUE(view->GetHardwarePadsConst()->GetPadConst(i)) << "pad " << i + 1;
        // These texts show that the skin's captions were filled in, which the names and classes
        // above do not tell.
        EXPECT_EQ(Utf8(Below("viewDevice/padBank1/pad3/offColor/label")->GetText()), "OFF");
        EXPECT_EQ(Utf8(Below("viewDevice/padBank1/pad3/onColor/label")->GetText()), "ON");
        EXPECT_EQ(Utf8(Below("viewDevice/programBankPanel/sendToRam")->GetText()), "SEND TO RAM");
        EXPECT_EQ(DebugText(), "") << "nothing in the tree complained";
        // The window lets go first, then the fixture's reference, so the old tree is gone before
        // the next skin is built.
        window->SetRootControl(nullptr);
        mainControl = nullptr;
    }
}

// Compares whole maps, so a class too many, one too few or one not listed fails alike. It
// complements the lookup by name, which would not notice an extra control.
TEST_F(SkinTree, the_controller_has_its_classes_in_the_numbers_of_the_hardware)
{
    // The sums follow from the parts. Channels: 8 pads + 8 knobs + 1 global = 17. Drop lists:
    // those 17 + 3 shared pad settings = 20. Number boxes: three on each of 16 pads and knobs =
    // 48. Text fields: 48 + 16 palettes = 64. Colour labels: 8 pads + 16 colour settings = 24.
    const std::map<std::string, int> expected = {
        {"PresetEditor.MainControl.DeviceView", 1},
        {"PresetEditor.ProgramBankPanel", 1},
        {"PresetEditor.GlobalSettingsPanel", 1},
        {"PresetEditor.PadBank", 1},
        {"PresetEditor.KnobBank", 1},
        {"PresetEditor.Pad", 8},
        {"PresetEditor.Knob", 8},
        {"PresetEditor.NoteEditPanel", 8},
        {"PresetEditor.MidiNoteSelector", 8},
        {"PresetEditor.ProgramNumberEditPanel", 8},
        {"PresetEditor.CCEditPanel", 16},
        {"PresetEditor.MinEditPanel", 8},
        {"PresetEditor.MaxEditPanel", 8},
        {"PresetEditor.MidiChannelEditPanel", 17},
        {"PresetEditor.PadPressureTypeEditPanel", 1},
        {"PresetEditor.PadVelocityTypeEditPanel", 1},
        {"PresetEditor.PadLatchingEditPanel", 1},
        {"PresetEditor.ColorEditPanel", 16},
        {"PresetEditor.ColorSelectorComboView", 16},
        {"PresetEditor.ColorSelectorComboView.View", 16},
        {"PresetEditor.DynamicColorLabel", 24},
        {"PresetEditor.MainControl.DeviceView.ControllerBody", 20},
        {"Framework.ComboBox", 20},
        {"Framework.ListBox", 20},
        {"Framework.ListBoxItem", 20},
        {"Framework.NumericUpDown", 48},
        {"Framework.TextBox", 64},
        {"Framework.Slider", 48},
        // the device view's two and two in each drop list
        {"Framework.ScrollBar", 42},
        {"Framework.ScrollChannel", 42},
        // 256 swatches, 96 steppers, 3 in each scroll bar, 9 in the program bank
        {"Framework.Button", 256 + 96 + 3 * 42 + 9},
        // pads 12 each, knobs 4 each, the global one and the bank's three, the body, the USB
        // light and a corner
        {"Framework.Label", 96 + 32 + 1 + 3 + 3},
    };
    const auto& roots = m_factory->GetSkinRoots();
    // Exactly two, so the indexes used throughout these tests are valid and no further skin goes
    // unchecked.
    ASSERT_EQ(roots.GetCount(), 2u);
    for (std::uint32_t skin = 0; skin < 2; ++skin)
    {
        SCOPED_TRACE(kSkins[skin]);
        m_factory->SetCurrentSkinIndex(static_cast<std::int32_t>(skin));
        const RCPtr<VX::LControlDescriptor>& main = m_factory->FindControlDescriptor(W("mainControl"));
        ASSERT_TRUE(main);
        // Borrowed from the main control's descriptor, which stays referenced by main while the
        // count runs.
        const VX::LControlDescriptor* view = nullptr;
        // Looks among the direct children only. Counting starts at the device view, so the menu
        // bar and whatever else the main control holds stay out of the numbers.
        for (std::uint32_t i = 0; i < main->GetSubControls().GetCount(); ++i)
            if (main->GetSubControls().GetAtConst(i)->GetName() == W("viewDevice"))
                view = main->GetSubControls().GetAtConst(i).Get();
        ASSERT_TRUE(view);
        std::map<std::string, int> counts;
        CountClasses(*view, counts);
        EXPECT_EQ(counts, expected);
    }
}

TEST_F(SkinTree, the_standard_window_shows_the_whole_controller_and_nothing_overlaps)
{
    for (std::int32_t skin = 0; skin < 2; ++skin)
    {
        SCOPED_TRACE(kSkins[skin]);
        const int scale = skin == 0 ? 2 : 1;
        Build(skin, 1280 * scale, 550 * scale);
        // The main control has to fill the client area exactly; the window limits in the other
        // tests rest on that.
        EXPECT_EQ(mainControl->GetSize(), VX::PointT<double>(1280 * scale, 550 * scale));
        const auto* view = dynamic_cast<VX::LScrollView*>(Below("viewDevice").Get());
        ASSERT_TRUE(view);
        EXPECT_FALSE(view->IsBarShown(true)) << "the controller fits without scrolling";
        EXPECT_FALSE(view->IsBarShown(false)) << "the controller fits without scrolling";
        std::vector<std::string> faults;
        // All faults are gathered first, and comparing the list with an empty one prints every one
        // of them when the test fails.
        ExpectTidy(*view, "viewDevice", faults);
        EXPECT_EQ(faults, std::vector<std::string>{});
        window->SetRootControl(nullptr);
        mainControl = nullptr;
    }
}

// What drops from a setting opens inside the window, whichever way it opens, and the pointer
// reaches what is on it rather than the settings underneath.
TEST_F(SkinTree, palettes_and_lists_open_inside_the_window_and_take_the_pointer)
{
    // What to open and what must then be reachable on it; the second path is appended to the first
    // for the lookup.
    struct Drop
    {
        std::string opener; // below viewDevice
        std::string target; // below the opener
    };
    const Drop drops[] = {
        {"padBank1/pad3/offColor/parameterControl", "view/color7"},  // bottom row: opens upward
        {"padBank1/pad7/onColor/parameterControl", "view/color16"},  // top row: opens downward
        {"padBank1/pad1/onColor/parameterControl", "view/colorTextBox"},
        {"knobBank1/knob1/midiChannel/comboBox", "listBox"},
        {"knobBank1/knob8/midiChannel/comboBox", "listBox"},
        {"globalSettings/midiChannel/comboBox", "listBox"},
    };
    for (std::int32_t skin = 0; skin < 2; ++skin)
    {
        SCOPED_TRACE(kSkins[skin]);
        const int scale = skin == 0 ? 2 : 1;
        Build(skin, 1280 * scale, 550 * scale);
        for (const Drop& drop : drops)
        {
            SCOPED_TRACE(drop.opener);
            auto* opener = dynamic_cast<VX::LDropDownControl*>(Below("viewDevice/" + drop.opener).Get());
            ASSERT_TRUE(opener);
            // Opened by a direct call, so that this test judges only the place and the hit; the
            // next test opens a palette by a click.
            ASSERT_EQ(opener->ShowDropDown(true), S_OK);
            // Lets pending work run, so the place read below is the one the drop-down ends up
            // with.
            Idle();
            const RCPtr<LControl> target = Below("viewDevice/" + drop.opener + "/" + drop.target);
            ASSERT_TRUE(target);
            ASSERT_TRUE(target->IsEffectivelyVisible(true));
            // Measured from the root control, which fills the window, so 0 and the window's size
            // are the limits.
            const VX::RectT<double> at = target->GetRootRect();
            EXPECT_GE(at.x, 0);
            EXPECT_GE(at.y, 0);
            EXPECT_LE(at.x + at.width, 1280 * scale);
            EXPECT_LE(at.y + at.height, 550 * scale);
            VX::Point inside;
            std::int32_t depth = LControl::NoZOrder;
            // Whole pixels are needed, so the fraction is cut off: a left edge of 101 with a width
            // of 25 gives 113.
            const VX::Point centre(static_cast<std::int32_t>(at.x + at.width / 2),
                                   static_cast<std::int32_t>(at.y + at.height / 2));
            const RCPtr<LControl> hit = mainControl->ControlFromPoint(centre, true, inside, depth);
            ASSERT_TRUE(hit);
            // a list answers through its rows; the pointer must land on the list or inside it
            const LControl* c = hit.Get();
            // Climbs from the control that was hit until it meets the target or runs out of
            // parents. Null at the end means that something outside the target took the pointer,
            // and the message names it.
            while (c && c != target.Get())
                c = c->GetParent().Get();
            EXPECT_EQ(c, target.Get()) << "the pointer lands on " << NameOf(*hit);
            if (drop.target == "listBox")
            {
                // lined up with its box, and the pointer on one of its rows even where a row
                // paints nothing, so that the row lights up and a click lands on it
                const VX::RectT<double> box = opener->GetRootRect();
                EXPECT_EQ(at.x, box.x);
                EXPECT_EQ(at.width, box.width);
                EXPECT_TRUE(dynamic_cast<const VX::LListBoxItem*>(hit.Get())) << "the pointer lands on " << NameOf(*hit);
            }
            // Closed before the next turn, so that an open drop-down cannot cover the next target.
            opener->ShowDropDown(false);
            Idle();
        }
        window->SetRootControl(nullptr);
        mainControl = nullptr;
    }
}

// A bottom-row pad's palette opens with the focus on its first swatch; a click on its number box
// must take the focus there, so typed digits and Enter give the colour. A palette dropping below
// the window's edge put the box where no click of the system could reach it.
TEST_F(SkinTree, a_click_on_the_palette_number_box_lets_a_colour_be_typed)
{
    // The other colour of the same bottom-row pad that the test above opens upward.
    const std::string selectorPath = "viewDevice/padBank1/pad3/onColor/parameterControl";
    const auto centre = [](const LControl& control) {
        const VX::RectT<double> at = control.GetRootRect();
        return VX::Point(static_cast<std::int32_t>(at.x + at.width / 2), static_cast<std::int32_t>(at.y + at.height / 2));
    };
    // Presses and releases at the control's middle, as a user would. A failed assertion leaves
    // only this lambda: the press is not sent and the test goes on to fail on what should have
    // followed.
    const auto click = [&](const LControl& control) {
        const VX::Point at = centre(control);
        // The system delivers no press outside the window's client area.
        const VX::Rect client = osWindow.client;
        // The right and bottom edges are outside: in a width of 1280 the last column that takes a
        // press is 1279.
        ASSERT_TRUE(at.x >= client.x && at.y >= client.y && at.x < client.x + client.width &&
                    at.y < client.y + client.height)
            << NameOf(control) << " lies outside the window";
        Press(at.x, at.y);
        Release(at.x, at.y);
        Idle();
    };
    for (std::int32_t skin = 0; skin < 2; ++skin)
    {
        SCOPED_TRACE(kSkins[skin]);
        const int scale = skin == 0 ? 2 : 1;
        Build(skin, 1280 * scale, 550 * scale);
        auto* selector = dynamic_cast<VX::LDropDownControl*>(Below(selectorPath).Get());
        const RCPtr<VX::LTextBox> box(dynamic_cast<VX::LTextBox*>(Below(selectorPath + "/view/colorTextBox").Get()));
        // Both are found before the palette is opened, so the palette's controls exist in the tree
        // while it is closed.
        ASSERT_TRUE(selector && box);
        click(*selector);
        ASSERT_TRUE(selector->IsDropDownOpen());
        // The focus must move to the number box by this click alone; the keys below go to the
        // window and not to a named control.
        click(*box);
        EXPECT_TRUE(box->HasFocus()) << "the focus is on " << (window->GetFocusControl() ? NameOf(*window->GetFocusControl()) : "nothing");
        // For keys that act rather than write; they are sent by their virtual code.
        const auto key = [&](std::uint32_t virtualKey) {
            window->DispatchKey(VX::LKeyParam::Create(VX::KeyCode::FromVirtualKey(virtualKey, true, 0, 0), 1));
        };
        // End puts the caret behind the text, so six times Backspace clears the six digits of the
        // old colour.
        key(VX::Platform::VirtualKey::End);
        for (int i = 0; i < 6; ++i)
            key(VX::Platform::VirtualKey::Back);
        // The digits are sent as characters, not as virtual keys, since the text box is to receive
        // the letter itself.
        for (const wchar_t c : std::wstring(L"12AB34"))
            window->DispatchKey(VX::LKeyParam::Create(VX::KeyCode(c, 0), 0));
        // Return hands the typed text over. The text in the box and the selector's value are then
        // checked separately: the digits "12AB34" read as hexadecimal must give 0x12AB34.
        key(VX::Platform::VirtualKey::Return);
        Idle();
        EXPECT_EQ(Utf8(box->GetText()), "12AB34");
        EXPECT_EQ(selector->ValueFromPosition(selector->GetNormalizedValue()), 0x12AB34);
        window->SetRootControl(nullptr);
        mainControl = nullptr;
    }
}

// The large skin on a screen smaller than the controller: the view scrolls on both axes, its bars
// inside it, and scrolling moves the controller under them.
TEST_F(SkinTree, the_large_skin_scrolls_on_a_small_screen)
{
    // The large skin takes 2560 by 1100 to show without bars, so 1600 by 900 is too small both
    // ways.
    Build(0, 1600, 900);
    auto* view = dynamic_cast<VX::LScrollView*>(Below("viewDevice").Get());
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->IsBarShown(true));
    EXPECT_TRUE(view->IsBarShown(false));
    // The far edge of each bar is held against the view's own size; both are in the view's
    // coordinates, since the bars are its direct children.
    for (const char* name : {"vBar", "hBar"})
    {
        const RCPtr<LControl> bar = Below(std::string("viewDevice/") + name);
        ASSERT_TRUE(bar);
        EXPECT_LE(bar->GetPosition().x + bar->GetSize().x, view->GetSize().x) << name;
        EXPECT_LE(bar->GetPosition().y + bar->GetSize().y, view->GetSize().y) << name;
    }
    const RCPtr<LControl> pad4 = Below("viewDevice/padBank1/pad4");
    // Kept from before the scrolling, because the check is on the distance moved and not on a
    // fixed place in the skin.
    const double before = pad4->GetRootRect().x;
    // Scrolling by 400 to the right moves the content the same distance to the left, so the pad
    // must end up exactly 400 less in root coordinates.
    view->SetScrollOffset(VX::PointT<double>(400, 200));
    Idle();
    EXPECT_EQ(pad4->GetRootRect().x, before - 400);
}

} // namespace
