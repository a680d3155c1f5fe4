/*
 * Loads the cores from a keeper thread, which first waits for a file lock shared between processes
 * and then spins with one helper for each further core. The constructor opens the lock file before
 * starting the keeper, which reads the descriptor. The destructor raises the stop flag, wakes the
 * keeper and joins it before closing the file.
 */
#include "BusyCores.h"

#include "platform/testing/ProcessLock.h"

#include <algorithm>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <unistd.h>

namespace EndToEnd
{

BusyCores::BusyCores(std::chrono::seconds limit)
{
    m_fd = open(VX::Platform::Testing::ProcessLock::PathOf("busy-cores").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    m_keeper = std::thread([this, until = std::chrono::steady_clock::now() + limit] { Keep(until); });
}

BusyCores::~BusyCores()
{
    {
        // Taken so that the stop cannot fall between the keeper's check of the flag and its sleep,
        // where the wake-up would be lost.
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_stopped.notify_all();
    m_keeper.join();
    if (m_fd >= 0)
        close(m_fd);
}

int BusyCores::Cores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set);
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

void BusyCores::Keep(std::chrono::steady_clock::time_point until)
{
    const auto spin = [&] {
        while (!m_stop.load(std::memory_order_relaxed) && std::chrono::steady_clock::now() < until)
        {
        }
    };
    // Without the lock file, this process spins on its own.
    while (m_fd >= 0 && flock(m_fd, LOCK_EX | LOCK_NB) != 0)
    {
        // Another busy test spins for the machine; its end is seen within a few milliseconds.
        const auto next = std::min(until, std::chrono::steady_clock::now() + std::chrono::milliseconds(20));
        std::unique_lock lock(m_mutex);
        if (m_stopped.wait_until(lock, next, [&] { return m_stop.load(); }) || next == until)
            return;
    }
    std::vector<std::thread> spinners;
    // Counts from 1 because the keeper spins too: four cores need three more threads.
    for (int core = 1; core < Cores(); ++core)
        spinners.emplace_back(spin);
    spin();
    for (std::thread& spinner : spinners)
        spinner.join();
    if (m_fd >= 0)
        flock(m_fd, LOCK_UN);
}

} // namespace EndToEnd
