/*
 * Starts openbox as a child process on the named X server and holds it for the object's lifetime.
 * The constructor connects, checks that the screen has no manager, spawns the program and polls
 * until the child either owns the manager selection or has exited. The outcome is kept in two
 * fields: a positive m_pid is a child still to be reaped, and an empty m_failure means the screen
 * was taken. The destructor relies on m_pid alone, so it also ends a child that started but missed
 * the deadline.
 */
#include "ScopedOpenbox.h"

#include "EndToEndDriver.h"

#include "platform/testing/DisplayLock.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace EndToEnd
{

namespace
{

// Some client owns the screen's window-manager selection.
bool ManagerOwnsScreen(Display* display)
{
    const Atom selection = XInternAtom(display, "WM_S0", False);
    return XGetSelectionOwner(display, selection) != 0;
}

// Looked up on the system's standard path: a test's PATH may hold only its fake helpers.
std::string FindOpenbox()
{
    // The first call only asks for the size, which counts the ending null; the resize below drops
    // that null again.
    std::string folders(confstr(_CS_PATH, nullptr, 0), '\0');
    confstr(_CS_PATH, folders.data(), folders.size());
    folders.resize(std::strlen(folders.c_str()));
    // With "/bin:/usr/bin" (13 characters) from goes 0, 5, 14: the last folder has no colon, so to
    // becomes 13 and the next from passes the end.
    for (std::size_t from = 0; from <= folders.size();)
    {
        const std::size_t to = std::min(folders.find(':', from), folders.size());
        const std::string program = folders.substr(from, to - from) + "/openbox";
        if (access(program.c_str(), X_OK) == 0)
            return program;
        from = to + 1;
    }
    return {};
}

} // namespace

ScopedOpenbox::ScopedOpenbox(const std::string& name)
{
    Display* display = nullptr;
    // A server may turn a connection away for a moment.
    Driver::WaitUntil([&] { return (display = XOpenDisplay(name.c_str())) != nullptr; }, 2000);
    if (!display)
    {
        m_failure = "the X server " + name + " cannot be reached";
        return;
    }
    {
        // No other test's window shows while the manager takes the screen over.
        VX::Platform::Testing::DisplayLock lock;
        if (ManagerOwnsScreen(display))
            m_failure = "another window manager already runs on " + name;
        else
        {
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
            posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
            std::string program = FindOpenbox();
            char noSession[] = "--sm-disable";
            char* argv[] = {program.data(), noSession, nullptr};
            std::string displayVariable = "DISPLAY=" + name;
            // The child gets exactly one DISPLAY, this server's: the inherited entry is skipped in
            // the loop. The array only points into displayVariable and environ, so both must stay
            // unchanged until the spawn.
            std::vector<char*> environment{displayVariable.data()};
            for (char** variable = environ; *variable; ++variable)
                if (std::strncmp(*variable, "DISPLAY=", 8) != 0)
                    environment.push_back(*variable);
            environment.push_back(nullptr);
            // posix_spawn returns its error number instead of setting errno, so a program that was
            // not found can share the same path as ENOENT.
            const int error = program.empty() ? ENOENT
                                              : posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv,
                                                            environment.data());
            if (error != 0)
            {
                m_pid = -1;
                m_failure = "openbox cannot be started (" + std::string(std::strerror(error)) +
                            "; scripts/setup installs it)";
            }
            posix_spawn_file_actions_destroy(&actions);
        }
        if (m_pid > 0 && !Driver::WaitUntil(
                             [&] {
                                 int status = 0;
                                 if (waitpid(m_pid, &status, WNOHANG) == m_pid)
                                 {
                                     // The child is reaped here, so its number may be reused:
                                     // clearing it keeps the destructor from signalling an
                                     // unrelated process. Returning true ends the wait early.
                                     m_pid = -1;
                                     return true;
                                 }
                                 return ManagerOwnsScreen(display);
                             },
                             15000))
            m_failure = "openbox did not take the screen within 15 s";
        // A failed spawn also leaves -1, but its own message is already set and stays.
        if (m_pid < 0 && m_failure.empty())
            m_failure = "openbox ended at once";
    }
    XCloseDisplay(display);
}

ScopedOpenbox::~ScopedOpenbox()
{
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGTERM);
    int status = 0;
    if (!Driver::WaitUntil([&] { return waitpid(m_pid, &status, WNOHANG) == m_pid; }, 5000))
    {
        // SIGKILL cannot be caught or ignored, so the wait that follows may block.
        kill(m_pid, SIGKILL);
        waitpid(m_pid, &status, 0);
    }
}

} // namespace EndToEnd
