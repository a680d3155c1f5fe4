/*
 * Builds the device's module tree and ties each module to its block of parameter IDs, counted from
 * the root's first ID. New makes a module and, for a container, its children; SetFirstParamID then
 * places it and throws std::logic_error when the block is not where the layout puts it. A module
 * with parameters of its own turns an ID into an offset in its block, checks the offset, and then
 * reads the stored value through the base class or the default from ProgramLayout.
 */
#include "device/DeviceModules.h"

#include "device/ProgramLayout.h"

namespace VX
{

namespace
{
// Prefix of the path reported with an error. File names and line numbers are literals at the throw
// sites, so moving code here does not change the reported text.
constexpr const char* SourceDir = "..\\DeviceControl\\GeneratedCode\\Engine\\Src\\";

[[noreturn]] void ThrowLogic(const char* detail, const char* function, const char* file, int line)
{
    Throw<std::logic_error>(detail, function, (std::string(SourceDir) + file).c_str(), line);
}

// Callers run this after the base class has taken the new placement; a throw does not undo that.
void CheckBlock(bool valid, const char* function, const char* file, int line)
{
    if (!valid)
        ThrowLogic("Invalid FirstParamID", function, file, line);
}

// The default of a program parameter as a new byte-buffer value.
Variant DefaultValue(std::int32_t programOffset)
{
    // The result is used without a test, so programOffset has to be one the layout knows. The
    // offset checks made before the calls keep it inside the module's block. The entry's length
    // decides how many bytes are taken.
    const ProgramParamInfo* info = ProgramLayout::Find(programOffset);
    Variant value;
    value.SetBytes(info->defaults.data(), info->length);
    return value;
}

// True when value is the start of one of count blocks of size step that follow each other from
// first. With first 4, step 6 and count 8, the values 4, 10 and 46 pass, while 7 is inside a block
// and 52 is past the last one.
bool IsOneOf(std::int32_t value, std::int32_t first, std::int32_t step, std::int32_t count)
{
    return value >= first && value < first + step * count && (value - first) % step == 0;
}

// Where a throw site of a leaf module reports from.
struct Site
{
    const char* function;
    const char* file;
    int line;
};

// The offset of an identifier in a leaf's block; throws when it is not one of the leaf's own.
std::uint32_t CheckOwnOffset(std::uint32_t offset, std::uint32_t count, const Site& site)
{
    // One test covers both ends, as a negative offset arrives as a large unsigned number. With
    // count 6, offsets 0 to 5 pass; 6 throws, and so does -1, which arrives as 4294967295.
    if (offset >= count)
        ThrowLogic("", site.function, site.file, site.line);
    return offset;
}
} // namespace

// ---- global settings

RCPtr<LGlobalSettings> LGlobalSettings::New()
{
    return RCPtr<LGlobalSettings>(new LGlobalSettings);
}

void LGlobalSettings::SetFirstParamID(LParameterizedModule* parent, std::int32_t firstId, std::int32_t index)
{
    LParameterizedModule::SetFirstParamID(parent, firstId, index);
    // The global setting is the first parameter of all, so this module starts at the root's first
    // ID, just as LDevice does.
    CheckBlock(firstId == GetRootFirstParamID(), "VX::LGlobalSettings::SetFirstParamID", "GlobalSettings", 77);
}

VXRESULT LGlobalSettings::SetParamValueLocal(const ParamValue& record, const Variant& value, bool local)
{
    return SetOwnParamValueLocal(record, value, local);
}

Variant LGlobalSettings::GetParamValueLocal(const ParamValue& record) const
{
    CheckOwnOffset(OffsetOf(record.descriptor.id), 1, {"VX::LGlobalSettings::GetParamValueLocal", "GlobalSettings", 96});
    return LParameterizedModule::GetParamValueLocal(record);
}

Variant LGlobalSettings::GetParamValueDefault(std::int32_t id) const
{
    CheckOwnOffset(OffsetOf(id), 1, {"VX::LGlobalSettings::GetParamValueDefault", "GlobalSettings", 215});
    // With a count of 1 only offset 0 passes the check, so the program offset can be a constant.
    return DefaultValue(0);
}

// ---- pad

RCPtr<LHardwarePad> LHardwarePad::New()
{
    return RCPtr<LHardwarePad>(new LHardwarePad);
}

void LHardwarePad::SetFirstParamID(LParameterizedModule* parent, std::int32_t firstId, std::int32_t index)
{
    LParameterizedModule::SetFirstParamID(parent, firstId, index);
    // Tested against the whole row of pad blocks, because one class serves all pads and each has a
    // start of its own.
    CheckBlock(IsOneOf(firstId - GetRootFirstParamID(), ProgramLayout::FirstPadOffset, ProgramLayout::ParamsPerPad,
                       ProgramLayout::PadCount),
               "VX::LHardwarePad::SetFirstParamID", "HardwarePad", 91);
}

VXRESULT LHardwarePad::SetParamValueLocal(const ParamValue& record, const Variant& value, bool local)
{
    return SetOwnParamValueLocal(record, value, local);
}

Variant LHardwarePad::GetParamValueLocal(const ParamValue& record) const
{
    CheckOwnOffset(OffsetOf(record.descriptor.id), 6, {"VX::LHardwarePad::GetParamValueLocal", "HardwarePad", 135});
    return LParameterizedModule::GetParamValueLocal(record);
}

Variant LHardwarePad::GetParamValueDefault(std::int32_t id) const
{
    const std::uint32_t offset = CheckOwnOffset(OffsetOf(id), 6, {"VX::LHardwarePad::GetParamValueDefault", "HardwarePad", 309});
    // Start of the pads, plus the whole blocks of the pads before this one, plus the place in the
    // block: offset 2 of pad 3 gives FirstPadOffset + 3 * ParamsPerPad + 2. The first pad
    // therefore needs index 0.
    return DefaultValue(ProgramLayout::FirstPadOffset + ProgramLayout::ParamsPerPad * GetIndex() +
                        static_cast<std::int32_t>(offset));
}

// ---- knob

RCPtr<LHardwareKnob> LHardwareKnob::New()
{
    return RCPtr<LHardwareKnob>(new LHardwareKnob);
}

void LHardwareKnob::SetFirstParamID(LParameterizedModule* parent, std::int32_t firstId, std::int32_t index)
{
    LParameterizedModule::SetFirstParamID(parent, firstId, index);
    CheckBlock(IsOneOf(firstId - GetRootFirstParamID(), ProgramLayout::FirstKnobOffset,
                       ProgramLayout::ParamsPerKnob, ProgramLayout::KnobCount),
               "VX::LHardwareKnob::SetFirstParamID", "HardwareKnob", 91);
}

VXRESULT LHardwareKnob::SetParamValueLocal(const ParamValue& record, const Variant& value, bool local)
{
    return SetOwnParamValueLocal(record, value, local);
}

Variant LHardwareKnob::GetParamValueLocal(const ParamValue& record) const
{
    // The 4 must not be larger than ParamsPerKnob, or an ID of the next knob would pass as one of
    // this knob's.
    CheckOwnOffset(OffsetOf(record.descriptor.id), 4, {"VX::LHardwareKnob::GetParamValueLocal", "HardwareKnob", 125});
    return LParameterizedModule::GetParamValueLocal(record);
}

Variant LHardwareKnob::GetParamValueDefault(std::int32_t id) const
{
    const std::uint32_t offset = CheckOwnOffset(OffsetOf(id), 4, {"VX::LHardwareKnob::GetParamValueDefault", "HardwareKnob", 277});
    // The same sum as for a pad: offset 1 of knob 7 gives FirstKnobOffset + 7 * ParamsPerKnob + 1.
    return DefaultValue(ProgramLayout::FirstKnobOffset + ProgramLayout::ParamsPerKnob * GetIndex() +
                        static_cast<std::int32_t>(offset));
}

// ---- pads module

RCPtr<LHardwarePads> LHardwarePads::New()
{
    RCPtr<LHardwarePads> pads(new LHardwarePads);
    // The array holds null pointers until this has run, so the module is handed out only
    // afterwards.
    pads->CreatePads();
    return pads;
}

void LHardwarePads::CreatePads()
{
    for (RCPtr<LHardwarePad>& pad : m_pads)
        pad = LHardwarePad::New();
}

void LHardwarePads::SetFirstParamID(LParameterizedModule* parent, std::int32_t firstId, std::int32_t index)
{
    IHardwarePads::SetFirstParamID(parent, firstId, index);
    // One past the root's first ID, which belongs to the global setting.
    CheckBlock(firstId == GetRootFirstParamID() + 1, "VX::LHardwarePads::SetFirstParamID", "HardwarePads", 77);
}

VXRESULT LHardwarePads::SetParamValueLocal(const ParamValue& record, const Variant& value, bool local)
{
    return SetOwnParamValueLocal(record, value, local);
}

Variant LHardwarePads::GetParamValueLocal(const ParamValue& record) const
{
    CheckOwnOffset(OffsetOf(record.descriptor.id), 3, {"VX::LHardwarePads::GetParamValueLocal", "HardwarePads", 106});
    return LParameterizedModule::GetParamValueLocal(record);
}

Variant LHardwarePads::GetParamValueDefault(std::int32_t id) const
{
    const std::uint32_t offset = CheckOwnOffset(OffsetOf(id), 3, {"VX::LHardwarePads::GetParamValueDefault", "HardwarePads", 247});
    // Own offsets 0, 1 and 2 become program offsets 1, 2 and 3.
    return DefaultValue(1 + static_cast<std::int32_t>(offset));
}

ConstRCPtr<IHardwarePad> LHardwarePads::GetPadConst(std::int32_t index) const
{
    // A bad index gives an empty pointer and no throw, so the caller has to test the result.
    if (index < 0 || index >= ProgramLayout::PadCount)
        return {};
    return m_pads[static_cast<std::size_t>(index)];
}

// ---- knobs module

RCPtr<LHardwareKnobs> LHardwareKnobs::New()
{
    RCPtr<LHardwareKnobs> knobs(new LHardwareKnobs);
    knobs->CreateKnobs();
    return knobs;
}

void LHardwareKnobs::CreateKnobs()
{
    for (RCPtr<LHardwareKnob>& knob : m_knobs)
        knob = LHardwareKnob::New();
}

void LHardwareKnobs::SetFirstParamID(LParameterizedModule* parent, std::int32_t firstId, std::int32_t index)
{
    IHardwareKnobs::SetFirstParamID(parent, firstId, index);
    // The module's block begins with the first knob's block: both start at FirstKnobOffset, and
    // the check of knob 0 accepts the same ID.
    CheckBlock(firstId == GetRootFirstParamID() + ProgramLayout::FirstKnobOffset, "VX::LHardwareKnobs::SetFirstParamID",
               "HardwareKnobs", 77);
}

ConstRCPtr<IHardwareKnob> LHardwareKnobs::GetKnobConst(std::int32_t index) const
{
    if (index < 0 || index >= ProgramLayout::KnobCount)
        return {};
    return m_knobs[static_cast<std::size_t>(index)];
}

// ---- device

RCPtr<LDevice> LDevice::New()
{
    RCPtr<LDevice> device(new LDevice);
    device->CreateChildModules();
    return device;
}

// Creates the children without placing them; their blocks are set by later SetFirstParamID calls.
void LDevice::CreateChildModules()
{
    m_globalSettings = LGlobalSettings::New();
    m_pads = LHardwarePads::New();
    m_knobs = LHardwareKnobs::New();
}

void LDevice::SetFirstParamID(LParameterizedModule* parent, std::int32_t firstId, std::int32_t index)
{
    IDevice::SetFirstParamID(parent, firstId, index);
    CheckBlock(firstId == GetRootFirstParamID(), "VX::LDevice::SetFirstParamID", "Device", 77);
}

} // namespace VX
