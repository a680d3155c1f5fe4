#include "ScopedOpenbox.h"

#include "platform/testing/DisplayLock.h"

#include <X11/Xlib.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace EndToEnd
{

namespace
{

using namespace std::chrono_literals;

// Some client owns the screen's window-manager selection.
bool ManagerOwnsScreen(Display* display)
{
    const Atom selection = XInternAtom(display, "WM_S0", False);
    return XGetSelectionOwner(display, selection) != 0;
}

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done())
    {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

} // namespace

ScopedOpenbox::ScopedOpenbox()
{
    const char* name = std::getenv("DISPLAY");
    Display* display = name ? XOpenDisplay(name) : nullptr;
    if (!display)
    {
        m_failure = "the X server cannot be reached";
        return;
    }
    {
        // No other test's window shows while the manager takes the screen over.
        VX::Platform::Testing::DisplayLock lock;
        if (ManagerOwnsScreen(display))
            m_failure = "another window manager already runs on " + std::string(name);
        else
        {
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
            posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
            char program[] = "openbox";
            char noSession[] = "--sm-disable";
            char* argv[] = {program, noSession, nullptr};
            if (posix_spawnp(&m_pid, program, &actions, nullptr, argv, environ) != 0)
            {
                m_pid = -1;
                m_failure = "openbox cannot be started (scripts/setup installs it)";
            }
            posix_spawn_file_actions_destroy(&actions);
        }
        if (m_pid > 0 && !WaitFor(
                             [&] {
                                 int status = 0;
                                 if (waitpid(m_pid, &status, WNOHANG) == m_pid)
                                 {
                                     m_pid = -1;
                                     return true;
                                 }
                                 return ManagerOwnsScreen(display);
                             },
                             15s))
            m_failure = "openbox did not take the screen within 15 s";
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
    if (!WaitFor([&] { return waitpid(m_pid, &status, WNOHANG) == m_pid; }, 5s))
    {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, &status, 0);
    }
}

} // namespace EndToEnd
