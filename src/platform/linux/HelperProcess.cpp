/*
 * Runs a child program with posix_spawn and follows it to its end from the caller's own event
 * loop. After a successful Start, the caller waits on GetDescriptors for at most GetTimeoutMs,
 * then calls Process, and repeats until HasEnded. Process, Terminate and Detach set m_ended, which
 * keeps the later calls from signalling or waiting for a process id that the system may have given
 * to another process. FindProgram and HasDesktopDisplay stand apart and help to decide beforehand
 * whether a helper can be run.
 */
#include "platform/linux/HelperProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

extern char** environ;

namespace VX::Platform::Detail
{

namespace
{
// The regular-file test is needed because directories pass X_OK too, where it means the right to
// enter them.
bool IsExecutable(const std::string& path)
{
    struct stat status{};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The descriptor turns readable when the process ends. With -1 the callers fall back to looking at
// intervals.
int OpenProcessDescriptor(pid_t pid)
{
#ifdef SYS_pidfd_open
    const long fd = ::syscall(SYS_pidfd_open, pid, 0);
    if (fd >= 0)
    {
        ::fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
        return static_cast<int>(fd);
    }
#endif
    return -1;
}

// Follows the shell's convention: exit code 3 gives 3, an end by SIGKILL (9) gives 137.
int StatusOf(int waitStatus)
{
    if (WIFEXITED(waitStatus))
        return WEXITSTATUS(waitStatus);
    if (WIFSIGNALED(waitStatus))
        return 128 + WTERMSIG(waitStatus);
    return -1;
}
} // namespace

std::string FindProgram(const std::string& name)
{
    if (name.empty())
        return {};
    if (name.find('/') != std::string::npos)
        return IsExecutable(name) ? name : std::string();
    const char* path = std::getenv("PATH");
    const std::string list = path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    for (;;)
    {
        const std::size_t end = list.find(':', start);
        std::string folder = list.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // An empty entry in PATH means the current folder: "/usr/bin::/bin" is searched as
        // /usr/bin, ".", /bin.
        if (folder.empty())
            folder = ".";
        const std::string candidate = folder + "/" + name;
        if (IsExecutable(candidate))
            return candidate;
        if (end == std::string::npos)
            return {};
        start = end + 1;
    }
}

bool HasDesktopDisplay()
{
    // A variable that is set but empty counts as not set.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* value = std::getenv(name); value && *value)
            return true;
    return false;
}

HelperProcess::~HelperProcess()
{
    if (m_pid > 0 && !m_ended)
        Terminate();
    CloseDescriptors();
}

int HelperProcess::Start(const std::string& path, const std::vector<std::string>& argv, bool collectOutput)
{
    // An object runs one child in its life: m_pid is not reset after the end, so a second start is
    // refused.
    if (m_pid > 0 || argv.empty())
        return EINVAL;
    int pipeFds[2] = {-1, -1};
    if (collectOutput && ::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0)
        return errno;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (collectOutput)
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);

    // The child starts with no signal blocked and default dispositions, whatever the caller's
    // thread had.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    // A signal the caller ignores would stay ignored across exec; Terminate counts on SIGTERM
    // having its default effect.
    for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGPIPE, SIGCHLD})
        sigaddset(&defaults, signal);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> args;
    // The pointers lead into argv's strings, which outlive the spawn call.
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    pid_t pid = -1;
    const int error = posix_spawn(&pid, path.c_str(), &actions, &attributes, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // While the parent held a write end, ReadOutput could never see the end of the output.
    if (collectOutput)
        ::close(pipeFds[1]);
    // m_pid is still -1 here, so Start may be tried again after a failure.
    if (error != 0)
    {
        if (collectOutput)
            ::close(pipeFds[0]);
        return error;
    }
    m_pid = pid;
    m_outFd = collectOutput ? pipeFds[0] : -1;
    m_pidFd = OpenProcessDescriptor(pid);
    return 0;
}

// Ask again before each wait: ReadOutput closes the pipe at its end, and nothing is left to wait
// on once the child ended.
std::vector<int> HelperProcess::GetDescriptors() const
{
    std::vector<int> fds;
    if (m_ended)
        return fds;
    if (m_outFd >= 0)
        fds.push_back(m_outFd);
    if (m_pidFd >= 0)
        fds.push_back(m_pidFd);
    return fds;
}

int HelperProcess::GetTimeoutMs() const
{
    return !m_ended && m_pid > 0 && m_pidFd < 0 ? 50 : -1;
}

// Empties the pipe until it would block or ends. At the end the descriptor is closed, as it would
// otherwise wake every later poll. Output past the limit is still read but dropped; the size is
// tested before appending, so m_output can reach 1048575 + 4096 bytes.
void HelperProcess::ReadOutput()
{
    if (m_outFd < 0)
        return;
    char buffer[4096];
    for (;;)
    {
        const ssize_t count = ::read(m_outFd, buffer, sizeof buffer);
        if (count > 0)
        {
            // A chooser's answer is a few paths; a helper that floods us is cut off.
            if (m_output.size() < (1u << 20))
                m_output.append(buffer, static_cast<std::size_t>(count));
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        if (count == 0)
        {
            ::close(m_outFd);
            m_outFd = -1;
        }
        return;
    }
}

void HelperProcess::Process()
{
    if (m_ended || m_pid <= 0)
        return;
    ReadOutput();
    int waitStatus = 0;
    pid_t done;
    do
        done = ::waitpid(m_pid, &waitStatus, WNOHANG);
    while (done < 0 && errno == EINTR);
    if (done == 0)
        return;
    // A failed waitpid also counts as the end, with status -1, since there is no child left to
    // follow.
    m_status = done == m_pid ? StatusOf(waitStatus) : -1;
    // What the child wrote before it ended is in the pipe now; a grandchild holding the pipe
    // does not keep us waiting.
    ReadOutput();
    m_ended = true;
    CloseDescriptors();
}

void HelperProcess::Terminate(int graceMs)
{
    if (m_pid <= 0 || m_ended)
        return;
    ::kill(m_pid, SIGTERM);
    // A helper that ignores the request is not waited for without end.
    int waitStatus = 0;
    // Zero means not reaped yet. The timed branch may reap the child itself, and then the last
    // loop must not wait again.
    pid_t done = 0;
    if (m_pidFd >= 0)
    {
        pollfd ended{m_pidFd, POLLIN, 0};
        // Zero from poll means the grace time ran out with the child still running.
        if (::poll(&ended, 1, graceMs) == 0)
            ::kill(m_pid, SIGKILL);
    }
    else
    {
        // No process descriptor to wait on: look now and then until the grace time is over.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(graceMs, 0));
        for (;;)
        {
            done = ::waitpid(m_pid, &waitStatus, WNOHANG);
            if (done < 0 && errno == EINTR)
                continue;
            if (done != 0 || std::chrono::steady_clock::now() >= deadline)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (done == 0)
            ::kill(m_pid, SIGKILL);
    }
    // Blocks until the child is reaped, so that no zombie stays behind; an interrupted wait is set
    // back to zero and repeated.
    while (done == 0)
    {
        done = ::waitpid(m_pid, &waitStatus, 0);
        if (done < 0 && errno == EINTR)
            done = 0;
    }
    m_status = done == m_pid ? StatusOf(waitStatus) : -1;
    m_ended = true;
    CloseDescriptors();
}

// The waiting thread holds a copy of the process id and not this object, which may be destroyed
// meanwhile. HasEnded answers true from here on although the child runs, and the status stays -1.
// A child whose output was collected loses its reader.
void HelperProcess::Detach()
{
    if (m_pid > 0 && !m_ended)
    {
        const pid_t pid = m_pid;
        std::thread([pid] {
            while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR)
            {
            }
        }).detach();
        m_ended = true;
    }
    CloseDescriptors();
}

// Resetting to -1 makes a second call harmless, as when the destructor follows Terminate.
void HelperProcess::CloseDescriptors()
{
    if (m_outFd >= 0)
        ::close(m_outFd);
    if (m_pidFd >= 0)
        ::close(m_pidFd);
    m_outFd = -1;
    m_pidFd = -1;
}

} // namespace VX::Platform::Detail
