#pragma once
// Holds a lock for a scope when there is one; containers shared by one thread have none.

namespace VX::detail
{

template <class Lock>
class OptionalLockGuard
{
public:
    explicit OptionalLockGuard(Lock* lock) : m_lock(lock)
    {
        if (m_lock)
            m_lock->Lock();
    }
    ~OptionalLockGuard()
    {
        if (m_lock)
            m_lock->Unlock();
    }
    OptionalLockGuard(const OptionalLockGuard&) = delete;
    OptionalLockGuard& operator=(const OptionalLockGuard&) = delete;

private:
    Lock* m_lock;
};

} // namespace VX::detail
