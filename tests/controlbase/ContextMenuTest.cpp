// Context menus and tool tips: menus read from string tables, their commands bound to the
// receivers of their hot keys, the pop-up menu and the tip made from the test skin, placed in the
// window and gone again when hidden, so that they show a second time; labels and clipped text.

#include "ControlTreeSupport.h"
#include "ViewsTestSupport.h"

#include "framework/controlbase/LLabel.h"
#include "framework/controls/MenuDescriptor.h"
#include "framework/controls/PopupMenu.h"
#include "framework/controls/ToolTip.h"
#include "framework/controls/detail/WindowPlacement.h"
#include "framework/skin/KeyCode.h"

namespace
{

using namespace ViewsTest;
using VX::LControl;
using VX::LMenuDescriptor;
using VX::RCPtr;

// Three skins, picked by index: "Full" is 0, "Wrong" 1, "None" 2. The sizes here are what the
// expected positions rest on: the menu is 80 wide and the tip 60 x 16, so in the 400 x 300 window
// they end up at x 320 and at (340, 284) when pushed into the corner. The label's text area is 80
// pixels wide though the label itself is 100, and its NOT_FOCUSABLE is set to false on purpose, as
// one test checks that this has no effect.
const char* const Skin = R"(<R><Application Name="Product">
<Colorizers><Colorizer Name="Ink" ColorType="SolidFill" Color="0xFF000000"/></Colorizers>
<Parts><Part Name="Ink" Width="4" Height="4" ResizeType="Stretch" ColorizerName="Ink"/></Parts>
<Looks>
  <Look Name="Label">
    <TextProperties TextLeftRel="0" TextLeftAbs="0" TextRightRel="0" TextRightAbs="80" TextHAlign="0"
                    TextTopRel="0" TextTopAbs="0" TextBottomRel="1" TextBottomAbs="0" TextVAlign="0"
                    TextForegroundPart="Ink"/>
  </Look>
  <Look Name="NoText"/>
</Looks>
<LookLists>
  <LookList Name="Label" NumLooks="1"><Look Name="Label" Index="0"/></LookList>
  <LookList Name="NoText" NumLooks="1"><Look Name="NoText" Index="0"/></LookList>
</LookLists>
<Skins>
 <Skin Name="Full">
  <SubControl Class="Test.Control" Name="root" XSizeToControl="Active Window" XSizeRel="1" XSizeAbs="0"
              YSizeToControl="Active Window" YSizeRel="1" YSizeAbs="0">
   <SubControl Class="Test.Control" Name="target" XPositionAbs="10" YPositionAbs="10" XSizeAbs="100" YSizeAbs="20"/>
   <SubControl Class="Test.Control" Name="plain" XPositionAbs="10" YPositionAbs="40" XSizeAbs="100" YSizeAbs="20"/>
   <SubControl Class="Framework.Label" Name="label" XPositionAbs="10" YPositionAbs="70" XSizeAbs="100" YSizeAbs="20">
    <Skin Name="label" LookList="Label"/>
    <CreateParamList><CreateParam ID="NOT_FOCUSABLE">false</CreateParam></CreateParamList>
   </SubControl>
   <SubControl Class="Test.MenuOwner" Name="owner" XPositionAbs="10" YPositionAbs="130" XSizeAbs="100" YSizeAbs="20"/>
   <SubControl Class="Test.Control" Name="bare" XPositionAbs="10" YPositionAbs="100" XSizeAbs="100" YSizeAbs="20">
    <Skin Name="bare" LookList="NoText"/>
   </SubControl>
  </SubControl>
  <SubControl Class="Framework.PopupMenu" Name="contextMenu" XSizeAbs="80" YSizeAbs="60"/>
  <SubControl Class="Framework.ToolTip" Name="toolTip" XSizeAbs="60" YSizeAbs="16"/>
 </Skin>
 <Skin Name="Wrong">
  <SubControl Class="Test.Control" Name="root" XSizeAbs="400" YSizeAbs="300">
   <SubControl Class="Test.Control" Name="target" XSizeAbs="100" YSizeAbs="20"/>
  </SubControl>
  <SubControl Class="Test.Control" Name="contextMenu" XSizeAbs="80" YSizeAbs="60"/>
  <SubControl Class="Framework.PopupMenu" Name="toolTip" XSizeAbs="60" YSizeAbs="16"/>
 </Skin>
 <Skin Name="None">
  <SubControl Class="Test.Control" Name="root" XSizeAbs="400" YSizeAbs="300">
   <SubControl Class="Test.Control" Name="target" XSizeAbs="100" YSizeAbs="20"/>
  </SubControl>
 </Skin>
</Skins></Application></R>)";

// A name reads as group, index, command. A command ending in a dot opens a submenu, whose entries
// carry that name in place of the top level: "CONTEXT_MENU0.00.MENU_SEND." is filled by
// "CONTEXT_MENU0.MENU_SEND.0.NID_SEND_RAM". The bar parts caption from help text. Group 1 stands
// before group 0 so that the order of the result can't come from the order of the table, and
// "plain" has both forms of name to show which one is taken.
const char* const Strings = R"(<Root>
<StringTable ID="Test.Control|target">
  <String ID="TOOLTIP"><Locale LCID="0x0409">Target tip</Locale></String>
  <String ID="CONTEXT_MENU1.00.NID_MENU_HELP"><Locale LCID="0x0409">Help|Open the help</Locale></String>
  <String ID="CONTEXT_MENU0.00.MENU_SEND."><Locale LCID="0x0409">Send | Send it</Locale></String>
  <String ID="CONTEXT_MENU0.01.-"><Locale LCID="0x0409">ignored</Locale></String>
  <String ID="CONTEXT_MENU0.02.NID_MENU_SAVE"><Locale LCID="0x0409">Save|Save it</Locale></String>
  <String ID="CONTEXT_MENU0.03.NID_MENU_PLAIN"><Locale LCID="0x0409">Plain</Locale></String>
  <String ID="CONTEXT_MENU0.MENU_SEND.0.NID_SEND_RAM"><Locale LCID="0x0409">Ram</Locale></String>
  <String ID="CONTEXT_MENU0.MENU_SEND.1.NID_SEND_ONE"><Locale LCID="0x0409">One</Locale></String>
</StringTable>
<StringTable ID="Test.Control|plain">
  <String ID="CONTEXT_MENU.00.NID_A"><Locale LCID="0x0409">A</Locale></String>
  <String ID="CONTEXT_MENU.01.NID_B"><Locale LCID="0x0409">B</Locale></String>
  <String ID="CONTEXT_MENU0.00.NID_IGNORED"><Locale LCID="0x0409">Not read</Locale></String>
</StringTable>
<StringTable ID="Test.Control|owner">
  <String ID="CONTEXT_MENU.00.NID_MENU_SAVE"><Locale LCID="0x0409">Save</Locale></String>
  <String ID="CONTEXT_MENU.01.NID_MENU_PLAIN"><Locale LCID="0x0409">Plain</Locale></String>
  <String ID="CONTEXT_MENU.02.NID_APP_ONLY"><Locale LCID="0x0409">App</Locale></String>
  <String ID="LHK.NID_MENU_PLAIN"><Locale LCID="0x0409">Ctrl+VKEY_P</Locale></String>
</StringTable>
<StringTable ID="Test.Control|label">
  <String ID="LABEL"><Locale LCID="0x0409">Short</Locale></String>
  <String ID="TOOLTIP"><Locale LCID="0x0409">Label tip</Locale></String>
</StringTable>
</Root>)";

// "caption[command]" per item, a submenu in braces, "-" for a separator.
std::string Describe(const LMenuDescriptor& menu)
{
    // An item is itself a menu descriptor, so a submenu is described by the same function. A
    // submenu item without items of its own comes out as its bare caption, with no braces.
    // Enabled, Checked, HelpText and HotKeyText don't appear in the result, so tests that care
    // about them look at the items directly.
    std::string text;
    for (std::uint32_t i = 0; i < menu.GetItemCount(); ++i)
    {
        const RCPtr<VX::LMenuItemDescriptor> item = menu.GetItem(i);
        text += i ? " " : "";
        if (item->Separator)
        {
            text += "-";
            continue;
        }
        text += Utf8(item->Caption);
        if (!item->Command.IsEmpty())
            text += "[" + Utf8(item->Command) + "]";
        if (item->HasSubmenu())
            text += "{" + Describe(*item) + "}";
    }
    return text;
}

// Makes the argument for OnKeyDown from a virtual key code, such as 0x1B for Escape.
VX::RCPtr<VX::LKeyParam> Key(std::uint32_t virtualKey)
{
    return VX::LKeyParam::Create(VX::KeyCode::FromVirtualKey(virtualKey, true, 0, 0), 1);
}

// Answers the state of "NID_MENU_PLAIN": disabled, checked, with its own caption.
class MenuOwner : public ControlTest::RecordingControl
{
public:
    using RecordingControl::RecordingControl;
    // Returning 0 means that the state was filled in and is to be used; 1 leaves the item as the
    // menu has it. The query is noted before the command is compared, so that items left alone
    // show up in the list too.
    std::int32_t QueryCommandState(const VX::ConstRCPtr<VX::LRefCountedObject>& menu, std::int32_t item,
                                   const VX::String& command, VX::MenuItemState* state) override
    {
        asked.push_back(std::to_string(item) + " " + Utf8(command));
        // An EXPECT, because the ASSERT macros return without a value and can't be used in a
        // function that returns one.
        EXPECT_TRUE(dynamic_cast<const LMenuDescriptor*>(menu.Get()));
        if (command != L"NID_MENU_PLAIN")
            return 1;
        state->Enabled = false;
        state->Checked = true;
        state->Caption = W("Plain (not now)");
        return 0;
    }
    // One "index command" entry per query, in the order of the calls, for example "1
    // NID_MENU_PLAIN".
    std::vector<std::string> asked;
};

// Opens no window by itself: SetUp only loads the skins and strings, and each test calls Open once
// it has chosen its skin.
class Menus : public ViewsFixture
{
protected:
    void SetUp() override
    {
        ViewsFixture::SetUp();
        // The skin names "Test.MenuOwner" as a class, so the factory has to know it before Open
        // builds the tree. The base SetUp comes first because m_factory is used here.
        m_factory->RegisterControlCreateFunction(L"Test.MenuOwner", &VX::CreateControlOf<MenuOwner>);
        Load(Skin, Strings);
    }
    void TearDown() override
    {
        // The application's manager is set through a static function and would outlast the test,
        // leaving its hot keys to be found by the next one.
        VX::LGlobalHotKeyManager::SetApplicationManager(nullptr);
        ViewsFixture::TearDown();
    }

    // Reads the menus anew at each call and gives back the one at the index, or null when there
    // are fewer. Index 0 is the lowest numbered group, or the only menu in the one-menu form.
    RCPtr<LMenuDescriptor> MenuOf(const char* path, std::uint32_t index = 0)
    {
        VX::RCPtrArray<VX::LRefCountedObject> menus;
        EXPECT_EQ(Find(path)->LoadContextMenus(menus), S_OK);
        return index < menus.GetCount() ? RCPtr<LMenuDescriptor>(dynamic_cast<LMenuDescriptor*>(menus.GetAt(index).Get()))
                                        : nullptr;
    }
};

TEST_F(Menus, menus_are_read_as_one_menu_or_as_numbered_groups_in_the_order_of_their_names)
{
    Open("root");
    VX::RCPtrArray<VX::LRefCountedObject> menus;
    ASSERT_EQ(Find("target")->LoadContextMenus(menus), S_OK);
    ASSERT_EQ(menus.GetCount(), 2u);
    EXPECT_EQ(Describe(*dynamic_cast<LMenuDescriptor*>(menus.GetAt(0).Get())),
              "Send {Ram[NID_SEND_RAM] One[NID_SEND_ONE]} - Save[NID_MENU_SAVE] Plain[NID_MENU_PLAIN]");
    EXPECT_EQ(Describe(*dynamic_cast<LMenuDescriptor*>(menus.GetAt(1).Get())), "Help[NID_MENU_HELP]");
    // The text is split at the bar and not trimmed: "Send | Send it" gives the caption "Send " and
    // the help " Send it", which is also why a blank stands before the brace above.
    EXPECT_EQ(Utf8(MenuOf("target")->GetItem(0)->HelpText), " Send it");

    // The array still holds the two menus of "target". A count of 1 afterwards shows that loading
    // replaces its content instead of adding to it, and the call on the root shows the same for an
    // empty result.
    ASSERT_EQ(Find("plain")->LoadContextMenus(menus), S_OK);
    ASSERT_EQ(menus.GetCount(), 1u) << "the one-menu form wins over groups";
    EXPECT_EQ(Describe(*dynamic_cast<LMenuDescriptor*>(menus.GetAt(0).Get())), "A[NID_A] B[NID_B]");

    EXPECT_EQ(root->LoadContextMenus(menus), S_OK) << "no string table";
    EXPECT_EQ(menus.GetCount(), 0u);

    VX::StandardControls::SetMenuLoader(nullptr);
    EXPECT_EQ(Find("target")->LoadContextMenus(menus), E_NOTIMPL) << "no reader installed";
    // The menu loader is not part of this test's factory, so taking it away would reach into later
    // tests. Registering the standard controls again puts a reader back.
    VX::RegisterStandardControls(*m_factory);
}

TEST_F(Menus, commands_with_hot_keys_are_bound_and_reach_the_receivers_of_those_keys)
{
    Open("root");
    const RCPtr<LControl> target = Find("target");
    // Both keys are in place before SetContextMenu, since the commands are bound there, and only
    // those that have a hot key. The window's manager and the application's each hold one of the
    // two, so that both routes are covered.
    window->GetHotKeyManager()->AddHotKey(VX::KeyCode::Parse(W("Ctrl+VKEY_S")), W("NID_MENU_SAVE"));
    const RCPtr<VX::LGlobalHotKeyManager> application =
        VX::LGlobalHotKeyManager::Create(VX::ConstRCPtr<VX::LNotificationReceiver>(ear.Get()));
    application->AddHotKey(VX::KeyCode::Parse(W("Ctrl+VKEY_R")), W("NID_SEND_RAM"));
    VX::LGlobalHotKeyManager::SetApplicationManager(application);
    ear->Listen(*window, L"NID_MENU_SAVE");

    const RCPtr<LMenuDescriptor> menu = MenuOf("target");
    ASSERT_EQ(target->SetContextMenu(menu), S_OK);
    EXPECT_EQ(target->GetContextMenu(), menu.Get());
    const auto& handler = target->GetNotificationHandler();
    // The handlers sit on the control itself with a null sender, which is why the notifications
    // below are handed to it with no sender as well.
    EXPECT_TRUE(handler->HasHandler(nullptr, L"NID_MENU_SAVE"));
    EXPECT_TRUE(handler->HasHandler(nullptr, L"NID_SEND_RAM")) << "submenus are walked";
    EXPECT_FALSE(handler->HasHandler(nullptr, L"NID_MENU_PLAIN")) << "no hot key, not bound";

    // A chosen item reaches the control; its command goes to the keys' receivers.
    target->OnNotification(nullptr, VX::LNotification::Create(L"NID_MENU_SAVE"));
    EXPECT_EQ(ear->Take(), "") << "the window queues it";
    window->ProcessQueues(false);
    EXPECT_EQ(ear->Take(), "window:NID_MENU_SAVE");
    // No ProcessQueues is needed here: the application's manager was created with the ear as its
    // receiver and passes the command straight on, while the window's route goes through its
    // queue.
    target->OnNotification(nullptr, VX::LNotification::Create(L"NID_SEND_RAM"));
    EXPECT_EQ(ear->Take(), "-:NID_SEND_RAM") << "the application's receiver, no sender";
    target->OnNotification(nullptr, VX::LNotification::Create(L"NID_MENU_PLAIN"));
    window->ProcessQueues(false);
    EXPECT_EQ(ear->Take(), "");

    // Set again: unbound and bound again; cleared: unbound.
    ASSERT_EQ(target->SetContextMenu(menu), S_OK);
    EXPECT_TRUE(handler->HasHandler(nullptr, L"NID_MENU_SAVE"));
    // The reference to the handler was taken before the menu was cleared and is still good for
    // asking; only the bindings have gone, including the one that came from the submenu.
    ASSERT_EQ(target->SetContextMenu(nullptr), S_OK);
    EXPECT_FALSE(handler->HasHandler(nullptr, L"NID_MENU_SAVE"));
    EXPECT_FALSE(handler->HasHandler(nullptr, L"NID_SEND_RAM"));
}

TEST_F(Menus, a_context_menu_opens_at_the_pointer_inside_the_window_and_shows_again_after_it_went)
{
    Open("root");
    const RCPtr<LControl> target = Find("target");
    const RCPtr<LMenuDescriptor> menu = MenuOf("target");
    // The key has to be known before the menu is set on the next line, or "Save" would have no
    // binding to carry it to the window at the end of this test.
    window->GetHotKeyManager()->AddHotKey(VX::KeyCode::Parse(W("Ctrl+VKEY_S")), W("NID_MENU_SAVE"));
    target->SetContextMenu(menu);
    ear->Listen(*window, L"NID_MENU_SAVE");

    // Close to the lower right corner, so that the menu fits neither to the right nor below: 390 +
    // 80 is past 400, and the left edge becomes 400 - 80 = 320.
    osWindow.pointer = VX::Point(390, 290);
    ASSERT_EQ(target->ShowContextMenu(menu), S_OK);
    const RCPtr<VX::LPopupMenu> first = Find<VX::LPopupMenu>("target/contextMenu");
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->IsEffectivelyVisible(true));
    const VX::RectT<double> placed = first->GetRootRect();
    EXPECT_EQ(placed.x, 320.0) << "moved left to end at the window's edge";
    // The height is asked of the pop-up and not taken from the skin's 60. The check after the next
    // makes sure that the menu really had to move up, which it does when it is higher than 10
    // pixels.
    EXPECT_EQ(placed.y, 300.0 - first->GetSize().y) << "moved up to end at the bottom";
    EXPECT_LT(placed.y, 290.0);
    EXPECT_EQ(window->GetFocusControl().Get(), first.Get());
    ASSERT_TRUE(first->GetMenuDescriptor());
    // Because each pop-up works on a copy, the one descriptor can be shown three times in this
    // test and comes out the same each time.
    EXPECT_NE(first->GetMenuDescriptor().Get(), menu.Get()) << "the pop-up shows its own copy";
    EXPECT_EQ(Describe(*first->GetMenuDescriptor()), Describe(*menu));

    // Escape: hidden and on its way out, still a child until the idle pass.
    EXPECT_EQ(first->OnKeyDown(Key(0x1B)), 0);
    // Hiding and leaving the parent are two steps. Code that looks for the child by name in
    // between still finds the hidden one, so showing a menu has to deal with a leftover.
    EXPECT_FALSE(first->IsEffectivelyVisible(false));
    EXPECT_EQ(first->GetParent().Get(), target.Get());

    // Shown again at once: the old one makes room.
    osWindow.pointer = VX::Point(30, 40);
    ASSERT_EQ(target->ShowContextMenu(menu), S_OK);
    const RCPtr<VX::LPopupMenu> second = Find<VX::LPopupMenu>("target/contextMenu");
    ASSERT_TRUE(second);
    EXPECT_NE(second.Get(), first.Get());
    // No idle pass has run since Escape, so it was the second ShowContextMenu that took the first
    // pop-up out of its parent. Without that, the name "contextMenu" would lead to the old one.
    EXPECT_FALSE(first->GetParent());
    EXPECT_EQ(second->GetRootRect().x, 30.0);
    EXPECT_EQ(second->GetRootRect().y, 40.0);
    EXPECT_TRUE(second->IsEffectivelyVisible(true));

    // Choosing "Save" hands its command to the owner, whose binding sends it to the window.
    EXPECT_EQ(second->ActivateItem(1), E_INVALIDARG) << "a separator";
    // The items are 0 "Send " with its submenu, 1 the separator, 2 "Save" and 3 "Plain". Opening a
    // submenu returns 1 and leaves the pop-up open, so that item 2 can still be chosen after it.
    EXPECT_EQ(second->ActivateItem(0), 1) << "a submenu opens, nothing is sent";
    EXPECT_EQ(second->ActivateItem(2), S_OK);
    EXPECT_FALSE(second->IsEffectivelyVisible(false));
    // With true the call runs the idle pass too. That one call delivers the queued command to the
    // ear and removes the closed pop-up.
    window->ProcessQueues(true);
    EXPECT_EQ(ear->Take(), "window:NID_MENU_SAVE");
    EXPECT_FALSE(Find("target/contextMenu")) << "gone at the idle pass";

    // Focus moving elsewhere dismisses a third one.
    ASSERT_EQ(target->ShowContextMenu(menu), S_OK);
    const RCPtr<VX::LPopupMenu> third = Find<VX::LPopupMenu>("target/contextMenu");
    ASSERT_TRUE(third);
    Find("plain")->SetFocus(true);
    // Losing the focus only marks the menu as closing; as with Escape, it leaves its parent in the
    // idle pass that follows.
    EXPECT_TRUE(third->IsClosing());
    window->ProcessQueues(true);
    EXPECT_FALSE(Find("target/contextMenu"));
}

TEST_F(Menus, a_right_click_shows_the_context_menu_of_a_control_that_has_one)
{
    Open("root");
    const RCPtr<LControl> target = Find("target");
    const RCPtr<LControl> plain = Find("plain");
    // Only "target" is given its menu. "plain" has menu texts in the string table as well, but a
    // right click goes by the menu that was set and does not read the table.
    target->SetContextMenu(MenuOf("target"));
    ear->Listen(*target, L"NID_RIGHT_CLICK");
    ear->Listen(*plain, L"NID_RIGHT_CLICK");
    const auto click = VX::LMouseButtonParam::Create(VX::LMouseButtonParam::Right, VX::Point(5, 5), 0, 0, 0, 0);

    EXPECT_EQ(plain->Click(click), S_OK);
    EXPECT_EQ(ear->Take(), "plain:NID_RIGHT_CLICK");
    EXPECT_EQ(plain->GetChildren().GetCount(), 0u) << "no menu, nothing beyond the notification";

    osWindow.pointer = VX::Point(15, 15);
    EXPECT_EQ(target->Click(click), S_OK);
    // The notification goes out in both cases; the menu comes in addition to it and not in its
    // place.
    EXPECT_EQ(ear->Take(), "target:NID_RIGHT_CLICK");
    const RCPtr<VX::LPopupMenu> popup = Find<VX::LPopupMenu>("target/contextMenu");
    ASSERT_TRUE(popup);
    EXPECT_TRUE(popup->IsEffectivelyVisible(true));
    // Here the pointer's place is used unchanged, as 15 + 80 ends well inside the window.
    EXPECT_EQ(popup->GetRootRect().x, 15.0);
}

TEST_F(Menus, a_shown_menu_asks_its_owner_for_item_states_and_shows_the_keys_of_its_commands)
{
    Open("root");
    const RCPtr<MenuOwner> owner = Find<MenuOwner>("owner");
    ASSERT_TRUE(owner);
    // Each of the three commands has its key in a different place: "Save" in the window's manager,
    // "App" in the application's, and "Plain" in the owner's own string table, as
    // "LHK.NID_MENU_PLAIN". The checks on HotKeyText below show that all three places are
    // searched.
    window->GetHotKeyManager()->AddHotKey(VX::KeyCode::Parse(W("Ctrl+VKEY_S")), W("NID_MENU_SAVE"));
    const RCPtr<VX::LGlobalHotKeyManager> application =
        VX::LGlobalHotKeyManager::Create(VX::ConstRCPtr<VX::LNotificationReceiver>(ear.Get()));
    application->AddHotKey(VX::KeyCode::Parse(W("Alt+VKEY_A")), W("NID_APP_ONLY"));
    VX::LGlobalHotKeyManager::SetApplicationManager(application);

    const RCPtr<LMenuDescriptor> menu = MenuOf("owner");
    ASSERT_EQ(owner->ShowContextMenu(menu), S_OK);
    const RCPtr<VX::LPopupMenu> popup = Find<VX::LPopupMenu>("owner/contextMenu");
    ASSERT_TRUE(popup);
    // The owner is asked while the menu is being shown, before ShowContextMenu returns, so its
    // answers are already in the pop-up's copy when that is examined.
    EXPECT_EQ(owner->asked, (std::vector<std::string>{"2 NID_APP_ONLY", "1 NID_MENU_PLAIN", "0 NID_MENU_SAVE"}))
        << "every leaf, last to first";
    const RCPtr<LMenuDescriptor> shown = popup->GetMenuDescriptor();
    EXPECT_FALSE(shown->GetItem(1)->Enabled);
    EXPECT_TRUE(shown->GetItem(1)->Checked);
    EXPECT_EQ(Utf8(shown->GetItem(1)->Caption), "Plain (not now)");
    EXPECT_TRUE(menu->GetItem(1)->Enabled) << "the control's own menu is left as it was";
    EXPECT_EQ(popup->ActivateItem(1), E_INVALIDARG) << "a disabled item";

    const auto display = [](const char* key) { return Utf8(VX::KeyCode::ToDisplayString(VX::KeyCode::Parse(W(key)))); };
    // If the two keys were displayed alike, or both as empty text, the comparisons below would
    // hold without showing anything, so the test stops here in that case.
    ASSERT_NE(display("Ctrl+VKEY_S"), display("Ctrl+VKEY_P"));
    EXPECT_EQ(Utf8(shown->GetItem(0)->HotKeyText), display("Ctrl+VKEY_S")) << "the window's key";
    EXPECT_EQ(Utf8(shown->GetItem(1)->HotKeyText), display("Ctrl+VKEY_P")) << "the owner's own key";
    EXPECT_EQ(Utf8(shown->GetItem(2)->HotKeyText), display("Alt+VKEY_A")) << "the application's key";
    EXPECT_TRUE(menu->GetItem(0)->HotKeyText.IsEmpty());

    VX::MenuItemState same;
    // Fetches the state that item 0 already has. Applying it again returns 1 for no change, and
    // index 3 is refused because the menu ends at 2.
    shown->GetItemInfo(0, same);
    EXPECT_EQ(popup->ApplyItemState(0, same), 1);
    EXPECT_EQ(popup->ApplyItemState(3, same), E_INVALIDARG);
}

TEST_F(Menus, a_skin_without_a_pop_up_menu_shows_nothing_and_leaves_nothing_behind)
{
    // The skin is chosen before Open, so the root and "target" come from "Wrong". There the two
    // names exist but belong to other classes, which differs from a name that is absent. The tip
    // has a text in the string table, so an empty text is not the reason for its absence.
    m_factory->SetCurrentSkinIndex(1);
    Open("root");
    const RCPtr<LControl> target = Find("target");
    const RCPtr<LMenuDescriptor> menu = LMenuDescriptor::Create();
    menu->InsertItem(0, W("Item"), W("NID_X"), true, false);
    EXPECT_EQ(target->ShowContextMenu(menu), S_OK) << "\"contextMenu\" is not a pop-up menu here";
    EXPECT_EQ(target->ShowToolTip(true), S_OK) << "\"toolTip\" is not a tip here";
    // A control that was made and then rejected could stay a child until the idle pass, so the
    // children are counted only after one has run.
    window->ProcessQueues(true);
    EXPECT_EQ(target->GetChildren().GetCount(), 0u);

    // The tree stays open while the skin changes: the menu and the tip are looked up in the
    // current skin at the moment they are to be shown, not in the one "target" was made from.
    m_factory->SetCurrentSkinIndex(2);
    EXPECT_EQ(target->ShowContextMenu(menu), S_OK) << "no \"contextMenu\" at all";
    EXPECT_EQ(target->ShowToolTip(true), S_OK);
    EXPECT_EQ(target->GetChildren().GetCount(), 0u);
}

TEST_F(Menus, a_tip_waits_shows_under_the_pointer_goes_after_its_time_and_shows_again)
{
    Open("root");
    const RCPtr<LControl> target = Find("target");
    osWindow.pointer = VX::Point(50, 20);
    // The time of the last hiding is shared by all tips and decides whether the next one has to
    // wait, so a value left by an earlier test must not count here.
    VX::LToolTip::SetLastHideTime(0);

    ASSERT_EQ(target->ShowToolTip(true), S_OK);
    RCPtr<VX::LToolTip> tip = Find<VX::LToolTip>("target/toolTip");
    ASSERT_TRUE(tip);
    EXPECT_EQ(Utf8(tip->GetText()), "Target tip");
    EXPECT_EQ(tip->GetState(), VX::LToolTip::Waiting);
    EXPECT_FALSE(tip->IsEffectivelyVisible(false));

    // Time moves only when the test moves it, and the tip acts on it only in the idle pass. Each
    // limit is therefore tried exactly and then 1 ms past it: 500 still waits and 501 shows, and
    // below 5000 still shows and 5001 hides.
    services.now += 500;
    Idle();
    EXPECT_EQ(tip->GetState(), VX::LToolTip::Waiting) << "not more than 500 ms yet";
    services.now += 1;
    Idle();
    EXPECT_EQ(tip->GetState(), VX::LToolTip::Shown);
    EXPECT_TRUE(tip->IsEffectivelyVisible(true));
    EXPECT_EQ(tip->GetRootRect().x, 50.0);
    EXPECT_EQ(tip->GetRootRect().y, 40.0) << "20 pixels below the pointer";

    services.now += 5000;
    Idle();
    EXPECT_EQ(tip->GetState(), VX::LToolTip::Shown);
    services.now += 1;
    Idle();
    EXPECT_EQ(tip->GetState(), VX::LToolTip::Hidden);
    EXPECT_FALSE(tip->IsEffectivelyVisible(false));
    // The pass above only hid the tip; it takes a second one for it to leave its parent.
    Idle();
    EXPECT_FALSE(Find("target/toolTip")) << "it left its control";
    EXPECT_EQ(VX::LToolTip::GetLastHideTime(), services.now);

    // Within 50 ms of the last one it comes at once, near the corner moved into the window.
    services.now += 10;
    // The tip would start at (395, 315) and is moved back to 400 - 60 = 340 and 300 - 16 = 284.
    // That lies above the pointer's y, so the distance of 20 pixels gives way to staying inside
    // the window.
    osWindow.pointer = VX::Point(395, 295);
    ASSERT_EQ(target->ShowToolTip(true), S_OK);
    tip = Find<VX::LToolTip>("target/toolTip");
    ASSERT_TRUE(tip);
    EXPECT_EQ(tip->GetState(), VX::LToolTip::Shown);
    EXPECT_EQ(tip->GetRootRect().x, 340.0);
    EXPECT_EQ(tip->GetRootRect().y, 284.0);

    // Shown once more while up: one idle request all the same, given back when it hides.
    ASSERT_EQ(tip->Show(), S_OK);
    // Showing must not add a second idle request, because hiding brings the count back to 0 and a
    // request left over would outlive the tip.
    EXPECT_EQ(tip->GetIdleRequests(), 1);

    // Hidden on request, and shown again while the first is still queued.
    ASSERT_EQ(target->ShowToolTip(false), S_OK);
    EXPECT_FALSE(tip->IsEffectivelyVisible(false));
    EXPECT_EQ(tip->GetIdleRequests(), 0);
    // 100 ms is past the 50 ms within which a new tip skips its wait. As no idle pass runs in
    // between, the old tip is still a child and has to make room for the new one.
    services.now += 100;
    ASSERT_EQ(target->ShowToolTip(true), S_OK);
    const RCPtr<VX::LToolTip> again = Find<VX::LToolTip>("target/toolTip");
    ASSERT_TRUE(again);
    EXPECT_NE(again.Get(), tip.Get());
    EXPECT_EQ(again->GetState(), VX::LToolTip::Waiting) << "the last one closed 100 ms ago";
    // A tip hidden while waiting was never on screen: the next waits too.
    ASSERT_EQ(target->ShowToolTip(false), S_OK);
    // The clock has not moved since. Had hiding the waiting tip counted as a last hiding, 0 ms
    // would have passed and this one would be shown at once.
    ASSERT_EQ(target->ShowToolTip(true), S_OK);
    EXPECT_EQ(Find<VX::LToolTip>("target/toolTip")->GetState(), VX::LToolTip::Waiting);
    target->ShowToolTip(false);

    ASSERT_EQ(Find("plain")->ShowToolTip(true), S_OK);
    EXPECT_EQ(Find("plain")->GetChildren().GetCount(), 0u) << "no text, no tip";
}

TEST_F(Menus, a_floating_control_is_placed_at_a_point_moved_into_the_window)
{
    Open("root");
    const RCPtr<LControl> target = Find("target"); // at (10,10) in the 400 x 300 window
    // With an offset and a scroll in the parent, a point in the window and a position in "target"
    // are different numbers: x 50 in the window is 40 in "target". An implementation that mixed
    // them up would fail the first case.
    target->SetScrollOffset({0.0, 6.0});
    const auto placed =
        ControlTest::Place(target.Get(), "placed", {.x = 33, .y = 44, .width = 80, .height = 40, .clip = false});
    // A relative share that was kept would be added to the point and shift the control away from
    // it.
    placed->GetLayout()->Position[0].Relative = 0.5f; // goes: the point alone places it

    struct Case
    {
        VX::PointT<double> at;
        VX::PointT<double> size;
        double x;
        double y;
        const char* why;
    };
    // The point is first moved left and up by what sticks out, then held at 0. The order shows in
    // the last case: 400 - 500 gives -100, which is raised to 0, so an oversized control keeps its
    // left edge in view.
    const Case cases[] = {
        {{50, 60}, {80, 40}, 50, 60, "where asked, through the parent's offset and scroll"},
        {{390, 290}, {80, 40}, 320, 260, "moved left and up to end at the window's edges"},
        {{-5, -3}, {80, 40}, 0, 0, "never past the left or top edge"},
        {{100, 100}, {500, 40}, 0, 100, "wider than the window: at its left edge"},
    };
    for (const Case& c : cases)
    {
        // The size passed in serves only to work out the place. The last case passes 500 x 40 and
        // the control still measures 80 x 40 afterwards. The control is not put back between
        // cases, so each one also starts from the result of the one before.
        EXPECT_EQ(VX::detail::PlaceInWindow(*placed, c.at, c.size), S_OK) << c.why;
        EXPECT_EQ(placed->GetRootRect().x, c.x) << c.why;
        EXPECT_EQ(placed->GetRootRect().y, c.y) << c.why;
        EXPECT_EQ(placed->GetSize(), VX::PointT<double>(80.0, 40.0)) << c.why << ": the size rule stays";
    }

    // Without a parent, or without a window above it, nothing moves.
    const auto loose = ControlTest::Place(nullptr, "loose", {5, 6, 20, 20});
    // "loose" has no parent at all, while "inner" has one but no window further up. Both must fail
    // before anything is written, which the unchanged positions at the end confirm.
    const auto inner = ControlTest::Place(loose.Get(), "inner", {7, 8, 10, 10});
    EXPECT_EQ(VX::detail::PlaceInWindow(*loose, {50, 60}, {20, 20}), E_FAIL);
    EXPECT_EQ(VX::detail::PlaceInWindow(*inner, {50, 60}, {10, 10}), E_FAIL);
    EXPECT_EQ(loose->GetPosition(), VX::PointT<double>(5.0, 6.0));
    EXPECT_EQ(inner->GetPosition(), VX::PointT<double>(7.0, 8.0));
}

TEST_F(Menus, a_label_offers_its_own_text_while_it_is_clipped_and_never_takes_focus)
{
    Open("root");
    const RCPtr<VX::LLabel> label = Find<VX::LLabel>("label");
    ASSERT_TRUE(label);
    EXPECT_TRUE(label->IsNotFocusable()) << "whatever NOT_FOCUSABLE said";
    EXPECT_FALSE(label->CanTakeFocus());
    VX::String tip;
    label->GetToolTipText(tip);
    // Text is 8 pixels per character here: "Short" takes 40, "Exactly ten" with its 11 characters
    // 88, and "Ten chars!" 80. Only text wider than the 80 pixels of the text area counts as
    // clipped.
    EXPECT_FALSE(label->IsTextClipped()) << "40 pixels of text in an 80-pixel text area";
    EXPECT_EQ(Utf8(tip), "Label tip");

    label->SetText(W("Exactly ten"));
    EXPECT_TRUE(label->IsTextClipped()) << "88 pixels";
    // The same call now answers differently: while the text is clipped, the label's own text takes
    // the place of the TOOLTIP string.
    label->GetToolTipText(tip);
    EXPECT_EQ(Utf8(tip), "Exactly ten");
    label->SetText(W("Ten chars!"));
    EXPECT_FALSE(label->IsTextClipped()) << "80 pixels fit exactly";

    // A look without a text layout clips any text; a control without looks never.
    const RCPtr<LControl> bare = Find("bare");
    // Without text there is nothing to clip, so the missing text layout matters only once a text
    // is set.
    EXPECT_FALSE(bare->IsTextClipped());
    bare->SetText(W("x"));
    EXPECT_TRUE(bare->IsTextClipped());
    EXPECT_FALSE(Find("plain")->IsTextClipped());
}

// ---- the menu text format

struct LoadCase
{
    // Names the case in the output when it fails.
    const char* what;
    // Pairs of name and text as LoadItems takes them, without the "CONTEXT_MENU" prefix that the
    // string tables have.
    std::vector<std::pair<const char*, const char*>> entries;
    // The menu in the notation of Describe.
    const char* expected;
};

TEST(MenuDescriptorText, items_are_taken_in_index_order_and_malformed_names_are_dropped)
{
    // Reading takes index 0, 1, 2 and so on and stops at the first gap, so with 0, 1, 3, 4 both D
    // and E are lost. A dropped item still uses up its index: after "0.MISSING." the item at 1 is
    // read. A submenu with no entries at all is dropped, but one whose entries merely fail to
    // start at 0 stays as an empty item. A submenu already open further up is not opened again,
    // and its neighbours remain. 4294967296 is 2^32 and would become 0 if it were cut to 32 bits.
    const LoadCase cases[] = {
        {"indexes 0, 1, 3", {{"0.NID_A", "A"}, {"1.NID_B", "B"}, {"3.NID_D", "D"}, {"4.NID_E", "E"}}, "A[NID_A] B[NID_B]"},
        {"one index twice", {{"0.NID_A", "A"}, {"0.NID_Z", "Z"}}, "A[NID_A]"},
        {"one part, empty first part", {{"NID_X", "X"}, {".0.NID_Y", "Y"}, {"0.NID_A", "A"}}, "A[NID_A]"},
        {"two bars", {{"0.NID_A", "A|help|more"}}, "A[NID_A]"},
        {"separator", {{"0.-", "Not shown"}}, "-"},
        {"submenu without entries", {{"0.MISSING.", "M"}, {"1.NID_A", "A"}}, "A[NID_A]"},
        {"submenu whose entries were dropped", {{"0.SUB.", "S"}, {"SUB.1.NID_X", "X"}}, "S"},
        {"nested submenus", {{"0.OUTER.", "O"}, {"INNER.0.NID_I", "I"}, {"OUTER.0.INNER.", "In"}, {"OUTER.1.NID_O", "Leaf"}},
         "O{In{I[NID_I]} Leaf[NID_O]}"},
        {"a submenu naming itself", {{"0.LOOP.", "L"}, {"LOOP.0.LOOP.", "Again"}, {"LOOP.1.NID_X", "X"}}, "L{X[NID_X]}"},
        {"leading digits", {{"00x.NID_A", "A"}, {"1.NID_B", "B"}}, "A[NID_A] B[NID_B]"},
        {"negative submenu index", {{"0.SUB.", "S"}, {"SUB.-1.NID_X", "X"}, {"SUB.0.NID_Y", "Y"}}, "S{Y[NID_Y]}"},
        {"index past 32 bits", {{"0.SUB.", "S"}, {"SUB.4294967296.NID_X", "X"}}, "S"},
        {"two submenus naming each other",
         {{"0.A.", "A"}, {"A.0.B.", "B"}, {"A.1.NID_A", "a"}, {"B.0.A.", "back"}, {"B.1.NID_B", "b"}},
         "A{B{b[NID_B]} a[NID_A]}"},
    };
    for (const LoadCase& c : cases)
    {
        VX::StringPairArray pairs;
        for (const auto& [name, value] : c.entries)
            pairs.Add({W(name), W(value)});
        const RCPtr<LMenuDescriptor> menu = LMenuDescriptor::LoadItems(pairs);
        ASSERT_TRUE(menu) << c.what;
        EXPECT_EQ(Describe(*menu), c.expected) << c.what;
    }

    // Describe leaves out the help text, so the case with two bars is looked at once more: the
    // split is at the first bar, and the second belongs to the help.
    VX::StringPairArray pairs;
    pairs.Add({W("0.NID_A"), W("A|help|more")});
    EXPECT_EQ(Utf8(LMenuDescriptor::LoadItems(pairs)->GetItem(0)->HelpText), "help|more");
}

std::uint32_t CountItems(const LMenuDescriptor& menu)
{
    // Counts the items of all levels: those of this menu first, then what each of them holds.
    // Leaves and separators add nothing further.
    std::uint32_t count = menu.GetItemCount();
    for (std::uint32_t i = 0; i < menu.GetItemCount(); ++i)
        count += CountItems(*menu.GetItem(i));
    return count;
}

TEST(MenuDescriptorText, submenus_opened_twice_at_every_level_stop_at_a_bounded_size)
{
    // K0 opens K1 twice, K1 opens K2 twice, ...: 2^25 items if nothing stopped it.
    VX::StringPairArray pairs;
    pairs.Add({W("0.K0."), W("top")});
    std::vector<std::pair<std::string, std::string>> entries;
    for (int level = 0; level < 25; ++level)
    {
        const std::string key = "K" + std::to_string(level);
        const std::string next = "K" + std::to_string(level + 1) + ".";
        entries.push_back({key + ".0." + next, "a"});
        entries.push_back({key + ".1." + next, "b"});
    }
    // Gives the last level an entry. A submenu with none would be dropped, and the whole chain
    // might then shrink for that reason instead of meeting the limit.
    entries.push_back({"K25.0.NID_LEAF", "leaf"});
    // Sorted by name, the two entries of each level stand next to each other.
    std::sort(entries.begin(), entries.end());
    for (const auto& [name, value] : entries)
        pairs.Add({W(name), W(value)});
    const RCPtr<LMenuDescriptor> menu = LMenuDescriptor::LoadItems(pairs);
    ASSERT_TRUE(menu);
    const std::uint32_t count = CountItems(*menu);
    // The lower bound matters as much as the upper one: a reader that refused any repeated submenu
    // would also stay small. Opening the same submenu twice side by side is allowed, and only the
    // total is limited.
    EXPECT_GT(count, 1000u);
    EXPECT_LE(count, 65536u);
}

TEST(MenuDescriptorText, item_states_clones_and_insertion_limits)
{
    const RCPtr<LMenuDescriptor> menu = LMenuDescriptor::Create();
    VX::MenuItemState state;
    // Both flags are set first so that the failing call can be seen to clear them; a caller that
    // ignores the error then finds a disabled, unchecked item and not old values.
    state.Enabled = state.Checked = true;
    EXPECT_EQ(menu->GetItemInfo(0, state), E_INVALIDARG);
    EXPECT_FALSE(state.Enabled);
    EXPECT_FALSE(state.Checked);
    // An index may be at most the current count, which appends. In the empty menu 0 is accepted
    // and 1 is not.
    EXPECT_EQ(menu->InsertItem(1, W("Past"), W("NID_P"), true, false), E_INVALIDARG);
    ASSERT_EQ(menu->InsertItem(0, W("B"), W("NID_B"), true, true), S_OK);
    // Inserting moves later items up: B goes in at 0, A pushes it to 1, and the separator at 1
    // pushes it to 2, where its state is read below.
    ASSERT_EQ(menu->InsertItem(0, W("A"), W("NID_A"), false, false), S_OK);
    ASSERT_EQ(menu->InsertSeparator(1), S_OK);
    EXPECT_EQ(Describe(*menu), "A[NID_A] - B[NID_B]");
    ASSERT_EQ(menu->GetItemInfo(2, state), S_OK);
    EXPECT_TRUE(state.Enabled);
    EXPECT_TRUE(state.Checked);
    EXPECT_EQ(Utf8(state.Caption), "B");
    EXPECT_FALSE(menu->GetItem(3));

    const RCPtr<LMenuDescriptor> copy = menu->Clone();
    copy->GetItem(0)->Enabled = true;
    EXPECT_FALSE(menu->GetItem(0)->Enabled) << "the copy shares nothing";
    // Still equal although the copy's first item was just enabled, since Describe does not show
    // that flag.
    EXPECT_EQ(Describe(*copy), Describe(*menu));
    menu->Clear();
    EXPECT_EQ(menu->GetItemCount(), 0u);
    // Clearing the original leaves the copy with its three items, so the copy holds items of its
    // own and not references to the first menu's.
    EXPECT_EQ(copy->GetItemCount(), 3u);
}

} // namespace
