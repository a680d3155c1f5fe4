/*
 * Carries debug text from a narrow and a wide stream to the debugger, a UDP target or a console.
 * Each debug buffer collects text until it is full or flushed, then sync passes it to Deliver,
 * which picks UDP when the target's port is above 0 and the debugger otherwise. Attaching a
 * console swaps the public stream pointers for unbuffered streams that bypass Deliver. Target and
 * socket are shared under TargetLock, whole lines are written under LineLock, and a thread that
 * needs both takes LineLock first. The streams are created before static initialisers of ordinary
 * priority run and are destroyed at exit.
 */
#include "framework/core/DebugStream.h"

#include "framework/core/StringConversion.h"
#include "platform/DebugOutput.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <locale>
#include <memory>
#include <mutex>

namespace VX
{

namespace
{

// Guards the target (host and port) and the UDP sender: the narrow and the wide stream may be
// flushed on different threads.
std::mutex& TargetLock()
{
    // Allocated and never freed, like the other function-local objects here, so that static
    // initialisers and exit handlers can use it whatever the order of construction and
    // destruction.
    static auto* lock = new std::mutex;
    return *lock;
}

struct Target
{
    std::string host;
    int port = -1;
};

Target& CurrentTarget()
{
    static auto* target = new Target;
    return *target;
}

struct UdpSenderState
{
    std::shared_ptr<Platform::IDebugOutput> output;
    std::unique_ptr<Platform::IDatagramSocket> socket;
};

UdpSenderState& SenderState()
{
    static auto* state = new UdpSenderState;
    return *state;
}

// UTF-8 of the units; a high surrogate at the very end is left unconverted and counted in
// `left` so that a caller can keep it for the low surrogate that follows.
std::string ToUtf8(const wchar_t* text, std::size_t count, std::size_t* left = nullptr)
{
    // Four bytes per unit is room for the longest UTF-8 sequence. The converter advances both
    // pointers, which then give the length written and the units left over.
    std::string out(count * 4, '\0');
    const wchar_t* source = text;
    char* target = out.data();
    ConvertUTF16toUTF8(source, text + count, target, out.data() + out.size(), LenientConversion);
    out.resize(static_cast<std::size_t>(target - out.data()));
    if (left)
        *left = static_cast<std::size_t>(text + count - source);
    return out;
}

// What the Windows debugger and the zero-terminated datagram text would see.
template <class CharT>
std::basic_string<CharT> UpToFirstZero(std::basic_string<CharT> text)
{
    // Without a zero, find answers npos, the largest size, and min keeps the whole text; seven
    // units with a zero at index 3 are cut to three.
    text.resize(std::min(text.size(), text.find(CharT(0))));
    return text;
}

// Call with TargetLock held. An open socket is reused whatever host and port are passed, until
// DebugUdpSender::Reset drops it; after a failed opening the next call tries again.
void SendLocked(const char* host, int port, const char* text)
{
    UdpSenderState& state = SenderState();
    if (!state.socket)
    {
        state.output = Platform::GetDebugOutput();
        std::string address = host ? state.output->ResolveIPv4(host) : std::string();
        // A missing or unresolved host falls back to this machine's own name and, if that fails
        // too, to the loopback address.
        if (address.empty())
        {
            const std::string local = state.output->GetHostName();
            address = local.empty() ? std::string() : state.output->ResolveIPv4(local);
        }
        if (address.empty())
            address = "127.0.0.1";
        // A port outside 16 bits would be cut to another one; such a target is refused.
        if (port > 0 && port <= 0xFFFF)
            state.socket = state.output->OpenDatagramSocket(address, static_cast<std::uint16_t>(port));
        if (state.socket)
        {
            // The socket is set by now, so these nested calls go straight to sending. They use
            // SendLocked, not Send, because the mutex is not recursive.
            SendLocked(host, port, "*** APPLICATION Launched on ");
            SendLocked(host, port, address.c_str());
            SendLocked(host, port, "***\n");
        }
    }
    if (text && *text && state.socket)
        state.socket->Send(text); // a lost datagram is not reported
}

void Deliver(const std::string& text)
{
    std::lock_guard guard(TargetLock());
    const Target& target = CurrentTarget();
    if (target.port > 0)
        SendLocked(target.host.empty() ? nullptr : target.host.c_str(), target.port, text.c_str());
    else if (!text.empty())
        Platform::GetDebugOutput()->WriteToDebugger(text);
}

void Deliver(const std::wstring& text)
{
    Deliver(ToUtf8(text.data(), text.size()));
}

// Unbuffered: every write reaches the console at once.
template <class CharT>
class ConsoleBuf final : public std::basic_streambuf<CharT>
{
    using Traits = std::char_traits<CharT>;

protected:
    typename Traits::int_type overflow(typename Traits::int_type c) override
    {
        if (!Traits::eq_int_type(c, Traits::eof()))
        {
            const CharT unit = Traits::to_char_type(c);
            xsputn(&unit, 1);
        }
        return Traits::not_eof(c);
    }

    std::streamsize xsputn(const CharT* text, std::streamsize count) override
    {
        if (count <= 0)
            return 0;
        if constexpr (sizeof(CharT) == 1)
            Platform::GetDebugOutput()->WriteToConsole(std::string_view(text, static_cast<std::size_t>(count)));
        else
        {
            // A surrogate pair may arrive in two writes.
            m_pending.append(text, static_cast<std::size_t>(count));
            std::size_t left = 0;
            const std::string utf8 = ToUtf8(m_pending.data(), m_pending.size(), &left);
            // Only unconverted units stay: a high surrogate arriving alone gives left 1 and no
            // output, and the next write can complete the pair.
            m_pending.erase(0, m_pending.size() - left);
            if (!utf8.empty())
                Platform::GetDebugOutput()->WriteToConsole(utf8);
        }
        return count;
    }

private:
    std::basic_string<CharT> m_pending;
};

template <class CharT>
class ConsoleStream final : public std::basic_ostream<CharT>
{
public:
    // The base only stores the pointer to the buffer, which is not constructed yet; imbue reaches
    // into the buffer and so has to wait for the body.
    ConsoleStream() : std::basic_ostream<CharT>(&m_buffer) { this->imbue(std::locale::classic()); }

private:
    ConsoleBuf<CharT> m_buffer;
};

std::mutex& LineLock()
{
    static auto* lock = new std::mutex;
    return *lock;
}

basic_dostream<char>* g_narrow = nullptr;
basic_dostream<wchar_t>* g_wide = nullptr;

} // namespace

// ---- debug buffer

template <class CharT>
basic_debugbuf<CharT>::~basic_debugbuf()
{
    if (this->pbase())
        sync();
}

template <class CharT>
std::streamsize basic_debugbuf<CharT>::xsputn(const CharT* text, std::streamsize count)
{
    if (count <= 0)
        return 0;
    std::streamsize stored = 0;
    while (stored < count)
    {
        const std::streamsize pending = this->pptr() - this->pbase();
        if (pending >= FlushSize)
            sync();
        // The count was taken before the flush, so a turn that flushes has room 0 or less and
        // stores nothing; the next turn counts again from an empty buffer.
        const std::streamsize room = FlushSize - pending;
        if (room > 0)
        {
            const std::streamsize n = std::basic_stringbuf<CharT>::xsputn(text + stored, std::min(count - stored, room));
            if (n <= 0)
                break;
            stored += n;
        }
    }
    return stored;
}

template <class CharT>
int basic_debugbuf<CharT>::sync()
{
    const std::basic_string<CharT> text = UpToFirstZero(this->str());
    this->str(std::basic_string<CharT>());
    Deliver(text);
    return 0;
}

template <class CharT>
basic_dostream<CharT>::basic_dostream() : std::basic_ostream<CharT>(new basic_debugbuf<CharT>)
{
    this->imbue(std::locale::classic());
}

template <class CharT>
basic_dostream<CharT>::~basic_dostream()
{
    delete this->rdbuf();
}

template class basic_debugbuf<char>;
template class basic_debugbuf<wchar_t>;
template class basic_dostream<char>;
template class basic_dostream<wchar_t>;

// ---- globals

std::ostream* DebugOut = nullptr;
std::wostream* DebugOutW = nullptr;

void InitDebugStreams()
{
    if (g_narrow)
        return;
    g_narrow = new basic_dostream<char>;
    g_wide = new basic_dostream<wchar_t>;
    DebugOut = g_narrow;
    DebugOutW = g_wide;
    {
        std::lock_guard guard(TargetLock());
        CurrentTarget() = Target{};
    }
    // Exit handlers run in reverse order, interleaved with static destructors, so static objects
    // constructed after this point are destroyed first and may still write debug text.
    std::atexit(DestroyDebugStreams);
}

void DestroyDebugStreams()
{
    {
        // The lock must end with this block: the deletes below flush through Deliver, which locks
        // the same mutex and would deadlock if it were still held.
        std::lock_guard guard(TargetLock());
        CurrentTarget().host.clear();
    }
    // A thread still running at exit may be writing a line into the narrow stream.
    std::lock_guard guard(LineLock());
    // A console, when attached, stays the target of what is written after this.
    if (DebugOut == g_narrow)
        DebugOut = nullptr;
    if (DebugOutW == g_wide)
        DebugOutW = nullptr;
    delete g_wide;
    delete g_narrow;
    g_wide = nullptr;
    g_narrow = nullptr;
}

namespace
{
// Before the initialisers of ordinary priority, so that they may already write debug text.
[[gnu::init_priority(200)]] const struct DebugStreamsInitialiser
{
    DebugStreamsInitialiser() { InitDebugStreams(); }
} g_initialiser;
} // namespace

void AttachDebugConsole()
{
    static auto* narrow = new ConsoleStream<char>;
    static auto* wide = new ConsoleStream<wchar_t>;
    Platform::GetDebugOutput()->AttachConsole();
    DebugOut = narrow;
    DebugOutW = wide;
}

void WriteDebugLine(std::string_view text)
{
    // Keeps the text, newline and flush of one line together against other callers. The flush may
    // take TargetLock, so never call this with that lock held.
    std::lock_guard guard(LineLock());
    if (DebugOut)
        *DebugOut << text << '\n' << std::flush;
}

// ---- UDP

void DebugUdpSender::Send(const char* host, int port, const char* text)
{
    std::lock_guard guard(TargetLock());
    SendLocked(host, port, text);
}

void DebugUdpSender::Reset()
{
    std::lock_guard guard(TargetLock());
    // The next send resolves the host again, opens a new socket and repeats the launch text.
    SenderState().socket.reset();
    SenderState().output.reset();
}

// ---- command line

DebugConsoleSwitch ParseDebugConsoleSwitch(std::string_view commandLine)
{
    static constexpr std::string_view Plain = "-DEBUG_CONSOLE";
    static constexpr std::string_view WithPort = "-DEBUG_CONSOLE:";
    DebugConsoleSwitch result;
    // Searched first because the plain switch is a prefix of this one. For
    // "-DEBUG_CONSOLE:5000:pc1 -x" the rest becomes "5000:pc1", the port text "5000" and the host
    // "pc1".
    const std::size_t at = commandLine.find(WithPort);
    if (at == std::string_view::npos)
    {
        if (commandLine.find(Plain) != std::string_view::npos)
            result.kind = DebugConsoleSwitch::Kind::Console;
        return result;
    }
    std::string_view rest = commandLine.substr(at + WithPort.size());
    rest = rest.substr(0, rest.find_first_of(" \t"));
    const std::size_t colon = rest.find(':');
    const std::string_view portText = rest.substr(0, colon);
    if (portText.size() < 2)
        return result;

    // Decimal with an optional sign up to the first other character; saturates.
    std::size_t i = 0;
    const bool negative = !portText.empty() && portText[0] == '-';
    if (!portText.empty() && (portText[0] == '-' || portText[0] == '+'))
        ++i;
    // Stopping at INT_MAX + 1 keeps the product far from overflow and lets a minus sign reach
    // INT_MIN: 99999999999 gives 2147483647, and with a minus -2147483648. Text without digits
    // gives 0, which Deliver treats as no UDP target.
    long long value = 0;
    for (; i < portText.size() && portText[i] >= '0' && portText[i] <= '9'; ++i)
        value = std::min<long long>(value * 10 + (portText[i] - '0'), static_cast<long long>(INT_MAX) + 1);
    value = negative ? -value : std::min<long long>(value, INT_MAX);

    result.kind = DebugConsoleSwitch::Kind::Udp;
    result.port = static_cast<int>(value);
    if (colon != std::string_view::npos)
    {
        result.hasHost = true;
        result.host = std::string(rest.substr(colon + 1));
    }
    return result;
}

void ApplyDebugConsoleSwitch(std::string_view commandLine)
{
    const DebugConsoleSwitch parsed = ParseDebugConsoleSwitch(commandLine);
    switch (parsed.kind)
    {
    case DebugConsoleSwitch::Kind::Udp:
        ::SetDebugStreamTarget(parsed.hasHost ? parsed.host.c_str() : nullptr, parsed.port);
        break;
    case DebugConsoleSwitch::Kind::Console: AttachDebugConsole(); break;
    case DebugConsoleSwitch::Kind::None: break;
    }
}

void ApplyDebugConsoleSwitch(int argc, const char* const* argv)
{
    std::string commandLine;
    for (int i = 1; i < argc; ++i)
    {
        // The blank between arguments is what ends the port and host text in the parser; argument
        // 0, the program name, is left out.
        if (i > 1)
            commandLine += ' ';
        commandLine += argv[i];
    }
    ApplyDebugConsoleSwitch(commandLine);
}

} // namespace VX

void SetDebugStreamTarget(const char* host, int port)
{
    std::lock_guard guard(VX::TargetLock());
    // A null host keeps the one set earlier; an empty one clears it, and Deliver then passes null,
    // which selects this machine.
    if (host)
        VX::CurrentTarget().host = host;
    VX::CurrentTarget().port = port;
}
