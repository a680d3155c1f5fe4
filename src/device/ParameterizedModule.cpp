/*
 * Gives the modules of the tree their identifier blocks, finds the module that owns an identifier
 * and passes reads and writes upwards. SetFirstParamID runs from the top down and stores the
 * parent pointer and first identifier that the later calls depend on. Lookups descend by offset
 * through device and collections to a pad, knob or settings module, while values climb from parent
 * to parent until a module overrides the operation. A module without a parent ends the climb with
 * a failure code or an empty value.
 */
#include "device/ParameterizedModule.h"

#include "device/DeviceCommunication.h"
#include "device/RootModule.h"

namespace
{
// Throw sites of the module tree name the sources of the original engine layout, as logs and
// support know them.
constexpr const char* BaseSource = "DeviceControl\\GeneratedCode\\Engine\\Inc\\RootModuleInterface";

// The const_cast lets const lookups hand out a counted reference to the object.
template <class T>
VX::ConstRCPtr<T> Hold(const T* object)
{
    return VX::ConstRCPtr<T>(const_cast<T*>(object));
}
} // namespace

void LParameterizedModule::SetFirstParamID(LParameterizedModule* parent, std::int32_t firstId, std::int32_t index)
{
    m_parent = parent;
    m_firstId = firstId;
    m_index = index;
}

// Both lookups share the const version, so a collection overrides just that one.
VX::RCPtr<LParameterizedModule> LParameterizedModule::GetParamModule(std::int32_t id)
{
    return GetParamModuleConst(id);
}

// A module without children answers with itself and doesn't check the identifier; the collections
// have already chosen it by range.
VX::ConstRCPtr<LParameterizedModule> LParameterizedModule::GetParamModuleConst(std::int32_t) const
{
    return Hold(this);
}

VXRESULT LParameterizedModule::SetParamValueLocal(const VX::ParamValue& record, const VX::Variant& value, bool local)
{
    // A module that owns no parameters can't be the target of a program parameter, so such a call
    // is a logic error; module-level identifiers are let through.
    if (m_ownParamCount == 0 && !IsModuleLevelParamID(record.descriptor.id))
        VX::Throw<std::logic_error>("", "LParameterizedModule::SetParamValueLocal", BaseSource, 109);
    if (!m_parent)
        return -1;
    // Enters the parent's SetParamValue, not this module's own. The local flag travels unchanged
    // up to the root, which uses it to decide whether the device is told.
    return m_parent->SetParamValue(record, value, local);
}

VX::Variant LParameterizedModule::GetParamValueLocal(const VX::ParamValue& record) const
{
    if (m_ownParamCount == 0 && !IsModuleLevelParamID(record.descriptor.id))
        VX::Throw<std::logic_error>("", "LParameterizedModule::GetParamValueLocal", BaseSource, 123);
    if (!m_parent)
        return {};
    return m_parent->GetParamValue(record);
}

VXRESULT LParameterizedModule::SetParamValue(const VX::ParamValue& record, const VX::Variant& value, bool local)
{
    if (!m_parent)
        return -1;
    // The counted reference keeps the parent alive during the call, since m_parent is a plain
    // pointer.
    VX::ConstRCPtr<LParameterizedModule> parent = Hold(m_parent);
    return parent->SetParamValue(record, value, local);
}

VX::Variant LParameterizedModule::GetParamValue(const VX::ParamValue& record) const
{
    if (!m_parent)
        return {};
    VX::ConstRCPtr<LParameterizedModule> parent = Hold(m_parent);
    return parent->GetParamValue(record);
}

VX::Variant LParameterizedModule::GetParamValueDefault(std::int32_t) const
{
    return {};
}

void LParameterizedModule::ForwardToParent(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d)
{
    if (m_parent)
        m_parent->ForwardToParent(a, b, c, d);
}

// Climbs by recursion; E_FAIL means that no module up to the top overrode the operation.
VXRESULT LParameterizedModule::UpdateParamValue(const VX::ParamValue& record, const VX::Variant& value)
{
    return m_parent ? m_parent->UpdateParamValue(record, value) : E_FAIL;
}

VX::Variant LParameterizedModule::GetCachedParamValue(const VX::ParamValue& record) const
{
    return m_parent ? m_parent->GetCachedParamValue(record) : VX::Variant();
}

// Before SetFirstParamID has set a parent, a module is its own top.
const LParameterizedModule* LParameterizedModule::GetTopModule() const
{
    const LParameterizedModule* module = this;
    while (module->m_parent)
        module = module->m_parent;
    return module;
}

// Null when the top is not an IRootModule, for example while a subtree is not attached to a root
// yet, so callers must test the result.
IRootModule* LParameterizedModule::GetRootModuleOfTree() const
{
    return dynamic_cast<IRootModule*>(const_cast<LParameterizedModule*>(GetTopModule()));
}

VXRESULT LParameterizedModule::SetOwnParamValueLocal(const VX::ParamValue& record, const VX::Variant& value,
                                                     bool local)
{
    const std::int32_t id = record.descriptor.id;
    if (id < 0)
    {
        if (!IsModuleLevelParamID(id))
            return -1;
        // Module-level writes bypass the parent chain and the cache and go straight to the device
        // connection. The answer is 1 whether or not anything was sent; a local write sends
        // nothing.
        if (!local)
            if (IRootModule* root = GetRootModuleOfTree())
                if (VX::ConstRCPtr<LDeviceCommunicationBase> communication = root->GetDeviceCommunication())
                    (void)communication->SetParamValue(record.descriptor, value);
        return 1;
    }
    // The unsigned offset checks both ends at once: a pad starting at 15 accepts 15 to 20, while
    // 14 wraps to 0xFFFFFFFF and is refused.
    if (OffsetOf(id) >= static_cast<std::uint32_t>(m_ownParamCount))
        return -1;
    const VX::ParamValue copy = record;
    const VX::Variant valueCopy = value;
    // The qualified call skips virtual dispatch; otherwise an override that calls this helper
    // would be entered again.
    return LParameterizedModule::SetParamValueLocal(copy, valueCopy, local);
}

// ---- collections

void IHardwarePads::SetFirstParamID(LParameterizedModule* parent, std::int32_t firstId, std::int32_t index)
{
    LParameterizedModule::SetFirstParamID(parent, firstId, index);
    // The first three identifiers belong to the collection itself, then each pad takes six. With
    // firstId 101, pad 0 starts at 104 and pad 7 covers 146 to 151.
    for (std::int32_t i = 0; i < 8; ++i)
        if (VX::RCPtr<IHardwarePad> pad = GetPad(i))
            pad->SetFirstParamID(this, firstId + 3 + 6 * i, i);
}

VX::ConstRCPtr<LParameterizedModule> IHardwarePads::GetParamModuleConst(std::int32_t id) const
{
    const std::uint32_t offset = OffsetOf(id);
    if (offset <= 2)
        return Hold(this);
    // Offset 16 gives (16 - 3) / 6 = 2, so pad 2, which starts at offset 15. These numbers must
    // match the ones in SetFirstParamID.
    if (offset <= 50)
        if (VX::ConstRCPtr<IHardwarePad> pad = GetPadConst(static_cast<std::int32_t>((offset - 3) / 6)))
            return pad->GetParamModuleConst(id);
    return {};
}

// The member pointer still dispatches virtually, so a pad's own override runs.
void IHardwarePads::VisitAll(VisitSlot slot)
{
    for (std::int32_t i = 0; i < 8; ++i)
        if (VX::RCPtr<IHardwarePad> pad = GetPad(i))
            ((*pad).*slot)();
}

void IHardwarePads::VisitChildrenA()
{
    VisitAll(&LParameterizedModule::VisitChildrenA);
}

void IHardwarePads::VisitChildrenB()
{
    VisitAll(&LParameterizedModule::VisitChildrenB);
}

VX::RCPtr<IHardwarePad> IHardwarePads::GetPad(std::int32_t index)
{
    return GetPadConst(index);
}

void IHardwareKnobs::SetFirstParamID(LParameterizedModule* parent, std::int32_t firstId, std::int32_t index)
{
    LParameterizedModule::SetFirstParamID(parent, firstId, index);
    // This collection owns no identifiers, so knob 0 starts at firstId itself and each knob takes
    // four.
    for (std::int32_t i = 0; i < 8; ++i)
        if (VX::RCPtr<IHardwareKnob> knob = GetKnob(i))
            knob->SetFirstParamID(this, firstId + 4 * i, i);
}

VX::ConstRCPtr<LParameterizedModule> IHardwareKnobs::GetParamModuleConst(std::int32_t id) const
{
    const std::uint32_t offset = OffsetOf(id);
    // Offset 10 gives knob 2, the one covering 8 to 11. An identifier below the block wraps to a
    // large offset and finds nothing.
    if (offset <= 31)
        if (VX::ConstRCPtr<IHardwareKnob> knob = GetKnobConst(static_cast<std::int32_t>(offset / 4)))
            return knob->GetParamModuleConst(id);
    return {};
}

void IHardwareKnobs::VisitAll(VisitSlot slot)
{
    for (std::int32_t i = 0; i < 8; ++i)
        if (VX::RCPtr<IHardwareKnob> knob = GetKnob(i))
            ((*knob).*slot)();
}

void IHardwareKnobs::VisitChildrenA()
{
    VisitAll(&LParameterizedModule::VisitChildrenA);
}

void IHardwareKnobs::VisitChildrenB()
{
    VisitAll(&LParameterizedModule::VisitChildrenB);
}

VX::RCPtr<IHardwareKnob> IHardwareKnobs::GetKnob(std::int32_t index)
{
    return GetKnobConst(index);
}

// Splits the block of 84 into 1 identifier for the global settings, 51 for the pads (3 + 8 * 6)
// and 32 for the knobs (8 * 4). The bounds in GetParamModuleConst follow from these starts, so
// both must change together.
void IDevice::SetFirstParamID(LParameterizedModule* parent, std::int32_t firstId, std::int32_t index)
{
    LParameterizedModule::SetFirstParamID(parent, firstId, index);
    if (VX::RCPtr<IGlobalSettings> global = GetGlobalSettings())
        global->SetFirstParamID(this, firstId, 0);
    if (VX::RCPtr<IHardwarePads> pads = GetHardwarePads())
        pads->SetFirstParamID(this, firstId + 1, 0);
    if (VX::RCPtr<IHardwareKnobs> knobs = GetHardwareKnobs())
        knobs->SetFirstParamID(this, firstId + 52, 0);
}

VX::ConstRCPtr<LParameterizedModule> IDevice::GetParamModuleConst(std::int32_t id) const
{
    const std::uint32_t offset = OffsetOf(id);
    if (offset == 0)
    {
        if (VX::ConstRCPtr<IGlobalSettings> global = GetGlobalSettingsConst())
            return global->GetParamModuleConst(id);
    }
    else if (offset <= 51)
    {
        if (VX::ConstRCPtr<IHardwarePads> pads = GetHardwarePadsConst())
            return pads->GetParamModuleConst(id);
    }
    else if (offset <= 83)
    {
        if (VX::ConstRCPtr<IHardwareKnobs> knobs = GetHardwareKnobsConst())
            return knobs->GetParamModuleConst(id);
    }
    return {};
}

void IDevice::VisitAll(VisitSlot slot)
{
    // The array holds references to the three children until the last visit is done; the order is
    // settings, pads, knobs.
    const VX::RCPtr<LParameterizedModule> children[] = {GetGlobalSettings(), GetHardwarePads(), GetHardwareKnobs()};
    for (const VX::RCPtr<LParameterizedModule>& child : children)
        if (child)
            ((*child).*slot)();
}

void IDevice::VisitChildrenA()
{
    VisitAll(&LParameterizedModule::VisitChildrenA);
}

void IDevice::VisitChildrenB()
{
    VisitAll(&LParameterizedModule::VisitChildrenB);
}

// This and the next two getters convert the result of the const getter, so a derived class
// supplies just the const one.
VX::RCPtr<IGlobalSettings> IDevice::GetGlobalSettings()
{
    return GetGlobalSettingsConst();
}

VX::RCPtr<IHardwarePads> IDevice::GetHardwarePads()
{
    return GetHardwarePadsConst();
}

VX::RCPtr<IHardwareKnobs> IDevice::GetHardwareKnobs()
{
    return GetHardwareKnobsConst();
}
