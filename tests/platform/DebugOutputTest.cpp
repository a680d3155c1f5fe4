/*
 * Sends datagrams through the system's debug output to a receiver in the same process, and tries
 * names and addresses that lead nowhere. An address is resolved first and then opened with a port.
 */
#include "platform/DebugOutput.h"
#include "platform/testing/UdpReceiver.h"

#include <gtest/gtest.h>

namespace
{

TEST(SystemDebugOutput, sends_datagrams_to_a_loopback_address)
{
    VX::Platform::Testing::UdpReceiver receiver;
    auto output = VX::Platform::CreateSystemDebugOutput();
    auto socket = output->OpenDatagramSocket(output->ResolveIPv4("127.0.0.1"), receiver.Port());
    ASSERT_NE(socket, nullptr);

    ASSERT_TRUE(socket->Send("first"));
    // The length is given because the text holds a zero byte: 3 + 1 + 5 = 9.
    ASSERT_TRUE(socket->Send(std::string("two\0bytes", 9)));
    std::string datagram;
    ASSERT_TRUE(receiver.Receive(datagram));
    EXPECT_EQ(datagram, "first");
    ASSERT_TRUE(receiver.Receive(datagram));
    EXPECT_EQ(datagram, std::string("two\0bytes", 9));
}

TEST(SystemDebugOutput, finds_no_address_for_what_is_not_one)
{
    auto output = VX::Platform::CreateSystemDebugOutput();
    EXPECT_EQ(output->ResolveIPv4(""), "");
    // Failure is a null socket.
    EXPECT_EQ(output->OpenDatagramSocket("not an address", 9000), nullptr);
    EXPECT_FALSE(output->GetHostName().empty());
}

} // namespace
