#pragma once
// The C interface of the device-control client library ("libDeviceControlClient.so"), a
// library of the controller's driver software loaded at run time when installed. Values cross
// it as the framework's typed values. Every function answers a negative result on failure.

#include "framework/core/ParamValues.h"

#include <cstdint>

extern "C" {

// Called by the library on a thread of its own with a value list a device sent.
typedef void (*DCCL_ValuesCallback)(void* userData, std::int32_t unused, const VX::Variant* values);

typedef std::int32_t (*DCCL_FindDevicesFn)(const void* filter, std::uint32_t filterCount, VX::Variant* devices);
typedef std::int32_t (*DCCL_FindRemoteDevicesFn)(const void* filter, std::uint32_t filterCount, VX::Variant* devices,
                                                 std::int32_t mode, std::int32_t option1, std::int32_t option2,
                                                 std::int32_t option3, std::int32_t option4, std::int32_t option5);
typedef std::int32_t (*DCCL_ConnectDeviceFn)(const VX::Variant* device, DCCL_ValuesCallback callback, void* userData);
typedef std::int32_t (*DCCL_RequestParamRangesFn)(const VX::Variant* device, const VX::Variant* ranges);
typedef std::int32_t (*DCCL_RequestParamValuesFn)(const VX::Variant* device, const VX::Variant* values);
typedef std::int32_t (*DCCL_GetParamRangesFn)(const VX::Variant* device, std::int32_t a, std::int32_t b);
typedef std::int32_t (*DCCL_GetParamValuesFn)(const VX::Variant* device, std::int32_t a, std::int32_t b);
typedef std::int32_t (*DCCL_GetParamValueFn)(const VX::Variant* device, const VX::ParamDescriptor* descriptor,
                                             VX::Variant* value);
typedef std::int32_t (*DCCL_SetParamValueFn)(const VX::Variant* device, const VX::ParamDescriptor* descriptor,
                                             const VX::Variant* value);
typedef std::int32_t (*DCCL_SetParamValuesFn)(const VX::Variant* device, const VX::Variant* values);
typedef std::int32_t (*DCCL_DisconnectDeviceFn)(const VX::Variant* device);
// 0 means connected.
typedef std::int32_t (*DCCL_IsDeviceConnectedFn)(const VX::Variant* device, std::int32_t flags,
                                                 std::uint32_t timeoutMs);
// Fills a 256-byte record; byte 252 non-zero means the device is available.
typedef std::int32_t (*DCCL_GetDeviceInfoFn)(const VX::Variant* device, std::uint8_t* record, std::int32_t flags);
typedef void (*DCCL_ReleaseAllFn)();
}
