/*
 * Writes debug text to standard error and sends it as UDP datagrams. Both text outputs go through
 * WriteAll straight to the descriptor, past the stdio buffers. ResolveIPv4 turns a host name into
 * the numeric address that OpenDatagramSocket needs, as that accepts no names.
 */
#include "platform/DebugOutput.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <ios>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace VX::Platform
{

namespace
{

// One write may take only part of the text, so it goes on with the rest and resumes after a
// signal.
void WriteAll(int descriptor, std::string_view text)
{
    while (!text.empty())
    {
        const ssize_t n = ::write(descriptor, text.data(), text.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return; // nowhere else to report it
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}

// Owns the descriptor and closes it on destruction.
class UdpSocket final : public IDatagramSocket
{
public:
    UdpSocket(int descriptor, const sockaddr_in& destination) : m_descriptor(descriptor), m_destination(destination) {}
    ~UdpSocket() override { ::close(m_descriptor); }

    bool Send(std::string_view bytes) override
    {
        const ssize_t n = ::sendto(m_descriptor, bytes.data(), bytes.size(), MSG_NOSIGNAL,
                                   reinterpret_cast<const sockaddr*>(&m_destination), sizeof m_destination);
        // Success means the system took the whole datagram, not that it arrived.
        return n == static_cast<ssize_t>(bytes.size());
    }

private:
    int m_descriptor;
    sockaddr_in m_destination;
};

class SystemDebugOutput final : public IDebugOutput
{
public:
    void WriteToDebugger(std::string_view text) override { WriteAll(STDERR_FILENO, text); }

    // With stdio unbuffered, what it prints keeps its order relative to text written directly to
    // the descriptor.
    void AttachConsole() override
    {
        std::fflush(stdout);
        std::fflush(stderr);
        std::setvbuf(stdout, nullptr, _IONBF, 0);
        std::setvbuf(stderr, nullptr, _IONBF, 0);
        std::ios_base::sync_with_stdio(true);
    }

    void WriteToConsole(std::string_view text) override { WriteAll(STDERR_FILENO, text); }

    std::string ResolveIPv4(const std::string& host) override
    {
        addrinfo hints{};
        // Asking for IPv4 only is what makes the cast to sockaddr_in below valid. The first
        // address found is used.
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_DGRAM;
        addrinfo* found = nullptr;
        if (host.empty() || ::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found)
            return {};
        char text[INET_ADDRSTRLEN] = {};
        const auto* address = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
        const bool ok = ::inet_ntop(AF_INET, &address->sin_addr, text, sizeof text) != nullptr;
        ::freeaddrinfo(found);
        return ok ? std::string(text) : std::string();
    }

    std::string GetHostName() override
    {
        char name[64] = {};
        // One byte is held back because a truncated name may come without its terminator; the
        // zeroed array then supplies it.
        if (::gethostname(name, sizeof name - 1) != 0)
            return {};
        return name;
    }

    std::unique_ptr<IDatagramSocket> OpenDatagramSocket(const std::string& address, std::uint16_t port) override
    {
        sockaddr_in destination{};
        destination.sin_family = AF_INET;
        destination.sin_port = htons(port);
        // Parsed before the socket is made, so a bad address leaves nothing to close.
        if (::inet_pton(AF_INET, address.c_str(), &destination.sin_addr) != 1)
            return nullptr;
        const int descriptor = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
        if (descriptor < 0)
            return nullptr;
        return std::make_unique<UdpSocket>(descriptor, destination);
    }
};

} // namespace

std::shared_ptr<IDebugOutput> CreateSystemDebugOutput()
{
    return std::make_shared<SystemDebugOutput>();
}

} // namespace VX::Platform
