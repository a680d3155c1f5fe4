#include "platform/testing/DisplayLock.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <sstream>
#include <utility>
#include <vector>

namespace VX::Platform::Testing
{

namespace
{

constexpr const char* kPool = "VX_TEST_DISPLAYS";

// "96,192" display names per pair; a pair missing either name is left out.
std::vector<std::pair<std::string, std::string>> PoolPairs(const char* pool)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    std::istringstream words(pool);
    std::string word;
    while (words >> word)
    {
        const std::size_t comma = word.find(',');
        if (comma != std::string::npos && comma > 0 && comma + 1 < word.size())
            pairs.emplace_back(word.substr(0, comma), word.substr(comma + 1));
    }
    return pairs;
}

} // namespace

void DisplayLock::ClaimDisplays()
{
    static std::mutex claiming;
    std::lock_guard lock(claiming);
    const char* pool = std::getenv(kPool);
    if (!pool || !*pool)
        return;
    const auto pairs = PoolPairs(pool);
    if (pairs.empty())
        return;
    for (;;)
    {
        bool reachable = false;
        for (const auto& [normal, large] : pairs)
        {
            // Held, never closed, until the process ends; not passed on to programs it starts,
            // which learn the pair from the environment instead.
            const std::string path = ProcessLock::PathOf("display-pair-" + normal);
            const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            if (fd < 0)
                continue;
            reachable = true;
            if (flock(fd, LOCK_EX | LOCK_NB) == 0)
            {
                setenv("DISPLAY", normal.c_str(), 1);
                setenv("VX_HIGHDPI_DISPLAY", large.c_str(), 1);
                unsetenv(kPool);
                return;
            }
            close(fd);
        }
        if (!reachable)
            return;
        // Every pair is some other test's: look again shortly.
        poll(nullptr, 0, 20);
    }
}

DisplayLock::DisplayLock() : m_lock((ClaimDisplays(), LockName()))
{
}

std::string DisplayLock::LockName()
{
    const char* display = std::getenv("DISPLAY");
    return std::string("display-lock-") + (display ? display : "");
}

} // namespace VX::Platform::Testing
