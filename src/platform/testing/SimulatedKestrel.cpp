/*
 * Plays a MIDI device on the loopback that answers nine-byte program requests and stores 173-byte
 * program dumps; other messages are just recorded. Messages arrive in OnLoopbackReceived, which
 * updates the state and chooses the answer under the mutex, then sends it once the mutex is free.
 * The test-side calls set faults, programs and hooks under the same mutex. The loopback is held
 * weakly, so once it is gone nothing more is sent.
 */
#include "platform/testing/SimulatedKestrel.h"

#include <algorithm>
#include <utility>

namespace VX::Platform::Testing
{

namespace
{
constexpr std::uint8_t kHeader[] = {0xF0, 0x47, 0x7F, 0x4C};
constexpr std::uint8_t kGetProgram = 0x03;
constexpr std::uint8_t kSendProgram = 0x01;
constexpr std::size_t kRequestBytes = 9;

// The size check comes first because the fixed positions are read without bounds checks. The
// program number at index 7 is not checked here, so callers test its range before using it.
bool HasHeader(const MidiBytes& message, std::uint8_t command, std::uint8_t fixed1, std::uint8_t fixed2)
{
    return message.size() > 8 && std::equal(std::begin(kHeader), std::end(kHeader), message.begin()) &&
           message[4] == command && message[5] == fixed1 && message[6] == fixed2 && message.back() == 0xF7;
}

// Gives the first 8 bytes and leaves the message open; callers add the closing 0xF7. A request is
// 8 + 1 = 9 bytes, a dump 8 + 164 + 1 = 173.
MidiBytes Frame(std::uint8_t command, std::uint8_t fixed1, std::uint8_t fixed2, std::uint8_t program)
{
    MidiBytes message(std::begin(kHeader), std::end(kHeader));
    message.insert(message.end(), {command, fixed1, fixed2, program});
    return message;
}
} // namespace

std::shared_ptr<SimulatedKestrel> SimulatedKestrel::Create(const std::shared_ptr<MidiLoopback>& loopback,
                                                           std::string name)
{
    return std::shared_ptr<SimulatedKestrel>(new SimulatedKestrel(loopback, std::move(name)));
}

SimulatedKestrel::SimulatedKestrel(const std::shared_ptr<MidiLoopback>& loopback, std::string name)
    : m_loopback(loopback), m_name(std::move(name))
{
    m_programs.fill(DefaultProgram());
}

SimulatedKestrel::Program SimulatedKestrel::DefaultProgram()
{
    // The parts written below must fill the block exactly: 4 bytes, then 8 pads of 4 + 6 + 6, then
    // 8 knobs of 4, so 4 + 128 + 32 = 164.
    Program block{};
    std::size_t at = 0;
    for (std::uint8_t byte : {0x00, 0x02, 0x01, 0x00})
        block[at++] = byte;
    for (std::uint8_t pad = 0; pad < 8; ++pad)
    {
        for (std::uint8_t byte : {std::uint8_t(0x24 + pad), std::uint8_t(0x24 + pad), pad, std::uint8_t(0)})
            block[at++] = byte;
        for (std::uint8_t byte : {0x01, 0x7F, 0x00, 0x00, 0x00, 0x00}) // red when off
            block[at++] = byte;
        for (std::uint8_t byte : {0x00, 0x00, 0x00, 0x00, 0x01, 0x7F}) // blue when on
            block[at++] = byte;
    }
    for (std::uint8_t knob = 0; knob < 8; ++knob)
        for (std::uint8_t byte : {std::uint8_t(0x24 + knob), std::uint8_t(0), std::uint8_t(0), std::uint8_t(0x7F)})
            block[at++] = byte;
    return block;
}

MidiBytes SimulatedKestrel::ProgramRequest(std::uint8_t program)
{
    MidiBytes message = Frame(kGetProgram, 0x00, 0x01, program);
    message.push_back(0xF7);
    return message;
}

MidiBytes SimulatedKestrel::ProgramDump(std::uint8_t program, const Program& block)
{
    MidiBytes message = Frame(kSendProgram, 0x01, 0x29, program);
    message.insert(message.end(), block.begin(), block.end());
    message.push_back(0xF7);
    return message;
}

void SimulatedKestrel::Plug()
{
    const auto loopback = m_loopback.lock();
    if (!loopback)
        return;
    std::lock_guard lock(m_mutex);
    // A non-zero input id means plugged, so a second call changes nothing.
    if (m_input != 0)
        return;
    m_input = loopback->PlugInput(m_name);
    m_output = loopback->PlugOutput(m_name, shared_from_this());
    // The fault may have been set while unplugged, so it is applied to the new output here.
    loopback->SetHoldLongSends(m_output, m_fault == Fault::NeverComplete);
}

void SimulatedKestrel::Unplug()
{
    const auto loopback = m_loopback.lock();
    // The ids are taken and zeroed under the lock, but the loopback is called after it is
    // released.
    MidiLoopback::DeviceId input, output;
    {
        std::lock_guard lock(m_mutex);
        input = std::exchange(m_input, 0);
        output = std::exchange(m_output, 0);
    }
    if (loopback)
    {
        loopback->Unplug(input);
        loopback->Unplug(output);
    }
}

bool SimulatedKestrel::IsPlugged() const
{
    std::lock_guard lock(m_mutex);
    return m_input != 0;
}

void SimulatedKestrel::SetFault(Fault fault, std::size_t splitSize)
{
    const auto loopback = m_loopback.lock();
    std::lock_guard lock(m_mutex);
    m_fault = fault;
    // A split size of 0 becomes 1, so a piece is never empty. Replies already kept back by an
    // earlier fault are left in place.
    m_splitSize = std::max<std::size_t>(splitSize, 1);
    if (loopback && m_output != 0)
        loopback->SetHoldLongSends(m_output, fault == Fault::NeverComplete);
}

bool SimulatedKestrel::ReleaseHeldReply()
{
    const auto loopback = m_loopback.lock();
    MidiBytes reply;
    MidiLoopback::DeviceId input;
    {
        std::lock_guard lock(m_mutex);
        // Without a loopback the kept reply stays kept. Otherwise it goes to the input plugged at
        // this moment, not the one at the time of the request.
        if (!m_heldReply || !loopback)
            return false;
        reply = std::move(*m_heldReply);
        m_heldReply.reset();
        input = m_input;
    }
    loopback->InjectSysEx(input, std::move(reply));
    return true;
}

void SimulatedKestrel::SetReplyBytes(MidiBytes reply)
{
    std::lock_guard lock(m_mutex);
    m_replyBytes = std::move(reply);
}

void SimulatedKestrel::SetRequestObserver(std::function<void(std::uint8_t program)> observer)
{
    std::lock_guard lock(m_mutex);
    m_requestObserver = std::move(observer);
}

void SimulatedKestrel::SetBetweenCopies(std::function<void()> work)
{
    std::lock_guard lock(m_mutex);
    m_betweenCopies = std::move(work);
}

SimulatedKestrel::Program SimulatedKestrel::GetProgram(int number) const
{
    std::lock_guard lock(m_mutex);
    // A number outside 0 to 4 throws std::out_of_range; a negative one turns into a huge index and
    // throws as well.
    return m_programs.at(static_cast<std::size_t>(number));
}

void SimulatedKestrel::SetProgram(int number, const Program& block)
{
    std::lock_guard lock(m_mutex);
    m_programs.at(static_cast<std::size_t>(number)) = block;
}

std::vector<MidiBytes> SimulatedKestrel::GetReceived() const
{
    std::lock_guard lock(m_mutex);
    return m_received;
}

// The program number indexes the array unchecked, so the caller must have tested it. Bytes set by
// SetReplyBytes are returned as they are, untouched by the three faults that alter a reply.
MidiBytes SimulatedKestrel::BuildReply(std::uint8_t program) const
{
    if (!m_replyBytes.empty())
        return m_replyBytes;
    MidiBytes reply = Frame(kGetProgram, 0x01, 0x29, program);
    reply.insert(reply.end(), m_programs[program].begin(), m_programs[program].end());
    reply.push_back(0xF7);
    // The closing 0xF7 stays last in both size faults: the short reply loses the final program
    // byte (172), the long one gains a zero before the end (174).
    if (m_fault == Fault::ShortReply)
        reply.erase(reply.end() - 2);
    else if (m_fault == Fault::LongReply)
        reply.insert(reply.end() - 1, 0x00);
    else if (m_fault == Fault::WrongCommand)
        reply[4] = kSendProgram;
    return reply;
}

void SimulatedKestrel::OnLoopbackReceived(const MidiBytes& message)
{
    // What the sending needs is gathered into these locals under the lock. The observer and the
    // loopback are then called without it, since an observer that calls ReleaseHeldReply would
    // otherwise lock the same mutex twice.
    const auto loopback = m_loopback.lock();
    std::function<void(std::uint8_t)> observer;
    std::vector<MidiBytes> replies;
    std::size_t chunk = kMidiSysExChunkMax;
    bool vanish = false;
    std::function<void()> between;
    MidiLoopback::DeviceId input;
    {
        std::lock_guard lock(m_mutex);
        input = m_input;
        m_received.push_back(message);
        const bool request = message.size() == kRequestBytes && HasHeader(message, kGetProgram, 0x00, 0x01);
        // Set before the range check, so a request for program 5 is still observed though it gets
        // no answer.
        if (request)
            observer = m_requestObserver;
        if (request && message[7] < kProgramCount)
        {
            // An answer kept back from the last request goes out first.
            if (m_lateReply)
            {
                // With LateReply on, the first request gets nothing; the second sends the first
                // answer and keeps its own. A kept answer also goes out if the fault has changed
                // since.
                replies.push_back(std::move(*m_lateReply));
                m_lateReply.reset();
            }
            switch (m_fault)
            {
            case Fault::NoReply: break;
            case Fault::Vanish: vanish = true; break;
            case Fault::HeldReply: m_heldReply = BuildReply(message[7]); break;
            case Fault::LateReply: m_lateReply = BuildReply(message[7]); break;
            case Fault::DuplicateReply:
                replies.push_back(BuildReply(message[7]));
                replies.push_back(replies.back());
                between = m_betweenCopies;
                break;
            case Fault::SplitReply: chunk = m_splitSize; [[fallthrough]];
            default: replies.push_back(BuildReply(message[7])); break;
            }
        }
        else if (message.size() == kReplyBytes && HasHeader(message, kSendProgram, 0x01, 0x29) &&
                 message[7] < kProgramCount)
        {
            // Drops the 8 leading bytes and the closing 0xF7, leaving 173 - 9 = 164 bytes, exactly
            // one program.
            std::copy(message.begin() + 8, message.end() - 1, m_programs[message[7]].begin());
        }
    }
    // Once the request is recorded and its answer made or held, so an observer may release it;
    // still before any answer goes out.
    if (observer)
        observer(message[7]);
    if (!loopback)
        return;
    if (vanish) // after the request's own completion, as a cable pulled a moment later
        loopback->Post([weak = weak_from_this()] {
            // The posted work holds only a weak pointer, so it does nothing if the device is gone
            // by then.
            if (const auto self = weak.lock())
                self->Unplug();
        });
    for (std::size_t i = 0; i < replies.size(); ++i)
    {
        // The hook is posted after the first reply is handed over and before the second; it is set
        // only for DuplicateReply.
        if (i == 1 && between)
            loopback->Post(between);
        loopback->InjectSysEx(input, std::move(replies[i]), chunk);
    }
}

} // namespace VX::Platform::Testing
