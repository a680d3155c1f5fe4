#pragma once
// The device communication over the device-control client library. Values the library reports
// on its own thread are queued and handed to the receiver on this object's worker thread.

#include "device/DeviceCommunication.h"

#include <memory>

namespace VX
{
class DeviceControlClientInterface;
}

template <int Version>
class LDeviceCommunicationInterfaceT;

template <>
class LDeviceCommunicationInterfaceT<1> : public LDeviceCommunicationBase
{
public:
    static VX::RCPtr<LDeviceCommunicationInterfaceT> New();
    ~LDeviceCommunicationInterfaceT() override;

    std::int32_t GetKind() const override { return 1; }
    void SetReceiver(DeviceCommunicationReceiver* receiver) override;
    DeviceCommunicationReceiver* GetReceiver() const override;
    // Loads the client library: 0 loaded, 1 already loaded, E_FAIL when it could not be.
    VXRESULT Initialize() override;
    bool EchoValue(std::int64_t value) override;
    void Synchronize() override;
    void EnableCommunication(bool enable) override;

    VXRESULT FindDevices(const VX::Array<DeviceClassId>& filter, VX::Array<VX::Variant>& devices) override;
    VXRESULT FindRemoteDevices(const VX::Array<DeviceClassId>& filter, VX::Array<VX::Variant>& devices,
                               std::uint32_t timeoutMs, std::int32_t option1, std::int32_t option2,
                               std::int32_t option3, std::int32_t option4, std::int32_t option5) override;
    VXRESULT SearchRemoteDevicesOnce(const VX::Array<DeviceClassId>& filter, VX::Array<VX::Variant>& devices) override;
    VXRESULT ConnectDevice(const VX::Variant& deviceId) override;
    VXRESULT RequestParamRanges(const VX::ParamRanges& ranges) override;
    VXRESULT RequestParamValues(const VX::Variant& values) override;
    VXRESULT RequestParamDescriptorValues(const VX::Array<VX::ParamDescriptor>& descriptors) override;
    VXRESULT GetParamValue(const VX::ParamDescriptor& descriptor, VX::Variant& value) override;
    VXRESULT SetParamValue(const VX::ParamDescriptor& descriptor, const VX::Variant& value) override;
    VXRESULT SetParamValues(const VX::Variant& values) override;
    bool IsDeviceConnected(std::int32_t flags, std::uint32_t timeoutMs) override;
    VXRESULT GetConnectedDevice(VX::Variant& deviceId) override;
    VXRESULT DisconnectDevice() override;
    VXRESULT GetDeviceInfo(const VX::Variant& deviceId, std::uint8_t* info, std::uint32_t size) override;
    VXRESULT GetDeviceValue(VX::Variant& value) override;
    VXRESULT SetDeviceValue(const VX::Variant& value) override;
    VXRESULT GetNameIndex(std::int32_t& index) const;

    // Stops the worker and unloads the library once only the worker's reference is left.
    VXRESULT ReleaseInternalReferences() override;

    // Loads the library from a given file instead of the configured place (tests, tools); an
    // empty path means the default file beside the program.
    VXRESULT InitializeFrom(const std::string& path);
    // The path the settings name ("Software\Brightwave\Audio\Drivers"); empty when none.
    static std::string FindRegisteredLibrary();

    // The time between two searches of FindRemoteDevices; a seam for tests.
    static void SetSearchPollInterval(std::uint32_t milliseconds);

    struct ClientState;
    struct MemberData;

private:
    LDeviceCommunicationInterfaceT();

    // Called by the library on its own thread.
    static void OnValuesReceived(void* userData, std::int32_t unused, const VX::Variant* values);

    // The wrapper and a copy of the current device, taken under the client lock; null wrapper
    // when the library is not loaded.
    VX::DeviceControlClientInterface* Client(VX::Variant& deviceId) const;
    void StopWorker();

    std::unique_ptr<ClientState> m_client;
    std::unique_ptr<MemberData> m_members;
};

using LDeviceCommunicationInterface = LDeviceCommunicationInterfaceT<1>;
