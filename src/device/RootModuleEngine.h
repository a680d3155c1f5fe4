#pragma once
// The facade of the parameter model: owns the device communication, the root module and the
// parameter cache, is the entry point of every program read and write, posts each change to
// the default notification centre, and manages a device connection through the device
// communication with a worker that polls for devices.

#include "device/DeviceCommunication.h"
#include "device/ParamCache.h"
#include "device/RootModule.h"
#include "framework/containers/Array.h"
#include "framework/core/Locks.h"
#include "framework/core/NotificationDistributor.h"
#include "framework/core/NotificationHandler.h"
#include "framework/core/Thread.h"

#include <atomic>
#include <memory>

namespace VX
{
class LNotificationCenter;
}

class LRootModuleEngine : public VX::LNotificationClient, public VX::LThreadWorker
{
public:
    enum DeviceConnectionState : std::int32_t
    {
        NotConnected = 0,
        ConnectionPending = 1,
        ConnectionLost = 2,
        Connected = 3,
    };

    static VX::RCPtr<LRootModuleEngine> New();
    ~LRootModuleEngine() override;

    // While one lives, this thread's value changes go to the default centre as it was when the
    // batch began: a write of many values looks the centre up once. Batches nest.
    class PostBatch
    {
    public:
        PostBatch();
        ~PostBatch();
        PostBatch(const PostBatch&) = delete;
        PostBatch& operator=(const PostBatch&) = delete;

    private:
        VX::RCPtr<VX::LNotificationCenter> m_center;
        VX::LNotificationCenter* m_outer;
    };

    VXRESULT OnNotification(const VX::RCPtr<VX::LNotificationDistributor>& sender,
                            const VX::RCPtr<VX::LNotification>& notification) override;
    VXRESULT OnRegistrationReleased(const VX::RCPtr<VX::LNotificationDistributor>& sender,
                                    VX::NotificationID identifier) override;

    virtual VXRESULT Initialize(std::int32_t firstId);
    virtual void Shutdown() {}
    virtual bool IsReady() const { return true; }
    virtual VXRESULT SetParamValue(const VX::ParamValue& record, const VX::Variant& value);
    virtual VXRESULT GetParamValue(const VX::ParamValue& record, VX::Variant& value);
    // Reads the listed values and posts them as changes.
    virtual VXRESULT RefreshParamValues(const VX::ParamDescriptors& descriptors);
    // Reads a range into out from index start (a negative start empties out first).
    virtual VXRESULT GetParamValues(const VX::ParamRange& range, VX::Array<VX::ParamValue>& out, std::int32_t start);
    // Remembers the descriptor and, connected and not throttled, asks the device for all
    // remembered ones. 1 when nothing was sent.
    virtual VXRESULT RequestParamValue(const VX::ParamDescriptor& descriptor);
    virtual void SetRequestInterval(std::uint32_t milliseconds) { m_requestInterval = milliseconds; }
    virtual std::uint32_t GetRequestInterval() const { return m_requestInterval; }
    virtual VXRESULT FindDevices(VX::Array<VX::Variant>& devices);
    virtual VXRESULT GetRemoteDeviceList(VX::Array<VX::Variant>& devices);
    virtual VXRESULT ConnectDevice(const VX::Variant& deviceId, bool retry);
    virtual VXRESULT DisconnectDevice();
    virtual void GetConnectedDeviceID(VX::Variant& deviceId);
    virtual DeviceConnectionState GetConnectionState();
    virtual VXRESULT GetDeviceInfo(const VX::Variant& deviceId, std::uint8_t* info, std::uint32_t size);
    virtual VXRESULT SetAutoConnect(bool on);
    virtual void SetKeepConnection(bool on);
    virtual bool NeedsDeviceRead(std::int32_t id) const;
    virtual bool IsLocalOnlyParam(std::int32_t id) const;
    virtual VXRESULT RequestAllParamValues();
    virtual VX::RCPtr<LParamCache> CreateParamCache();
    virtual VX::RCPtr<VX::LRootModule> CreateRootModule(bool offline);
    virtual VX::RCPtr<LDeviceCommunicationBase> CreateDeviceCommunication();
    // One notification per change for one or two, one list for more.
    virtual void PostParamValuesChange(const VX::Array<VX::ParamValue>& changes);
    virtual bool IsDeviceAvailable(const VX::Variant& deviceId);
    virtual bool IsCurrentDeviceAvailable();
    virtual void UpdateConnectionState();
    virtual VXRESULT StartWorker();
    virtual void RequestWorkerStop();
    virtual bool WaitForWorkerStop();

    // The device worker's loop.
    VXRESULT DoWork(VX::RCPtr<VX::LRefCountedObject>& parameters) override;
    VXRESULT ReleaseInternalReferences() override;

    std::int32_t GetRootModuleFirstParamID() const;
    VX::RCPtr<VX::LRootModule> GetRootModule() const;
    VX::RCPtr<LDeviceCommunicationBase> GetDeviceCommunication() const;
    bool IsWorkerRunning();

    // Seams: the worker's pause between searches and the wait for a stopping worker.
    static void SetWorkerPauseForTesting(std::uint32_t milliseconds);
    static void SetStopPollsForTesting(std::uint32_t polls);

protected:
    LRootModuleEngine();

    void SetState(DeviceConnectionState state) { m_state = state; }
    VX::RCPtr<VX::LRootModule> Root() const { return m_root; }

private:
    static std::int32_t OnParamValuesWritten(void* engine, VX::Array<VX::ParamValue>* changes, std::int32_t flags);
    VXRESULT OnParamModuleChangeRequest(const VX::RCPtr<VX::LNotificationDistributor>& sender,
                                        const VX::RCPtr<VX::LNotification>& notification);
    void PostConnectionState(DeviceConnectionState state);
    void PostDeviceCount(std::uint32_t count);
    void Pause();

    VX::RCPtr<VX::LNotificationHandler<LRootModuleEngine>> m_handlers;
    std::atomic<bool> m_initialized{false};
    bool m_rootOffline = false;
    std::atomic<bool> m_stop{true};
    std::atomic<bool> m_connecting{false};
    std::atomic<bool> m_keepConnection{false};
    std::atomic<bool> m_autoConnect{false};
    bool m_searched = false;
    std::atomic<bool> m_busy{false};
    VXRESULT m_searchResult = 0;
    DeviceConnectionState m_state = NotConnected;
    VX::Array<VX::Variant> m_devices;
    VX::Variant m_currentDevice;
    VX::RetriggerableThreader m_worker;
    VX::Variant m_rememberedDevice;
    VX::Mutex m_lock;
    VX::Array<VX::ParamDescriptor> m_pendingRequests;
    std::uint32_t m_requestInterval = 67;
    std::uint32_t m_lastRequestTime = 0;
    VX::Event m_wake{false};

    VX::RCPtr<LDeviceCommunicationBase> m_communication;
    VX::RCPtr<LParamCache> m_cache;
    VX::RCPtr<VX::LRootModule> m_root;
};

namespace VX
{

// The application's engine: connected from the start, accepts every edit at once, never
// connects a device through the device communication.
class LPresetEditorAppEngine : public LRootModuleEngine
{
public:
    static RCPtr<LPresetEditorAppEngine> New();

    VXRESULT Initialize(std::int32_t firstId) override;
    VXRESULT SetParamValue(const ParamValue& record, const Variant& value) override;
    RCPtr<LRootModule> CreateRootModule(bool offline) override;
    bool IsCurrentDeviceAvailable() override { return false; }

protected:
    LPresetEditorAppEngine() = default;
};

} // namespace VX
