/*
 * Stands in for the debugger, console and network by recording what is sent to them. Set-up calls
 * decide what lookups and socket openings answer, and the readers return copies of the records.
 * One mutex guards all of it, including the datagrams that sockets add to their owner's list, so a
 * socket must not outlive the output that opened it.
 */
#include "platform/testing/CapturingDebugOutput.h"

namespace VX::Platform::Testing
{

class CapturingDebugOutput::Socket final : public IDatagramSocket
{
public:
    Socket(CapturingDebugOutput& owner, std::string address, std::uint16_t port)
        : m_owner(owner), m_address(std::move(address)), m_port(port)
    {
    }

    // Succeeds even after SetSocketsFail(true): that setting is looked at only when a socket is
    // opened.
    bool Send(std::string_view bytes) override
    {
        std::lock_guard guard(m_owner.m_lock);
        m_owner.m_datagrams.push_back({m_address, m_port, std::string(bytes)});
        return true;
    }

private:
    CapturingDebugOutput& m_owner;
    std::string m_address;
    std::uint16_t m_port;
};

void CapturingDebugOutput::SetHostAddress(const std::string& host, const std::string& address)
{
    std::lock_guard guard(m_lock);
    // A second address for the same host replaces the first.
    m_addresses[host] = address;
}

void CapturingDebugOutput::SetHostName(const std::string& name)
{
    std::lock_guard guard(m_lock);
    m_hostName = name;
}

void CapturingDebugOutput::SetSocketsFail(bool fail)
{
    std::lock_guard guard(m_lock);
    m_socketsFail = fail;
}

// The copy is made under the lock, so a caller can go through it while other threads write.
std::vector<std::string> CapturingDebugOutput::DebuggerPieces() const
{
    std::lock_guard guard(m_lock);
    return m_debugger;
}

std::string CapturingDebugOutput::DebuggerText() const
{
    std::lock_guard guard(m_lock);
    std::string text;
    // Joins the list itself: calling DebuggerPieces here would lock the same non-recursive mutex
    // twice.
    for (const std::string& piece : m_debugger)
        text += piece;
    return text;
}

std::vector<std::string> CapturingDebugOutput::ConsolePieces() const
{
    std::lock_guard guard(m_lock);
    return m_console;
}

std::vector<CapturingDebugOutput::Datagram> CapturingDebugOutput::Datagrams() const
{
    std::lock_guard guard(m_lock);
    return m_datagrams;
}

int CapturingDebugOutput::ConsoleAttachCount() const
{
    std::lock_guard guard(m_lock);
    return m_attachCount;
}

int CapturingDebugOutput::SocketsOpened() const
{
    std::lock_guard guard(m_lock);
    return m_socketsOpened;
}

void CapturingDebugOutput::WriteToDebugger(std::string_view text)
{
    std::lock_guard guard(m_lock);
    m_debugger.emplace_back(text);
}

void CapturingDebugOutput::AttachConsole()
{
    std::lock_guard guard(m_lock);
    ++m_attachCount;
}

void CapturingDebugOutput::WriteToConsole(std::string_view text)
{
    std::lock_guard guard(m_lock);
    m_console.emplace_back(text);
}

std::string CapturingDebugOutput::ResolveIPv4(const std::string& host)
{
    std::lock_guard guard(m_lock);
    const auto found = m_addresses.find(host);
    // An unknown host gives an empty string.
    return found == m_addresses.end() ? std::string() : found->second;
}

std::string CapturingDebugOutput::GetHostName()
{
    std::lock_guard guard(m_lock);
    return m_hostName;
}

std::unique_ptr<IDatagramSocket> CapturingDebugOutput::OpenDatagramSocket(const std::string& address,
                                                                          std::uint16_t port)
{
    std::lock_guard guard(m_lock);
    // A refused opening is not counted in SocketsOpened.
    if (m_socketsFail)
        return nullptr;
    ++m_socketsOpened;
    return std::make_unique<Socket>(*this, address, port);
}

} // namespace VX::Platform::Testing
