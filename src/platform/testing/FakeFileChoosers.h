#pragma once
// Stand-ins for the desktop's file choosers, for tests: helper programs (zenity, kdialog,
// xdg-open) as scripts that log their arguments and print scripted answers, a private session
// bus, and a file-chooser portal served on that bus from a thread of the test.

#include "platform/FileChooser.h"
#include "platform/testing/ScopedEnvironment.h"
#include "platform/testing/TempFolder.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace VX::Platform::Detail
{
class HelperProcess;
}

namespace VX::Platform::Testing
{

// A folder of fake helper programs, made the whole PATH while the object lives (so no real
// chooser is found), with DISPLAY set so that they count as usable.
class FakeHelperPrograms
{
public:
    FakeHelperPrograms();
    ~FakeHelperPrograms();

    // A program that logs its arguments and answers output with the exit status. call: the
    // answer of that call only (0 the first); -1 the answer of every call without its own.
    void Add(const std::string& name, const std::string& output, int status, int call = -1);
    // The program then waits, before answering, until OpenGate is called.
    void AddGate(const std::string& name);
    void OpenGate(const std::string& name);

    // Every call's arguments, without the program's name.
    std::vector<std::vector<std::string>> GetCalls(const std::string& name) const;
    // A program started without being waited for logs its call when it gets to it: waits until
    // it has been called count times; false when the time ran out.
    bool WaitForCalls(const std::string& name, std::size_t count, int timeoutMs = 10000) const;
    const std::string& GetFolder() const { return m_folder.Path(); }

private:
    TempFolder m_folder;
    std::unique_ptr<ScopedEnvironment> m_path;
    std::unique_ptr<ScopedEnvironment> m_display;
};

// The children of this process still there, running or ended and not reaped: their /proc
// stat lines ("pid (name) state ...").
std::vector<std::string> ChildProcesses();

// A dbus-daemon of the test's own (no service activation), whose address is the session bus
// while the object lives.
class PrivateSessionBus
{
public:
    PrivateSessionBus();
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    bool IsRunning() const { return !m_address.empty(); }
    const std::string& GetAddress() const { return m_address; }
    const std::string& GetError() const { return m_error; }

private:
    TempFolder m_folder;
    std::unique_ptr<Detail::HelperProcess> m_daemon;
    std::string m_address;
    std::string m_error;
    std::unique_ptr<ScopedEnvironment> m_environment;
};

// What the portal was asked.
struct PortalRequest
{
    std::string method;       // "OpenFile" or "SaveFile"
    std::string sender;       // the caller's unique name
    std::string parent;
    std::string title;
    std::string token;
    std::string handle;       // the request object answered
    bool modal = false;
    bool multiple = false;
    std::vector<FileFilter> filters;
    std::string folder;       // current_folder without its terminator
    std::string name;         // current_name
};

struct PortalAnswer
{
    std::uint32_t response = 0;       // 0 chosen, 1 cancelled, 2 other
    std::vector<std::string> uris;
    std::string filter;               // current_filter's name; empty for none
    bool hold = false;                // answer nothing until the request is closed
    std::string error;                // answer the call with this D-Bus error instead
};

// The file-chooser portal on the bus at address, served by a thread of its own.
class TestFileChooserPortal
{
public:
    explicit TestFileChooserPortal(const std::string& address);
    ~TestFileChooserPortal();
    TestFileChooserPortal(const TestFileChooserPortal&) = delete;
    TestFileChooserPortal& operator=(const TestFileChooserPortal&) = delete;

    // The name is owned and calls are served.
    bool IsServing() const { return m_serving; }
    // Answers for the next requests, in order; without one a request is cancelled.
    void Answer(PortalAnswer answer);
    // Runs on the portal's thread after each request is recorded and its handle returned,
    // before its Response is sent.
    void OnRequest(std::function<void()> callback);

    std::vector<PortalRequest> GetRequests() const;
    std::vector<std::string> GetClosedHandles() const;
    // Bounded waits; false on time-out.
    bool WaitForClose(std::size_t count, int timeoutMs = 5000) const;

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
    bool m_serving = false;
};

// Sends a Response for handle from a connection of its own, as any other program on the bus
// could: to destination alone when one is given, else to whoever listens. Returns once the
// bus has passed it on, so it arrives before anything sent afterwards; false if it could not.
bool SendForeignPortalResponse(const std::string& address, const std::string& destination,
                               const std::string& handle, const PortalAnswer& answer);

} // namespace VX::Platform::Testing
