#pragma once
// A lock between the test processes of a run, by name: tests that share something outside their
// own process (a server, a file beside the test programs) take it, as tests run side by side.

#include <string>

namespace VX::Platform::Testing
{

class ProcessLock
{
public:
    // Blocks until no other process holds a lock of this name.
    explicit ProcessLock(const std::string& name);
    ~ProcessLock();
    ProcessLock(const ProcessLock&) = delete;
    ProcessLock& operator=(const ProcessLock&) = delete;

    // The file locked for a name, in /tmp.
    static std::string PathOf(const std::string& name);

private:
    int m_fd = -1;
};

} // namespace VX::Platform::Testing
