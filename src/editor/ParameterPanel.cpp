/*
 * Translates between a parameter's raw bytes and the combo box or "parameterControl" child that
 * shows it. SetControlValue takes the engine's bytes and sets the controls. In the other direction
 * Initialize subscribes to both children, and their changes go through the handler table to the
 * two On... methods, which build bytes and pass them to SendToRootModule. Both directions share
 * mValueOffset, the distance between byte and shown value, and mTwoByteMode. SetParameter has to
 * run before the first edit, since mParameter names the parameter the edit is sent for.
 */
#include "editor/ParameterPanel.h"

#include "device/RootModule.h"
#include "editor/Application.h"
#include "editor/WholeValue.h"
#include "framework/controls/ComboBox.h"
#include "framework/controls/detail/HandlerChain.h"
#include "framework/core/Exception.h"
#include "platform/WholeNumbers.h"

#include <new>

namespace VX
{

using Platform::RoundToInteger;

namespace
{

constexpr const char* kInitialize = "LVariantBufferSetterParameterPanel::Initialize";
constexpr const char* kThrowSource = "UI\\PresetEditorCommon\\VariantBufferSetterParameterPanel";

// These skin classes all create the same control type, so a new panel of this kind needs only its
// name added here.
constexpr const wchar_t* kPanelClasses[] = {
    L"PresetEditor.OctavePanel",
    L"PresetEditor.MidiChannelPanel",
    L"PresetEditor.TransposePanel",
    L"PresetEditor.TempoPanel",
    L"PresetEditor.NoteRepeatTimeDivisionPanel",
    L"PresetEditor.SwingPanel",
    L"PresetEditor.ArpOctavePanel",
    L"PresetEditor.ArpModePanel",
    L"PresetEditor.ArpLatchPanel",
    L"PresetEditor.ArpEnabledPanel",
    L"PresetEditor.TempoTapsPanel",
    L"PresetEditor.NoteRepeatClockPanel",
    L"PresetEditor.CCEditPanel",
    L"PresetEditor.MinEditPanel",
    L"PresetEditor.MaxEditPanel",
    L"PresetEditor.MidiChannelEditPanel",
    L"PresetEditor.PadLatchingEditPanel",
    L"PresetEditor.ProgramNumberEditPanel",
    L"PresetEditor.PadPressureTypeEditPanel",
    L"PresetEditor.PadVelocityTypeEditPanel",
    L"PresetEditor.NoteEditPanel",
};

RCPtr<LComboBox> FindComboBox(const LControl& panel)
{
    return RCPtr<LComboBox>(dynamic_cast<LComboBox*>(panel.FindChildControl(String(L"comboBox")).Get()));
}

// The offset as a list index moves by: truncated, low 8 bits.
std::int32_t WholeOffset(double offset)
{
    // 2.9 gives 2 and -2.9 gives -2. Only offsets from -128 to 127 survive the narrowing: 200
    // would come out as -56.
    return static_cast<std::int8_t>(static_cast<std::int32_t>(offset));
}

} // namespace

LVariantBufferSetterParameterPanel::LVariantBufferSetterParameterPanel(const ConstRCPtr<LControl>& parent,
                                                                       const String& name)
    : LPanel(parent, name)
{
}

LVariantBufferSetterParameterPanel::~LVariantBufferSetterParameterPanel() = default;

// Empty when there is no such child or it is of another class; the pad and bank panels rely on
// this to skip what a skin leaves out.
RCPtr<LVariantBufferSetterParameterPanel> LVariantBufferSetterParameterPanel::FindIn(const LControl& parent,
                                                                                    const wchar_t* name)
{
    return RCPtr<LVariantBufferSetterParameterPanel>(
        dynamic_cast<LVariantBufferSetterParameterPanel*>(parent.FindChildControl(String(name)).Get()));
}

// Only stores the descriptor; nothing is sent or shown. The returned reference is to the member,
// so it follows later calls.
const ParamDescriptor& LVariantBufferSetterParameterPanel::SetParameter(const ParamDescriptor& parameter)
{
    mParameter = parameter;
    return mParameter;
}

// 300 splits into 2 and 44, and JoinSevenBitPair gives 2 * 128 + 44 = 300 back. Both halves are
// 7-bit values only for 0 to 16383, the latter being 127 and 127.
std::array<std::int8_t, 2>& LVariantBufferSetterParameterPanel::SplitToSevenBitPair(std::array<std::int8_t, 2>& out,
                                                                                     std::int16_t value)
{
    out[0] = static_cast<std::int8_t>(value / 128);
    out[1] = static_cast<std::int8_t>(value % 128);
    return out;
}

std::int16_t LVariantBufferSetterParameterPanel::JoinSevenBitPair(std::int8_t msb, std::int8_t lsb)
{
    return static_cast<std::int16_t>(msb * 128 + lsb);
}

VXRESULT LVariantBufferSetterParameterPanel::Initialize()
{
    const VXRESULT result = LPanel::Initialize();
    if (VX_FAILED(result))
        return result;
    mParameterHandler = RCPtr<LNotificationHandler<LVariantBufferSetterParameterPanel>>(
        new (std::nothrow) LNotificationHandler<LVariantBufferSetterParameterPanel>(*this));
    // Unlike a missing child, a missing handler is a failure, because no edit could reach the
    // panel without it.
    if (!mParameterHandler)
        return E_FAIL;
    // Either child may be absent, and a panel that has both listens to both. A failed subscription
    // throws instead of leaving a panel that shows values but ignores edits.
    if (const RCPtr<LComboBox> combo = FindComboBox(*this))
        ThrowIfFailed(mParameterHandler->AddNotificationHandler(
                          &LVariantBufferSetterParameterPanel::OnComboBoxSelectionChange, 0,
                          ConstRCPtr<LNotificationDistributor>(static_cast<LNotificationDistributor*>(combo.Get())),
                          L"NID_SELECTION_CHANGE"),
                      kInitialize, kThrowSource, 37);
    if (const RCPtr<LControl>& control = FindChildControl(String(L"parameterControl")))
    {
        ThrowIfFailed(mParameterHandler->AddNotificationHandler(
                          &LVariantBufferSetterParameterPanel::OnParameterControlValueChange, 0,
                          ConstRCPtr<LNotificationDistributor>(static_cast<LNotificationDistributor*>(control.Get())),
                          L"NID_VALUE_CHANGE"),
                      kInitialize, kThrowSource, 43);
        AdmitSevenBitValues(*control);
    }
    return result;
}

VXRESULT LVariantBufferSetterParameterPanel::SetControlValue(const Variant& value)
{
    // Type and exact length are checked before any control is touched, so a refused value changes
    // nothing. The length must be 2 in two-byte mode and 1 otherwise; an empty value fails too.
    std::uint32_t size = 0;
    const std::uint8_t* bytes = value.GetType() == VariantTag::Bytes ? value.GetData(size) : nullptr;
    if (!bytes || size != (mTwoByteMode ? 2u : 1u))
        return E_FAIL;
    const RCPtr<LControl> self(this);
    // The offset counts in one-byte mode only: with mValueOffset -1, byte 0 is shown as 1. Bytes
    // are read as signed, so 0xFF stands for -1 and not 255.
    const double shown = mTwoByteMode ? JoinSevenBitPair(static_cast<std::int8_t>(bytes[0]),
                                                         static_cast<std::int8_t>(bytes[1]))
                                      : static_cast<std::int8_t>(bytes[0]) - mValueOffset;
    // The control holds a position and not a value, hence the conversion. Setting it may raise the
    // same notification as an edit by the user; the root module is the one that holds back such
    // echoes.
    if (const RCPtr<LControl> control = FindChildControl(String(L"parameterControl")))
        control->SetNormalizedValue(control->PositionFromValue(shown));
    // The index is computed with the truncated offset because OnComboBoxSelectionChange adds that
    // same whole number back.
    if (const RCPtr<LComboBox> combo = FindComboBox(*this))
        combo->SetSelectedIndex(mTwoByteMode ? static_cast<std::int32_t>(shown)
                                             : static_cast<std::int8_t>(bytes[0]) - WholeOffset(mValueOffset));
    return S_OK;
}

VXRESULT LVariantBufferSetterParameterPanel::OnParameterControlValueChange(const RCPtr<LNotificationDistributor>&,
                                                                           const RCPtr<LNotification>&)
{
    const RCPtr<LControl> control = FindChildControl(String(L"parameterControl"));
    if (!control)
        return 1;
    if (mTwoByteMode)
    {
        std::array<std::int8_t, 2> pair{};
        // The casts keep the low 16 bits of the control's value. The pair goes out high half
        // first, the order in which SetControlValue joins it.
        SplitToSevenBitPair(pair, static_cast<std::int16_t>(static_cast<std::uint16_t>(WholeValueOf(*control))));
        const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(pair[0]), static_cast<std::uint8_t>(pair[1])};
        SendToRootModule(*this, mParameter, bytes, 2);
    }
    else
    {
        // Rounded, not truncated: a narrowed range gives 14.999999999999998 back for a typed 15.
        const double value = control->ValueFromPosition(control->GetNormalizedValue());
        // Adds back the offset that SetControlValue subtracted: with mValueOffset -1, a shown 15
        // is sent as byte 14.
        const auto byte = static_cast<std::uint8_t>(RoundToInteger(mValueOffset + value));
        SendToRootModule(*this, mParameter, &byte, 1);
    }
    return 1;
}

VXRESULT LVariantBufferSetterParameterPanel::OnComboBoxSelectionChange(const RCPtr<LNotificationDistributor>&,
                                                                       const RCPtr<LNotification>&)
{
    const RCPtr<LComboBox> combo = FindComboBox(*this);
    // No selection is no value: a byte made of -1 would not be a 7-bit one.
    if (!combo || combo->GetSelectedIndex() < 0)
        return 1;
    // With an offset of 1, index 4 is sent as byte 5, and SetControlValue turns byte 5 back into
    // index 4.
    const auto byte = static_cast<std::uint8_t>(combo->GetSelectedIndex() + WholeOffset(mValueOffset));
    SendToRootModule(*this, mParameter, &byte, 1);
    return 1;
}

void SendToRootModule(const LControl& sender, const ParamDescriptor& parameter, const std::uint8_t* bytes,
                      std::uint32_t length)
{
    // The reference keeps the root control alive while the plain interface pointer taken from it
    // is in use. If the topmost control is no root module, the edit is dropped without a report.
    const RCPtr<LControl> top = sender.GetRootControl();
    auto* root = dynamic_cast<IRootModule*>(top.Get());
    if (!root)
        return;
    Variant value;
    value.SetBytes(bytes, length);
    ParamValue record;
    record.descriptor = parameter;
    (void)root->ChangeParamValue(record, value, 0);
}

VXRESULT LVariantBufferSetterParameterPanel::ReleaseInternalReferences()
{
    // The handler goes first; OnRegistrationReleased can still be called afterwards and therefore
    // tests for it.
    mParameterHandler = nullptr;
    return LPanel::ReleaseInternalReferences();
}

VXRESULT LVariantBufferSetterParameterPanel::OnNotification(const RCPtr<LNotificationDistributor>& sender,
                                                            const RCPtr<LNotification>& notification)
{
    // A non-zero answer ends the notification here; zero passes it on to the base panel.
    const VXRESULT answer = detail::OfferToTable(mInitialized, mParameterHandler, sender, notification);
    return answer != 0 ? answer : LPanel::OnNotification(sender, notification);
}

VXRESULT LVariantBufferSetterParameterPanel::OnRegistrationReleased(const RCPtr<LNotificationDistributor>& sender,
                                                                    NotificationID identifier)
{
    if (mParameterHandler)
        mParameterHandler->OnRegistrationReleased(sender.Get(), identifier);
    return LPanel::OnRegistrationReleased(sender, identifier);
}

bool RegisterParameterPanelClasses()
{
    bool all = true;
    // A refused name turns the result false, but the loop still registers the remaining ones.
    for (const wchar_t* name : kPanelClasses)
        all &= LApplication::SetDefaultEditorControlClass(name, &CreateControlOf<LVariantBufferSetterParameterPanel>);
    return all;
}

} // namespace VX
