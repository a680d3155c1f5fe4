/*
 * Connects skin class names to the functions that create the controls. A constant table pairs each
 * name with an instance of CreateControlOf, and RegisterStandardControls hands the rows to the
 * factory in order, after installing the menu reader. A new standard control needs its header
 * above and a row in the table.
 */
#include "framework/controls/StandardControlClasses.h"

#include "framework/controls/Button.h"
#include "framework/controls/CenteredSlider.h"
#include "framework/controls/CheckedComboBox.h"
#include "framework/controls/CheckedListBox.h"
#include "framework/controls/ComboBox.h"
#include "framework/controls/ComboSlider.h"
#include "framework/controls/Dropper.h"
#include "framework/controls/Knob.h"
#include "framework/controls/LevelMeter.h"
#include "framework/controls/ListBox.h"
#include "framework/controls/MenuDescriptor.h"
#include "framework/controls/MultiColumnListBox.h"
#include "framework/controls/NumericUpDown.h"
#include "framework/controls/ComboMenu.h"
#include "framework/controls/MainMenu.h"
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
#include "framework/skin/ControlFactory.h"

namespace VX
{

namespace
{

// Gives the menu descriptor as the general ref-counted type, so that the function fits
// SetMenuLoader. The new pointer is built before the temporary from LoadItems goes away, so the
// object stays referenced throughout.
RCPtr<LRefCountedObject> LoadMenu(const StringPairArray& items)
{
    return RCPtr<LRefCountedObject>(LMenuDescriptor::LoadItems(items).Get());
}

struct ClassEntry
{
    const wchar_t* name;
    ControlCreateFunction create;
};

// Several names may share one class: "Framework.ListBox" and "Framework.listboxNoScroll" both make
// an LListBox, and "Framework.OverlayButton" makes an LListBoxItem, not an LButton. Code that
// needs to tell such names apart cannot do so by the C++ type.
constexpr ClassEntry kClasses[] = {
    {L"Framework.Button", &CreateControlOf<LButton>},
    {L"Framework.OverlayButton", &CreateControlOf<LListBoxItem>},
    {L"Framework.ListBox", &CreateControlOf<LListBox>},
    {L"Framework.listboxNoScroll", &CreateControlOf<LListBox>},
    {L"Framework.ListBoxItem", &CreateControlOf<LListBoxItem>},
    {L"Framework.CheckedListBox", &CreateControlOf<LCheckedListBox>},
    {L"Framework.CheckedListBoxItem", &CreateControlOf<LCheckedListBoxItem>},
    {L"Framework.ListBoxWithIcons", &CreateControlOf<LCheckedListBox>},
    {L"Framework.listbox2ColumnSortable", &CreateControlOf<LMultiColumnListBox>},
    {L"Framework.PopupMenu", &CreateControlOf<LPopupMenu>},
    {L"Framework.MenuItem", &CreateControlOf<LMenuListBoxItem>},
    {L"Framework.ComboMenu", &CreateControlOf<LComboMenu>},
    {L"Framework.MainMenu", &CreateControlOf<LMainMenu>},
    {L"Framework.ToolTip", &CreateControlOf<LToolTip>},
    {L"Framework.ScrollBar", &CreateControlOf<LScrollbar>},
    {L"Framework.ComboBox", &CreateControlOf<LComboBox>},
    {L"Framework.ComboTextBox", &CreateControlOf<LComboBox>},
    {L"Framework.CheckedComboBox", &CreateControlOf<LCheckedComboBox>},
    {L"Framework.ComboBoxWithIcons", &CreateControlOf<LCheckedComboBox>},
    {L"Framework.ComboSlider", &CreateControlOf<LComboSlider>},
    {L"Framework.Slider", &CreateControlOf<LSlider>},
    {L"Framework.Knob", &CreateControlOf<LKnob>},
    {L"Framework.TextBox", &CreateControlOf<LTextBox>},
    {L"Framework.NumericUpDown", &CreateControlOf<LNumericUpDown>},
    {L"Framework.TreeView", &CreateControlOf<LTreeView>},
    {L"Framework.TreeViewItem", &CreateControlOf<LTreeViewItem>},
    {L"Framework.CenteredSlider", &CreateControlOf<LCenteredSlider>},
    {L"Framework.TabControl", &CreateControlOf<LTabControl>},
    {L"Framework.FileDropper", &CreateControlOf<LFileDropper>},
    {L"Framework.StatusBar", &CreateControlOf<LStatusBar>},
    {L"Framework.SplitterH", &CreateControlOf<LSplitterH>},
    {L"Framework.SplitterV", &CreateControlOf<LSplitterV>},
    {L"Framework.LevelMeter", &CreateControlOf<LLevelMeter>},
    {L"Framework.ProgressBar", &CreateControlOf<LProgressBar>},
    {L"Framework.Dropper", &CreateControlOf<LDropper>},
};

} // namespace

// Stops at the first failure without undoing anything: if the third row fails, the first two stay
// registered and the menu loader stays installed. The loader is set through StandardControls, not
// through the factory, so a call for a second factory just sets the same function again.
VXRESULT RegisterStandardControls(LControlFactory& factory)
{
    StandardControls::SetMenuLoader(&LoadMenu);
    for (const ClassEntry& entry : kClasses)
    {
        const VXRESULT result = factory.RegisterControlCreateFunction(String(entry.name), entry.create);
        // Only failure codes stop the loop; a success code other than S_OK is passed over and the
        // caller still gets S_OK.
        if (VX_FAILED(result))
            return result;
    }
    return S_OK;
}

} // namespace VX
