#pragma once
// A fixed number of slots of costly objects made from sources and found again by the source's
// key. Recency is the cache's own hand-out counter, not a clock. No lock: user-interface thread.

#include "framework/containers/HashedList.h"
#include "framework/core/Exception.h"
#include "framework/core/RefCountedObject.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdint>
#include <memory>

namespace VX
{

template <class Object, class Key>
class PurgableCacheEntry
{
public:
    PurgableCacheEntry() = default;
    PurgableCacheEntry(const PurgableCacheEntry&) = delete;
    PurgableCacheEntry& operator=(const PurgableCacheEntry&) = delete;
    virtual ~PurgableCacheEntry() = default;

    virtual bool IsEmpty() const { return object.IsNull(); }

    // The key stays: a reset slot remains assigned to it.
    void Reset()
    {
        uses = 0;
        lastUse = 0;
        object = nullptr;
    }

    Key key{};
    ConstRCPtr<Object> object;
    std::uint32_t lastUse = 0; // the use clock at the latest hand-out
    std::uint32_t uses = 0;    // hand-outs since the latest reset; saturates
};

template <class Object, class Source, class Key, Key (*GetKey)(const Source&), int Bits,
          unsigned (*GetHashBits)(const Key&)>
class PurgableObjectCache
{
public:
    using Entry = PurgableCacheEntry<Object, Key>;

    explicit PurgableObjectCache(int capacity) : m_capacity(capacity)
    {
        if (capacity < 1)
            VX_THROW(std::invalid_argument, "capacity below 1", "VX::PurgableObjectCache::PurgableObjectCache");
        const auto count = static_cast<std::size_t>(capacity);
        m_entries = std::make_unique<Entry[]>(count);
        m_older = std::make_unique<int[]>(count);
        m_newer = std::make_unique<int[]>(count);
        std::fill_n(m_older.get(), count, -1);
        std::fill_n(m_newer.get(), count, -1);
        m_mayBeEmpty = std::make_unique<std::uint64_t[]>((count + 63) / 64);
    }
    PurgableObjectCache(const PurgableObjectCache&) = delete;
    PurgableObjectCache& operator=(const PurgableObjectCache&) = delete;
    virtual ~PurgableObjectCache() = default;

    // The object slot for the source's key; the caller stores a new object through it when it
    // is null. Valid for the cache's lifetime, but the next Acquire may give the slot away.
    ConstRCPtr<Object>& Acquire(const Source& source, bool discard = false)
    {
        const Key key = GetKey(source);
        Entry* entry = m_list.Find(key, nullptr);
        if (entry)
        {
            if (discard)
                entry->Reset();
        }
        else if (m_list.GetCount() < m_capacity)
        {
            entry = &m_entries[m_list.GetCount()];
            entry->Reset();
            entry->key = key;
            m_list.Insert(entry);
        }
        else
        {
            entry = &m_entries[ChooseVictim()];
            Reassign(*entry, key);
        }
        return HandOut(*entry);
    }

    // Acquire, trying first the slot at hint, an index this or another cache may have given
    // out before (any value will do: a slot is taken only when it holds the key). hint is
    // left at the slot handed out.
    ConstRCPtr<Object>& AcquireHinted(const Source& source, std::int32_t& hint)
    {
        const Key key = GetKey(source);
        if (hint >= 0 && hint < m_list.GetCount() && m_entries[hint].key == key)
            return HandOut(m_entries[hint]);
        ConstRCPtr<Object>& object = Acquire(source);
        hint = m_newest;
        return object;
    }

    // Resets every slot last handed out before mark (a signed difference, so the clock may
    // wrap); keys stay assigned. Returns the number of slots reset.
    int PurgeOlderThan(std::uint32_t mark)
    {
        int purged = 0;
        for (int i = 0; i < m_capacity; ++i)
        {
            if (static_cast<std::int32_t>(m_entries[i].lastUse - mark) < 0)
            {
                m_entries[i].Reset();
                MarkMayBeEmpty(i);
                ++purged;
            }
        }
        return purged;
    }

    // 0 when the source's slot was reset, 1 when its key is not cached.
    int Purge(const Source& source)
    {
        Entry* entry = m_list.Find(GetKey(source), nullptr);
        if (!entry)
            return 1;
        entry->Reset();
        MarkMayBeEmpty(static_cast<int>(entry - m_entries.get()));
        return 0;
    }

    int GetCapacity() const { return m_capacity; }
    int GetAssignedCount() const { return m_list.GetCount(); }
    const Entry& GetEntry(int index) const
    {
        assert(index >= 0 && index < m_capacity);
        return m_entries[index];
    }

    // The owner stores the use clock in the purge mark after each purge.
    std::uint32_t GetUseClock() const { return m_useClock; }
    std::uint32_t GetPurgeMark() const { return m_purgeMark; }
    void SetPurgeMark(std::uint32_t mark) { m_purgeMark = mark; }

protected:
    static Key GetEntryID(Entry* const& entry) { return entry->key; }

    Entry& EntryAt(int index) { return m_entries[index]; }

    std::uint32_t m_useClock = 0;

private:
    // First empty slot; else the oldest hand-out, then fewer uses, then the lower index.
    // Only slots handed out or reset since they were last seen filled can be empty: the owner
    // fills or clears a slot between its hand-out and the next one. Hand-outs keep a list from
    // the oldest to the newest, so the oldest is its head unless clock values tie or run out
    // of order there (the clock set from outside, or a reset slot filled without a hand-out);
    // then every slot is compared.
    int ChooseVictim()
    {
        const int words = (m_capacity + 63) / 64;
        for (int w = 0; w < words; ++w)
        {
            while (m_mayBeEmpty[w])
            {
                const int i = w * 64 + std::countr_zero(m_mayBeEmpty[w]);
                if (m_entries[i].IsEmpty())
                    return i;
                m_mayBeEmpty[w] &= m_mayBeEmpty[w] - 1;
            }
        }
        const int oldest = m_oldest;
        const int next = oldest < 0 ? -1 : m_newer[oldest];
        if (oldest >= 0 && next >= 0 && m_entries[oldest].lastUse != 0 &&
            m_useClock - m_entries[oldest].lastUse > m_useClock - m_entries[next].lastUse)
            return oldest;
        return CompareEverySlot();
    }

    int CompareEverySlot() const
    {
        int best = 0;
        std::uint32_t bestAge = 0;
        std::uint32_t bestUses = UINT32_MAX;
        for (int i = 0; i < m_capacity; ++i)
        {
            const Entry& entry = m_entries[i];
            if (entry.IsEmpty())
                return i;
            const std::uint32_t age = m_useClock - entry.lastUse;
            if (age > bestAge || (age == bestAge && entry.uses < bestUses))
            {
                best = i;
                bestAge = age;
                bestUses = entry.uses;
            }
        }
        return best;
    }

    ConstRCPtr<Object>& HandOut(Entry& entry)
    {
        if (entry.uses != UINT32_MAX)
            ++entry.uses;
        entry.lastUse = ++m_useClock;
        const int index = static_cast<int>(&entry - m_entries.get());
        MarkMayBeEmpty(index);
        Unlink(index);
        LinkNewest(index);
        return entry.object;
    }

    void MarkMayBeEmpty(int index) { m_mayBeEmpty[index / 64] |= std::uint64_t(1) << (index % 64); }

    // The hand-out order, oldest first; a slot joins at its first hand-out.
    void Unlink(int index)
    {
        if (!IsLinked(index))
            return;
        const int older = m_older[index];
        const int newer = m_newer[index];
        (older >= 0 ? m_newer[older] : m_oldest) = newer;
        (newer >= 0 ? m_older[newer] : m_newest) = older;
    }
    void LinkNewest(int index)
    {
        m_older[index] = m_newest;
        m_newer[index] = -1;
        (m_newest >= 0 ? m_newer[m_newest] : m_oldest) = index;
        m_newest = index;
    }
    bool IsLinked(int index) const { return m_oldest == index || m_older[index] >= 0; }

    // The new key goes in before the old one leaves, so a failed allocation leaves the victim
    // cached under its old key.
    void Reassign(Entry& entry, const Key& key)
    {
        const Key oldKey = entry.key;
        entry.key = key;
        try
        {
            m_list.Rekey(oldKey, &entry);
        }
        catch (...)
        {
            entry.key = oldKey;
            throw;
        }
        entry.Reset();
    }

    int m_capacity;
    std::uint32_t m_purgeMark = 0;
    // Declared before the entries so that the entries (and their objects) go first.
    HashedList<Entry*, Key, &GetEntryID, Bits, GetHashBits> m_list;
    std::unique_ptr<Entry[]> m_entries;
    std::unique_ptr<int[]> m_older;
    std::unique_ptr<int[]> m_newer;
    int m_oldest = -1;
    int m_newest = -1;
    std::unique_ptr<std::uint64_t[]> m_mayBeEmpty;
};

} // namespace VX
