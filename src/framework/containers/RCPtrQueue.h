#pragma once
// First-in, first-out queue of counted pointers in a ring that grows by one slot when full.
// With a lock: any number of producer threads and one consumer.

#include "framework/core/detail/OptionalLockGuard.h"
#include "framework/core/Exception.h"
#include "framework/core/RefCountedObject.h"
#include "framework/core/TypeName.h"

#include <cstdint>
#include <string>
#include <vector>

namespace VX
{

template <class T, int N, class Lock>
class RCPtrQueue
{
public:
    // The lock is not owned (several queues may share one); null for a single-thread queue.
    explicit RCPtrQueue(Lock* lock = nullptr) : m_slots(N), m_lock(lock) {}
    RCPtrQueue(const RCPtrQueue&) = delete;
    RCPtrQueue& operator=(const RCPtrQueue&) = delete;

    // Never refuses an item (a null item is stored like any other); S_OK.
    VXRESULT Enqueue(const ConstRCPtr<T>& item)
    {
        Guard guard(m_lock);
        if (m_slots.empty())
        {
            m_slots.resize(2);
            m_write = m_read = 0;
        }
        if (CountLocked() == m_slots.size() - 1)
        {
            // The new free slot goes between the newest and the oldest item: order is kept.
            if (m_write > m_read)
                ++m_write;
            m_slots.insert(m_slots.begin() + m_read, RCPtr<T>());
            m_read = (m_read + 1) % Size();
        }
        m_slots[m_write] = item;
        m_write = (m_write + 1) % Size();
        return S_OK;
    }

    // The oldest item, removed from the queue; throws when the queue is empty.
    RCPtr<T> Dequeue()
    {
        RCPtr<T> item;
        Dequeue(item);
        return item;
    }

    void Dequeue(RCPtr<T>& out)
    {
        RCPtr<T> item;
        {
            Guard guard(m_lock);
            if (CountLocked() == 0)
                Throw<std::runtime_error>("", MethodName("Dequeue"), "VXFramework/Utilities/Storage/RCPtrQueue", 110);
            item = std::move(m_slots[m_read]);
            m_read = (m_read + 1) % Size();
        }
        // The previous content of out is released outside the lock.
        out = std::move(item);
    }

    std::uint32_t GetCount() const
    {
        Guard guard(m_lock);
        return CountLocked();
    }

    std::uint32_t GetSlotCount() const
    {
        Guard guard(m_lock);
        return Size();
    }

    // Drops every item and every slot; the next Enqueue starts a ring of two slots.
    void RemoveAll()
    {
        std::vector<RCPtr<T>> dropped;
        Guard guard(m_lock);
        dropped.swap(m_slots);
        m_write = m_read = 0;
    }

private:
    using Guard = detail::OptionalLockGuard<Lock>;

    std::uint32_t Size() const { return static_cast<std::uint32_t>(m_slots.size()); }
    std::uint32_t CountLocked() const
    {
        if (m_slots.empty())
            return 0;
        return m_write >= m_read ? m_write - m_read : m_write + Size() - m_read;
    }

    static std::string MethodName(const char* method)
    {
        return "VX::RCPtrQueue<" + GetTypeName<T>() + "," + std::to_string(N) + "," + GetTypeName<Lock>() +
               ">::" + method;
    }

    std::vector<RCPtr<T>> m_slots;
    std::uint32_t m_write = 0;
    std::uint32_t m_read = 0;
    Lock* m_lock;
};

} // namespace VX
