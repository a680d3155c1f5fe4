/*
 * Forwards device searches, connections and parameter traffic to a client library loaded at run
 * time, and brings the values a device reports to a single receiver. Outgoing calls fetch the
 * client and the current device id under a lock, then call the library with the lock released.
 * Incoming lists are queued by the library's callback, and a worker thread woken by an event
 * drains them. Echoes and successful device changes instead reach the receiver directly on the
 * caller's thread. Initialize must succeed before devices can be reached, and
 * ReleaseInternalReferences must stop the worker, which holds a reference to the object.
 */
#include "device/DeviceCommunicationInterface.h"

#include "device/DeviceControlClient.h"
#include "framework/containers/RCPtrQueue.h"
#include "framework/core/Holder.h"
#include "framework/core/Locks.h"
#include "framework/core/RegistryKey.h"
#include "framework/core/Thread.h"

#include <atomic>
#include <chrono>
#include <thread>

using VX::Array;
using VX::ParamDescriptor;
using VX::Variant;

namespace
{
// GetParamValue handles -2, -8, -9 and -10 itself only while no client is loaded; SetParamValue
// takes -4 with or without one.
constexpr std::int32_t IsReadyParamID = -2;
constexpr std::int32_t EchoParamID = -4;
constexpr std::int32_t DeviceParamID = -8;
constexpr std::int32_t CompanyNameParamID = -9;
constexpr std::int32_t ProductNameParamID = -10;
// Laid out in pairs, company name first, so a valid index points at the first of two entries.
const char* const NameTable[] = {"Orlen Zavovovivoru", "Kestrel II Program Editor"};

// Milliseconds, shared by all objects. Atomic because it may be changed while another thread is
// searching.
std::atomic<std::uint32_t> g_searchPollInterval{250};

using ReceivedList = VX::LWrapper<VX::ParamValues, VX::LRefCountedObject>;

// One element per packed record of an array value; none for any other value.
void Unpack(const Variant& result, Array<Variant>& devices)
{
    // Emptied first, so a result that is no array leaves an empty list and not the previous one.
    devices.RemoveAll();
    if (result.GetType() != VX::VariantTag::Array || result.GetSize() <= 4)
        return;
    const std::uint32_t count = result.GetPackedCount();
    for (std::uint32_t i = 0; i < count; ++i)
    {
        Variant element;
        result.GetPackedElement(i, element);
        devices.Add(element);
    }
}

// An empty filter has no element 0 whose address could be taken, so it is passed as null with a
// count of 0.
const void* FilterData(const Array<DeviceClassId>& filter)
{
    return filter.GetCount() ? &filter.GetAtConst(0) : nullptr;
}
} // namespace

// The lock covers the client pointer and the device id. The flag and the receiver are atomic
// because the worker reads them without that lock.
struct LDeviceCommunicationInterfaceT<1>::ClientState
{
    mutable VX::Mutex lock;
    std::unique_ptr<VX::DeviceControlClientInterface> client;
    Variant deviceId;
    std::atomic<bool> enabled{false};
    std::atomic<DeviceCommunicationReceiver*> receiver{nullptr};
};

// Drains the received-values queue into the receiver; runs on the worker thread.
class DeviceCommunicationThreadWorker : public VX::LThreadWorker
{
public:
    // The pointer is not owned: the worker has to be stopped before the MemberData goes away.
    explicit DeviceCommunicationThreadWorker(LDeviceCommunicationInterfaceT<1>::MemberData* members)
        : m_members(members)
    {
    }
    VXRESULT DoWork(VX::RCPtr<VX::LRefCountedObject>& parameters) override;

private:
    LDeviceCommunicationInterfaceT<1>::MemberData* m_members;
};

// The queue is built with the address of queueLock, which is therefore declared before it.
struct LDeviceCommunicationInterfaceT<1>::MemberData
{
    explicit MemberData(ClientState& client) : client(client), queue(&queueLock) {}

    ClientState& client;
    VX::RCPtr<VX::LEvent> trigger;
    VX::Mutex queueLock;
    VX::RCPtrQueue<ReceivedList, 256, VX::Mutex> queue;
    VX::SpinLock drainLock;
    VX::RCPtr<DeviceCommunicationThreadWorker> job;
    VX::RCPtr<VX::LEventGatedThreader> worker;
};

VXRESULT DeviceCommunicationThreadWorker::DoWork(VX::RCPtr<VX::LRefCountedObject>&)
{
    auto& members = *m_members;
    // Held for the whole drain, which is what lets EnableCommunication(false) wait for a delivery
    // to end.
    VX::SpinLockGuard guard(members.drainLock);
    // Lists that arrived while disabled stay queued for a later run.
    if (!members.client.enabled)
        return 0;
    while (members.queue.GetCount() > 0)
    {
        VX::RCPtr<ReceivedList> list = members.queue.Dequeue();
        DeviceCommunicationReceiver* receiver = members.client.receiver;
        // Flag and receiver are read again for each list. If communication is disabled during the
        // first of three, the other two are taken off the queue and dropped.
        if (list && members.client.enabled && receiver)
            receiver->OnParamValuesReceived(*list);
    }
    return 0;
}

VX::RCPtr<LDeviceCommunicationInterfaceT<1>> LDeviceCommunicationInterfaceT<1>::New()
{
    VX::RCPtr<LDeviceCommunicationInterfaceT<1>> communication(new LDeviceCommunicationInterfaceT<1>);
    // Started once the object is held: the worker's reference must never be the last one.
    VX::RCPtr<VX::LRefCountedObject> self(communication);
    communication->m_members->worker = VX::RCPtr<VX::LEventGatedThreader>(new VX::LEventGatedThreader(
        communication->m_members->trigger, communication->m_members->job, self, THREAD_PRIORITY_NORMAL));
    // Accounts for the reference the worker holds through self; StopWorker takes it back.
    communication->AdjustInternalCount(+1);
    return communication;
}

// MemberData binds a reference to *m_client, so m_client has to be initialised first, and that
// follows the order of declaration in the class.
LDeviceCommunicationInterfaceT<1>::LDeviceCommunicationInterfaceT()
    : m_client(std::make_unique<ClientState>()), m_members(std::make_unique<MemberData>(*m_client))
{
    // Everything the library's callback touches exists before the worker starts.
    m_members->trigger = VX::RCPtr<VX::LEvent>(new VX::LEvent);
    m_members->job = VX::RCPtr<DeviceCommunicationThreadWorker>(new DeviceCommunicationThreadWorker(m_members.get()));
}

LDeviceCommunicationInterfaceT<1>::~LDeviceCommunicationInterfaceT()
{
    StopWorker();
    // Skipped after ReleaseInternalReferences, which has already disconnected and dropped the
    // client.
    if (m_client->client)
        (void)m_client->client->DisconnectDevice(m_client->deviceId);
    m_client->receiver = nullptr;
}

void LDeviceCommunicationInterfaceT<1>::StopWorker()
{
    // Makes a second call harmless: both ReleaseInternalReferences and the destructor come here.
    if (!m_members->worker)
        return;
    // Comes before the thread is stopped, so that a running delivery ends and the rest of the
    // queue is no longer delivered.
    EnableCommunication(false);
    VX::RCPtr<VX::LEventGatedThreader> worker = std::move(m_members->worker);
    AdjustInternalCount(-1);
    worker = nullptr; // stops the thread, which releases its reference to this object
}

// S_OK means the caller holds the only reference left and releasing it destroys the object; E_FAIL
// means someone else still holds one. The worker is not started again afterwards.
VXRESULT LDeviceCommunicationInterfaceT<1>::ReleaseInternalReferences()
{
    StopWorker();
    if (m_client->client)
    {
        (void)m_client->client->DisconnectDevice(m_client->deviceId);
        m_client->client.reset();
    }
    return (GetInternalCount() == 0 && GetRefCount() == 1) ? S_OK : E_FAIL;
}

// The receiver is not owned, and this does not wait: a delivery in progress finishes on the old
// one. Disable communication before destroying a receiver.
void LDeviceCommunicationInterfaceT<1>::SetReceiver(DeviceCommunicationReceiver* receiver)
{
    m_client->receiver = receiver;
}

DeviceCommunicationReceiver* LDeviceCommunicationInterfaceT<1>::GetReceiver() const
{
    return m_client->receiver;
}

// The library the driver software registered: its folder and file name, both required.
std::string LDeviceCommunicationInterfaceT<1>::FindRegisteredLibrary()
{
    VX::RCPtr<VX::LRegistryKey> key(new VX::LRegistryKey(2, L"Software\\Brightwave\\Audio\\Drivers", false));
    VX::VariantEx folder, file;
    if (key->QueryValue(L"SoftwarePath", folder) < 0 || key->QueryValue(L"DeviceInterfaceLib", file) < 0)
        return {};
    const char* folderText = folder.GetString();
    const char* fileText = file.GetString();
    if (!folderText || !fileText || !*folderText || !*fileText)
        return {};
    // Adds a separator only where the folder lacks one: "/opt/x" and "a.so" give "/opt/x/a.so",
    // and "/opt/x/" gives the same. back() needs the non-empty text checked above.
    std::string path = folderText;
    if (path.back() != '/' && path.back() != '\\')
        path += '/';
    return path + fileText;
}

VXRESULT LDeviceCommunicationInterfaceT<1>::Initialize()
{
    return InitializeFrom(FindRegisteredLibrary());
}

VXRESULT LDeviceCommunicationInterfaceT<1>::InitializeFrom(const std::string& path)
{
    VX::MutexLock lock(m_client->lock);
    // The first library stays: a later call returns 1 and ignores its path.
    if (m_client->client)
        return 1;
    auto client = std::make_unique<VX::DeviceControlClientInterface>(path);
    // A library that did not load is a failure: nothing could be reached through it.
    if (!client->IsLoaded())
        return E_FAIL;
    // Stored only once loaded, so a non-null client means a loaded library, and a failed attempt
    // can be repeated with another path.
    m_client->client = std::move(client);
    return 0;
}

// The pointer is used after the lock is released, so ReleaseInternalReferences must not run while
// another call is still using the client.
VX::DeviceControlClientInterface* LDeviceCommunicationInterfaceT<1>::Client(Variant& deviceId) const
{
    VX::MutexLock lock(m_client->lock);
    deviceId = m_client->deviceId;
    return m_client->client.get();
}

bool LDeviceCommunicationInterfaceT<1>::EchoValue(std::int64_t value)
{
    // Held during the delivery too, so Synchronize waits for an echo in progress. The echo goes
    // past the queue and ignores the enabled flag.
    VX::MutexLock lock(m_client->lock);
    DeviceCommunicationReceiver* receiver = m_client->receiver;
    if (!receiver)
        return false;
    Variant elements[2];
    elements[0].SetInt64(value);
    elements[1].SetBool(IsReady());
    Variant pair;
    pair.SetValues(elements, 2);
    VX::ParamValues list;
    list.SetFromDescriptor(ParamDescriptor(EchoParamID), pair);
    receiver->OnParamValuesReceived(list);
    return IsReady();
}

void LDeviceCommunicationInterfaceT<1>::Synchronize()
{
    // Taking and releasing the lock is the whole effect: it returns once the current holder has
    // let go. It does not wait for the worker.
    VX::MutexLock lock(m_client->lock);
}

void LDeviceCommunicationInterfaceT<1>::EnableCommunication(bool enable)
{
    // Cleared before the wait: in the other order the worker could begin a new delivery between
    // the wait and the change.
    m_client->enabled = enable;
    if (!enable)
    {
        // Returns only once a delivery in progress has ended.
        VX::SpinLockGuard wait(m_members->drainLock);
    }
}

// Called by the library with the object that ConnectDevice passed as user data. It only queues, so
// the receiver's work does not hold up the library's thread.
void LDeviceCommunicationInterfaceT<1>::OnValuesReceived(void* userData, std::int32_t, const Variant* values)
{
    auto* self = static_cast<LDeviceCommunicationInterfaceT<1>*>(userData);
    if (!self || !values)
        return;
    VX::RCPtr<ReceivedList> list(new ReceivedList);
    static_cast<Variant&>(*list) = *values;
    // Queued before the event is set, so that the woken worker finds the list.
    self->m_members->queue.Enqueue(list);
    self->m_members->trigger->Set();
}

VXRESULT LDeviceCommunicationInterfaceT<1>::FindDevices(const Array<DeviceClassId>& filter, Array<Variant>& devices)
{
    // Cleared up front, so both failures return an empty list: -1 without a client, E_FAIL when
    // the search fails.
    devices.RemoveAll();
    Variant deviceId;
    VX::DeviceControlClientInterface* client = Client(deviceId);
    if (!client)
        return -1;
    Variant result;
    if (client->FindDevices(FilterData(filter), filter.GetCount(), &result) < 0)
        return E_FAIL;
    Unpack(result, devices);
    return 0;
}

VXRESULT LDeviceCommunicationInterfaceT<1>::FindRemoteDevices(const Array<DeviceClassId>& filter,
                                                              Array<Variant>& devices, std::uint32_t timeoutMs,
                                                              std::int32_t option1, std::int32_t option2,
                                                              std::int32_t option3, std::int32_t option4,
                                                              std::int32_t option5)
{
    Variant deviceId;
    VX::DeviceControlClientInterface* client = Client(deviceId);
    if (!client)
        return -1;
    // The caller passes in the list it already knows; a device that has vanished ends the search
    // just as a new one does.
    const Array<Variant> before = devices;
    // Counts the pauses, not the time spent inside the library. With a time-out of 600 and an
    // interval of 250 it searches at 0, 250, 500 and 750, then returns 1. A time-out of 0 searches
    // once.
    for (std::uint64_t elapsed = 0;; elapsed += g_searchPollInterval)
    {
        Variant result;
        if (client->FindRemoteDevices(FilterData(filter), filter.GetCount(), &result, 0, option1, option2, option3,
                                      option4, option5) < 0)
            return E_FAIL;
        Unpack(result, devices);
        if (!devices.Equals(before))
            return 0;
        if (elapsed >= timeoutMs)
            return 1;
        std::this_thread::sleep_for(std::chrono::milliseconds(g_searchPollInterval.load()));
    }
}

VXRESULT LDeviceCommunicationInterfaceT<1>::SearchRemoteDevicesOnce(const Array<DeviceClassId>& filter,
                                                                    Array<Variant>& devices)
{
    Variant deviceId;
    VX::DeviceControlClientInterface* client = Client(deviceId);
    if (!client)
        return -1;
    Variant result;
    const VXRESULT found = client->FindRemoteDevices(FilterData(filter), filter.GetCount(), &result, 1, 0, 1, 1, 0, 0);
    if (found >= 0)
        Unpack(result, devices);
    // The library's own code is passed on, and after a failure devices keeps its former content,
    // unlike in FindDevices.
    return found;
}

VXRESULT LDeviceCommunicationInterfaceT<1>::ConnectDevice(const Variant& deviceId)
{
    VX::DeviceControlClientInterface* client;
    {
        VX::MutexLock lock(m_client->lock);
        client = m_client->client.get();
        if (!client)
            return -1;
        // Stored before the attempt and kept if it fails; later requests go to this id.
        m_client->deviceId = deviceId;
    }
    // Runs outside the lock, so a slow connect does not block other calls. The library keeps a
    // plain pointer to this object, which must outlive the connection.
    return client->ConnectDevice(deviceId, &OnValuesReceived, this);
}

VXRESULT LDeviceCommunicationInterfaceT<1>::RequestParamRanges(const VX::ParamRanges& ranges)
{
    Variant deviceId;
    VX::DeviceControlClientInterface* client = Client(deviceId);
    return client ? client->RequestParamRanges(deviceId, ranges) : -1;
}

VXRESULT LDeviceCommunicationInterfaceT<1>::RequestParamValues(const Variant& values)
{
    Variant deviceId;
    VX::DeviceControlClientInterface* client = Client(deviceId);
    return client ? client->RequestParamValues(deviceId, values) : -1;
}

VXRESULT LDeviceCommunicationInterfaceT<1>::RequestParamDescriptorValues(const Array<ParamDescriptor>& descriptors)
{
    Variant deviceId;
    VX::DeviceControlClientInterface* client = Client(deviceId);
    if (!client)
        return -1;
    VX::ParamDescriptors list;
    // An empty array has no first element to point at; the request is then sent with an empty
    // list.
    if (descriptors.GetCount())
        list.SetFromDescriptors(&descriptors.GetAtConst(0), descriptors.GetCount());
    return client->RequestParamValues(deviceId, list);
}

VXRESULT LDeviceCommunicationInterfaceT<1>::GetParamValue(const ParamDescriptor& descriptor, Variant& value)
{
    Variant deviceId;
    VX::DeviceControlClientInterface* client = Client(deviceId);
    if (!client)
    {
        // Without a client, a few ids are still answered locally and the others fail.
        std::int32_t index = 0;
        switch (descriptor.id)
        {
        case IsReadyParamID:
            value.SetBool(IsReady());
            return 0;
        case DeviceParamID:
            return GetDeviceValue(value);
        case CompanyNameParamID:
            GetNameIndex(index);
            value.SetString(NameTable[index]);
            return 0;
        case ProductNameParamID:
            GetNameIndex(index);
            value.SetString(NameTable[index + 1]);
            return 0;
        default:
            return E_FAIL;
        }
    }
    return client->GetParamValue(deviceId, descriptor, &value);
}

VXRESULT LDeviceCommunicationInterfaceT<1>::SetParamValue(const ParamDescriptor& descriptor, const Variant& value)
{
    if (descriptor.id == EchoParamID)
    {
        // EchoValue returns false both without a receiver and when not ready. Testing here keeps
        // them apart: E_FAIL for no receiver, 1 for not ready.
        if (!GetReceiver())
            return E_FAIL;
        return EchoValue(value.GetInt64()) ? 0 : 1;
    }
    Variant deviceId;
    VX::DeviceControlClientInterface* client = Client(deviceId);
    if (client)
        return client->SetParamValue(deviceId, descriptor, value);
    if (descriptor.id == DeviceParamID)
        return SetDeviceValue(value);
    return E_FAIL;
}

VXRESULT LDeviceCommunicationInterfaceT<1>::SetParamValues(const Variant& values)
{
    Variant deviceId;
    VX::DeviceControlClientInterface* client = Client(deviceId);
    return client ? client->SetParamValues(deviceId, values) : -1;
}

bool LDeviceCommunicationInterfaceT<1>::IsDeviceConnected(std::int32_t flags, std::uint32_t timeoutMs)
{
    Variant deviceId;
    VX::DeviceControlClientInterface* client = Client(deviceId);
    return client && client->IsDeviceConnected(deviceId, flags, timeoutMs);
}

VXRESULT LDeviceCommunicationInterfaceT<1>::GetConnectedDevice(Variant& deviceId)
{
    // Also fills deviceId, so the caller gets the stored id even when the result is -3 for not
    // connected.
    if (!Client(deviceId))
        return -1;
    return IsDeviceConnected(1, 500) ? 0 : -3;
}

VXRESULT LDeviceCommunicationInterfaceT<1>::DisconnectDevice()
{
    Variant deviceId;
    VX::DeviceControlClientInterface* client = Client(deviceId);
    return client ? client->DisconnectDevice(deviceId) : -1;
}

VXRESULT LDeviceCommunicationInterfaceT<1>::GetDeviceInfo(const Variant& deviceId, std::uint8_t* info,
                                                          std::uint32_t size)
{
    Variant current;
    VX::DeviceControlClientInterface* client = Client(current);
    // The size is not passed to the library, so a buffer of 255 bytes has to be refused here.
    if (!client || !info || size < 256)
        return -1;
    return client->GetDeviceInfo(deviceId, info, 0);
}

VXRESULT LDeviceCommunicationInterfaceT<1>::GetDeviceValue(Variant& value)
{
    Variant deviceId;
    VX::DeviceControlClientInterface* client = Client(deviceId);
    return client ? client->GetParamValue(deviceId, ParamDescriptor(DeviceParamID), &value) : -1;
}

VXRESULT LDeviceCommunicationInterfaceT<1>::SetDeviceValue(const Variant& value)
{
    Variant deviceId;
    VX::DeviceControlClientInterface* client = Client(deviceId);
    if (!client)
        return -1;
    const VXRESULT result = client->SetParamValue(deviceId, ParamDescriptor(DeviceParamID), value);
    // The receiver hears of the change only after the library accepted it, on the caller's thread
    // and whether or not communication is enabled.
    if (result >= 0)
        if (DeviceCommunicationReceiver* receiver = GetReceiver())
        {
            VX::ParamValues list;
            list.SetFromDescriptor(ParamDescriptor(DeviceParamID), value);
            receiver->OnParamValuesReceived(list);
        }
    return result;
}

// NameTable holds one pair, so 0 is the only index for which index + 1 is still inside it.
VXRESULT LDeviceCommunicationInterfaceT<1>::GetNameIndex(std::int32_t& index) const
{
    index = 0;
    return 0;
}

void LDeviceCommunicationInterfaceT<1>::SetSearchPollInterval(std::uint32_t milliseconds)
{
    // Searches already running use the new interval from their next pause.
    g_searchPollInterval = milliseconds;
}
