#pragma once
// An in-process MIDI service: devices plugged and unplugged by name at run time, input and
// send completions delivered on the loopback's own thread.

#include "platform/Midi.h"
#include "platform/Sync.h"
#include "platform/detail/MidiDeviceChanges.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace VX::Platform::Testing
{

using MidiBytes = std::vector<std::uint8_t>;

// A device model behind an output device (the simulated controller is one).
class ILoopbackPeer
{
public:
    virtual ~ILoopbackPeer() = default;
    // Runs on the loopback's thread with each message the program sent to the device.
    virtual void OnLoopbackReceived(const MidiBytes& message) = 0;
};

class MidiLoopback final : public IMidiService, public std::enable_shared_from_this<MidiLoopback>
{
public:
    using DeviceId = std::uint32_t;

    static std::shared_ptr<MidiLoopback> Create();
    ~MidiLoopback() override;

    // Devices list in the order they were plugged.
    DeviceId PlugInput(std::string name);
    DeviceId PlugOutput(std::string name, std::shared_ptr<ILoopbackPeer> peer = nullptr);
    // Kills the device's open handles: they are no longer present, sends fail and a long
    // message in flight is reported DeviceGone. Unknown or unplugged ids are ignored.
    void Unplug(DeviceId device);
    bool IsPlugged(DeviceId device) const;

    // What the device sends towards the program, queued for the loopback's thread.
    void InjectShort(DeviceId input, MidiBytes bytes);
    // Delivered in pieces of at most chunk bytes; the last piece ends the message unless
    // endsMessage is false.
    void InjectSysEx(DeviceId input, MidiBytes bytes, std::size_t chunk = kMidiSysExChunkMax, bool endsMessage = true);

    // Messages an output device without a peer received, oldest first; emptied by the call.
    std::vector<MidiBytes> TakeReceived(DeviceId output);
    // While held, long messages sent to the device stay in flight until cancelled or unplugged.
    void SetHoldLongSends(DeviceId output, bool hold);

    // Runs work on the loopback's thread after what is queued now.
    void Post(std::function<void()> work);
    // Waits until nothing is queued or running; false when that took longer than the limit.
    bool WaitIdle(std::chrono::milliseconds limit = std::chrono::seconds(5));

    // IMidiService
    std::vector<std::string> ListDevices(MidiDirection direction) override;
    MidiStatus OpenInput(std::size_t index, IMidiInputSink& sink, std::unique_ptr<IMidiInput>& input) override;
    MidiStatus OpenOutput(std::size_t index, std::unique_ptr<IMidiOutput>& output) override;
    std::optional<std::uint64_t> GetDeviceChangeCount() const override;
    std::shared_ptr<void> WatchDeviceChanges(std::function<void()> changed) override;

    struct Device;
    struct InputState;
    struct OutputState;

private:
    MidiLoopback();
    DeviceId Plug(MidiDirection direction, std::string name, std::shared_ptr<ILoopbackPeer> peer);
    std::shared_ptr<Device> FindDevice(DeviceId id) const; // mutex held
    std::shared_ptr<Device> DeviceAt(MidiDirection direction, std::size_t index) const; // mutex held
    void Deliver(DeviceId input, const std::function<void(InputState&)>& call);
    void Run();

    mutable std::mutex m_mutex;
    // Waited on like the framework's own threads wait, so the stand-in device answers as soon
    // as a driver would hand it the message.
    SyncEvent m_queued{true};
    std::condition_variable m_idle;
    std::vector<std::shared_ptr<Device>> m_devices;
    DeviceId m_nextId = 1;
    // Plugs and unplugs, noted under the mutex once they took effect.
    detail::MidiDeviceChanges m_deviceChanges;
    std::deque<std::function<void()>> m_queue;
    bool m_running = false;
    bool m_stop = false;
    std::thread m_thread;
};

// Installs the loopback with a simulated controller plugged in as the service the program gets
// when VX_MIDI_BACKEND=loopback.
void RegisterMidiLoopbackBackend();

} // namespace VX::Platform::Testing
