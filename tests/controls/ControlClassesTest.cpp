// The skin's class names: each registered name builds exactly its class; a control hears no
// notification before its create function has marked it initialised; and the one rounding of
// doubles to integer pairs.

#include "ControlsTestSupport.h"

#include "framework/controlbase/LLabel.h"
#include "framework/controlbase/LPanel.h"
#include "framework/controls/Button.h"
#include "framework/controls/CheckedComboBox.h"
#include "framework/controls/CheckedListBox.h"
#include "framework/controls/ComboBox.h"
#include "framework/controls/ComboSlider.h"
#include "framework/controls/ComboMenu.h"
#include "framework/controls/Dropper.h"
#include "framework/controls/Knob.h"
#include "framework/controls/LevelMeter.h"
#include "framework/controls/ListBox.h"
#include "framework/controls/MainMenu.h"
#include "framework/controls/MultiColumnListBox.h"
#include "framework/controls/NumericUpDown.h"
#include "framework/controls/PopupMenu.h"
#include "framework/controls/ProgressBar.h"
#include "framework/controls/ScrollBar.h"
#include "framework/controls/Slider.h"
#include "framework/controls/Splitter.h"
#include "framework/controls/StatusBar.h"
#include "framework/controls/TabControl.h"
#include "framework/controls/TextBox.h"
#include "framework/controls/ToolTip.h"
#include "framework/controls/TreeView.h"
#include "framework/core/StringConversion.h"

#include <limits>
#include <typeindex>
#include <typeinfo>

namespace
{

using namespace ControlsTest;
using VX::RCPtr;

// Pairs a class name from the skin with the C++ type it must build. std::type_index is used
// because it can be copied and compared, while the std::type_info behind it cannot be copied.
struct NameCase
{
    const char* name;
    std::type_index type;
};

// An entry's index is also its control's name in the skin, "c0" for the first, and both loops
// count over this table, so entries can be added or moved without other changes. Several names may
// share one class, as "Framework.ListBox" and "Framework.listboxNoScroll" do.
const NameCase kNames[] = {
    {"Framework.Button", typeid(VX::LButton)},
    {"Framework.OverlayButton", typeid(VX::LListBoxItem)},
    {"Framework.ListBox", typeid(VX::LListBox)},
    {"Framework.listboxNoScroll", typeid(VX::LListBox)},
    {"Framework.ListBoxItem", typeid(VX::LListBoxItem)},
    {"Framework.CheckedListBox", typeid(VX::LCheckedListBox)},
    {"Framework.CheckedListBoxItem", typeid(VX::LCheckedListBoxItem)},
    {"Framework.ListBoxWithIcons", typeid(VX::LCheckedListBox)},
    {"Framework.ScrollBar", typeid(VX::LScrollbar)},
    {"Framework.ScrollChannel", typeid(VX::LPanel)},
    {"Framework.ComboSlider.DropDownPanel", typeid(VX::LPanel)},
    {"Framework.Label", typeid(VX::LLabel)},
    {"Framework.Panel", typeid(VX::LPanel)},
    {"Framework.ToolTip", typeid(VX::LToolTip)},
    {"Framework.PopupMenu", typeid(VX::LPopupMenu)},
    {"Framework.MenuItem", typeid(VX::LMenuListBoxItem)},
    {"Framework.ComboMenu", typeid(VX::LComboMenu)},
    {"Framework.MainMenu", typeid(VX::LMainMenu)},
    {"Framework.CenteredSliderBounds", typeid(VX::LPanel)},
    {"Framework.Slider", typeid(VX::LSlider)},
    {"Framework.Knob", typeid(VX::LKnob)},
    {"Framework.ComboSlider", typeid(VX::LComboSlider)},
    {"Framework.ComboBox", typeid(VX::LComboBox)},
    {"Framework.ComboTextBox", typeid(VX::LComboBox)},
    {"Framework.CheckedComboBox", typeid(VX::LCheckedComboBox)},
    {"Framework.ComboBoxWithIcons", typeid(VX::LCheckedComboBox)},
    {"Framework.TextBox", typeid(VX::LTextBox)},
    {"Framework.NumericUpDown", typeid(VX::LNumericUpDown)},
    {"Framework.listbox2ColumnSortable", typeid(VX::LMultiColumnListBox)},
    {"Framework.TreeView", typeid(VX::LTreeView)},
    {"Framework.TreeViewItem", typeid(VX::LTreeViewItem)},
    // "Framework.CenteredSlider" cannot be made bare: without a thumb its creation fails (its own test).
    {"Framework.TabControl", typeid(VX::LTabControl)},
    {"Framework.FileDropper", typeid(VX::LFileDropper)},
    {"Framework.StatusBar", typeid(VX::LStatusBar)},
    {"Framework.SplitterH", typeid(VX::LSplitterH)},
    {"Framework.SplitterV", typeid(VX::LSplitterV)},
    {"Framework.LevelMeter", typeid(VX::LLevelMeter)},
    {"Framework.ProgressBar", typeid(VX::LProgressBar)},
    {"Framework.Dropper", typeid(VX::LDropper)},
};

// Hands itself "NID_SIMULATE_CLICK" while it is being created, and notes what came of it.
class EagerButton : public VX::LButton
{
public:
    using LButton::LButton;

    // The base class runs first and its result is what is returned, so the attempt in between
    // cannot change whether creation succeeds.
    VXRESULT Initialize() override
    {
        const VXRESULT result = LButton::Initialize();
        Try("initialize");
        return result;
    }
    // A later step of creation than Initialize(), but still ahead of the mark: the attempt made
    // here is also answered with 0.
    VXRESULT OnInitialized() override
    {
        const VXRESULT result = LButton::OnInitialized();
        Try("initialized");
        return result;
    }
    // Calls the handler directly, with no sender, and records the moment, the answer and whether
    // the button flashes. The flash shows that the click took effect, which the answer alone would
    // not prove: "after 1 flashing" against "initialize 0".
    VXRESULT Try(const std::string& when)
    {
        const VXRESULT answer = OnNotification(nullptr, VX::LNotification::Create(L"NID_SIMULATE_CLICK", nullptr));
        heard.push_back(when + " " + std::to_string(answer) + (IsFlashing() ? " flashing" : ""));
        return answer;
    }

    std::vector<std::string> heard;
};

class ControlClasses : public ControlsFixture
{
protected:
    void SetUp() override
    {
        ControlsFixture::SetUp();
        m_factory->RegisterControlCreateFunction(L"Test.EagerButton", &VX::CreateControlOf<EagerButton>);
        std::string controls;
        // Each control is bare, with just a name and a size, so a class that needs child controls
        // to be created cannot be listed in the table.
        for (std::size_t i = 0; i < std::size(kNames); ++i)
            controls += "<SubControl Class=\"" + std::string(kNames[i].name) + "\" Name=\"c" + std::to_string(i) +
                        "\" XSizeAbs=\"20\" YSizeAbs=\"20\"/>";
        controls += "<SubControl Class=\"Test.EagerButton\" Name=\"eager\" XSizeAbs=\"20\" YSizeAbs=\"20\"/>";
        Load(SkinBuilder().Controls(controls).Document());
    }

    // Builds one control of the loaded skin by its name. The factory's result is not passed on, so
    // callers must check the pointer for null before using it.
    RCPtr<VX::LControl> Build(const std::string& name)
    {
        RCPtr<VX::LControl> control;
        m_factory->CreateTopLevelControl(W(name), control);
        return control;
    }
};

TEST_F(ControlClasses, each_registered_name_builds_exactly_its_class)
{
    for (std::size_t i = 0; i < std::size(kNames); ++i)
    {
        const RCPtr<VX::LControl> control = Build("c" + std::to_string(i));
        // Stops the test here on failure, because typeid on a dereferenced null pointer would
        // throw std::bad_typeid and hide which name failed.
        ASSERT_TRUE(control) << kNames[i].name;
        // typeid on the object gives its dynamic type, so a class derived from the expected one
        // fails too; a dynamic_cast would let it pass.
        EXPECT_EQ(std::type_index(typeid(*control)), kNames[i].type) << kNames[i].name;
        EXPECT_TRUE(control->IsInitialized()) << kNames[i].name;
        control->Destroy();
    }
}

TEST_F(ControlClasses, a_notification_reaches_no_handler_before_the_control_is_marked_initialised)
{
    // The temporary that Build returns lives to the end of this statement, so the raw pointer is
    // still valid when eager takes it over. A control of another class gives null and is caught by
    // the next line.
    const RCPtr<EagerButton> eager(dynamic_cast<EagerButton*>(Build("eager").Get()));
    ASSERT_TRUE(eager);
    // Both attempts made during creation were answered with 0 and neither started a flash.
    EXPECT_EQ(eager->heard, (std::vector<std::string>{"initialize 0", "initialized 0"}));
    // The same call as before, now on a finished control, so the change from 0 to 1 comes from the
    // control's state and not from the notification.
    EXPECT_EQ(eager->Try("after"), 1);
    EXPECT_EQ(eager->heard.back(), "after 1 flashing");
    eager->Destroy();
}

// Two inputs and the two integers expected from them. Most rows pair a positive with a negative
// number, so one call tests both directions.
struct RoundCase
{
    double x, y;
    std::int32_t rx, ry;
};

TEST(RoundToIntPair, rounds_half_away_from_zero_and_saturates_with_nan_at_the_minimum)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr std::int32_t lowest = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t highest = std::numeric_limits<std::int32_t>::max();
    // The rows near the limits tell rounding from saturating: 2147483646.6 rounds up to exactly
    // the highest value, while 3.0e9 is far past it and is held there. Converting an out of range
    // double or a NaN straight to an integer is undefined in C++, so these inputs need handling
    // before the conversion. The NaN rows also show that the halves are independent: beside a NaN,
    // 7.5 still gives 8.
    const RoundCase cases[] = {
        {2.5, -2.5, 3, -3},
        {0.49, -0.49, 0, 0},
        {1.5000001, -1.4999999, 2, -1},
        {0.0, -0.0, 0, 0},
        {3.0e9, -3.0e9, highest, lowest},
        {2147483647.0, -2147483648.0, highest, lowest},
        {2147483646.6, -2147483647.6, highest, lowest},
        {2147483647.4, -2147483648.4, highest, lowest},
        {inf, -inf, highest, lowest},
        {nan, 7.5, lowest, 8},
        {-7.5, nan, -8, lowest},
    };
    for (const RoundCase& c : cases)
    {
        // Each half is checked on its own and prints its own input, so a failure names the number
        // that was rounded wrongly.
        const std::array<std::int32_t, 2> rounded = VX::RoundToIntPair({c.x, c.y});
        EXPECT_EQ(rounded[0], c.rx) << c.x;
        EXPECT_EQ(rounded[1], c.ry) << c.y;
    }
}

} // namespace
