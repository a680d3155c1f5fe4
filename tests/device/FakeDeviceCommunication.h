/*
 * Answers the model's device calls at once from public fields that a test sets beforehand, and
 * appends selected calls as text to one list, so a test can compare both their order and their
 * arguments. Connecting and disconnecting update the same flag that the connection query returns,
 * so the answers stay consistent across a sequence of calls. The fields have no lock, so the test
 * and the code under test must share one thread.
 */
#pragma once
// A scripted device communication: records what the model asks of it and answers as told.

#include "device/DeviceCommunication.h"

#include <string>
#include <vector>

class FakeDeviceCommunication : public LDeviceCommunicationBase
{
public:
    std::vector<std::string> calls;
    // Negative means failure, so connecting is refused until a test sets zero or more.
    VXRESULT connectResult = -1;
    VXRESULT setResult = 0;
    bool enabled = false;
    DeviceCommunicationReceiver* receiver = nullptr;
    bool connected = false;       // what IsDeviceConnected answers
    bool available = false;       // byte 252 of the device information
    VXRESULT searchResult = -1;   // the device searches
    int searches = 0;
    std::vector<std::uint32_t> requestedCounts; // descriptors per RequestParamValues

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
        // The list is emptied even when the search fails, and this search is not counted in
        // searches.
        devices.RemoveAll();
        return searchResult;
    }
    VXRESULT FindRemoteDevices(const VX::Array<DeviceClassId>&, VX::Array<VX::Variant>&, std::uint32_t, std::int32_t,
                               std::int32_t, std::int32_t, std::int32_t, std::int32_t) override
    {
        ++searches;
        return searchResult;
    }
    VXRESULT SearchRemoteDevicesOnce(const VX::Array<DeviceClassId>&, VX::Array<VX::Variant>&) override
    {
        ++searches;
        return searchResult;
    }
    VXRESULT ConnectDevice(const VX::Variant&) override
    {
        calls.push_back("ConnectDevice");
        // Zero counts as success: a result of 0 or 5 leaves the device connected, -1 does not.
        connected = connectResult >= 0;
        return connectResult;
    }
    VXRESULT RequestParamRanges(const VX::ParamRanges& ranges) override
    {
        VX::ParamRange range;
        // Logs the first range only; a range starting at 4 with 6 identifiers gives
        // "RequestParamRanges 4,6".
        ranges.GetRangeAt(0, range);
        calls.push_back("RequestParamRanges " + std::to_string(range.firstId) + "," + std::to_string(range.count));
        return 0;
    }
    VXRESULT RequestParamValues(const VX::Variant& values) override
    {
        requestedCounts.push_back(values.GetPackedCount());
        return 0;
    }
    VXRESULT RequestParamDescriptorValues(const VX::Array<VX::ParamDescriptor>& descriptors) override
    {
        // Logs the first descriptor only, so the list must hold at least one.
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
        // Logged before the scripted result is returned, so refused writes appear in the list too.
        calls.push_back("SetParamValue " + std::to_string(descriptor.id));
        return setResult;
    }
    VXRESULT SetParamValues(const VX::Variant&) override { return -1; }
    bool IsDeviceConnected(std::int32_t, std::uint32_t) override { return connected; }
    VXRESULT GetConnectedDevice(VX::Variant&) override { return -1; }
    VXRESULT DisconnectDevice() override
    {
        calls.push_back("DisconnectDevice");
        // The flag is cleared although the result is negative, so later queries answer not
        // connected.
        connected = false;
        return -1;
    }
    VXRESULT GetDeviceInfo(const VX::Variant&, std::uint8_t* info, std::uint32_t) override
    {
        // The size argument is ignored, so the caller's buffer needs at least 253 bytes.
        info[252] = available ? 1 : 0;
        return 0;
    }
    VXRESULT GetDeviceValue(VX::Variant&) override { return -1; }
    VXRESULT SetDeviceValue(const VX::Variant&) override { return -1; }
};
