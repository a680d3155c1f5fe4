/*
 * Lets the user set a colour with sixteen buttons or six typed digits, and paints plain colour
 * areas. The colour travels as a control value from 0 to 0xFFFFFF: a press or an accepted entry
 * ends in PickColor, which moves the value of the parent, or of the palette when it has none.
 * OnValueChanged goes the other way and writes the palette's own value back into the box. Buttons
 * and colours are two parallel arrays joined by index alone. Initialize has to run before the
 * controls work, and ReleaseInternalReferences drops the handler and children again.
 */
#include "editor/ColorControls.h"

#include "editor/WholeValue.h"
#include "framework/controls/Button.h"
#include "framework/controls/TextBox.h"
#include "framework/controls/TextValidationParams.h"
#include "framework/controls/detail/HandlerChain.h"
#include "framework/core/Exception.h"
#include "framework/render/Renderer.h"

#include <algorithm>
#include <cstdio>
#include <new>

namespace VX
{

namespace
{

const char* const kPaletteInitialize = "LColorPaletteView::Initialize";
const char* const kPaletteSource = "UI\\ColorPaletteView";
// Capitals alone suffice for the filter because the box is also set to upper-case entry.
const wchar_t* const kHexDigits = L"0123456789ABCDEF";
// Sets the length test, the box's limit and the buffer size; the "%06X" in HeldColorText spells
// the same six and has to change with it.
constexpr std::int32_t kColorDigits = 6;

ConstRCPtr<LNotificationDistributor> AsSender(LControl* control)
{
    return ConstRCPtr<LNotificationDistributor>(static_cast<LNotificationDistributor*>(control));
}

bool IsHexDigit(wchar_t c)
{
    return (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'F') || (c >= L'a' && c <= L'f');
}

} // namespace

bool LColorPaletteView::ReadColorEntry(const String& text, std::uint32_t& rgb)
{
    // Pasted text skips the filter, so the digits are checked here too: anything else would
    // leave the colour as it was while the box showed the new text.
    Color color;
    // The two zeros fill the alpha digits of an eight-digit colour: "FFA500" is parsed as
    // "00FFA500" and leaves as 0xFFA500. On refusal rgb keeps whatever the caller put there.
    if (!IsColorText(text) || !color.Parse(String(L"00") + text))
        return false;
    rgb = color.ToARGB() & 0xFFFFFFu;
    return true;
}

// Entry i belongs to the child named "color" plus i + 1, so moving a row recolours buttons. A
// missing entry would still compile and become 0.
const std::uint32_t LColorPaletteView::Palette[ButtonCount] = {
    0xFF000000, 0xFFFF0000, 0xFFFFA500, 0xFFFFBE00, 0xFFFFFF00, 0xFF008000, 0xFF0B64B4, 0xFF00FFFF,
    0xFFADD8E6, 0xFF0000FF, 0xFF800080, 0xFFFFC0CB, 0xFFFF69B4, 0xFFC5B4E3, 0xFF90EE90, 0xFF808080,
};

// ---- LColorPaletteView

LColorPaletteView::LColorPaletteView(const ConstRCPtr<LControl>& parent, const String& name) : LPanel(parent, name)
{
}

LColorPaletteView::~LColorPaletteView() = default;

bool LColorPaletteView::IsColorText(const String& text)
{
    // Has to come first: the scan below reads exactly six units and would run past a shorter text.
    if (text.GetLength() != static_cast<std::uint32_t>(kColorDigits))
        return false;
    const wchar_t* units = text.GetText();
    return std::all_of(units, units + kColorDigits, IsHexDigit);
}

VXRESULT LColorPaletteView::Initialize()
{
    const VXRESULT result = LPanel::Initialize();
    if (VX_FAILED(result))
        return result;
    mHandler = RCPtr<LNotificationHandler<LColorPaletteView>>(new (std::nothrow)
                                                                   LNotificationHandler<LColorPaletteView>(*this));
    // The nothrow new reports failure as null; the registrations below use mHandler unchecked, so
    // this has to throw.
    if (!mHandler)
        ThrowIfFailed(E_OUTOFMEMORY, kPaletteInitialize, kPaletteSource, 40);

    // The box is optional, and a child of another type counts as none; a missing button, in
    // contrast, makes Initialize throw.
    mTextBox = RCPtr<LTextBox>(dynamic_cast<LTextBox*>(FindChildControl(String(L"colorTextBox")).Get()));
    if (mTextBox)
    {
        mTextBox->SetCharacterFilter(String(kHexDigits), true);
        // People type colours in lower case as often as in upper.
        mTextBox->SetUpperCaseEntry(true);
        mTextBox->SetMaxLength(kColorDigits);
        (void)mHandler->AddNotificationHandler(&LColorPaletteView::OnColorTextValidating, 0,
                                               AsSender(mTextBox.Get()), L"NID_TEXTBOX_VALIDATING");
        (void)mHandler->AddNotificationHandler(&LColorPaletteView::OnColorTextValidated, 0,
                                               AsSender(mTextBox.Get()), L"NID_TEXTBOX_VALIDATED");
    }

    mPalette.RemoveAll();
    for (const std::uint32_t argb : Palette)
        mPalette.Add(Color::FromARGB(argb));

    mColorButtons.RemoveAll();
    // Names count from 1, indices from 0: index 15 is "color16". A null is stored too, which keeps
    // the index in step until the next loop rejects it.
    for (std::uint32_t i = 0; i < ButtonCount; ++i)
        mColorButtons.Add(RCPtr<LButton>(
            dynamic_cast<LButton*>(FindChildControl(String::Format(L"color%d", static_cast<int>(i + 1))).Get())));
    for (std::uint32_t i = 0; i < mColorButtons.GetCount(); ++i)
    {
        const RCPtr<LButton>& button = mColorButtons.GetAtConst(i);
        const VXRESULT subscribed =
            button ? mHandler->AddNotificationHandler(&LColorPaletteView::OnColorButtonChange, 0,
                                                      AsSender(button.Get()), L"NID_VALUE_CHANGE")
                   : E_INVALIDARG;
        ThrowIfFailed(subscribed, kPaletteInitialize, kPaletteSource, 107);
        (void)mHandler->AddNotificationHandler(&LColorPaletteView::OnColorButtonClick, 0, AsSender(button.Get()),
                                               L"NID_LEFT_CLICK");
    }

    SetValueRange(0.0, HighestColor, 0);
    SetWrapTab(true);
    // An empty box would refuse to give up the focus until six digits were typed.
    OnValueChanged();
    return S_OK;
}

bool LColorPaletteView::IsOnColorButton(const LNotificationDistributor* sender, std::uint32_t& rgb) const
{
    const auto* button = dynamic_cast<const LButton*>(sender);
    // When one radio button takes over from another, the one going off is dropped here and picks
    // nothing.
    if (!button || button->GetNormalizedValue() < 0.5)
        return false;
    // Both counts bound the walk because ReleaseInternalReferences empties the buttons but keeps
    // the colours.
    for (std::uint32_t i = 0; i < mColorButtons.GetCount() && i < mPalette.GetCount(); ++i)
        if (mColorButtons.GetAtConst(i).Get() == button)
        {
            rgb = mPalette.GetAtConst(i).ToARGB() & 0xFFFFFFu;
            return true;
        }
    return false;
}

VXRESULT LColorPaletteView::OnColorButtonChange(const RCPtr<LNotificationDistributor>& sender,
                                                const RCPtr<LNotification>&)
{
    std::uint32_t rgb = 0;
    if (IsOnColorButton(sender.Get(), rgb))
        PickColor(rgb);
    return 1;
}

VXRESULT LColorPaletteView::OnColorButtonClick(const RCPtr<LNotificationDistributor>& sender,
                                               const RCPtr<LNotification>&)
{
    std::uint32_t rgb = 0;
    // A button can be on while another colour is held: with 0x123456 held and "color1" still on, a
    // click reads 0, sees the difference and picks black. With the same colour held nothing is
    // sent.
    if (IsOnColorButton(sender.Get(), rgb) && static_cast<std::uint32_t>(WholeValueOf(*this)) != rgb)
        PickColor(rgb);
    return 1;
}

VXRESULT LColorPaletteView::OnColorTextValidating(const RCPtr<LNotificationDistributor>&,
                                                  const RCPtr<LNotification>& notification)
{
    const RCPtr<LTextValidationParams> params = notification->GetPayloadAs<LTextValidationParams>();
    if (!params)
        return 1;
    std::uint32_t rgb = 0;
    if (!ReadColorEntry(params->Text, rgb))
    {
        params->Accept = false;
        return 1;
    }
    // The same form as HeldColorText writes, so "ffa500" reads "FFA500" whether this text or the
    // value's own reaches the box last.
    params->Text = params->Text.ToUpper();
    PickColor(rgb);
    return 1;
}

// Nothing is left to do: the colour was picked while validating.
VXRESULT LColorPaletteView::OnColorTextValidated(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&)
{
    return 1;
}

void LColorPaletteView::PickColor(std::uint32_t rgb)
{
    // Setting the value can run handlers, so this reference keeps the palette alive until the call
    // is over; it is also the fallback target.
    const RCPtr<LControl> self(this);
    const RCPtr<LControl> target = GetParent() ? GetParent() : self;
    // The position is worked out on the target's own range. The selector must therefore have the
    // range 0 to HighestColor too, or the number it reads back would be another colour.
    target->SetNormalizedValue(target->PositionFromValue(static_cast<double>(rgb)));
}

// Compares without alpha, since the table carries FF there and the value has none; null when no
// entry matches.
RCPtr<LButton> LColorPaletteView::HeldColorButton() const
{
    const auto rgb = static_cast<std::uint32_t>(WholeValueOf(*this)) & 0xFFFFFFu;
    for (std::uint32_t i = 0; i < mColorButtons.GetCount() && i < mPalette.GetCount(); ++i)
        if ((mPalette.GetAtConst(i).ToARGB() & 0xFFFFFFu) == rgb)
            return mColorButtons.GetAtConst(i);
    return nullptr;
}

VXRESULT LColorPaletteView::SetFocus(bool forward)
{
    // The first tab stop is "color1", which stays on whatever the colour: Return there would
    // pick black over the colour the user came to look at.
    if (!mHasFocus && !mContainsFocus)
    {
        // A button that cannot take the focus is passed over for the box, and the box in turn for
        // LPanel's own choice.
        if (const RCPtr<LButton> button = HeldColorButton(); button && button->TakesFocus())
            return button->SetFocus(forward);
        if (const RCPtr<LTextBox> box = mTextBox; box && box->TakesFocus())
        {
            const VXRESULT result = box->SetFocus(forward);
            if (box->HasFocus())
                box->SetSelection(0, -1);
            return result;
        }
    }
    return LPanel::SetFocus(forward);
}

String LColorPaletteView::HeldColorText() const
{
    const auto rgb = static_cast<std::uint32_t>(WholeValueOf(*this)) & 0xFFFFFFu;
    // Six digits and the terminator. The mask above keeps the number within six digits, so it
    // always fits: 255 gives "0000FF".
    wchar_t digits[kColorDigits + 1];
    std::swprintf(digits, kColorDigits + 1, L"%06X", static_cast<unsigned>(rgb));
    return String(digits);
}

void LColorPaletteView::OnValueChanged()
{
    LPanel::OnValueChanged();
    if (!mTextBox)
        return;
    const RCPtr<LTextBox> box = mTextBox;
    // The qualified name calls LControl's version directly, past any override in LTextBox;
    // DropRefusedEntry goes through the box's own SetText.
    box->LControl::SetText(HeldColorText());
}

void LColorPaletteView::DropRefusedEntry()
{
    const RCPtr<LTextBox> box = mTextBox;
    std::uint32_t rgb = 0;
    // Only an entry that names no colour is replaced: "12AB" gives way, "12AB34" stays.
    if (box && !ReadColorEntry(box->GetText(), rgb))
        box->SetText(HeldColorText());
}

VXRESULT LColorPaletteView::DrawContent(const ConstRCPtr<LRenderer>& context)
{
    return DrawPalette(context);
}

VXRESULT LColorPaletteView::DrawPalette(const ConstRCPtr<LRenderer>& context)
{
    // The buttons lie over the client area, moved by the scroll offset.
    const RectT<double> client = GetLookRect(-1);
    for (std::uint32_t i = 0; i < mColorButtons.GetCount() && i < mPalette.GetCount(); ++i)
    {
        const RCPtr<LButton>& button = mColorButtons.GetAtConst(i);
        if (!button)
            continue;
        // A button at (10, 20) in a client area starting at (2, 2), scrolled by (0, 5), is painted
        // at (12, 17).
        const PointT<double> at = button->GetPosition() + client.TopLeft() - GetScrollOffset();
        const Rect rect = RectT<double>(at.x, at.y, button->GetSize().x, button->GetSize().y).RoundToInt();
        Color color = mPalette.GetAtConst(i);
        color.alpha = 1.0f;
        context->FillAndFrameRect(rect, color, color, 1.0f);
    }
    return S_OK;
}

VXRESULT LColorPaletteView::ReleaseInternalReferences()
{
    mHandler = nullptr;
    mColorButtons.RemoveAll();
    mTextBox = nullptr;
    return LPanel::ReleaseInternalReferences();
}

VXRESULT LColorPaletteView::OnNotification(const RCPtr<LNotificationDistributor>& sender,
                                           const RCPtr<LNotification>& notification)
{
    // The table is asked first; LPanel sees only what it answers with 0.
    const VXRESULT answer = detail::OfferToTable(mInitialized, mHandler, sender, notification);
    return answer != 0 ? answer : LPanel::OnNotification(sender, notification);
}

VXRESULT LColorPaletteView::OnRegistrationReleased(const RCPtr<LNotificationDistributor>& sender,
                                                   NotificationID identifier)
{
    if (mHandler)
        mHandler->OnRegistrationReleased(sender.Get(), identifier);
    return LPanel::OnRegistrationReleased(sender, identifier);
}

// ---- LColorSelectorComboView

LColorSelectorComboView::LColorSelectorComboView(const ConstRCPtr<LControl>& parent, const String& name)
    : LComboView(parent, name)
{
}

LColorSelectorComboView::~LColorSelectorComboView() = default;

VXRESULT LColorSelectorComboView::Initialize()
{
    const VXRESULT result = LComboView::Initialize();
    if (VX_FAILED(result))
        return result;
    mSelectorHandler = RCPtr<LNotificationHandler<LColorSelectorComboView>>(
        new (std::nothrow) LNotificationHandler<LColorSelectorComboView>(*this));
    if (mSelectorHandler)
        SetValueRange(0.0, LColorPaletteView::HighestColor, 0);
    return result;
}

void LColorSelectorComboView::OnValueChanged()
{
    // The swatch beside the selector shows the colour; the selector shows no number.
    const RCPtr<LControl> self(this);
    // The inherited OnValueChanged is not called; the empty text is set in its place.
    SetText(String());
    InvalidateWhole();
}

// The refused entry is replaced before LComboView hides anything; a null view or one of another
// type skips the step.
VXRESULT LColorSelectorComboView::ShowDropDown(bool show)
{
    // The box would otherwise keep the focus once hidden, and with it every key.
    if (!show)
        if (const RCPtr<LColorPaletteView> palette{dynamic_cast<LColorPaletteView*>(mView.Get())})
            palette->DropRefusedEntry();
    return LComboView::ShowDropDown(show);
}

VXRESULT LColorSelectorComboView::ReleaseInternalReferences()
{
    mSelectorHandler = nullptr;
    return LComboView::ReleaseInternalReferences();
}

// ---- LDynamicColorLabel

LDynamicColorLabel::LDynamicColorLabel(const ConstRCPtr<LControl>& parent, const String& name) : LLabel(parent, name)
{
}

LDynamicColorLabel::~LDynamicColorLabel() = default;

VXRESULT LDynamicColorLabel::Initialize()
{
    const VXRESULT result = LLabel::Initialize();
    if (VX_FAILED(result))
        return result;
    mLabelHandler = RCPtr<LNotificationHandler<LDynamicColorLabel>>(new (std::nothrow)
                                                                         LNotificationHandler<LDynamicColorLabel>(*this));
    // Opaque black until SetColor is called; a colour set before Initialize is overwritten here.
    if (mLabelHandler)
        mColor = Color(0.0f, 0.0f, 0.0f, 1.0f);
    return result;
}

void LDynamicColorLabel::SetColor(const Color& color)
{
    mColor = color;
    InvalidateWhole();
}

VXRESULT LDynamicColorLabel::DrawContent(const ConstRCPtr<LRenderer>& context)
{
    return DrawColor(context);
}

VXRESULT LDynamicColorLabel::DrawColor(const ConstRCPtr<LRenderer>& context)
{
    // Rounding saturates, so no size of the look rectangle overflows.
    context->FillAndFrameRect(GetLookRect(-1).RoundToInt(), mColor, mColor, 1.0f);
    return S_OK;
}

VXRESULT LDynamicColorLabel::ReleaseInternalReferences()
{
    mLabelHandler = nullptr;
    return LLabel::ReleaseInternalReferences();
}

} // namespace VX
