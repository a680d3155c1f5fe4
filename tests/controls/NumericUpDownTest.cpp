// Numeric up-downs: what validation makes of typed and pasted text (clamps, restores, leading
// zeros, non-numbers), the range and its filter, the order of the re-sent notifications, and
// the Up and Down keys stepping through the buttons' flash.

#include "TextBoxTestSupport.h"

#include "framework/controls/Button.h"
#include "framework/controls/NumericUpDown.h"

namespace
{

using namespace ControlsTest;
using VX::LNumericUpDown;
using VX::LTextBox;
using VX::RCPtr;

// The text box takes the left 60 of the 80 and the buttons the other 20, each 10 high, one above
// the other. The names of the parts matter: the fixture finds the box as "number/textBox".
std::string UpDownElement()
{
    const auto button = [](const char* name, int y) {
        return std::string("<SubControl Class=\"Framework.Button\" Name=\"") + name +
               "\" XPositionAbs=\"60\" YPositionAbs=\"" + std::to_string(y) +
               "\" XSizeAbs=\"20\" YSizeAbs=\"10\"><Skin Name=\"b\" LookList=\"Step\"/></SubControl>";
    };
    return "<SubControl Class=\"Framework.NumericUpDown\" Name=\"number\" XPositionAbs=\"10\" YPositionAbs=\"80\""
           " XSizeAbs=\"80\" YSizeAbs=\"20\"><Skin Name=\"n\" LookList=\"Back\"/>" +
           TextBoxElement("textBox", 0, 0, 60) + button("buttonUp", 0) + button("buttonDown", 10) + "</SubControl>";
}

class UpDowns : public TextBoxFixture
{
protected:
    void SetUp() override
    {
        TextBoxFixture::SetUp();
        // The "Step" looks have to be added to the skin because both buttons refer to them.
        Load(TextBoxSkin(SkinBuilder().LookList("Step", NumberedLooks(0xFF404000)), UpDownElement()));
        Open("root");
        number = Find<LNumericUpDown>("number");
        ASSERT_TRUE(number);
        box = Find<LTextBox>("number/textBox");
        ASSERT_TRUE(box);
        // Confirms that the control has taken the skin's box as its own, since the tests type into
        // the box and read the result from the control.
        ASSERT_EQ(number->GetTextBox().Get(), box.Get());
    }
    void TearDown() override
    {
        number = nullptr;
        box = nullptr;
        TextBoxFixture::TearDown();
    }

    // The value is set by way of its normalized position and must come back exactly. A failed
    // assertion leaves only this helper, and the calling test goes on.
    void Range(double minimum, double maximum, double value)
    {
        ASSERT_EQ(number->SetValueRange(minimum, maximum, 0), S_OK);
        number->SetNormalizedValue(number->PositionFromValue(value));
        ASSERT_EQ(number->GetValue(), value);
    }
    // What the user left in the box when Enter came; pasted text skips the filter.
    void Enter(const char* text)
    {
        box->SetText(W(text));
        box->Validate();
    }

    RCPtr<LNumericUpDown> number;
    RCPtr<LTextBox> box;
};

// The shown text and the value are kept apart because they can differ in form: "005" stays in the
// box while the value is 5.
struct EntryCase
{
    double minimum;
    double maximum;
    double value;
    const char* typed;
    const char* shown;
    double valueAfter;
};

TEST_F(UpDowns, validation_clamps_restores_keeps_leading_zeros_and_refuses_non_numbers)
{
    // Numbers outside the range are clamped, as 300 to 127 and -70 to -64, while text that is no
    // number brings back the old value. With a range from 0, "-3" counts as the second kind: it
    // restores 10 and is not clamped to 0. Leading zeros stay in "005" but not in "00" or "0127".
    const EntryCase cases[] = {
        {0, 127, 5, "300", "127", 127},
        {0, 127, 5, "42", "42", 42},
        {0, 127, 5, "005", "005", 5},
        {0, 127, 0, "00", "0", 0},
        {0, 127, 127, "0127", "127", 127},
        {-64, 63, 10, "12-5", "10", 10},
        {-64, 63, 10, "-", "10", 10},
        {-64, 63, 10, "", "10", 10},
        {-64, 63, 10, "-70", "-64", -64},
        {-64, 63, 10, "-7", "-7", -7},
        // not numbers, each pasted past the filter
        {0, 127, 10, "5ab", "10", 10},
        {0, 127, 10, "nan", "10", 10},
        {0, 127, 10, "inf", "10", 10},
        {0, 127, 10, "1e2", "10", 10},
        {0, 127, 10, "0x1F", "10", 10},
        {0, 127, 10, "1.5", "10", 10},
        {0, 127, 10, "-3", "10", 10},
        {0, 127, 10, "99999999999999999999999999999999999999999", "127", 127},
    };
    for (const EntryCase& c : cases)
    {
        SCOPED_TRACE(std::string("typed \"") + c.typed + "\" over " + std::to_string(c.value));
        // Set anew for each case, so that no case starts from the result of the one before.
        Range(c.minimum, c.maximum, c.value);
        Enter(c.typed);
        EXPECT_EQ(Utf8(box->GetText()), c.shown);
        EXPECT_EQ(number->GetValue(), c.valueAfter);
    }
}

TEST_F(UpDowns, the_range_sets_the_filter_and_refuses_a_logarithmic_scale_through_zero)
{
    // The minus sign is let through only when the range goes below 0.
    ASSERT_EQ(number->SetValueRange(0, 127, 0), S_OK);
    EXPECT_EQ(Utf8(box->GetCharacterFilter()), "0123456789");
    ASSERT_EQ(number->SetValueRange(-64, 63, 0), S_OK);
    EXPECT_EQ(Utf8(box->GetCharacterFilter()), "0123456789-");
    // The last argument of 1 asks for the logarithmic scale, which cannot include 0. Had the
    // refused range been taken, the filter would have lost its minus sign, so the unchanged filter
    // shows that nothing was applied.
    EXPECT_EQ(number->SetValueRange(0, 10, 1), E_INVALIDARG);
    EXPECT_EQ(Utf8(box->GetCharacterFilter()), "0123456789-");
    EXPECT_EQ(number->SetValueRange(1, 10, 1), S_OK);
    EXPECT_EQ(Utf8(box->GetCharacterFilter()), "0123456789");

    // Typing through the filter: the minus sign cannot go in above a range that starts at 0.
    Range(0, 127, 0);
    // The box is emptied first so that only typed characters are seen; "-" is dropped and "12"
    // remains.
    box->SetText(W(""));
    Type(*box, L"-12");
    EXPECT_EQ(Utf8(box->GetText()), "12");

    // SetText reads the leading number and clamps it.
    EXPECT_EQ(number->SetText(W("  300 apples")), S_OK);
    EXPECT_EQ(number->GetValue(), 127);
    EXPECT_EQ(Utf8(box->GetText()), "127");
}

TEST_F(UpDowns, a_typed_change_sends_the_nested_validation_round_before_the_outer_one_ends)
{
    Range(0, 127, 5);
    // Listening on the control rather than on its box shows the notifications as sent on in the
    // control's own name.
    for (const wchar_t* name : {L"NID_TEXTBOX_VALIDATING", L"NID_TEXTBOX_VALIDATED", L"NID_VALUE_CHANGE"})
        ear->Listen(*number, name);
    // A second validating and validated pair runs inside the first, then the value change is sent,
    // and only then does the outer round end. A listener therefore hears of the new value before
    // the last validated notification.
    Enter("42");
    EXPECT_EQ(ear->Take(), "number:NID_TEXTBOX_VALIDATING number:NID_TEXTBOX_VALIDATING "
                           "number:NID_TEXTBOX_VALIDATED number:NID_VALUE_CHANGE number:NID_TEXTBOX_VALIDATED");
    EXPECT_EQ(number->GetValue(), 42);
}

TEST_F(UpDowns, up_and_down_step_when_the_button_flash_ends_and_stop_at_the_range)
{
    Range(0, 127, 126);
    box->SetFocus(true);
    ASSERT_TRUE(box->HasFocus());
    // Hands the key straight to the box, whose handling must pass it on to the buttons.
    const auto press = [this](std::uint32_t code) {
        VX::KeyCode key;
        key.Code = code;
        box->HandleKeyDown(VX::LKeyParam::Create(key, 0));
    };
    press(0x20260000);
    // The press alone changes nothing yet; the step comes once idle time has let the button's
    // flash run out.
    EXPECT_EQ(number->GetValue(), 126);
    RunIdle(200, 50);
    EXPECT_EQ(number->GetValue(), 127);
    EXPECT_EQ(Utf8(box->GetText()), "127");
    // At the top of the range another Up must neither pass 127 nor wrap round to 0.
    press(0x20260000);
    RunIdle(200, 50);
    EXPECT_EQ(number->GetValue(), 127);
    EXPECT_EQ(Utf8(box->GetText()), "127");
    press(0x20280000);
    RunIdle(200, 50);
    EXPECT_EQ(number->GetValue(), 126);
    EXPECT_TRUE(box->HasFocus());
}

} // namespace
