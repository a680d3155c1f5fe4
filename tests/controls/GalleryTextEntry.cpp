// The text entry of the gallery: a focused text box with a selection and its caret, an empty box
// showing its placeholder, a disabled box, and a numeric up-down.

#include "GallerySupport.h"

#include "framework/controls/NumericUpDown.h"
#include "framework/controls/TextBox.h"

#include <gtest/gtest.h>

namespace
{

using ControlsTest::Fill;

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
    return {normal, hot, normal, focused, focused, normal, disabled, normal, normal, placeholder,
            selection, selection, normal, normal};
}

std::string Box(const std::string& name, int x, int y, int width)
{
    return "<SubControl Class=\"Framework.TextBox\" Name=\"" + name + "\" XPositionAbs=\"" + std::to_string(x) +
           "\" YPositionAbs=\"" + std::to_string(y) + "\" XSizeAbs=\"" + std::to_string(width) +
           "\" YSizeAbs=\"24\" TabStop=\"1\"><Skin Name=\"" + name + "\" LookList=\"GalleryText\"/></SubControl>";
}

std::string StepButton(const std::string& name, int y)
{
    return "<SubControl Class=\"Framework.Button\" Name=\"" + name + "\" XPositionAbs=\"62\" YPositionAbs=\"" +
           std::to_string(y) + "\" XSizeAbs=\"20\" YSizeAbs=\"12\"><Skin Name=\"" + name +
           "\" LookList=\"GalleryButton\"/></SubControl>";
}

std::string Controls()
{
    return Box("edit", 0, 0, 200) + Box("empty", 210, 0, 200) + Box("disabled", 0, 34, 200) +
           "<SubControl Class=\"Framework.NumericUpDown\" Name=\"number\" XPositionAbs=\"210\" YPositionAbs=\"34\""
           " XSizeAbs=\"82\" YSizeAbs=\"24\"><Skin Name=\"number\" LookList=\"GalleryCell\"/>" +
           Box("textBox", 0, 0, 60) + StepButton("buttonUp", 0) + StepButton("buttonDown", 12) + "</SubControl>";
}

std::string Strings()
{
    return Gallery::Texts("Framework.Panel", "empty", {{"LABEL", "Program name"}}) +
           Gallery::Texts("Framework.NumericUpDown", "buttonUp", {{"LABEL", "+"}}) +
           Gallery::Texts("Framework.NumericUpDown", "buttonDown", {{"LABEL", "-"}});
}

void Drive(Gallery::Session& session)
{
    session.Find("text/disabled")->SetText(VX::String(L"Channel 10"));
    session.Find("text/disabled")->SetEnabled(false);
    const VX::RCPtr<VX::LNumericUpDown> number(dynamic_cast<VX::LNumericUpDown*>(session.Find("text/number").Get()));
    ASSERT_TRUE(number);
    ASSERT_EQ(number->SetValueRange(0, 127, 0), S_OK);
    number->SetNormalizedValue(number->PositionFromValue(64));
    EXPECT_EQ(ControlsTest::Utf8(number->GetTextBox()->GetText()), "64");
}

// The window has one focus: the edit box takes it last, for its caret, after the tip's wait,
// which would have blinked the caret off.
void Finish(Gallery::Session& session)
{
    const VX::RCPtr<VX::LTextBox> edit(dynamic_cast<VX::LTextBox*>(session.Find("text/edit").Get()));
    ASSERT_TRUE(edit);
    edit->SetText(VX::String(L"Kestrel II pad 7"));
    edit->SetFocus(true);
    edit->SetCaret(14);
    edit->SetSelection(11, 13);
    EXPECT_TRUE(edit->HasFocus());
    EXPECT_EQ(edit->GetActiveLookIndex(), VX::LTextBox::LookFocused);
    const VX::RCPtr<VX::LTextBox> empty(dynamic_cast<VX::LTextBox*>(session.Find("text/empty").Get()));
    EXPECT_EQ(empty->GetActiveLookIndex(), VX::LTextBox::LookPlaceholderShown);
}

const Gallery::Registration kTextEntry{{
    .name = "text",
    .caption = "Text entry",
    .order = 95,
    .width = 420,
    .height = 60,
    .looks = [](ControlsTest::SkinBuilder& skin) { skin.LookList("GalleryText", TextLooks()); },
    .controls = Controls(),
    .strings = Strings(),
    .drive = Drive,
    .finish = Finish,
}};

} // namespace
