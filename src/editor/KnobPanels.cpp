/*
 * Binds the knob and global settings panels to the engine's parameter identifiers and shows the
 * values that come back from it. SetFirstParamID has to run first, since it records the first
 * identifier, against which SetParamValueLocal sorts an incoming value to a child panel. A knob's
 * minimum and maximum are judged as a pair, with the engine's stored bytes, not the controls, as
 * the reference. A pair in order is shown and sets both controls' ranges; an equal or inverted one
 * is written back to the engine corrected.
 */
#include "editor/KnobPanels.h"

#include "device/ApplicationEngine.h"
#include "editor/Application.h"
#include "editor/WholeValue.h"
#include "framework/controls/ComboBox.h"
#include "framework/core/Exception.h"

#include <stdexcept>

namespace VX
{

namespace
{

constexpr std::int32_t kCCOffset = 0;
constexpr std::int32_t kChannelOffset = 1;
constexpr std::int32_t kMinOffset = 2;
constexpr std::int32_t kMaxOffset = 3;
constexpr std::uint8_t kTopValue = 127;
constexpr const char* kKnobSource = "UI\\KnobPanel";

// Accepts only a byte value of length one. The output is written on success alone, so otherwise
// the caller's variable keeps its former content.
bool SingleByte(const Variant& value, std::uint8_t& byte)
{
    std::uint32_t size = 0;
    const std::uint8_t* data = value.GetType() == VariantTag::Bytes ? value.GetData(size) : nullptr;
    if (!data || size != 1)
        return false;
    byte = data[0];
    return true;
}

// The engine's current value of a parameter when it is one byte.
bool StoredByte(std::int32_t id, std::uint8_t& byte)
{
    const RCPtr<LPresetEditorAppEngine> engine = GetApplicationEngine();
    // No engine counts the same as a failed read or a wrong length: callers then show the incoming
    // value unchecked or leave the pair alone.
    if (!engine)
        return false;
    ParamValue record;
    record.descriptor = ParamDescriptor(id);
    Variant value;
    return VX_SUCCEEDED(engine->GetParamValue(record, value)) && SingleByte(value, byte);
}

void StoreByte(LPresetEditorAppEngine& engine, std::int32_t id, std::uint8_t byte)
{
    ParamValue record;
    record.descriptor = ParamDescriptor(id);
    Variant value;
    value.SetBytes(&byte, 1);
    (void)engine.SetParamValue(record, value);
}

RCPtr<LControl> ParameterControlOf(const LControl& owner, const wchar_t* panel)
{
    const RCPtr<LVariantBufferSetterParameterPanel> found = LVariantBufferSetterParameterPanel::FindIn(owner, panel);
    return found ? found->FindChildControl(String(L"parameterControl")) : RCPtr<LControl>();
}

// Throws instead of returning empty, so callers can use the result without a test. ShowIn, by
// contrast, passes over a missing panel in silence.
RCPtr<LControl> RequireParameterControl(const LControl& owner, bool minimum, const char* function, int line)
{
    RCPtr<LControl> control = ParameterControlOf(owner, minimum ? L"min" : L"max");
    if (!control)
        Throw<std::runtime_error>(std::string("Null Pointer : Cannot find child ") + (minimum ? "min" : "max") +
                                      "->parameterControl",
                                  function, kKnobSource, line);
    return control;
}

// A stored value outside the control's new range is left to the repair: clamped into the range
// it would go back to the engine as a value nobody stored.
void ShowStored(LControl& control, double low, double high, std::uint8_t stored)
{
    (void)control.SetValueRange(low, high, 0);
    // The position is worked out only after the new range is set. With a stored minimum of 50 and
    // a stored maximum of 30 the range ends at 29, so 50 lies outside and is not set.
    if (WholeValueOf(control) != stored && stored >= low && stored <= high)
        control.SetNormalizedValue(control.PositionFromValue(stored));
}

void ShowIn(const LControl& owner, const wchar_t* panel, const Variant& value)
{
    if (const RCPtr<LVariantBufferSetterParameterPanel> found = LVariantBufferSetterParameterPanel::FindIn(owner, panel))
        (void)found->SetControlValue(value);
}

} // namespace

// ---- LGlobalSettingsPanel

LGlobalSettingsPanel::LGlobalSettingsPanel(const ConstRCPtr<LControl>& parent, const String& name)
    : LPanel(parent, name)
{
}

LGlobalSettingsPanel::~LGlobalSettingsPanel() = default;

RCPtr<LVariantBufferSetterParameterPanel> LGlobalSettingsPanel::GetMidiChannelPanel() const
{
    return LVariantBufferSetterParameterPanel::FindIn(*this, L"midiChannel");
}

void LGlobalSettingsPanel::SetFirstParamID(LParameterizedModule* parent, std::int32_t firstId, std::int32_t index)
{
    IGlobalSettings::SetFirstParamID(parent, firstId, index);
    const RCPtr<LVariantBufferSetterParameterPanel> channel = GetMidiChannelPanel();
    if (!channel)
        return;
    channel->SetParameter(ParamDescriptor(firstId));
    if (auto* combo = dynamic_cast<LComboBox*>(channel->FindChildControl(String(L"comboBox")).Get()))
        (void)combo->SetItemCount(16);
}

VXRESULT LGlobalSettingsPanel::SetParamValueLocal(const ParamValue& record, const Variant& value, bool)
{
    // Holds a reference to the panel until the call returns, so whatever showing the value sets
    // off cannot destroy it midway.
    const RCPtr<LControl> self(this);
    if (record.descriptor.id == GetFirstParamID())
        ShowIn(*this, L"midiChannel", value);
    return 0;
}

// ---- LKnobPanel

LKnobPanel::LKnobPanel(const ConstRCPtr<LControl>& parent, const String& name) : LPanel(parent, name)
{
}

LKnobPanel::~LKnobPanel() = default;

RCPtr<LVariantBufferSetterParameterPanel> LKnobPanel::GetMidiChannelPanel() const
{
    return LVariantBufferSetterParameterPanel::FindIn(*this, L"midiChannel");
}

RCPtr<LVariantBufferSetterParameterPanel> LKnobPanel::GetCCPanel() const
{
    return LVariantBufferSetterParameterPanel::FindIn(*this, L"cc");
}

RCPtr<LVariantBufferSetterParameterPanel> LKnobPanel::GetMinPanel() const
{
    return LVariantBufferSetterParameterPanel::FindIn(*this, L"min");
}

RCPtr<LVariantBufferSetterParameterPanel> LKnobPanel::GetMaxPanel() const
{
    return LVariantBufferSetterParameterPanel::FindIn(*this, L"max");
}

void LKnobPanel::SetFirstParamID(LParameterizedModule* parent, std::int32_t firstId, std::int32_t index)
{
    IHardwareKnob::SetFirstParamID(parent, firstId, index);
    // With a firstId of 100, "cc" gets 100, "midiChannel" 101, "min" 102 and "max" 103. A panel
    // that is not found is skipped and the others are still bound.
    struct
    {
        RCPtr<LVariantBufferSetterParameterPanel> panel;
        std::int32_t offset;
    } const bindings[] = {
        {GetCCPanel(), kCCOffset},
        {GetMaxPanel(), kMaxOffset},
        {GetMinPanel(), kMinOffset},
        {GetMidiChannelPanel(), kChannelOffset},
    };
    for (const auto& binding : bindings)
        if (binding.panel)
            binding.panel->SetParameter(ParamDescriptor(firstId + binding.offset));
}

VXRESULT LKnobPanel::SetParamValueLocal(const ParamValue& record, const Variant& value, bool)
{
    const RCPtr<LControl> self(this);
    const std::int32_t first = GetFirstParamID();
    std::uint8_t incoming = 0;
    std::uint8_t other = 0;
    switch (OffsetOf(record.descriptor.id))
    {
    case kCCOffset:
        ShowIn(*this, L"cc", value);
        break;
    case kChannelOffset:
        ShowIn(*this, L"midiChannel", value);
        break;
    case kMinOffset:
        // The incoming minimum is tested against the stored maximum. With 90 stored, 89 is shown,
        // while 90 or 95 goes to RepairMinMax.
        if (!SingleByte(value, incoming) || !StoredByte(first + kMaxOffset, other))
            ShowIn(*this, L"min", value); // no pair to keep in order; a wrong length is refused there
        else if (other > incoming)
        {
            ShowIn(*this, L"min", value);
            // Needed on top of showing the value, since the other control's limit moves too: a
            // stored minimum of 20 lets "max" start at 21.
            SetMinMaxRanges();
        }
        else
            RepairMinMax();
        break;
    case kMaxOffset:
    {
        // Both controls are demanded before the value is looked at, so a knob lacking either one
        // throws here even when there is no pair to compare.
        const bool haveMin = StoredByte(first + kMinOffset, other);
        (void)RequireParameterControl(*this, true, "LKnobPanel::SetParamValueLocal", 102);
        (void)RequireParameterControl(*this, false, "LKnobPanel::SetParamValueLocal", 105);
        if (!SingleByte(value, incoming) || !haveMin)
            ShowIn(*this, L"max", value);
        else if (other < incoming)
        {
            ShowIn(*this, L"max", value);
            SetMinMaxRanges();
        }
        else
            RepairMinMax();
        break;
    }
    default:
        break;
    }
    return 0;
}

void LKnobPanel::SetMinMaxRanges()
{
    const RCPtr<LControl> self(this);
    std::uint8_t maximum = 0;
    std::uint8_t minimum = 0;
    const bool stored = StoredByte(GetFirstParamID() + kMaxOffset, maximum) &&
                        StoredByte(GetFirstParamID() + kMinOffset, minimum);
    const RCPtr<LControl> minControl = RequireParameterControl(*this, true, "LKnobPanel::SetMinMaxRanges", 219);
    const RCPtr<LControl> maxControl = RequireParameterControl(*this, false, "LKnobPanel::SetMinMaxRanges", 222);
    if (!stored)
        return;
    // Each control stops one short of the other's stored value: 20 and 90 give "min" 0 to 89 and
    // "max" 21 to 127. The end cases keep the limits within 0 to 127, where a maximum of 0 would
    // otherwise give -1 and a minimum of 127 would give 128.
    ShowStored(*minControl, 0.0, maximum == 0 ? 0.0 : maximum - 1.0, minimum);
    ShowStored(*maxControl, minimum == kTopValue ? kTopValue : minimum + 1.0, kTopValue, maximum);
}

// Works from the stored pair and touches no control itself. A pair already in order matches
// neither branch and is not written, so calling this once too often changes nothing.
void LKnobPanel::RepairMinMax()
{
    const RCPtr<LPresetEditorAppEngine> engine = GetApplicationEngine();
    std::uint8_t maximum = 0;
    std::uint8_t minimum = 0;
    const std::int32_t first = GetFirstParamID();
    if (!engine || !StoredByte(first + kMaxOffset, maximum) || !StoredByte(first + kMinOffset, minimum))
        return;
    // Swapping cannot part equal values, so 64 and 64 open up to the full span instead.
    if (minimum == maximum)
    {
        StoreByte(*engine, first + kMinOffset, 0);
        StoreByte(*engine, first + kMaxOffset, kTopValue);
    }
    else if (minimum > maximum)
    {
        // Both bytes were read before the first store, so the swap loses neither: a minimum of 100
        // and a maximum of 40 are sent as 40 and 100.
        StoreByte(*engine, first + kMinOffset, maximum);
        StoreByte(*engine, first + kMaxOffset, minimum);
    }
}

// ---- LKnobsPanel

LKnobsPanel::LKnobsPanel(const ConstRCPtr<LControl>& parent, const String& name) : LPanel(parent, name)
{
}

LKnobsPanel::~LKnobsPanel() = default;

VXRESULT LKnobsPanel::SetParamValueLocal(const ParamValue&, const Variant&, bool)
{
    return 0;
}

ConstRCPtr<IHardwareKnob> LKnobsPanel::GetKnobConst(std::int32_t index) const
{
    if (index < 0 || index >= 8)
        return {};
    const String name = String::Format(L"knob%d", index + 1);
    return ConstRCPtr<IHardwareKnob>(dynamic_cast<IHardwareKnob*>(FindChildControl(name).Get()));
}

bool RegisterKnobPanelClasses()
{
    bool all = LApplication::SetDefaultEditorControlClass(L"PresetEditor.KnobBank", &CreateControlOf<LKnobsPanel>);
    // The &= does not short-circuit, so the remaining classes are still registered after one has
    // failed.
    all &= LApplication::SetDefaultEditorControlClass(L"PresetEditor.Knob", &CreateControlOf<LKnobPanel>);
    all &= LApplication::SetDefaultEditorControlClass(L"PresetEditor.GlobalSettingsPanel",
                                                      &CreateControlOf<LGlobalSettingsPanel>);
    return all;
}

} // namespace VX
