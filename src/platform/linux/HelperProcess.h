#pragma once
// A helper program started without a shell (argv only), its output collected without blocking,
// its end seen through a process descriptor. One thread at a time.

#include <sys/types.h>

#include <string>
#include <vector>

namespace VX::Platform::Detail
{

// The program's path from PATH (a name holding "/" is taken as it is); empty when not found.
std::string FindProgram(const std::string& name);

// A display to show a helper's window on: DISPLAY or WAYLAND_DISPLAY is set.
bool HasDesktopDisplay();

class HelperProcess
{
public:
    HelperProcess() = default;
    // A child still running is terminated and reaped.
    ~HelperProcess();
    HelperProcess(const HelperProcess&) = delete;
    HelperProcess& operator=(const HelperProcess&) = delete;

    // Standard input reads /dev/null; standard output is collected when asked, else it goes to
    // /dev/null. Answers 0 or the errno value of the failure.
    int Start(const std::string& path, const std::vector<std::string>& argv, bool collectOutput);

    std::vector<int> GetDescriptors() const;
    // Milliseconds until the next look when the system gives no process descriptor; else -1.
    int GetTimeoutMs() const;
    // Reads what output there is and reaps the child once it ended.
    void Process();
    bool HasEnded() const { return m_ended; }
    // The exit code, or 128 + the signal that ended it.
    int GetExitStatus() const { return m_status; }
    const std::string& GetOutput() const { return m_output; }

    // SIGTERM, then waits for the end; SIGKILL when the child is still there after graceMs.
    void Terminate(int graceMs = 2000);
    // Leaves the child running; it is reaped when it ends.
    void Detach();

private:
    void ReadOutput();
    void CloseDescriptors();

    pid_t m_pid = -1;
    int m_outFd = -1;
    int m_pidFd = -1;
    bool m_ended = false;
    int m_status = -1;
    std::string m_output;
};

} // namespace VX::Platform::Detail
