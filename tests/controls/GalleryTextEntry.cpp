// The text entry of the gallery: a focused text box with a selection and its caret, an empty box
// showing its placeholder, a disabled box, a numeric up-down, and a combo box open on the channel
// list with its bar.

#include "GallerySupport.h"

#include "framework/controls/ComboBox.h"
#include "framework/controls/ListBox.h"
#include "framework/controls/NumericUpDown.h"
#include "framework/controls/TextBox.h"

#include <gtest/gtest.h>

namespace
{

using ControlsTest::Fill;

// Builds the text boxes, the up-down and the combo box as skin XML and checks them in three steps.
// Drive sets up what needs no focus: the disabled box's text and the up-down's value. Finish
// checks the placeholder and the combo's first choice, which Focused changes later. Focused gives
// the focus first to the edit box and then to the combo box, sends keys to each, and keeps the
// pixels of each while it still holds the focus.
constexpr std::uint32_t kInk = 0xFF20242Au;
constexpr std::uint32_t kField = 0xFFFFFFFFu;
constexpr std::uint32_t kFrame = 0xFF8A929Cu;
constexpr std::uint32_t kFocus = 0xFF2F6FD0u;

// Normal, hot, placeholder shown, focused, focused and hot, -, disabled, -, -, the placeholder,
// the selection, the selection while hot, -, -.
std::vector<Fill> TextLooks()
{
    const Fill normal{kField, kFrame, kInk, 0.0f};
    const Fill hot{kField, 0xFF5A8FD0u, kInk, 0.0f};
    const Fill focused{kField, kFocus, kInk, 0.0f};
    const Fill disabled{0xFFEDEEF0u, 0xFFCCCCCCu, 0xFF9AA0A8u, 0.0f};
    const Fill placeholder{kField, 0, 0xFF9AA0A8u, 0.0f};
    const Fill selection{0xFF2F6FD0u, 0, 0xFFFFFFFFu, 0.0f};
    // The position in the list is the state's index. Index 2 is the box while its placeholder
    // shows, and index 9 is the look of the placeholder text itself.
    return {normal, hot, normal, focused, focused, normal, disabled, normal, normal, placeholder,
            selection, selection, normal, normal};
}

// The combo box: closed (plain, focused, hover, both), open (plain, hover), disabled.
std::vector<Fill> ComboLooks()
{
    const Fill closed{kField, kFrame, kInk, 0.0f};
    const Fill hover{kField, 0xFF5A8FD0u, kInk, 0.0f};
    const Fill open{0xFFE8F0FBu, kFocus, kInk, 0.0f};
    // The two focused states share the hover fill, so a closed box with the focus looks the same
    // as one under the pointer.
    return {closed, hover, hover, hover, open, open, {0xFFEDEEF0u, 0xFFCCCCCCu, 0xFF9AA0A8u, 0.0f}};
}

// Rows: plain, hover; selected from 7 on; disabled at 6 and 13.
std::vector<Fill> RowLooks()
{
    const Fill plain{kField, 0, kInk, 0.0f};
    const Fill hover{0xFFDCE8F8u, 0, kInk, 0.0f};
    const Fill selected{kFocus, 0, 0xFFFFFFFFu, 0.0f};
    const Fill disabled{kField, 0, 0xFF9AA0A8u, 0.0f};
    return {plain,    hover,    hover,    plain,    hover,    hover,    disabled,
            selected, selected, selected, selected, selected, selected, disabled};
}

std::string ComboXml()
{
    // The list starts hidden, is placed at the combo's lower edge and is not clipped to it, since
    // it would otherwise be cut off by a parent 24 high. YMaxSizeAbs cuts its 80 down to 60, three
    // rows of 20, so that the 17 items need the bar. The template row is 16 narrower than the
    // list's client area, the width of the bar.
    const std::string docked = "XIsDocked=\"True\" YIsDocked=\"True\" ";
    return "<SubControl Class=\"Framework.ComboBox\" Name=\"channel\" XPositionAbs=\"210\" YPositionAbs=\"0\""
           " XSizeAbs=\"200\" YSizeAbs=\"24\" TabStop=\"1\"><Skin Name=\"channel\" LookList=\"GalleryComboBox\"/>"
           "<CreateParamList><CreateParam ID=\"INITIAL_SELECTED_INDEX\">9</CreateParam></CreateParamList>"
           "<SubControl Class=\"Framework.ListBox\" Name=\"listBox\" IsVisible=\"False\" ClipToParent=\"False\""
           " Z_Order=\"5\" XSizeToControl=\"Parent\" XSizeRel=\"1\" XSizeAbs=\"0\" YPositionToControl=\"Parent\""
           " YPositionRel=\"1\" YSizeAbs=\"80\" YMaxSizeAbs=\"60\"><Skin Name=\"l\" LookList=\"GalleryCell\"/>" +
           ControlsTest::ScrollBarXml("vBar", true,
                                      docked + "XPositionToControl=\"Parent\" XPositionRel=\"1\" XPlacementAnchor=\"1\""
                                               " XSizeAbs=\"16\" YPositionToControl=\"Parent\" YSizeToControl=\"Parent\""
                                               " YSizeRel=\"1\" YSizeAbs=\"0\"",
                                      "GalleryBar", "GalleryThumb", "GalleryChannel") +
           "<SubControl Class=\"Framework.ListBoxItem\" Name=\"templateItem\" XSizeToControl=\"Client\" XSizeRel=\"1\""
           " XSizeAbs=\"-16\" YSizeAbs=\"20\"><Skin Name=\"row\" LookList=\"GalleryComboRow\"/></SubControl>"
           "</SubControl></SubControl>";
}

std::string Box(const std::string& name, int x, int y, int width)
{
    return "<SubControl Class=\"Framework.TextBox\" Name=\"" + name + "\" XPositionAbs=\"" + std::to_string(x) +
           "\" YPositionAbs=\"" + std::to_string(y) + "\" XSizeAbs=\"" + std::to_string(width) +
           "\" YSizeAbs=\"24\" TabStop=\"1\"><Skin Name=\"" + name + "\" LookList=\"GalleryText\"/></SubControl>";
}

std::string StepButton(const std::string& name, int y)
{
    // The buttons start at 62, 2 past the 60 wide text box, and end at 82, the up-down's width.
    // Two of them, 12 high, fill its height of 24.
    return "<SubControl Class=\"Framework.Button\" Name=\"" + name + "\" XPositionAbs=\"62\" YPositionAbs=\"" +
           std::to_string(y) + "\" XSizeAbs=\"20\" YSizeAbs=\"12\"><Skin Name=\"" + name +
           "\" LookList=\"GalleryButton\"/></SubControl>";
}

std::string Controls()
{
    // Rows of boxes 24 high at 0, 34 and 68 end at 92, the exhibit's height. In the last row the
    // empty box ends at 110 and the up-down runs from 118 to 200, level with the boxes above.
    return Box("edit", 0, 0, 200) + Box("disabled", 0, 34, 200) + Box("empty", 0, 68, 110) +
           "<SubControl Class=\"Framework.NumericUpDown\" Name=\"number\" XPositionAbs=\"118\" YPositionAbs=\"68\""
           " XSizeAbs=\"82\" YSizeAbs=\"24\"><Skin Name=\"number\" LookList=\"GalleryCell\"/>" +
           Box("textBox", 0, 0, 60) + StepButton("buttonUp", 0) + StepButton("buttonDown", 12) + "</SubControl>" +
           ComboXml();
}

std::string ChannelItems()
{
    std::vector<std::pair<std::string, std::string>> items;
    // Items 0 to 15 are "Channel 1" to "Channel 16" and item 16 is "Global". The id carries the
    // index from zero, so ITEM.09 is "Channel 10", the one the combo's INITIAL_SELECTED_INDEX
    // picks.
    for (int i = 0; i < 17; ++i)
    {
        char id[16];
        std::snprintf(id, sizeof id, "ITEM.%02d", i);
        items.emplace_back(id, i < 16 ? "Channel " + std::to_string(i + 1) : std::string("Global"));
    }
    return Gallery::Texts("Framework.Panel", "channel", items);
}

std::string Strings()
{
    // The LABEL of the empty box is its placeholder, not its text. The step buttons are keyed by
    // the up-down's class because they are its direct children.
    return Gallery::Texts("Framework.Panel", "empty", {{"LABEL", "Program name"}}) +
           Gallery::Texts("Framework.NumericUpDown", "buttonUp", {{"LABEL", "+"}}) +
           Gallery::Texts("Framework.NumericUpDown", "buttonDown", {{"LABEL", "-"}}) + ChannelItems();
}

void Drive(Gallery::Session& session)
{
    session.Find("text/disabled")->SetText(VX::String(L"Channel 10"));
    session.Find("text/disabled")->SetEnabled(false);
    const VX::RCPtr<VX::LNumericUpDown> number(dynamic_cast<VX::LNumericUpDown*>(session.Find("text/number").Get()));
    ASSERT_TRUE(number);
    ASSERT_EQ(number->SetValueRange(0, 127, 0), S_OK);
    // The control takes a position within its range, so 64 is converted first; this needs the
    // range set above.
    number->SetNormalizedValue(number->PositionFromValue(64));
    EXPECT_EQ(ControlsTest::Utf8(number->GetTextBox()->GetText()), "64");
}

void Finish(Gallery::Session& session)
{
    const VX::RCPtr<VX::LTextBox> empty(dynamic_cast<VX::LTextBox*>(session.Find("text/empty").Get()));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->GetActiveLookIndex(), VX::LTextBox::LookPlaceholderShown);
    const VX::RCPtr<VX::LComboBox> channel(dynamic_cast<VX::LComboBox*>(session.Find("text/channel").Get()));
    ASSERT_TRUE(channel);
    // Comes from the initial index 9 and has to be checked before Focused moves the choice to 10.
    EXPECT_EQ(ControlsTest::Utf8(channel->GetText()), "Channel 10");
}

// The edit box and the open list each hold the focus for their picture, and the keys that reach
// them show it: the box is typed into and its selection made by keys, the list's choice moves.
void Focused(Gallery::Session& session)
{
    const VX::RCPtr<VX::LTextBox> edit(dynamic_cast<VX::LTextBox*>(session.Find("text/edit").Get()));
    ASSERT_TRUE(edit);
    edit->SetText(VX::String(L"Kestrel II pad"));
    edit->SetFocus(true);
    // The text has 14 characters; the space and the 7 make it 16 with the caret at the end. The
    // first Ctrl+Shift+Left selects back to 15, over "7", and the second to 11, over "pad ".
    for (const char* keys : {"End", "space", "7", "Ctrl+Shift+Left", "Ctrl+Shift+Left"})
        session.PressKeys(keys);
    // Only the last key brings the start to 11, so once this holds all the keys have been handled.
    EXPECT_TRUE(session.RunUntil([&] { return edit->GetSelectionStart() == 11; }));
    EXPECT_EQ(ControlsTest::Utf8(edit->GetText()), "Kestrel II pad 7");
    // From 11 to 16, the characters "pad 7"; the caret sits at the front because the selection was
    // made leftwards.
    EXPECT_EQ(edit->GetSelectionLength(), 5);
    EXPECT_EQ(edit->GetCaret(), 11);
    EXPECT_TRUE(edit->HasFocus());
    EXPECT_EQ(edit->GetActiveLookIndex(), VX::LTextBox::LookFocused);
    // Must come before the combo box takes the focus, or the picture would lose the box's focused
    // look.
    session.Keep(edit->GetRootRect());

    const VX::RCPtr<VX::LComboBox> channel(dynamic_cast<VX::LComboBox*>(session.Find("text/channel").Get()));
    ASSERT_TRUE(channel);
    channel->SetFocus(true);
    // The first Down only opens the list, with item 9 still chosen; the second one, below, moves
    // the choice to 10.
    session.PressKeys("Down");
    ASSERT_TRUE(session.RunUntil([&] { return channel->IsDropDownOpen(); }));
    const VX::RCPtr<VX::LListBox> list = channel->GetListBox();
    EXPECT_TRUE(list->HasFocus());
    EXPECT_FALSE(edit->HasFocus());
    EXPECT_TRUE(list->IsItemSelected(9)) << "chosen by the text";
    EXPECT_TRUE(list->IsBarShown(true)) << "17 channels in 3 rows";
    session.PressKeys("Down");
    EXPECT_TRUE(session.RunUntil([&] { return list->IsItemSelected(10); }));
    // The list lies outside the combo's own rectangle, so the two are joined to keep both in one
    // piece.
    session.Keep(Gallery::Union(channel->GetRootRect(), list->GetRootRect()));
    // Closes the list so that it neither covers nor takes keys from the exhibits whose focused
    // step comes later.
    session.PressKeys("Escape");
    EXPECT_TRUE(session.RunUntil([&] { return !channel->IsDropDownOpen(); }));
}

const Gallery::Registration kTextEntry{{
    .name = "text",
    .caption = "Text entry",
    .order = 95,
    .width = 420,
    .height = 92,
    .looks =
        [](ControlsTest::SkinBuilder& skin) {
            skin.LookList("GalleryText", TextLooks()).LookList("GalleryComboBox", ComboLooks()).LookList("GalleryComboRow", RowLooks());
        },
    .controls = Controls(),
    .strings = Strings(),
    .drive = Drive,
    .finish = Finish,
    .focused = Focused,
}};

} // namespace
