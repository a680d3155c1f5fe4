// The checked combo box of the gallery: one item checked by a click on its box in the open list,
// which tints the control and shows in the control's own box once the list has closed.

#include "GallerySupport.h"

#include "framework/controls/CheckedComboBox.h"
#include "framework/controls/CheckedListBox.h"

#include <gtest/gtest.h>

namespace
{

using ControlsTest::Fill;

constexpr std::uint32_t kInk = 0xFF20242Au;

// Closed (plain, focused, hover, both), open (plain, hover), disabled; then the same while an
// item is checked, tinted.
std::vector<Fill> ComboLooks()
{
    std::vector<Fill> looks;
    for (const std::uint32_t tint : {0xFFFFFFFFu, 0xFFEAF1FBu})
        for (const std::uint32_t frame : {0xFF8A929Cu, 0xFF2F6BC8u, 0xFF6A7380u, 0xFF2F6BC8u, 0xFF2F6BC8u, 0xFF2F6BC8u,
                                          0xFFC4C8CEu})
            looks.push_back({tint, frame, kInk, 0.0f, 24});
    return looks;
}

std::vector<Fill> RowLooks()
{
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

std::string Box(int x, int y)
{
    return "<SubControl Class=\"Framework.Button\" Name=\"checkBox\" XPositionAbs=\"" + std::to_string(x) +
           "\" YPositionAbs=\"" + std::to_string(y) + "\" XSizeAbs=\"12\" YSizeAbs=\"12\">"
           "<Skin Name=\"box\" LookList=\"GalleryCheckedComboBox\"/></SubControl>";
}

std::string Controls()
{
    return "<SubControl Class=\"Framework.CheckedComboBox\" Name=\"tracks\" XSizeAbs=\"130\" YSizeAbs=\"22\""
           " TabStop=\"1\"><Skin Name=\"tracks\" LookList=\"GalleryCheckedCombo\"/>"
           "<SubControl Class=\"Framework.CheckedListBox\" Name=\"listBox\" IsVisible=\"False\" ClipToParent=\"False\""
           " Z_Order=\"5\" XSizeToControl=\"Parent\" XSizeRel=\"1\" XSizeAbs=\"0\" YPositionToControl=\"Parent\""
           " YPositionRel=\"1\" YSizeAbs=\"60\"><Skin Name=\"l\" LookList=\"GalleryCheckedComboField\"/>"
           "<SubControl Class=\"Framework.CheckedListBoxItem\" Name=\"templateItem\" XSizeToControl=\"Client\""
           " XSizeRel=\"1\" XSizeAbs=\"0\" YSizeAbs=\"20\"><Skin Name=\"row\" LookList=\"GalleryCheckedComboRow\"/>" +
           Box(6, 4) + "</SubControl></SubControl>" + Box(6, 5) + "</SubControl>";
}

void Drive(Gallery::Session& session)
{
    const VX::RCPtr<VX::LCheckedComboBox> combo(
        dynamic_cast<VX::LCheckedComboBox*>(session.Find("checkedCombo/tracks").Get()));
    ASSERT_TRUE(combo);
    const VX::RCPtr<VX::LCheckedListBox> list = combo->GetCheckedList();
    ASSERT_TRUE(list);
    for (const char* track : {"Mute drums", "Solo bass", "Arm keys"})
        list->AddTextItem(list->GetItemCount(), ControlsTest::W(track));
    combo->SetSelectedIndex(1);
    ASSERT_EQ(combo->ShowDropDown(true), S_OK);
    EXPECT_LT(combo->GetActiveLookIndex(), 7);
    const VX::Point box = session.CentreOf("checkedCombo/tracks/listBox/ItemControl2/checkBox");
    session.MovePointer(box.x, box.y);
    session.PressButton(true);
    session.PressButton(false);
    EXPECT_TRUE(session.RunUntil([&] { return list->IsItemChecked(1); }));
    EXPECT_GE(combo->GetActiveLookIndex(), 7) << "an item is checked";
    // The text entry's combo box opens later and takes the focus, which closes this list; the own
    // box mirrors the item once it is selected again.
    ASSERT_EQ(combo->ShowDropDown(false), S_OK);
    combo->SetSelectedIndex(1);
    EXPECT_EQ(combo->FindChildControl(ControlsTest::W("checkBox"))->GetNormalizedValue(), 1.0);
}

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
}};

} // namespace
