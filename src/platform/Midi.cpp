/*
 * Keeps one MIDI service for the whole process in a slot guarded by a mutex. GetMidiService
 * prefers the installed service, else makes one by the environment's choice and keeps it. A
 * loopback factory therefore has to be registered before that service is made; later it has no
 * effect.
 */
#include "platform/Midi.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <strings.h>

namespace VX::Platform
{

namespace
{
struct ServiceSlot
{
    std::mutex mutex;
    std::shared_ptr<IMidiService> installed;
    std::shared_ptr<IMidiService> fromEnvironment;
    std::function<std::shared_ptr<IMidiService>()> loopbackFactory;
};

ServiceSlot& Slot()
{
    static ServiceSlot slot;
    return slot;
}
} // namespace

const char* MidiStatusText(MidiStatus status)
{
    switch (status)
    {
    case MidiStatus::Ok: return "ok";
    case MidiStatus::NoDevice: return "no such device";
    case MidiStatus::DeviceGone: return "device gone";
    case MidiStatus::Busy: return "busy";
    case MidiStatus::InvalidArgument: return "invalid argument";
    case MidiStatus::Failed: return "failed";
    }
    return "unknown";
}

MidiBackend ChooseMidiBackend(const char* environmentValue)
{
    // The null test comes first because strcasecmp needs a real string; letter case is ignored,
    // and other values select ALSA.
    if (environmentValue && strcasecmp(environmentValue, "loopback") == 0)
        return MidiBackend::Loopback;
    return MidiBackend::Alsa;
}

std::shared_ptr<IMidiService> GetMidiService()
{
    ServiceSlot& slot = Slot();
    std::lock_guard lock(slot.mutex);
    if (slot.installed)
        return slot.installed;
    if (!slot.fromEnvironment)
    {
        if (ChooseMidiBackend(std::getenv("VX_MIDI_BACKEND")) == MidiBackend::Loopback)
        {
            // Runs with the slot's mutex held, so a factory calling back into GetMidiService or
            // the setters would lock it twice.
            if (slot.loopbackFactory)
                slot.fromEnvironment = slot.loopbackFactory();
            else
                std::fprintf(stderr, "VX_MIDI_BACKEND=loopback, but this program has no loopback; using ALSA\n");
        }
        // Also reached when the factory returned null.
        if (!slot.fromEnvironment)
            slot.fromEnvironment = CreateAlsaMidiService();
    }
    return slot.fromEnvironment;
}

void SetMidiService(std::shared_ptr<IMidiService> service)
{
    ServiceSlot& slot = Slot();
    std::lock_guard lock(slot.mutex);
    // The environment's service stays in its own field, so installing null brings back the same
    // object.
    slot.installed = std::move(service);
}

void SetMidiLoopbackFactory(std::function<std::shared_ptr<IMidiService>()> factory)
{
    ServiceSlot& slot = Slot();
    std::lock_guard lock(slot.mutex);
    slot.loopbackFactory = std::move(factory);
}

} // namespace VX::Platform
