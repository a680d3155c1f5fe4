#pragma once
// The MIDI port service: finds devices by name, opens them as shared ports, sends short and
// SysEx messages with bounded waits, and hands every captured message to its clients as
// "NID_MIDI_DATA_CAPTURED" on its one delivery worker. Opens and sends may come from any thread.

#include "device/MidiPortNames.h"
#include "device/detail/SysExAssembler.h"
#include "framework/containers/Array.h"
#include "framework/containers/Buffer.h"
#include "framework/containers/RCPtrArray.h"
#include "framework/containers/ReuseAllocator.h"
#include "framework/core/Locks.h"
#include "framework/core/Notification.h"
#include "framework/core/NotificationCenter.h"
#include "framework/core/NotificationDistributor.h"
#include "framework/core/Thread.h"
#include "framework/core/ThreadPool.h"
#include "platform/Midi.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace VX
{

class LMidiComm;
class LMidiCapturePort;
class LMidiRenderPort;

// Asked on the delivery worker whether a captured message may go to the client of its key.
class LIMidiFilter : public virtual LRefCountedObject
{
public:
    virtual bool Accept(const std::int8_t* bytes, std::uint32_t count) const = 0;
    // The filter table keeps copies.
    ConstRCPtr<LRefCountedObject> CreateCopy() const override = 0;
};

// The payload of "NID_MIDI_DATA_CAPTURED": one whole message. Made on the input thread and
// dropped on the delivery worker, so its pool locks.
class LMidiCaptureNotificationData : public virtual LRefCountedObject,
                                     public ReuseAllocated<LMidiCaptureNotificationData, 4, true>
{
public:
    // The port that received it; compare only, it may have closed since.
    LMidiCapturePort* source = nullptr;
    ArrayBufferM<std::int8_t, 4> bytes;
    String portName;
    // Milliseconds since the input started for a short message, 0 for SysEx.
    std::uint32_t timeStamp = 0;
    // The service's count of captured messages once this one was complete (the first is 1),
    // so a receiver can tell what arrived before a moment it noted with GetCapturedCount.
    std::uint64_t serial = 0;

private:
    friend class LMidiComm;
    friend class LMidiCapturePort;
    // The service, until it has delivered this message.
    RCPtr<LRefCountedObject> m_service;
};

class LMidiCommInterface : public LNotificationDistributor
{
public:
    struct MidiFilterEntry
    {
        std::intptr_t key = 0; // the identity of a registered client
        RCPtr<LIMidiFilter> filter;
    };

    // On the MIDI service the platform hands out.
    static RCPtr<LMidiCommInterface> New();
    static RCPtr<LMidiCommInterface> New(std::shared_ptr<Platform::IMidiService> service);

    // How long a send waits for the device to take a message (10000 ms); tests shorten it.
    static void SetSendTimeout(std::uint32_t milliseconds);
    static std::uint32_t GetSendTimeout();

    // The caller's port is released first. 0 with an open port; E_INVALIDARG when the name
    // matches several listed devices and none exactly; E_FAIL when no port could be opened.
    virtual VXRESULT OpenCapturePort(const String& name, RCPtr<LMidiCapturePort>& port) = 0;
    virtual VXRESULT OpenRenderPort(const String& name, RCPtr<LMidiRenderPort>& port) = 0;
    // The bytes sent (the message length for a short message); E_INVALIDARG for no port or no
    // bytes; E_FAIL when the device refused or did not take the message in time.
    virtual VXRESULT SendBuffer(LMidiRenderPort* port, const ConstRCPtr<LIBuffer>& buffer) = 0;
    virtual VXRESULT SendData(LMidiRenderPort* port, const Array<std::int8_t>& bytes) = 0;

    // out holds a copy of the key's filter, or null.
    virtual RCPtr<LIMidiFilter>& GetFilter(RCPtr<LIMidiFilter>& out, std::intptr_t key);
    // A null filter removes the key's entry; otherwise the entry holds a copy. Always 0.
    virtual VXRESULT SetFilter(std::intptr_t key, const LIMidiFilter* filter);
    // Delivers to the registered clients, newest first; 1 when nobody is registered.
    virtual VXRESULT DispatchCaptured(LMidiCaptureNotificationData* data);

    // A centre that is also posted every captured message; null for none.
    void SetTargetCenter(const RCPtr<LNotificationCenter>& center);
    RCPtr<LNotificationCenter> GetTargetCenter();

    // Messages captured so far, on every port.
    std::uint64_t GetCapturedCount() const { return m_captured.load(); }

    // What finding a device by name depends on: the system's devices and the ports held open
    // here. Two equal stamps mean neither changed in between; none when the service cannot tell.
    struct DeviceStamp
    {
        std::uint64_t devices = 0;
        std::uint64_t ports = 0;
        bool operator==(const DeviceStamp&) const = default;
    };
    virtual std::optional<DeviceStamp> GetDeviceStamp() { return std::nullopt; }
    // Calls changed after each change of the devices' part of the stamp, until the handle goes;
    // null when the service cannot tell. See Platform::IMidiService::WatchDeviceChanges.
    virtual std::shared_ptr<void> WatchDeviceChanges(std::function<void()> changed)
    {
        (void)changed;
        return nullptr;
    }

protected:
    LMidiCommInterface() = default;
    // Counts one more captured message and returns its serial.
    std::uint64_t CountCaptured() { return m_captured.fetch_add(1) + 1; }

private:
    Mutex m_filterMutex;
    Array<MidiFilterEntry> m_filters;
    std::atomic<std::uint32_t> m_filterCount{0}; // m_filters' count, read without the lock
    Mutex m_targetCenterMutex;
    RCPtr<LNotificationCenter> m_targetCenter;
    std::atomic<std::uint64_t> m_captured{0};
};

// An open input. Shared: it stays open exactly as long as somebody outside the service holds it.
class LMidiCapturePort : public virtual LRefCountedObject, private Platform::IMidiInputSink
{
public:
    // Null for an empty name or no service.
    static RCPtr<LMidiCapturePort> New(const String& name, LMidiComm* owner);
    ~LMidiCapturePort() override;

    const String& GetName() const { return m_name; }
    // The system name of the device the last open examined last.
    const String& GetDeviceName() const { return m_deviceName; }
    bool IsOpen() const { return m_input != nullptr; }
    // Whether the device of the open input is still there.
    bool IsPresent() const { return m_input && m_input->IsPresent(); }
    // Successful opens so far: it grows when a check reopens the port after its device went.
    std::uint32_t GetOpenCount() const { return m_opens.load(); }

    void Close();
    // Leaves the service's list when the last outside holder lets go.
    VXRESULT ReleaseInternalReferences() override;

private:
    friend class LMidiComm;
    LMidiCapturePort(const String& name, LMidiComm& owner);

    Platform::MidiStatus OpenByName();
    Platform::MidiStatus Start();
    RCPtr<LMidiCaptureNotificationData> NewData(std::uint32_t timeStamp) const;

    // Platform::IMidiInputSink: on the service's input thread.
    void OnMidiShortMessage(const std::uint8_t* bytes, std::size_t count, std::uint32_t timeMs) override;
    void OnMidiSysExChunk(const std::uint8_t* bytes, std::size_t count, bool endsMessage) override;

    const String m_name;
    String m_deviceName;
    std::unique_ptr<Platform::IMidiInput> m_input;
    RCPtr<LMidiComm> m_owner;
    std::atomic<bool> m_closing{false};
    std::atomic<std::uint32_t> m_opens{0};
    detail::SysExAssembler m_assembler; // input thread only, and Close once the input is closed
};

// An open output, shared like the capture port.
class LMidiRenderPort : public virtual LRefCountedObject
{
public:
    static RCPtr<LMidiRenderPort> New(const String& name, LMidiComm* owner);
    ~LMidiRenderPort() override;

    const String& GetName() const { return m_name; }
    const String& GetDeviceName() const { return m_deviceName; }
    bool IsOpen() const { return m_output != nullptr; }

    // See LMidiCommInterface::SendData.
    VXRESULT SendMessage(const std::int8_t* bytes, std::uint32_t count);
    VXRESULT ReleaseInternalReferences() override;
    // Long messages the device took. With the count read first, GetCapturedAtDelivery is the
    // service's captured count when the device took the last of them: what was captured by
    // then was on its way before the device had that message.
    std::uint64_t GetDeliveryCount() const { return m_deliveries.load(std::memory_order_acquire); }
    std::uint64_t GetCapturedAtDelivery() const { return m_capturedAtDelivery.load(std::memory_order_relaxed); }

private:
    friend class LMidiComm;
    LMidiRenderPort(const String& name, LMidiComm& owner);

    Platform::MidiStatus OpenByName();
    void Close();
    bool IsPresent() const { return m_output && m_output->IsPresent(); }
    VXRESULT SendLong(const std::int8_t* bytes, std::uint32_t count);

    const String m_name;
    String m_deviceName;
    std::unique_ptr<Platform::IMidiOutput> m_output;
    RCPtr<LMidiComm> m_owner;
    // Signalled while no long message is in the device's hands.
    Event m_completion{false};
    std::atomic<bool> m_delivered{false};
    std::atomic<std::uint64_t> m_capturedAtDelivery{0};
    std::atomic<std::uint64_t> m_deliveries{0};
    // One long message at a time, so a timed-out send cannot complete a later one.
    std::mutex m_sendMutex;
};

class LMidiComm : public LMidiCommInterface, public LThreadWorker
{
public:
    explicit LMidiComm(std::shared_ptr<Platform::IMidiService> service);
    ~LMidiComm() override;

    VXRESULT OpenCapturePort(const String& name, RCPtr<LMidiCapturePort>& port) override;
    VXRESULT OpenRenderPort(const String& name, RCPtr<LMidiRenderPort>& port) override;
    VXRESULT SendBuffer(LMidiRenderPort* port, const ConstRCPtr<LIBuffer>& buffer) override;
    VXRESULT SendData(LMidiRenderPort* port, const Array<std::int8_t>& bytes) override;
    std::optional<DeviceStamp> GetDeviceStamp() override;
    std::shared_ptr<void> WatchDeviceChanges(std::function<void()> changed) override;

    // The system's device names, repeated ones numbered; read afresh on every call.
    MidiNameList GetInputDeviceNames();
    MidiNameList GetOutputDeviceNames();

    // Delivery of one captured message (its parameters), on the delivery worker.
    VXRESULT DoWork(RCPtr<LRefCountedObject>& parameters) override;
    String ToString() const override;
    // Clients still registered are asked to leave once nobody else holds the service.
    VXRESULT ReleaseInternalReferences() override;

    // The number of open ports in each list (under the port mutex).
    std::uint32_t GetCapturePortCount();
    std::uint32_t GetRenderPortCount();

private:
    friend class LMidiCapturePort;
    friend class LMidiRenderPort;
    class DeliveryJob;

    MidiNameList DeviceNames(Platform::MidiDirection direction);
    // Hands a finished message to the delivery worker; from the input thread.
    void Deliver(const RCPtr<LMidiCaptureNotificationData>& data);
    template <class Port>
    VXRESULT OpenPort(Platform::MidiDirection direction, RCPtrArray<Port, 1, 0>& list, const String& name,
                      RCPtr<Port>& port);
    template <class Port>
    VXRESULT Leave(RCPtrArray<Port, 1, 0>& list, Port& port);

    std::shared_ptr<Platform::IMidiService> m_service;
    RCPtrArray<LMidiCapturePort, 1, 0> m_capturePorts;
    RCPtrArray<LMidiRenderPort, 1, 0> m_renderPorts;
    Mutex m_portMutex;
    // Ports added to or removed from the lists, or opened again; moved under the port mutex.
    std::atomic<std::uint64_t> m_portChanges{0};
    RCPtr<LThreadPool> m_pool;
    RCPtr<LThreadWorker> m_job;
    std::atomic<std::thread::id> m_deliveryThread{};
};

// Message length for a short message's status byte (the result of a short send).
std::int32_t MidiMessageLength(std::uint8_t status);
// Bytes taken from a captured short message, by the status byte's high nibble.
std::int32_t MidiCapturedLength(std::uint8_t status);

} // namespace VX
