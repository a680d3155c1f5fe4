/*
 * Connects the preset editor to its MIDI controller and exchanges whole programs with it. A read
 * sends a request and sleeps; the answer arrives on the port service's delivery worker, which
 * writes it into the engine's parameters and wakes the reader. Requests that timed out stay on a
 * list of owed answers, guarded by the reply lock, so that a late reply is not mistaken for the
 * current one. A poller thread runs the status checker, whose notifications make the manager drop
 * and reopen its ports; program exchange pauses that polling. Initialize comes first, and
 * ReleaseInternalReferences takes down what it set up.
 */
#include "device/MidiManager.h"

#include "device/ApplicationEngine.h"
#include "device/ProgramLayout.h"
#include "device/detail/ProgramSysEx.h"
#include "framework/core/DebugStream.h"
#include "framework/core/Exception.h"
#include "framework/core/NotificationCenter.h"

#include <algorithm>
#include <chrono>
#include <string>

namespace VX
{

namespace
{
// Shared by all managers and loaded at the point of use, so a new value counts from the next wait
// or pass on.
std::atomic<std::uint32_t> g_pollIntervalMs{500};
std::atomic<std::uint32_t> g_replyTimeoutMs{1000};
std::atomic<std::uint32_t> g_settleMs{200};
// The most timed-out requests remembered at once; a ninth pushes out the oldest.
constexpr std::size_t kOwedMax = 8;

constexpr std::uint8_t kSysExStart = 0xF0;
constexpr std::uint8_t kSysExEnd = 0xF7;
// Both results are negative, so callers that test for less than zero see them as failures.
constexpr std::int32_t kNotConnected = -1;
constexpr std::int32_t kNoReply = -3;

// Where the manager's failed-result messages say they come from.
constexpr const char* kThrowSource = "Engine\\PresetEditorCommon\\MidiManager";

// The range of a seven-bit MIDI data byte: 0 and 127 pass, -1 and 128 do not. Callers test this
// before they narrow the number to one byte.
bool IsProgramNumber(std::int32_t program)
{
    return program >= 0 && program <= 0x7F;
}
} // namespace

// Pauses polling for the life of a scope and resumes it, on every way out, when it was active.
class LMidiManager::PollPause
{
public:
    // Pausing returns 0 only to the caller that turned polling off, so pauses nest. A program read
    // holds one and SendSysEx makes another: the inner one gets 1 and leaves polling off until the
    // read ends.
    explicit PollPause(LMidiManager& manager) : m_manager(manager), m_wasActive(manager.PauseStatusChecker() == 0) {}
    ~PollPause()
    {
        if (m_wasActive && !m_manager.IsPolling())
            (void)m_manager.ResumeStatusChecker();
    }
    PollPause(const PollPause&) = delete;
    PollPause& operator=(const PollPause&) = delete;

private:
    LMidiManager& m_manager;
    const bool m_wasActive;
};

// Registered with the port service for the manager's whole life, older than any read's handler
// and so served after it. The manager is held by a plain pointer, cleared before it goes.
class LMidiManager::LateReplyWatch : public LNotificationClient
{
public:
    explicit LateReplyWatch(LMidiManager& manager) : m_manager(&manager) {}

    // Taking the mutex waits out a notification that is being forwarded, so once this returns the
    // watch no longer reaches the manager.
    void Detach()
    {
        std::lock_guard lock(m_mutex);
        m_manager = nullptr;
    }

    VXRESULT OnNotification(const RCPtr<LNotificationDistributor>& sender,
                            const RCPtr<LNotification>& notification) override
    {
        // Held for the whole forwarded call, not just for reading the pointer; Detach relies on
        // that.
        std::lock_guard lock(m_mutex);
        return m_manager ? m_manager->OnMidiDataCaptured(sender, notification) : S_OK;
    }

private:
    std::mutex m_mutex;
    LMidiManager* m_manager;
};

void LMidiManager::SetTimings(const Timings& timings)
{
    g_pollIntervalMs = timings.pollIntervalMs;
    g_replyTimeoutMs = timings.replyTimeoutMs;
    g_settleMs = timings.settleMs;
}

LMidiManager::Timings LMidiManager::GetTimings()
{
    return Timings{g_pollIntervalMs.load(), g_replyTimeoutMs.load(), g_settleMs.load()};
}

RCPtr<LMidiManager> LMidiManager::New()
{
    // Initialize makes counted pointers to the manager, so it runs after construction, when one
    // already holds the object.
    RCPtr<LMidiManager> manager(new LMidiManager);
    manager->Initialize();
    return manager;
}

LMidiManager::LMidiManager() = default;

LMidiManager::~LMidiManager() = default;

// The device names, in the order ConnectToDevice tries them; the status checker watches the same
// list.
const StringArray& LMidiManager::GetModelNames()
{
    static const StringArray names{String(L"Kestrel II")};
    return names;
}

void LMidiManager::Initialize()
{
    {
        std::lock_guard lock(m_handlerLock);
        m_handlers = RCPtr<LNotificationHandler<LMidiManager>>(new LNotificationHandler<LMidiManager>(*this));
    }
    m_comm = LMidiCommInterface::New();
    // Without a port service the checker and the poller stay null, which is why later methods test
    // for them.
    if (!m_comm)
        return;
    m_lateReplyWatch = RCPtr<LateReplyWatch>(new LateReplyWatch(*this));
    (void)m_lateReplyWatch->RegisterNotification(m_comm, NID_MIDI_DATA_CAPTURED);
    const RCPtr<LPresetEditorAppEngine> engine = GetApplicationEngine();
    // The count must be that of a whole program, or WriteProgramReplyLocked takes no reply.
    SetParamModule({engine ? engine->GetRootModuleFirstParamID() : 0, ProgramLayout::ParamCount});

    m_checker = LMidiDeviceStatusChecker::New(m_comm);
    m_checker->AddInputDevices(GetModelNames());
    m_checker->AddOutputDevices(GetModelNames());

    m_pollTrigger = RCPtr<LEvent>::New();
    m_poller = RCPtr<LEventGatedThreader>(
        new LEventGatedThreader(m_pollTrigger, RCPtr<LThreadWorker>(this), nullptr, 0));
    // The poller's hold on the manager must not keep the manager alive.
    AdjustInternalCount(+1);
    // Points into the poller, so it has to be cleared when the poller goes.
    m_pollInterval = &m_poller->mInterval;
    // The callback holds the trigger and not the manager, so a change reported late touches
    // nothing that has gone.
    m_deviceWatch = m_comm->WatchDeviceChanges([trigger = m_pollTrigger] { (void)trigger->Set(); });
    m_hearsDeviceChanges = m_deviceWatch != nullptr;
    // Polling starts off and waits for ResumeStatusChecker; the pause inside ConnectToDevice below
    // finds it off and leaves it so.
    m_pollingActive = false;

    {
        std::lock_guard lock(m_handlerLock);
        // The output too: a controller's ports may appear one after the other, and the input's
        // change, handled before its output came, would leave the controller unconnected.
        for (const wchar_t* name :
             {NID_MIDI_INPUT_DEVICE_CONNECTION_STATUS_CHANGED, NID_MIDI_OUTPUT_DEVICE_CONNECTION_STATUS_CHANGED})
            (void)m_handlers->AddNotificationHandler(&LMidiManager::OnInputDeviceStatusChanged, 0,
                                                     LNotificationCenterManager::GetDefaultCenter(), name);
    }
    (void)ConnectToDevice();
}

// Undoes Initialize. The watch is cut off from the manager before it is unregistered, so a message
// already on its way finds no manager. The members are moved out first, so a repeated call does
// not take the internal count down twice.
VXRESULT LMidiManager::ReleaseInternalReferences()
{
    if (const RCPtr<LateReplyWatch> watch = std::move(m_lateReplyWatch))
    {
        watch->Detach();
        (void)watch->UnregisterAll();
    }
    UnregisterAll();
    m_deviceWatch = nullptr;
    if (RCPtr<LEventGatedThreader> poller = std::move(m_poller))
    {
        // Takes back the +1 from Initialize before the poller gives up its own hold, so the two
        // stay in balance.
        AdjustInternalCount(-1);
        // Stops the thread; its hold on the manager goes with it.
        poller = nullptr;
        m_pollInterval = nullptr;
    }
    return LRefCountedObject::ReleaseInternalReferences();
}

// ---- notifications

VXRESULT LMidiManager::OnNotification(const RCPtr<LNotificationDistributor>& sender,
                                      const RCPtr<LNotification>& notification)
{
    // Handlers run under this lock, and the one for captured data then takes the reply lock. The
    // order is therefore handler lock first, reply lock second; taking them the other way round
    // could deadlock.
    std::lock_guard lock(m_handlerLock);
    return m_handlers ? m_handlers->InvokeHandler(sender, notification) : S_OK;
}

VXRESULT LMidiManager::OnRegistrationReleased(const RCPtr<LNotificationDistributor>& sender,
                                              NotificationID identifier)
{
    {
        std::lock_guard lock(m_handlerLock);
        if (m_handlers)
            m_handlers->OnRegistrationReleased(sender.Get(), identifier);
    }
    return UnregisterNotification(sender, identifier);
}

VXRESULT LMidiManager::AddReplyHandler()
{
    std::lock_guard lock(m_handlerLock);
    if (!m_handlers || !m_comm)
        return E_FAIL;
    // The same method that LateReplyWatch forwards to, so during a read one message can come in
    // twice. WriteProgramReply tells the second copy by its serial.
    return m_handlers->AddNotificationHandler(&LMidiManager::OnMidiDataCaptured, 0, m_comm, NID_MIDI_DATA_CAPTURED);
}

VXRESULT LMidiManager::RemoveReplyHandler()
{
    std::lock_guard lock(m_handlerLock);
    if (!m_handlers)
        return E_FAIL;
    // A missing entry is a failure too.
    return m_handlers->RemoveNotificationHandler(m_comm, NID_MIDI_DATA_CAPTURED) == S_OK ? S_OK : E_FAIL;
}

// Turns a failed registration into an error that names the calling method, so a read does not go
// on without its handler.
void LMidiManager::RegisterReplyHandler(const char* method, int line)
{
    const VXRESULT result = AddReplyHandler();
    if (result < 0)
        ThrowIfFailed(result, std::string("VX::LMidiManager::") + method, kThrowSource, line);
}

void LMidiManager::UnregisterReplyHandler(const char* method, int line)
{
    const VXRESULT result = RemoveReplyHandler();
    if (result < 0)
        ThrowIfFailed(result, std::string("VX::LMidiManager::") + method, kThrowSource, line);
}

// Reacts alike to a device that came and one that went, in either direction. Disconnecting first
// matters: ConnectToDevice returns at once while both ports are held, and would keep ports whose
// device has gone.
VXRESULT LMidiManager::OnInputDeviceStatusChanged(const RCPtr<LNotificationDistributor>&,
                                                  const RCPtr<LNotification>& notification)
{
    if (!notification || !notification->GetPayloadAs<LMidiDeviceConnectionStatusChangedNotification>())
        return S_OK;
    (void)DisconnectDevice();
    (void)ConnectToDevice();
    return 1;
}

VXRESULT LMidiManager::OnMidiDataCaptured(const RCPtr<LNotificationDistributor>& sender,
                                          const RCPtr<LNotification>& notification)
{
    // Messages count only from the manager's own port service.
    if (!m_comm || sender.Get() != static_cast<LNotificationDistributor*>(m_comm.Get()) || !notification)
        return S_OK;
    const RCPtr<LMidiCaptureNotificationData> data = notification->GetPayloadAs<LMidiCaptureNotificationData>();
    if (!data)
        return S_OK;
    // The bytes are stored signed; seen as unsigned, a status byte such as 0xF0 compares as 240
    // and not as -16.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(data->bytes.GetDataConst());
    return WriteProgramReply(bytes, data->bytes.GetCount(), data->serial) ? 1 : S_OK;
}

bool LMidiManager::WriteProgramReply(const std::uint8_t* bytes, std::uint32_t count, std::uint64_t serial)
{
    // Comes first because the locked part reads the program number at a fixed offset without
    // testing the length again.
    if (!detail::IsProgramReply(bytes, count))
        return false;
    {
        std::unique_lock lock(m_replyLock);
        // Stops the second delivery of one message. If serial 12 came through the read's handler,
        // the watch's copy fails on 12 <= 12.
        if (serial != 0 && serial <= m_lastReplySerial)
            return false;
        // Stored even when the reply is then put down, or its second copy could settle another
        // owed request.
        m_lastReplySerial = serial;
        if (!WriteProgramReplyLocked(bytes, serial))
            return false;
    }
    // The waiter wakes to a free lock.
    m_replyWritten.Set();
    return true;
}

// Decides what a reply is worth, with the reply lock held by the caller. The order counts: replies
// outside a read go first, then those older than the request, then those that may pay a debt, and
// last those with the wrong number. What is left is written to the engine.
bool LMidiManager::WriteProgramReplyLocked(const std::uint8_t* bytes, std::uint64_t serial)
{
    const std::uint8_t number = bytes[detail::kProgramReplyNumberOffset];
    if (m_replyState == ReplyState::Closed || m_replyState == ReplyState::Written)
    {
        // The late answer to a read that timed out, when it comes between reads.
        (void)SettleOwedReplyLocked(number);
        DropReplyLocked(number, "no read was waiting for it");
        return false;
    }
    // Not counted as a put-down reply; the read just runs into its time-out.
    if (m_module.count != ProgramLayout::ParamCount)
        return false;
    // Come before the device had the request: a copy of an earlier answer, or a late one.
    const bool requestTaken = m_read.port && m_read.port->GetDeliveryCount() != m_read.deliveriesBeforeRequest;
    // With 4 deliveries before the request and 5 now, the device has taken it. If 20 messages were
    // captured by then, a reply with serial 20 was already on its way and is put down, while
    // serial 21 may be the answer.
    if (m_replyState == ReplyState::Settling || !requestTaken || serial <= m_read.port->GetCapturedAtDelivery())
    {
        (void)SettleOwedReplyLocked(number);
        DropReplyLocked(number, "it came before the request");
        return false;
    }
    // Applies even if the number is the one asked for. After a read of program 5 timed out and 5
    // is asked for again, the first reply for 5 pays the old debt and the second one is written.
    if (SettleOwedReplyLocked(number))
    {
        DropReplyLocked(number, "it may answer an earlier request that timed out");
        return false;
    }
    // The number can be held against a reply only if the device is known to answer with the number
    // it was asked for.
    if (m_checkProgram && m_deviceEchoes && number != m_read.program)
    {
        DropReplyLocked(number, "it answers another program since a time-out");
        return false;
    }
    const RCPtr<LPresetEditorAppEngine> engine = GetApplicationEngine();
    if (!engine)
        return false;
    // Decoded into the same values every read: the array and its elements are made once.
    detail::DecodeProgramReplyInto(bytes, m_decoded);
    const LRootModuleEngine::PostBatch batch;
    ParamValue record;
    for (std::uint32_t i = 0; i < m_decoded.GetCount(); ++i)
    {
        // Parameters have consecutive ids: with a first id of 100, the value at index 3 goes to id
        // 103.
        record.descriptor.id = m_module.firstId + static_cast<std::int32_t>(i);
        (void)engine->SetParamValue(record, m_decoded.GetAtConst(i));
    }
    // Learns whether the device echoes the requested number, but only from an exchange with no
    // debts and no dropped replies. Otherwise this reply might belong to another request and teach
    // the wrong thing.
    if (!m_read.owedAtRequest && !m_read.droppedAfterRequest)
    {
        m_checkProgram = false;
        m_deviceEchoes = number == m_read.program;
    }
    m_owed.clear(); // anything still owed would have come ahead of this answer
    m_replyState = ReplyState::Written;
    return true;
}

// Returns true when the reply counts as the answer to a request that timed out. Answers are taken
// to come in the order of the requests, so a match also clears the older debts: with 3, 7 and 9
// owed, a reply for 7 leaves just 9.
bool LMidiManager::SettleOwedReplyLocked(std::uint8_t number)
{
    if (m_owed.empty())
        return false;
    // Without the number to go by, the oldest debt is taken as paid.
    auto paid = m_owed.begin();
    if (m_deviceEchoes)
    {
        paid = std::find(m_owed.begin(), m_owed.end(), number);
        if (paid == m_owed.end())
            return false;
    }
    m_owed.erase(m_owed.begin(), paid + 1);
    // This reply may in truth have been the answer to the current request. The read remembers
    // that, and adds no debt of its own if it times out.
    if (m_replyState == ReplyState::Waiting && (number == m_read.program || !m_deviceEchoes))
        m_read.settledOwnNumber = true;
    return true;
}

// Records a reply that was not used, with the reply lock held. The growing count is what
// SettleLocked and WaitForPutDownReplies wait on.
void LMidiManager::DropReplyLocked(std::uint8_t number, const char* why)
{
    if (m_replyState == ReplyState::Waiting)
        m_read.droppedAfterRequest = true;
    ++m_dropped;
    m_replyDropped.notify_all();
    WriteDebugLine("MIDI manager: a reply for program " + std::to_string(number) + " was not taken for program " +
                   std::to_string(m_read.program) + ": " + why);
}

// For when the device has gone, and the pending answers with it. With no late reply left to
// expect, the program number need not be checked either. The caller holds the reply lock.
void LMidiManager::ForgetOwedLocked()
{
    if (!m_owed.empty())
        WriteDebugLine("MIDI manager: the controller went away; " + std::to_string(m_owed.size()) +
                       " timed-out request(s) can no longer be answered");
    m_owed.clear();
    m_checkProgram = false;
}

std::uint64_t LMidiManager::GetPutDownReplyCount() const
{
    std::lock_guard lock(m_replyLock);
    return m_dropped;
}

// Pass a count read with GetPutDownReplyCount before the action under test. With 2 it returns true
// at the third dropped reply, at once if that has already come, and false on time-out.
bool LMidiManager::WaitForPutDownReplies(std::uint64_t count, std::uint32_t timeoutMs)
{
    std::unique_lock lock(m_replyLock);
    return m_replyDropped.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_dropped > count; });
}

// Waits until no reply has been dropped for the settle time, but no longer than the reply time-out
// in all. With 200 and 1000 ms, drops at 150 and 300 ms move the end to 350 and then 500 ms; a
// steady stream ends it at 1000 ms. Waiting releases the lock, which lets the delivery worker put
// replies down meanwhile.
void LMidiManager::SettleLocked(std::unique_lock<std::mutex>& lock)
{
    using Clock = std::chrono::steady_clock;
    const auto bound = Clock::now() + std::chrono::milliseconds(g_replyTimeoutMs.load());
    const auto quiet = std::chrono::milliseconds(g_settleMs.load());
    for (;;)
    {
        const std::uint64_t seen = m_dropped;
        const auto until = std::min(Clock::now() + quiet, bound);
        if (!m_replyDropped.wait_until(lock, until, [&] { return m_dropped != seen; }) || Clock::now() >= bound)
            return;
    }
}

// ---- program exchange

VXRESULT LMidiManager::GetPresetFromMidiDevice(std::int32_t program)
{
    // A program number out of range gives the same result as a missing port.
    if (!m_input || !m_output || !IsProgramNumber(program))
        return kNotConnected;
    PollPause pause(*this);
    // Done before the reply lock is taken, which keeps the lock order, and before the request goes
    // out.
    RegisterReplyHandler("GetPresetFromMidiDevice", 462);
    {
        std::unique_lock lock(m_replyLock);
        // Starts the record of this read afresh; its counted pointer keeps the output alive until
        // the read is closed.
        m_read = PendingRead{static_cast<std::uint8_t>(program), m_output};
        // Without this, a signal left from an earlier read would end the wait at once.
        m_replyWritten.Reset();
        // A check reopened the input since it was taken: the controller was gone meanwhile.
        if (const std::uint32_t opens = m_input->GetOpenCount(); opens != m_inputOpens)
        {
            m_inputOpens = opens;
            ForgetOwedLocked();
        }
        // A late answer may still be on its way: let it come and go before asking again.
        if (!m_owed.empty())
        {
            m_replyState = ReplyState::Settling;
            SettleLocked(lock);
        }
        // Noted after settling and right before the send, so that a higher count later shows the
        // device took a message since.
        m_read.deliveriesBeforeRequest = m_output->GetDeliveryCount();
        m_read.owedAtRequest = !m_owed.empty();
        m_replyState = ReplyState::Waiting;
    }
    // Sent without the reply lock, which the delivery worker needs to write an answer that may
    // come before the send returns.
    const bool sent = SendSysEx(detail::BuildProgramRequest(static_cast<std::uint8_t>(program)), m_output.Get()) >= 0;
    // Only a written reply sets the event; the state below is what counts.
    if (sent)
        (void)m_replyWritten.Wait(g_replyTimeoutMs.load());
    VXRESULT outcome;
    {
        // The state decides, not the result of the wait: a reply written just after the time-out
        // but before this lock still makes the read a success.
        std::lock_guard lock(m_replyLock);
        // A reply written even though the send reported failure is still a whole program.
        outcome = m_replyState == ReplyState::Written ? S_OK : (sent ? kNoReply : kNotConnected);
        // The device may still answer a request it was sent, unless a reply that could be
        // that answer was already put down.
        if (outcome != S_OK && !m_read.settledOwnNumber)
        {
            // Full at eight: the oldest debt gives way to the new one.
            if (m_owed.size() == kOwedMax)
                m_owed.erase(m_owed.begin());
            m_owed.push_back(m_read.program);
        }
        // From here on replies are checked for their number, until a clean exchange or the loss of
        // the device ends it.
        if (outcome != S_OK)
            m_checkProgram = true;
        m_read.port = nullptr;
        // A reply that comes after this is treated as late and can settle the debt just recorded.
        m_replyState = ReplyState::Closed;
    }
    UnregisterReplyHandler("GetPresetFromMidiDevice", 501);
    return outcome;
}

VXRESULT LMidiManager::SendPresetToDevice(std::int32_t program)
{
    if (!m_output || !m_comm || !IsProgramNumber(program))
        return kNotConnected;
    const RCPtr<LPresetEditorAppEngine> engine = GetApplicationEngine();
    if (!engine)
        return E_FAIL;
    // A copy, so the reply lock is not held while the engine is read and the dump is sent.
    const ParamModule module = GetParamModule();
    Array<ParamValue> values;
    (void)engine->GetParamValues(ParamRange{module.firstId, module.count}, values, -1);
    Array<std::int8_t> message;
    VX_RETURN_IF_FAILED(detail::EncodeProgramDump(static_cast<std::uint8_t>(program), values, message));
    return SendSysEx(message, m_output.Get());
}

// Adds whichever of the two SysEx frame bytes is missing. A lone 0x10 becomes F0 10 F7, F0 10
// gains just the F7, and a message framed at both ends goes out unchanged.
VXRESULT LMidiManager::SendSysEx(const Array<std::int8_t>& message, LMidiRenderPort* port)
{
    if (!port || !m_comm)
        return kNotConnected;
    const std::uint32_t count = message.GetCount();
    if (count == 0)
        return E_INVALIDARG;
    const auto first = static_cast<std::uint8_t>(message.GetAtConst(0));
    const auto last = static_cast<std::uint8_t>(message.GetAtConst(count - 1));
    // A single frame byte has no content to send.
    if (count == 1 && (first == kSysExStart || first == kSysExEnd))
        return E_FAIL;
    Array<std::int8_t> framed;
    if (first != kSysExStart || count == 1)
        framed.Add(static_cast<std::int8_t>(kSysExStart));
    framed.Append(message);
    if (last != kSysExEnd || count == 1)
        framed.Add(static_cast<std::int8_t>(kSysExEnd));

    PollPause pause(*this);
    return m_comm->SendData(port, framed);
}

VXRESULT LMidiManager::SendDeviceInquiry(LMidiRenderPort* port)
{
    if (!port)
        return E_FAIL;
    // Framed already, so SendSysEx passes it on as it stands.
    return SendSysEx(detail::SignedBytes({kSysExStart, 0x7E, 0x7F, 0x06, 0x01, kSysExEnd}), port);
}

// Sends the bytes as given, with no framing. The check tests the watched outputs first and may
// post a status change on the way.
VXRESULT LMidiManager::SendMidiMessage(const Array<std::int8_t>& message)
{
    if (!m_checker || m_checker->CheckOutputDevices() != 1 || !m_comm)
        return kNotConnected;
    return m_comm->SendData(m_output.Get(), message);
}

bool LMidiManager::IsDeviceFirmwareVersionUseable()
{
    if (!IsDeviceConnected())
        return false;
    RegisterReplyHandler("IsDeviceFirmwareVersionUseable", 714);
    m_inquiryReply.Reset();
    bool answered = false;
    if (SendDeviceInquiry(m_output.Get()) >= 0)
        answered = m_inquiryReply.Wait(g_replyTimeoutMs.load()) == WAIT_OBJECT_0;
    UnregisterReplyHandler("IsDeviceFirmwareVersionUseable", 745);
    return answered;
}

VXRESULT LMidiManager::RequestNonPresetParameterFromDevice(const Array<std::int8_t>&)
{
    if (!IsDeviceConnected())
        return E_FAIL;
    PollPause pause(*this);
    RegisterReplyHandler("RequestNonPresetParameterFromDevice", 647);
    m_parameterReply.Reset();
    UnregisterReplyHandler("RequestNonPresetParameterFromDevice", 679);
    return S_OK;
}

// ---- connection

VXRESULT LMidiManager::IsDeviceAvailable(const String&)
{
    return IsDeviceConnected() ? S_OK : kNotConnected;
}

bool LMidiManager::IsDeviceConnected()
{
    return m_input && m_output;
}

// Opens what is missing: a port already held is kept, so a later call tries just the other
// direction. Returns 1 when both were already open, S_OK when this call completed the pair, and
// E_FAIL otherwise, in which case a single opened port stays held.
VXRESULT LMidiManager::ConnectToDevice()
{
    if (IsDeviceConnected())
        return 1;
    if (!m_comm)
        return E_FAIL;
    PollPause pause(*this);
    const StringArray& names = GetModelNames();
    for (std::uint32_t i = 0; !m_input && i < names.GetCount(); ++i)
        if (m_comm->OpenCapturePort(names.GetAtConst(i), m_input) >= 0 && m_input)
        {
            m_inputName = names.GetAtConst(i);
            std::lock_guard lock(m_replyLock);
            // Later reads compare with this count to notice that the input was reopened in
            // between.
            m_inputOpens = m_input->GetOpenCount();
        }
    for (std::uint32_t i = 0; !m_output && i < names.GetCount(); ++i)
        if (m_comm->OpenRenderPort(names.GetAtConst(i), m_output) >= 0 && m_output)
            m_outputName = names.GetAtConst(i);
    return IsDeviceConnected() ? S_OK : E_FAIL;
}

VXRESULT LMidiManager::DisconnectDevice()
{
    PollPause pause(*this);
    // Debts are dropped only if the device is really gone. If it is still there, its late answers
    // can arrive after a reconnect and must be recognised.
    if (m_input && !m_input->IsPresent())
    {
        std::lock_guard lock(m_replyLock);
        ForgetOwedLocked();
    }
    m_input = nullptr;
    m_output = nullptr;
    return S_OK;
}

String LMidiManager::GetInputPortName()
{
    // The stored name outlives a disconnect, so it is given out only while both ports are held.
    return IsDeviceConnected() ? m_inputName : String();
}

String LMidiManager::GetOutputPortName()
{
    return IsDeviceConnected() ? m_outputName : String();
}

RCPtr<LMidiCommInterface> LMidiManager::GetMidiComm()
{
    return m_comm;
}

void LMidiManager::SetParamModule(const ParamModule& module)
{
    // The delivery worker reads the module under this lock while it writes a reply.
    std::lock_guard lock(m_replyLock);
    m_module = module;
}

LMidiManager::ParamModule LMidiManager::GetParamModule() const
{
    std::lock_guard lock(m_replyLock);
    return m_module;
}

// ---- status polling

VXRESULT LMidiManager::DoWork(RCPtr<LRefCountedObject>&)
{
    // Held for the whole pass, so that PauseStatusChecker can wait for its end.
    std::lock_guard lock(m_passLock);
    if (m_pollingActive && m_checker)
    {
        const bool inputsFound = m_checker->CheckInputDevices() == 1;
        // Checked separately from the inputs, so a missing input does not keep output changes from
        // being posted.
        const bool outputsFound = m_checker->CheckOutputDevices() == 1;
        // A device change wakes the poller; a controller missing or not opening (another
        // program may hold it) is looked for every interval meanwhile.
        *m_pollInterval = m_hearsDeviceChanges && inputsFound && outputsFound ? INFINITE : g_pollIntervalMs.load();
        ++m_checkingPasses;
        m_passDone.notify_all();
    }
    return S_OK;
}

// Passes made while polling is off do not count. With a count of 3 this waits for the fourth
// checking pass.
bool LMidiManager::WaitForCheckingPasses(std::uint32_t count, std::uint32_t timeoutMs)
{
    std::unique_lock lock(m_passLock);
    return m_passDone.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                               [&] { return m_checkingPasses.load() > count; });
}

// Returns 0 when this call turned polling on, 1 when it was on already, and an error without a
// poller.
std::int32_t LMidiManager::ResumeStatusChecker()
{
    if (m_pollingActive)
        return 1;
    if (!m_poller)
        return E_FAIL;
    {
        std::lock_guard lock(m_passLock);
        m_pollingActive = true;
    }
    // The pass this asks for sets the interval that follows it.
    m_poller->mInterval = m_hearsDeviceChanges ? INFINITE : g_pollIntervalMs.load();
    // Asks for a pass right away; with an infinite interval nothing else would start one until a
    // device changes.
    m_pollTrigger->Set();
    return 0;
}

// Returns 0 when this call turned polling off and 1 when it was off already; PollPause resumes
// only after a 0. On return no checking pass is running.
std::int32_t LMidiManager::PauseStatusChecker()
{
    if (!m_pollingActive)
        return 1;
    if (m_pollInterval)
        *m_pollInterval = INFINITE;
    // Waits out a pass that is checking; later passes see polling inactive and check nothing.
    std::lock_guard lock(m_passLock);
    m_pollingActive = false;
    // That pass may have set an interval of its own.
    if (m_pollInterval)
        *m_pollInterval = INFINITE;
    return 0;
}

} // namespace VX
