#include "framework/core/Notification.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace VX
{

namespace
{
// Identifiers found by the address a caller passed: every identifier maps to itself, and each
// constant of the program's vocabulary to its identifier (both live as long as the process).
// Written under the name lock, read without it; full, it only stops speeding lookups up.
class AddressIndex
{
public:
    NotificationID Find(const wchar_t* name) const
    {
        for (std::size_t probe = 0, i = Slot(name); probe < kSlots; ++probe, i = (i + 1) & (kSlots - 1))
        {
            const wchar_t* key = m_keys[i].load(std::memory_order_acquire);
            if (key == name)
                return m_values[i].load(std::memory_order_relaxed);
            if (!key)
                return nullptr;
        }
        return nullptr;
    }

    void Add(const wchar_t* name, NotificationID identifier)
    {
        for (std::size_t probe = 0, i = Slot(name); probe < kSlots / 2; ++probe, i = (i + 1) & (kSlots - 1))
        {
            const wchar_t* key = m_keys[i].load(std::memory_order_relaxed);
            if (key == name)
                return;
            if (!key)
            {
                m_values[i].store(identifier, std::memory_order_relaxed);
                m_keys[i].store(name, std::memory_order_release);
                return;
            }
        }
    }

private:
    static constexpr std::size_t kSlots = 2048;
    static std::size_t Slot(const wchar_t* name)
    {
        return (reinterpret_cast<std::uintptr_t>(name) >> 2) * 0x9E3779B97F4A7C15ull >> 53 & (kSlots - 1);
    }

    std::atomic<const wchar_t*> m_keys[kSlots] = {};
    std::atomic<NotificationID> m_values[kSlots] = {};
};

// Each pooled notification carries the one reference its last holder gave up.
using PoolList = std::vector<LNotification*>;

// Wraps a pooled notification's reference without counting it again.
class AdoptedNotification : public RCPtr<LNotification>
{
public:
    explicit AdoptedNotification(LNotification* notification) { m_object = notification; }
};

void ReleaseAll(PoolList& list)
{
    for (LNotification* notification : list)
    {
        const AdoptedNotification last(notification);
    }
    list.clear();
}

// Each thread keeps released notifications in a cache of its own, so creating and releasing
// on different threads do not take turns on one lock. A cache hands a batch to the shared
// pool when it grows past its limit and takes one from it when empty.
struct ThreadCache
{
    // Uncontended but for the rare count or switch-off from another thread.
    std::atomic_flag busy = ATOMIC_FLAG_INIT;
    PoolList items;

    void Lock()
    {
        while (busy.test_and_set(std::memory_order_acquire))
            std::this_thread::yield();
    }
    void Unlock() { busy.clear(std::memory_order_release); }
};

constexpr std::size_t kCacheLimit = 64;
constexpr std::size_t kBatch = 32;
using Batch = std::array<LNotification*, kBatch>;

// Never destroyed: notifications and identifiers may be used by other statics' destructors.
struct NotificationStatics
{
    Mutex lock; // the name table
    StringArrayT<wchar_t, char> names;
    AddressIndex addresses;
    std::mutex poolLock; // the shared pool and the list of thread caches
    PoolList pool;
    std::vector<ThreadCache*> caches;
    std::atomic<bool> pooling{false};
};

NotificationStatics& Statics()
{
    static NotificationStatics* statics = new NotificationStatics;
    return *statics;
}

bool IsVocabularyConstant(const wchar_t* name)
{
    for (const wchar_t* constant : kNotificationVocabulary)
        if (constant == name)
            return true;
    return false;
}

// The calling thread's cache: registered on first use, handed to the shared pool when the
// thread ends. Null once the thread's cache is gone.
class ThreadCacheHolder
{
public:
    ThreadCacheHolder()
    {
        NotificationStatics& s = Statics();
        std::lock_guard lock(s.poolLock);
        s.caches.push_back(&m_cache);
    }
    ~ThreadCacheHolder()
    {
        t_cache = nullptr;
        t_gone = true;
        PoolList left;
        NotificationStatics& s = Statics();
        {
            std::lock_guard lock(s.poolLock);
            std::erase(s.caches, &m_cache);
            m_cache.Lock();
            left.swap(m_cache.items);
            m_cache.Unlock();
            if (s.pooling.load())
            {
                s.pool.insert(s.pool.end(), left.begin(), left.end());
                left.clear();
            }
        }
        ReleaseAll(left);
    }
    ThreadCache* Get() { return &m_cache; }

    static thread_local ThreadCache* t_cache;
    static thread_local bool t_gone;

private:
    ThreadCache m_cache;
};

thread_local ThreadCache* ThreadCacheHolder::t_cache = nullptr;
thread_local bool ThreadCacheHolder::t_gone = false;

ThreadCache* CurrentCache()
{
    if (ThreadCacheHolder::t_cache)
        return ThreadCacheHolder::t_cache;
    if (ThreadCacheHolder::t_gone)
        return nullptr;
    thread_local ThreadCacheHolder holder;
    ThreadCacheHolder::t_cache = holder.Get();
    return ThreadCacheHolder::t_cache;
}

} // namespace

NotificationID GetNotificationID(const wchar_t* name)
{
    if (!name || !name[0])
        return nullptr;
    NotificationStatics& s = Statics();
    if (const NotificationID known = s.addresses.Find(name))
        return known;
    MutexLock lock(s.lock);
    if (s.names.FindByIdentity(name) >= 0)
        return name;
    const StringT<wchar_t, char> text(name);
    std::int32_t index = s.names.Find(text);
    if (index < 0)
        index = s.names.Add(text);
    // Entries are never changed, so the text stays where it is while the table grows.
    const NotificationID identifier = s.names.GetAtConst(static_cast<std::uint32_t>(index)).GetText();
    s.addresses.Add(identifier, identifier);
    if (IsVocabularyConstant(name))
        s.addresses.Add(name, identifier);
    return identifier;
}

Mutex& GetNotificationLock()
{
    return Statics().lock;
}

const StringArrayT<wchar_t, char>& GetNotificationNameTable()
{
    return Statics().names;
}

StringT<wchar_t, char> GetNotificationName(const wchar_t* identifier)
{
    NotificationStatics& s = Statics();
    MutexLock lock(s.lock);
    const std::int32_t index = identifier ? s.names.FindByIdentity(identifier) : -1;
    return index < 0 ? StringT<wchar_t, char>() : s.names.GetAtConst(static_cast<std::uint32_t>(index));
}

RCPtr<LNotification> LNotification::Create(const wchar_t* name, const ConstRCPtr<LRefCountedObject>& payload)
{
    RCPtr<LNotification> notification = Take(name);
    if (notification)
        notification->m_payload = payload;
    return notification;
}

RCPtr<LNotification> LNotification::Create(const wchar_t* name, ConstRCPtr<LRefCountedObject>&& payload)
{
    RCPtr<LNotification> notification = Take(name);
    if (notification)
        notification->m_payload = std::move(payload);
    return notification;
}

RCPtr<LNotification> LNotification::Take(const wchar_t* name)
{
    const NotificationID identifier = GetNotificationID(name);
    if (!identifier)
        return nullptr;
    LNotification* pooled = nullptr;
    NotificationStatics& s = Statics();
    if (s.pooling.load(std::memory_order_relaxed))
    {
        ThreadCache* cache = CurrentCache();
        if (cache)
        {
            cache->Lock();
            if (!cache->items.empty())
            {
                pooled = cache->items.back();
                cache->items.pop_back();
            }
            cache->Unlock();
        }
        if (!pooled)
        {
            // Refilled from the shared pool a batch at a time; the cache's lock is never held
            // while the pool's is taken.
            Batch batch;
            std::size_t taken = 0;
            {
                std::lock_guard lock(s.poolLock);
                for (; taken < (cache ? kBatch : 1) && !s.pool.empty(); ++taken)
                {
                    batch[taken] = s.pool.back();
                    s.pool.pop_back();
                }
            }
            if (taken > 0)
            {
                pooled = batch[--taken];
                if (taken > 0)
                {
                    cache->Lock();
                    cache->items.insert(cache->items.end(), batch.begin(), batch.begin() + taken);
                    cache->Unlock();
                }
            }
        }
    }
    RCPtr<LNotification> notification =
        pooled ? RCPtr<LNotification>(AdoptedNotification(pooled)) : RCPtr<LNotification>(new LNotification);
    // A recycled object starts clean, so a queue never refuses it as already posted. Only this
    // thread holds it yet: handing it over orders these stores for others.
    notification->m_posted.store(false, std::memory_order_relaxed);
    notification->m_recycling.store(false, std::memory_order_relaxed);
    notification->m_identifier = identifier;
    return notification;
}

void LNotification::SetPoolingEnabled(bool enabled)
{
    PoolList dropped;
    NotificationStatics& s = Statics();
    {
        std::lock_guard lock(s.poolLock);
        s.pooling.store(enabled);
        if (!enabled)
        {
            dropped.swap(s.pool);
            for (ThreadCache* cache : s.caches)
            {
                cache->Lock();
                dropped.insert(dropped.end(), cache->items.begin(), cache->items.end());
                cache->items.clear();
                cache->Unlock();
            }
        }
    }
    ReleaseAll(dropped);
}

bool LNotification::IsPoolingEnabled()
{
    return Statics().pooling.load();
}

std::size_t LNotification::GetPooledCount()
{
    NotificationStatics& s = Statics();
    std::lock_guard lock(s.poolLock);
    std::size_t count = s.pool.size();
    for (ThreadCache* cache : s.caches)
    {
        cache->Lock();
        count += cache->items.size();
        cache->Unlock();
    }
    return count;
}

std::int32_t LNotification::Release()
{
    // The flag is only touched by the holder of the single reference.
    if (!m_recycling.load(std::memory_order_relaxed) && GetRefCount() == 1 &&
        Statics().pooling.load(std::memory_order_relaxed))
    {
        // Dropping the payload may run any code; a release of this object meanwhile is plain.
        m_recycling.store(true, std::memory_order_relaxed);
        m_payload = nullptr;
        m_posted.store(false, std::memory_order_relaxed);
        m_recycling.store(false, std::memory_order_relaxed);
        // Once pooled, another thread may take the object at once: it is not touched again.
        if (GetRefCount() == 1 && ReturnToPool())
            return 1;
    }
    return LRefCountedObject::Release();
}

bool LNotification::ReturnToPool()
{
    NotificationStatics& s = Statics();
    ThreadCache* cache = CurrentCache();
    if (!cache)
    {
        std::lock_guard lock(s.poolLock);
        if (!s.pooling.load())
            return false;
        s.pool.push_back(this);
        return true;
    }
    PoolList spill;
    cache->Lock();
    // Checked under the cache's lock: switching pooling off empties the caches after it.
    const bool pooling = s.pooling.load();
    if (pooling)
    {
        cache->items.push_back(this);
        if (cache->items.size() > kCacheLimit)
        {
            // The oldest go to the shared pool, where other threads find them.
            spill.assign(cache->items.begin(), cache->items.begin() + kBatch);
            cache->items.erase(cache->items.begin(), cache->items.begin() + kBatch);
        }
    }
    cache->Unlock();
    if (!spill.empty())
    {
        {
            std::lock_guard lock(s.poolLock);
            if (s.pooling.load())
            {
                s.pool.insert(s.pool.end(), spill.begin(), spill.end());
                spill.clear();
            }
        }
        ReleaseAll(spill);
    }
    return pooling;
}

} // namespace VX
