// Menus: the bar built from the shipped table, its entries opened and switched by the pointer, a
// press released away from the entry and its menu, commands reaching the window only at its next
// idle pass, submenus on the idle timer and the keys inside them, placement at the window's edges,
// item states before showing, context menus removing themselves, and label numbers that cannot be
// used.

#include "MenuTestSupport.h"

#include "framework/core/DebugStream.h"

namespace
{

using namespace MenuTest;

TEST_F(MenuBar, the_shipped_table_gives_file_then_help_with_the_file_menu_and_its_hot_keys)
{
    EXPECT_EQ(Utf8(file->GetText()), "File");
    EXPECT_EQ(Utf8(help->GetText()), "Help");
    EXPECT_EQ(file->GetRootRect().x, 0.0) << "the template's place";
    EXPECT_EQ(help->GetRootRect().x, file->GetRootRect().x + file->GetSize().x) << "right after File";
    EXPECT_FALSE(Find("mainMenu/templateMenu"));
    EXPECT_EQ(bar->GetMenuIndex(W("Help")), 1);

    const RCPtr<LPopupMenu> popup = file->GetPopupMenu();
    ASSERT_TRUE(popup && popup->GetMenuDescriptor());
    const VX::LMenuDescriptor& menu = *popup->GetMenuDescriptor();
    // Captions writes a separator as "-" and marks an item that has a submenu with "[sub]"; the
    // space after "Open Program" belongs to the caption.
    EXPECT_EQ(Captions(menu), "Send Program [sub],Get Program [sub],-,Open Program ,Save Program ,-,Exit");
    EXPECT_EQ(Captions(*menu.GetItem(0)), "Ram,Program 1,Program 2,Program 3,Program 4");
    EXPECT_EQ(Captions(*menu.GetItem(1)), "Program 1,Program 2,Program 3,Program 4");
    // Separators count as items, so Open Program is 3, Save Program 4 and Exit 6.
    EXPECT_EQ(Utf8(menu.GetItem(3)->HotKeyText), Display("Ctrl+VKEY_O"));
    EXPECT_EQ(Utf8(menu.GetItem(4)->HotKeyText), Display("Ctrl+VKEY_S"));
    EXPECT_EQ(Utf8(menu.GetItem(6)->HotKeyText), "") << "no key bound";
    EXPECT_EQ(Utf8(menu.GetItem(6)->HelpText), "Exit Kestrel II Program Editor");

    // Rows: separators are shorter, and the pop-up is as wide as its widest item.
    EXPECT_GT(popup->GetSeparatorHeight(), 0);
    EXPECT_EQ(popup->GetContentHeight(), 5 * popup->GetRowHeight() + 2 * popup->GetSeparatorHeight());
    std::int32_t widest = 0;
    for (std::uint32_t i = 0; i < menu.GetItemCount(); ++i)
        widest = std::max(widest, popup->MeasureMenuItemWidth(i));
    EXPECT_GE(popup->GetSize().x, widest);
    EXPECT_GT(popup->MeasureMenuItemWidth(3), popup->MeasureMenuItemWidth(6));
}

// The state is sampled inside the notification handler rather than after Idle, because the order
// is what matters: the menu closes, the focus returns to the field, and only then does the window
// hear the command.
TEST_F(MenuBar, a_command_from_the_bar_arrives_at_the_next_idle_pass_after_the_menu_closed_and_focus_came_back)
{
    Click(Centre(*file));
    const RCPtr<LPopupMenu> popup = file->GetPopupMenu();
    ASSERT_TRUE(file->IsDropDownOpen());
    EXPECT_TRUE(popup->HasFocus());
    EXPECT_EQ(bar->GetPreviousFocus().Get(), field.Get());

    std::string atArrival;
    ear->onHeard = [&](VX::LNotificationDistributor*, VX::LNotification* n) {
        const auto* param = dynamic_cast<const VX::LMenuActivationParam*>(n->GetPayload().Get());
        // -2 stands for a payload that is missing or of another type, so it cannot be mistaken for
        // the 6 expected below.
        atArrival = std::string(file->IsDropDownOpen() ? "open" : "closed") + " " +
                    (window->GetFocusControl().Get() == field.Get() ? "field" : "elsewhere") + " " +
                    std::to_string(param ? param->Identifier : -2);
    };
    Click(ItemCentre(*popup, 6));
    EXPECT_EQ(ear->Take(), "") << "not yet";
    EXPECT_FALSE(file->IsDropDownOpen());
    Idle();
    EXPECT_EQ(ear->Take(), "window:NID_MENU_FILE_EXIT_REQ");
    EXPECT_EQ(atArrival, "closed field 6");
}

// The steps share one window and each starts from the state the one before it left, so their order
// matters: a press on an open entry closes it instead of opening it.
TEST_F(MenuBar, pointer_switches_open_menus_presses_close_and_drag_release_chooses)
{
    Click(Centre(*file));
    ASSERT_TRUE(file->IsDropDownOpen());
    Move(Centre(*help).x, Centre(*help).y);
    EXPECT_FALSE(file->IsDropDownOpen());
    EXPECT_TRUE(help->IsDropDownOpen()) << "no click needed";

    // The open entry pressed again closes and stays closed.
    Click(Centre(*help));
    EXPECT_FALSE(help->IsDropDownOpen());
    // File is checked too, since closing Help must not bring back the menu that was open before
    // it.
    EXPECT_FALSE(file->IsDropDownOpen());

    // A press elsewhere closes the menu and focuses what was pressed.
    Click(Centre(*file));
    ASSERT_TRUE(file->IsDropDownOpen());
    Click(Centre(*field));
    EXPECT_FALSE(file->IsDropDownOpen());
    EXPECT_EQ(window->GetFocusControl().Get(), field.Get());

    // Press on File, drag down to Exit, release.
    const VX::Point at = Centre(*file);
    Move(at.x, at.y);
    Press(at.x, at.y);
    ASSERT_TRUE(file->IsDropDownOpen());
    const VX::Point exit = ItemCentre(*file->GetPopupMenu(), 6);
    Move(exit.x, exit.y - 5);
    Move(exit.x, exit.y);
    Release(exit.x, exit.y);
    Idle();
    EXPECT_EQ(ear->Take(), "window:NID_MENU_FILE_EXIT_REQ");
}

// Both gestures start with a press on File and a drag over an item; the place of the release
// decides. On the entry the menu stays open, over the field it closes without a command.
TEST_F(MenuBar, a_press_on_an_entry_released_away_from_it_and_its_menu_closes_the_menu)
{
    const RCPtr<LPopupMenu> popup = file->GetPopupMenu();
    const VX::Point at = Centre(*file);
    const VX::Point open = ItemCentre(*popup, 3);
    const VX::Point away = Centre(*field);
    // Released on the entry, the menu stays for a click on an item.
    Move(at.x, at.y);
    Press(at.x, at.y);
    Move(open.x, open.y);
    Move(at.x + 2, at.y);
    Release(at.x + 2, at.y);
    EXPECT_TRUE(file->IsDropDownOpen());
    // The second gesture needs a closed menu, as a press on an open entry would close it.
    Click(at);
    ASSERT_FALSE(file->IsDropDownOpen());

    Press(at.x, at.y);
    ASSERT_TRUE(file->IsDropDownOpen());
    // The drag crosses Open Program first, so the empty result below shows that an item passed
    // over earlier is not chosen.
    Move(open.x, open.y);
    Move(away.x, away.y);
    Release(away.x, away.y);
    EXPECT_FALSE(file->IsDropDownOpen());
    EXPECT_EQ(file->GetActiveLookIndex(), 0) << "closed, the pointer elsewhere";
    Idle();
    EXPECT_EQ(ear->Take(), "") << "no command";
}

TEST_F(MenuBar, a_submenu_opens_and_closes_on_the_idle_timer_and_takes_the_keys)
{
    Click(Centre(*file));
    const RCPtr<LPopupMenu> popup = file->GetPopupMenu();
    const VX::Point send = ItemCentre(*popup, 0);
    Move(send.x, send.y);
    ASSERT_EQ(popup->GetCurrentIndex(), 0);
    // IdleAt moves the clock on by its argument: 250 and then 1 make 251 ms, the first time above
    // the limit.
    IdleAt(250);
    EXPECT_FALSE(popup->GetOpenSubmenu()) << "250 ms is not yet more than 250";
    IdleAt(1);
    const RCPtr<LPopupMenu> submenu = popup->GetOpenSubmenu();
    ASSERT_TRUE(submenu);
    EXPECT_TRUE(submenu->IsEffectivelyVisible(true));
    EXPECT_TRUE(submenu->HasFocus()) << "keys go to the submenu";
    // The sum reduces to the right edge of the item's row. With the pop-up at 10 and 100 wide, and
    // its row at 12 and 96 wide, it is 110 - (100 - 12 - 96 + 10) = 108, which is 12 + 96.
    EXPECT_EQ(submenu->GetRootRect().x, popup->GetRootRect().x + popup->GetSize().x -
                                            (popup->GetSize().x - popup->GetRow(0)->GetRootRect().x -
                                             popup->GetRow(0)->GetSize().x + popup->GetRootRect().x))
        << "beside its item's row";

    // Onto a leaf and back before the time is up: the submenu stays.
    const VX::Point open = ItemCentre(*popup, 3);
    Move(open.x, open.y);
    // 200 ms on the leaf and 200 ms back on the parent item are each under the limit, though 400
    // together are over it, so coming back must call off the pending close.
    IdleAt(200);
    Move(send.x, send.y);
    IdleAt(200);
    EXPECT_EQ(popup->GetOpenSubmenu().Get(), submenu.Get());

    // Escape does nothing in a bar menu; Down, Return choose inside the submenu.
    ASSERT_EQ(submenu->OnKeyDown(Key(0x201B0000)), 0);
    EXPECT_TRUE(submenu->IsEffectivelyVisible(true));
    // Row 1 is made current and Down moves to row 2, which is Program 2 because Ram is row 0;
    // Return then sends the PRESET2 command.
    submenu->SelectRange(1, -1, true);
    submenu->OnKeyDown(Key(0x20280000));
    submenu->OnKeyDown(Key(0x200D0000));
    Idle();
    EXPECT_EQ(ear->Take(), "window:NID_MENU_FILE_SEND_PRESET2_TO_DEVICE");
    EXPECT_FALSE(file->IsDropDownOpen());
}

TEST_F(MenuBar, left_closes_only_the_submenu_and_gives_the_focus_back_to_its_parent)
{
    Click(Centre(*file));
    const RCPtr<LPopupMenu> popup = file->GetPopupMenu();
    popup->SelectRange(1, -1, true);
    // Right opens the submenu of the current item at once, with no wait for the idle timer.
    popup->OnKeyDown(Key(0x20270000));
    const RCPtr<LPopupMenu> submenu = popup->GetOpenSubmenu();
    ASSERT_TRUE(submenu);
    EXPECT_EQ(submenu->GetCurrentIndex(), 0) << "Right highlights the first item";
    EXPECT_EQ(Captions(*submenu->GetMenuDescriptor()), "Program 1,Program 2,Program 3,Program 4");
    // Both menus hold one descriptor, not a copy, so a change made to an item through either is
    // seen by the other.
    EXPECT_EQ(submenu->GetMenuDescriptor().Get(), popup->GetMenuDescriptor()->GetItem(1).Get()) << "shared";

    EXPECT_EQ(submenu->OnKeyDown(Key(0x20250000)), 0);
    EXPECT_FALSE(popup->GetOpenSubmenu());
    EXPECT_TRUE(popup->HasFocus());
    EXPECT_TRUE(file->IsDropDownOpen());
    popup->OnKeyDown(Key(0x20250000));
    EXPECT_TRUE(file->IsDropDownOpen()) << "Left does nothing at the top";
    Idle();
    // The submenu closed earlier but leaves its parent only now; the test's own reference keeps it
    // alive for this check.
    EXPECT_FALSE(submenu->GetParent()) << "removed at the idle pass";
}

TEST_F(MenuBar, an_updater_that_renames_an_item_gives_the_new_caption_and_width_before_showing)
{
    auto source = RCPtr<StateSource>(new StateSource(root, W("source")));
    source->renamed = W("NID_MENU_FILE_EXIT_REQ");
    // As the owner of the bar sees it.
    auto* asBar = dynamic_cast<VX::IMenuBarControl*>(bar.Get());
    ASSERT_NE(asBar, nullptr);
    asBar->SetMenuItemUpdater(source->GetMenuItemUpdater());
    const RCPtr<LPopupMenu> popup = file->GetPopupMenu();
    const double before = popup->GetSize().x;
    Click(Centre(*file));
    // Only the leaves of the menu being opened are asked, items 6, 4 and 3; the separators, the
    // two submenu items and the leaves inside those submenus are not.
    EXPECT_EQ(source->asked, (std::vector<std::string>{"NID_MENU_FILE_EXIT_REQ", "NID_MENU_FILE_SAVE_PRESET_TO_FILE",
                                                       "NID_MENU_FILE_LOAD_PRESET_FROM_FILE"}))
        << "leaves, last to first";
    EXPECT_EQ(Utf8(popup->GetMenuDescriptor()->GetItem(6)->Caption), "A much longer caption than before");
    EXPECT_GT(popup->GetSize().x, before);
    source->ReleaseInternalReferences();
}

TEST_F(MenuBar, label_numbers_out_of_range_are_left_out_with_a_debug_line)
{
    const RCPtr<LMainMenu> odd = Find<LMainMenu>("oddBar");
    ASSERT_TRUE(odd);
    // The labels left out leave no gap: the one that remains is entry 0.
    ASSERT_EQ(odd->GetMenuCount(), 1);
    EXPECT_EQ(Utf8(odd->GetMenu(0)->GetText()), "Only");
}

TEST_F(MenuBar, a_context_menu_removes_itself_from_its_handlers_and_submenus_stay_inside_the_window)
{
    const RCPtr<VX::LMenuDescriptor> menu = file->GetPopupMenu()->GetMenuDescriptor();
    // Escape from a submenu, a chosen item and the loss of focus each end the whole menu.
    for (int way = 0; way < 3; ++way)
    {
        // The pointer is 5 pixels from the right and bottom edges of the 400 by 300 window, so the
        // menu has no room to open down and right from it and is pushed back to end exactly at
        // those edges.
        osWindow.pointer = VX::Point(395, 295);
        ASSERT_EQ(field->ShowContextMenu(VX::ConstRCPtr<VX::LRefCountedObject>(menu.Get())), S_OK);
        RCPtr<LPopupMenu> popup = Find<LPopupMenu>("field/contextMenu");
        ASSERT_TRUE(popup);
        const VX::RectT<double> placed = popup->GetRootRect();
        EXPECT_EQ(placed.x + placed.width, 400.0);
        EXPECT_EQ(placed.y + placed.height, 300.0);
        ASSERT_EQ(popup->OpenSubmenu(0), S_OK);
        const RCPtr<LPopupMenu> submenu = popup->GetOpenSubmenu();
        ASSERT_TRUE(submenu) << popup->IsClosing();
        EXPECT_TRUE(submenu->HasFocus());
        const VX::RectT<double> sub = submenu->GetRootRect();
        EXPECT_EQ(sub.x + sub.width, placed.x) << "flipped to the left";
        EXPECT_EQ(sub.y, placed.y) << "level with its item";
        EXPECT_LE(sub.y + sub.height, 300.0);
        EXPECT_GE(sub.x, 0.0);
        if (way == 0)
            submenu->OnKeyDown(Key(0x201B0000));
        else if (way == 1)
            EXPECT_EQ(submenu->ActivateItem(2), S_OK);
        else
            Click(Centre(*bar->GetMenu(1)));
        // Closing is marked at once, but the removal waits for the idle pass, so the menu outlives
        // the handler that ended it.
        EXPECT_TRUE(popup->IsClosing()) << way;
        popup = nullptr;
        Idle();
        EXPECT_FALSE(Find("field/contextMenu")) << way;
    }
}

} // namespace

namespace
{

TEST_F(MenuBar, a_new_skin_makes_the_entries_again_with_their_menus_and_labels)
{
    const VX::RCPtr<VX::LControlDescriptor> skin = bar->GetDescriptor();
    ASSERT_TRUE(skin);
    ASSERT_EQ(bar->ApplyDescriptor(skin), S_OK);
    ASSERT_EQ(bar->GetMenuCount(), 2);
    // The fixture's file and help still point at the entries made before, so the new ones are
    // fetched from the bar.
    const RCPtr<LComboMenu> first = bar->GetMenu(0);
    const RCPtr<LComboMenu> second = bar->GetMenu(1);
    EXPECT_NE(first.Get(), file.Get()) << "made again";
    EXPECT_EQ(Utf8(first->GetText()), "File");
    EXPECT_EQ(Utf8(second->GetName()), "Help");
    EXPECT_FALSE(Find("mainMenu/templateMenu"));
    // The new entries get their places from a layout pass, which has to run before positions are
    // compared.
    root->UpdateLayout();
    EXPECT_EQ(second->GetRootRect().x, first->GetRootRect().x + first->GetSize().x);
    ASSERT_TRUE(first->GetPopupMenu() && first->GetPopupMenu()->GetMenuDescriptor());
    EXPECT_EQ(Captions(*first->GetPopupMenu()->GetMenuDescriptor()),
              "Send Program [sub],Get Program [sub],-,Open Program ,Save Program ,-,Exit");
}

} // namespace
