#pragma once
// A debug output that keeps everything written to it, with name lookups and sockets that tests
// set up. Any thread.

#include "platform/DebugOutput.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace VX::Platform::Testing
{

class CapturingDebugOutput final : public IDebugOutput
{
public:
    struct Datagram
    {
        std::string address;
        std::uint16_t port = 0;
        std::string bytes;

        bool operator==(const Datagram&) const = default;
    };

    // Set-up: lookups find nothing and sockets open until told otherwise.
    void SetHostAddress(const std::string& host, const std::string& address);
    void SetHostName(const std::string& name);
    void SetSocketsFail(bool fail);

    std::vector<std::string> DebuggerPieces() const;
    // The pieces joined.
    std::string DebuggerText() const;
    std::vector<std::string> ConsolePieces() const;
    std::vector<Datagram> Datagrams() const;
    int ConsoleAttachCount() const;
    int SocketsOpened() const;

    void WriteToDebugger(std::string_view text) override;
    void AttachConsole() override;
    void WriteToConsole(std::string_view text) override;
    std::string ResolveIPv4(const std::string& host) override;
    std::string GetHostName() override;
    std::unique_ptr<IDatagramSocket> OpenDatagramSocket(const std::string& address, std::uint16_t port) override;

private:
    class Socket;

    mutable std::mutex m_lock;
    std::map<std::string, std::string> m_addresses;
    std::string m_hostName;
    bool m_socketsFail = false;
    std::vector<std::string> m_debugger;
    std::vector<std::string> m_console;
    std::vector<Datagram> m_datagrams;
    int m_attachCount = 0;
    int m_socketsOpened = 0;
};

} // namespace VX::Platform::Testing
