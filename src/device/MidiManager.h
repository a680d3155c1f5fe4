#pragma once
// The link to the Kestrel II: finds its MIDI ports by model name, keeps them open, polls for the
// device coming and going, and moves whole programs between the device and the application's
// engine as SysEx. Every operation is called on the UI thread (one caller at a time); the reply
// handler runs on the port service's delivery worker, the polling passes on the poller thread.

#include "device/MidiComm.h"
#include "device/MidiDeviceStatusChecker.h"
#include "framework/containers/Array.h"
#include "framework/core/Locks.h"
#include "framework/core/NotificationDistributor.h"
#include "framework/core/NotificationHandler.h"
#include "framework/core/String.h"
#include "framework/core/StringArray.h"
#include "framework/core/Thread.h"
#include "framework/core/Variant.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

namespace VX
{

class LMidiManager : public LNotificationClient, public LNotificationDistributor, public LThreadWorker
{
public:
    struct ParamModule
    {
        std::int32_t firstId = 0;
        std::int32_t count = 0;
    };

    // The waits of the manager; tests shorten them. Sends wait as the port service says.
    struct Timings
    {
        std::uint32_t pollIntervalMs = 500;
        std::uint32_t replyTimeoutMs = 1000;
        // After a time-out, how long the input must stay free of program replies before the
        // next request goes out; the whole wait is bounded by the reply time-out.
        std::uint32_t settleMs = 200;
    };
    static void SetTimings(const Timings& timings);
    static Timings GetTimings();

    // Initialised and, when the device is there, connected; polling is not running yet.
    static RCPtr<LMidiManager> New();
    ~LMidiManager() override;

    // The names the device's ports are found by.
    static const StringArray& GetModelNames();

    // ---- program exchange (0 the working program, 1-4 the memory slots; 0-127 accepted)
    // The bytes sent (173); -1 without an output port or for a program number outside 0-127;
    // E_NOTIMPL for an array value, E_FAIL for any other value that is not the layout's bytes.
    virtual VXRESULT SendPresetToDevice(std::int32_t program);
    // 0 with all values written; -1 not connected or not sent; -3 no reply in time, nothing
    // written. Only a reply captured after the device took the request is its answer. After a
    // read that timed out, a reply it cannot tell from that read's late answer is not taken
    // either: it fails the read rather than report another request's program as this one's.
    // A timed-out read is forgotten once its late answer was put down, or once the controller
    // went away (nothing it owed can come any more).
    // Throws the failed-result exception when the reply handler cannot be added or removed.
    virtual VXRESULT GetPresetFromMidiDevice(std::int32_t program);
    // Program replies put down rather than taken; WaitForPutDownReplies waits until more than
    // count were, false when the time ran out.
    std::uint64_t GetPutDownReplyCount() const;
    bool WaitForPutDownReplies(std::uint64_t count, std::uint32_t timeoutMs);

    // ---- connection
    // 0 when connected, else -1; the name is not looked at.
    virtual VXRESULT IsDeviceAvailable(const String& deviceName);
    virtual bool IsDeviceConnected();
    // 1 when both ports were held already, 0 when both are now, else E_FAIL (a port that opened
    // is kept).
    virtual VXRESULT ConnectToDevice();
    virtual VXRESULT DisconnectDevice();
    virtual String GetInputPortName();
    virtual String GetOutputPortName();
    RCPtr<LMidiRenderPort> GetOutputPort() const { return m_output; }

    // ---- other messages
    // Frames the message as SysEx and sends it: the bytes sent, -1 without port or service,
    // E_INVALIDARG for no bytes, E_FAIL for a lone F0 or F7 or a refused send.
    VXRESULT SendSysEx(const Array<std::int8_t>& message, LMidiRenderPort* port);
    virtual VXRESULT SendDeviceInquiry(LMidiRenderPort* port);
    // Sent as given once every watched output device is present, else -1.
    virtual VXRESULT SendMidiMessage(const Array<std::int8_t>& message);
    virtual bool IsDeviceFirmwareVersionUseable();
    virtual VXRESULT RequestNonPresetParameterFromDevice(const Array<std::int8_t>& request);

    virtual void Initialize();
    virtual RCPtr<LMidiCommInterface> GetMidiComm();
    virtual void SetParamModule(const ParamModule& module);
    ParamModule GetParamModule() const;

    // ---- status polling
    // 1 when polling already was in the requested state, else 0. When pause returns, no
    // pass is checking devices and none will until polling resumes. Resuming runs a pass at once.
    std::int32_t ResumeStatusChecker();
    std::int32_t PauseStatusChecker();
    bool IsPolling() const { return m_pollingActive.load(); }
    RCPtr<LMidiDeviceStatusChecker> GetStatusChecker() const { return m_checker; }
    // Passes that checked the devices.
    std::uint32_t GetCheckingPassCount() const { return m_checkingPasses.load(); }
    // Waits until more than count passes have checked the devices; false when the time ran out.
    bool WaitForCheckingPasses(std::uint32_t count, std::uint32_t timeoutMs);

    // One polling pass, on the poller thread.
    VXRESULT DoWork(RCPtr<LRefCountedObject>& parameters) override;

    VXRESULT OnNotification(const RCPtr<LNotificationDistributor>& sender,
                            const RCPtr<LNotification>& notification) override;
    VXRESULT OnRegistrationReleased(const RCPtr<LNotificationDistributor>& sender,
                                    NotificationID identifier) override;
    // Leaves every registration and stops the poller, which holds the manager.
    VXRESULT ReleaseInternalReferences() override;

protected:
    LMidiManager();

    // The reply handler's registration with the port service.
    virtual VXRESULT AddReplyHandler();
    virtual VXRESULT RemoveReplyHandler();

private:
    class PollPause;
    class LateReplyWatch;
    enum class ReplyState
    {
        Closed,
        Settling, // after a time-out, before the request: every reply is put down
        Waiting,
        Written
    };

    void RegisterReplyHandler(const char* method, int line);
    void UnregisterReplyHandler(const char* method, int line);
    VXRESULT OnMidiDataCaptured(const RCPtr<LNotificationDistributor>& sender,
                                const RCPtr<LNotification>& notification);
    // A watched port of either direction came or went: the ports are opened anew.
    VXRESULT OnInputDeviceStatusChanged(const RCPtr<LNotificationDistributor>& sender,
                                        const RCPtr<LNotification>& notification);
    // Writes a program reply into the engine; false when the bytes are not one, or not the
    // answer to the read under way.
    bool WriteProgramReply(const std::uint8_t* bytes, std::uint32_t count, std::uint64_t serial);
    // Under the reply lock, with bytes known to be a program reply.
    bool WriteProgramReplyLocked(const std::uint8_t* bytes, std::uint64_t serial);
    // Under the reply lock: true when the reply is taken for the late answer to a timed-out
    // request, which it then settles.
    bool SettleOwedReplyLocked(std::uint8_t number);
    void DropReplyLocked(std::uint8_t number, const char* why);
    // Waits, under the reply lock, until no reply has come for the settle period.
    void SettleLocked(std::unique_lock<std::mutex>& lock);
    // Under the reply lock: no answer to an earlier request can come any more.
    void ForgetOwedLocked();

    // Guards the handler table: the delivery worker dispatches while the UI thread changes it.
    std::recursive_mutex m_handlerLock;
    RCPtr<LNotificationHandler<LMidiManager>> m_handlers;
    RCPtr<LMidiCommInterface> m_comm;

    // The hand-over between the reply handler and the waiting caller: the handler writes the
    // whole program under the lock, so a read either wrote all values or none, then signals.
    mutable std::mutex m_replyLock;
    Array<Variant> m_decoded; // a reply's values, under the reply lock
    Event m_replyWritten{false};
    ReplyState m_replyState = ReplyState::Closed;
    ParamModule m_module; // under the reply lock
    // The read under way, under the reply lock.
    struct PendingRead
    {
        std::uint8_t program = 0;
        RCPtr<LMidiRenderPort> port;
        std::uint64_t deliveriesBeforeRequest = 0;
        bool owedAtRequest = false;
        bool droppedAfterRequest = false;
        // A reply that may have been this read's own answer was taken for an earlier one's.
        bool settledOwnNumber = false;
    } m_read;
    // What a time-out leaves behind, under the reply lock. The device answers in order, so an
    // answer still owed comes ahead of the answer to any later request.
    std::vector<std::uint8_t> m_owed; // program numbers of timed-out requests, oldest first
    bool m_checkProgram = false;      // from a time-out until a read succeeds cleanly
    bool m_deviceEchoes = true;       // whether replies carry the requested number, seen on clean reads
    std::uint64_t m_dropped = 0;
    std::condition_variable m_replyDropped;
    // The serial of the last captured program reply looked at: the read's handler and the
    // watch both hear each reply, and only the first acts on it.
    std::uint64_t m_lastReplySerial = 0;
    // The input's open count when it was taken: a check that reopened it found the device gone.
    std::uint32_t m_inputOpens = 0;
    // Hears replies between reads too, so a late answer that comes then still settles its debt.
    RCPtr<LateReplyWatch> m_lateReplyWatch;
    Event m_parameterReply{false};
    Event m_inquiryReply{false};

    RCPtr<LMidiRenderPort> m_output;
    RCPtr<LMidiCapturePort> m_input;
    String m_inputName;
    String m_outputName;
    RCPtr<LMidiDeviceStatusChecker> m_checker;

    RCPtr<LEvent> m_pollTrigger;
    RCPtr<LEventGatedThreader> m_poller;
    // While the port service tells of device changes, each one triggers a pass and the poller
    // sleeps in between; without it the poller wakes every poll interval.
    std::shared_ptr<void> m_deviceWatch;
    bool m_hearsDeviceChanges = false;
    // The poller's interval, which each pass sets for the wait after it.
    std::atomic<std::uint32_t>* m_pollInterval = nullptr;
    // A pass checks under the pass lock, so pausing waits for a running pass to end.
    std::mutex m_passLock;
    std::condition_variable m_passDone;
    std::atomic<bool> m_pollingActive{false};
    std::atomic<std::uint32_t> m_checkingPasses{0};

};

} // namespace VX
