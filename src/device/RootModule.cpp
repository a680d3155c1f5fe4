/*
 * Stands at the top of the module tree and joins the host's callback, the value cache and the
 * device connection. A host write finds its owning module, climbs the tree back to SetParamValue
 * here, updates the cache, reports a change through the callback and goes on to the device. Values
 * from the device take the same path marked as local, so they are not sent back. Initialize must
 * run first, because it assigns the identifiers and connects the parts. Host parameter calls and
 * device deliveries hold m_exchangeLock, also while the callback runs.
 */
#include "device/RootModule.h"

#include "device/DeviceModules.h"
#include "device/ProgramLayout.h"
#include "device/detail/InPlaceValue.h"

namespace VX
{

namespace
{
// These three lie outside the module-level range of -256 to -129, so no module owns them and they
// are handled by name.
constexpr std::int32_t EchoParamID = -4;
constexpr std::int32_t VisitParamID = -2;
constexpr std::int32_t DeviceParamID = -8;
} // namespace

RCPtr<LRootModule> LRootModule::New(bool offline)
{
    RCPtr<LRootModule> root(new LRootModule(offline));
    root->CreateDevice();
    return root;
}

LRootModule::LRootModule(bool offline) : m_offline(offline)
{
    // ChangeParamValue reuses this one element for each report, so it must exist from the start.
    m_changes.SetCount(1);
}

LRootModule::~LRootModule()
{
    // The connection is reference counted and may outlive this object, so it is stopped and
    // disconnected, and then loses its pointer to this receiver.
    if (m_communication)
    {
        m_communication->EnableCommunication(false);
        (void)m_communication->DisconnectDevice();
        m_communication->SetReceiver(nullptr);
    }
}

void LRootModule::CreateDevice()
{
    m_device = LDevice::New();
}

void LRootModule::SetFirstParamID(LParameterizedModule* parent, std::int32_t firstId, std::int32_t index)
{
    LParameterizedModule::SetFirstParamID(parent, firstId, index);
    // The device starts at the root's own first identifier, so offsets are the same in both.
    if (m_device)
        m_device->SetFirstParamID(this, firstId, 0);
}

ConstRCPtr<LParameterizedModule> LRootModule::GetParamModuleConst(std::int32_t id) const
{
    if (OffsetOf(id) >= static_cast<std::uint32_t>(ProgramLayout::ParamCount) || !m_device)
        return {};
    return m_device->GetParamModuleConst(id);
}

// The cache is indexed by offset: with first identifier 100, identifier 117 becomes key 17. The
// qualifier is kept.
ParamDescriptor LRootModule::CacheKey(const ParamValue& record) const
{
    return ParamDescriptor(static_cast<std::int32_t>(OffsetOf(record.descriptor.id)), record.descriptor.qualifier);
}

VXRESULT LRootModule::SetParamValue(const ParamValue& record, const Variant& value, bool local)
{
    // Such parameters are neither cached nor sent: a local write is just reported, with flags 2,
    // and another write is dropped with 0.
    if (IsLocalOnlyParam(record.descriptor.id))
    {
        if (local)
            (void)ChangeParamValue(record, value, 2);
        return 0;
    }
    const VXRESULT result = UpdateParamValue(record, value);
    // Without a device step the cache result is returned; otherwise the connection's answer
    // replaces it.
    if (local || !m_communication)
        return result;
    return m_communication->SetParamValue(record.descriptor, value);
}

Variant LRootModule::GetParamValue(const ParamValue& record) const
{
    // The outcome of the request is ignored; the answer is what the cache holds afterwards.
    if (NeedsDeviceRead(record.descriptor.id) && m_communication)
    {
        Array<ParamDescriptor> descriptors;
        descriptors.Add(record.descriptor);
        (void)m_communication->RequestParamDescriptorValues(descriptors);
    }
    return GetCachedParamValue(record);
}

void LRootModule::VisitChildrenA()
{
    if (m_device)
        m_device->VisitChildrenA();
}

void LRootModule::VisitChildrenB()
{
    if (m_device)
        m_device->VisitChildrenB();
}

VXRESULT LRootModule::UpdateParamValue(const ParamValue& record, const Variant& value)
{
    if (OffsetOf(record.descriptor.id) >= static_cast<std::uint32_t>(ProgramLayout::ParamCount))
        return -1;
    // To the cache an empty value would mean clearing or removal, so it is stopped here and
    // nothing is erased by this route.
    if (value.IsEmpty() || !m_cache)
        return 0;
    // The cache compares before it stores: unchanged (1) is the only outcome not reported.
    if (m_cache->SetValue(CacheKey(record), value, true) != 1)
        (void)ChangeParamValue(record, value, 0);
    return 0;
}

Variant LRootModule::GetCachedParamValue(const ParamValue& record) const
{
    Variant value;
    if (m_cache)
        (void)m_cache->GetValue(CacheKey(record), value);
    return value;
}

VXRESULT LRootModule::ChangeParamValue(const ParamValue& record, const Variant& value, std::int32_t flags)
{
    // The callback receives this shared element, which the next change overwrites; a receiver that
    // needs it later must copy it.
    ParamValue& change = m_changes.GetAt(0);
    change.descriptor.id = record.descriptor.id;
    detail::AssignInPlace(change.descriptor.qualifier, record.descriptor.qualifier);
    detail::AssignInPlace(change.value, value);
    return InvokeWriteCallback(&m_changes, flags);
}

VXRESULT LRootModule::InvokeWriteCallback(Array<ParamValue>* changes, std::int32_t flags)
{
    return m_callback ? m_callback(m_userData, changes, flags) : 0;
}

VXRESULT LRootModule::SetModuleParamValue(const ParamValue& record, const Variant& value)
{
    MutexLock lock(m_exchangeLock);
    const std::int32_t id = record.descriptor.id;
    // Handled before the offline test, as it needs the connection and no owner: 0 when the echo
    // succeeded, 1 when it failed or there is no connection.
    if (id == EchoParamID)
        return m_communication && m_communication->EchoValue(value.GetInt64()) ? 0 : 1;
    // Offline writes go directly to the cache and callback, without the owner or the device.
    if (m_offline)
        return UpdateParamValue(record, value);
    ConstRCPtr<LParameterizedModule> owner;
    if (IsModuleLevelParamID(id))
        owner = GetLocalParamModuleConst(id);
    else if (id < 0)
        return E_FAIL;
    else
        owner = GetParamModuleConst(id);
    if (!owner)
        return E_FAIL;
    // Not local, so the root also passes the value to the device once the call has climbed back to
    // it.
    return owner->SetParamValueLocal(record, value, false);
}

VXRESULT LRootModule::GetModuleParamValue(const ParamValue& record, Variant& value)
{
    MutexLock lock(m_exchangeLock);
    // Negative identifiers are not in the cache, so the connection alone can answer them, even
    // offline.
    if (record.descriptor.id < 0)
        return m_communication ? m_communication->GetParamValue(record.descriptor, value) : E_FAIL;
    if (m_offline)
    {
        value = GetCachedParamValue(record);
        return 0;
    }
    RCPtr<LParameterizedModule> owner = GetParamModule(record.descriptor.id);
    if (!owner)
    {
        value.Clear();
        return E_FAIL;
    }
    value = owner->GetParamValueLocal(record);
    return 0;
}

void LRootModule::PublishDefaults()
{
    const std::int32_t first = GetFirstParamID();
    // Each owner supplies its own default, stored under the bare offset. With notify false the
    // hook stays silent, and the write callback is not called. Needs a cache, which Initialize
    // checks.
    for (std::int32_t offset = 0; offset < ProgramLayout::ParamCount; ++offset)
        if (ConstRCPtr<LParameterizedModule> owner = GetParamModuleConst(first + offset))
            (void)m_cache->SetValue(ParamDescriptor(offset), owner->GetParamValueDefault(first + offset), false);
}

VXRESULT LRootModule::Initialize(ParamWriteCallback callback, void* userData, const ConstRCPtr<LParamCache>& cache,
                                 const ConstRCPtr<LDeviceCommunicationBase>& communication, std::int32_t firstId)
{
    m_callback = callback;
    m_userData = userData;
    m_cache = cache;
    m_communication = communication;
    // Must come before PublishDefaults, which finds owners through these identifiers. The null
    // parent makes this module the top of the tree.
    SetFirstParamID(nullptr, firstId, 0);
    if (m_cache)
    {
        PublishDefaults();
        // Enabled after the defaults are in, so it covers later changes only.
        m_cache->EnableChangeHook(true);
    }
    if (m_communication)
    {
        // The receiver is set before communication starts, so that values arriving at once have
        // somewhere to go.
        m_communication->SetReceiver(this);
        m_communication->EnableCommunication(true);
        m_communication->OnReceiverReady();
    }
    return 0;
}

VXRESULT LRootModule::ConnectDevice(const Variant& deviceId)
{
    if (!m_communication)
        return E_FAIL;
    (void)m_communication->DisconnectDevice();
    const VXRESULT result = m_communication->ConnectDevice(deviceId);
    if (result < 0)
    {
        // After a failed connection, reads and writes of program parameters work on the cache
        // alone.
        m_offline = true;
        return result;
    }
    m_offline = false;
    ParamRanges ranges;
    // Asks for all 84 program parameters in one range, so the device's values can replace the
    // cached ones. The results of both requests are ignored; the connection's own result is
    // returned.
    const ParamRange program{GetFirstParamID(), ProgramLayout::ParamCount};
    ranges.SetRanges(&program, 1);
    (void)m_communication->RequestParamRanges(ranges);
    Array<ParamDescriptor> descriptors;
    descriptors.Add(ParamDescriptor(DeviceParamID));
    (void)m_communication->RequestParamDescriptorValues(descriptors);
    return result;
}

// Stops the exchange but does not disconnect the device; the destructor and ConnectDevice do that.
VXRESULT LRootModule::StopCommunication()
{
    if (m_communication)
        m_communication->EnableCommunication(false);
    return 0;
}

VXRESULT LRootModule::OnParamValuesReceived(const ParamValues& values)
{
    MutexLock lock(m_exchangeLock);
    const std::uint32_t count = values.GetCount();
    for (std::uint32_t i = 0; i < count; ++i)
    {
        ParamValue record;
        // An unreadable entry is skipped and the rest are still processed.
        if (values.GetAt(i, record.value, record.descriptor.id, record.descriptor.qualifier) < 0)
            continue;
        const std::int32_t id = record.descriptor.id;
        ConstRCPtr<LParameterizedModule> owner;
        if (id >= 0)
            owner = GetParamModuleConst(id);
        else if (IsModuleLevelParamID(id))
            owner = GetLocalParamModuleConst(id);
        else if (id == VisitParamID && record.value.GetBool())
            VisitChildrenA();
        // Local true stores and reports the value without echoing it to the device. A value
        // without an owner, including the one that triggered VisitChildrenA, skips the cache and
        // is reported with its identifier but no qualifier.
        if (owner)
            (void)owner->SetParamValueLocal(record, record.value, true);
        else
            (void)ChangeParamValue(ParamValue{ParamDescriptor(id), record.value}, record.value, 0);
    }
    return 0;
}

} // namespace VX
