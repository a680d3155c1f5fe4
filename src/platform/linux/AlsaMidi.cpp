/*
 * Offers MIDI input and output through the ALSA sequencer, as a client that makes one local port
 * per opened device and subscribes it to that device's port. One reader thread sleeps in poll,
 * drains the sequencer under the sequencer mutex into a list of copied messages, and calls the
 * sinks after letting that mutex go, so a sink may send or close from inside its callback. Sends
 * run on the caller's thread and share the same handle and codec. The input and output handles
 * keep the service alive, and closing a handle deletes its local port. System announcements arrive
 * at a port of their own, mark links as gone and count device changes. The reader starts after
 * construction, and the destructor joins it before the handle is closed.
 */
#include "platform/linux/AlsaMidi.h"

#include "platform/detail/MidiDeviceChanges.h"
#include "platform/linux/OnDemandLibrary.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <poll.h>
#include <set>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>

namespace VX::Platform
{

// Keeps one name per port in the order given, so a position in the names is also a position in the
// ports. The first port of a client gets the client's name alone, later ones add the port name:
// client 20 "Keys" with ports "A" and "B" gives "Keys" and "Keys B". Clients are told apart by
// number, so two clients of the same name both get the bare name.
std::vector<std::string> AlsaDeviceNames(const std::vector<AlsaPortEntry>& ports)
{
    std::vector<std::string> names;
    names.reserve(ports.size());
    std::set<int> seenClients;
    for (const AlsaPortEntry& entry : ports)
    {
        if (seenClients.insert(entry.client).second)
            names.push_back(entry.clientName);
        else
            names.push_back(entry.clientName + " " + entry.portName);
    }
    return names;
}

namespace
{

using Clock = std::chrono::steady_clock;

// The list is expanded twice, once to declare the table's members and once to look them up, so a
// function added here gets both its member and its check.
#define VX_ALSA_FUNCTIONS(X)                                                                                           \
    X(snd_seq_open)                                                                                                    \
    X(snd_seq_close)                                                                                                   \
    X(snd_seq_client_id)                                                                                               \
    X(snd_seq_set_client_name)                                                                                         \
    X(snd_seq_create_simple_port)                                                                                      \
    X(snd_seq_delete_simple_port)                                                                                      \
    X(snd_seq_connect_from)                                                                                            \
    X(snd_seq_connect_to)                                                                                              \
    X(snd_seq_poll_descriptors_count)                                                                                  \
    X(snd_seq_poll_descriptors)                                                                                        \
    X(snd_seq_event_input)                                                                                             \
    X(snd_seq_event_output_direct)                                                                                     \
    X(snd_seq_query_next_client)                                                                                       \
    X(snd_seq_query_next_port)                                                                                         \
    X(snd_seq_get_any_port_info)                                                                                       \
    X(snd_seq_client_info_sizeof)                                                                                      \
    X(snd_seq_client_info_get_client)                                                                                  \
    X(snd_seq_client_info_get_name)                                                                                    \
    X(snd_seq_client_info_set_client)                                                                                  \
    X(snd_seq_port_info_sizeof)                                                                                        \
    X(snd_seq_port_info_get_capability)                                                                                \
    X(snd_seq_port_info_get_name)                                                                                      \
    X(snd_seq_port_info_get_port)                                                                                      \
    X(snd_seq_port_info_set_client)                                                                                    \
    X(snd_seq_port_info_set_port)                                                                                      \
    X(snd_midi_event_new)                                                                                              \
    X(snd_midi_event_free)                                                                                             \
    X(snd_midi_event_no_status)                                                                                        \
    X(snd_midi_event_reset_encode)                                                                                     \
    X(snd_midi_event_reset_decode)                                                                                     \
    X(snd_midi_event_encode)                                                                                           \
    X(snd_midi_event_decode)

// The sequencer's functions, opened when the service first talks to ALSA: a run on the simulated
// controller never loads them.
struct AlsaApi
{
    VX_ALSA_FUNCTIONS(VX_FUNCTION_TABLE_MEMBER)
};

// Null when libasound or one of the functions is missing; the service then has no sequencer.
const AlsaApi* Alsa()
{
    // The leading true starts a chain that each entry of the list extends with its own condition,
    // so one failed lookup makes the whole table fail.
    return Detail::FunctionTableOnce<AlsaApi>(VX_ALSA_LIBRARY, [](AlsaApi& table, void* library) {
        return true VX_ALSA_FUNCTIONS(VX_FUNCTION_TABLE_FIND);
    });
}

// The library's information records are opaque, of a size it tells; zeroed, as its own
// allocating macros leave them.
template <class Record>
class InfoRecord
{
public:
    explicit InfoRecord(std::size_t size) : m_bytes(new std::byte[size]()) {}
    // The pointer is into m_bytes and is good only while this object lives.
    Record* get() { return reinterpret_cast<Record*>(m_bytes.get()); }

private:
    std::unique_ptr<std::byte[]> m_bytes;
};

// The link between one of our local ports and a device port.
struct Link
{
    // The device's sequencer address, filled in by CreateLinkPort.
    snd_seq_addr_t device{};
    // Negative until a port is made. CreateLinkPort's failure codes land here too, but such a link
    // never reaches a handle.
    int localPort = -1;
    // Set by the reader thread on an exit announcement and never cleared: a device that returns
    // under the same address has to be opened again.
    std::atomic<bool> gone{false};
};

// What the reader thread and an input handle share. The flags are atomic because the handle
// changes them without a lock, while callbackMutex is what lets Stop and Close wait for a running
// callback.
struct InputLink : Link
{
    // Not owned; the caller's sink must live until the input is closed.
    IMidiInputSink* sink = nullptr;
    std::mutex callbackMutex; // held while the sink runs
    std::atomic<bool> closed{false};
    std::atomic<bool> started{false};
    std::atomic<std::int64_t> startTicks{0};
    // The thread inside the sink now, or the empty id. It lets Stop and Close notice that they
    // were called from the sink itself.
    std::atomic<std::thread::id> deliveringThread{};
};

// A message copied out of the sequencer, so that it can be handed on once the sequencer mutex is
// released. Its shared link stays alive even if the handle is closed meanwhile.
struct Delivery
{
    std::shared_ptr<InputLink> link;
    bool sysEx = false;
    std::vector<std::uint8_t> bytes;
};

class AlsaMidiService final : public IMidiService, public std::enable_shared_from_this<AlsaMidiService>
{
public:
    explicit AlsaMidiService(const char* sequencerName);
    ~AlsaMidiService() override;

    void StartReader();

    std::vector<std::string> ListDevices(MidiDirection direction) override;
    MidiStatus OpenInput(std::size_t index, IMidiInputSink& sink, std::unique_ptr<IMidiInput>& input) override;
    MidiStatus OpenOutput(std::size_t index, std::unique_ptr<IMidiOutput>& output) override;
    std::optional<std::uint64_t> GetDeviceChangeCount() const override;
    std::shared_ptr<void> WatchDeviceChanges(std::function<void()> changed) override;

    // For the handles.
    void CloseLink(const std::shared_ptr<Link>& link);
    bool IsPresent(const Link& link);
    MidiStatus SendShort(const Link& link, const std::uint8_t* bytes, std::size_t count);
    MidiStatus SendLong(const Link& link, const std::uint8_t* bytes, std::size_t count);

private:
    std::vector<AlsaPortEntry> QueryPorts(MidiDirection direction); // seq mutex held
    int CreateLinkPort(MidiDirection direction, std::size_t index, snd_seq_addr_t& device); // seq mutex held
    void ReadLoop();
    void ReadPending(std::vector<Delivery>& deliveries); // seq mutex held
    bool OutputDirect(snd_seq_event_t& event);           // seq mutex held
    void MarkGone(int client, int port);
    void OnAnnounced(const snd_seq_event_t& event); // seq mutex held
    void Deliver(const Delivery& delivery);

    // Null without the library; m_seq is then null too, and no link can be opened, so code that
    // works on a link needs no check of its own.
    const AlsaApi* m_alsa = Alsa();
    snd_seq_t* m_seq = nullptr;
    int m_client = -1;
    // Guards m_seq and m_codec, which the senders and the reader share. Where both mutexes are
    // needed this one is taken first, then m_linksMutex; the reverse order could deadlock against
    // the reader.
    std::mutex m_seqMutex;
    snd_midi_event_t* m_codec = nullptr;

    std::mutex m_linksMutex;
    // Inputs and outputs alike, so that an exit announcement reaches both. Weak, since the handles
    // own the links.
    std::vector<std::weak_ptr<Link>> m_links;
    // Routes an incoming event by its destination port. These are strong references, dropped in
    // CloseLink.
    std::map<int, std::shared_ptr<InputLink>> m_inputs; // by local port

    std::thread m_reader;
    std::atomic<bool> m_stop{false};
    // An eventfd polled beside the sequencer, so that the destructor can end a poll that has no
    // time-out.
    int m_wakeFd = -1;
    // Set before the service is handed out: the announce port is heard and the reader runs.
    bool m_hearsAnnouncements = false;
    // Announcements of other clients' comings and goings, noted once read.
    detail::MidiDeviceChanges m_deviceChanges;
};

class AlsaInput final : public IMidiInput
{
public:
    AlsaInput(std::shared_ptr<AlsaMidiService> service, std::shared_ptr<InputLink> link)
        : m_service(std::move(service)), m_link(std::move(link))
    {
    }
    ~AlsaInput() override { Close(); }

    MidiStatus Start() override
    {
        // A closed input cannot be started again, as its local port is deleted.
        if (m_link->closed)
            return MidiStatus::InvalidArgument;
        if (m_link->gone)
            return MidiStatus::DeviceGone;
        // The start time is stored before started is set, so a delivery that sees the input
        // started does not measure from the initial zero.
        m_link->startTicks = Clock::now().time_since_epoch().count();
        m_link->started = true;
        return MidiStatus::Ok;
    }
    MidiStatus Stop() override
    {
        // The flag is cleared before the wait. Deliver tests it under callbackMutex, so once the
        // wait is over a new callback cannot begin; waiting first would leave a gap for one.
        m_link->started = false;
        WaitForSink();
        return MidiStatus::Ok;
    }
    MidiStatus Reset() override { return Stop(); }
    void Close() override
    {
        // The exchange lets one call alone do the work, so the destructor after an explicit Close,
        // or two threads closing at once, delete the port once.
        if (m_link->closed.exchange(true))
            return;
        m_link->started = false;
        WaitForSink();
        m_service->CloseLink(m_link);
    }
    bool IsPresent() const override { return !m_link->closed && m_service->IsPresent(*m_link); }

private:
    // A sink call in progress on another thread ends before we go on.
    void WaitForSink()
    {
        // The lock is taken and dropped at once, just to wait for Deliver to leave the sink. On
        // the delivering thread it is skipped: that thread already holds the mutex and would wait
        // for itself.
        if (m_link->deliveringThread.load() != std::this_thread::get_id())
            std::lock_guard wait(m_link->callbackMutex);
    }

    std::shared_ptr<AlsaMidiService> m_service;
    std::shared_ptr<InputLink> m_link;
};

class AlsaOutput final : public IMidiOutput
{
public:
    AlsaOutput(std::shared_ptr<AlsaMidiService> service, std::shared_ptr<Link> link)
        : m_service(std::move(service)), m_link(std::move(link))
    {
    }
    ~AlsaOutput() override { Close(); }

    MidiStatus SendShort(const std::uint8_t* bytes, std::size_t count) override
    {
        // A short message is one to three bytes, such as 0x90 0x3C 0x40 for a note on; longer data
        // goes through SendLong.
        if (!bytes || count == 0 || count > 3)
            return MidiStatus::InvalidArgument;
        if (m_closed)
            return MidiStatus::InvalidArgument;
        return m_service->SendShort(*m_link, bytes, count);
    }
    // The sequencer takes the bytes at once, so the send is over when the call returns.
    MidiStatus SendLong(const std::uint8_t* bytes, std::size_t count, MidiSendDone done) override
    {
        if (!bytes || count == 0 || m_closed)
            return MidiStatus::InvalidArgument;
        const MidiStatus status = m_service->SendLong(*m_link, bytes, count);
        // The callback runs on the caller's thread before SendLong returns, and after the service
        // has released its mutex, so it may send again. On a failure it is not called; the status
        // alone tells.
        if (status == MidiStatus::Ok && done)
            done(MidiSendOutcome::Delivered);
        return status;
    }
    void CancelLong() override {}
    void Close() override
    {
        if (!m_closed.exchange(true))
            m_service->CloseLink(m_link);
    }
    bool IsPresent() const override { return !m_closed && m_service->IsPresent(*m_link); }

private:
    std::shared_ptr<AlsaMidiService> m_service;
    std::shared_ptr<Link> m_link;
    std::atomic<bool> m_closed{false};
};

AlsaMidiService::AlsaMidiService(const char* sequencerName)
{
    // Opened non-blocking, so that ReadPending can read until nothing is left and OutputDirect can
    // bound its wait. On failure the object stays usable without a sequencer: it lists no devices,
    // and opening one gives NoDevice.
    if (!m_alsa || m_alsa->snd_seq_open(&m_seq, sequencerName, SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK) < 0)
    {
        m_seq = nullptr;
        return;
    }
    m_alsa->snd_seq_set_client_name(m_seq, kAlsaClientName);
    m_client = m_alsa->snd_seq_client_id(m_seq);
    // Devices that come and go are announced on the system's announce port.
    const int announcePort = m_alsa->snd_seq_create_simple_port(m_seq, "announce", SND_SEQ_PORT_CAP_WRITE,
                                                                SND_SEQ_PORT_TYPE_APPLICATION);
    // Stays false when the port or its subscription fails; devices then still work, but change
    // counts and watches are not offered.
    m_hearsAnnouncements =
        announcePort >= 0 &&
        m_alsa->snd_seq_connect_from(m_seq, announcePort, SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE) >= 0;
    // Without a codec short messages cannot be translated: SendShort fails and incoming ones are
    // dropped, while SysEx, which bypasses the codec, still works. Turning off running status
    // makes each decoded message carry its own status byte.
    if (m_alsa->snd_midi_event_new(kMidiSysExChunkMax, &m_codec) < 0)
        m_codec = nullptr;
    else
        m_alsa->snd_midi_event_no_status(m_codec, 1);
    m_wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

// To be called once, before the service is shared, since m_hearsAnnouncements is written without a
// lock. With no reader the announcements would go unread and the count would stand still, so that
// support is withdrawn.
void AlsaMidiService::StartReader()
{
    if (m_seq && m_wakeFd >= 0)
        m_reader = std::thread([this] { ReadLoop(); });
    else
        m_hearsAnnouncements = false;
}

AlsaMidiService::~AlsaMidiService()
{
    // The flag is set before the wake-up, so the reader finds it when poll returns. The reader
    // never empties the eventfd, so the wake-up cannot be lost even if it comes before the poll.
    m_stop = true;
    if (m_wakeFd >= 0)
    {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = write(m_wakeFd, &one, sizeof one);
    }
    // The reader uses the descriptor, the codec and the sequencer, so it has to end before they
    // are released.
    if (m_reader.joinable())
        m_reader.join();
    if (m_wakeFd >= 0)
        close(m_wakeFd);
    if (m_codec)
        m_alsa->snd_midi_event_free(m_codec);
    if (m_seq)
        m_alsa->snd_seq_close(m_seq);
}

std::vector<AlsaPortEntry> AlsaMidiService::QueryPorts(MidiDirection direction)
{
    std::vector<AlsaPortEntry> ports;
    if (!m_seq)
        return ports;
    // Capabilities are seen from the device: we receive from a port that can be read and send to
    // one that can be written. The SUBS bit is needed as well, because the links are made as
    // subscriptions.
    const unsigned need = direction == MidiDirection::Input ? SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ
                                                            : SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
    InfoRecord<snd_seq_client_info_t> clientRecord(m_alsa->snd_seq_client_info_sizeof());
    InfoRecord<snd_seq_port_info_t> portRecord(m_alsa->snd_seq_port_info_sizeof());
    snd_seq_client_info_t* clientInfo = clientRecord.get();
    snd_seq_port_info_t* portInfo = portRecord.get();
    // The query returns the client after the one set here, so -1 starts before the first; the port
    // query below is restarted the same way for each client.
    m_alsa->snd_seq_client_info_set_client(clientInfo, -1);
    while (m_alsa->snd_seq_query_next_client(m_seq, clientInfo) >= 0)
    {
        const int client = m_alsa->snd_seq_client_info_get_client(clientInfo);
        if (client == SND_SEQ_CLIENT_SYSTEM || client == m_client)
            continue;
        m_alsa->snd_seq_port_info_set_client(portInfo, client);
        m_alsa->snd_seq_port_info_set_port(portInfo, -1);
        while (m_alsa->snd_seq_query_next_port(m_seq, portInfo) >= 0)
        {
            const unsigned caps = m_alsa->snd_seq_port_info_get_capability(portInfo);
            // Both bits of need must be present, so a port that is readable but not open to
            // subscription is left out.
            if ((caps & SND_SEQ_PORT_CAP_NO_EXPORT) || (caps & need) != need)
                continue;
            ports.push_back({client, m_alsa->snd_seq_client_info_get_name(clientInfo),
                             m_alsa->snd_seq_port_info_get_port(portInfo),
                             m_alsa->snd_seq_port_info_get_name(portInfo)});
        }
    }
    return ports;
}

std::optional<std::uint64_t> AlsaMidiService::GetDeviceChangeCount() const
{
    if (!m_hearsAnnouncements)
        return std::nullopt;
    return m_deviceChanges.Count();
}

std::shared_ptr<void> AlsaMidiService::WatchDeviceChanges(std::function<void()> changed)
{
    if (!m_hearsAnnouncements)
        return nullptr;
    return m_deviceChanges.Watch(std::move(changed));
}

std::vector<std::string> AlsaMidiService::ListDevices(MidiDirection direction)
{
    std::lock_guard lock(m_seqMutex);
    return AlsaDeviceNames(QueryPorts(direction));
}

// Returns the new local port, -1 when index is past the list, or -2 when ALSA refuses the port or
// the connection. The ports are queried afresh with the same filter and order as ListDevices, so
// index counts in the list as it stands at this call.
int AlsaMidiService::CreateLinkPort(MidiDirection direction, std::size_t index, snd_seq_addr_t& device)
{
    const std::vector<AlsaPortEntry> ports = QueryPorts(direction);
    if (index >= ports.size())
        return -1;
    device.client = static_cast<unsigned char>(ports[index].client);
    device.port = static_cast<unsigned char>(ports[index].port);
    const bool input = direction == MidiDirection::Input;
    // The capability is again the other side's view: the device writes into our input port and
    // reads from our output port.
    const int local = m_alsa->snd_seq_create_simple_port(m_seq, input ? "input" : "output",
                                                         input ? SND_SEQ_PORT_CAP_WRITE : SND_SEQ_PORT_CAP_READ,
                                                         SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    if (local < 0)
        return -2;
    const int connected = input ? m_alsa->snd_seq_connect_from(m_seq, local, device.client, device.port)
                                : m_alsa->snd_seq_connect_to(m_seq, local, device.client, device.port);
    if (connected < 0)
    {
        // A port that could not be connected is removed, so a failed open leaves nothing behind in
        // the sequencer.
        m_alsa->snd_seq_delete_simple_port(m_seq, local);
        return -2;
    }
    return local;
}

MidiStatus AlsaMidiService::OpenInput(std::size_t index, IMidiInputSink& sink, std::unique_ptr<IMidiInput>& input)
{
    input.reset();
    auto link = std::make_shared<InputLink>();
    link->sink = &sink;
    {
        std::lock_guard lock(m_seqMutex);
        if (!m_seq)
            return MidiStatus::NoDevice;
        link->localPort = CreateLinkPort(MidiDirection::Input, index, link->device);
    }
    if (link->localPort < 0)
        return link->localPort == -1 ? MidiStatus::NoDevice : MidiStatus::Failed;
    {
        std::lock_guard lock(m_linksMutex);
        m_links.push_back(link);
        m_inputs[link->localPort] = link;
    }
    input = std::make_unique<AlsaInput>(shared_from_this(), link);
    return MidiStatus::Ok;
}

MidiStatus AlsaMidiService::OpenOutput(std::size_t index, std::unique_ptr<IMidiOutput>& output)
{
    output.reset();
    auto link = std::make_shared<Link>();
    {
        std::lock_guard lock(m_seqMutex);
        if (!m_seq)
            return MidiStatus::NoDevice;
        link->localPort = CreateLinkPort(MidiDirection::Output, index, link->device);
    }
    if (link->localPort < 0)
        return link->localPort == -1 ? MidiStatus::NoDevice : MidiStatus::Failed;
    {
        std::lock_guard lock(m_linksMutex);
        m_links.push_back(link);
    }
    output = std::make_unique<AlsaOutput>(shared_from_this(), link);
    return MidiStatus::Ok;
}

// The link is taken out of the tables before its port is deleted. ALSA may give the freed number
// to the next port, and erasing afterwards could then remove the entry of a newly opened input.
// Events still queued for the old port find no link and are dropped.
void AlsaMidiService::CloseLink(const std::shared_ptr<Link>& link)
{
    {
        std::lock_guard lock(m_linksMutex);
        m_inputs.erase(link->localPort);
        std::erase_if(m_links, [&](const std::weak_ptr<Link>& held) {
            const auto locked = held.lock();
            return !locked || locked == link;
        });
    }
    std::lock_guard lock(m_seqMutex);
    m_alsa->snd_seq_delete_simple_port(m_seq, link->localPort);
}

// The announced flag answers first; otherwise ALSA is asked for the port, which also catches a
// device whose exit the reader has not read yet.
bool AlsaMidiService::IsPresent(const Link& link)
{
    if (link.gone)
        return false;
    std::lock_guard lock(m_seqMutex);
    InfoRecord<snd_seq_port_info_t> portInfo(m_alsa->snd_seq_port_info_sizeof());
    return m_alsa->snd_seq_get_any_port_info(m_seq, link.device.client, link.device.port, portInfo.get()) >= 0;
}

MidiStatus AlsaMidiService::SendShort(const Link& link, const std::uint8_t* bytes, std::size_t count)
{
    if (link.gone)
        return MidiStatus::DeviceGone;
    std::lock_guard lock(m_seqMutex);
    if (!m_codec)
        return MidiStatus::Failed;
    snd_seq_event_t event;
    snd_seq_ev_clear(&event);
    // The codec is shared by all outputs, so an unfinished message from an earlier call must not
    // run into this one.
    m_alsa->snd_midi_event_reset_encode(m_codec);
    const long used = m_alsa->snd_midi_event_encode(m_codec, bytes, static_cast<long>(count), &event);
    // The encoder leaves the type at NONE when the bytes do not complete a message: 0x90 0x3C
    // alone is consumed but gives no event, so the send fails.
    if (used <= 0 || event.type == SND_SEQ_EVENT_NONE)
        return MidiStatus::Failed;
    snd_seq_ev_set_source(&event, link.localPort);
    // Addressed to the port's subscribers, meaning the device connected in CreateLinkPort, and
    // sent directly instead of through a timed queue.
    snd_seq_ev_set_subs(&event);
    snd_seq_ev_set_direct(&event);
    return OutputDirect(event) ? MidiStatus::Ok : MidiStatus::Failed;
}

bool AlsaMidiService::OutputDirect(snd_seq_event_t& event)
{
    // The handle does not block: a full kernel pool is waited out, for a second at most.
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const int result = m_alsa->snd_seq_event_output_direct(m_seq, &event);
        if (result >= 0)
            return true;
        // EAGAIN alone means that waiting may help; other errors end the send at once.
        if (result != -EAGAIN)
            return false;
        pollfd fds[4];
        const int count = m_alsa->snd_seq_poll_descriptors(m_seq, fds, 4, POLLOUT);
        // Waits up to 10 ms for room, which over 100 attempts makes the second. A negative count
        // becomes 0, and the poll is then a plain pause.
        poll(fds, static_cast<nfds_t>(std::max(count, 0)), 10);
    }
    return false;
}

// The mutex is held over all the pieces, so events from other senders in this program cannot fall
// between them. With two and a half times kMidiSysExChunkMax bytes, two full pieces and a half one
// go out. When a later piece fails, the earlier ones have already been sent.
MidiStatus AlsaMidiService::SendLong(const Link& link, const std::uint8_t* bytes, std::size_t count)
{
    if (link.gone)
        return MidiStatus::DeviceGone;
    std::lock_guard lock(m_seqMutex);
    // Pieces keep each event within the sequencer's output buffer.
    for (std::size_t offset = 0; offset < count; offset += kMidiSysExChunkMax)
    {
        const std::size_t piece = std::min(kMidiSysExChunkMax, count - offset);
        snd_seq_event_t event;
        snd_seq_ev_clear(&event);
        snd_seq_ev_set_sysex(&event, static_cast<unsigned>(piece), const_cast<std::uint8_t*>(bytes + offset));
        snd_seq_ev_set_source(&event, link.localPort);
        snd_seq_ev_set_subs(&event);
        snd_seq_ev_set_direct(&event);
        if (!OutputDirect(event))
            return MidiStatus::Failed;
    }
    return MidiStatus::Ok;
}

void AlsaMidiService::ReadLoop()
{
    std::vector<pollfd> fds;
    {
        std::lock_guard lock(m_seqMutex);
        const int count = m_alsa->snd_seq_poll_descriptors_count(m_seq, POLLIN);
        // One slot more than ALSA needs: slot 0 is the wake-up descriptor and the sequencer's
        // follow it.
        fds.resize(static_cast<std::size_t>(std::max(count, 0)) + 1);
        m_alsa->snd_seq_poll_descriptors(m_seq, fds.data() + 1, static_cast<unsigned>(count), POLLIN);
    }
    fds[0] = {m_wakeFd, POLLIN, 0};
    std::vector<Delivery> deliveries;
    // Sleeps until the sequencer has something or the destructor wakes it.
    while (!m_stop)
    {
        // An interrupted poll comes back here too and merely leads to another look at m_stop.
        if (poll(fds.data(), fds.size(), -1) <= 0)
            continue;
        {
            std::lock_guard lock(m_seqMutex);
            ReadPending(deliveries);
        }
        // The sinks run without m_seqMutex; a sink that sends or closes takes that mutex itself
        // and would otherwise block on its own thread.
        for (const Delivery& delivery : deliveries)
            Deliver(delivery);
        deliveries.clear();
    }
}

// Reads until the sequencer reports nothing more. The library fetches events in batches into its
// own buffer, and poll does not see what is left there, so stopping early could leave messages
// lying until the next one arrives.
void AlsaMidiService::ReadPending(std::vector<Delivery>& deliveries)
{
    for (;;)
    {
        snd_seq_event_t* event = nullptr;
        const int status = m_alsa->snd_seq_event_input(m_seq, &event);
        if (status == -ENOSPC)
        {
            // Overrun: what was lost is lost, read on. It may have been an announcement.
            m_deviceChanges.Note();
            continue;
        }
        if (status < 0 || !event)
            break;
        switch (event->type)
        {
        case SND_SEQ_EVENT_CLIENT_START:
        case SND_SEQ_EVENT_CLIENT_EXIT:
        case SND_SEQ_EVENT_CLIENT_CHANGE:
        case SND_SEQ_EVENT_PORT_START:
        case SND_SEQ_EVENT_PORT_EXIT:
        case SND_SEQ_EVENT_PORT_CHANGE:
            OnAnnounced(*event);
            continue;
        default:
            break;
        }
        std::shared_ptr<InputLink> link;
        {
            std::lock_guard lock(m_linksMutex);
            // The announce port is not in the map, so its other notices end here, as do events for
            // inputs that were just closed.
            const auto found = m_inputs.find(event->dest.port);
            if (found != m_inputs.end())
                link = found->second;
        }
        if (!link)
            continue;
        Delivery delivery{link, event->type == SND_SEQ_EVENT_SYSEX, {}};
        if (delivery.sysEx)
        {
            // The event and its data belong to the library's input buffer, which the next read may
            // overwrite, so the bytes are copied now.
            const auto* data = static_cast<const std::uint8_t*>(event->data.ext.ptr);
            delivery.bytes.assign(data, data + event->data.ext.len);
        }
        else if (m_codec)
        {
            std::uint8_t buffer[8];
            m_alsa->snd_midi_event_reset_decode(m_codec);
            const long count = m_alsa->snd_midi_event_decode(m_codec, buffer, sizeof buffer, event);
            // Events with no MIDI form, or with one longer than a short message, are dropped.
            if (count <= 0 || count > 3)
                continue;
            delivery.bytes.assign(buffer, buffer + count);
        }
        if (!delivery.bytes.empty())
            deliveries.push_back(std::move(delivery));
    }
}

void AlsaMidiService::OnAnnounced(const snd_seq_event_t& event)
{
    const int client = event.data.addr.client;
    // A port's exit ends the links to that port alone; a client's exit, passed on as port -1, ends
    // the links to all its ports.
    if (event.type == SND_SEQ_EVENT_PORT_EXIT)
        MarkGone(client, event.data.addr.port);
    else if (event.type == SND_SEQ_EVENT_CLIENT_EXIT)
        MarkGone(client, -1);
    // Our own link ports come and go with every open; they are never listed.
    if (client != m_client)
        m_deviceChanges.Note();
}

// Called by the reader with m_seqMutex held, so m_linksMutex is the second lock here. It only sets
// the flag; the port and the table entries stay until the handle is closed.
void AlsaMidiService::MarkGone(int client, int port)
{
    std::lock_guard lock(m_linksMutex);
    for (const std::weak_ptr<Link>& held : m_links)
    {
        const auto link = held.lock();
        if (link && link->device.client == client && (port < 0 || link->device.port == port))
            link->gone = true;
    }
}

void AlsaMidiService::Deliver(const Delivery& delivery)
{
    InputLink& link = *delivery.link;
    // Held for the whole callback, which is what WaitForSink waits on. The flags are read under
    // it, so messages queued before a Stop or Close are dropped.
    std::lock_guard lock(link.callbackMutex);
    if (link.closed || !link.started)
        return;
    link.deliveringThread = std::this_thread::get_id();
    if (delivery.sysEx)
    {
        const std::size_t count = delivery.bytes.size();
        // Closed is looked at before each chunk, because the sink may close its input from within
        // the callback.
        for (std::size_t offset = 0; offset < count && !link.closed; offset += kMidiSysExChunkMax)
        {
            const std::size_t piece = std::min(kMidiSysExChunkMax, count - offset);
            const bool last = offset + piece == count;
            // The flag is true only for the event's last chunk, and only if that ends in 0xF7.
            // When ALSA splits a long SysEx over several events, the earlier ones thus end with
            // false and the sink knows that more follows.
            link.sink->OnMidiSysExChunk(delivery.bytes.data() + offset, piece, last && delivery.bytes.back() == 0xF7);
        }
    }
    else
    {
        // Measured when the message is delivered, in milliseconds since Start: 1.5 seconds after
        // it gives 1500. The 32-bit result wraps after about 49.7 days.
        const auto elapsed = Clock::now().time_since_epoch().count() - link.startTicks.load();
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::duration(elapsed)).count();
        link.sink->OnMidiShortMessage(delivery.bytes.data(), delivery.bytes.size(), static_cast<std::uint32_t>(ms));
    }
    link.deliveringThread = std::thread::id();
}

} // namespace

// Makes a separate service on each call, and never returns null: without a sequencer the service
// just has no devices.
std::shared_ptr<IMidiService> CreateAlsaMidiServiceOn(const char* sequencerName)
{
    auto service = std::make_shared<AlsaMidiService>(sequencerName);
    service->StartReader();
    return service;
}

std::shared_ptr<IMidiService> CreateAlsaMidiService()
{
    // One sequencer client per process.
    static std::mutex mutex;
    // Weak, so the service and its reader end with the last user, and the next call makes a new
    // one. The mutex keeps two first callers from each making their own.
    static std::weak_ptr<IMidiService> current;
    std::lock_guard lock(mutex);
    auto service = current.lock();
    if (!service)
    {
        service = CreateAlsaMidiServiceOn("default");
        current = service;
    }
    return service;
}

} // namespace VX::Platform
