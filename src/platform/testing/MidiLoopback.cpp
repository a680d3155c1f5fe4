/*
 * Plays MIDI devices in memory, with one worker thread that runs queued tasks in order. Injected
 * input and program output both become tasks: input goes to the sinks of the open handles, output
 * to the device's peer or, without one, into its received list. Devices refer weakly to handle
 * states, while handles keep the loopback alive. m_mutex guards devices and queue and is released
 * before a sink, peer or completion runs; a handle's callbackMutex is held while its sink or
 * completion runs.
 */
#include "platform/testing/MidiLoopback.h"

#include "platform/testing/SimulatedKestrel.h"

#include <algorithm>
#include <atomic>
#include <utility>

namespace VX::Platform::Testing
{

using Clock = std::chrono::steady_clock;

// Stays in m_devices after an unplug, so messages it already received can still be taken.
struct MidiLoopback::Device
{
    DeviceId id = 0;
    MidiDirection direction = MidiDirection::Input;
    std::string name;
    bool plugged = true;
    std::shared_ptr<ILoopbackPeer> peer;
    bool holdLongSends = false;
    std::vector<MidiBytes> received;
    std::vector<std::weak_ptr<InputState>> inputs;
    std::vector<std::weak_ptr<OutputState>> outputs;
};

// A call into a handle's client runs with callbackMutex held, so Close can wait for it.
struct MidiLoopback::InputState
{
    DeviceId device = 0;
    // Not owned: the sink has to live until Close has returned.
    IMidiInputSink* sink = nullptr;
    // Recursive so that a sink may stop or close its own input from inside a callback.
    std::recursive_mutex callbackMutex;
    std::atomic<bool> closed{false};
    std::atomic<bool> started{false};
    std::atomic<bool> gone{false};
    std::atomic<Clock::rep> startTicks{0};
};

struct MidiLoopback::OutputState
{
    DeviceId device = 0;
    std::recursive_mutex callbackMutex;
    std::mutex stateMutex;
    MidiSendDone pending; // set while a long message is in flight
    // Counts long messages from 1, which leaves 0 free for short messages and for completing
    // whatever is pending.
    std::uint64_t pendingSerial = 0;
    std::atomic<bool> closed{false};
    std::atomic<bool> gone{false};

    // Ends the long message in flight. Serial 0 matches whichever is pending, as cancel and unplug
    // need; another value must still be current. Example: message 1 is cancelled and message 2
    // sent before the worker reaches 1; Complete(1) then meets pendingSerial 2 and returns,
    // leaving message 2 pending. The callback runs on the calling thread, so Cancelled and
    // DeviceGone can arrive off the loopback's thread.
    void Complete(std::uint64_t serial, MidiSendOutcome outcome)
    {
        std::lock_guard callback(callbackMutex);
        MidiSendDone done;
        {
            std::lock_guard lock(stateMutex);
            if (!pending || (serial != 0 && serial != pendingSerial))
                return;
            // Taken out before done runs, and stateMutex is free by then, so done may send the
            // next long message without getting Busy.
            done = std::move(pending);
            pending = nullptr;
        }
        done(outcome);
    }
};

namespace
{

bool Alive(const std::atomic<bool>& closed, const std::atomic<bool>& gone) { return !closed && !gone; }

class LoopInput final : public IMidiInput
{
public:
    LoopInput(std::shared_ptr<MidiLoopback> loopback, std::shared_ptr<MidiLoopback::InputState> state)
        : m_loopback(std::move(loopback)), m_state(std::move(state))
    {
    }
    ~LoopInput() override { Close(); }

    MidiStatus Start() override
    {
        if (m_state->closed)
            return MidiStatus::InvalidArgument;
        if (m_state->gone)
            return MidiStatus::DeviceGone;
        // Set before started, so the first delivery after a stop already counts from this Start.
        m_state->startTicks = Clock::now().time_since_epoch().count();
        m_state->started = true;
        return MidiStatus::Ok;
    }
    MidiStatus Stop() override
    {
        // Order matters: Deliver tests the flag after taking callbackMutex, so it either sees the
        // stop or is waited for here. After this returns no new sink call begins until the next
        // Start.
        m_state->started = false;
        std::lock_guard wait(m_state->callbackMutex);
        return MidiStatus::Ok;
    }
    MidiStatus Reset() override { return Stop(); }
    void Close() override
    {
        m_state->closed = true;
        std::lock_guard wait(m_state->callbackMutex);
    }
    bool IsPresent() const override { return Alive(m_state->closed, m_state->gone); }

private:
    std::shared_ptr<MidiLoopback> m_loopback;
    std::shared_ptr<MidiLoopback::InputState> m_state;
};

using Transmit = std::function<void(const std::shared_ptr<MidiLoopback::OutputState>&, MidiBytes, std::uint64_t)>;

class LoopOutput final : public IMidiOutput
{
public:
    LoopOutput(std::shared_ptr<MidiLoopback> loopback, std::shared_ptr<MidiLoopback::OutputState> state,
               Transmit transmit)
        : m_loopback(std::move(loopback)), m_state(std::move(state)), m_transmit(std::move(transmit))
    {
    }
    ~LoopOutput() override { Close(); }

    MidiStatus SendShort(const std::uint8_t* bytes, std::size_t count) override
    {
        if (!bytes || count == 0 || count > 3 || m_state->closed)
            return MidiStatus::InvalidArgument;
        if (m_state->gone)
            return MidiStatus::DeviceGone;
        // The bytes are copied, so the caller's buffer may go at once. Ok means queued: a message
        // whose handle closes or whose device is unplugged before its turn is dropped.
        m_transmit(m_state, MidiBytes(bytes, bytes + count), 0);
        return MidiStatus::Ok;
    }
    MidiStatus SendLong(const std::uint8_t* bytes, std::size_t count, MidiSendDone done) override
    {
        if (!bytes || count == 0 || m_state->closed)
            return MidiStatus::InvalidArgument;
        if (m_state->gone)
            return MidiStatus::DeviceGone;
        std::uint64_t serial;
        {
            std::lock_guard lock(m_state->stateMutex);
            if (m_state->pending)
                return MidiStatus::Busy;
            // A set pending is what marks a message in flight, so a missing done is replaced by
            // one that does nothing.
            m_state->pending = done ? std::move(done) : [](MidiSendOutcome) {};
            serial = ++m_state->pendingSerial;
        }
        m_transmit(m_state, MidiBytes(bytes, bytes + count), serial);
        return MidiStatus::Ok;
    }
    void CancelLong() override { m_state->Complete(0, MidiSendOutcome::Cancelled); }
    void Close() override
    {
        // Set first, so messages still queued are dropped and new sends refused; a long message
        // still in flight is then reported Cancelled.
        m_state->closed = true;
        CancelLong();
        std::lock_guard wait(m_state->callbackMutex);
    }
    bool IsPresent() const override { return Alive(m_state->closed, m_state->gone); }

private:
    std::shared_ptr<MidiLoopback> m_loopback;
    std::shared_ptr<MidiLoopback::OutputState> m_state;
    Transmit m_transmit;
};

} // namespace

std::shared_ptr<MidiLoopback> MidiLoopback::Create()
{
    std::shared_ptr<MidiLoopback> loopback(new MidiLoopback());
    // The thread gets a bare pointer, as a shared one would keep the loopback alive for as long as
    // the thread runs. The destructor joins it before the members go.
    loopback->m_thread = std::thread([raw = loopback.get()] { raw->Run(); });
    return loopback;
}

MidiLoopback::MidiLoopback() = default;

// Tasks not yet begun are discarded; a running one is finished first. The last reference must not
// be dropped on the loopback's own thread, which cannot join itself.
MidiLoopback::~MidiLoopback()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_queued.Set();
    if (m_thread.joinable())
        m_thread.join();
}

void MidiLoopback::Run()
{
    for (;;)
    {
        std::function<void()> work;
        {
            std::lock_guard lock(m_mutex);
            if (m_stop)
                break;
            if (!m_queue.empty())
            {
                work = std::move(m_queue.front());
                m_queue.pop_front();
                // Set under the lock that pops the task, so WaitIdle cannot find the queue empty
                // and nothing running in between.
                m_running = true;
            }
        }
        if (!work)
        {
            m_queued.Wait(kWaitForever);
            continue;
        }
        work();
        // Whatever the task captured is released before the loopback counts as idle, and without
        // m_mutex held, as a destructor may call back in.
        work = nullptr;
        std::lock_guard lock(m_mutex);
        m_running = false;
        if (m_queue.empty())
            m_idle.notify_all();
    }
    std::lock_guard lock(m_mutex);
    m_queue.clear();
    m_idle.notify_all();
}

void MidiLoopback::Post(std::function<void()> work)
{
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(work));
    }
    m_queued.Set();
}

bool MidiLoopback::WaitIdle(std::chrono::milliseconds limit)
{
    // The calling task itself keeps m_running set, so waiting here could not see the loopback
    // idle.
    if (std::this_thread::get_id() == m_thread.get_id())
        return false;
    std::unique_lock lock(m_mutex);
    return m_idle.wait_for(lock, limit, [this] { return m_stop || (m_queue.empty() && !m_running); });
}

MidiLoopback::DeviceId MidiLoopback::Plug(MidiDirection direction, std::string name,
                                          std::shared_ptr<ILoopbackPeer> peer)
{
    auto device = std::make_shared<Device>();
    device->direction = direction;
    device->name = std::move(name);
    device->peer = std::move(peer);
    std::lock_guard lock(m_mutex);
    device->id = m_nextId++;
    m_devices.push_back(device);
    m_deviceChanges.Note();
    return device->id;
}

MidiLoopback::DeviceId MidiLoopback::PlugInput(std::string name)
{
    return Plug(MidiDirection::Input, std::move(name), nullptr);
}

MidiLoopback::DeviceId MidiLoopback::PlugOutput(std::string name, std::shared_ptr<ILoopbackPeer> peer)
{
    return Plug(MidiDirection::Output, std::move(name), std::move(peer));
}

void MidiLoopback::Unplug(DeviceId id)
{
    std::vector<std::shared_ptr<OutputState>> outputs;
    std::shared_ptr<ILoopbackPeer> peer;
    {
        std::lock_guard lock(m_mutex);
        const std::shared_ptr<Device> device = FindDevice(id);
        if (!device || !device->plugged)
            return;
        device->plugged = false;
        peer = std::move(device->peer); // released outside the lock
        for (const auto& held : device->inputs)
            if (const auto input = held.lock())
                input->gone = true;
        for (const auto& held : device->outputs)
            if (auto output = held.lock())
            {
                output->gone = true;
                outputs.push_back(std::move(output));
            }
        m_deviceChanges.Note();
    }
    // Done after m_mutex is released, since a completion may call the loopback, which would lock
    // it again.
    for (const auto& output : outputs)
        output->Complete(0, MidiSendOutcome::DeviceGone);
}

bool MidiLoopback::IsPlugged(DeviceId id) const
{
    std::lock_guard lock(m_mutex);
    const auto device = FindDevice(id);
    return device && device->plugged;
}

std::shared_ptr<MidiLoopback::Device> MidiLoopback::FindDevice(DeviceId id) const
{
    // Finds unplugged devices too; callers that need a live one test plugged themselves.
    for (const auto& device : m_devices)
        if (device->id == id)
            return device;
    return nullptr;
}

// Counts plugged devices of one direction, in the order ListDevices shows them. The decrement runs
// for matching devices alone: with inputs A (unplugged), B and C, index 1 passes B, drops to 0 and
// picks C. An unplug between listing and opening can shift the index.
std::shared_ptr<MidiLoopback::Device> MidiLoopback::DeviceAt(MidiDirection direction, std::size_t index) const
{
    for (const auto& device : m_devices)
        if (device->plugged && device->direction == direction && index-- == 0)
            return device;
    return nullptr;
}

// Collects strong references under m_mutex and calls without it, so a sink may use the loopback.
// The flags are tested under callbackMutex because an input may have been stopped, closed or
// unplugged since it was collected.
void MidiLoopback::Deliver(DeviceId id, const std::function<void(InputState&)>& call)
{
    std::vector<std::shared_ptr<InputState>> inputs;
    {
        std::lock_guard lock(m_mutex);
        const auto device = FindDevice(id);
        if (!device || !device->plugged)
            return;
        std::erase_if(device->inputs, [](const std::weak_ptr<InputState>& held) { return held.expired(); });
        for (const auto& held : device->inputs)
            if (auto input = held.lock())
                inputs.push_back(std::move(input));
    }
    for (const auto& input : inputs)
    {
        std::lock_guard callback(input->callbackMutex);
        if (input->started && Alive(input->closed, input->gone))
            call(*input);
    }
}

void MidiLoopback::InjectShort(DeviceId input, MidiBytes bytes)
{
    Post([this, input, bytes = std::move(bytes)] {
        Deliver(input, [&](InputState& state) {
            // Measured at delivery, not at injection: a message delivered 1.5 s after Start
            // carries 1500.
            const auto elapsed = Clock::duration(Clock::now().time_since_epoch().count() - state.startTicks.load());
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
            state.sink->OnMidiShortMessage(bytes.data(), bytes.size(), static_cast<std::uint32_t>(ms));
        });
    });
}

void MidiLoopback::InjectSysEx(DeviceId input, MidiBytes bytes, std::size_t chunk, bool endsMessage)
{
    // Zero becomes 1, as the loop advances by chunk and would otherwise not end.
    chunk = std::clamp<std::size_t>(chunk, 1, kMidiSysExChunkMax);
    // One task per piece, so other work can fall between the pieces as it would on a wire.
    for (std::size_t offset = 0; offset < bytes.size(); offset += chunk)
    {
        // With 10 bytes and a chunk of 4 the pieces start at 0, 4 and 8 and hold 4, 4 and 2 bytes;
        // the final one alone can end the message. Empty input posts no task, so the sink hears
        // nothing.
        const std::size_t end = std::min(bytes.size(), offset + chunk);
        const bool last = end == bytes.size() && endsMessage;
        Post([this, input, last, piece = MidiBytes(bytes.begin() + offset, bytes.begin() + end)] {
            Deliver(input, [&](InputState& state) { state.sink->OnMidiSysExChunk(piece.data(), piece.size(), last); });
        });
    }
}

std::vector<MidiBytes> MidiLoopback::TakeReceived(DeviceId output)
{
    std::lock_guard lock(m_mutex);
    const auto device = FindDevice(output);
    return device ? std::exchange(device->received, {}) : std::vector<MidiBytes>{};
}

void MidiLoopback::SetHoldLongSends(DeviceId output, bool hold)
{
    std::lock_guard lock(m_mutex);
    if (const auto device = FindDevice(output))
        device->holdLongSends = hold;
}

std::vector<std::string> MidiLoopback::ListDevices(MidiDirection direction)
{
    std::vector<std::string> names;
    std::lock_guard lock(m_mutex);
    for (const auto& device : m_devices)
        if (device->plugged && device->direction == direction)
            names.push_back(device->name);
    return names;
}

std::optional<std::uint64_t> MidiLoopback::GetDeviceChangeCount() const
{
    return m_deviceChanges.Count();
}

std::shared_ptr<void> MidiLoopback::WatchDeviceChanges(std::function<void()> changed)
{
    return m_deviceChanges.Watch(std::move(changed));
}

MidiStatus MidiLoopback::OpenInput(std::size_t index, IMidiInputSink& sink, std::unique_ptr<IMidiInput>& input)
{
    input.reset();
    auto state = std::make_shared<InputState>();
    state->sink = &sink;
    {
        std::lock_guard lock(m_mutex);
        const auto device = DeviceAt(MidiDirection::Input, index);
        if (!device)
            return MidiStatus::NoDevice;
        state->device = device->id;
        // Held weakly: the handle owns the state, and Deliver clears out expired entries.
        device->inputs.push_back(state);
    }
    input = std::make_unique<LoopInput>(shared_from_this(), std::move(state));
    return MidiStatus::Ok;
}

MidiStatus MidiLoopback::OpenOutput(std::size_t index, std::unique_ptr<IMidiOutput>& output)
{
    output.reset();
    auto state = std::make_shared<OutputState>();
    {
        std::lock_guard lock(m_mutex);
        const auto device = DeviceAt(MidiDirection::Output, index);
        if (!device)
            return MidiStatus::NoDevice;
        state->device = device->id;
        std::erase_if(device->outputs, [](const std::weak_ptr<OutputState>& held) { return held.expired(); });
        device->outputs.push_back(state);
    }
    // serial 0 marks a short message: nothing to complete.
    auto transmit = [this](const std::shared_ptr<OutputState>& state, MidiBytes message, std::uint64_t serial) {
        Post([this, state, message = std::move(message), serial] {
            OutputState& out = *state;
            std::shared_ptr<ILoopbackPeer> peer;
            bool hold = false;
            {
                std::lock_guard lock(m_mutex);
                const auto device = FindDevice(out.device);
                if (!device || !device->plugged || out.closed)
                    return;
                peer = device->peer;
                // Read when the message arrives: clearing the hold later does not complete a
                // message already held.
                hold = device->holdLongSends;
                if (!peer)
                    device->received.push_back(message);
            }
            // Called without m_mutex, so the peer can inject an answer from here. A long message
            // is reported delivered after the peer has seen it.
            if (peer)
                peer->OnLoopbackReceived(message);
            if (serial != 0 && !hold)
                out.Complete(serial, MidiSendOutcome::Delivered);
        });
    };
    output = std::make_unique<LoopOutput>(shared_from_this(), std::move(state), std::move(transmit));
    return MidiStatus::Ok;
}

void RegisterMidiLoopbackBackend()
{
    SetMidiLoopbackFactory([]() -> std::shared_ptr<IMidiService> {
        // Each request builds a separate loopback with its own controller, plugged in before the
        // service is handed out.
        auto loopback = MidiLoopback::Create();
        SimulatedKestrel::Create(loopback)->Plug();
        return loopback;
    });
}

} // namespace VX::Platform::Testing
