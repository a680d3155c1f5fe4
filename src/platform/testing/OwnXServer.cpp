/*
 * Starts a private Xvfb for a test, learns its display number through a pipe, connects to it and
 * ends it on destruction. The constructor tries numbers until Start says to stop; success leaves
 * m_name set, failure leaves it empty with the reason in m_failure. Stop also cleans up after a
 * server that started but cannot be reached.
 */
#include "platform/testing/OwnXServer.h"

#include "platform/testing/WaitUntil.h"

#include <X11/Xlib.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace VX::Platform::Testing
{


OwnXServer::OwnXServer(const std::string& screen, int dpi)
{
    int first = -1, last = -1;
    if (const char* range = std::getenv("VX_OWN_DISPLAYS"); range && *range)
    {
        // 60-79 gives 60 and 79; 79-60, a lone 60 or a negative start is refused.
        if (std::sscanf(range, "%d-%d", &first, &last) != 2 || first < 0 || last < first)
        {
            m_failure = "VX_OWN_DISPLAYS is not a range such as 60-79: " + std::string(range);
            return;
        }
    }
    // Without a range, one try: Xvfb looks for a free number itself.
    for (int number = first; number <= last; ++number)
        if (Start(number, screen, dpi))
            break;
    if (m_name.empty() && m_failure.empty())
        m_failure = "no display number of VX_OWN_DISPLAYS (" + std::to_string(first) + "-" + std::to_string(last) +
                    ") is free";
}

OwnXServer::~OwnXServer()
{
    Stop();
}

// Returns false when Xvfb ended without naming a display, so the constructor tries the next
// number; true ends the search, whether the server runs or m_failure says why not.
bool OwnXServer::Start(int number, const std::string& screen, int dpi)
{
    // Xvfb writes the number it took on the pipe once it accepts connections.
    int pipe[2];
    // Both ends are close-on-exec, and the write end is then made inheritable for Xvfb. The
    // parent's copy is closed after the spawn; kept open, it would hide Xvfb's exit from the read
    // below.
    if (::pipe2(pipe, O_CLOEXEC) != 0)
    {
        m_failure = std::string("no pipe for Xvfb: ") + std::strerror(errno);
        return true;
    }
    (void)::fcntl(pipe[1], F_SETFD, 0);
    std::vector<std::string> arguments{"Xvfb"};
    if (number >= 0)
        arguments.push_back(":" + std::to_string(number));
    for (const std::string& argument : {std::string("-displayfd"), std::to_string(pipe[1]), std::string("-nolisten"),
                                        std::string("tcp"), std::string("-noreset"), std::string("-screen"),
                                        std::string("0"), screen + "x24", std::string("-dpi"), std::to_string(dpi)})
        arguments.push_back(argument);
    std::vector<char*> argv;
    // The pointers lead into arguments, which must not change from here until the spawn.
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int error = posix_spawnp(&pid, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe[1]);
    if (error != 0)
    {
        ::close(pipe[0]);
        m_installed = error != ENOENT;
        m_failure = std::string("Xvfb cannot be started: ") + std::strerror(error);
        return true;
    }

    std::string taken;
    bool closed = false; // Xvfb closed the pipe: it has ended, or is ending
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    for (char c = 0; c != '\n' && !closed;)
    {
        // Recomputed for each byte, so the 15 s bound the whole answer. Reading 6, 1 and a newline
        // gives the name :61.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd ready{pipe[0], POLLIN, 0};
        if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0)
            break;
        closed = ::read(pipe[0], &c, 1) != 1;
        if (!closed && c != '\n')
            taken += c;
    }
    ::close(pipe[0]);
    if (taken.empty())
    {
        // Closed without a number: another server has that one.
        if (!closed)
            ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (closed)
            return false;
        m_failure = "Xvfb took no display within 15 s";
        return true;
    }
    // Recorded before connecting, so that Stop can end the server if the connection fails.
    m_pid = pid;
    const std::string name = ":" + taken;
    // Held for the server's life.
    WaitUntil([&] { return (m_display = XOpenDisplay(name.c_str())) != nullptr; }, std::chrono::milliseconds(5000));
    if (!m_display)
    {
        m_failure = "the X server " + name + " cannot be reached";
        Stop();
        return true;
    }
    m_name = name;
    return true;
}

void OwnXServer::Stop()
{
    // Closed while the server still runs, since Xlib treats a broken connection as fatal.
    if (m_display)
        XCloseDisplay(m_display);
    m_display = nullptr;
    // Lets Stop run twice, and keeps kill from a pid of 0 or below, which would address a group of
    // processes.
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGTERM);
    int status = 0;
    // A server that ignores SIGTERM is killed after 5 s; either way it is reaped here and leaves
    // no zombie.
    if (!WaitUntil([&] { return ::waitpid(m_pid, &status, WNOHANG) == m_pid; }, std::chrono::milliseconds(5000)))
    {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, &status, 0);
    }
    m_pid = -1;
    m_name.clear();
}

} // namespace VX::Platform::Testing
