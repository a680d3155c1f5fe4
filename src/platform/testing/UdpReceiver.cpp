/*
 * Opens a UDP socket on the loopback address, learns which port the system picked, and then hands
 * over one waiting datagram per call. The constructor leaves a bound descriptor or throws, so the
 * destructor can close it without a check.
 */
#include "platform/testing/UdpReceiver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace VX::Platform::Testing
{

UdpReceiver::UdpReceiver()
{
    m_descriptor = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (m_descriptor < 0 || ::bind(m_descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(m_descriptor, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    {
        // The destructor does not run for an object whose constructor threw, so the descriptor has
        // to be closed here.
        if (m_descriptor >= 0)
            ::close(m_descriptor);
        throw std::runtime_error("cannot bind a loopback UDP socket");
    }
    m_port = ntohs(address.sin_port);
}

UdpReceiver::~UdpReceiver()
{
    ::close(m_descriptor);
}

bool UdpReceiver::Receive(std::string& datagram, int timeoutMs)
{
    pollfd ready{m_descriptor, POLLIN, 0};
    if (::poll(&ready, 1, timeoutMs) != 1)
        return false;
    char buffer[65536];
    const ssize_t n = ::recv(m_descriptor, buffer, sizeof buffer, 0);
    if (n < 0)
        return false;
    // An empty datagram gives n == 0 and still counts as received.
    datagram.assign(buffer, static_cast<std::size_t>(n));
    return true;
}

} // namespace VX::Platform::Testing
