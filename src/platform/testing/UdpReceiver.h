#pragma once
// A UDP socket bound to a free port on the loopback address, for tests that check what was
// sent over the network.

#include <cstdint>
#include <string>

namespace VX::Platform::Testing
{

class UdpReceiver
{
public:
    UdpReceiver();
    ~UdpReceiver();
    UdpReceiver(const UdpReceiver&) = delete;
    UdpReceiver& operator=(const UdpReceiver&) = delete;

    std::uint16_t Port() const { return m_port; }
    // The next datagram; false when none arrives within the time-out.
    bool Receive(std::string& datagram, int timeoutMs = 5000);

private:
    int m_descriptor = -1;
    std::uint16_t m_port = 0;
};

} // namespace VX::Platform::Testing
