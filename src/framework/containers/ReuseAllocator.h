#pragma once
// Pools of fixed-size blocks for small objects made and dropped at a high rate. Freed blocks
// are reused last freed first and go back to the heap only with the pool. A pool made with
// locking may be used from any thread; one without, from one thread only.

#include "framework/containers/Buffer.h"
#include "framework/core/detail/OptionalLockGuard.h"
#include "framework/core/Locks.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

namespace VX
{

template <class T, int N>
class ReuseAllocator
{
public:
    explicit ReuseAllocator(bool locking) : m_lock(locking ? std::make_unique<SpinLock>() : nullptr)
    {
        m_blocks.reserve(N);
        m_free.reserve(N);
    }

    virtual ~ReuseAllocator()
    {
        for (auto it = m_blocks.rbegin(); it != m_blocks.rend(); ++it)
            delete *it;
    }

    ReuseAllocator(const ReuseAllocator&) = delete;
    ReuseAllocator& operator=(const ReuseAllocator&) = delete;

    // Storage for one T; storage of any other size comes from the heap.
    void* Allocate(std::size_t size)
    {
        if (size != sizeof(T))
            return HeapAllocate(size);
        Guard guard(m_lock.get());
        Block* block;
        if (!m_free.empty())
        {
            block = m_blocks[m_free.back()];
            m_free.pop_back();
        }
        else
        {
            auto fresh = std::make_unique<Block>();
            fresh->index = static_cast<std::uint32_t>(m_blocks.size());
            m_blocks.push_back(fresh.get());
            block = fresh.release();
        }
        return block->storage;
    }

    // The size is that of the Allocate call: storage of another size was never a block, so
    // nothing in front of it is read.
    void Free(void* address, std::size_t size) noexcept
    {
        if (!address)
            return;
        if (size == sizeof(T))
        {
            Block* block = reinterpret_cast<Block*>(static_cast<unsigned char*>(address) - offsetof(Block, storage));
            Guard guard(m_lock.get());
            if (block->index < m_blocks.size() && m_blocks[block->index] == block)
            {
                m_free.push_back(block->index);
                return;
            }
        }
        GetSystemAllocator()->Free(address);
    }

    std::size_t GetBlockCount() const
    {
        Guard guard(m_lock.get());
        return m_blocks.size();
    }

    std::size_t GetFreeCount() const
    {
        Guard guard(m_lock.get());
        return m_free.size();
    }

private:
    // The object is aligned as T requires, whatever the index in front of it.
    struct Block
    {
        std::uint32_t index;
        alignas(T) unsigned char storage[sizeof(T)];
    };

    using Guard = detail::OptionalLockGuard<SpinLock>;

    static void* HeapAllocate(std::size_t size)
    {
        void* storage = GetSystemAllocator()->Alloc(size ? size : 1);
        if (!storage)
            throw std::bad_alloc();
        return storage;
    }

    std::vector<Block*> m_blocks;
    std::vector<std::uint32_t> m_free;
    std::unique_ptr<SpinLock> m_lock;
};

// Binds a class's allocation to its program-wide pool: derive T from ReuseAllocated<T, N, locking>.
// A derived class of another size is allocated from the heap and freed there.
template <class T, int N, bool Locking>
class ReuseAllocated
{
public:
    static void* operator new(std::size_t size) { return GetPool().Allocate(size); }
    static void operator delete(void* address, std::size_t size) noexcept { GetPool().Free(address, size); }

    static ReuseAllocator<T, N>& GetPool()
    {
        // Never destroyed: a pooled object released during exit must still find its pool.
        static ReuseAllocator<T, N>* pool = new ReuseAllocator<T, N>(Locking);
        return *pool;
    }
};

} // namespace VX
