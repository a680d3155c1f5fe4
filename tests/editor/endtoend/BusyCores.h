#pragma once
// Every core this process may run on kept busy at normal priority, for as long as the object
// lives: the machine a CI run gives a test beside other jobs, where the manager's answers and the
// editor's own events come late and out of the order a quiet machine shows. One spinning thread a
// core; they stop when the object goes, or at the limit should it never go, and cannot outlive
// the process.
//
// The run's busy tests share one set of spinners: the process that holds a lock between them
// spins, and another takes over when it ends. Two sets side by side would starve the editors
// beyond what any busy machine does, and waiting for the lock before the test would spend the
// later tests' time.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace EndToEnd
{

class BusyCores
{
public:
    explicit BusyCores(std::chrono::seconds limit);
    ~BusyCores();
    BusyCores(const BusyCores&) = delete;
    BusyCores& operator=(const BusyCores&) = delete;

    // The cores this process may run on: those its affinity allows (a CI job pinned to two cores
    // of a larger machine has two), else the machine's.
    static int Cores();

private:
    void Keep(std::chrono::steady_clock::time_point until);

    int m_fd = -1;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::condition_variable m_stopped;
    std::thread m_keeper;
};

} // namespace EndToEnd
