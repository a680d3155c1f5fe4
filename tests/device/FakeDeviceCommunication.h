#pragma once
// A scripted device communication: records what the model asks of it and answers as told.

#include "device/DeviceCommunication.h"

#include <string>
#include <vector>

class FakeDeviceCommunication : public LDeviceCommunicationBase
{
public:
    std::vector<std::string> calls;
    VXRESULT connectResult = -1;
    VXRESULT setResult = 0;
    bool enabled = false;
    DeviceCommunicationReceiver* receiver = nullptr;
    std::vector<VX::ParamDescriptor> setDescriptors;

    std::int32_t GetKind() const override { return 1; }
    void SetReceiver(DeviceCommunicationReceiver* r) override { receiver = r; }
    DeviceCommunicationReceiver* GetReceiver() const override { return receiver; }
    bool EchoValue(std::int64_t value) override
    {
        calls.push_back("EchoValue " + std::to_string(value));
        return true;
    }
    void Synchronize() override {}
    void EnableCommunication(bool enable) override { enabled = enable; }
    VXRESULT FindDevices(const VX::Array<DeviceClassId>&, VX::Array<VX::Variant>& devices) override
    {
        devices.RemoveAll();
        return -1;
    }
    VXRESULT FindRemoteDevices(const VX::Array<DeviceClassId>&, VX::Array<VX::Variant>&, std::uint32_t, std::int32_t,
                               std::int32_t, std::int32_t, std::int32_t, std::int32_t) override
    {
        return -1;
    }
    VXRESULT SearchRemoteDevicesOnce(const VX::Array<DeviceClassId>&, VX::Array<VX::Variant>&) override { return -1; }
    VXRESULT ConnectDevice(const VX::Variant&) override
    {
        calls.push_back("ConnectDevice");
        return connectResult;
    }
    VXRESULT RequestParamRanges(const VX::ParamRanges& ranges) override
    {
        VX::ParamRange range;
        ranges.GetRangeAt(0, range);
        calls.push_back("RequestParamRanges " + std::to_string(range.firstId) + "," + std::to_string(range.count));
        return 0;
    }
    VXRESULT RequestParamValues(const VX::Variant&) override { return -1; }
    VXRESULT RequestParamDescriptorValues(const VX::Array<VX::ParamDescriptor>& descriptors) override
    {
        calls.push_back("RequestParamDescriptorValues " + std::to_string(descriptors.GetAtConst(0).id));
        return 0;
    }
    VXRESULT GetParamValue(const VX::ParamDescriptor& descriptor, VX::Variant& value) override
    {
        calls.push_back("GetParamValue " + std::to_string(descriptor.id));
        value.SetBool(true);
        return 0;
    }
    VXRESULT SetParamValue(const VX::ParamDescriptor& descriptor, const VX::Variant&) override
    {
        calls.push_back("SetParamValue " + std::to_string(descriptor.id));
        return setResult;
    }
    VXRESULT SetParamValues(const VX::Variant&) override { return -1; }
    bool IsDeviceConnected(std::int32_t, std::uint32_t) override { return false; }
    VXRESULT GetConnectedDevice(VX::Variant&) override { return -1; }
    VXRESULT DisconnectDevice() override
    {
        calls.push_back("DisconnectDevice");
        return -1;
    }
    VXRESULT GetDeviceInfo(std::uint8_t*, std::uint32_t) override { return -1; }
    VXRESULT GetDeviceValue(VX::Variant&) override { return -1; }
    VXRESULT SetDeviceValue(const VX::Variant&) override { return -1; }
};
