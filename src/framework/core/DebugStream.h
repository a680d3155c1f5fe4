#pragma once
// The process-wide debug streams. Text written to *VX::DebugOut (8-bit, UTF-8) or *VX::DebugOutW
// (wide, UTF-16) collects until the stream is flushed, then goes to the debugger (standard error
// on Linux) or, once a UDP target is set, to that port as one datagram. After
// AttachDebugConsole the two pointers name unbuffered console streams instead.
//
// A stream is written by one thread at a time; WriteDebugLine may be called from any thread.
// The targets are chosen at start-up, before other threads run.

#include <ostream>
#include <sstream>
#include <string>
#include <string_view>

namespace VX
{

// Keeps what is written and hands it on at each sync; a single write passes on at most 1023
// characters at a time, the rest waits for the next flush.
template <class CharT>
class basic_debugbuf : public std::basic_stringbuf<CharT>
{
public:
    static constexpr std::streamsize FlushSize = 1023;

    basic_debugbuf() : std::basic_stringbuf<CharT>(std::ios_base::in | std::ios_base::out) {}
    ~basic_debugbuf() override;

protected:
    std::streamsize xsputn(const CharT* text, std::streamsize count) override;
    int sync() override;
};

// An output stream over its own debug buffer.
template <class CharT>
class basic_dostream : public std::basic_ostream<CharT>
{
public:
    basic_dostream();
    // Deleting the buffer flushes what is pending.
    ~basic_dostream() override;
};

extern template class basic_debugbuf<char>;
extern template class basic_debugbuf<wchar_t>;
extern template class basic_dostream<char>;
extern template class basic_dostream<wchar_t>;

extern std::ostream* DebugOut;
extern std::wostream* DebugOutW;

// Runs during static initialisation; DestroyDebugStreams runs at exit and flushes the streams.
void InitDebugStreams();
void DestroyDebugStreams();

// Points both streams at the console: every write appears at once.
void AttachDebugConsole();

// Writes text and a new line to *DebugOut and flushes it, under a lock of its own.
void WriteDebugLine(std::string_view text);

// Sends debug text to the UDP target. Set up by its first use: the destination (host, or the
// local machine when host is null or cannot be found, or 127.0.0.1) is then fixed, and a
// three-datagram banner announces it. A failed set-up is tried again by the next use.
class DebugUdpSender
{
public:
    static void Send(const char* host, int port, const char* text);
    // Forgets the set-up, so that the next use sets up again.
    static void Reset();
};

// The "-DEBUG_CONSOLE" switch of the command line.
struct DebugConsoleSwitch
{
    enum class Kind
    {
        None,
        Console, // "-DEBUG_CONSOLE"
        Udp,     // "-DEBUG_CONSOLE:port[:host]"
    };
    Kind kind = Kind::None;
    int port = 0;
    bool hasHost = false;
    std::string host;
};

DebugConsoleSwitch ParseDebugConsoleSwitch(std::string_view commandLine);
// Parses the switch and sets the debug target: the UDP form calls SetDebugStreamTarget, the
// plain form AttachDebugConsole.
void ApplyDebugConsoleSwitch(std::string_view commandLine);
// The arguments after the program's name, joined by blanks as one command line.
void ApplyDebugConsoleSwitch(int argc, const char* const* argv);

} // namespace VX

// A port above 0 sends flushed text over UDP, 0 or less to the debugger. A null host keeps the
// host set before (initially none).
void SetDebugStreamTarget(const char* host, int port);
