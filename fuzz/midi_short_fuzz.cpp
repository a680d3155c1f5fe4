// Short MIDI messages as a device or a caller might hand them over, of any length: a captured
// message is cut or padded to the length its status byte gives, and a sent one goes out with
// the length of its status byte, both read only within the bytes given.

#include "device/MidiComm.h"
#include "platform/testing/MidiLoopback.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace
{
using namespace VX;
using Platform::Testing::MidiBytes;
using Platform::Testing::MidiLoopback;

class Collector : public LNotificationClient
{
public:
    VXRESULT OnNotification(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>& notification) override
    {
        const auto data = notification->GetPayloadAs<LMidiCaptureNotificationData>();
        std::lock_guard lock(m_mutex);
        if (data)
            m_taken.emplace_back(reinterpret_cast<const std::uint8_t*>(data->bytes.GetDataConst()),
                                 reinterpret_cast<const std::uint8_t*>(data->bytes.GetDataConst()) + data->bytes.GetCount());
        m_changed.notify_all();
        return S_OK;
    }
    std::vector<MidiBytes> Take(std::size_t count)
    {
        std::unique_lock lock(m_mutex);
        if (!m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_taken.size() >= count; }))
            std::abort(); // a message got lost
        return std::exchange(m_taken, {});
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<MidiBytes> m_taken;
};

struct Wiring
{
    std::shared_ptr<MidiLoopback> loopback = MidiLoopback::Create();
    MidiLoopback::DeviceId input = loopback->PlugInput("Fuzz");
    MidiLoopback::DeviceId output = loopback->PlugOutput("Fuzz");
    RCPtr<LMidiCommInterface> comm = LMidiCommInterface::New(loopback);
    RCPtr<LMidiCapturePort> capture;
    RCPtr<LMidiRenderPort> render;
    RCPtr<Collector> collector = RCPtr<Collector>::New();

    Wiring()
    {
        if (comm->OpenCapturePort(String(L"Fuzz"), capture) != S_OK ||
            comm->OpenRenderPort(String(L"Fuzz"), render) != S_OK ||
            !collector->RegisterNotification(comm, NID_MIDI_DATA_CAPTURED))
            std::abort();
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Wiring* const wiring = new Wiring; // kept for every run
    // Pieces: a length byte (low three bits), then that many bytes of message.
    std::vector<MidiBytes> messages;
    for (std::size_t at = 0; at < size;)
    {
        const std::size_t wanted = data[at++] & 7;
        const std::size_t length = std::min(wanted, size - at);
        messages.emplace_back(data + at, data + at + length);
        at += length;
    }

    std::size_t captured = 0;
    for (const MidiBytes& message : messages)
    {
        wiring->loopback->InjectShort(wiring->input, message);
        captured += !message.empty();
    }
    if (!wiring->loopback->WaitIdle(std::chrono::seconds(10)))
        std::abort();
    const std::vector<MidiBytes> taken = wiring->collector->Take(captured);
    std::size_t next = 0;
    for (const MidiBytes& message : messages)
    {
        if (message.empty())
            continue;
        MidiBytes expected(static_cast<std::size_t>(MidiCapturedLength(message[0])), 0);
        std::memcpy(expected.data(), message.data(), std::min(expected.size(), message.size()));
        if (next >= taken.size() || taken[next++] != expected)
            std::abort();
    }
    if (next != taken.size())
        std::abort();

    // Sent: only messages with a short status, the rest would go out as SysEx.
    std::vector<MidiBytes> sent;
    for (const MidiBytes& message : messages)
    {
        if (message.empty() || message[0] < 0x80 || message[0] == 0xF0 || message[0] == 0xF7)
            continue;
        Array<std::int8_t> bytes;
        for (std::uint8_t byte : message)
            bytes.Add(static_cast<std::int8_t>(byte));
        const std::int32_t length = MidiMessageLength(message[0]);
        if (wiring->comm->SendData(wiring->render.Get(), bytes) != length)
            std::abort();
        MidiBytes expected(static_cast<std::size_t>(length), 0);
        std::memcpy(expected.data(), message.data(), std::min(expected.size(), message.size()));
        sent.push_back(std::move(expected));
    }
    if (!wiring->loopback->WaitIdle(std::chrono::seconds(10)) || wiring->loopback->TakeReceived(wiring->output) != sent)
        std::abort();
    return 0;
}
