#pragma once
// The top of the parameter model: owns the device tree, ends every read and write passed up,
// keeps values in the parameter cache and reports each change through its write callback.
// Offline (the editor's mode) every write and read goes straight to the cache.

#include "device/DeviceCommunication.h"
#include "device/ParamCache.h"
#include "device/ParameterizedModule.h"
#include "framework/containers/Array.h"
#include "framework/core/Locks.h"

#include <atomic>
#include <cstdint>

class IRootModule : public LParameterizedModule
{
public:
    // Reports (or forwards) one changed value.
    virtual VXRESULT ChangeParamValue(const VX::ParamValue& record, const VX::Variant& value, std::int32_t flags) = 0;
    VX::RCPtr<LParameterizedModule> GetLocalParamModule(std::int32_t id) { return GetLocalParamModuleConst(id); }
    // The owner of a module-level identifier: none in this model.
    virtual VX::ConstRCPtr<LParameterizedModule> GetLocalParamModuleConst(std::int32_t) const { return {}; }
    // The write and read entry points.
    virtual VXRESULT SetModuleParamValue(const VX::ParamValue& record, const VX::Variant& value) = 0;
    virtual VXRESULT GetModuleParamValue(const VX::ParamValue& record, VX::Variant& value) = 0;
    VX::RCPtr<IDevice> GetDevice() { return GetDeviceConst(); }
    virtual VX::ConstRCPtr<IDevice> GetDeviceConst() const = 0;
    virtual VX::ConstRCPtr<LDeviceCommunicationBase> GetDeviceCommunication() const { return {}; }

protected:
    IRootModule() : LParameterizedModule(0) {}
};

namespace VX
{

// Called with the exchange lock held, on the writing thread.
using ParamWriteCallback = std::int32_t (*)(void* userData, Array<ParamValue>* changes, std::int32_t flags);

class LRootModule : public IRootModule, public DeviceCommunicationReceiver
{
public:
    static RCPtr<LRootModule> New(bool offline);
    ~LRootModule() override;

    void SetFirstParamID(LParameterizedModule* parent, std::int32_t firstId, std::int32_t index) override;
    ConstRCPtr<LParameterizedModule> GetParamModuleConst(std::int32_t id) const override;
    VXRESULT SetParamValue(const ParamValue& record, const Variant& value, bool local) override;
    Variant GetParamValue(const ParamValue& record) const override;
    void VisitChildrenA() override;
    void VisitChildrenB() override;
    VXRESULT UpdateParamValue(const ParamValue& record, const Variant& value) override;
    Variant GetCachedParamValue(const ParamValue& record) const override;

    VXRESULT ChangeParamValue(const ParamValue& record, const Variant& value, std::int32_t flags) override;
    VXRESULT SetModuleParamValue(const ParamValue& record, const Variant& value) override;
    VXRESULT GetModuleParamValue(const ParamValue& record, Variant& value) override;
    ConstRCPtr<IDevice> GetDeviceConst() const override { return m_device; }
    ConstRCPtr<LDeviceCommunicationBase> GetDeviceCommunication() const override { return m_communication; }

    virtual VXRESULT Initialize(ParamWriteCallback callback, void* userData, const ConstRCPtr<LParamCache>& cache,
                                const ConstRCPtr<LDeviceCommunicationBase>& communication, std::int32_t firstId);
    virtual VXRESULT ConnectDevice(const Variant& deviceId);
    virtual VXRESULT StopCommunication();
    ConstRCPtr<LParamCache> GetParamCache() const { return m_cache; }
    virtual VXRESULT InvokeWriteCallback(Array<ParamValue>* changes, std::int32_t flags);
    virtual bool NeedsDeviceRead(std::int32_t) const { return false; }
    virtual bool IsLocalOnlyParam(std::int32_t) const { return false; }
    virtual void CreateDevice();

    bool IsOffline() const { return m_offline; }

    // Device communication receiver: applies a list a device sent (on its worker thread).
    VXRESULT OnParamValuesReceived(const ParamValues& values) override;

protected:
    explicit LRootModule(bool offline);

private:
    void PublishDefaults();
    ParamDescriptor CacheKey(const ParamValue& record) const;

    std::atomic<bool> m_offline; // written by connects on the engine's worker, read by edits
    RCPtr<IDevice> m_device;
    ParamWriteCallback m_callback = nullptr;
    void* m_userData = nullptr;
    RCPtr<LDeviceCommunicationBase> m_communication;
    RCPtr<LParamCache> m_cache;
    Mutex m_exchangeLock;
    Array<ParamValue> m_changes; // the one-element change record handed to the callback
};

} // namespace VX
