// The list box: items from string tables (gaps, bad numbers), rows cloned only for the visible
// lines and bound to items as the list scrolls, the key table on full, short and empty lists,
// the selection and its notifications, hidden items, the two mouse modes, sorting, and the
// rows' own looks and notifications.

#include "ListBoxTestSupport.h"

#include <cstdio>
#include <limits>
#include <set>

namespace
{

using namespace ListTest;
using VX::LListBox;
using VX::LListBoxItem;
using VX::RCPtr;

// Joins the string tables into one resource text. A table's ID is the class of the parent control,
// a bar and the control's name, so "Test.Control|list" serves the list under the root and
// "Framework.ListBox|item1" a ready-made row inside a list box. Renaming a control in a skin parts
// it from its texts.
std::string Strings()
{
    std::string items;
    for (int i = 0; i < 100; ++i)
    {
        // The %02d keeps each text at seven characters, "Item 00" to "Item 99". Later checks count
        // on it: the first 15 characters of the joined row texts are two items and a comma, 7 + 1
        // + 7.
        char entry[128];
        std::snprintf(entry, sizeof entry, "<String ID=\"ITEM.%d\"><Locale LCID=\"0x0409\">Item %02d</Locale></String>",
                      i, i);
        items += entry;
    }
    // Of the second table ITEM.0 and ITEM.3 become items. The numbers -1, 70000 and 99999999999
    // are refused, the last being too big for 32 bits, and ITEMS lacks the dot and the number.
    return "<Root><StringTable ID=\"Test.Control|list\">" + items +
           "</StringTable><StringTable ID=\"Test.Control|gaps\">"
           "<String ID=\"ITEM.0\"><Locale LCID=\"0x0409\">first</Locale></String>"
           "<String ID=\"ITEM.3\"><Locale LCID=\"0x0409\">fourth</Locale></String>"
           "<String ID=\"ITEM.-1\"><Locale LCID=\"0x0409\">before</Locale></String>"
           "<String ID=\"ITEM.70000\"><Locale LCID=\"0x0409\">far</Locale></String>"
           "<String ID=\"ITEM.99999999999\"><Locale LCID=\"0x0409\">huge</Locale></String>"
           "<String ID=\"ITEMS\"><Locale LCID=\"0x0409\">not an item</Locale></String>"
           "</StringTable><StringTable ID=\"Framework.ListBox|item1\">"
           "<String ID=\"LABEL\"><Locale LCID=\"0x0409\">One</Locale></String></StringTable>"
           "<StringTable ID=\"Framework.ListBox|item2\">"
           "<String ID=\"LABEL\"><Locale LCID=\"0x0409\">Two</Locale></String></StringTable></Root>";
}

// Three lists under one root. "list" is 116 wide, of which the bar takes 16, so its rows span x 10
// to 110. "gaps" has its own string table and no bar. "ready" has no template but three rows in
// place, item1 at 0, item2 at 20 and item0 at 40.
const char* const Skin = "<R><Application Name=\"Product\">" VX_LIST_LOOKS "<Skins><Skin Name=\"Only\">"
    "<SubControl Class=\"Test.Control\" Name=\"root\" XSizeToControl=\"Active Window\" XSizeRel=\"1\" XSizeAbs=\"0\""
    " YSizeToControl=\"Active Window\" YSizeRel=\"1\" YSizeAbs=\"0\"><Skin Name=\"root\" LookList=\"Back\"/>"
    // 10 full rows and a part of an eleventh.
    " <SubControl Class=\"Framework.ListBox\" Name=\"list\" XPositionAbs=\"10\" YPositionAbs=\"10\" XSizeAbs=\"116\""
    "  YSizeToControl=\"Parent\" YSizeRel=\"0\" YSizeAbs=\"220\"><Skin Name=\"list\" LookList=\"List\"/>"
    VX_LIST_BAR VX_LIST_TEMPLATE("Framework.ListBoxItem") "</SubControl>"
    " <SubControl Class=\"Framework.listboxNoScroll\" Name=\"gaps\" XPositionAbs=\"140\" YPositionAbs=\"10\""
    "  XSizeAbs=\"100\" YSizeAbs=\"110\">" VX_LIST_TEMPLATE("Framework.OverlayButton") "</SubControl>"
    " <SubControl Class=\"Framework.ListBox\" Name=\"ready\" XPositionAbs=\"260\" YPositionAbs=\"10\" XSizeAbs=\"100\""
    "  YSizeAbs=\"60\">"
    "  <SubControl Class=\"Framework.ListBoxItem\" Name=\"item0\" XSizeAbs=\"100\" YSizeAbs=\"20\" YPositionAbs=\"40\">"
    "   <Skin Name=\"r0\" LookList=\"Rows\"/><CreateParamList/></SubControl>"
    "  <SubControl Class=\"Framework.ListBoxItem\" Name=\"item1\" XSizeAbs=\"100\" YSizeAbs=\"20\">"
    "   <Skin Name=\"r1\" LookList=\"Rows\"/></SubControl>"
    "  <SubControl Class=\"Framework.ListBoxItem\" Name=\"item2\" XSizeAbs=\"100\" YSizeAbs=\"20\" YPositionAbs=\"20\">"
    "   <Skin Name=\"r2\" LookList=\"Rows\"/></SubControl>"
    " </SubControl>"
    "</SubControl></Skin></Skins></Application></R>";

// Opens the three-list skin for each test, with the 100 items loaded and the ear on four
// notifications of "list". A test that checks the extent or the hover notification has to listen
// for it itself.
class Lists : public ListFixture
{
protected:
    void SetUp() override
    {
        ListFixture::SetUp();
        OpenList(Skin, Strings());
        ear->Listen(*list, L"NID_SELECTION_CHANGE");
        ear->Listen(*list, L"NID_ITEM_ACTIVATED");
        ear->Listen(*list, L"NID_ITEM_DOUBLE_CLICKED");
        ear->Listen(*list, L"NID_ITEM_RIGHT_CLICK");
    }

    // Replaces the items by count texts "t0", "t1", ...
    void Fill(std::uint32_t count)
    {
        list->RemoveAllItems();
        for (std::uint32_t i = 0; i < count; ++i)
            list->AddTextItem(i, W("t" + std::to_string(i)));
        // Drops what the refill caused, such as the selection change when a selected item went, so
        // that the next Take() holds the test's own effects.
        ear->Take();
    }
};

TEST_F(Lists, items_load_from_numbered_entries_with_gaps_empty_and_bad_numbers_ignored_with_a_debug_line)
{
    EXPECT_EQ(list->GetItemCount(), 100u);
    EXPECT_EQ(Utf8(list->GetItemText(42)), "Item 42");

    const RCPtr<LListBox> gaps = Find<LListBox>("gaps");
    ASSERT_TRUE(gaps);
    // The list is as long as its highest accepted number plus one: 3 + 1 = 4. Numbers 1 and 2 have
    // no entry and stay as empty items, so "fourth" keeps index 3.
    EXPECT_EQ(Texts(*gaps), "first,,,fourth");
    const std::string debug = DebugText();
    EXPECT_NE(debug.find("ITEM.-1"), std::string::npos) << debug;
    EXPECT_NE(debug.find("ITEM.70000"), std::string::npos) << debug;
    EXPECT_NE(debug.find("ITEM.99999999999"), std::string::npos) << debug;
    EXPECT_EQ(gaps->LoadItemsFromStringTable(nullptr), E_INVALIDARG);

    // Bulk changes settle the extent once, at their end.
    ear->Listen(*list, L"NID_CLIENT_EXTENT_CHANGE");
    ear->Take();
    list->LoadItemsFromStringTable(gaps->GetStringTable().Get());
    EXPECT_EQ(Texts(*list), "first,,,fourth");
    EXPECT_EQ(ear->Take(), "list:NID_CLIENT_EXTENT_CHANGE");
    EXPECT_EQ(list->SetItemCount(500), 500);
    EXPECT_EQ(ear->Take(), "list:NID_CLIENT_EXTENT_CHANGE");
    EXPECT_EQ(list->GetClientExtent().y, 500 * 20.0);

    // Ready-made rows are taken from "item1" on, each with its own text; "item0" is none of them.
    const RCPtr<LListBox> ready = Find<LListBox>("ready");
    ASSERT_TRUE(ready);
    // The height of 60 would hold three rows of 20. The count is 2 all the same, because the
    // ready-made rows set it and not the height.
    ready->UpdateLayout();
    EXPECT_EQ(ready->GetRowCount(), 2u);
    EXPECT_EQ(ready->GetItemCount(), 2u);
    EXPECT_EQ(Texts(*ready), "One,Two") << "the items' texts are the rows' own";
    EXPECT_EQ(RowTexts(*ready), "One,Two");
    EXPECT_EQ(ready->GetRowHeight(), 20);
}

TEST_F(Lists, rows_exist_only_for_the_visible_lines_and_end_shows_the_last_full_page)
{
    EXPECT_EQ(list->GetRowHeight(), 20);
    EXPECT_EQ(list->GetRowCount(), 11u) << "10 full rows and the part of one more";
    EXPECT_EQ(RowTexts(*list).substr(0, 15), "Item 00,Item 01");

    // Holds addresses, so a row object noted twice counts once. After all the scrolling below the
    // set may have at most 11 entries, which shows that the rows are bound to other items and not
    // cloned again.
    std::set<const VX::LControl*> rowsSeen;
    const auto noteRows = [&] {
        for (std::uint32_t r = 0; r < list->GetRowCount(); ++r)
            rowsSeen.insert(list->GetRow(r).Get());
    };
    noteRows();
    EXPECT_EQ(list->OnKeyDown(Key(0x20230000)), 0); // End
    noteRows();
    // End puts item 99 in the last full row, not in the cut eleventh: 100 - 10 = 90 is the first
    // item, row 9 shows 90 + 9 = 99, and the offset is 90 * 20 = 1800.
    EXPECT_EQ(list->GetFirstVisible(), 90u);
    EXPECT_EQ(Utf8(list->GetRow(9)->GetText()), "Item 99") << "the last full row shows the last item";
    EXPECT_EQ(list->GetScrollOffset().y, 1800.0);
    // Nine pages of ten lead from 90 to 0; the other eleven presses check that the view stops at
    // the top. The loop downwards does the same for the stop at 90.
    for (int i = 0; i < 20; ++i)
    {
        list->OnKeyDown(Key(0x20210000)); // Page Up
        noteRows();
    }
    EXPECT_EQ(list->GetFirstVisible(), 0u);
    for (int i = 0; i < 20; ++i)
    {
        list->OnKeyDown(Key(0x20220000)); // Page Down
        noteRows();
    }
    EXPECT_EQ(list->GetFirstVisible(), 90u);
    EXPECT_LE(rowsSeen.size(), 11u);
    EXPECT_LE(list->GetChildren().GetCount(), 12u) << "the rows and the bar";

    // Selecting past the last full page keeps the page full.
    list->OnKeyDown(Key(0x20240000)); // Home
    // An end of -1 selects the one item given. Home has put the view back to the top, so the
    // selection itself has to scroll item 99 into view.
    list->SelectRange(99, -1, true);
    EXPECT_EQ(list->GetFirstVisible(), 90u);
    EXPECT_EQ(list->EnsureItemVisible(100), E_INVALIDARG);
}

// One key on a freshly filled list. In the table's key words the second byte names the key, 0x26
// for Up and 0x28 for Down. The first byte is 0x20 for a plain press, 0x22 with Shift, 0x21 with
// Ctrl and 0x00 for a release.
struct KeyCase
{
    const char* what;
    std::uint32_t items;
    std::int32_t current; // selected first; -1: nothing selected
    std::uint32_t key;
    // 0 means that the list took the key, even if nothing moved, as for Left; 1 means that it left
    // the key alone, as for a letter or a release.
    std::int32_t handled;
    std::int32_t currentAfter;
    const char* heard;
};

TEST_F(Lists, the_key_table_on_full_short_and_empty_lists)
{
    // Up and Down move the selection by one and stop at the ends without a notification: 5 goes to
    // 4 or 6, while 0 and 99 stay. End and Page Down move the view and leave the current item
    // alone. Without a current item Down and Return change nothing, but still count as handled.
    const KeyCase cases[] = {
        {"Up at the top", 100, 0, 0x20260000, 0, 0, ""},
        {"Up", 100, 5, 0x20260000, 0, 4, "list:NID_SELECTION_CHANGE"},
        {"Shift+Up", 100, 5, 0x22260000, 0, 4, "list:NID_SELECTION_CHANGE"},
        {"Down", 100, 5, 0x20280000, 0, 6, "list:NID_SELECTION_CHANGE"},
        {"Shift+Down", 100, 5, 0x22280000, 0, 6, "list:NID_SELECTION_CHANGE"},
        {"Down at the end", 100, 99, 0x20280000, 0, 99, ""},
        {"Down without a current item", 100, -1, 0x20280000, 0, -1, ""},
        {"Return", 100, 7, 0x200D0000, 0, 7, "list:NID_ITEM_ACTIVATED"},
        {"Return without a current item", 100, -1, 0x200D0000, 0, -1, ""},
        {"Page Down", 100, 3, 0x20220000, 0, 3, ""},
        {"Left", 100, 3, 0x20250000, 0, 3, ""},
        {"a key-up", 100, 5, 0x00260000, 1, 5, ""},
        {"Ctrl+Up", 100, 5, 0x21260000, 1, 5, ""},
        {"a letter", 100, 5, 0x20410000, 1, 5, ""},
        {"Up on a short list", 3, 2, 0x20260000, 0, 1, "list:NID_SELECTION_CHANGE"},
        {"Down at the end of a short list", 3, 2, 0x20280000, 0, 2, ""},
        {"End on a short list", 3, 0, 0x20230000, 0, 0, ""},
        {"Up on an empty list", 0, -1, 0x20260000, 0, -1, ""},
        {"Down on an empty list", 0, -1, 0x20280000, 0, -1, ""},
        {"Return on an empty list", 0, -1, 0x200D0000, 0, -1, ""},
        {"Page Down on an empty list", 0, -1, 0x20220000, 0, -1, ""},
    };
    for (const KeyCase& c : cases)
    {
        Fill(c.items);
        if (c.current >= 0)
            list->SelectRange(c.current, -1, true);
        // The selection made as the case's starting point is itself news, so it is taken away
        // before the key is sent.
        ear->Take();
        EXPECT_EQ(list->OnKeyDown(Key(c.key)), c.handled) << c.what;
        EXPECT_EQ(list->GetCurrentIndex(), c.currentAfter) << c.what;
        // As an unsigned index -1 would become 4294967295, so this check is left out when nothing
        // is current.
        if (c.currentAfter >= 0)
            EXPECT_TRUE(list->IsItemSelected(static_cast<std::uint32_t>(c.currentAfter))) << c.what;
        EXPECT_EQ(ear->Take(), c.heard) << c.what;
    }

    // Page Down moves the view by a page, Home goes back to the top.
    Fill(100);
    list->OnKeyDown(Key(0x20220000));
    EXPECT_EQ(list->GetFirstVisible(), 10u);
    list->OnKeyDown(Key(0x20240000));
    EXPECT_EQ(list->GetFirstVisible(), 0u);
}

TEST_F(Lists, each_real_change_of_the_selection_is_told_exactly_once)
{
    Fill(20);
    // The steps form a chain: each starts from the items and the selection that the one before it
    // left. Adding, dropping or moving a step shifts the indexes that the later ones expect.
    struct Step
    {
        const char* what;
        std::function<void()> act;
        const char* heard;
        const char* selected;
        std::int32_t current;
    };
    const auto selected = [this] {
        std::string text;
        for (const std::uint32_t i : list->GetSelectedIndexes())
            text += (text.empty() ? "" : ",") + std::to_string(i);
        return text;
    };
    // The indexes, traced: item 8 of t0 to t19 is selected, and removing item 0 slides it to 7
    // without news. Removing 7 takes out t8, which leaves t1 to t7 at 0 to 6 and t9 to t19 from 7
    // on, so T12 is found at 10. Shrinking to 5 items cuts it off. Setting the value of item 1
    // selects it but leaves the current index at -1.
    const Step steps[] = {
        {"select 15", [&] { list->SelectRange(15, -1, true); }, "list:NID_SELECTION_CHANGE", "15", 15},
        {"select 15 again", [&] { list->SelectRange(15, -1, true); }, "", "15", 15},
        {"select 3", [&] { list->SelectRange(3, -1, true); }, "list:NID_SELECTION_CHANGE", "3", 3},
        {"hide an unselected item", [&] { list->SetItemHidden(4, true); }, "", "3", 3},
        {"hide the selected item", [&] { list->SetItemHidden(3, true); }, "list:NID_SELECTION_CHANGE", "", -1},
        {"clear an empty selection", [&] { list->ClearSelection(); }, "", "", -1},
        {"select 8", [&] { list->SelectRange(8, -1, true); }, "list:NID_SELECTION_CHANGE", "8", 8},
        {"remove an item before it", [&] { list->RemoveItem(0); }, "", "7", 7},
        {"remove the selected item", [&] { list->RemoveItem(7); }, "list:NID_SELECTION_CHANGE", "", -1},
        {"select by text, case ignored", [&] { list->SelectItemByText(W("T12"), 2, false); },
         "list:NID_SELECTION_CHANGE", "10", 10},
        {"select by text, case kept", [&] { EXPECT_EQ(list->SelectItemByText(W("T12"), -1, true), -1); }, "", "10", 10},
        {"shrink past it", [&] { list->SetItemCount(5); }, "list:NID_SELECTION_CHANGE", "", -1},
        {"select 2", [&] { list->SelectRange(2, -1, true); }, "list:NID_SELECTION_CHANGE", "2", 2},
        {"clear", [&] { list->ClearSelection(); }, "list:NID_SELECTION_CHANGE", "", -1},
        {"set a value alone", [&] { list->SetItemValue(1, 1.0); }, "", "1", -1},
        {"remove everything", [&] { list->RemoveAllItems(); }, "list:NID_SELECTION_CHANGE", "", -1},
    };
    for (const Step& step : steps)
    {
        step.act();
        EXPECT_EQ(ear->Take(), step.heard) << step.what;
        EXPECT_EQ(selected(), step.selected) << step.what;
        EXPECT_EQ(list->GetCurrentIndex(), step.current) << step.what;
        EXPECT_LE(list->GetSelectedCount(), 1) << step.what;
    }
    // The last step emptied the list, so index 0 is out of range, and RemoveAllItems() answers 1
    // because nothing was left to remove.
    EXPECT_EQ(list->SelectRange(0, -1, true), E_INVALIDARG);
    EXPECT_EQ(list->RemoveItem(0), E_INVALIDARG);
    EXPECT_EQ(list->RemoveAllItems(), 1);
}

TEST_F(Lists, hidden_items_are_skipped_by_the_rows_and_by_clicks)
{
    Fill(30);
    list->SetItemHidden(1, true);
    list->SetItemHidden(2, true);
    EXPECT_EQ(list->SetItemHidden(2, true), 1);
    EXPECT_EQ(list->SetItemHidden(30, true), E_INVALIDARG);
    EXPECT_EQ(RowTexts(*list).substr(0, 11), "t0,t3,t4,t5");
    // Items 0, 3, 4 and 5 take the first rows, so item 3 stands in row 1. A hidden item has no row
    // and gives -1, and it adds nothing to the content height.
    EXPECT_EQ(list->ItemToRowIndex(3), 1);
    EXPECT_EQ(list->ItemToRowIndex(2), -1);
    EXPECT_EQ(list->GetContentHeight(), 28 * 20);

    const VX::Point second = RowCentre(*list, 1);
    Press(second.x, second.y);
    Release(second.x, second.y);
    EXPECT_TRUE(list->IsItemSelected(3)) << "the click reached the item its row shows";
    EXPECT_EQ(list->GetCurrentIndex(), 3);

    // Scrolled, the rows still skip the hidden ones.
    list->OnKeyDown(Key(0x20230000));
    EXPECT_EQ(Utf8(list->GetRow(9)->GetText()), "t29");
    EXPECT_EQ(list->GetItemIndexOfRow(list->GetRow(0).Get()), static_cast<std::int32_t>(list->GetFirstVisible()));
    EXPECT_EQ(list->GetFirstVisible(), 20u) << "28 shown items, the last 10 of them from item 20 on";

    // Hiding the first visible item moves the view to its neighbour.
    list->SetItemHidden(20, true);
    // With item 20 gone the last ten shown items are 19 and 21 to 29, so the page stays full from
    // 19 on. Above it stand item 0 and items 3 to 18: 1 + 16 = 17 rows, or 340 pixels.
    EXPECT_EQ(list->GetFirstVisible(), 19u);
    EXPECT_EQ(list->GetScrollOffset().y, 17 * 20.0) << "the shown items above it";
    list->OnKeyDown(Key(0x20210000)); // Page Up
    // Paging counts shown items, not indexes. Item 19 is at place 17, and 17 - 10 = 7. Counted
    // from 0, place 0 is item 0, place 1 is item 3 and place 7 is item 9.
    EXPECT_EQ(list->GetFirstVisible(), 9u) << "ten shown items up: the seventh shown item is item 9";
}

TEST_F(Lists, a_press_that_scrolls_its_item_moves_the_drag_the_pointer_and_the_hover_to_the_items_new_row)
{
    // An origin away from 0, 0 makes window and screen coordinates differ, so the checks on the
    // recorded move also cover the conversion between them.
    osWindow.client = VX::Rect(300, 200, 400, 300);
    // The eleventh row is cut by the bottom at 220: a press on it scrolls its item up one row.
    const VX::RectT<double> cut = list->GetRow(10)->GetRootRect();
    const VX::RectT<double> lastFull = list->GetRow(9)->GetRootRect();
    const std::int32_t x = static_cast<std::int32_t>(cut.x) + 30;
    // Row 10 begins at 10 + 10 * 20 = 210, so the press lands at 215, still above the cut. The
    // same spot on row 9, where the item goes, is 190 + 5 = 195, or 200 + 195 = 395 on the screen.
    const std::int32_t y = static_cast<std::int32_t>(cut.y) + 5;
    Move(x, y);
    Press(x, y);
    EXPECT_TRUE(list->IsItemSelected(10));
    EXPECT_EQ(list->GetFirstVisible(), 1u);
    EXPECT_EQ(list->ItemToRowIndex(10), 9);
    EXPECT_EQ(window->GetCaptureControl().Get(), list->GetRow(9).Get()) << "the drag goes on on the new row";
    EXPECT_EQ(window->GetHoverControl().Get(), list->GetRow(9).Get());
    ASSERT_EQ(application.moves.size(), 1u);
    EXPECT_EQ(application.moves[0].x, 300 + x);
    EXPECT_EQ(application.moves[0].y, 200 + static_cast<std::int32_t>(lastFull.y) + 5)
        << "the same place on the new row, in screen coordinates";
    // The test has to release at the new place itself, because the fake application records the
    // move without carrying it out. The whole gesture may tell of one selection change.
    Release(x, static_cast<std::int32_t>(lastFull.y) + 5);
    EXPECT_EQ(ear->Take(), "list:NID_SELECTION_CHANGE");

    // A refused pointer move changes nothing else.
    application.refuse = true;
    const VX::Point first = RowCentre(*list, 0);
    // After the scroll by one row, row 0 shows item 1, which is why the double click selects 1.
    // The selection change is heard before the double click.
    DoubleClick(first.x, first.y);
    EXPECT_TRUE(list->IsItemSelected(1));
    EXPECT_EQ(ear->Take(), "list:NID_SELECTION_CHANGE list:NID_ITEM_DOUBLE_CLICKED");
    Press(first.x, first.y, 4);
    Release(first.x, first.y, 4);
    EXPECT_EQ(ear->Take(), "list:NID_ITEM_RIGHT_CLICK");
}

TEST_F(Lists, a_drop_down_list_selects_while_dragged_and_activates_once_on_release_without_selection_news)
{
    // In this mode hovering selects, the press passes the capture from the row to the list, and
    // the release activates and hides the list. The one Take() near the end covers everything from
    // the first move on, so the selection changes under the pointer must have been silent.
    list->SetDropDownMode(true);
    Fill(6);
    ASSERT_TRUE(list->GetRow(0)->IsDropDownRow());
    EXPECT_EQ(list->GetSize().y, 6 * 20.0) << "a drop-down list is as tall as its items";
    const VX::Point first = RowCentre(*list, 0);
    const VX::Point fourth = RowCentre(*list, 3);
    Move(first.x, first.y);
    EXPECT_TRUE(list->IsItemSelected(0)) << "the row under the pointer selects its item";
    Press(first.x, first.y);
    EXPECT_EQ(window->GetCaptureControl().Get(), list.Get()) << "the row handed the drag to its list";
    Move(fourth.x, fourth.y - 3);
    Move(fourth.x, fourth.y);
    EXPECT_TRUE(list->IsItemSelected(3));
    EXPECT_EQ(list->GetSelectedCount(), 1);
    Release(fourth.x, fourth.y);
    EXPECT_EQ(ear->Take(), "list:NID_ITEM_ACTIVATED");
    EXPECT_FALSE(list->IsEffectivelyVisible(false)) << "the list hides itself";
}

TEST_F(Lists, sorting_ignores_case_puts_underscores_first_and_keeps_the_selected_item_current)
{
    list->RemoveAllItems();
    // Alpha and alpha, beta and BETA are equal without case, so a stable sort keeps index 1 before
    // 3 and 0 before 5. The underscore, 0x5F, lies above the capitals and below the small letters:
    // compared in small letters it comes first, compared in capitals it would come last.
    const char* const texts[] = {"beta", "Alpha", "_under", "alpha", "Gamma", "BETA"};
    for (std::uint32_t i = 0; i < 6; ++i)
        list->AddTextItem(i, W(texts[i]));
    list->SelectRange(4, -1, true); // Gamma
    ear->Take();
    EXPECT_EQ(list->SortAllItems(), S_OK);
    EXPECT_EQ(Texts(*list), "_under,Alpha,alpha,beta,BETA,Gamma") << "equal texts keep their order";
    // Gamma goes from index 4 to 5, and the current index, the anchor and the selected state all
    // have to go with it.
    EXPECT_EQ(list->GetCurrentIndex(), 5);
    EXPECT_EQ(list->GetAnchorIndex(), 5);
    EXPECT_TRUE(list->IsItemSelected(5));
    EXPECT_EQ(list->GetSelectedCount(), 1);
    EXPECT_EQ(RowTexts(*list).substr(0, 18), "_under,Alpha,alpha");
    EXPECT_EQ(ear->Take(), "") << "moving the selected item is no change of the selection";

    EXPECT_EQ(list->SortItems(0, 0), 1);
    EXPECT_EQ(list->SortItems(4, 3), E_INVALIDARG);
    // With case kept BETA matches at 4 alone. With case ignored both 3 and 4 match, and the later
    // one is returned.
    EXPECT_EQ(list->FindItemByText(W("BETA"), true), 4);
    EXPECT_EQ(list->FindItemByText(W("beta"), false), 4) << "the last match";
}

TEST_F(Lists, rows_choose_their_looks_from_selection_pointer_and_flags_and_report_item_conditions)
{
    Fill(30);
    ear->Listen(*list, L"NID_ITEM_HOVER_CONDITION_CHANGE");
    const RCPtr<LListBoxItem> row = list->GetRow(2);
    // The look numbers met here form two halves of seven: 0 plain, 1 hovered and 6 disabled, and
    // the same plus seven for a selected item. So selected and hovered is 7 + 1 = 8, and selected
    // and disabled is 7 + 6 = 13.
    const auto look = [&] { return row->GetActiveLookIndex(); };
    EXPECT_EQ(look(), 0);
    std::vector<RCPtr<VX::LItemConditionsParam>> params;
    // The ear hears the selection notifications too; those that carry no item conditions are
    // passed over.
    ear->onHeard = [&](VX::LNotificationDistributor*, VX::LNotification* notification) {
        if (auto param = notification->GetPayloadAs<VX::LItemConditionsParam>())
            params.push_back(param);
    };
    const VX::Point centre = RowCentre(*list, 2);
    Move(centre.x, centre.y);
    EXPECT_EQ(look(), 1);
    ASSERT_EQ(params.size(), 1u);
    EXPECT_EQ(params[0]->RowIndex, 2);
    EXPECT_EQ(params[0]->Hover, 1);
    Press(centre.x, centre.y);
    EXPECT_EQ(look(), 7) << "held but not yet dragged";
    Move(centre.x, centre.y + 2);
    EXPECT_EQ(look(), 9) << "dragged over itself";
    Release(centre.x, centre.y);
    EXPECT_EQ(look(), 8);
    // The item's flags come before the pointer: the row stays selected and hovered, yet its look
    // goes from 8 to 11, and to 13 once the item is a separator.
    list->SetItemAlternateLook(2, true);
    EXPECT_EQ(look(), 11);
    list->SetItemSeparator(2, true);
    EXPECT_EQ(look(), 13);
    EXPECT_TRUE(row->GetText().IsEmpty());
    list->SetItemSeparator(2, false);
    list->SetItemAlternateLook(2, false);
    Move(5, 280);
    EXPECT_EQ(look(), 7);
    list->SetEnabled(false);
    EXPECT_EQ(look(), 13) << "disabled and selected";
    EXPECT_EQ(list->GetRow(3)->GetActiveLookIndex(), 6);
    EXPECT_EQ(list->GetActiveLookIndex(), 1);
    list->SetEnabled(true);
    EXPECT_EQ(list->GetActiveLookIndex(), 0);

    // A row past the last item shows an empty, disabled entry.
    Fill(2);
    EXPECT_EQ(RowTexts(*list).substr(0, 9), "t0,t1,-,-");
    // Earlier moves have left payloads here; they would hide whether the empty row reports
    // anything.
    params.clear();
    const VX::Point empty = RowCentre(*list, 5);
    Move(empty.x, empty.y);
    EXPECT_TRUE(params.empty()) << "a disabled row reports nothing";
}

} // namespace

namespace
{

TEST_F(Lists, a_scrolled_long_list_draws_only_the_rows_in_view)
{
    list->OnKeyDown(Key(0x20220000)); // Page Down
    list->OnKeyDown(Key(0x20220000));
    ASSERT_EQ(list->GetFirstVisible(), 20u);
    services.renderer->ClearCalls();
    VX::LRectRegion everything;
    everything.AddRect(0, 0, 400, 300);
    window->Paint(everything);
    std::vector<std::string> drawn;
    // Keeps the draws whose arguments contain "Item " and cuts out the seven characters of the
    // text. The texts of the other two lists, such as "first" or "One", do not match and drop out.
    for (const VX::Testing::RecordedCall* call : services.renderer->GetCallsNamed("DrawText"))
        if (const std::size_t at = call->arguments.find("Item "); at != std::string::npos)
            drawn.push_back(call->arguments.substr(at, 7));
    std::vector<std::string> expected;
    for (int i = 20; i <= 30; ++i)
        expected.push_back("Item " + std::to_string(i));
    EXPECT_EQ(drawn, expected) << "ten full rows and the cut eleventh, nothing more";
}

} // namespace

#include "../render/PixelCheckSupport.h"

namespace
{

// Set VX_LIST_PNG to a path to keep the picture.
TEST_F(Lists, cairo_draws_plain_selected_hovered_and_disabled_rows_in_their_own_looks)
{
    // Five items need 100 pixels, so no bar is needed and the rows from 5 on have no item.
    // Selection and pointer are set before painting, because PaintWithCairo takes the root out of
    // the window that handles the pointer.
    Fill(5);
    list->SelectRange(1, -1, true);
    const VX::Point hovered = RowCentre(*list, 3);
    Move(hovered.x, hovered.y);

    const VX::ConstRCPtr<VX::LRenderContextInfo> context = PaintWithCairo(140, 230);
    ASSERT_TRUE(context);

    const auto rowY = [](int row) { return 20 + 20 * row; };
    // At x 100 the rows, which end at 110, show their fill well to the right of the short texts,
    // so no glyph is met. x 118 lies in the 16 pixels kept for the bar.
    PixelCheck::Expect(PixelCheck::Drawn(context, "VX_LIST_PNG"), {
        {100, rowY(0), 0xFFFFFFFFu, "a plain row"},
        {100, rowY(1), 0xFF2050B0u, "the selected row"},
        {100, rowY(2), 0xFFFFFFFFu, "another plain row"},
        {100, rowY(3), 0xFFC8DCF8u, "the row under the pointer"},
        {100, rowY(7), 0xFFD8D8D8u, "a row past the items, disabled"},
        {118, rowY(3), 0xFFB0B0B0u, "the list beside the rows, where no bar is needed"},
        {5, rowY(3), 0xFFFFFFFFu, "the window left of the list"},
    });
}

} // namespace

namespace
{

// One whole skin with a list of the given height and row height. The arguments must be string
// literals, since they are joined with their neighbours. The control names are the same in each
// use, so a tree loaded from one skin can take the other.
#define VX_SIZED_LIST(skin, rowHeight, height)                                                                       \
    "<Skin Name=\"" skin "\"><SubControl Class=\"Test.Control\" Name=\"root\" XSizeToControl=\"Active Window\""      \
    " XSizeRel=\"1\" XSizeAbs=\"0\" YSizeToControl=\"Active Window\" YSizeRel=\"1\" YSizeAbs=\"0\">"                   \
    "<Skin Name=\"root\" LookList=\"Back\"/><SubControl Class=\"Framework.ListBox\" Name=\"list\" XPositionAbs=\"10\""  \
    " YPositionAbs=\"10\" XSizeAbs=\"116\" YSizeAbs=\"" height "\"><Skin Name=\"list\" LookList=\"List\"/>" VX_LIST_BAR \
    "<SubControl Class=\"Framework.ListBoxItem\" Name=\"templateItem\" XSizeToControl=\"Client\" XSizeRel=\"1\""      \
    " XSizeAbs=\"-16\" YSizeAbs=\"" rowHeight "\"><Skin Name=\"row\" LookList=\"Rows\"/></SubControl>"                 \
    "</SubControl></SubControl></Skin>"

// The order gives the skin index: Small is 0 and Large is 1. 200 / 20 makes ten rows and 240 / 30
// eight, with no cut row in either.
const char* const TwoSkins = "<R><Application Name=\"Product\">" VX_LIST_LOOKS "<Skins>"
    VX_SIZED_LIST("Small", "20", "200") VX_SIZED_LIST("Large", "30", "240") "</Skins></Application></R>";

class ListSkins : public ListFixture
{
protected:
    void SetUp() override
    {
        ListFixture::SetUp();
        OpenList(TwoSkins, Strings());
    }
};

TEST_F(ListSkins, a_skin_change_rebuilds_the_rows_from_the_new_template_and_keeps_the_items_and_the_selection)
{
    // Selecting 42 with ten rows scrolls until it stands in the last one, so the view begins at 42
    // - 9 = 33.
    list->SelectRange(42, -1, true);
    ASSERT_EQ(list->GetRowCount(), 10u);
    // The index chooses the skin, applying it to the root takes it to the controls, and the layout
    // pass settles the sizes. The checks below read sizes, so they come after all three.
    m_factory->SetCurrentSkinIndex(1);
    ASSERT_EQ(m_factory->ApplySkinDescriptor(root.Get()), S_OK);
    root->UpdateLayout();

    EXPECT_EQ(list->GetRowHeight(), 30);
    EXPECT_EQ(list->GetItemCount(), 100u);
    EXPECT_EQ(list->GetRowCount(), 8u) << "240 pixels of 30-pixel rows";
    EXPECT_LE(list->GetChildren().GetCount(), 9u) << "the rows and the bar, no row of the old skin";
    EXPECT_TRUE(list->IsItemSelected(42));
    // Eight rows from 33 on reach item 40, so the selected item 42 is now out of view: the skin
    // change does not scroll to it. Selecting 43 does, to 43 - 7 = 36.
    EXPECT_EQ(list->GetFirstVisible(), 33u) << "the view keeps its first item";
    EXPECT_EQ(list->GetScrollOffset().y, 33 * 30.0);
    EXPECT_EQ(RowTexts(*list).substr(0, 15), "Item 33,Item 34");
    EXPECT_EQ(list->GetRow(0)->GetSize().y, 30.0);
    list->SelectRange(43, -1, true);
    EXPECT_EQ(list->GetFirstVisible(), 36u) << "the last full row of eight shows the new selection";
    EXPECT_EQ(list->GetClientExtent().y, 100 * 30.0);
}

// A list whose row template is templateWidth wide and 20 high.
std::string FixedTemplateSkin(const std::string& templateWidth)
{
    // The width comes as text, so a number too large for an int can reach the skin. It is
    // absolute, not tied to the client area as in the other templates.
    return "<R><Application Name=\"Product\">" VX_LIST_LOOKS "<Skins><Skin Name=\"Only\">"
           "<SubControl Class=\"Test.Control\" Name=\"root\" XSizeAbs=\"400\" YSizeAbs=\"300\">"
           "<Skin Name=\"root\" LookList=\"Back\"/><SubControl Class=\"Framework.ListBox\" Name=\"list\""
           " XSizeAbs=\"116\" YSizeAbs=\"200\"><Skin Name=\"list\" LookList=\"List\"/>"
           "<SubControl Class=\"Framework.ListBoxItem\" Name=\"templateItem\" XSizeAbs=\"" +
           templateWidth +
           "\" YSizeAbs=\"20\"><Skin Name=\"row\" LookList=\"Rows\"/></SubControl></SubControl></SubControl>"
           "</Skin></Skins></Application></R>";
}

// A row template far wider than 32 bits is laid out at the widest whole width; an item's width,
// that margin plus its text, saturates there where the plain sum wrapped to a negative width.
TEST_F(ListFixture, a_row_template_beyond_32_bits_gives_the_widest_margin_and_item_widths)
{
    OpenList(FixedTemplateSkin("3000000000"), Strings());
    ASSERT_GT(list->GetItemCount(), 0u);
    EXPECT_EQ(list->GetRowHeight(), 20);
    // 3000000000 is above INT32_MAX, 2147483647, so the margin stops there. Any text width added
    // to it would overflow, so the item widths have to stop at the same value.
    EXPECT_EQ(list->GetTextMargin(), INT32_MAX);
    EXPECT_EQ(list->GetWidestItemWidth(), INT32_MAX);
}

// A text the renderer measures as not a number adds nothing to an item's width, where it once
// made the width hugely negative and the widest item none.
TEST_F(ListFixture, a_text_measured_as_not_a_number_leaves_the_items_width_at_the_margin)
{
    // Set before OpenList, so that any measuring done while the list loads meets the NaN too. A
    // NaN fails every ordered comparison, and converting it to an integer is undefined in C++.
    services.renderer->SetTextWidth([](const VX::String&) { return std::numeric_limits<float>::quiet_NaN(); });
    OpenList(FixedTemplateSkin("30"), Strings());
    ASSERT_GT(list->GetItemCount(), 0u);
    EXPECT_EQ(list->GetTextMargin(), 30);
    EXPECT_EQ(list->MeasureItemWidth(0), 30);
    EXPECT_EQ(list->GetWidestItemWidth(), 30);
}

} // namespace
