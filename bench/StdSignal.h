#pragma once
// The baselines' auto-reset signal from the standard library: a flag under a mutex with a
// condition variable. Set raises it and wakes the waiter; Wait blocks until it is raised and
// lowers it again.

#include <condition_variable>
#include <mutex>

namespace VXBench
{

class StdSignal
{
public:
    void Set()
    {
        {
            std::lock_guard lock(m_mutex);
            m_set = true;
        }
        m_wake.notify_one();
    }
    void Wait()
    {
        std::unique_lock lock(m_mutex);
        m_wake.wait(lock, [this] { return m_set; });
        m_set = false;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_set = false;
};

} // namespace VXBench
