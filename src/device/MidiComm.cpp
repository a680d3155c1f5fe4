/*
 * Carries MIDI between the platform's devices and the program. Capture ports pack what arrives
 * into notification data and queue it with LMidiComm, whose pool worker posts it to the target
 * center and then calls the registered clients through their filters. Render ports send the other
 * way and, for a long message, block until the device reports an outcome or the timeout passes.
 * LMidiComm lists the open ports under m_portMutex, so that callers opening the same name share
 * one port.
 */
#include "device/MidiComm.h"

#include "platform/Thread.h"

#include <algorithm>
#include <cstring>

namespace VX
{

namespace
{
// Shared by all ports of the process and read anew for each long send, so a change counts from the
// next send on.
std::atomic<std::uint32_t> g_sendTimeoutMs{10000};

String FromUtf8(const std::string& text)
{
    String converted;
    (void)converted.AssignFromUtf8(text.c_str(), static_cast<std::int32_t>(text.size()));
    return converted;
}

// Opens the device the port's name selects: its base must end the device's system name, and
// the suffix counts among the devices that qualify.
template <class Open>
Platform::MidiStatus OpenDeviceByName(Platform::IMidiService& service, Platform::MidiDirection direction,
                                      const String& name, String& deviceName, Open open)
{
    String base;
    std::int32_t index = 0;
    SplitNameSuffix(name, base, index);
    const std::vector<std::string> devices = service.ListDevices(direction);
    std::int32_t qualifying = 0;
    for (std::size_t i = 0; i < devices.size(); ++i)
    {
        // Written for each device looked at, so after NoDevice it holds the last name tried and
        // not a match.
        deviceName = FromUtf8(devices[i]);
        // The counter moves only for devices that match, while open gets the position in the full
        // list. With base "Keys", index 1 and devices "A Keys", "Drum", "B Keys", the matches are
        // numbered 0 and 1, so open(2) is called.
        if (DeviceNameQualifies(deviceName, base) && qualifying++ == index)
            return open(i);
    }
    return Platform::MidiStatus::NoDevice;
}
} // namespace

// Gives the length in bytes with the status included, each test relying on the ones before it:
// below 0xE0 only 0xC0 to 0xDF are left. 0x93 gives 3, 0xC5 gives 2 and 0xF8 gives 1. 0 means the
// status does not tell the length, so a sender has to take 0xF0 and 0xF7 out first.
std::int32_t MidiMessageLength(std::uint8_t status)
{
    if (status < 0x80)
        return 1;
    if (status < 0xC0 || (status >= 0xE0 && status < 0xF0))
        return 3;
    if (status < 0xE0)
        return 2;
    switch (status)
    {
    case 0xF2: return 3;
    case 0xF1:
    case 0xF3:
    case 0xF4:
    case 0xF5: return 2;
    case 0xF0:
    case 0xF7: return 0;
    default: return 1;
    }
}

// Sorts by the upper four bits alone, so all system statuses give 1: 0xF2 is 1 here but 3 in
// MidiMessageLength. Channel messages get the same length from both.
std::int32_t MidiCapturedLength(std::uint8_t status)
{
    switch (status >> 4)
    {
    case 0x8:
    case 0x9:
    case 0xA:
    case 0xB:
    case 0xE: return 3;
    case 0xC:
    case 0xD: return 2;
    default: return 1;
    }
}

// ---- LMidiCommInterface

RCPtr<LMidiCommInterface> LMidiCommInterface::New()
{
    return New(Platform::GetMidiService());
}

// The service may be null; the device lists are then empty and opening a port fails.
RCPtr<LMidiCommInterface> LMidiCommInterface::New(std::shared_ptr<Platform::IMidiService> service)
{
    return RCPtr<LMidiCommInterface>(new LMidiComm(std::move(service)));
}

void LMidiCommInterface::SetSendTimeout(std::uint32_t milliseconds)
{
    g_sendTimeoutMs = milliseconds;
}

std::uint32_t LMidiCommInterface::GetSendTimeout()
{
    return g_sendTimeoutMs;
}

// Hands out a copy, so the caller cannot alter the filter that dispatching uses. The result is
// null when the key has no filter, and the returned reference is out itself.
RCPtr<LIMidiFilter>& LMidiCommInterface::GetFilter(RCPtr<LIMidiFilter>& out, std::intptr_t key)
{
    MutexLock lock(m_filterMutex);
    out = nullptr;
    for (std::uint32_t i = 0; i < m_filters.GetCount(); ++i)
        if (m_filters.GetAt(i).key == key && m_filters.GetAt(i).filter)
            out = RCPtr<LIMidiFilter>(ConstRCPtr<LIMidiFilter>(m_filters.GetAt(i).filter->CreateCopy()));
    return out;
}

// Keeps at most one entry per key: a known key has its filter replaced, a new one is added, and a
// null filter removes the entry. Removing a key that has none still answers S_OK.
VXRESULT LMidiCommInterface::SetFilter(std::intptr_t key, const LIMidiFilter* filter)
{
    MutexLock lock(m_filterMutex);
    std::uint32_t at = 0;
    while (at < m_filters.GetCount() && m_filters.GetAt(at).key != key)
        ++at;
    if (!filter)
    {
        if (at < m_filters.GetCount())
            m_filters.RemoveItems(at, 1);
        m_filterCount.store(m_filters.GetCount());
        return S_OK;
    }
    // The stored copy is independent of the caller's object, which may change or go after the
    // call.
    RCPtr<LIMidiFilter> copy(ConstRCPtr<LIMidiFilter>(filter->CreateCopy()));
    if (at < m_filters.GetCount())
        m_filters.GetAt(at).filter = copy;
    else
        m_filters.Add(MidiFilterEntry{key, copy});
    // Updated while the lock is still held, so that it agrees with the list. DispatchCaptured
    // reads it without the lock to choose its path.
    m_filterCount.store(m_filters.GetCount());
    return S_OK;
}

// Answers S_FALSE when no client is registered, and S_OK otherwise, even if the filters refuse the
// message for every client. Without filters the pool delivers in one go; with filters the clients
// are walked one by one.
VXRESULT LMidiCommInterface::DispatchCaptured(LMidiCaptureNotificationData* data)
{
    static const NotificationID identifier = GetNotificationID(NID_MIDI_DATA_CAPTURED); // interned for good
    if (m_filterCount.load() == 0)
    {
        // Nobody filters: one dispatch to every client, newest first. The pool lives as long
        // as this service, which the dispatch holds.
        LNotificationClientPool* pool = FindPoolUnlocked(identifier);
        if (!pool || pool->GetPublishedCount() == 0)
            return S_FALSE;
        (void)pool->Dispatch(*this, LNotification::Create(NID_MIDI_DATA_CAPTURED, ConstRCPtr<LRefCountedObject>(data)));
        return S_OK;
    }
    const RCPtr<LNotificationClientPool> pool = FindClientPool(identifier);
    if (!pool || pool->GetCount() == 0)
        return S_FALSE;
    RCPtr<LNotification> notification;
    for (std::int32_t i = pool->GetCount() - 1; i >= 0; --i)
    {
        // Read again in each round, because a client may unregister itself or others while it
        // handles a message.
        const std::int32_t count = pool->GetCount();
        if (i >= count)
        {
            // The loop's own decrement then leads to the newest client left: at i 5 with the count
            // down to 3, i becomes 3 and the next round looks at 2. With a count of 0 the loop
            // ends.
            i = count; // registrations went during the last delivery
            continue;
        }
        if (data)
        {
            // A filter's key is its client's identity, so the client at i is found through it.
            MutexLock lock(m_filterMutex);
            bool skip = false;
            for (std::uint32_t f = 0; f < m_filters.GetCount() && !skip; ++f)
            {
                const MidiFilterEntry& entry = m_filters.GetAt(f);
                // An entry matters only if its key is the client at i. A client without an entry
                // is never skipped.
                skip = entry.filter &&
                       pool->FindClient(reinterpret_cast<const LNotificationReceiver*>(entry.key)) == i &&
                       !entry.filter->Accept(data->bytes.GetDataConst(), data->bytes.GetCount());
            }
            if (skip)
                continue;
        }
        // Created for the first client that takes the message and shared by those after it; if all
        // refuse, none is created.
        if (!notification)
            notification = LNotification::Create(NID_MIDI_DATA_CAPTURED, ConstRCPtr<LRefCountedObject>(data));
        // The filter lock has been released by now, so handlers do not run under it. The loop
        // steps down from the position answered here.
        i = pool->DispatchAt(*this, i, notification);
    }
    return S_OK;
}

void LMidiCommInterface::SetTargetCenter(const RCPtr<LNotificationCenter>& center)
{
    MutexLock lock(m_targetCenterMutex);
    m_targetCenter = center;
}

RCPtr<LNotificationCenter> LMidiCommInterface::GetTargetCenter()
{
    MutexLock lock(m_targetCenterMutex);
    // The copy of the pointer is made under the lock, so the caller's center stays alive even if
    // another thread sets a new target right after.
    return m_targetCenter;
}

// ---- LMidiComm

// The pool's job: a plain reference back, so the pool never keeps the service alive.
class LMidiComm::DeliveryJob : public LThreadWorker
{
public:
    explicit DeliveryJob(LMidiComm& service) : m_service(service) {}
    VXRESULT DoWork(RCPtr<LRefCountedObject>& parameters) override { return m_service.DoWork(parameters); }
    String ToString() const override { return m_service.ToString(); }

private:
    LMidiComm& m_service;
};

// The pool gets one worker, so messages are delivered one at a time and off the thread that
// captured them.
LMidiComm::LMidiComm(std::shared_ptr<Platform::IMidiService> service)
    : m_service(std::move(service)),
      m_pool(RCPtr<LThreadPool>::New(1, THREAD_PRIORITY_HIGHEST)),
      m_job(new DeliveryJob(*this))
{
}

// Every message waiting for delivery holds the service, so none is left when it goes.
LMidiComm::~LMidiComm()
{
    if (!m_pool)
        return;
    // DoWork does not clear the thread it noted, so the test also matches when the worker drops
    // the last reference after DoWork has returned.
    if (m_deliveryThread.load() == std::this_thread::get_id())
    {
        // The last holder let go during a delivery: the worker cannot wait for itself.
        std::thread([pool = std::move(m_pool)]() mutable { pool->Shutdown(); }).detach();
        return;
    }
    m_pool->Shutdown();
}

String LMidiComm::ToString() const
{
    return String(L"LMidiComm");
}

VXRESULT LMidiComm::ReleaseInternalReferences()
{
    (void)ReleaseClients();
    return LMidiCommInterface::ReleaseInternalReferences();
}

MidiNameList LMidiComm::DeviceNames(Platform::MidiDirection direction)
{
    MidiNameList names;
    if (m_service)
        for (const std::string& name : m_service->ListDevices(direction))
            names.Add(FromUtf8(name));
    // Devices with equal names have to be told apart here, because a port is opened by name.
    // OpenDeviceByName later splits the suffix off again to find the device.
    NumberDuplicateNames(names);
    return names;
}

MidiNameList LMidiComm::GetInputDeviceNames()
{
    return DeviceNames(Platform::MidiDirection::Input);
}

MidiNameList LMidiComm::GetOutputDeviceNames()
{
    return DeviceNames(Platform::MidiDirection::Output);
}

// Finds or creates the port for a name while holding m_portMutex, so two callers opening the same
// name at once end up with one port. port is cleared first and set only on success, so every
// failure leaves it null.
template <class Port>
VXRESULT LMidiComm::OpenPort(Platform::MidiDirection direction, RCPtrArray<Port, 1, 0>& list, const String& name,
                             RCPtr<Port>& port)
{
    constexpr bool capture = std::is_same_v<Port, LMidiCapturePort>;
    MutexLock lock(m_portMutex);
    port = nullptr;

    std::int32_t count = 0, position = -1;
    MatchPortName(name, DeviceNames(direction), count, position);
    // A name that fits several devices is refused. With a count of 0 the code goes on, and
    // OpenByName decides whether a device qualifies.
    if (count > 1)
        return E_INVALIDARG;

    RCPtr<Port> found;
    if (count == 1)
        for (std::uint32_t i = 0; i < list.GetCount() && !found; ++i)
            if (list.GetAt(i) && list.GetAt(i)->GetName().EqualsNoCase(name.GetText()))
                found = list.GetAt(i);

    if (!found)
    {
        // A port that cannot be opened is dropped before it gets into the list.
        RCPtr<Port> created = Port::New(name, this);
        if (!created || created->OpenByName() != Platform::MidiStatus::Ok)
            return E_FAIL;
        list.Add(created);
        // Marks the list's own reference as internal, so that Leave can tell it from the
        // references of outside holders.
        created->AdjustInternalCount(1);
        m_portChanges.fetch_add(1, std::memory_order_release);
        // Only inputs have to be started; an output can send as soon as it is open.
        if constexpr (capture)
        {
            if (created->Start() != Platform::MidiStatus::Ok)
            {
                // Leave succeeds here because the local pointer is the only outside reference. It
                // takes m_portMutex a second time, so the mutex has to be one its holder may lock
                // again.
                created->Close();
                (void)Leave(list, *created);
                return E_FAIL;
            }
        }
        port = created;
        return S_OK;
    }

    // A shared port whose device went away is reopened in place, so earlier holders get the
    // working device back too. If that fails the port stays in the list, and a later open tries
    // again.
    if (!found->IsPresent())
    {
        m_portChanges.fetch_add(1, std::memory_order_release);
        if (found->OpenByName() != Platform::MidiStatus::Ok)
            return E_FAIL;
        if constexpr (capture)
        {
            if (found->Start() != Platform::MidiStatus::Ok)
            {
                found->Close();
                return E_FAIL;
            }
        }
    }
    port = found;
    return S_OK;
}

// Takes a port off the list when just one outside reference is left. With the list and one holder
// the counts are 2 and 1, the difference is 1 and the port goes; had it been handed out again, 3 -
// 1 = 2 keeps it listed. A port that is not in the list gives E_FAIL.
template <class Port>
VXRESULT LMidiComm::Leave(RCPtrArray<Port, 1, 0>& list, Port& port)
{
    MutexLock lock(m_portMutex);
    // An open may have handed the port out again since its last holder let go.
    if (port.GetRefCount() - port.GetInternalCount() != 1)
        return E_FAIL;
    for (std::uint32_t i = 0; i < list.GetCount(); ++i)
    {
        if (list.GetAt(i).Get() != &port)
            continue;
        // Lowered together with the removal, which drops the reference it stands for.
        port.AdjustInternalCount(-1);
        list.RemoveItems(i, 1);
        m_portChanges.fetch_add(1, std::memory_order_release);
        return S_OK;
    }
    return E_FAIL;
}

VXRESULT LMidiComm::OpenCapturePort(const String& name, RCPtr<LMidiCapturePort>& port)
{
    return OpenPort(Platform::MidiDirection::Input, m_capturePorts, name, port);
}

VXRESULT LMidiComm::OpenRenderPort(const String& name, RCPtr<LMidiRenderPort>& port)
{
    return OpenPort(Platform::MidiDirection::Output, m_renderPorts, name, port);
}

// A successful send answers the number of bytes and not S_OK, as SendMessage does; SendData does
// the same.
VXRESULT LMidiComm::SendBuffer(LMidiRenderPort* port, const ConstRCPtr<LIBuffer>& buffer)
{
    if (!port || !buffer)
        return E_INVALIDARG;
    return port->SendMessage(reinterpret_cast<const std::int8_t*>(buffer->GetBufferData()), buffer->GetLength());
}

VXRESULT LMidiComm::SendData(LMidiRenderPort* port, const Array<std::int8_t>& bytes)
{
    if (!port)
        return E_INVALIDARG;
    return port->SendMessage(bytes.GetDataConst(), bytes.GetCount());
}

// Pairs the platform's device count with the count of port changes, so comparing two stamps shows
// whether either has moved. There is no stamp when the platform cannot count its changes.
std::optional<LMidiCommInterface::DeviceStamp> LMidiComm::GetDeviceStamp()
{
    const std::optional<std::uint64_t> devices = m_service ? m_service->GetDeviceChangeCount() : std::nullopt;
    if (!devices)
        return std::nullopt;
    return DeviceStamp{*devices, m_portChanges.load(std::memory_order_acquire)};
}

std::shared_ptr<void> LMidiComm::WatchDeviceChanges(std::function<void()> changed)
{
    return m_service ? m_service->WatchDeviceChanges(std::move(changed)) : nullptr;
}

void LMidiComm::Deliver(const RCPtr<LMidiCaptureNotificationData>& data)
{
    // Taken on the capturing thread before the message is queued, so the serial follows arrival
    // and not delivery.
    data->serial = CountCaptured();
    m_pool->Execute(m_job, RCPtr<LRefCountedObject>(data), 0);
}

VXRESULT LMidiComm::DoWork(RCPtr<LRefCountedObject>& parameters)
{
    // Noted before anything else, because the service's last reference may go during this run and
    // the destructor compares threads.
    m_deliveryThread = std::this_thread::get_id();
    const RCPtr<LMidiCaptureNotificationData> data(parameters);
    if (!data)
        return S_OK;
    // Released last: it may be the service's final reference.
    const RCPtr<LRefCountedObject> keep = std::move(data->m_service);
    // The target center gets the message ahead of the service's own clients. The local pointer
    // holds the center while it is used.
    if (const RCPtr<LNotificationCenter> center = GetTargetCenter())
        (void)center->PostNew(NID_MIDI_DATA_CAPTURED, ConstRCPtr<LRefCountedObject>(data));
    (void)DispatchCaptured(data.Get());
    return S_OK;
}

std::uint32_t LMidiComm::GetCapturePortCount()
{
    MutexLock lock(m_portMutex);
    return m_capturePorts.GetCount();
}

std::uint32_t LMidiComm::GetRenderPortCount()
{
    MutexLock lock(m_portMutex);
    return m_renderPorts.GetCount();
}

// ---- LMidiCapturePort

RCPtr<LMidiCapturePort> LMidiCapturePort::New(const String& name, LMidiComm* owner)
{
    // The null answer counts as a failed open in OpenPort.
    if (name.IsEmpty() || !owner)
        return nullptr;
    return RCPtr<LMidiCapturePort>(new LMidiCapturePort(name, *owner));
}

LMidiCapturePort::LMidiCapturePort(const String& name, LMidiComm& owner) : m_name(name), m_owner(&owner) {}

LMidiCapturePort::~LMidiCapturePort()
{
    Close();
}

Platform::MidiStatus LMidiCapturePort::OpenByName()
{
    Close();
    if (!m_owner->m_service)
        return Platform::MidiStatus::NoDevice;
    const Platform::MidiStatus status = OpenDeviceByName(
        *m_owner->m_service, Platform::MidiDirection::Input, m_name, m_deviceName,
        [this](std::size_t index) { return m_owner->m_service->OpenInput(index, *this, m_input); });
    if (status == Platform::MidiStatus::Ok)
    {
        // Close leaves the flag set, and without this a reopened port would drop all its messages.
        m_closing = false;
        ++m_opens;
    }
    return status;
}

Platform::MidiStatus LMidiCapturePort::Start()
{
    return m_input ? m_input->Start() : Platform::MidiStatus::InvalidArgument;
}

void LMidiCapturePort::Close()
{
    if (!m_input)
        return;
    // Set ahead of Stop and Reset, so whatever the device still hands over during them is dropped
    // by the message handlers.
    m_closing = true;
    (void)m_input->Stop();
    (void)m_input->Reset();
    m_input->Close(); // no delivery runs after this
    m_input.reset();
    // Comes after the input is closed, since the sysex handler uses the assembler without a lock.
    // A half-received message must not run into the first one after a reopen.
    m_assembler.Reset();
}

VXRESULT LMidiCapturePort::ReleaseInternalReferences()
{
    return m_owner->Leave(m_owner->m_capturePorts, *this);
}

RCPtr<LMidiCaptureNotificationData> LMidiCapturePort::NewData(std::uint32_t timeStamp) const
{
    RCPtr<LMidiCaptureNotificationData> data = RCPtr<LMidiCaptureNotificationData>::New();
    data->source = const_cast<LMidiCapturePort*>(this);
    data->portName = m_name;
    data->timeStamp = timeStamp;
    // Holds the service while the message waits in the queue, so DoWork always finds it alive.
    data->m_service = RCPtr<LRefCountedObject>(m_owner.Get());
    return data;
}

void LMidiCapturePort::OnMidiShortMessage(const std::uint8_t* bytes, std::size_t count, std::uint32_t timeMs)
{
    if (m_closing || count == 0)
        return;
    const auto length = static_cast<std::uint32_t>(MidiCapturedLength(bytes[0]));
    RCPtr<LMidiCaptureNotificationData> data = NewData(timeMs);
    data->bytes.SetCount(length);
    // Zeros stand in for bytes the device did not give, and surplus bytes are cut off: 90 3C
    // becomes 90 3C 00, and C0 05 00 becomes C0 05.
    std::memset(data->bytes.GetData(), 0, length);
    std::memcpy(data->bytes.GetData(), bytes, std::min<std::size_t>(count, length));
    m_owner->Deliver(data);
}

void LMidiCapturePort::OnMidiSysExChunk(const std::uint8_t* bytes, std::size_t count, bool endsMessage)
{
    // Chunks gather in the assembler, and only the one that completes a message goes further.
    // While the port is closing, the first test keeps the chunk out of the assembler.
    if (m_closing || m_assembler.Add(bytes, count, endsMessage) != detail::SysExAssembler::Outcome::Complete)
        return;
    const std::vector<std::uint8_t>& message = m_assembler.Message();
    // Chunks come without a time, so the data of a long message carries 0.
    RCPtr<LMidiCaptureNotificationData> data = NewData(0);
    data->bytes.SetCount(static_cast<std::uint32_t>(message.size()));
    std::memcpy(data->bytes.GetData(), message.data(), message.size());
    m_owner->Deliver(data);
}

// ---- LMidiRenderPort

RCPtr<LMidiRenderPort> LMidiRenderPort::New(const String& name, LMidiComm* owner)
{
    if (name.IsEmpty() || !owner)
        return nullptr;
    return RCPtr<LMidiRenderPort>(new LMidiRenderPort(name, *owner));
}

LMidiRenderPort::LMidiRenderPort(const String& name, LMidiComm& owner) : m_name(name), m_owner(&owner)
{
    // The event is set whenever no long send is pending; SendLong resets it and sets it again on
    // each way out.
    m_completion.Set();
}

LMidiRenderPort::~LMidiRenderPort()
{
    Close();
}

Platform::MidiStatus LMidiRenderPort::OpenByName()
{
    // A send on the shared port waits until the output is replaced.
    std::lock_guard serial(m_sendMutex);
    // The old output goes before the new one is opened, so if the open fails the port has none and
    // SendMessage answers E_FAIL. OpenPort holds m_portMutex at this point, so m_sendMutex is the
    // second lock, and a long send in progress delays other opens.
    m_output.reset();
    if (!m_owner->m_service)
        return Platform::MidiStatus::NoDevice;
    return OpenDeviceByName(*m_owner->m_service, Platform::MidiDirection::Output, m_name, m_deviceName,
                            [this](std::size_t index) { return m_owner->m_service->OpenOutput(index, m_output); });
}

void LMidiRenderPort::Close()
{
    std::lock_guard serial(m_sendMutex);
    m_output.reset(); // closes
}

VXRESULT LMidiRenderPort::ReleaseInternalReferences()
{
    return m_owner->Leave(m_owner->m_renderPorts, *this);
}

// Sends one message and answers its length, or a negative result on failure. m_sendMutex is held
// throughout, so a second sender waits until a long send has ended.
VXRESULT LMidiRenderPort::SendMessage(const std::int8_t* bytes, std::uint32_t count)
{
    if (!bytes || count == 0)
        return E_INVALIDARG;
    std::lock_guard serial(m_sendMutex);
    if (!m_output)
        return E_FAIL;
    const auto status = static_cast<std::uint8_t>(bytes[0]);
    // System exclusive and data without a leading status have no length that follows from the
    // first byte, so they go out as long data with the caller's count.
    if (status < 0x80 || status == 0xF0 || status == 0xF7)
        return SendLong(bytes, count);

    // Bytes the caller did not give count as zero, as in a packed short message.
    const std::int32_t length = MidiMessageLength(status);
    std::uint8_t packed[3] = {};
    std::memcpy(packed, bytes, std::min<std::uint32_t>(count, 3));
    // The length comes from the status and not from count: 90 3C goes out as 90 3C 00 and answers
    // 3, while C0 05 7F sends two bytes and answers 2.
    return m_output->SendShort(packed, static_cast<std::size_t>(length)) == Platform::MidiStatus::Ok ? length
                                                                                                     : E_FAIL;
}

// Needs m_sendMutex held by the caller, because m_delivered and m_completion serve one send at a
// time.
VXRESULT LMidiRenderPort::SendLong(const std::int8_t* bytes, std::uint32_t count)
{
    m_delivered = false;
    // Reset ahead of the send, as the outcome may be reported before SendLong returns; a later
    // reset would wipe that signal and the wait would run into the timeout.
    m_completion.Reset();
    const Platform::MidiStatus status = m_output->SendLong(
        reinterpret_cast<const std::uint8_t*>(bytes), count, [this](Platform::MidiSendOutcome outcome) {
            m_delivered = outcome == Platform::MidiSendOutcome::Delivered;
            if (m_delivered)
            {
                m_capturedAtDelivery.store(m_owner->GetCapturedCount(), std::memory_order_relaxed);
                // The release order makes the captured count stored just before visible to a
                // reader that sees the new delivery count with acquire.
                m_deliveries.fetch_add(1, std::memory_order_release);
            }
            // Set last, so the waiting sender reads m_delivered only after it has its final value.
            m_completion.Set();
        });
    if (status != Platform::MidiStatus::Ok)
    {
        // The send was not taken on, so the event goes back to its idle state.
        m_completion.Set();
        return E_FAIL;
    }
    if (m_completion.Wait(LMidiCommInterface::GetSendTimeout()) != WAIT_OBJECT_0)
    {
        // Taken back from the device, so nothing of it lingers into the next send.
        m_output->CancelLong();
        m_completion.Set();
        return E_FAIL;
    }
    // The wait also ends when the device reports something other than delivery, so the outcome
    // still has to be tested.
    return m_delivered ? static_cast<VXRESULT>(count) : E_FAIL;
}

} // namespace VX
