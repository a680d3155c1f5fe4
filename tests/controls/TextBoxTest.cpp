// Text boxes: the key table, typing limits and the filter, the validation round, editing through
// the clipboard on a memory clipboard, the caret's blink and drawing, and mouse selection.

#include "TextBoxTestSupport.h"

#include "framework/controlbase/StandardControls.h"
#include "framework/controls/MenuDescriptor.h"
#include "framework/controls/PopupMenu.h"
#include "framework/core/NotificationCenter.h"
#include "framework/render/RectRegion.h"
#include "framework/skin/HotKeys.h"

namespace
{

using namespace ControlsTest;
using VX::LTextBox;
using VX::RCPtr;

// Fixture for tests that work on one text box: the skin is loaded and its window open before the
// test body starts. Nothing has the focus yet and no application clipboard is installed, so a test
// that needs either calls SetFocus or UseClipboard itself.
class TextBoxes : public TextBoxFixture
{
protected:
    // A failed assertion here keeps the test body from running, so the tests use box without
    // checking it again.
    void SetUp() override
    {
        TextBoxFixture::SetUp();
        Load(TextBoxSkin());
        Open("root");
        box = Find<LTextBox>("box");
        ASSERT_TRUE(box);
    }
    void TearDown() override
    {
        // The reference is dropped before the base class tears down, so the fixture does not hold
        // the control past that point.
        box = nullptr;
        TextBoxFixture::TearDown();
    }

    RCPtr<LTextBox> box;
};

// One row of the key table: the state handed to Prepare, the key code, then the state and answer
// expected afterwards.
struct KeyCase
{
    const char* text;
    std::int32_t caret;
    std::int32_t start; // selection; the anchor is its end away from the caret
    // 0 stands for no selection; Prepare then sets the caret alone and start is not used.
    std::int32_t length;
    std::uint32_t key;
    const char* after;
    std::int32_t caretAfter;
    std::int32_t startAfter;
    std::int32_t lengthAfter;
    // OnKeyDown's result: 1 lets the key travel on, 0 ends it at the box, even where nothing
    // changed, as for a plain C key press.
    std::int32_t answer;
};

// Builds the code the way Type does, so these rows take the path of a typed character, not that of
// a key press. The two differ for Backspace: Char(8) leaves "ab" alone, while the key press
// 0x20080000 deletes.
std::uint32_t Char(wchar_t c)
{
    return VX::KeyCode(c, 0).Code;
}

// Runs each row on the same box and compares text, caret, selection and answer. Extending moves
// the caret against a fixed anchor: in "abcdef" with 2 to 4 selected and the caret at 2, the
// anchor is 4, so Shift+Right leaves 3 to 4 selected; with the caret at 4 the anchor is 2 and the
// selection grows to 2 to 5.
TEST_F(TextBoxes, the_key_table_edits_moves_and_passes_keys_on)
{
    // In the key press codes the top byte holds 0x20 for key down, plus 0x01 for Ctrl or 0x02 for
    // Shift, and the byte after it is the virtual key; key-ups lack the 0x20. Rows worth knowing:
    // a plain Left drops the selection and steps from the caret (3 to 2), not to the selection's
    // edge; Shift+Delete deletes backwards; Ctrl+A selects everything, leaves the caret at 1 and
    // still answers 1.
    const KeyCase cases[] = {
        // word moves and deletes
        {"abc def", 7, 0, 0, 0x21250000, "abc def", 4, 0, 0, 0},
        {"abc  def", 5, 0, 0, 0x21250000, "abc  def", 0, 0, 0, 0},
        {"abc def", 0, 0, 0, 0x21270000, "abc def", 4, 0, 0, 0},
        {"abc def", 4, 0, 0, 0x21270000, "abc def", 7, 0, 0, 0},
        {"abc def", 4, 0, 0, 0x212E0000, "abc ", 4, 0, 0, 0},
        {"abc def", 0, 0, 0, 0x23270000, "abc def", 4, 0, 4, 0},
        {"abc def", 7, 0, 0, 0x23250000, "abc def", 4, 4, 3, 0},
        // Shift extension
        {"abc", 3, 0, 0, 0x22250000, "abc", 2, 2, 1, 0},
        {"abcdef", 2, 2, 2, 0x22270000, "abcdef", 3, 3, 1, 0},
        {"abcdef", 4, 2, 2, 0x22270000, "abcdef", 5, 2, 3, 0},
        {"abcdef", 4, 0, 0, 0x22240000, "abcdef", 0, 0, 4, 0},
        {"abcdef", 2, 0, 0, 0x22230000, "abcdef", 6, 2, 4, 0},
        {"abc", 0, 0, 0, 0x22250000, "abc", 0, 0, 0, 0},
        // Backspace and Delete at both ends
        {"abc", 0, 0, 0, 0x20080000, "abc", 0, 0, 0, 0},
        {"abc", 3, 0, 0, 0x20080000, "ab", 2, 0, 0, 0},
        {"abc", 3, 0, 0, 0x202E0000, "abc", 3, 0, 0, 0},
        {"abc", 0, 0, 0, 0x202E0000, "bc", 0, 0, 0, 0},
        {"abc", 2, 0, 0, 0x222E0000, "ac", 1, 0, 0, 0},
        {"abcd", 3, 1, 2, 0x20080000, "ad", 1, 0, 0, 0},
        // plain moves
        {"abcd", 3, 1, 2, 0x20250000, "abcd", 2, 0, 0, 0},
        {"abcd", 4, 0, 0, 0x20270000, "abcd", 4, 0, 0, 0},
        {"abcd", 2, 0, 0, 0x20240000, "abcd", 0, 0, 0, 0},
        {"abcd", 2, 0, 0, 0x20230000, "abcd", 4, 0, 0, 0},
        // keys that travel on
        {"abc", 1, 0, 0, 0x20260000, "abc", 1, 0, 0, 1},
        {"abc", 1, 0, 0, 0x22280000, "abc", 1, 0, 0, 1},
        {"abc", 1, 0, 0, 0x21410000, "abc", 1, 0, 3, 1},
        {"abc", 1, 0, 0, 0x21430000, "abc", 1, 0, 0, 1},
        {"abc", 1, 0, 0, 0x24200000, "abc", 1, 0, 0, 1},
        {"abc", 1, 0, 0, 0x20740000, "abc", 1, 0, 0, 1},
        {"abc", 1, 0, 0, 0x20430000, "abc", 1, 0, 0, 0},
        // typed characters
        {"ab", 1, 0, 0, Char(L'x'), "axb", 2, 0, 0, 0},
        {"abcd", 3, 1, 2, Char(L'x'), "axd", 2, 0, 0, 0},
        {"ab", 1, 0, 0, Char(9), "ab", 1, 0, 0, 1},
        {"ab", 1, 0, 0, Char(8), "ab", 1, 0, 0, 0},
        {"ab", 1, 0, 0, Char(0x1B), "ab", 1, 0, 0, 1},
        // key-ups change nothing
        {"abc", 1, 0, 0, 0x00250000, "abc", 1, 0, 0, 0},
        {"abc", 1, 0, 0, 0x00080000, "abc", 1, 0, 0, 0},
    };
    for (const KeyCase& c : cases)
    {
        char key[16];
        std::snprintf(key, sizeof key, "%08X", c.key);
        // Names the failing row, since the expectations below have the same line for every case.
        SCOPED_TRACE(std::string(c.text) + " caret " + std::to_string(c.caret) + " key " + key);
        // Resets text, caret and selection, so no row depends on what the previous one left
        // behind.
        Prepare(*box, c.text, c.caret, c.start, c.length);
        VX::KeyCode code;
        code.Code = c.key;
        // The handler is called directly, so the box needs no focus and the answer can be checked
        // before any routing to other controls.
        EXPECT_EQ(box->OnKeyDown(VX::LKeyParam::Create(code, 0)), c.answer);
        EXPECT_EQ(Utf8(box->GetText()), c.after);
        EXPECT_EQ(box->GetCaret(), c.caretAfter);
        EXPECT_EQ(box->GetSelectionStart(), c.startAfter);
        EXPECT_EQ(box->GetSelectionLength(), c.lengthAfter);
    }
}

// The maximum length binds typing and pasting, while the character filter binds typing alone.
TEST_F(TextBoxes, typing_keeps_the_maximum_length_and_the_filter_and_paste_keeps_only_the_length)
{
    UseClipboard();
    box->SetText(W("abc"));
    box->SetMaxLength(3);
    Type(*box, L"d");
    EXPECT_EQ(Utf8(box->GetText()), "abc");
    // Both ends of SetSelection are inclusive, so this selects the single character "b". Typing
    // over it removes one and adds one, which fits the limit of 3.
    box->SetSelection(1, 1);
    Type(*box, L"d");
    EXPECT_EQ(Utf8(box->GetText()), "adc");
    EXPECT_EQ(box->GetCaret(), 2);

    // A text set longer than the maximum: the character that did not go in moves no caret.
    box->SetText(W("abcdef"));
    // The selected "b" is removed first, leaving 5 characters, still over the limit of 3. The "x"
    // is refused, but the removal stands and the caret stays where the selection began.
    box->SetSelection(1, 1);
    Type(*box, L"x");
    EXPECT_EQ(Utf8(box->GetText()), "acdef");
    EXPECT_EQ(box->GetCaret(), 1);

    // A maximum of 0 means no limit; without it the five characters reached below would not fit.
    box->SetMaxLength(0);
    box->SetText(W("1"));
    box->SetCaret(1);
    box->SetCharacterFilter(W("0123456789"));
    // "a" and "-" are dropped one by one and "2" still goes in: a refused character does not end
    // the typing.
    Type(*box, L"a-2");
    EXPECT_EQ(Utf8(box->GetText()), "12");
    // Text with characters outside the filter, to show that paste lets them through.
    clipboard->OtherCopiesText("ab-");
    EXPECT_EQ(box->PerformEdit(VX::kEditPaste), S_OK);
    EXPECT_EQ(Utf8(box->GetText()), "12ab-");
    EXPECT_EQ(box->GetCaret(), 5);

    // Too long beside the entry, the pasted text replaces it; too long on its own, it is refused.
    box->SetMaxLength(6);
    // The entry has 5 characters and the clipboard 3: together 8, over the limit of 6, but 3 fits
    // alone, so the paste replaces the whole entry.
    EXPECT_TRUE(box->CanPerformEdit(VX::kEditPaste));
    EXPECT_EQ(box->PerformEdit(VX::kEditPaste), S_OK);
    EXPECT_EQ(Utf8(box->GetText()), "ab-");
    EXPECT_EQ(box->GetCaret(), 3);
    // Lowering the maximum cuts the present text at once, here "ab-" to "ab", whereas SetText
    // above accepted a text longer than the maximum.
    box->SetMaxLength(2);
    ASSERT_EQ(Utf8(box->GetText()), "ab");
    // The clipboard's 3 characters exceed 2 even on their own. The query and the edit must agree,
    // or a menu would offer a paste that fails.
    EXPECT_FALSE(box->CanPerformEdit(VX::kEditPaste));
    EXPECT_EQ(box->PerformEdit(VX::kEditPaste), E_FAIL);
    EXPECT_EQ(Utf8(box->GetText()), "ab");
}

// Copies between two boxes through the application clipboard, which sends each edit to the box
// holding the focus. The focus therefore has to be moved before each copy and paste.
TEST_F(TextBoxes, a_number_the_program_copied_is_offered_and_pasted_over_a_full_number_box)
{
    UseClipboard();
    const RCPtr<LTextBox> other = Find<LTextBox>("other");
    for (const RCPtr<LTextBox>& b : {box, other})
        b->SetMaxLength(3);
    box->SetText(W("123"));
    box->SetFocus(true);
    // An end of -1 selects to the end of the text.
    box->SetSelection(0, -1);
    ASSERT_EQ(appClipboard->PerformEditOnFocusedControl(VX::kEditCopy), S_OK);
    // The rest of the test is about a clipboard the program itself owns, so that ownership is
    // established first.
    ASSERT_EQ(clipboard->GetOwner(), VX::Platform::Testing::MemoryClipboard::Owner::Program);

    other->SetText(W("36"));
    other->SetFocus(true);
    other->SetCaret(2);
    VX::MenuItemState state;
    // Starts disabled, so an enabled item below can come from nothing but the query.
    state.Enabled = false;
    EXPECT_EQ(other->QueryCommandState(nullptr, 2, W("NID_EDIT_PASTE_REQ"), &state), 0);
    EXPECT_TRUE(state.Enabled) << "Paste is greyed out for the program's own copy";
    EXPECT_EQ(appClipboard->PerformEditOnFocusedControl(VX::kEditPaste), S_OK);
    // "36" and "123" make 5 characters against a limit of 3, so the copy replaces the entry.
    EXPECT_EQ(Utf8(other->GetText()), "123");

    // Beside a shorter entry the text goes in at the caret, as typed.
    box->SetText(W("4"));
    box->SetSelection(0, -1);
    box->SetFocus(true);
    ASSERT_EQ(appClipboard->PerformEditOnFocusedControl(VX::kEditCopy), S_OK);
    other->SetFocus(true);
    other->SetText(W("12"));
    other->SetCaret(1);
    EXPECT_EQ(appClipboard->PerformEditOnFocusedControl(VX::kEditPaste), S_OK);
    // 2 characters plus 1 just reach the limit of 3, so "4" is inserted at caret 1 and nothing is
    // replaced.
    EXPECT_EQ(Utf8(other->GetText()), "142");
}

// Text length and caret count UTF-16 units, so a character outside the basic plane takes two
// places.
TEST_F(TextBoxes, letters_beyond_ascii_and_both_halves_of_a_surrogate_pair_are_typed)
{
    Type(*box, L"\u00E9\u0416");
    // The two halves of U+1F3B9 arrive as separate key events. Each must be accepted alone, though
    // neither is a character by itself.
    box->OnKeyDown(VX::LKeyParam::Create(VX::KeyCode(static_cast<wchar_t>(0xD83C), 0), 0));
    box->OnKeyDown(VX::LKeyParam::Create(VX::KeyCode(static_cast<wchar_t>(0xDFB9), 0), 0));
    const VX::String text = box->GetText();
    ASSERT_EQ(text.GetLength(), 4u);
    EXPECT_EQ(text.GetText()[0], 0xE9);
    EXPECT_EQ(text.GetText()[1], 0x416);
    EXPECT_EQ(text.GetText()[2], 0xD83C);
    EXPECT_EQ(text.GetText()[3], 0xDFB9);
    EXPECT_EQ(box->GetCaret(), 4);
}

// Moving the focus away validates the box first. A refusal leaves the focus where it was and
// suppresses the validated notification.
TEST_F(TextBoxes, a_refusing_listener_keeps_the_text_and_the_focus)
{
    const RCPtr<LTextBox> other = Find<LTextBox>("other");
    box->SetFocus(true);
    Type(*box, L"12");
    ear->Listen(*box, L"NID_TEXTBOX_VALIDATING");
    ear->Listen(*box, L"NID_TEXTBOX_VALIDATED");
    // The listener answers by writing into the payload, which the box reads after the notification
    // returns. The payload is handed out as const, hence the cast.
    ear->onHeard = [](VX::LNotificationDistributor*, VX::LNotification* notification) {
        if (auto* params = dynamic_cast<VX::LTextValidationParams*>(
                const_cast<VX::LRefCountedObject*>(notification->GetPayload().Get())))
            params->Accept = false;
    };
    other->SetFocus(true);
    EXPECT_TRUE(box->HasFocus());
    EXPECT_FALSE(other->HasFocus());
    EXPECT_EQ(Utf8(box->GetText()), "12");
    // The validating notification is heard once, and no validated one follows the refusal.
    EXPECT_EQ(ear->Take(), "box:NID_TEXTBOX_VALIDATING");
    VX::KeyCode enter;
    enter.Code = 0x200D0000;
    // Enter is taken by the box even while its text is being refused.
    EXPECT_EQ(box->OnKeyDown(VX::LKeyParam::Create(enter, 0)), 0);

    ear->onHeard = nullptr;
    // Discards what the Enter key made the listener hear, so the last expectation sees just the
    // second focus change.
    ear->Take();
    other->SetFocus(true);
    EXPECT_TRUE(other->HasFocus());
    EXPECT_EQ(ear->Take(), "box:NID_TEXTBOX_VALIDATING box:NID_TEXTBOX_VALIDATED");
}

// A listener may replace the text during validation, and the box has to show the replacement by
// the time the validated notification goes out.
TEST_F(TextBoxes, a_rewriting_listener_shows_its_text_before_the_validated_notification)
{
    box->SetText(W("7"));
    ear->Listen(*box, L"NID_TEXTBOX_VALIDATING");
    ear->Listen(*box, L"NID_TEXTBOX_VALIDATED");
    std::string shown;
    std::string carried;
    ear->onHeard = [&](VX::LNotificationDistributor*, VX::LNotification* notification) {
        auto* params = dynamic_cast<VX::LTextValidationParams*>(
            const_cast<VX::LRefCountedObject*>(notification->GetPayload().Get()));
        // A failed assertion leaves this lambda, not the test; shown then stays empty and the
        // comparison below fails too.
        ASSERT_NE(params, nullptr);
        if (VX::String(notification->GetIdentifier()) == L"NID_TEXTBOX_VALIDATING")
            params->Text = W("007");
        else
        {
            // Read from the box inside the notification, because looking after Validate returns
            // would not prove the order.
            shown = Utf8(box->GetText());
            carried = Utf8(params->Text);
            EXPECT_EQ(Utf8(params->PreviousText), "7");
        }
    };
    // Calling Validate directly needs no focus change; its result carries the decision.
    EXPECT_TRUE(box->Validate()->Accept);
    EXPECT_EQ(shown, "007");
    EXPECT_EQ(carried, "007");
}

// The box does not copy on Ctrl+C itself. It passes the key on, the hot key manager posts a copy
// request, and the clipboard serves it when the notification queues are processed.
TEST_F(TextBoxes, ctrl_c_travels_to_the_global_hot_key_and_copies_at_the_next_idle_pass)
{
    UseClipboard();
    // The posting receiver queues the request instead of delivering it during the key press.
    const RCPtr<VX::LGlobalHotKeyManager> hotKeys =
        VX::LGlobalHotKeyManager::Create(VX::LNotificationCenterManager::GetDefaultCenter()->GetPostingReceiver());
    ASSERT_EQ(hotKeys->AddHotKey(VX::KeyCode::Parse(W("Ctrl+VKEY_C")), W("NID_EDIT_COPY_REQ")), S_OK);
    VX::LGlobalHotKeyManager::SetApplicationManager(hotKeys);
    box->SetFocus(true);
    box->SetText(W("one two"));
    box->SetSelection(4, 6);
    VX::KeyCode ctrlC;
    ctrlC.Code = 0x21430000;
    // HandleKeyDown is used here instead of OnKeyDown, because the key has to travel on to the hot
    // keys after the box declines it.
    box->HandleKeyDown(VX::LKeyParam::Create(ctrlC, 0));
    // The request is still queued, so nothing may have been copied yet.
    EXPECT_FALSE(clipboard->GetStoredText());
    VX::LNotificationCenterManager::GetInstance()->ProcessQueues(true);
    // Unset before the assertion below, which would leave the test on failure and keep this
    // manager installed for later tests.
    VX::LGlobalHotKeyManager::SetApplicationManager(nullptr);
    ASSERT_TRUE(clipboard->GetStoredText());
    EXPECT_EQ(*clipboard->GetStoredText(), "two");
}

// Edits either succeed completely or report E_FAIL and leave the box as it was.
TEST_F(TextBoxes, clipboard_edits_paste_foreign_text_and_a_failed_copy_keeps_the_text)
{
    UseClipboard();
    box->SetFocus(true);
    box->SetText(W("one two"));
    // Copy and delete have nothing to work on without a selection.
    EXPECT_EQ(box->PerformEdit(VX::kEditCopy), E_FAIL);
    EXPECT_EQ(box->PerformEdit(VX::kEditDelete), E_FAIL);

    // Six UTF-8 bytes but four characters, so pasting at 4 puts the caret at 8, not 10.
    clipboard->OtherCopiesText("\xC3\xA9t\xC3\xA9 ");
    box->SetCaret(4);
    EXPECT_EQ(box->PerformEdit(VX::kEditPaste), S_OK);
    EXPECT_EQ(Utf8(box->GetText()), "one \xC3\xA9t\xC3\xA9 two");
    EXPECT_EQ(box->GetCaret(), 8);

    box->SetSelection(0, 2);
    // Cut has to write the clipboard before it removes text. If that write fails, text and
    // selection stay, and the same cut can be repeated, as the second call does.
    clipboard->FailNextWrites(1);
    EXPECT_EQ(box->PerformEdit(VX::kEditCut), E_FAIL);
    EXPECT_EQ(Utf8(box->GetText()), "one \xC3\xA9t\xC3\xA9 two");
    EXPECT_EQ(box->GetSelectionLength(), 3);
    EXPECT_EQ(box->PerformEdit(VX::kEditCut), S_OK);
    EXPECT_EQ(Utf8(box->GetText()), " \xC3\xA9t\xC3\xA9 two");
    EXPECT_EQ(*clipboard->GetStoredText(), "one");
    // A number that is no known edit is refused.
    EXPECT_EQ(box->PerformEdit(7), E_FAIL);
}

// Cut, copy and delete depend on a selection, paste on text in the clipboard. The first four
// checks have neither, the next four have both.
TEST_F(TextBoxes, the_edit_commands_are_enabled_as_the_focused_box_can_perform_them)
{
    UseClipboard();
    box->SetFocus(true);
    box->SetText(W("abc"));
    const auto enabled = [this](const wchar_t* command) {
        VX::MenuItemState state;
        state.Enabled = !box->CanPerformEdit(0); // the opposite of one answer, so a silent query shows
        // 0 means the box knows the command and filled in the state.
        EXPECT_EQ(box->QueryCommandState(nullptr, 0, VX::String(command), &state), 0);
        return state.Enabled;
    };
    EXPECT_FALSE(enabled(L"NID_EDIT_CUT_REQ"));
    EXPECT_FALSE(enabled(L"NID_EDIT_COPY_REQ"));
    EXPECT_FALSE(enabled(L"NID_EDIT_DELETE_REQ"));
    EXPECT_FALSE(enabled(L"NID_EDIT_PASTE_REQ"));
    box->SetSelection(0, 1);
    clipboard->OtherCopiesText("z");
    EXPECT_TRUE(enabled(L"NID_EDIT_CUT_REQ"));
    EXPECT_TRUE(enabled(L"NID_EDIT_COPY_REQ"));
    EXPECT_TRUE(enabled(L"NID_EDIT_DELETE_REQ"));
    EXPECT_TRUE(enabled(L"NID_EDIT_PASTE_REQ"));
    VX::MenuItemState state;
    // 1 marks a command that is not the box's own, leaving it for others to answer.
    EXPECT_EQ(box->QueryCommandState(nullptr, 0, W("NID_OTHER"), &state), 1);
}

// Loads nothing in advance, since the tests here bring their own skin or string table.
class TextBoxMenus : public TextBoxFixture
{
};

// The captions are looked up in the "Framework" string table under EDIT_ keys. The "!" in the
// table's texts shows that a caption came from there and was not made from the command name.
TEST_F(TextBoxMenus, a_box_in_a_window_offers_cut_copy_paste_and_delete_from_the_framework_texts)
{
    std::string strings = "<Root><StringTable ID=\"Framework\">";
    for (const char* word : {"CUT", "COPY", "PASTE", "DELETE"})
        strings += std::string("<String ID=\"EDIT_") + word + "\"><Locale LCID=\"0x0409\">" + word +
                   "!</Locale></String>";
    Load(TextBoxSkin(), strings + "</StringTable></Root>");
    Open("root");
    const RCPtr<LTextBox> box = Find<LTextBox>("box");
    ASSERT_TRUE(box);
    // GetContextMenu returns a more general type, so the cast also checks that the box supplies a
    // menu descriptor.
    const auto* menu = dynamic_cast<VX::LMenuDescriptor*>(box->GetContextMenu());
    ASSERT_NE(menu, nullptr);
    std::string items;
    for (std::uint32_t i = 0; i < menu->GetItemCount(); ++i)
        items += Utf8(menu->GetItem(i)->Caption) + "=" + Utf8(menu->GetItem(i)->Command) + " ";
    EXPECT_EQ(items, "CUT!=NID_EDIT_CUT_REQ COPY!=NID_EDIT_COPY_REQ PASTE!=NID_EDIT_PASTE_REQ "
                     "DELETE!=NID_EDIT_DELETE_REQ ");
}

// Opens the real popup for each mix of selection and clipboard content and reads back which items
// ended up enabled.
TEST_F(TextBoxMenus, the_opened_context_menu_enables_its_items_as_the_box_answers_for_them)
{
    // The menu's template stands beside "root" in the skin, and its templateItem gives the look of
    // a row.
    const std::string popup =
        "<SubControl Class=\"Framework.PopupMenu\" Name=\"contextMenu\" XSizeAbs=\"70\" YSizeAbs=\"80\">"
        "<Skin Name=\"popup\" LookList=\"Back\"/><SubControl Class=\"Framework.MenuItem\" Name=\"templateItem\""
        " XSizeToControl=\"Client\" XSizeRel=\"1\" XSizeAbs=\"0\" YSizeAbs=\"20\"><Skin Name=\"row\" LookList=\"Text\"/>"
        "</SubControl></SubControl>";
    Load(SkinBuilder()
             .LookList("Text", TextBoxLooks())
             .LookList("Back", {{0xFFFFFFFF}})
             .Controls("<SubControl Class=\"Test.Control\" Name=\"root\" XSizeAbs=\"400\" YSizeAbs=\"300\">"
                       "<Skin Name=\"root\" LookList=\"Back\"/>" +
                       TextBoxElement("box", 10, 10) + "</SubControl>" + popup)
             .Document(),
         "<Root><StringTable ID=\"Framework\"><String ID=\"EDIT_CUT\"><Locale LCID=\"0x0409\">Cut</Locale></String>"
         "</StringTable></Root>");
    Open("root");
    UseClipboard();
    const RCPtr<LTextBox> box = Find<LTextBox>("box");
    ASSERT_TRUE(box);
    box->SetFocus(true);
    struct Case
    {
        bool selection;
        const char* onClipboard;
        const char* enabled; // cut, copy, paste, delete
    };
    // Selection and clipboard are varied independently: the selection decides cut, copy and
    // delete, the clipboard decides paste.
    const Case cases[] = {
        {false, nullptr, "----"},
        {true, nullptr, "CC-D"},
        {false, "z", "--P-"},
        {true, "z", "CCPD"},
    };
    for (const Case& c : cases)
    {
        box->SetText(W("abc"));
        // The box is shared by the cases, so an earlier selection is removed explicitly.
        box->ClearSelection();
        if (c.selection)
            box->SetSelection(0, 1);
        if (c.onClipboard)
            clipboard->OtherCopiesText(c.onClipboard);
        else
            clipboard->OtherEmpties();
        ASSERT_EQ(box->ShowContextMenu(VX::ConstRCPtr<VX::LRefCountedObject>(box->GetContextMenu())), S_OK);
        // The idle pass lets the menu finish opening before it is looked up as a child of the box.
        Idle();
        const RCPtr<VX::LPopupMenu> menu = Find<VX::LPopupMenu>("box/contextMenu");
        ASSERT_TRUE(menu);
        ASSERT_TRUE(menu->IsEffectivelyVisible(true));
        const RCPtr<VX::LMenuDescriptor> items = menu->GetMenuDescriptor();
        // The string table holds a text for cut alone, yet the menu has its four items.
        ASSERT_EQ(items->GetItemCount(), 4u);
        std::string enabled;
        // Picks the letter by item position; cut and copy share "C" and are told apart by their
        // place.
        for (std::uint32_t i = 0; i < 4; ++i)
            enabled += items->GetItem(i)->Enabled ? "CCPD"[i] : '-';
        EXPECT_EQ(enabled, c.enabled) << c.selection << " " << (c.onClipboard ? c.onClipboard : "(empty)");
        // Closes the menu and lets an idle pass finish that, so the next case opens its own.
        menu->Dismiss();
        Idle();
    }
}

// The caret is shown for about 500 units of the clock and hidden for about 300. The checks lie
// just around the changes: shown at 490, hidden at 510 and 790, shown again at 820.
TEST_F(TextBoxes, the_caret_blinks_on_the_clock_and_a_move_restarts_its_phase)
{
    box->SetText(W("abc"));
    box->SetFocus(true);
    box->SetCaret(1);
    EXPECT_TRUE(box->IsCaretShown());
    RunIdle(490, 10);
    EXPECT_TRUE(box->IsCaretShown());
    RunIdle(20, 10);
    EXPECT_FALSE(box->IsCaretShown());
    RunIdle(280, 10);
    EXPECT_FALSE(box->IsCaretShown());
    RunIdle(30, 10);
    EXPECT_TRUE(box->IsCaretShown());
    RunIdle(300, 10);
    // Moves the caret 300 units into a shown phase; it must be visible at once and still be so 490
    // units later.
    box->SetCaret(2);
    EXPECT_TRUE(box->IsCaretShown());
    RunIdle(490, 10);
    EXPECT_TRUE(box->IsCaretShown());
}

// Having the focus costs one idle request, for the blinking, and turns on the window's text input;
// losing it gives both back.
TEST_F(TextBoxes, focus_changes_tell_the_window_about_text_input)
{
    Find<LTextBox>("other")->SetFocus(true);
    // Drops the calls made while the focus was being set up.
    osWindow.TakeLog();
    box->SetFocus(true);
    EXPECT_EQ(box->GetIdleRequests(), 1) << "the caret blinks at idle passes";
    Find<LTextBox>("other")->SetFocus(true);
    EXPECT_EQ(box->GetIdleRequests(), 0);
    std::vector<std::string> input;
    // Keeps the text input calls and skips whatever else the window logged.
    for (const std::string& call : osWindow.TakeLog())
        if (call.rfind("text input", 0) == 0)
            input.push_back(call);
    // Two focus changes, each switching input off for the box left and then on for the box
    // entered. In the other order the window would end with input off while a text box has the
    // focus.
    EXPECT_EQ(input, (std::vector<std::string>{"text input 0", "text input 1", "text input 0", "text input 1"}));
}

// Covers both ways of turning a pixel into a position: the caret goes to the nearest gap between
// characters, while a word is chosen by the character under the pointer.
TEST_F(TextBoxes, a_press_places_the_caret_shift_extends_and_a_double_click_selects_the_word_it_hits)
{
    box->SetText(W("abc def ghi"));
    // Characters are 8 pixels wide from x 13 in the window.
    const auto x = [](int index) { return 13 + 8 * index; };
    // One pixel into character 4, in its left half, so the caret lands before it.
    Move(x(4) + 1, 20);
    Press(x(4) + 1, 20);
    Release(x(4) + 1, 20);
    EXPECT_EQ(box->GetCaret(), 4);
    // Given in the box's own coordinates. Pixel 6 of 8 in character 9 is in the right half, so the
    // caret goes to 10 and the selection runs from the earlier caret, 4 to 10.
    box->OnLeftButtonDown(VX::LMouseButtonParam::Create(1, VX::Point(3 + 8 * 9 + 6, 10), 0x8, 0, 1, 0));
    EXPECT_EQ(box->GetSelectionStart(), 4);
    EXPECT_EQ(box->GetSelectionLength(), 6);

    struct ClickCase
    {
        int pixel; // in the box
        const char* word;
    };
    // The first case lies on the border between the space and "def", and the last falls on the "g"
    // of "ghi"; both must select the word under the pointer, not the one before it.
    const ClickCase clicks[] = {
        {3 + 8 * 4 + 1, "def"}, // left half of the first letter
        {3 + 8 * 5 + 6, "def"},
        {3 + 8 * 0 + 1, "abc"},
        {3 + 8 * 8 + 2, "ghi"},
    };
    for (const ClickCase& c : clicks)
    {
        SCOPED_TRACE(c.word);
        box->OnLeftButtonDown(VX::LMouseButtonParam::Create(1, VX::Point(c.pixel, 10), 0, 0, 1, 0));
        box->OnLeftClick(VX::LMouseButtonParam::Create(1, VX::Point(c.pixel, 10), 0, 1, 0, 0));
        EXPECT_EQ(Utf8(box->GetSelectedText()), c.word);
    }
}

// Reads the caret from the recorded drawing calls, first in its shown phase and then in its hidden
// one.
TEST_F(TextBoxes, the_caret_is_one_line_of_the_font_height_moved_by_the_scroll_offset)
{
    box->SetText(W("abcdefghijklmnopqrstuvwxyz abcdefghijklmnopqrstuvwxyz"));
    box->SetFocus(true);
    box->SetCaret(30);
    box->SetScrollOffset(VX::PointT<double>(100.0, 0.0));
    const VX::RCPtr<VX::Testing::LRecordingRenderer> renderer = services.renderer;
    // Clears earlier calls, so the count below covers this one drawing.
    renderer->ClearCalls();
    ASSERT_EQ(box->DrawContent(renderer), S_OK);
    const auto lines = renderer->GetCallsNamed("DrawLine");
    ASSERT_EQ(lines.size(), 1u);
    // x = 3 + 30 * 8 - 1 - 100; from the line's top (2) down the font's 16 pixels; the dark
    // focused fill gives a white caret.
    EXPECT_EQ(lines[0]->arguments.substr(0, lines[0]->arguments.find(" #")), "(142,2) (142,18)");
    EXPECT_EQ(box->GetActiveLookIndex(), 3);
    EXPECT_NE(lines[0]->arguments.find("#FFFFFFFF"), std::string::npos) << lines[0]->arguments;

    box->OnIdle();
    // 600 units later the caret is in its hidden phase, so the second drawing must contain no
    // line.
    RunIdle(600, 50);
    renderer->ClearCalls();
    ASSERT_EQ(box->DrawContent(renderer), S_OK);
    EXPECT_TRUE(renderer->GetCallsNamed("DrawLine").empty());
}

// The margin belongs to a measured line, not to a character. Counting it once per character would
// push positions ever further right, so half of it, 3 pixels, goes before the text and the steps
// stay at 8.
TEST_F(TextBoxes, a_margin_the_renderer_adds_to_every_measured_line_counts_once_and_half_of_it_leads)
{
    // 6 pixels around every measured line, as a renderer that lays text out inside a margin gives.
    services.renderer->SetTextWidth(
        [](const VX::String& text) { return text.IsEmpty() ? 0.0f : 8.0f * static_cast<float>(text.GetLength()) + 6.0f; });
    box->SetText(W("abcdef"));
    for (int i = 0; i < 6; ++i)
    {
        const VX::RectT<double> cell = box->GetCharRect(i);
        EXPECT_EQ(cell.x, 3 + 3 + 8 * i) << i;
        // One pixel less than the step of 8, the same convention by which three characters below
        // give 23 instead of 24.
        EXPECT_EQ(cell.width, 7) << i;
    }
    EXPECT_EQ(box->GetRangeRect(1, 3).width, 23);
    box->SetCaret(4);
    EXPECT_EQ(box->GetCaretRect().x, 3 + 3 + 32 - 1);
    // The point is 5 pixels into character 2, past its middle, so the answer is the gap after it,
    // 3. Without the leading 3 pixels the point would seem to lie in character 3.
    EXPECT_EQ(box->CharIndexFromPoint(VX::PointT<double>(3 + 3 + 8 * 2 + 5, 10)), 3);
}

} // namespace
