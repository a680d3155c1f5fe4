#pragma once
// The pad bank and its pads as the device tree's pad modules, so that values coming from the
// engine find the panels that show them. VX::LPadsPanel ("PresetEditor.PadBank") owns the three
// settings shared by all pads and finds "pad1" to "pad8"; VX::LPadPanel ("PresetEditor.Pad")
// shows one pad's six parameters in its edit panels. Neither listens to anything, so neither
// has a notification handler. UI thread only.

#include "device/ParameterizedModule.h"
#include "editor/ColorEditPanel.h"
#include "editor/ParameterPanel.h"
#include "framework/controlbase/LPanel.h"

#include <cstdint>

namespace VX
{

class LPadPanel : public LPanel, public IHardwarePad
{
public:
    LPadPanel(const ConstRCPtr<LControl>& parent, const String& name);
    ~LPadPanel() override;

    virtual RCPtr<LVariantBufferSetterParameterPanel> GetCCPanel() const;
    virtual RCPtr<LVariantBufferSetterParameterPanel> GetProgramPanel() const;
    virtual RCPtr<LVariantBufferSetterParameterPanel> GetNotePanel() const;
    virtual RCPtr<LVariantBufferSetterParameterPanel> GetMidiChannelPanel() const;
    virtual RCPtr<LPadColorVariantBufferSetterParameterPanel> GetOffColorPanel() const;
    virtual RCPtr<LPadColorVariantBufferSetterParameterPanel> GetOnColorPanel() const;

    // ---- IHardwarePad
    void SetFirstParamID(LParameterizedModule* parent, std::int32_t firstId, std::int32_t index) override;
    // Always 0; identifiers outside the pad's block are ignored. The off colour recolours the
    // pad picture too, but only when it is a colour at all.
    VXRESULT SetParamValueLocal(const ParamValue& record, const Variant& value, bool local) override;

    // ---- LControl
    VXRESULT Initialize() override;
};

class LPadsPanel : public LPanel, public IHardwarePads
{
public:
    LPadsPanel(const ConstRCPtr<LControl>& parent, const String& name);
    ~LPadsPanel() override;

    virtual RCPtr<LVariantBufferSetterParameterPanel> GetPressureTypePanel() const;
    virtual RCPtr<LVariantBufferSetterParameterPanel> GetVelocityTypePanel() const;
    virtual RCPtr<LVariantBufferSetterParameterPanel> GetLatchTypePanel() const;

    // ---- IHardwarePads
    void SetFirstParamID(LParameterizedModule* parent, std::int32_t firstId, std::int32_t index) override;
    // Always 0; only the bank's own three identifiers are shown here.
    VXRESULT SetParamValueLocal(const ParamValue& record, const Variant& value, bool local) override;
    // The child "pad<index + 1>"; empty outside 0-7 or when it is not a pad.
    ConstRCPtr<IHardwarePad> GetPadConst(std::int32_t index) const override;
};

// Puts the pad bank, the pad and the colour panel into the editor's class table where no other create function is
// in place; false when the table lacks a name.
bool RegisterPadPanelClasses();

} // namespace VX
