/*
 * Declares a wrapper that owns the loaded library together with the function pointers found in it.
 * Both are set by the constructor alone, so one object stands for one load attempt: IsLoaded tells
 * how it went, and another try needs a new object. The pointers lead into the library m_library
 * holds, so the object has to outlive every call made through it.
 */
#pragma once
// Holds the loaded device-control client library and forwards to it. Every call answers -1
// (IsDeviceConnected: false) when the library or the export is missing.

#include "device/DeviceControlClientApi.h"

#include <memory>
#include <string>

namespace VX::Platform
{
// The incomplete type is enough for the unique_ptr member as long as constructor and destructor
// are defined where the full type is known, as they are in the source file.
class SharedLibrary;
}

namespace VX
{

class DeviceControlClientInterface
{
public:
    // The file looked for beside the program when no path is given.
    static constexpr const char* DefaultFileName = "libDeviceControlClient.so";

    // An empty path means the default file beside the program.
    explicit DeviceControlClientInterface(const std::string& path = std::string());
    ~DeviceControlClientInterface();
    // A copied wrapper would be taken off the wrapper count without ever having been added to it.
    DeviceControlClientInterface(const DeviceControlClientInterface&) = delete;
    DeviceControlClientInterface& operator=(const DeviceControlClientInterface&) = delete;

    // True speaks for the library only. Single exports may still be absent, and their calls then
    // answer -1.
    bool IsLoaded() const { return m_library != nullptr; }

    std::int32_t FindDevices(const void* filter, std::uint32_t filterCount, Variant* devices) const;
    std::int32_t FindRemoteDevices(const void* filter, std::uint32_t filterCount, Variant* devices, std::int32_t mode,
                                   std::int32_t option1, std::int32_t option2, std::int32_t option3,
                                   std::int32_t option4, std::int32_t option5) const;
    std::int32_t ConnectDevice(const Variant& device, DCCL_ValuesCallback callback, void* userData) const;
    std::int32_t RequestParamRanges(const Variant& device, const Variant& ranges) const;
    std::int32_t RequestParamValues(const Variant& device, const Variant& values) const;
    std::int32_t GetParamRanges(const Variant& device, std::int32_t a, std::int32_t b) const;
    std::int32_t GetParamValues(const Variant& device, std::int32_t a, std::int32_t b) const;
    std::int32_t GetParamValue(const Variant& device, const ParamDescriptor& descriptor, Variant* value) const;
    std::int32_t SetParamValue(const Variant& device, const ParamDescriptor& descriptor, const Variant& value) const;
    std::int32_t SetParamValues(const Variant& device, const Variant& values) const;
    std::int32_t DisconnectDevice(const Variant& device) const;
    // The result is folded into a bool, so a device that is not connected and a call that failed
    // look the same to the caller.
    bool IsDeviceConnected(const Variant& device, std::int32_t flags, std::uint32_t timeoutMs) const;
    std::int32_t GetDeviceInfo(const Variant& device, std::uint8_t* record, std::int32_t flags) const;

private:
    std::unique_ptr<Platform::SharedLibrary> m_library;
    // Each pointer below stays null unless the constructor finds its export; the calls test for
    // that null.
    DCCL_FindDevicesFn m_findDevices = nullptr;
    DCCL_FindRemoteDevicesFn m_findRemoteDevices = nullptr;
    DCCL_ConnectDeviceFn m_connectDevice = nullptr;
    DCCL_RequestParamRangesFn m_requestParamRanges = nullptr;
    DCCL_RequestParamValuesFn m_requestParamValues = nullptr;
    DCCL_GetParamRangesFn m_getParamRanges = nullptr;
    DCCL_GetParamValuesFn m_getParamValues = nullptr;
    DCCL_GetParamValueFn m_getParamValue = nullptr;
    DCCL_SetParamValueFn m_setParamValue = nullptr;
    DCCL_SetParamValuesFn m_setParamValues = nullptr;
    DCCL_DisconnectDeviceFn m_disconnectDevice = nullptr;
    DCCL_IsDeviceConnectedFn m_isDeviceConnected = nullptr;
    DCCL_GetDeviceInfoFn m_getDeviceInfo = nullptr;
    DCCL_ReleaseAllFn m_releaseAll = nullptr;
};

} // namespace VX
