#include "platform/testing/DisplayLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>

namespace VX::Platform::Testing
{

DisplayLock::DisplayLock()
{
    std::string name = "/tmp/vx-display-lock-";
    const char* display = std::getenv("DISPLAY");
    for (const char* c = display ? display : ""; *c; ++c)
        name += (*c == '/' ? '_' : *c);
    m_fd = open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_fd >= 0)
        while (flock(m_fd, LOCK_EX) != 0)
        {
        }
}

DisplayLock::~DisplayLock()
{
    if (m_fd >= 0)
        close(m_fd);
}

} // namespace VX::Platform::Testing
