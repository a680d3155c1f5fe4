#pragma once
// A Kestrel II on the MIDI loopback: one input and one output device of its name, a working
// program (number 0) and four memory slots, program requests answered, program dumps stored,
// and faults on demand. Runs on the loopback's thread; the test-side calls lock.

#include "platform/testing/MidiLoopback.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace VX::Platform::Testing
{

class SimulatedKestrel final : public ILoopbackPeer, public std::enable_shared_from_this<SimulatedKestrel>
{
public:
    static constexpr std::size_t kProgramBytes = 164;
    static constexpr std::size_t kReplyBytes = 173;
    static constexpr int kProgramCount = 5; // 0 is the working program, 1-4 the slots
    using Program = std::array<std::uint8_t, kProgramBytes>;

    enum class Fault
    {
        None,
        NoReply,
        HeldReply,     // kept until ReleaseHeldReply
        ShortReply,    // 172 bytes
        LongReply,     // 174 bytes
        WrongCommand,  // the command byte of a dump
        SplitReply,    // in pieces of the split size
        NeverComplete, // a long message sent to it stays in flight
        Vanish,        // unplugs itself once a request came in
        DuplicateReply, // every answer twice, back to back
        LateReply       // kept back, and sent just ahead of the answer to the next request
    };

    // Created unplugged; the loopback keeps it while plugged.
    static std::shared_ptr<SimulatedKestrel> Create(const std::shared_ptr<MidiLoopback>& loopback,
                                                    std::string name = "Kestrel II");

    static Program DefaultProgram();
    // The request and the dump exactly as the controller understands them.
    static MidiBytes ProgramRequest(std::uint8_t program);
    static MidiBytes ProgramDump(std::uint8_t program, const Program& block);

    void Plug();
    void Unplug();
    bool IsPlugged() const;

    void SetFault(Fault fault, std::size_t splitSize = 64);
    // Sends the reply kept back by HeldReply; false when none is kept.
    bool ReleaseHeldReply();
    // Answers every request with exactly these bytes (faults aside); empty: with its programs.
    void SetReplyBytes(MidiBytes reply);
    // Called on the loopback's thread with each program request's number once the request is
    // recorded and its answer made (or held), before the answer goes out.
    void SetRequestObserver(std::function<void(std::uint8_t program)> observer);
    // Runs on the loopback's thread between the two copies of a DuplicateReply answer, so a test
    // can hold the second copy back.
    void SetBetweenCopies(std::function<void()> work);

    Program GetProgram(int number) const;
    void SetProgram(int number, const Program& block);
    // Every message it received, oldest first.
    std::vector<MidiBytes> GetReceived() const;

    void OnLoopbackReceived(const MidiBytes& message) override;

private:
    SimulatedKestrel(const std::shared_ptr<MidiLoopback>& loopback, std::string name);
    MidiBytes BuildReply(std::uint8_t program) const; // mutex held

    std::weak_ptr<MidiLoopback> m_loopback;
    const std::string m_name;
    mutable std::mutex m_mutex;
    std::array<Program, kProgramCount> m_programs;
    std::vector<MidiBytes> m_received;
    Fault m_fault = Fault::None;
    std::size_t m_splitSize = 64;
    std::optional<MidiBytes> m_heldReply;
    std::optional<MidiBytes> m_lateReply;
    MidiBytes m_replyBytes;
    std::function<void(std::uint8_t)> m_requestObserver;
    std::function<void()> m_betweenCopies;
    MidiLoopback::DeviceId m_input = 0;  // towards the program
    MidiLoopback::DeviceId m_output = 0; // from the program
};

} // namespace VX::Platform::Testing
