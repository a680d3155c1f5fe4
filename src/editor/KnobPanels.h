#pragma once
// The knob bank, its knobs and the global settings as the device tree's modules, so that values
// coming from the engine find the panels that show them. VX::LKnobsPanel ("PresetEditor.KnobBank")
// has no parameter of its own and finds "knob1" to "knob8"; VX::LKnobPanel ("PresetEditor.Knob")
// shows one knob's four parameters and keeps its minimum below its maximum through the engine;
// VX::LGlobalSettingsPanel ("PresetEditor.GlobalSettingsPanel") shows the global MIDI channel.
// None listens to anything, so none has a notification handler. UI thread only.

#include "device/ParameterizedModule.h"
#include "editor/ParameterPanel.h"
#include "framework/controlbase/LPanel.h"

#include <cstdint>

namespace VX
{

class LGlobalSettingsPanel : public LPanel, public IGlobalSettings
{
public:
    LGlobalSettingsPanel(const ConstRCPtr<LControl>& parent, const String& name);
    ~LGlobalSettingsPanel() override;

    virtual RCPtr<LVariantBufferSetterParameterPanel> GetMidiChannelPanel() const;

    // ---- IGlobalSettings
    // Binds "midiChannel" and cuts its list to the 16 channels: the global channel cannot be "Global".
    void SetFirstParamID(LParameterizedModule* parent, std::int32_t firstId, std::int32_t index) override;
    // Always 0; only the panel's one identifier is shown.
    VXRESULT SetParamValueLocal(const ParamValue& record, const Variant& value, bool local) override;
};

class LKnobPanel : public LPanel, public IHardwareKnob
{
public:
    LKnobPanel(const ConstRCPtr<LControl>& parent, const String& name);
    ~LKnobPanel() override;

    virtual RCPtr<LVariantBufferSetterParameterPanel> GetMidiChannelPanel() const;
    virtual RCPtr<LVariantBufferSetterParameterPanel> GetCCPanel() const;
    virtual RCPtr<LVariantBufferSetterParameterPanel> GetMinPanel() const;
    virtual RCPtr<LVariantBufferSetterParameterPanel> GetMaxPanel() const;

    // "min" takes 0 to maximum - 1 and "max" minimum + 1 to 127, from the engine's stored values;
    // a control left showing another value than the stored one is set back to it.
    void SetMinMaxRanges();
    // Equal stored values become 0 and 127, inverted ones are swapped; the engine announces them.
    void RepairMinMax();

    // ---- IHardwareKnob
    void SetFirstParamID(LParameterizedModule* parent, std::int32_t firstId, std::int32_t index) override;
    // Always 0. A minimum or maximum that would not keep minimum < maximum is not shown; the
    // stored pair is repaired instead and comes back through the engine.
    VXRESULT SetParamValueLocal(const ParamValue& record, const Variant& value, bool local) override;
};

class LKnobsPanel : public LPanel, public IHardwareKnobs
{
public:
    LKnobsPanel(const ConstRCPtr<LControl>& parent, const String& name);
    ~LKnobsPanel() override;

    // ---- IHardwareKnobs
    // No parameter of its own: always 0.
    VXRESULT SetParamValueLocal(const ParamValue& record, const Variant& value, bool local) override;
    // The child "knob<index + 1>"; empty outside 0-7 or when it is not a knob.
    ConstRCPtr<IHardwareKnob> GetKnobConst(std::int32_t index) const override;
};

// Puts the knob bank, the knob and the global settings panel into the editor's class table where
// no other create function is in place; false when the table lacks a name.
bool RegisterKnobPanelClasses();

} // namespace VX
