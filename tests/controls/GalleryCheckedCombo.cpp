// The checked combo box of the gallery, open: one item checked by a click on its box in the open
// list, which tints the control, and the list opened again by its key.

#include "GallerySupport.h"

#include "framework/controls/CheckedComboBox.h"
#include "framework/controls/CheckedListBox.h"

#include <gtest/gtest.h>

namespace
{

using ControlsTest::Fill;

// Shows a checked combo box with its list open and one of three items checked. The XML nests a
// hidden list with a row template inside the combo, and the same Box helper makes the check box of
// the rows and of the combo itself. Drive fills the list, checks the second item with the pointer
// and closes the list again. Focused builds on that state: it needs the items and the check Drive
// left, and works by keys alone.
constexpr std::uint32_t kInk = 0xFF20242Au;

// Closed (plain, focused, hover, both), open (plain, hover), disabled; then the same while an
// item is checked, tinted.
std::vector<Fill> ComboLooks()
{
    std::vector<Fill> looks;
    // Two tints times seven frames give the fourteen looks: 0 to 6 white while nothing is checked,
    // 7 to 13 tinted. This split at 7 is what the look index checks in Drive and Focused compare
    // against.
    for (const std::uint32_t tint : {0xFFFFFFFFu, 0xFFEAF1FBu})
        for (const std::uint32_t frame : {0xFF8A929Cu, 0xFF2F6BC8u, 0xFF6A7380u, 0xFF2F6BC8u, 0xFF2F6BC8u, 0xFF2F6BC8u,
                                          0xFFC4C8CEu})
            looks.push_back({tint, frame, kInk, 0.0f, 24});
    return looks;
}

std::vector<Fill> RowLooks()
{
    // The indent of 24 starts the text clear of the check box, which spans 6 to 18.
    const Fill plain{0xFFFFFFFFu, 0, kInk, 0.0f, 24};
    const Fill hover{0xFFDCE8F8u, 0, kInk, 0.0f, 24};
    const Fill chosen{0xFF2F6BC8u, 0, 0xFFFFFFFFu, 0.0f, 24};
    return {plain, hover, hover, plain, hover, hover, plain, chosen, chosen, chosen, chosen, chosen, chosen, chosen};
}

std::vector<Fill> BoxLooks()
{
    const Fill off{0xFFFFFFFFu, 0xFF6A7380u};
    const Fill on{0xFF2F6BC8u, 0xFF1F4F98u};
    return {off, off, off, off, off, off, off, on, on, on, on, on, on, on};
}

// The combo's own box only mirrors the selected item, so it leaves the focus to the combo.
std::string Box(int x, int y, bool focusable)
{
    return "<SubControl Class=\"Framework.Button\" Name=\"checkBox\" XPositionAbs=\"" + std::to_string(x) +
           "\" YPositionAbs=\"" + std::to_string(y) + "\" XSizeAbs=\"12\" YSizeAbs=\"12\">"
           "<Skin Name=\"box\" LookList=\"GalleryCheckedComboBox\"/>" +
           (focusable ? "" : "<CreateParamList><CreateParam ID=\"NOT_FOCUSABLE\">true</CreateParam></CreateParamList>") +
           "</SubControl>";
}

std::string Controls()
{
    // The list starts at the combo's lower edge (YPositionRel 1) and hangs outside it, hence
    // ClipToParent False. Its 60 pixels hold three rows of 20. The boxes are centred by hand: (20
    // - 12) / 2 = 4 in a row, (22 - 12) / 2 = 5 in the combo.
    return "<SubControl Class=\"Framework.CheckedComboBox\" Name=\"tracks\" XSizeAbs=\"130\" YSizeAbs=\"22\""
           " TabStop=\"1\"><Skin Name=\"tracks\" LookList=\"GalleryCheckedCombo\"/>"
           "<SubControl Class=\"Framework.CheckedListBox\" Name=\"listBox\" IsVisible=\"False\" ClipToParent=\"False\""
           " Z_Order=\"5\" XSizeToControl=\"Parent\" XSizeRel=\"1\" XSizeAbs=\"0\" YPositionToControl=\"Parent\""
           " YPositionRel=\"1\" YSizeAbs=\"60\"><Skin Name=\"l\" LookList=\"GalleryCheckedComboField\"/>"
           "<SubControl Class=\"Framework.CheckedListBoxItem\" Name=\"templateItem\" XSizeToControl=\"Client\""
           " XSizeRel=\"1\" XSizeAbs=\"0\" YSizeAbs=\"20\"><Skin Name=\"row\" LookList=\"GalleryCheckedComboRow\"/>" +
           Box(6, 4, true) + "</SubControl></SubControl>" + Box(6, 5, false) + "</SubControl>";
}

void Drive(Gallery::Session& session)
{
    // The cast gives null if the control is missing or of another class, which the assertion below
    // turns into an early return.
    const VX::RCPtr<VX::LCheckedComboBox> combo(
        dynamic_cast<VX::LCheckedComboBox*>(session.Find("checkedCombo/tracks").Get()));
    ASSERT_TRUE(combo);
    const VX::RCPtr<VX::LCheckedListBox> list = combo->GetCheckedList();
    ASSERT_TRUE(list);
    // Inserting at the current count appends, so the tracks get the indexes 0, 1 and 2.
    for (const char* track : {"Mute drums", "Solo bass", "Arm keys"})
        list->AddTextItem(list->GetItemCount(), ControlsTest::W(track));
    combo->SetSelectedIndex(1);
    ASSERT_EQ(combo->ShowDropDown(true), S_OK);
    EXPECT_LT(combo->GetActiveLookIndex(), 7);
    // Row controls are numbered from 1, so ItemControl2 shows the item with index 1, "Solo bass".
    // Its place is asked for only now that the list is open.
    const VX::Point box = session.CentreOf("checkedCombo/tracks/listBox/ItemControl2/checkBox");
    session.MovePointer(box.x, box.y);
    session.PressButton(true);
    session.PressButton(false);
    EXPECT_TRUE(session.RunUntil([&] { return list->IsItemChecked(1); }));
    EXPECT_GE(combo->GetActiveLookIndex(), 7) << "an item is checked";
    // Closed, its own box mirrors the item once it is selected again.
    ASSERT_EQ(combo->ShowDropDown(false), S_OK);
    combo->SetSelectedIndex(1);
    EXPECT_EQ(combo->FindChildControl(ControlsTest::W("checkBox"))->GetNormalizedValue(), 1.0);
}

// Opened again by its key, the list holds the focus: the next key moves its choice.
void Focused(Gallery::Session& session)
{
    const VX::RCPtr<VX::LCheckedComboBox> combo(
        dynamic_cast<VX::LCheckedComboBox*>(session.Find("checkedCombo/tracks").Get()));
    ASSERT_TRUE(combo);
    const VX::RCPtr<VX::LCheckedListBox> list = combo->GetCheckedList();
    // Keys go to the control with the focus, so the combo needs it before the first Down can open
    // the list.
    combo->SetFocus(true);
    EXPECT_TRUE(combo->HasFocus());
    session.PressKeys("Down");
    ASSERT_TRUE(session.RunUntil([&] { return combo->IsDropDownOpen(); }));
    EXPECT_TRUE(list->HasFocus());
    EXPECT_TRUE(list->IsItemSelected(1)) << "chosen by the text";
    // The choice moves on to item 2 while the check stays on item 1: choosing and checking are
    // separate states.
    session.PressKeys("Down");
    EXPECT_TRUE(session.RunUntil([&] { return list->IsItemSelected(2); }));
    EXPECT_TRUE(list->IsItemChecked(1));
    EXPECT_GE(combo->GetActiveLookIndex(), 7) << "open while an item is checked";
    // The list lies below the combo's own rectangle, so the two are joined, and this has to happen
    // before Escape closes the list.
    session.Keep(Gallery::Union(combo->GetRootRect(), list->GetRootRect()));
    session.PressKeys("Escape");
    EXPECT_TRUE(session.RunUntil([&] { return !combo->IsDropDownOpen(); }));
}

// No strings are registered because Drive adds the item texts itself. The height is the combo's 22
// plus the 60 of the open list.
const Gallery::Registration kCheckedCombo{{
    .name = "checkedCombo",
    .caption = "Checked combo",
    .order = 45,
    .width = 130,
    .height = 22 + 60,
    .looks =
        [](ControlsTest::SkinBuilder& skin) {
            skin.LookList("GalleryCheckedCombo", ComboLooks())
                .LookList("GalleryCheckedComboRow", RowLooks())
                .LookList("GalleryCheckedComboBox", BoxLooks())
                .LookList("GalleryCheckedComboField", {{0xFFFFFFFFu, 0xFF8A929Cu}});
        },
    .controls = Controls(),
    .drive = Drive,
    .focused = Focused,
}};

} // namespace
