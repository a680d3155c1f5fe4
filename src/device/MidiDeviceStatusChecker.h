#pragma once
// Watches MIDI devices by name and posts a connection-status notification to the application's
// default centre when one comes or goes. Checks may run on any thread; they are serialised.

#include "device/MidiComm.h"
#include "framework/containers/Array.h"
#include "framework/core/String.h"
#include "framework/core/StringArray.h"

#include <cstdint>
#include <mutex>
#include <optional>

namespace VX
{

// The payload of "NID_MIDI_INPUT_DEVICE_CONNECTION_STATUS_CHANGED" and its output twin.
class LMidiDeviceConnectionStatusChangedNotification : public virtual LRefCountedObject
{
public:
    LMidiDeviceConnectionStatusChangedNotification(const String& deviceName, std::int32_t disconnected)
        : deviceName(deviceName), disconnected(disconnected)
    {
    }

    const String deviceName;
    // 1 when the device went away, 0 when it appeared.
    const std::int32_t disconnected;
};

class LMidiDeviceStatusChecker : public virtual LRefCountedObject
{
public:
    struct DeviceInfo
    {
        String name;
        bool connected = false; // as found by the last check
    };

    static RCPtr<LMidiDeviceStatusChecker> New(const RCPtr<LMidiCommInterface>& comm);

    // Each name is tested now and watched from then on; nothing is posted for this first test.
    void AddInputDevices(const StringArray& names);
    void AddOutputDevices(const StringArray& names);
    // 1 when every watched device of the direction is present, else 0; posts what changed. While
    // every one was found present and the port service says nothing changed since, that answer
    // stands without opening anything.
    std::int32_t CheckInputDevices();
    std::int32_t CheckOutputDevices();

    Array<DeviceInfo> GetInputDevices() const;
    Array<DeviceInfo> GetOutputDevices() const;

private:
    explicit LMidiDeviceStatusChecker(const RCPtr<LMidiCommInterface>& comm) : m_comm(comm) {}

    // Anything that keeps the port from opening counts as absent.
    bool IsPresent(bool input, const String& name);
    void Add(bool input, const StringArray& names);
    std::int32_t Check(bool input);

    RCPtr<LMidiCommInterface> m_comm;
    mutable std::mutex m_mutex;
    Array<DeviceInfo> m_inputs;
    Array<DeviceInfo> m_outputs;
    // Taken before the last check of the direction that found every device present.
    std::optional<LMidiCommInterface::DeviceStamp> m_inputsFound;
    std::optional<LMidiCommInterface::DeviceStamp> m_outputsFound;
};

} // namespace VX
