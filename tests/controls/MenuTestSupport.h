/*
 * Supplies the menu tests with a skin, its string tables and a fixture that opens them. The table
 * strings become XML, the fixture loads them together with the skin, and the menus are then found
 * by name in the open window. The application's hot-key manager is installed before the load and
 * removed before the base fixture closes down, because it is state shared by the whole process.
 * Notifications and hot keys both end at the base fixture's ear, where a test reads them. The free
 * helpers turn menus and keys into plain text for comparison.
 */
#pragma once
// Shared by the menu tests: a window with the program's menu bar built from the shipped table,
// a second bar with unusable label numbers, a field to focus and a context-menu skin; the
// application's hot keys for Open and Save, and pointer helpers in window coordinates.

#include "ListBoxTestSupport.h"
#include "ShippedMenuTable.h"

#include "framework/controlbase/LRootWindow.h"
#include "framework/controls/ComboMenu.h"
#include "framework/controls/MainMenu.h"
#include "framework/controls/PopupMenu.h"
#include "framework/skin/HotKeys.h"
#include "framework/skin/KeyCode.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace MenuTest
{

using namespace ListTest;
using VX::LComboMenu;
using VX::LMainMenu;
using VX::LPopupMenu;
using VX::RCPtr;

// Both arguments must be string literals, since they are joined to the text around them at compile
// time. The row named templateItem is the pattern for a menu item: as wide as the client area less
// 16, with a hot-key label near its right edge and a check box at its left.
#define VX_MENU_POPUP(name, y)                                                                                       \
    "<SubControl Class=\"Framework.PopupMenu\" Name=\"" name "\" YPositionAbs=\"" y "\" XSizeAbs=\"70\""              \
    " YSizeAbs=\"71\"><Skin Name=\"popup\" LookList=\"List\"/>" VX_LIST_BAR                                          \
    "<SubControl Class=\"Framework.MenuItem\" Name=\"templateItem\" XSizeToControl=\"Client\" XSizeRel=\"1\""         \
    " XSizeAbs=\"-16\" YSizeAbs=\"20\"><Skin Name=\"row\" LookList=\"Rows\"/>"                                        \
    " <CreateParamList><CreateParam ID=\"NOT_FOCUSABLE\">true</CreateParam></CreateParamList>"                        \
    " <SubControl Class=\"Framework.Label\" Name=\"hotKeyLabel\" XPositionRel=\"1\" XPositionAbs=\"-15\""              \
    "  XPlacementAnchor=\"1\" XSizeAbs=\"40\" YPositionRel=\"0.5\" YPlacementAnchor=\"0.5\" YSizeAbs=\"14\">" \
    "  <Skin Name=\"hotKey\" LookList=\"HotKey\"/></SubControl>"        \
    " <SubControl Class=\"Framework.Button\" Name=\"checkBox\" XPositionAbs=\"3\" XSizeAbs=\"14\" YPositionRel=\"0.5\""\
    "  YPlacementAnchor=\"0.5\" YSizeAbs=\"14\"><Skin Name=\"box\" LookList=\"Box\"/>"                                \
    "  <CreateParamList><CreateParam ID=\"AUTO_VALUE_SET\">true</CreateParam></CreateParamList></SubControl>"        \
    "</SubControl></SubControl>"

// The popup sits at y 24 inside an entry that is 24 high, so it opens directly beneath it.
#define VX_MENU_BAR(name, y)                                                                                         \
    "<SubControl Class=\"Framework.MainMenu\" Name=\"" name "\" YPositionAbs=\"" y "\" XSizeRel=\"1\""                \
    " XSizeToControl=\"Client\" XSizeAbs=\"0\" YSizeAbs=\"24\"><Skin Name=\"bar\" LookList=\"Back\"/>"               \
    "<SubControl Class=\"Framework.ComboMenu\" Name=\"templateMenu\" XSizeAbs=\"60\" YSizeAbs=\"24\">"                 \
    "<Skin Name=\"entry\" LookList=\"Rows\"/>" VX_MENU_POPUP("popupMenu", "24") "</SubControl></SubControl>"

// The context menu stands beside the root control, not within it, so opening "root" does not bring
// it along. The second bar lies at y 260, clear of the first one and of the field.
const char* const Skin = "<R><Application Name=\"Product\">" VX_LIST_LOOKS "<Skins><Skin Name=\"Only\">"
    "<SubControl Class=\"Test.Control\" Name=\"root\" XSizeToControl=\"Active Window\" XSizeRel=\"1\" XSizeAbs=\"0\""
    " YSizeToControl=\"Active Window\" YSizeRel=\"1\" YSizeAbs=\"0\"><Skin Name=\"root\" LookList=\"Back\"/>"
    VX_MENU_BAR("mainMenu", "0") VX_MENU_BAR("oddBar", "260")
    " <SubControl Class=\"Test.Control\" Name=\"field\" XPositionAbs=\"200\" YPositionAbs=\"200\" XSizeAbs=\"80\""
    "  YSizeAbs=\"20\"/>"
    "</SubControl>" VX_MENU_POPUP("contextMenu", "0") "</Skin></Skins></Application></R>";

// Nothing is escaped here: an id, name or text holding a markup character must come already
// written as XML. Entries keep the order of the vector.
inline std::string StringTable(const std::string& id, const std::vector<std::pair<std::string, std::string>>& entries)
{
    std::string xml = "<StringTable ID=\"" + id + "\">";
    for (const auto& [name, text] : entries)
        xml += "<String ID=\"" + name + "\"><Locale LCID=\"0x0409\">" + text + "</Locale></String>";
    return xml + "</StringTable>";
}

// The program's own table, and a bar whose labels are numbered out of range but one.
const std::string Strings = "<Root>" + StringTable("Test.Control|mainMenu", ControlsTest::ShippedMenuTable()) +
    StringTable("Test.Control|oddBar", {{"MENU_LABEL.-1", "Negative"}, {"MENU_LABEL.99999", "Huge"},
                                        {"MENU_LABEL.0", "Only"}, {"CONTEXT_MENU0.00.NID_ONLY", "One item"}}) +
    "</Root>";

// Captions of a menu level as stored, "-" for a separator, "[sub]" after an item with a submenu.
inline std::string Captions(const VX::LMenuDescriptor& menu)
{
    // Only this level is read; a submenu is marked but not entered. Two items around a separator,
    // the second with a submenu, give "Open,-,Recent[sub]".
    std::string text;
    for (std::uint32_t i = 0; i < menu.GetItemCount(); ++i)
    {
        const RCPtr<VX::LMenuItemDescriptor> item = menu.GetItem(i);
        text += (i ? "," : "") + (item->Separator ? std::string("-") : Utf8(item->Caption)) +
                (item->HasSubmenu() ? "[sub]" : "");
    }
    return text;
}

// Parses the key and formats it again, so tests compare against the framework's own spelling of a
// key.
inline std::string Display(const char* key)
{
    return Utf8(VX::KeyCode::ToDisplayString(VX::KeyCode::Parse(W(key))));
}

// Answers every state question, renaming one item when told to.
class StateSource : public ControlTest::RecordingControl
{
public:
    using RecordingControl::RecordingControl;
    // The question is recorded before the caption is touched, so a renamed command appears in the
    // list as well. For other commands the state is left just as the caller passed it.
    std::int32_t QueryCommandState(const VX::ConstRCPtr<VX::LRefCountedObject>&, std::int32_t, const VX::String& command,
                                   VX::MenuItemState* state) override
    {
        asked.push_back(Utf8(command));
        if (command == renamed)
            state->Caption = W("A much longer caption than before");
        return 0;
    }
    // Commands in the order they were asked about, repeats included.
    std::vector<std::string> asked;
    VX::String renamed;
};

class MenuBar : public ListFixture
{
protected:
    void SetUp() override
    {
        ListFixture::SetUp();
        // Both application hot keys report to the ear, so a test can hear a key press without any
        // menu being open.
        application = VX::LGlobalHotKeyManager::Create(VX::ConstRCPtr<VX::LNotificationReceiver>(ear.Get()));
        application->AddHotKey(VX::KeyCode::Parse(W("Ctrl+VKEY_O")), W("NID_MENU_FILE_LOAD_PRESET_FROM_FILE"));
        application->AddHotKey(VX::KeyCode::Parse(W("Ctrl+VKEY_S")), W("NID_MENU_FILE_SAVE_PRESET_TO_FILE"));
        // Must come before Load and Open, so that the manager is already in place while the menus
        // are being built.
        VX::LGlobalHotKeyManager::SetApplicationManager(application);
        Load(Skin, Strings);
        Open("root");
        bar = Find<LMainMenu>("mainMenu");
        ASSERT_TRUE(bar);
        // Guards the two GetMenu calls below. A failed assertion here ends SetUp, leaving the
        // later pointers null, which TearDown accepts.
        ASSERT_EQ(bar->GetMenuCount(), 2);
        file = bar->GetMenu(0);
        help = bar->GetMenu(1);
        // These two commands are listened for on the window, not on the bar.
        for (const char* command : {"NID_MENU_FILE_EXIT_REQ", "NID_MENU_FILE_SEND_PRESET2_TO_DEVICE"})
            ear->Listen(*window, W(command).GetText());
        field = Find("field");
        field->SetFocus(true);
    }
    void TearDown() override
    {
        // Without this, the next test in the process would still find this fixture's manager. The
        // control references are then dropped before the base fixture takes the window down.
        VX::LGlobalHotKeyManager::SetApplicationManager(nullptr);
        bar = nullptr;
        file = help = nullptr;
        field = nullptr;
        ListFixture::TearDown();
    }
    // Adds up three nested offsets: the popup in the window, its client area, and the item within
    // that. With own.y 24, client.y 2, r.y 20 and a height of 20 the result is 56. The sum is made
    // in doubles and cut to whole pixels only at the end.
    VX::Point ItemCentre(LPopupMenu& popup, std::uint32_t item) const
    {
        const VX::RectT<double> own = popup.GetRootRect();
        VX::RectT<double> client;
        popup.GetClientRect(client);
        const VX::RectT<double> r = popup.GetItemRect(item);
        return VX::Point(static_cast<std::int32_t>(own.x + client.x + r.x + r.width / 2),
                         static_cast<std::int32_t>(own.y + client.y + r.y + r.height / 2));
    }
    // The argument is a step, not a moment: the clock moves on by ms from where it stands, and
    // then idle work runs once.
    void IdleAt(std::uint32_t ms)
    {
        services.now += ms;
        Idle();
    }

    RCPtr<VX::LGlobalHotKeyManager> application;
    RCPtr<LMainMenu> bar;
    RCPtr<LComboMenu> file;
    RCPtr<LComboMenu> help;
    RCPtr<VX::LControl> field;
};

} // namespace MenuTest
