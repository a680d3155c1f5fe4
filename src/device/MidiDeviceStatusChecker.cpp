/*
 * Decides whether a MIDI device is there by opening its port through the port service, and
 * remembers the last answer for each watched name. Adding a name records its first state silently;
 * a check tests the direction's names again, posts a notification for each state that changed and
 * returns whether all are present. One mutex guards both lists and stays held while ports are
 * opened and changes are posted.
 */
#include "device/MidiDeviceStatusChecker.h"

#include "framework/core/NotificationCenter.h"

namespace VX
{

RCPtr<LMidiDeviceStatusChecker> LMidiDeviceStatusChecker::New(const RCPtr<LMidiCommInterface>& comm)
{
    return RCPtr<LMidiDeviceStatusChecker>(new LMidiDeviceStatusChecker(comm));
}

bool LMidiDeviceStatusChecker::IsPresent(bool input, const String& name)
{
    if (!m_comm)
        return false;
    // The port goes at the end of the test: a device nobody else holds is closed again.
    if (input)
    {
        RCPtr<LMidiCapturePort> port;
        return m_comm->OpenCapturePort(name, port) >= 0 && port;
    }
    RCPtr<LMidiRenderPort> port;
    return m_comm->OpenRenderPort(name, port) >= 0 && port;
}

void LMidiDeviceStatusChecker::Add(bool input, const StringArray& names)
{
    std::lock_guard lock(m_mutex);
    Array<DeviceInfo>& devices = input ? m_inputs : m_outputs;
    for (std::uint32_t i = 0; i < names.GetCount(); ++i)
    {
        const String& name = names.GetAtConst(i);
        devices.Add(DeviceInfo{name, IsPresent(input, name)});
    }
}

void LMidiDeviceStatusChecker::AddInputDevices(const StringArray& names)
{
    Add(true, names);
}

void LMidiDeviceStatusChecker::AddOutputDevices(const StringArray& names)
{
    Add(false, names);
}

std::int32_t LMidiDeviceStatusChecker::Check(bool input)
{
    std::lock_guard lock(m_mutex);
    Array<DeviceInfo>& devices = input ? m_inputs : m_outputs;
    std::optional<LMidiCommInterface::DeviceStamp>& found = input ? m_inputsFound : m_outputsFound;
    // Read before the tests, so that a change while they run makes the next check look again.
    const std::optional<LMidiCommInterface::DeviceStamp> stamp =
        m_comm ? m_comm->GetDeviceStamp() : std::nullopt;
    // Without a stamp the tests run each time: two empty stamps would compare equal, yet prove
    // nothing.
    if (stamp && found == stamp)
        return 1;
    const wchar_t* name =
        input ? NID_MIDI_INPUT_DEVICE_CONNECTION_STATUS_CHANGED : NID_MIDI_OUTPUT_DEVICE_CONNECTION_STATUS_CHANGED;
    // An empty list keeps this 1, so a direction with no watched devices counts as complete.
    std::int32_t result = 1;
    for (std::uint32_t i = 0; i < devices.GetCount(); ++i)
    {
        DeviceInfo& device = devices.GetAt(i);
        const bool present = IsPresent(input, device.name);
        if (present != device.connected)
        {
            // Stored along with the post, so a device that stays away is reported once, not at
            // each check.
            device.connected = present;
            const RCPtr<LMidiDeviceConnectionStatusChangedNotification> payload(
                new LMidiDeviceConnectionStatusChangedNotification(device.name, present ? 0 : 1));
            (void)LNotificationCenterManager::GetDefaultCenter()->PostNew(name, payload);
        }
        // The loop goes on after an absent device, since the ones behind it may have changes to
        // post too.
        if (!device.connected)
            result = 0;
    }
    // An absent device is looked for every time: one that is listed may open later.
    found = result == 1 ? stamp : std::nullopt;
    return result;
}

std::int32_t LMidiDeviceStatusChecker::CheckInputDevices()
{
    return Check(true);
}

std::int32_t LMidiDeviceStatusChecker::CheckOutputDevices()
{
    return Check(false);
}

Array<LMidiDeviceStatusChecker::DeviceInfo> LMidiDeviceStatusChecker::GetInputDevices() const
{
    std::lock_guard lock(m_mutex);
    return m_inputs;
}

Array<LMidiDeviceStatusChecker::DeviceInfo> LMidiDeviceStatusChecker::GetOutputDevices() const
{
    std::lock_guard lock(m_mutex);
    return m_outputs;
}

} // namespace VX
