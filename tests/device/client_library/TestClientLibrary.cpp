// A stand-in for the device-control client library, loaded by the tests at run time. It uses no
// framework code itself: values pass through as pointers the test owns.

#include "device/DeviceControlClientApi.h"

#include <atomic>
#include <thread>

namespace
{
std::atomic<int> g_connects{0};
std::atomic<int> g_releaseAll{0};
DCCL_ValuesCallback g_callback = nullptr;
void* g_userData = nullptr;
} // namespace

#define EXPORT extern "C" __attribute__((visibility("default")))

EXPORT std::int32_t DCCL_FindDevices(const void*, std::uint32_t, VX::Variant*)
{
    return 0;
}
EXPORT std::int32_t DCCL_FindRemoteDevices(const void*, std::uint32_t, VX::Variant*, std::int32_t, std::int32_t,
                                           std::int32_t, std::int32_t, std::int32_t, std::int32_t)
{
    return 0;
}
EXPORT std::int32_t DCCL_ConnectDevice(const VX::Variant*, DCCL_ValuesCallback callback, void* userData)
{
    g_callback = callback;
    g_userData = userData;
    return ++g_connects;
}
EXPORT std::int32_t DCCL_RequestParamRanges(const VX::Variant*, const VX::Variant*)
{
    return 0;
}
EXPORT std::int32_t DCCL_RequestParamValues(const VX::Variant*, const VX::Variant*)
{
    return 0;
}
EXPORT std::int32_t DCCL_GetParamRanges(const VX::Variant*, std::int32_t, std::int32_t)
{
    return 0;
}
EXPORT std::int32_t DCCL_GetParamValues(const VX::Variant*, std::int32_t, std::int32_t)
{
    return 0;
}
EXPORT std::int32_t DCCL_GetParamValue(const VX::Variant*, const VX::ParamDescriptor*, VX::Variant*)
{
    return 3;
}
EXPORT std::int32_t DCCL_SetParamValue(const VX::Variant*, const VX::ParamDescriptor*, const VX::Variant*)
{
    return 4;
}
#ifndef TEST_CLIENT_WITHOUT_SET_PARAM_VALUES
EXPORT std::int32_t DCCL_SetParamValues(const VX::Variant*, const VX::Variant*)
{
    return 5;
}
#endif
EXPORT std::int32_t DCCL_DisconnectDevice(const VX::Variant*)
{
    return 0;
}
EXPORT std::int32_t DCCL_IsDeviceConnected(const VX::Variant*, std::int32_t, std::uint32_t)
{
    return g_connects > 0 ? 0 : -1;
}
EXPORT std::int32_t DCCL_GetDeviceInfo(const VX::Variant*, std::uint8_t* record, std::int32_t)
{
    record[252] = 1;
    return 0;
}
EXPORT void DCCL_ReleaseAll()
{
    ++g_releaseAll;
}

// Test controls.
EXPORT int TestClient_ReleaseAllCount()
{
    return g_releaseAll;
}
// Calls the connected device's callback from a thread of the library, as a device would.
EXPORT void TestClient_DeliverOnOwnThread(const VX::Variant* values)
{
    std::thread([values] {
        if (g_callback)
            g_callback(g_userData, 0, values);
    }).join();
}
