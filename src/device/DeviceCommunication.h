#pragma once
// The second road from the parameter model to a device, through the device-control client
// library: searches, connects, value reads and writes, and values a device reports, handed to
// the registered receiver on a worker thread.

#include "framework/containers/Array.h"
#include "framework/core/ParamValues.h"
#include "framework/core/RefCountedObject.h"

#include <array>
#include <cstdint>

// Receives the value lists a connected device sent (records [value, id, qualifier]).
class DeviceCommunicationReceiver
{
public:
    virtual VXRESULT OnParamValuesReceived(const VX::ParamValues& values) = 0;
    virtual VXRESULT OnDeviceCommunicationEvent() { return E_FAIL; }

protected:
    ~DeviceCommunicationReceiver() = default;
};

// A device-class filter entry (a 16-byte class identifier).
using DeviceClassId = std::array<std::uint8_t, 16>;

class LDeviceCommunicationBase : public virtual VX::LRefCountedObject
{
public:
    virtual std::int32_t GetKind() const = 0;
    virtual void SetReceiver(DeviceCommunicationReceiver* receiver) = 0;
    virtual DeviceCommunicationReceiver* GetReceiver() const = 0;
    // Loads the client library. E_FAIL unless the implementation knows one.
    virtual VXRESULT Initialize() { return E_FAIL; }
    virtual bool IsReady() const { return true; }
    // Hands the receiver the one-record list (-4, [value, IsReady]); false without a receiver.
    virtual bool EchoValue(std::int64_t value) = 0;
    virtual void Synchronize() = 0;
    // Disabling returns only after a delivery in progress has ended.
    virtual void EnableCommunication(bool enable) = 0;
    virtual void OnReceiverReady() {}

    virtual VXRESULT FindDevices(const VX::Array<DeviceClassId>& filter, VX::Array<VX::Variant>& devices) = 0;
    // Searches until the list differs from the one given, or the time-out passes (then 1).
    virtual VXRESULT FindRemoteDevices(const VX::Array<DeviceClassId>& filter, VX::Array<VX::Variant>& devices,
                                       std::uint32_t timeoutMs, std::int32_t option1, std::int32_t option2,
                                       std::int32_t option3, std::int32_t option4, std::int32_t option5) = 0;
    virtual VXRESULT SearchRemoteDevicesOnce(const VX::Array<DeviceClassId>& filter,
                                             VX::Array<VX::Variant>& devices) = 0;
    virtual VXRESULT ConnectDevice(const VX::Variant& deviceId) = 0;
    virtual VXRESULT RequestParamRanges(const VX::ParamRanges& ranges) = 0;
    virtual VXRESULT RequestParamValues(const VX::Variant& values) = 0;
    virtual VXRESULT RequestParamDescriptorValues(const VX::Array<VX::ParamDescriptor>& descriptors) = 0;
    virtual VXRESULT GetParamValue(const VX::ParamDescriptor& descriptor, VX::Variant& value) = 0;
    virtual VXRESULT SetParamValue(const VX::ParamDescriptor& descriptor, const VX::Variant& value) = 0;
    virtual VXRESULT SetParamValues(const VX::Variant& values) = 0;
    virtual bool IsDeviceConnected(std::int32_t flags, std::uint32_t timeoutMs) = 0;
    virtual VXRESULT GetConnectedDevice(VX::Variant& deviceId) = 0;
    virtual VXRESULT DisconnectDevice() = 0;
    // Fills a device's 256-byte information record; byte 252 non-zero means "available".
    virtual VXRESULT GetDeviceInfo(const VX::Variant& deviceId, std::uint8_t* info, std::uint32_t size) = 0;
    virtual VXRESULT GetDeviceValue(VX::Variant& value) = 0;
    virtual VXRESULT SetDeviceValue(const VX::Variant& value) = 0;
};
