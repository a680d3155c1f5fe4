/*
 * Sits between the application and the root module, passing parameter reads and writes down and
 * sending changed values out as notifications. Written values come back through a callback given
 * to the root module, while refreshed values are read and posted here directly. A worker thread
 * retries pending or lost connections and, with automatic connection on, keeps the device list
 * current. Callers and the worker share the connection state, device identifiers and device list
 * under one lock, and the stop flag and wake event end the worker. Initialize has to run before
 * parameters can be read or written.
 */
#include "device/RootModuleEngine.h"

#include "device/DeviceCommunicationInterface.h"
#include "device/ProgramLayout.h"
#include "device/detail/InPlaceValue.h"
#include "framework/containers/Pair.h"
#include "framework/core/Holder.h"
#include "framework/core/NotificationCenter.h"
#include "platform/Clock.h"

#include <deque>
#include <thread>

using VX::Array;
using VX::ParamDescriptor;
using VX::ParamValue;
using VX::RCPtr;
using VX::Variant;

namespace
{
// The program's constants, which are found without searching the name table.
const wchar_t* const StateChangeName = VX::NID_PARAM_MODULE_STATE_CHANGE;
const wchar_t* const ChangeRequestName = VX::NID_PARAM_MODULE_CHANGE_REQ;
const wchar_t* const ConnectionChangeName = VX::NID_DEVICE_CONNECTION_STATE_CHANGE;
const wchar_t* const DeviceListChangeName = VX::NID_REMOTE_DEVICE_LIST_CHANGE;

// Milliseconds: the worker's wait between passes, also handed to its quick device search.
std::atomic<std::uint32_t> g_workerPause{1500};
// Each poll sleeps for at least one millisecond, so a full wait for the worker takes ten seconds
// or more.
std::atomic<std::uint32_t> g_stopPolls{10000};

const Array<DeviceClassId>& NoFilter()
{
    static const Array<DeviceClassId> empty;
    return empty;
}

// Strict order by identifier, then qualifier; two descriptors count as equal when neither is less.
// Identifiers compare as unsigned, so -1 sorts after every positive one. The binary search in
// RequestParamValue needs its list kept in this order.
bool DescriptorLess(const ParamDescriptor& a, const ParamDescriptor& b)
{
    if (a.id != b.id)
        return static_cast<std::uint32_t>(a.id) < static_cast<std::uint32_t>(b.id);
    return a.qualifier < b.qualifier;
}

// A change payload that its last holder hands back for the next change, so a read's changes
// reuse the blocks of the read before. A tagged or internally held one is deleted as usual.
class PooledChangePair final : public VX::LParamChangePair
{
public:
    // Held as the posted payload type, so posting it makes no further reference.
    static VX::ConstRCPtr<VX::LRefCountedObject> Create(const ParamDescriptor& descriptor, const Variant& value)
    {
        // A pair from the pool still has the reference count of one it was put back with, as
        // Release stores it without counting down.
        PooledChangePair* pair = Pool().Take();
        if (!pair)
            return VX::ConstRCPtr<VX::LRefCountedObject>(new PooledChangePair(descriptor, value));
        // A reused pair still carries its last descriptor and value, so all three parts have to be
        // overwritten here.
        pair->first.id = descriptor.id;
        VX::detail::AssignInPlace(pair->first.qualifier, descriptor.qualifier);
        VX::detail::AssignInPlace(pair->second, value);
        // The pool's reference becomes the caller's.
        VX::ConstRCPtr<VX::LRefCountedObject> held(pair);
        (void)pair->LRefCountedObject::Release();
        return held;
    }

    // Returns zero for a pooled pair just as for a deleted one, though the object lives on with
    // its count at one. Once Put succeeds another thread may already have taken the pair, so
    // nothing here may touch it afterwards. When the pool is full the normal release runs instead.
    std::int32_t Release() override
    {
        // Only the holder of the single reference gets here with a count of one.
        if (GetRefCount() == 1 && GetInternalCount() == 0 && !GetTag() && Pool().Put(this))
            return 0;
        return LRefCountedObject::Release();
    }

private:
    PooledChangePair(const ParamDescriptor& descriptor, const Variant& value)
        : VX::LParamChangePair(descriptor, value)
    {
    }

    // Holds plain pointers, each standing for the one reference its pair was put back with. The
    // spin lock is needed because pairs can be taken and released on different threads.
    class Store
    {
    public:
        PooledChangePair* Take()
        {
            VX::SpinLockGuard guard(m_lock);
            if (m_items.empty())
                return nullptr;
            // First in, first out: a read's changes come back in the order they went, so the
            // next read's value for each parameter usually finds a block of its size.
            PooledChangePair* pair = m_items.front();
            m_items.pop_front();
            return pair;
        }
        // A false return leaves the pair with the caller, who then has to release it the normal
        // way.
        bool Put(PooledChangePair* pair)
        {
            VX::SpinLockGuard guard(m_lock);
            if (m_items.size() >= kLimit)
                return false;
            m_items.push_back(pair);
            return true;
        }

    private:
        // Two reads' worth of changes.
        static constexpr std::size_t kLimit = 2 * VX::ProgramLayout::ParamCount;
        VX::SpinLock m_lock;
        std::deque<PooledChangePair*> m_items;
    };

    // Never destroyed: a payload may be let go while the program ends.
    static Store& Pool()
    {
        static Store* const store = new Store;
        return *store;
    }
};

// The centre of this thread's innermost post batch.
thread_local VX::LNotificationCenter* t_batchCenter = nullptr;

// Uses the centre of the running batch if there is one and otherwise looks up the default centre
// for this post. With neither, the notification is dropped without an error.
void Post(const wchar_t* name, const VX::ConstRCPtr<VX::LRefCountedObject>& payload)
{
    if (VX::LNotificationCenter* center = t_batchCenter)
        center->PostNew(name, payload);
    else if (const auto& found = VX::LNotificationCenterManager::GetDefaultCenter())
        found->PostNew(name, payload);
}
} // namespace

// Looks the default centre up once for all posts this thread makes while the batch lives. The
// centre of an enclosing batch is kept in m_outer, so batches may nest, but they have to end in
// reverse order on the thread that began them.
LRootModuleEngine::PostBatch::PostBatch()
    : m_center(VX::LNotificationCenterManager::GetDefaultCenter()), m_outer(t_batchCenter)
{
    t_batchCenter = m_center.Get();
}

LRootModuleEngine::PostBatch::~PostBatch()
{
    t_batchCenter = m_outer;
}

RCPtr<LRootModuleEngine> LRootModuleEngine::New()
{
    return RCPtr<LRootModuleEngine>(new LRootModuleEngine);
}

LRootModuleEngine::LRootModuleEngine() : m_worker(VX::String()) {}

LRootModuleEngine::~LRootModuleEngine() = default;

// Process-wide, so it affects every engine; a running worker picks it up at its next wait or
// search.
void LRootModuleEngine::SetWorkerPauseForTesting(std::uint32_t milliseconds)
{
    g_workerPause = milliseconds;
}

void LRootModuleEngine::SetStopPollsForTesting(std::uint32_t polls)
{
    g_stopPolls = polls;
}

// Until Initialize has set its flag, notifications are answered with S_OK and go no further, so no
// handler meets a half-built engine.
VXRESULT LRootModuleEngine::OnNotification(const RCPtr<VX::LNotificationDistributor>& sender,
                                           const RCPtr<VX::LNotification>& notification)
{
    if (!m_initialized || !m_handlers)
        return S_OK;
    return m_handlers->InvokeHandler(sender, notification);
}

VXRESULT LRootModuleEngine::OnRegistrationReleased(const RCPtr<VX::LNotificationDistributor>& sender,
                                                   VX::NotificationID identifier)
{
    if (m_handlers)
        m_handlers->OnRegistrationReleased(sender.Get(), identifier);
    return LNotificationClient::OnRegistrationReleased(sender, identifier);
}

// Lets other code change a parameter by posting a descriptor and value pair. The answer is 1
// whether or not the write succeeds, and a payload of another type is ignored.
VXRESULT LRootModuleEngine::OnParamModuleChangeRequest(const RCPtr<VX::LNotificationDistributor>&,
                                                       const RCPtr<VX::LNotification>& notification)
{
    if (auto pair = notification->GetPayloadAs<VX::LParamChangePair>())
        (void)SetParamValue(ParamValue{pair->first, Variant()}, pair->second);
    return 1;
}

// The order matters: the communication and cache must exist before the root module is given them,
// and the root module must be ready before all values are read. A failed handler registration
// throws instead of returning a code.
VXRESULT LRootModuleEngine::Initialize(std::int32_t firstId)
{
    m_handlers = RCPtr<VX::LNotificationHandler<LRootModuleEngine>>(new VX::LNotificationHandler<LRootModuleEngine>(*this));
    if (!m_handlers)
        return E_FAIL;
    const VXRESULT registered = m_handlers->AddNotificationHandler(&LRootModuleEngine::OnParamModuleChangeRequest, 0,
                                                                   VX::LNotificationCenterManager::GetDefaultCenter(),
                                                                   ChangeRequestName);
    if (registered < 0)
        VX::Throw<VX::FailedResultException>(VX::FormatResult(registered), "LRootModuleEngine::Initialize",
                                             "..\\DeviceControl\\GeneratedCode\\Engine\\Src\\RootModuleEngine", 312);
    m_communication = CreateDeviceCommunication();
    m_rootOffline = true;
    m_root = CreateRootModule(m_rootOffline);
    m_cache = CreateParamCache();
    // The root module gets a bare pointer to this engine as its user data, so the engine has to
    // outlive any write that can still reach the callback.
    m_root->Initialize(&LRootModuleEngine::OnParamValuesWritten, this, m_cache, m_communication, firstId);
    m_initialized = true;
    (void)RequestAllParamValues();
    return 0;
}

// Runs inside the root module's write, with its exchange lock held, so work added here lengthens
// every write. The user data is the engine pointer passed in Initialize.
std::int32_t LRootModuleEngine::OnParamValuesWritten(void* engine, Array<ParamValue>* changes, std::int32_t)
{
    if (engine && changes)
        static_cast<LRootModuleEngine*>(engine)->PostParamValuesChange(*changes);
    return 0;
}

// Refuses writes unless the state is Connected; reads have no such check. A failed write may mean
// the device has gone, so the state is worked out again straight away.
VXRESULT LRootModuleEngine::SetParamValue(const ParamValue& record, const Variant& value)
{
    if (GetConnectionState() != Connected || !m_root)
        return E_FAIL;
    const VXRESULT result = m_root->SetModuleParamValue(record, value);
    if (result < 0)
        UpdateConnectionState();
    return result;
}

VXRESULT LRootModuleEngine::GetParamValue(const ParamValue& record, Variant& value)
{
    return m_root ? m_root->GetModuleParamValue(record, value) : E_FAIL;
}

// Reads each listed parameter and posts the values together. Descriptors that can't be fetched and
// local-only parameters are left out, but one whose read fails is still posted with whatever value
// it then holds. The result is 0 in either case.
VXRESULT LRootModuleEngine::RefreshParamValues(const VX::ParamDescriptors& descriptors)
{
    Array<ParamValue> values;
    const std::uint32_t count = descriptors.GetCount();
    for (std::uint32_t i = 0; i < count; ++i)
    {
        ParamValue value;
        if (descriptors.GetParamValueAt(i, value.descriptor.id, value.descriptor.qualifier) < 0)
            continue;
        if (IsLocalOnlyParam(value.descriptor.id))
            continue;
        (void)GetParamValue(value, value.value);
        values.Add(value);
    }
    PostParamValuesChange(values);
    return 0;
}

// A negative start replaces the array's contents; otherwise values are written from that index on.
// The array grows when needed but isn't shortened: with four elements, start 2 and a count of 3,
// it grows to five, elements 2 to 4 are overwritten and the first two stay. A zero or negative
// count reads nothing.
VXRESULT LRootModuleEngine::GetParamValues(const VX::ParamRange& range, Array<ParamValue>& out, std::int32_t start)
{
    if (start < 0)
    {
        out.RemoveAll();
        start = 0;
    }
    const auto first = static_cast<std::uint32_t>(start);
    const std::uint32_t count = range.count > 0 ? static_cast<std::uint32_t>(range.count) : 0;
    if (out.GetCount() < first + count)
        out.SetCount(first + count);
    for (std::uint32_t k = 0; k < count; ++k)
    {
        ParamValue& element = out.GetAt(first + k);
        element.descriptor = ParamDescriptor(range.firstId + static_cast<std::int32_t>(k));
        // Cleared first so that a failed read can't leave the element's earlier value under its
        // new descriptor.
        element.value.Clear();
        (void)GetParamValue(element, element.value);
    }
    return 0;
}

// Records the descriptor, then sends the whole pending list if the engine is connected and the
// request interval has passed. A result of 1 means it was recorded but not sent.
VXRESULT LRootModuleEngine::RequestParamValue(const ParamDescriptor& descriptor)
{
    // Finds the first entry not less than the descriptor. With identifiers 3, 7 and 9 and equal
    // qualifiers, looking for 7 ends at index 1 and replaces that entry, while 8 ends at index 2
    // and is inserted before 9. That keeps the list sorted and free of duplicates.
    std::uint32_t low = 0, high = m_pendingRequests.GetCount();
    while (low < high)
    {
        const std::uint32_t middle = (low + high) / 2;
        if (DescriptorLess(m_pendingRequests.GetAtConst(middle), descriptor))
            low = middle + 1;
        else
            high = middle;
    }
    if (low < m_pendingRequests.GetCount() && !DescriptorLess(descriptor, m_pendingRequests.GetAtConst(low)))
        m_pendingRequests.GetAt(low) = descriptor;
    else
        m_pendingRequests.Insert(low, descriptor);

    if (GetConnectionState() != Connected)
        return 1;
    const std::uint32_t now = VX::Platform::GetTickCount();
    // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 gives
    // 32 milliseconds.
    if (now - m_lastRequestTime <= m_requestInterval)
        return 1;
    // Set before sending, so a failed request also uses up the interval.
    m_lastRequestTime = now;
    VX::ParamDescriptors list;
    // Element 0 exists, because the descriptor was stored above.
    list.SetFromDescriptors(&m_pendingRequests.GetAtConst(0), m_pendingRequests.GetCount());
    const VXRESULT result = m_communication ? m_communication->RequestParamValues(list) : E_FAIL;
    return result < 0 ? result : 0;
}

VXRESULT LRootModuleEngine::FindDevices(Array<Variant>& devices)
{
    return m_communication ? m_communication->FindDevices(NoFilter(), devices) : E_FAIL;
}

// With automatic connection on, the worker keeps the list and a copy is returned at once.
// Otherwise this call searches itself, and on failure the caller's array stays as it was.
VXRESULT LRootModuleEngine::GetRemoteDeviceList(Array<Variant>& devices)
{
    if (m_autoConnect)
    {
        VX::MutexLock lock(m_lock);
        devices = m_devices;
        return 0;
    }
    // Searched outside the lock; a worker that still runs may be storing its own list.
    Array<Variant> found;
    const VXRESULT result = m_communication->FindRemoteDevices(NoFilter(), found, 0, 0, 1, 1, 0, 0);
    VX::MutexLock lock(m_lock);
    m_devices = found;
    if (result < 0)
        return result;
    devices = m_devices;
    return 0;
}

// Drops the old connection, tries the new one and starts the worker if the device reports itself
// available. With retry set, a failed attempt on an available device stays pending for the worker
// to repeat, yet the caller still gets the failure code.
VXRESULT LRootModuleEngine::ConnectDevice(const Variant& deviceId, bool retry)
{
    // While this is set, DisconnectDevice skips its own state update and stop request, so
    // replacing one device by another doesn't report a disconnect from there or stop the worker.
    m_busy = true;
    (void)DisconnectDevice();
    VXRESULT result;
    {
        VX::MutexLock lock(m_lock);
        result = m_root->ConnectDevice(deviceId);
        if (result >= 0)
        {
            m_currentDevice = deviceId;
            if (IsDeviceAvailable(deviceId))
                (void)StartWorker();
        }
        else if (retry)
        {
            if (IsDeviceAvailable(deviceId))
            {
                // Makes UpdateConnectionState report ConnectionPending, the state in which the
                // worker tries m_currentDevice again.
                m_connecting = true;
                m_currentDevice = deviceId;
                (void)StartWorker();
            }
        }
        else
        {
            m_currentDevice.Clear();
        }
    }
    // Has to be cleared before RequestWorkerStop, which does nothing while it is set. The state is
    // updated in between because the stop decision depends on it.
    m_busy = false;
    UpdateConnectionState();
    RequestWorkerStop();
    return result;
}

// Forgets the current and remembered devices as well as closing the connection; otherwise the
// worker would have a device to reconnect to.
VXRESULT LRootModuleEngine::DisconnectDevice()
{
    VXRESULT result;
    {
        VX::MutexLock lock(m_lock);
        m_connecting = false;
        m_rememberedDevice.Clear();
        m_currentDevice.Clear();
        result = m_communication ? m_communication->DisconnectDevice() : E_FAIL;
    }
    if (!m_busy)
    {
        UpdateConnectionState();
        RequestWorkerStop();
    }
    return result;
}

void LRootModuleEngine::GetConnectedDeviceID(Variant& deviceId)
{
    VX::MutexLock lock(m_lock);
    deviceId = m_currentDevice;
}

LRootModuleEngine::DeviceConnectionState LRootModuleEngine::GetConnectionState()
{
    VX::MutexLock lock(m_lock);
    return m_state;
}

VXRESULT LRootModuleEngine::GetDeviceInfo(const Variant& deviceId, std::uint8_t* info, std::uint32_t size)
{
    return m_communication ? m_communication->GetDeviceInfo(deviceId, info, size) : E_FAIL;
}

VXRESULT LRootModuleEngine::SetAutoConnect(bool on)
{
    if (on == m_autoConnect)
        return 0;
    // Stored before the stop request below, which is ignored while automatic connection is on.
    m_autoConnect = on;
    if (!on)
    {
        RequestWorkerStop();
        return 0;
    }
    if (!m_searched)
    {
        Array<Variant> found;
        m_searchResult = m_communication->FindRemoteDevices(NoFilter(), found, 0, 0, 1, 1, 0, 0);
        m_searched = true;
    }
    // The first search decides for good: a failure is answered again without searching.
    if (m_searchResult < 0)
    {
        m_autoConnect = false;
        return m_searchResult;
    }
    (void)StartWorker();
    return m_searchResult;
}

// Switching off also forgets the remembered device while the worker runs, so a lost connection is
// no longer restored.
void LRootModuleEngine::SetKeepConnection(bool on)
{
    if (on)
    {
        m_keepConnection = true;
        return;
    }
    if (!m_keepConnection)
        return;
    m_keepConnection = false;
    if (IsWorkerRunning())
    {
        VX::MutexLock lock(m_lock);
        m_rememberedDevice.Clear();
    }
}

bool LRootModuleEngine::NeedsDeviceRead(std::int32_t id) const
{
    return m_root && m_root->NeedsDeviceRead(id);
}

bool LRootModuleEngine::IsLocalOnlyParam(std::int32_t id) const
{
    return m_root && m_root->IsLocalOnlyParam(id);
}

VXRESULT LRootModuleEngine::RequestAllParamValues()
{
    const std::int32_t first = GetRootModuleFirstParamID();
    Array<ParamDescriptor> all;
    for (std::int32_t k = 0; k < VX::ProgramLayout::ParamCount; ++k)
        all.Add(ParamDescriptor(first + k));
    VX::ParamDescriptors descriptors;
    descriptors.SetFromDescriptors(&all.GetAtConst(0), all.GetCount());
    return RefreshParamValues(descriptors);
}

RCPtr<LParamCache> LRootModuleEngine::CreateParamCache()
{
    return LParamCache::New(VX::ProgramLayout::ParamCount);
}

RCPtr<VX::LRootModule> LRootModuleEngine::CreateRootModule(bool offline)
{
    return VX::LRootModule::New(offline);
}

RCPtr<LDeviceCommunicationBase> LRootModuleEngine::CreateDeviceCommunication()
{
    return LDeviceCommunicationInterface::New();
}

// Up to two changes go out as one pair each, and three or more as a single list. Both use the same
// notification name, so receivers have to handle either payload.
void LRootModuleEngine::PostParamValuesChange(const Array<ParamValue>& changes)
{
    const std::uint32_t count = changes.GetCount();
    if (count == 0)
        return;
    if (count > 2)
    {
        RCPtr<VX::LWrapper<VX::ParamValues, VX::LRefCountedObject>> list(
            new VX::LWrapper<VX::ParamValues, VX::LRefCountedObject>);
        list->SetFromParamValueArray(&changes.GetAtConst(0), count);
        Post(StateChangeName, list);
        return;
    }
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const ParamValue& change = changes.GetAtConst(i);
        Post(StateChangeName, PooledChangePair::Create(change.descriptor, change.value));
    }
}

// An empty identifier or a failed query counts as unavailable. The buffer starts zeroed, so a
// reply that doesn't reach the tested byte does too.
bool LRootModuleEngine::IsDeviceAvailable(const Variant& deviceId)
{
    if (deviceId.IsEmpty())
        return false;
    std::uint8_t info[256] = {};
    if (GetDeviceInfo(deviceId, info, sizeof info) < 0)
        return false;
    return info[252] != 0;
}

bool LRootModuleEngine::IsCurrentDeviceAvailable()
{
    VX::MutexLock lock(m_lock);
    return IsDeviceAvailable(m_currentDevice);
}

// A live connection wins over a pending one, and a pending one over a lost one. Only real changes
// are posted, and under the lock, so posts from here follow the order of the state changes.
void LRootModuleEngine::UpdateConnectionState()
{
    VX::MutexLock lock(m_lock);
    DeviceConnectionState state = NotConnected;
    if (m_communication && m_communication->IsDeviceConnected(1, 500))
        state = Connected;
    else if (m_connecting)
        state = ConnectionPending;
    else if (m_keepConnection && IsDeviceAvailable(m_currentDevice))
    {
        // m_state still holds the previous state here, so the device is remembered at the moment
        // its connection drops. If device D drops but still answers, D is remembered and the state
        // becomes ConnectionLost; later calls keep that state for as long as D stays remembered
        // and available.
        if (m_state == Connected)
            m_rememberedDevice = m_currentDevice;
        state = m_rememberedDevice.IsEmpty() ? NotConnected : ConnectionLost;
    }
    if (state != m_state)
    {
        m_state = state;
        PostConnectionState(state);
    }
}

void LRootModuleEngine::PostConnectionState(DeviceConnectionState state)
{
    Post(ConnectionChangeName, RCPtr<VX::LHolder<DeviceConnectionState>>(new VX::LHolder<DeviceConnectionState>(state)));
}

void LRootModuleEngine::PostDeviceCount(std::uint32_t count)
{
    Post(DeviceListChangeName, RCPtr<VX::LHolder<unsigned int>>(new VX::LHolder<unsigned int>(count)));
}

bool LRootModuleEngine::IsWorkerRunning()
{
    return m_worker.IsBusy();
}

// Returns 1 if a worker is already running and not stopping. One that is stopping must end first,
// since clearing the stop flag under it would keep it alive.
VXRESULT LRootModuleEngine::StartWorker()
{
    if (IsWorkerRunning())
    {
        if (!m_stop)
            return 1;
        if (!WaitForWorkerStop())
            return E_FAIL;
    }
    // Both are cleared before the start, or the new worker would leave at once or have its first
    // pause cut short.
    m_stop = false;
    m_wake.Reset();
    // Taken before the start because DoWork gives it back when it ends, which may happen before
    // Trigger returns.
    AdjustInternalCount(+1); // the worker's hold on the engine while it runs
    const VXRESULT started = m_worker.Trigger(RCPtr<VX::LThreadWorker>(this), nullptr, THREAD_PRIORITY_NORMAL);
    if (started < 0)
    {
        AdjustInternalCount(-1);
        m_stop = true;
        return started;
    }
    return 0;
}

// Only asks; it doesn't wait. Pending and lost connections keep the worker going because it still
// has to retry them, while without a connection, or with a connected device no longer available,
// it has nothing left to do.
void LRootModuleEngine::RequestWorkerStop()
{
    if (!IsWorkerRunning() || m_stop || m_autoConnect || m_busy)
        return;
    const DeviceConnectionState state = GetConnectionState();
    if (state == NotConnected || (state == Connected && !IsCurrentDeviceAvailable()))
    {
        m_stop = true;
        m_wake.Set();
    }
}

// Returns false if the worker is still running after the last poll, so callers can't assume it has
// ended.
bool LRootModuleEngine::WaitForWorkerStop()
{
    if (!IsWorkerRunning())
        return true;
    m_stop = true;
    m_wake.Set();
    for (std::uint32_t i = 0; i < g_stopPolls && IsWorkerRunning(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return !IsWorkerRunning();
}

// Setting the wake event ends the wait early, so a stop request needn't sit out the full pause.
void LRootModuleEngine::Pause()
{
    (void)m_wake.Wait(g_workerPause);
}

// Each pass first restores a pending or lost connection, then looks for devices if automatic
// connection is on, or just pauses. Without a notification centre it ends at once.
VXRESULT LRootModuleEngine::DoWork(RCPtr<VX::LRefCountedObject>&)
{
    const RCPtr<VX::LNotificationCenter> center = VX::LNotificationCenterManager::GetDefaultCenter();
    std::uint32_t pass = 0;
    bool fullSearch = false;
    while (center && !m_stop)
    {
        if (IsCurrentDeviceAvailable())
        {
            UpdateConnectionState();
            Variant device;
            DeviceConnectionState state;
            {
                // The state and device are copied under the lock so that the connection attempt
                // below runs without holding it. The device stays empty in the other states, which
                // skips the attempt.
                VX::MutexLock lock(m_lock);
                state = m_state;
                if (state == ConnectionPending)
                    device = m_currentDevice;
                else if (state == ConnectionLost)
                    device = m_rememberedDevice;
            }
            if (!device.IsEmpty() && m_root->ConnectDevice(device) >= 0)
            {
                VX::MutexLock lock(m_lock);
                if (state == ConnectionLost)
                    m_rememberedDevice.Clear();
                else
                    m_connecting = false;
                m_state = Connected;
                PostConnectionState(Connected);
            }
        }
        if (!m_autoConnect)
        {
            Pause();
            continue;
        }
        // Eight quick searches, with pass counting from 0 to 7, are followed by one search of the
        // other kind, which resets the count. A result of 1 from that search makes the next pass
        // repeat it.
        if (fullSearch || pass >= 8)
        {
            pass = 0;
            Array<Variant> found;
            const VXRESULT result = m_communication->SearchRemoteDevicesOnce(NoFilter(), found);
            if (m_stop)
                break;
            if (result >= 0)
            {
                fullSearch = result == 1;
                VX::MutexLock lock(m_lock);
                // Equal lists are not posted again, so receivers hear from this search only when
                // something changed.
                if (!found.Equals(m_devices))
                {
                    m_devices = found;
                    PostDeviceCount(found.GetCount());
                }
            }
            Pause();
        }
        else
        {
            ++pass;
            Array<Variant> found;
            {
                // The search starts from a copy of the known list, so the lock is free while it
                // runs.
                VX::MutexLock lock(m_lock);
                found = m_devices;
            }
            const VXRESULT result =
                m_communication->FindRemoteDevices(NoFilter(), found, g_workerPause, 0, 1, 1, 0, 0);
            if (!m_stop && result == 0)
            {
                VX::MutexLock lock(m_lock);
                m_devices = found;
                PostDeviceCount(found.GetCount());
            }
        }
    }
    // Gives back the hold taken in StartWorker. Every way out of the loop has to pass here, and no
    // engine member may be used after it.
    AdjustInternalCount(-1);
    return 0;
}

// The worker is stopped first because it still posts notifications and uses the communication.
// S_OK means the caller's reference is the only one left; a worker that didn't stop in time still
// has its hold and gives E_FAIL.
VXRESULT LRootModuleEngine::ReleaseInternalReferences()
{
    (void)WaitForWorkerStop();
    Shutdown();
    (void)UnregisterAll();
    return (GetInternalCount() == 0 && GetRefCount() == 1) ? S_OK : E_FAIL;
}

std::int32_t LRootModuleEngine::GetRootModuleFirstParamID() const
{
    return m_root ? m_root->GetFirstParamID() : 0;
}

RCPtr<VX::LRootModule> LRootModuleEngine::GetRootModule() const
{
    return m_root;
}

RCPtr<LDeviceCommunicationBase> LRootModuleEngine::GetDeviceCommunication() const
{
    return m_communication;
}

// ---- the application's engine

namespace VX
{

RCPtr<LPresetEditorAppEngine> LPresetEditorAppEngine::New()
{
    return RCPtr<LPresetEditorAppEngine>(new LPresetEditorAppEngine);
}

// The state is set after the base has finished; the first read of all values there doesn't depend
// on it.
VXRESULT LPresetEditorAppEngine::Initialize(std::int32_t firstId)
{
    const VXRESULT result = LRootModuleEngine::Initialize(firstId);
    SetState(Connected);
    return result;
}

// Leaves out the base's connection check, so an edit goes to the root module in any state.
// Initialize must have run, as the root module is used without a null test.
VXRESULT LPresetEditorAppEngine::SetParamValue(const ParamValue& record, const Variant& value)
{
    const VXRESULT result = Root()->SetModuleParamValue(record, value);
    if (result < 0)
        UpdateConnectionState();
    return result;
}

RCPtr<LRootModule> LPresetEditorAppEngine::CreateRootModule(bool offline)
{
    return LRootModule::New(offline);
}

} // namespace VX
