/*
 * Declares a fixed tree: LDevice owns one settings, one pads and one knobs module, and the last
 * two own eight leaves each. The classes add placement checks, parameter access and child creation
 * to the interfaces they derive from. Objects come from New, which fills a container before
 * handing it out, and the getters declared here give the children out as const.
 */
#pragma once
// The model's own modules: the device with its global settings, pads and knobs.

#include "device/ParameterizedModule.h"

#include <array>

namespace VX
{

// A leaf with a single parameter, at offset 0 of its block.
class LGlobalSettings : public IGlobalSettings
{
public:
    static RCPtr<LGlobalSettings> New();

    void SetFirstParamID(LParameterizedModule* parent, std::int32_t firstId, std::int32_t index) override;
    VXRESULT SetParamValueLocal(const ParamValue& record, const Variant& value, bool local) override;
    Variant GetParamValueLocal(const ParamValue& record) const override;
    Variant GetParamValueDefault(std::int32_t id) const override;
};

// A leaf with six parameters. Its index selects which part of the program layout its defaults come
// from.
class LHardwarePad : public IHardwarePad
{
public:
    static RCPtr<LHardwarePad> New();

    void SetFirstParamID(LParameterizedModule* parent, std::int32_t firstId, std::int32_t index) override;
    VXRESULT SetParamValueLocal(const ParamValue& record, const Variant& value, bool local) override;
    Variant GetParamValueLocal(const ParamValue& record) const override;
    Variant GetParamValueDefault(std::int32_t id) const override;
};

// A leaf with four parameters, otherwise working like a pad.
class LHardwareKnob : public IHardwareKnob
{
public:
    static RCPtr<LHardwareKnob> New();

    void SetFirstParamID(LParameterizedModule* parent, std::int32_t firstId, std::int32_t index) override;
    VXRESULT SetParamValueLocal(const ParamValue& record, const Variant& value, bool local) override;
    Variant GetParamValueLocal(const ParamValue& record) const override;
    Variant GetParamValueDefault(std::int32_t id) const override;
};

// Container and parameter holder at once: three parameters belong to the module itself, while
// those of a pad are handled by the pad.
class LHardwarePads : public IHardwarePads
{
public:
    static RCPtr<LHardwarePads> New();

    void SetFirstParamID(LParameterizedModule* parent, std::int32_t firstId, std::int32_t index) override;
    VXRESULT SetParamValueLocal(const ParamValue& record, const Variant& value, bool local) override;
    Variant GetParamValueLocal(const ParamValue& record) const override;
    Variant GetParamValueDefault(std::int32_t id) const override;
    ConstRCPtr<IHardwarePad> GetPadConst(std::int32_t index) const override;

    void CreatePads();

private:
    // The size has to cover ProgramLayout::PadCount, the bound GetPadConst tests against.
    std::array<RCPtr<LHardwarePad>, 8> m_pads;
};

// Overrides placement but no parameter access, unlike the pads module; the parameters are in the
// knobs.
class LHardwareKnobs : public IHardwareKnobs
{
public:
    static RCPtr<LHardwareKnobs> New();

    void SetFirstParamID(LParameterizedModule* parent, std::int32_t firstId, std::int32_t index) override;
    ConstRCPtr<IHardwareKnob> GetKnobConst(std::int32_t index) const override;

    void CreateKnobs();

private:
    // The size has to cover ProgramLayout::KnobCount, the bound GetKnobConst tests against.
    std::array<RCPtr<LHardwareKnob>, 8> m_knobs;
};

class LDevice : public IDevice
{
public:
    static RCPtr<LDevice> New();

    void SetFirstParamID(LParameterizedModule* parent, std::int32_t firstId, std::int32_t index) override;
    ConstRCPtr<IGlobalSettings> GetGlobalSettingsConst() const override { return m_globalSettings; }
    ConstRCPtr<IHardwarePads> GetHardwarePadsConst() const override { return m_pads; }
    ConstRCPtr<IHardwareKnobs> GetHardwareKnobsConst() const override { return m_knobs; }

    void CreateChildModules();

private:
    // The three children are null until CreateChildModules has run, and the getters then answer
    // empty pointers.
    RCPtr<IGlobalSettings> m_globalSettings;
    RCPtr<IHardwarePads> m_pads;
    RCPtr<IHardwareKnobs> m_knobs;
};

} // namespace VX
