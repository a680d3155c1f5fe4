#pragma once
// MIDI devices of the system: listing by direction, input delivered on a thread of the service,
// output of short and SysEx messages. Every object here may be used from any thread.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace VX::Platform
{

enum class MidiDirection
{
    Input,
    Output
};

enum class MidiStatus
{
    Ok = 0,
    NoDevice,        // the index is not (or no longer) in the device list
    DeviceGone,      // the device of an open handle was unplugged
    Busy,            // a long message is still in the device's hands
    InvalidArgument,
    Failed           // the system refused
};

const char* MidiStatusText(MidiStatus status);

// SysEx input arrives in pieces of at most this many bytes.
inline constexpr std::size_t kMidiSysExChunkMax = 256;

// Runs on a delivery thread of the service. Calls for one input never overlap, none runs while
// the input is stopped, and none starts after the input's Close has returned.
class IMidiInputSink
{
public:
    // A channel or system message of 1 to 3 bytes, status first; timeMs counts from Start.
    virtual void OnMidiShortMessage(const std::uint8_t* bytes, std::size_t count, std::uint32_t timeMs) = 0;
    // The next piece of a SysEx message (1 to kMidiSysExChunkMax bytes); endsMessage on its last.
    virtual void OnMidiSysExChunk(const std::uint8_t* bytes, std::size_t count, bool endsMessage) = 0;

protected:
    ~IMidiInputSink() = default;
};

class IMidiInput
{
public:
    // Closes.
    virtual ~IMidiInput() = default;

    virtual MidiStatus Start() = 0;
    virtual MidiStatus Stop() = 0;
    // Stops and forgets a partly received SysEx message.
    virtual MidiStatus Reset() = 0;
    // Idempotent. When it returns no sink call is running (unless Close runs inside one) and
    // none will start.
    virtual void Close() = 0;
    // False once the device was unplugged, even if a device of the same name came back.
    virtual bool IsPresent() const = 0;
};

enum class MidiSendOutcome
{
    Delivered,
    Cancelled,
    DeviceGone
};

// Reported exactly once per accepted long message, possibly before SendLong returns and on any
// thread; never after Close has returned.
using MidiSendDone = std::function<void(MidiSendOutcome)>;

class IMidiOutput
{
public:
    // Closes.
    virtual ~IMidiOutput() = default;

    // 1 to 3 bytes, status first.
    virtual MidiStatus SendShort(const std::uint8_t* bytes, std::size_t count) = 0;
    // The bytes are copied before SendLong returns. One long message at a time: Busy while the
    // previous one has not been reported. done is not called when the result is not Ok.
    virtual MidiStatus SendLong(const std::uint8_t* bytes, std::size_t count, MidiSendDone done) = 0;
    // A long message still in flight is reported Cancelled before this returns.
    virtual void CancelLong() = 0;
    // Cancels what is in flight; idempotent.
    virtual void Close() = 0;
    virtual bool IsPresent() const = 0;
};

class IMidiService
{
public:
    virtual ~IMidiService() = default;

    // Read afresh on every call, in the system's order; names may repeat.
    virtual std::vector<std::string> ListDevices(MidiDirection direction) = 0;
    // index into the list as ListDevices would read it now.
    virtual MidiStatus OpenInput(std::size_t index, IMidiInputSink& sink, std::unique_ptr<IMidiInput>& input) = 0;
    virtual MidiStatus OpenOutput(std::size_t index, std::unique_ptr<IMidiOutput>& output) = 0;
    // Moves, after the change, whenever a device came, went or changed its name: while it stays
    // the same, the lists read the same and the handles open now stay present. None when the
    // service cannot tell; a watcher then has to look every time.
    virtual std::optional<std::uint64_t> GetDeviceChangeCount() const { return std::nullopt; }
    // Calls changed, on any thread, after each move of that count, until the returned handle
    // goes (no call runs after that); changed must not call into the service. Null when the
    // service cannot tell.
    virtual std::shared_ptr<void> WatchDeviceChanges(std::function<void()> changed)
    {
        (void)changed;
        return nullptr;
    }
};

enum class MidiBackend
{
    Alsa,
    Loopback
};

// The backend the program uses for a value of VX_MIDI_BACKEND (null when unset).
MidiBackend ChooseMidiBackend(const char* environmentValue);

// The installed service; when none is, the one VX_MIDI_BACKEND selects, created once.
std::shared_ptr<IMidiService> GetMidiService();
// Tests install their own; null goes back to the environment's choice.
void SetMidiService(std::shared_ptr<IMidiService> service);
// The program registers how to make the loopback (it lives with the test backends).
void SetMidiLoopbackFactory(std::function<std::shared_ptr<IMidiService>()> factory);

// The ALSA sequencer service (one sequencer client per process); without a sequencer it lists
// no devices and opens nothing.
std::shared_ptr<IMidiService> CreateAlsaMidiService();

} // namespace VX::Platform
