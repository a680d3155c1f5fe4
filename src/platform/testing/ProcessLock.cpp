/*
 * Holds an exclusive flock on a file in /tmp for the object's life; closing the descriptor
 * releases it, and the file stays behind.
 */
#include "platform/testing/ProcessLock.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace VX::Platform::Testing
{

std::string ProcessLock::PathOf(const std::string& name)
{
    std::string path = "/tmp/vx-";
    for (char c : name)
        path += (c == '/' ? '_' : c);
    return path;
}

ProcessLock::ProcessLock(const std::string& name)
{
    // O_CLOEXEC keeps a program started meanwhile from inheriting the descriptor, and the lock
    // with it.
    m_fd = open(PathOf(name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_fd >= 0)
        while (flock(m_fd, LOCK_EX) != 0 && errno == EINTR)
        {
        }
}

ProcessLock::~ProcessLock()
{
    if (m_fd >= 0)
        close(m_fd);
}

} // namespace VX::Platform::Testing
