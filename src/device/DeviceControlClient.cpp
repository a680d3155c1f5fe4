/*
 * Binds the device-control client library at run time and turns the exports named here into member
 * calls. The constructor loads the library and looks the functions up by name; after that the
 * pointers do not change, and the forwarders hand their references on as plain pointers. A
 * process-wide count ties the wrappers together: only the destructor that brings it to zero asks
 * the library to release everything, so one wrapper may go while others still use the library.
 */
#include "device/DeviceControlClient.h"

#include "platform/SharedLibrary.h"

#include <atomic>

namespace VX
{

namespace
{
// The last wrapper to go tells the library to release everything.
std::atomic<std::int32_t> g_wrapperCount{0};

template <class Fn>
void Resolve(const Platform::SharedLibrary& library, const char* name, Fn& target)
{
    // Nothing checks that the export really has the type Fn, so each name must be paired with the
    // typedef of the same function in DeviceControlClientApi.h.
    target = reinterpret_cast<Fn>(library.FindSymbol(name));
}

// Forwards to an export, or answers -1 when it is missing.
template <class Fn, class... Args>
std::int32_t Call(Fn fn, Args... args)
{
    // Arguments are taken by value, which is why the forwarders pass the address of a variant and
    // not the variant itself. A caller cannot tell this -1 from a -1 the library answers.
    return fn ? fn(args...) : -1;
}
} // namespace

DeviceControlClientInterface::DeviceControlClientInterface(const std::string& path)
{
    // Counted before the load can fail, because the destructor takes one off for a wrapper whether
    // or not its library was loaded.
    ++g_wrapperCount;
    // Folder and file name are joined as they are, so the folder text has to end in a separator.
    m_library = Platform::SharedLibrary::Load(path.empty() ? Platform::GetExecutableFolder() + DefaultFileName : path);
    // After a failed load the function pointers keep their null defaults, and those make the calls
    // answer -1.
    if (!m_library)
        return;
    const Platform::SharedLibrary& library = *m_library;
    Resolve(library, "DCCL_FindDevices", m_findDevices);
    Resolve(library, "DCCL_FindRemoteDevices", m_findRemoteDevices);
    Resolve(library, "DCCL_ConnectDevice", m_connectDevice);
    Resolve(library, "DCCL_RequestParamRanges", m_requestParamRanges);
    Resolve(library, "DCCL_RequestParamValues", m_requestParamValues);
    Resolve(library, "DCCL_GetParamRanges", m_getParamRanges);
    Resolve(library, "DCCL_GetParamValues", m_getParamValues);
    Resolve(library, "DCCL_GetParamValue", m_getParamValue);
    Resolve(library, "DCCL_SetParamValue", m_setParamValue);
    Resolve(library, "DCCL_SetParamValues", m_setParamValues);
    Resolve(library, "DCCL_DisconnectDevice", m_disconnectDevice);
    Resolve(library, "DCCL_IsDeviceConnected", m_isDeviceConnected);
    Resolve(library, "DCCL_GetDeviceInfo", m_getDeviceInfo);
    Resolve(library, "DCCL_ReleaseAll", m_releaseAll);
}

DeviceControlClientInterface::~DeviceControlClientInterface()
{
    // The count goes down whatever the other tests say, as it is the first operand. With two
    // wrappers, the first to go leaves 1 and skips the release; the second leaves 0 and makes it.
    // m_library is destroyed only after this body, so the export can still be called here.
    if (--g_wrapperCount == 0 && m_library && m_releaseAll)
        m_releaseAll();
}

// The filter crosses as an untyped pointer and a count; the caller answers for the element type
// and for filterCount matching the data.
std::int32_t DeviceControlClientInterface::FindDevices(const void* filter, std::uint32_t filterCount,
                                                       Variant* devices) const
{
    return Call(m_findDevices, filter, filterCount, devices);
}

std::int32_t DeviceControlClientInterface::FindRemoteDevices(const void* filter, std::uint32_t filterCount,
                                                             Variant* devices, std::int32_t mode, std::int32_t option1,
                                                             std::int32_t option2, std::int32_t option3,
                                                             std::int32_t option4, std::int32_t option5) const
{
    return Call(m_findRemoteDevices, filter, filterCount, devices, mode, option1, option2, option3, option4, option5);
}

// The library calls back on a thread of its own, so userData must stay valid for as long as values
// can still arrive.
std::int32_t DeviceControlClientInterface::ConnectDevice(const Variant& device, DCCL_ValuesCallback callback,
                                                         void* userData) const
{
    return Call(m_connectDevice, &device, callback, userData);
}

std::int32_t DeviceControlClientInterface::RequestParamRanges(const Variant& device, const Variant& ranges) const
{
    return Call(m_requestParamRanges, &device, &ranges);
}

std::int32_t DeviceControlClientInterface::RequestParamValues(const Variant& device, const Variant& values) const
{
    return Call(m_requestParamValues, &device, &values);
}

std::int32_t DeviceControlClientInterface::GetParamRanges(const Variant& device, std::int32_t a, std::int32_t b) const
{
    return Call(m_getParamRanges, &device, a, b);
}

std::int32_t DeviceControlClientInterface::GetParamValues(const Variant& device, std::int32_t a, std::int32_t b) const
{
    return Call(m_getParamValues, &device, a, b);
}

std::int32_t DeviceControlClientInterface::GetParamValue(const Variant& device, const ParamDescriptor& descriptor,
                                                         Variant* value) const
{
    return Call(m_getParamValue, &device, &descriptor, value);
}

std::int32_t DeviceControlClientInterface::SetParamValue(const Variant& device, const ParamDescriptor& descriptor,
                                                         const Variant& value) const
{
    return Call(m_setParamValue, &device, &descriptor, &value);
}

std::int32_t DeviceControlClientInterface::SetParamValues(const Variant& device, const Variant& values) const
{
    return Call(m_setParamValues, &device, &values);
}

std::int32_t DeviceControlClientInterface::DisconnectDevice(const Variant& device) const
{
    return Call(m_disconnectDevice, &device);
}

bool DeviceControlClientInterface::IsDeviceConnected(const Variant& device, std::int32_t flags,
                                                     std::uint32_t timeoutMs) const
{
    // Zero means connected, the reverse of a C truth value: an answer of 1 or -1 gives false, and
    // so does a missing export.
    return m_isDeviceConnected && m_isDeviceConnected(&device, flags, timeoutMs) == 0;
}

// The record needs room for the 256 bytes the library fills, since no size is passed along that
// could limit it.
std::int32_t DeviceControlClientInterface::GetDeviceInfo(const Variant& device, std::uint8_t* record,
                                                         std::int32_t flags) const
{
    // Only the library is tested here, as callers have always relied on.
    if (!m_library)
        return -1;
    return Call(m_getDeviceInfo, &device, record, flags);
}

} // namespace VX
