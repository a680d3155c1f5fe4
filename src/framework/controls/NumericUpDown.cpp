/*
 * Turns typed text, SetText calls, arrow keys and button repeats into one number, which the panel
 * base holds as a normalized position. Changes go through PositionFromValue and
 * SetNormalizedValue, and OnValueChanged writes the formatted value back into the text box. Text
 * typed by the user first passes OnTextValidating, which restores, clamps or reformats it.
 * Initialize looks up the three child controls and subscribes to them; a skin may leave some out,
 * so their pointers are tested before use.
 */
#include "framework/controls/NumericUpDown.h"

#include "framework/controls/Button.h"
#include "framework/controls/TextBox.h"
#include "framework/controls/detail/HandlerChain.h"
#include "framework/controls/detail/KeyWords.h"
#include "framework/core/Exception.h"

#include <charconv>
#include <cmath>
#include <string>

namespace VX
{

LNumericUpDown::LNumericUpDown(const ConstRCPtr<LControl>& parent, const String& name) : LPanel(parent, name)
{
}

LNumericUpDown::~LNumericUpDown() = default;

// Copies the accepted characters into a narrow buffer and parses that, so the result does not
// depend on the locale. Reading stops at the first character that does not fit: "  -12.5kg" gives
// -12.5 and "1.2.3" gives 1.2, while "-" and "." fail. number is written on success and left alone
// otherwise.
bool LNumericUpDown::ReadLeadingNumber(const String& text, double& number)
{
    const wchar_t* c = text.GetText();
    while (*c == L' ' || *c == L'\t')
        ++c;
    std::string digits;
    if (*c == L'-')
    {
        digits += '-';
        ++c;
    }
    bool any = false;
    bool point = false;
    for (;; ++c)
    {
        if (*c >= L'0' && *c <= L'9')
        {
            digits += static_cast<char>(*c);
            any = true;
        }
        else if (*c == L'.' && !point)
        {
            digits += '.';
            point = true;
        }
        else
            break;
    }
    if (!any)
        return false;
    // At least one digit was seen, so dropping the final point cannot leave the buffer without a
    // number: "12." is parsed as "12".
    if (digits.back() == '.')
        digits.pop_back();
    double value = 0.0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The whole buffer must be consumed, and a number too large for a double is refused through
    // the error code.
    if (error != std::errc() || end != digits.data() + digits.size() || !std::isfinite(value))
        return false;
    number = value;
    return true;
}

String LNumericUpDown::FormatValue() const
{
    return String::FromDouble(GetValue(), mDecimals);
}

// Depends on mDecimals and the lower end of the range, so it has to be applied again when either
// changes. MustRestore uses the same set to check finished text.
String LNumericUpDown::CharacterFilter() const
{
    String filter(L"0123456789");
    if (mDecimals > 0)
        filter += L'.';
    if (mValueMin < 0.0)
        filter += L'-';
    return filter;
}

void LNumericUpDown::UpdateCharacterFilter()
{
    if (mTextBox)
        mTextBox->SetCharacterFilter(CharacterFilter(), true);
}

// Text without a leading number sets 0 here, unlike typed text, which falls back to the current
// value.
VXRESULT LNumericUpDown::SetText(const String& text)
{
    double number = 0.0;
    if (!ReadLeadingNumber(text, number))
        number = 0.0;
    SetNormalizedValue(PositionFromValue(number));
    return S_OK;
}

void LNumericUpDown::OnValueChanged()
{
    LPanel::OnValueChanged();
    if (!mTextBox)
        return;
    // The local reference keeps the box alive through both calls, even if mTextBox is cleared
    // meanwhile.
    const RCPtr<LTextBox> box = mTextBox;
    box->SetText(FormatValue());
    (void)box->CanLoseFocus();
}

VXRESULT LNumericUpDown::SetValueRange(double minimum, double maximum, std::int32_t scale)
{
    // The value is not clamped again and nothing is sent.
    if (const VXRESULT result = LPanel::SetValueRange(minimum, maximum, scale); result != S_OK)
        return result;
    // The new minimum decides whether "-" may be typed, and the shown number is computed from the
    // range, so filter and text are both refreshed. A base result other than S_OK leaves them as
    // they were.
    UpdateCharacterFilter();
    if (mTextBox)
        mTextBox->SetText(FormatValue());
    return S_OK;
}

std::int32_t LNumericUpDown::HandleHotKey(const ConstRCPtr<LKeyParam>& key)
{
    if (key)
    {
        const std::uint32_t code = key->Key.Code;
        // An arrow key becomes a simulated click on the matching button. If the skin has no such
        // button, the key goes on to the base like any other.
        const RCPtr<LButton> button =
            code == detail::kKeyUp ? mUpButton : code == detail::kKeyDown ? mDownButton : RCPtr<LButton>();
        if (button)
        {
            button->OnNotification(RCPtr<LNotificationDistributor>(static_cast<LControl*>(this)),
                                   LNotification::Create(L"NID_SIMULATE_CLICK"));
            return 0;
        }
    }
    return LPanel::HandleHotKey(key);
}

// Stricter than ReadLeadingNumber, which would take "1-2" as 1: here each character must be in the
// filter, "-" may only come first and a second point is refused. number is set only when the
// answer is false.
bool LNumericUpDown::MustRestore(const String& text, double& number) const
{
    if (text.IsEmpty() || text == L"-" || text == L".")
        return true;
    const wchar_t* units = text.GetText();
    const String filter = CharacterFilter();
    std::int32_t points = 0;
    for (std::uint32_t i = 0; i < text.GetLength(); ++i)
    {
        // Pasted text skips the box's filter, so it is checked here.
        if (filter.Find(units[i]) < 0)
            return true;
        if (units[i] == L'-' && i != 0)
            return true;
        if (units[i] == L'.' && ++points > 1)
            return true;
    }
    return !ReadLeadingNumber(text, number);
}

VXRESULT LNumericUpDown::OnTextValidating(const RCPtr<LNotificationDistributor>&,
                                          const RCPtr<LNotification>& notification)
{
    const RCPtr<LTextValidationParams> params = notification->GetPayloadAs<LTextValidationParams>();
    if (!params)
        return 1;
    // Listeners run inside Notify and could release the control, so it holds itself until the
    // method ends.
    const RCPtr<LControl> self(this);
    Notify(L"NID_TEXTBOX_VALIDATING", ConstRCPtr<LRefCountedObject>(params.Get()));
    // Listeners get the same parameter object, so a refusal or a changed Text made by them is seen
    // from here on.
    if (!params->Accept)
        return 1;
    const double current = GetValue();
    double number = current;
    // With a range of 0 to 100 and a current value of 40, "abc" puts "40" back, while "250" is
    // read as 250, clamped to 100 and stored.
    if (MustRestore(params->Text, number))
    {
        params->Text = FormatValue();
        params->Accept = true;
        number = current;
    }
    if (number < mValueMin)
        number = mValueMin;
    if (number > mValueMax)
        number = mValueMax;
    // At a limit the text must be rewritten even though the value stays: with 100 current and a
    // maximum of 100, "250" clamps to 100, equals the current value and would otherwise remain in
    // the box. The same branch turns "000" into "0". Elsewhere an equal number keeps the text as
    // typed.
    if (number != current)
    {
        SetNormalizedValue(PositionFromValue(number));
        params->Text = FormatValue();
        params->Accept = true;
    }
    else if (current == mValueMin || current == mValueMax || current == 0.0)
    {
        params->Text = FormatValue();
        params->Accept = true;
    }
    return 1;
}

VXRESULT LNumericUpDown::OnTextValidated(const RCPtr<LNotificationDistributor>&,
                                         const RCPtr<LNotification>& notification)
{
    Notify(L"NID_TEXTBOX_VALIDATED", ConstRCPtr<LRefCountedObject>(notification->GetPayload().Get()));
    return 1;
}

VXRESULT LNumericUpDown::OnStepButtonRepeat(const RCPtr<LNotificationDistributor>& sender,
                                            const RCPtr<LNotification>&)
{
    // The sender is compared as an LControl pointer, the type both button pointers convert to; any
    // other sender changes nothing.
    auto* control = dynamic_cast<LControl*>(sender.Get());
    double step = 0.0;
    if (control && control == mUpButton.Get())
        step = mStep;
    else if (control && control == mDownButton.Get())
        step = -mStep;
    else
        return 1;
    SetNormalizedValue(PositionFromValue(GetValue() + step));
    return 1;
}

VXRESULT LNumericUpDown::Initialize()
{
    const VXRESULT result = LPanel::Initialize();
    // A child that is missing or of another type leaves its pointer null, and the features that
    // need it are skipped.
    mTextBox = RCPtr<LTextBox>(dynamic_cast<LTextBox*>(FindChildControl(String(L"textBox")).Get()));
    mUpButton = RCPtr<LButton>(dynamic_cast<LButton*>(FindChildControl(String(L"buttonUp")).Get()));
    mDownButton = RCPtr<LButton>(dynamic_cast<LButton*>(FindChildControl(String(L"buttonDown")).Get()));
    for (const RCPtr<LButton>& button : {mUpButton, mDownButton})
        if (button)
        {
            // Steps are taken on NID_BUTTON_AUTOREPEAT, so both buttons need auto repeat switched
            // on.
            button->SetAutoRepeat(true);
            button->StopRepeating();
        }
    UpdateCharacterFilter();
    mUpDownHandler = RCPtr<LNotificationHandler<LNumericUpDown>>(new LNotificationHandler<LNumericUpDown>(*this));
    const char* const method = "VX::LNumericUpDown::Initialize";
    const auto distributor = [](LControl* control) {
        return ConstRCPtr<LNotificationDistributor>(static_cast<LNotificationDistributor*>(control));
    };
    if (mTextBox)
    {
        ThrowIfFailed(mUpDownHandler->AddNotificationHandler(&LNumericUpDown::OnTextValidating, 0,
                                                             distributor(mTextBox.Get()), L"NID_TEXTBOX_VALIDATING"),
                      method, "Controls\\NumericUpDown", 60);
        ThrowIfFailed(mUpDownHandler->AddNotificationHandler(&LNumericUpDown::OnTextValidated, 0,
                                                             distributor(mTextBox.Get()), L"NID_TEXTBOX_VALIDATED"),
                      method, "Controls\\NumericUpDown", 61);
    }
    for (const RCPtr<LButton>& button : {mUpButton, mDownButton})
        if (button)
            ThrowIfFailed(mUpDownHandler->AddNotificationHandler(&LNumericUpDown::OnStepButtonRepeat, 0,
                                                                 distributor(button.Get()), L"NID_BUTTON_AUTOREPEAT"),
                          method, "Controls\\NumericUpDown", 62);
    return result;
}

VXRESULT LNumericUpDown::OnInitialized()
{
    const VXRESULT result = LPanel::OnInitialized();
    // Set after the base call, so that these focus settings are the ones that remain.
    SetNotFocusable(false);
    for (const RCPtr<LButton>& button : {mUpButton, mDownButton})
        if (button)
            button->SetNotFocusable(true);
    return result;
}

VXRESULT LNumericUpDown::ReleaseInternalReferences()
{
    // With the handler and the child pointers null, later calls skip the work that needs them.
    mUpDownHandler = nullptr;
    mTextBox = nullptr;
    mUpButton = nullptr;
    mDownButton = nullptr;
    return LPanel::ReleaseInternalReferences();
}

VXRESULT LNumericUpDown::OnNotification(const RCPtr<LNotificationDistributor>& sender,
                                        const RCPtr<LNotification>& notification)
{
    // An answer other than 0 from this class's own subscriptions ends the call; 0 passes the
    // notification on to the panel.
    const VXRESULT answer = detail::OfferToTable(mInitialized, mUpDownHandler, sender, notification);
    return answer != 0 ? answer : LPanel::OnNotification(sender, notification);
}

VXRESULT LNumericUpDown::OnRegistrationReleased(const RCPtr<LNotificationDistributor>& sender,
                                                NotificationID identifier)
{
    // This table and the base each keep registrations of their own, so both are told.
    if (mUpDownHandler)
        mUpDownHandler->OnRegistrationReleased(sender.Get(), identifier);
    return LPanel::OnRegistrationReleased(sender, identifier);
}

} // namespace VX
