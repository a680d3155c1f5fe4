#pragma once
// Where debug text goes: the debugger, the console once one was asked for, and UDP datagrams.
// Text is UTF-8. Any thread.
//
// On Linux there is no debugger channel a program can write to: the debugger's text goes to
// standard error. Asking for a console makes the standard streams unbuffered, so text written
// there appears at once; the console is the terminal the program already has.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace VX::Platform
{

class IDatagramSocket
{
public:
    virtual ~IDatagramSocket() = default;
    // One datagram to the socket's destination; false when it was not sent.
    virtual bool Send(std::string_view bytes) = 0;
};

class IDebugOutput
{
public:
    virtual ~IDebugOutput() = default;

    virtual void WriteToDebugger(std::string_view text) = 0;
    virtual void AttachConsole() = 0;
    virtual void WriteToConsole(std::string_view text) = 0;

    // The first IPv4 address of host as dotted text, or empty when it cannot be found.
    virtual std::string ResolveIPv4(const std::string& host) = 0;
    // The machine's own name, or empty.
    virtual std::string GetHostName() = 0;
    // A UDP socket that sends to a dotted IPv4 address and port; null when none can be made.
    virtual std::unique_ptr<IDatagramSocket> OpenDatagramSocket(const std::string& address, std::uint16_t port) = 0;
};

// The output the framework's debug streams use. Until one is installed, the first use installs
// the system's.
std::shared_ptr<IDebugOutput> GetDebugOutput();
void SetDebugOutput(std::shared_ptr<IDebugOutput> output);

std::shared_ptr<IDebugOutput> CreateSystemDebugOutput();

} // namespace VX::Platform
