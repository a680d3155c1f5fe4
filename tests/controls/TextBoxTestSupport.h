#pragma once
// Shared by the text box and numeric up-down tests: a skin of text boxes whose looks are fills
// with left-aligned text (8 pixels a character from x 3), and a memory clipboard installed as the
// application's.

#include "ControlsTestSupport.h"

#include "framework/controls/Clipboard.h"
#include "framework/controls/TextBox.h"
#include "platform/testing/MemoryClipboard.h"

#include <memory>

namespace ControlsTest
{

// Looks of a text box: light when not focused, dark when focused, blue selection.
inline std::vector<Fill> TextBoxLooks()
{
    std::vector<Fill> looks = NumberedLooks(0xFFE0E0E0);
    for (Fill& look : looks)
    {
        look.ink = 0xFF000000;
        look.align = 0.0f;
    }
    looks[3] = {0xFF202040, 0, 0xFFFFFFFF, 0.0f};
    looks[4] = {0xFF303050, 0, 0xFFFFFFFF, 0.0f};
    looks[6] = {0xFF909090, 0, 0xFF505050, 0.0f};
    looks[10] = {0xFF3060C0, 0, 0xFFFFFFFF, 0.0f};
    looks[11] = {0xFF4070D0, 0, 0xFFFFFFFF, 0.0f};
    return looks;
}

inline std::string TextBoxElement(const char* name, int x, int y, int width = 200)
{
    return std::string("<SubControl Class=\"Framework.TextBox\" Name=\"") + name + "\" XPositionAbs=\"" +
           std::to_string(x) + "\" YPositionAbs=\"" + std::to_string(y) + "\" XSizeAbs=\"" + std::to_string(width) +
           "\" YSizeAbs=\"20\" TabStop=\"1\"><Skin Name=\"t\" LookList=\"Text\"/></SubControl>";
}

// "root" holds the text boxes "box" and "other", plus what extra adds.
inline std::string TextBoxSkin(SkinBuilder builder = SkinBuilder(), const std::string& extra = "")
{
    return builder.LookList("Text", TextBoxLooks())
        .LookList("Back", {{0xFFFFFFFF}})
        .Controls("<SubControl Class=\"Test.Control\" Name=\"root\" XSizeAbs=\"400\" YSizeAbs=\"300\">"
                  "<Skin Name=\"root\" LookList=\"Back\"/>" +
                  TextBoxElement("box", 10, 10) + TextBoxElement("other", 10, 40) + extra + "</SubControl>")
        .Document();
}

class TextBoxFixture : public ControlsFixture
{
protected:
    void TearDown() override
    {
        VX::LClipboard::SetApplicationClipboard(nullptr);
        ControlsFixture::TearDown();
    }

    // The memory clipboard as the application's; edit requests reach the window's focus.
    void UseClipboard()
    {
        appClipboard = VX::LClipboard::Create(clipboard);
        appClipboard->SetEditTargetFinder([this] { return VX::LClipboard::EditTargetOf(window->GetFocusControl()); });
        ASSERT_EQ(appClipboard->Initialize(), S_OK);
        VX::LClipboard::SetApplicationClipboard(appClipboard);
    }

    // Text, caret and a selection whose anchor is its end away from the caret.
    static void Prepare(VX::LTextBox& box, const char* text, std::int32_t caret, std::int32_t start,
                        std::int32_t length)
    {
        box.ClearSelection();
        box.SetText(W(text));
        box.SetCaret(caret);
        if (length > 0)
            box.SetSelectionRange(start, length, caret == start ? start + length : start);
    }

    static void Type(VX::LTextBox& box, const wchar_t* text)
    {
        for (const wchar_t* c = text; *c; ++c)
            box.OnKeyDown(VX::LKeyParam::Create(VX::KeyCode(*c, 0), 0));
    }

    std::shared_ptr<VX::Platform::Testing::MemoryClipboard> clipboard =
        std::make_shared<VX::Platform::Testing::MemoryClipboard>();
    VX::RCPtr<VX::LClipboard> appClipboard;
};

} // namespace ControlsTest
