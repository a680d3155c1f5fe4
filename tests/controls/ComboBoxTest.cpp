// Combo boxes: selection and its notification, the text kept without a selection, the initial
// index from the skin, where the list opens and how tall, the item preselected by text, the keys,
// a press dragged from the box into its list, and what the box shows after each way the list
// closes.

#include "ListBoxTestSupport.h"

#include "framework/controls/ComboBox.h"
#include "framework/controls/TextBox.h"

#include <functional>

namespace
{

using namespace ListTest;
using VX::LComboBox;
using VX::LListBox;
using VX::RCPtr;

// "Channel 2" appears twice, as items 1 and 4. Setting the text picks the last match and opening
// the list the lowest, and only a duplicate can tell these two rules apart.
std::string ItemTable(const char* name)
{
    const char* const items[] = {"Channel 1", "Channel 2", "Channel 3", "Global", "Channel 2"};
    std::string table = std::string("<StringTable ID=\"Test.Control|") + name + "\">";
    for (int i = 0; i < 5; ++i)
        table += "<String ID=\"ITEM.0" + std::to_string(i) + "\"><Locale LCID=\"0x0409\">" + items[i] +
                 "</Locale></String>";
    return table + "</StringTable>";
}

// A combo box 150 x 20 whose list hangs below it, 80 high unless the skin caps it.
std::string Combo(const char* name, int x, int y, const std::string& params = "", const std::string& listExtra = "",
                  const std::string& children = "", bool clearRows = false)
{
    // Both macros give string literals, so a plain pointer can hold either. The second sort of row
    // uses the look list "ClearRows".
    const char* rowTemplate = clearRows ? VX_LIST_TEMPLATE_OF("Framework.ListBoxItem", "ClearRows")
                                        : VX_LIST_TEMPLATE("Framework.ListBoxItem");
    // listExtra goes into the list's opening tag and must begin with a space, while children must
    // be whole elements, as they follow the finished list.
    return std::string("<SubControl Class=\"Framework.ComboBox\" Name=\"") + name + "\" XPositionAbs=\"" +
           std::to_string(x) + "\" YPositionAbs=\"" + std::to_string(y) +
           "\" XSizeAbs=\"150\" YSizeAbs=\"20\" TabStop=\"1\"><Skin Name=\"c\" LookList=\"Box\"/>"
           "<CreateParamList>" + params + "</CreateParamList>"
           "<SubControl Class=\"Framework.ListBox\" Name=\"listBox\" IsVisible=\"False\" ClipToParent=\"False\""
           " Z_Order=\"5\" XSizeToControl=\"Parent\" XSizeRel=\"1\" XSizeAbs=\"0\" YPositionToControl=\"Parent\""
           " YPositionRel=\"1\" YSizeAbs=\"80\"" + listExtra + "><Skin Name=\"l\" LookList=\"List\"/>"
           VX_LIST_BAR + rowTemplate + "</SubControl>" + children + "</SubControl>";
}

// Takes the number as text, so that a test can also write values that no item could have.
std::string Initial(const char* value)
{
    return std::string("<CreateParam ID=\"INITIAL_SELECTED_INDEX\">") + value + "</CreateParam>";
}

// The places matter. The root is 300 high and the box named "low" ends at 290, which leaves no
// room for its list below, while "comboBox" near the top has plenty.
std::string ComboSkin()
{
    return "<R><Application Name=\"Product\">" VX_LIST_LOOKS "<Skins><Skin Name=\"Only\">"
           "<SubControl Class=\"Test.Control\" Name=\"root\" XSizeAbs=\"400\" YSizeAbs=\"300\">"
           "<Skin Name=\"root\" LookList=\"Back\"/>" +
           Combo("comboBox", 20, 20) + Combo("low", 20, 270) + Combo("capped", 200, 20, "", " YMaxSizeAbs=\"50\"") +
           Combo("minus", 200, 100, Initial("-1")) + Combo("seven", 200, 130, Initial("7")) +
           Combo("huge", 200, 160, Initial("70000")) + Combo("third", 200, 190, Initial("2")) +
           Combo("editable", 20, 100, "", "",
                 "<SubControl Class=\"Framework.TextBox\" Name=\"textBox\" XSizeAbs=\"130\" YSizeAbs=\"20\""
                 " TabStop=\"1\"><Skin Name=\"t\" LookList=\"Box\"/></SubControl>") +
           Combo("clear", 20, 160, "", "", "", true) + "</SubControl></Skin></Skins></Application></R>";
}

// The items are looked up by the control's name, so a combo box added to the skin needs its name
// in this list too, or it gets no items.
std::string ComboStrings()
{
    std::string tables;
    for (const char* name : {"comboBox", "low", "capped", "minus", "seven", "huge", "third", "editable", "clear"})
        tables += ItemTable(name);
    return "<Root>" + tables + "</Root>";
}

class ComboBoxes : public ListFixture
{
protected:
    void SetUp() override
    {
        ListFixture::SetUp();
        Load(ComboSkin(), ComboStrings());
        Open("root");
        combo = Combo("comboBox");
        ASSERT_TRUE(combo);
        ASSERT_TRUE(combo->GetListBox());
        // Listening starts after the skin is open, so the initial selection is not heard.
        ear->Listen(*combo, L"NID_SELECTION_CHANGE");
    }
    void TearDown() override
    {
        // Released first, so that the fixture does not hold the combo box while the base class
        // tears down.
        combo = nullptr;
        ListFixture::TearDown();
    }

    // Inside the fixture this name hides the free function that builds the markup, so in a test
    // Combo("low") finds the control.
    RCPtr<LComboBox> Combo(const char* name) { return Find<LComboBox>(name); }
    // Sends the key straight to the combo box without going by way of the focus; 0 means it was
    // taken and 1 that it was not. The name hides the fixture's pointer press, which is why tests
    // write ListFixture::Press for that.
    static std::int32_t Press(LComboBox& box, std::uint32_t word) { return box.OnKeyDown(Key(word)); }

    RCPtr<LComboBox> combo;
};

TEST_F(ComboBoxes, selection_notifies_only_on_a_change_and_no_selection_keeps_the_text)
{
    EXPECT_EQ(combo->GetSelectedIndex(), 0) << "item 0 without an initial index";
    EXPECT_EQ(Utf8(combo->GetText()), "Channel 1");
    EXPECT_EQ(combo->SetSelectedIndex(2), 2);
    // Selecting the same item again returns its index as before but must not notify, so only one
    // notification is heard for both calls.
    EXPECT_EQ(combo->SetSelectedIndex(2), 2);
    EXPECT_EQ(ear->Take(), "comboBox:NID_SELECTION_CHANGE");
    EXPECT_EQ(Utf8(combo->GetText()), "Channel 3");

    // Both -1 and an index past the end clear the selection, in the list as well, while the text
    // of the last item stays and nobody is notified.
    EXPECT_EQ(combo->SetSelectedIndex(-1), -1);
    EXPECT_EQ(combo->SetSelectedIndex(9), -1);
    EXPECT_EQ(ear->Take(), "");
    EXPECT_EQ(Utf8(combo->GetText()), "Channel 3");
    EXPECT_EQ(combo->GetListBox()->GetSelectedCount(), 0);

    // Typed in lower case, the text finds the items 1 and 4 and takes the last. The box then shows
    // the item's own spelling.
    EXPECT_EQ(combo->SetText(W("channel 2")), S_OK);
    EXPECT_EQ(combo->GetSelectedIndex(), 4) << "the last item of that text, ignoring case";
    EXPECT_EQ(Utf8(combo->GetText()), "Channel 2");
    // The text is there already, so the call returns 1 and no second notification follows.
    EXPECT_EQ(combo->SetText(W("Channel 2")), 1);
    EXPECT_EQ(ear->Take(), "comboBox:NID_SELECTION_CHANGE");
    // A text that no item has is still accepted; the box shows it with nothing selected.
    EXPECT_EQ(combo->SetText(W("Omni")), S_OK);
    EXPECT_EQ(combo->GetSelectedIndex(), -1);
    EXPECT_EQ(Utf8(combo->GetText()), "Omni");

    // Cutting the list under the selected item drops the selection, silently, and keeps the text.
    combo->SetSelectedIndex(3);
    // Throws away what the last few calls reported, so that the check at the end hears the cut
    // alone.
    ear->Take();
    // Three items remain, 0 to 2, so the selected item 3 is gone.
    EXPECT_GE(combo->SetItemCount(3), 0);
    EXPECT_EQ(combo->GetSelectedIndex(), -1);
    EXPECT_EQ(Utf8(combo->GetText()), "Global");
    EXPECT_EQ(ear->Take(), "");
}

TEST_F(ComboBoxes, an_initial_index_that_names_no_item_leaves_nothing_selected)
{
    struct Case
    {
        const char* name;
        std::int32_t index;
        const char* text;
        bool debugLine;
    };
    // Both -1 and 70000 leave a line in the debug text. 7 is refused without one: it is an
    // ordinary index that merely has no item among the five.
    const Case cases[] = {
        {"third", 2, "Channel 3", false},
        {"minus", -1, "", true},
        {"seven", -1, "", false},
        {"huge", -1, "", true},
    };
    // All the combo boxes were created when SetUp opened the skin, so their lines are present
    // before the loop starts.
    const std::string debug = DebugText();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const RCPtr<LComboBox> box = Combo(c.name);
        ASSERT_TRUE(box);
        EXPECT_EQ(box->GetSelectedIndex(), c.index);
        EXPECT_EQ(Utf8(box->GetText()), c.text);
        // Checks both ways: the line has to be there where it is expected and absent where it is
        // not.
        EXPECT_EQ(debug.find(std::string("Combo box \"") + c.name + "\"") != std::string::npos, c.debugLine) << debug;
    }
}

TEST_F(ComboBoxes, the_list_opens_on_the_side_with_room_in_whole_rows)
{
    struct Case
    {
        const char* name;
        double top;
        double height;
    };
    const Case cases[] = {
        {"comboBox", 40, 100}, // below: 255 free, the five rows fit
        {"low", 170, 100},     // 5 free below, 265 above
        {"capped", 40, 40},    // the skin's 50 at most, as two whole rows
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const RCPtr<LComboBox> box = Combo(c.name);
        // Opening is what places and sizes the list, so its rectangle is read only after this
        // call.
        ASSERT_EQ(box->ShowDropDown(true), S_OK);
        ASSERT_TRUE(box->IsDropDownOpen());
        const VX::RectT<double> list = box->GetListBox()->GetRootRect();
        // Below the box the list starts at 20 + 20 = 40. Above the low one it starts at 270 less
        // its height of 100, which is 170, so that its bottom edge touches the box.
        EXPECT_EQ(list.y, c.top);
        // Five rows of 20 make 100, more than the 80 given in the skin. With a cap of 50 only two
        // whole rows fit, which makes 40.
        EXPECT_EQ(list.height, c.height);
        EXPECT_EQ(box->GetActiveLookIndex(), 4);
        box->ShowDropDown(false);
        EXPECT_FALSE(box->IsDropDownOpen());
    }
}

TEST_F(ComboBoxes, opening_preselects_the_lowest_item_of_the_exact_text_else_the_first)
{
    const RCPtr<LListBox> list = combo->GetListBox();
    // Selects item 4 in the combo box, the last match. Opening then searches by text anew and
    // lands on item 1, so the list's selection can differ from the combo box's index.
    combo->SetText(W("Channel 2"));
    ASSERT_EQ(combo->GetSelectedIndex(), 4);
    combo->ShowDropDown(true);
    EXPECT_TRUE(list->IsItemSelected(1));
    // Exactly one item may be selected, so item 4 must not have stayed selected beside item 1.
    EXPECT_EQ(list->GetSelectedCount(), 1);
    combo->ShowDropDown(false);
    combo->SetText(W("Omni"));
    combo->ShowDropDown(true);
    EXPECT_TRUE(list->IsItemSelected(0)) << "no item has that text";
    EXPECT_EQ(list->GetSelectedCount(), 1);
}

TEST_F(ComboBoxes, down_and_enter_open_the_list_and_escape_closes_it)
{
    // The same key has two meanings: with the list closed the combo box takes it and opens the
    // list, with the list open it lets it pass, so that the list can move its own selection.
    EXPECT_EQ(Press(*combo, 0x20280000), 0);
    EXPECT_TRUE(combo->IsDropDownOpen());
    EXPECT_EQ(Press(*combo, 0x20280000), 1) << "Down with the list open is the list's";
    EXPECT_EQ(Press(*combo, 0x201B0000), 0);
    EXPECT_FALSE(combo->IsDropDownOpen());
    // Escape has nothing to close now and is left for others to use.
    EXPECT_EQ(Press(*combo, 0x201B0000), 1);
    EXPECT_EQ(Press(*combo, 0x200D0000), 0);
    EXPECT_TRUE(combo->IsDropDownOpen());
    // The hot key path closes an open list on Escape as well. The call for Up after it is not
    // taken.
    EXPECT_EQ(combo->HandleHotKey(Key(0x201B0000)), 0);
    EXPECT_FALSE(combo->IsDropDownOpen());
    EXPECT_EQ(combo->HandleHotKey(Key(0x20260000)), 1);
    // The word for Down differs from the one above only in its top byte, which marks the press;
    // without it the key is a release.
    EXPECT_EQ(Press(*combo, 0x00280000), 1) << "a release opens nothing";
    EXPECT_FALSE(combo->IsDropDownOpen());
}

TEST_F(ComboBoxes, a_validated_entry_of_its_text_box_selects_the_item_and_the_box_news_is_passed_on)
{
    const RCPtr<LComboBox> editable = Combo("editable");
    const RCPtr<VX::LTextBox> box = Find<VX::LTextBox>("editable/textBox");
    ASSERT_TRUE(box);
    // The listener is attached to the combo box and not to its text box, so whatever is heard has
    // been passed on by the combo box.
    for (const wchar_t* name : {L"NID_SELECTION_CHANGE", L"NID_TEXTBOX_VALIDATING", L"NID_TEXTBOX_VALIDATED",
                                L"NID_TEXTBOX_TEXT_CHANGE"})
        ear->Listen(*editable, name);
    editable->ShowDropDown(true);
    // Focusing the child text box must close the list that was opened just before.
    box->SetFocus(true);
    EXPECT_FALSE(editable->IsDropDownOpen()) << "the text box taking the focus closes the list";
    box->SetText(W("global"));
    // Setting the text already causes a notification, which is dropped here so that only the
    // validation is compared.
    ear->Take();
    box->Validate();
    EXPECT_EQ(editable->GetSelectedIndex(), 3);
    // The entry matched "Global" without regard to case and was replaced by the item's spelling.
    // This is why a text change is heard between the validating and the selection notifications.
    EXPECT_EQ(Utf8(box->GetText()), "Global");
    EXPECT_EQ(ear->Take(), "editable:NID_TEXTBOX_VALIDATING editable:NID_TEXTBOX_TEXT_CHANGE "
                           "editable:NID_SELECTION_CHANGE editable:NID_TEXTBOX_VALIDATED");
}

TEST_F(ComboBoxes, a_press_dragged_from_the_box_into_the_list_selects_with_one_notification)
{
    Move(60, 30);
    // Qualified, because the fixture's own Press, which sends keys, hides the one for the pointer.
    ListFixture::Press(60, 30);
    ASSERT_TRUE(combo->IsDropDownOpen());
    const RCPtr<LListBox> list = combo->GetListBox();
    // The list opens on the press, with the button still down. The capture has to pass to the
    // list, or the moves and the release that follow would not reach it.
    EXPECT_EQ(window->GetCaptureControl().Get(), list.Get()) << "the press went on in the list";
    const VX::Point third = RowCentre(*list, 2);
    // Two moves inside the same row, so the drag goes on within it before the release.
    Move(third.x, third.y - 4);
    Move(third.x, third.y);
    Release(third.x, third.y);
    EXPECT_FALSE(combo->IsDropDownOpen());
    EXPECT_EQ(combo->GetSelectedIndex(), 2);
    EXPECT_EQ(Utf8(combo->GetText()), "Channel 3");
    // The drag passed over the list and ended in a choice, yet only the final choice is reported.
    EXPECT_EQ(ear->Take(), "comboBox:NID_SELECTION_CHANGE");
}

TEST_F(ComboBoxes, a_press_dragged_through_the_list_and_released_back_on_the_box_keeps_the_list_open)
{
    const RCPtr<LListBox> list = combo->GetListBox();
    Move(60, 30);
    ListFixture::Press(60, 30);
    const VX::Point third = RowCentre(*list, 2);
    // Makes item 2 the list's current one, so the test can show that passing over a row chooses
    // nothing.
    Move(third.x, third.y);
    ASSERT_EQ(list->GetCurrentIndex(), 2) << "the drag went through the list";
    // Back on the box itself, whose 150 x 20 start at (20, 20), but not at the point of the press.
    Move(100, 30);
    Release(100, 30);
    EXPECT_FALSE(window->GetCaptureControl());
    EXPECT_TRUE(combo->IsDropDownOpen()) << "left open for a click on an item";
    // The list's current item had moved to 2, but the combo box keeps item 0 until a choice is
    // really made.
    EXPECT_EQ(combo->GetSelectedIndex(), 0) << "nothing was chosen";
    EXPECT_EQ(ear->Take(), "");
}

TEST_F(ComboBoxes, however_the_list_closes_the_box_is_closed_and_focused_and_holds_the_choice_made)
{
    const RCPtr<LListBox> list = combo->GetListBox();
    // Taken while the list is still closed. The skin hangs it right below the box, where it also
    // opens, so the point holds for all the cases.
    const VX::Point third = RowCentre(*list, 2);
    // Goes through the window, so the focused control gets the key, as it would from a real
    // keyboard.
    const auto key = [this](std::uint32_t word) { window->DispatchKey(Key(word)); };
    // One drag from the box through the third row to the given point. Passing over the row makes
    // an item current, so a release outside has something it must discard.
    const auto dragAwayTo = [&](std::int32_t x, std::int32_t y) {
        Move(60, 30);
        ListFixture::Press(60, 30);
        Move(third.x, third.y);
        Move(x, y);
        Release(x, y);
    };
    struct Case
    {
        const char* cause;
        std::function<void()> close;
        bool clickFirst;   // opened by a click on the box first; else the closing press opens it
        std::int32_t look; // 1 closed and focused, 3 hovered as well
        std::int32_t chosen;
    };
    // The box is at 20,20, 150 x 20; the list hangs below it.
    const Case cases[] = {
        {"released right of the list", [&] { dragAwayTo(300, 60); }, false, 1, 0},
        {"released above the box", [&] { dragAwayTo(60, 5); }, false, 1, 0},
        {"Escape after the highlight moved", [&] { key(0x20280000); key(0x20280000); key(0x201B0000); }, true, 3, 0},
        {"a click on a row", [&] { Click(third); }, true, 1, 2},
        {"Return", [&] { key(0x20280000); key(0x20280000); key(0x200D0000); }, true, 3, 2},
    };
    // Two Downs move from item 0 to item 2; Return keeps that and Escape drops it. In these two
    // cases the pointer still rests on the box from the opening click, hence look 3, while a click
    // on a row has taken it away, hence look 1.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.cause);
        if (c.clickFirst)
        {
            Click(VX::Point(60, 30));
            ASSERT_TRUE(combo->IsDropDownOpen());
            // With the list open the focus is on the list, which is what lets the keys of the
            // cases reach it.
            ASSERT_EQ(window->GetFocusControl().Get(), list.Get());
        }
        c.close();
        EXPECT_FALSE(combo->IsDropDownOpen());
        EXPECT_FALSE(window->GetCaptureControl());
        EXPECT_EQ(window->GetFocusControl().Get(), combo.Get());
        EXPECT_EQ(combo->GetActiveLookIndex(), c.look);
        // The button went down on the box but came up elsewhere in some cases, so the pressed
        // condition has to be cleared in another way than by a release on the box.
        EXPECT_EQ(combo->GetConditionsParam()->NewConditions & VX::LControl::ConditionLeftPressed, 0u)
            << "the box still looks pressed";
        EXPECT_EQ(combo->GetSelectedIndex(), c.chosen);
        EXPECT_EQ(Utf8(combo->GetText()), c.chosen == 2 ? "Channel 3" : "Channel 1");
        // Cases that end without a choice must stay silent, even though the list's highlight
        // moved.
        EXPECT_EQ(ear->Take(), c.chosen == 0 ? "" : "comboBox:NID_SELECTION_CHANGE");

        // A capture or an open state left over from the closing would make this click fail, so it
        // tests what the checks above cannot see.
        Click(VX::Point(60, 30));
        EXPECT_TRUE(combo->IsDropDownOpen()) << "the next click on the box opens the list again";
        combo->ShowDropDown(false);
        // Returns to item 0 and empties the record, so each case starts from the same state.
        combo->SetSelectedIndex(0);
        ear->Take();
    }
}

TEST_F(ComboBoxes, a_click_opens_the_list_and_a_click_on_a_row_lights_it_and_chooses_it)
{
    // Rows that paint only their text where nothing is chosen still take the pointer.
    for (const char* name : {"comboBox", "clear"})
    {
        SCOPED_TRACE(name);
        const RCPtr<LComboBox> box = Combo(name);
        ear->Listen(*box, L"NID_SELECTION_CHANGE");
        const RCPtr<LListBox> list = box->GetListBox();
        // The root starts at the window's corner, so the box's position can be used as a window
        // position. The point is 40 across and half of the height of 20 down.
        const VX::Point centre(static_cast<std::int32_t>(box->GetPosition().x) + 40,
                               static_cast<std::int32_t>(box->GetPosition().y) + 10);
        Move(centre.x, centre.y);
        ListFixture::Press(centre.x, centre.y);
        Release(centre.x, centre.y);
        ASSERT_TRUE(box->IsDropDownOpen());
        EXPECT_FALSE(window->GetCaptureControl()) << "the opening click is over";

        const VX::Point third = RowCentre(*list, 2);
        Move(third.x, third.y);
        EXPECT_EQ(window->GetHoverControl().Get(), list->GetRow(2).Get());
        // Pointing at the row both selects and highlights it, which together give look 8, one more
        // than the look of 7 in the second set of seven. Row 0 has lost its selection and is back
        // at 0.
        EXPECT_EQ(list->GetRow(2)->GetActiveLookIndex(), 8) << "chosen by the pointer and lit up";
        EXPECT_EQ(list->GetRow(0)->GetActiveLookIndex(), 0);
        ListFixture::Press(third.x, third.y);
        // The choice is made on the release; closing on the press would leave that release to
        // whatever lies under the list.
        EXPECT_TRUE(box->IsDropDownOpen()) << "the press on a row closed the list";
        Release(third.x, third.y);
        EXPECT_FALSE(box->IsDropDownOpen());
        EXPECT_EQ(box->GetSelectedIndex(), 2);
        EXPECT_EQ(Utf8(box->GetText()), "Channel 3");
        EXPECT_EQ(ear->Take(), std::string(name) + ":NID_SELECTION_CHANGE");
    }
}

TEST_F(ComboBoxes, a_click_chooses_the_row_under_the_pointer_after_a_key_moved_the_choice)
{
    // Opened by a key, so that no pointer press has gone before the one under test.
    ASSERT_EQ(Press(*combo, 0x20280000), 0);
    const RCPtr<LListBox> list = combo->GetListBox();
    const VX::Point fourth = RowCentre(*list, 3);
    Move(fourth.x, fourth.y);
    ASSERT_EQ(list->GetCurrentIndex(), 3);
    // Sent straight to the list while the pointer stays over row 3, so the current item and the
    // row under the pointer now differ.
    EXPECT_EQ(list->OnKeyDown(Key(0x20260000)), 0);
    ASSERT_EQ(list->GetCurrentIndex(), 2) << "Up moved the choice from under the still pointer";
    // Pressed without a move before it, so the list has to look up the row under the pointer
    // itself. Relying on its current item would choose item 2.
    ListFixture::Press(fourth.x, fourth.y);
    Release(fourth.x, fourth.y);
    EXPECT_FALSE(combo->IsDropDownOpen());
    EXPECT_EQ(combo->GetSelectedIndex(), 3);
    EXPECT_EQ(Utf8(combo->GetText()), "Global");
}

} // namespace
