/*
 * Links the pad and bank modules to the edit panels that show their parameters. SetFirstParamID
 * hands each panel its identifier, counted up from the first one of the block. SetParamValueLocal
 * goes the other way: it turns an identifier back into an offset and shows the value in the panel
 * at that offset. Edits do not pass through here, because a panel sends them to the root module
 * itself under the identifier it was given. Panels are looked up by name at each use, and one the
 * skin lacks is skipped.
 */
#include "editor/PadPanels.h"

#include "editor/Application.h"
#include "editor/ColorControls.h"
#include "editor/WholeValue.h"

namespace VX
{

namespace
{

// The edit panels a pad shows its block in, by offset from its first identifier; the colours (4, 5)
// have panels of their own.
constexpr const wchar_t* kPadPanelNames[] = {L"note", L"cc", L"program", L"midiChannel"};
constexpr std::int32_t kOffColorOffset = 4;
constexpr std::int32_t kOnColorOffset = 5;
constexpr const wchar_t* kBankPanelNames[] = {L"pressureType", L"velocityType", L"latchType"};

// A name's place in the array is its parameter's offset, so reordering the array would bind panels
// to the wrong parameters. A missing panel leaves a gap and does not shift the identifiers after
// it.
template <std::size_t N>
void BindPanels(const LControl& owner, const wchar_t* const (&names)[N], std::int32_t firstId)
{
    for (std::size_t i = 0; i < N; ++i)
        if (const auto panel = LVariantBufferSetterParameterPanel::FindIn(owner, names[i]))
            panel->SetParameter(ParamDescriptor(firstId + static_cast<std::int32_t>(i)));
}

// Uses the same name order as BindPanels, so a value lands in the panel that edits it. The answer
// of SetControlValue is dropped: a value of the wrong type or length leaves the panel showing what
// it did before.
template <std::size_t N>
void ShowInPanel(const LControl& owner, const wchar_t* const (&names)[N], std::uint32_t offset, const Variant& value)
{
    if (offset >= N)
        return;
    if (const auto panel = LVariantBufferSetterParameterPanel::FindIn(owner, names[offset]))
        (void)panel->SetControlValue(value);
}

} // namespace

LPadPanel::LPadPanel(const ConstRCPtr<LControl>& parent, const String& name) : LPanel(parent, name)
{
}

LPadPanel::~LPadPanel() = default;

RCPtr<LVariantBufferSetterParameterPanel> LPadPanel::GetCCPanel() const
{
    return LVariantBufferSetterParameterPanel::FindIn(*this, L"cc");
}

RCPtr<LVariantBufferSetterParameterPanel> LPadPanel::GetProgramPanel() const
{
    return LVariantBufferSetterParameterPanel::FindIn(*this, L"program");
}

RCPtr<LVariantBufferSetterParameterPanel> LPadPanel::GetNotePanel() const
{
    return LVariantBufferSetterParameterPanel::FindIn(*this, L"note");
}

RCPtr<LVariantBufferSetterParameterPanel> LPadPanel::GetMidiChannelPanel() const
{
    return LVariantBufferSetterParameterPanel::FindIn(*this, L"midiChannel");
}

// Empty when the child is missing or of another class, so callers test the result before use.
RCPtr<LPadColorVariantBufferSetterParameterPanel> LPadPanel::GetOffColorPanel() const
{
    return RCPtr<LPadColorVariantBufferSetterParameterPanel>(
        dynamic_cast<LPadColorVariantBufferSetterParameterPanel*>(FindChildControl(String(L"offColor")).Get()));
}

RCPtr<LPadColorVariantBufferSetterParameterPanel> LPadPanel::GetOnColorPanel() const
{
    return RCPtr<LPadColorVariantBufferSetterParameterPanel>(
        dynamic_cast<LPadColorVariantBufferSetterParameterPanel*>(FindChildControl(String(L"onColor")).Get()));
}

// With firstId 100 the note panel gets 100, cc 101, program 102, midiChannel 103, the off colour
// 104 and the on colour 105.
void LPadPanel::SetFirstParamID(LParameterizedModule* parent, std::int32_t firstId, std::int32_t index)
{
    IHardwarePad::SetFirstParamID(parent, firstId, index);
    BindPanels(*this, kPadPanelNames, firstId);
    if (const RCPtr<LPadColorVariantBufferSetterParameterPanel> off = GetOffColorPanel())
    {
        off->SetParameter(ParamDescriptor(firstId + kOffColorOffset));
        // Only the off panel's caption is set from code; the on panel keeps the one it has.
        if (const RCPtr<LControl>& label = off->FindChildControl(String(L"label")))
            label->SetText(String(L"OFF"));
    }
    if (const RCPtr<LPadColorVariantBufferSetterParameterPanel> on = GetOnColorPanel())
        on->SetParameter(ParamDescriptor(firstId + kOnColorOffset));
}

VXRESULT LPadPanel::SetParamValueLocal(const ParamValue& record, const Variant& value, bool)
{
    // Keeps the pad alive until the call returns, even if showing the value leads to the last
    // other reference being dropped.
    const RCPtr<LControl> self(this);
    const std::uint32_t offset = OffsetOf(record.descriptor.id);
    if (offset == static_cast<std::uint32_t>(kOffColorOffset))
    {
        // A value that is no colour leaves the pad picture as it was, as it leaves the swatch.
        if (LPadColorVariantBufferSetterParameterPanel::IsColorValue(value))
            if (auto* picture = dynamic_cast<LDynamicColorLabel*>(FindChildControl(String(L"padColor")).Get()))
                picture->SetColor(LPadColorVariantBufferSetterParameterPanel::ColorFromSevenBitTriplet(value));
        if (const RCPtr<LPadColorVariantBufferSetterParameterPanel> off = GetOffColorPanel())
            (void)off->SetControlValue(value);
    }
    else if (offset == static_cast<std::uint32_t>(kOnColorOffset))
    {
        // The on colour goes to its own panel only; the pad picture shows the off colour.
        if (const RCPtr<LPadColorVariantBufferSetterParameterPanel> on = GetOnColorPanel())
            (void)on->SetControlValue(value);
    }
    else
        ShowInPanel(*this, kPadPanelNames, offset, value);
    return 0;
}

// Goes one level deeper than the note panel's own Initialize, which treats only its direct child
// "parameterControl"; here the up-down inside that child is treated too. If a link of the chain is
// missing the step is skipped and the pad still initializes.
VXRESULT LPadPanel::Initialize()
{
    const VXRESULT result = LPanel::Initialize();
    if (VX_FAILED(result))
        return result;
    // The note selector's own up-down holds the typed note.
    if (const RCPtr<LVariantBufferSetterParameterPanel> note = GetNotePanel())
        if (const RCPtr<LControl>& selector = note->FindChildControl(String(L"parameterControl")))
            if (const RCPtr<LControl>& upDown = selector->FindChildControl(String(L"numericUpDown")))
                AdmitSevenBitValues(*upDown);
    return result;
}

LPadsPanel::LPadsPanel(const ConstRCPtr<LControl>& parent, const String& name) : LPanel(parent, name)
{
}

LPadsPanel::~LPadsPanel() = default;

RCPtr<LVariantBufferSetterParameterPanel> LPadsPanel::GetPressureTypePanel() const
{
    return LVariantBufferSetterParameterPanel::FindIn(*this, L"pressureType");
}

RCPtr<LVariantBufferSetterParameterPanel> LPadsPanel::GetVelocityTypePanel() const
{
    return LVariantBufferSetterParameterPanel::FindIn(*this, L"velocityType");
}

RCPtr<LVariantBufferSetterParameterPanel> LPadsPanel::GetLatchTypePanel() const
{
    return LVariantBufferSetterParameterPanel::FindIn(*this, L"latchType");
}

// With firstId 40 pressureType gets 40, velocityType 41 and latchType 42. Offsets from 3 up have
// no panel here, and ShowInPanel ignores them.
void LPadsPanel::SetFirstParamID(LParameterizedModule* parent, std::int32_t firstId, std::int32_t index)
{
    IHardwarePads::SetFirstParamID(parent, firstId, index);
    BindPanels(*this, kBankPanelNames, firstId);
}

VXRESULT LPadsPanel::SetParamValueLocal(const ParamValue& record, const Variant& value, bool)
{
    const RCPtr<LControl> self(this);
    ShowInPanel(*this, kBankPanelNames, OffsetOf(record.descriptor.id), value);
    return 0;
}

ConstRCPtr<IHardwarePad> LPadsPanel::GetPadConst(std::int32_t index) const
{
    if (index < 0 || index >= 8)
        return {};
    // Indexes count from 0 and the skin's names from 1: index 0 is "pad1", index 7 is "pad8". The
    // cast goes sideways from the control to the module interface, which works because LPadPanel
    // derives from both.
    const String name = String::Format(L"pad%d", index + 1);
    return ConstRCPtr<IHardwarePad>(dynamic_cast<IHardwarePad*>(FindChildControl(name).Get()));
}

bool RegisterPadPanelClasses()
{
    // Joined with &= and not &&, so a class that is refused does not keep the later ones from
    // being registered.
    bool all = LApplication::SetDefaultEditorControlClass(L"PresetEditor.Pad", &CreateControlOf<LPadPanel>);
    all &= LApplication::SetDefaultEditorControlClass(L"PresetEditor.PadBank", &CreateControlOf<LPadsPanel>);
    all &= LApplication::SetDefaultEditorControlClass(L"PresetEditor.ColorEditPanel",
                                                      &CreateControlOf<LPadColorVariantBufferSetterParameterPanel>);
    return all;
}

} // namespace VX
