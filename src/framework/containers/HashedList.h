#pragma once
// A hash table of 2^Bits fixed buckets of counted key/item pairs; it never rehashes.
// No lock: used on the user-interface thread only.

#include "framework/containers/Pair.h"
#include "framework/containers/RCPtrArray.h"
#include "framework/core/RefCountedObject.h"
#include "framework/core/String.h"

#include <cassert>
#include <cstdint>
#include <new>
#include <type_traits>

namespace VX
{

template <class T, class Key>
class IHashedList
{
public:
    virtual int GetCount() const = 0;
    virtual void RemoveAll() = 0;
    // True when the key was new, false when the item of an existing key was replaced.
    virtual bool Insert(const T& item) = 0;
    // The stored item, or notFound itself.
    virtual const T& Find(const Key& key, const T& notFound) const = 0;
    virtual bool Remove(const Key& key) = 0;
    virtual ~IHashedList() = default;
};

// Bits Shift .. Shift + Bits - 1 of an integer key (arithmetic shift).
template <int Bits, int Shift, class T>
unsigned GetBits(const T& value)
{
    static_assert(std::is_integral_v<T> && Bits > 0 && Bits < 32 && Shift >= 0 && Shift < int(sizeof(T) * 8));
    return static_cast<unsigned>(value >> Shift) & ((1u << Bits) - 1u);
}

template <class T, class Key, Key (*GetKey)(const T&), int Bits, unsigned (*GetHashBits)(const Key&)>
class HashedList : public IHashedList<T, Key>
{
    // The text of a bucket pair: the key's type, never its value.
    static String KeyToString(const Key&) { return String::FromTypeName<Key>(); }

public:
    using BucketPair = LPair<Key, T, &KeyToString, LTaggableObject>;
    static constexpr int BucketCount = 1 << Bits;

    HashedList() = default;
    HashedList(const HashedList&) = delete;
    HashedList& operator=(const HashedList&) = delete;

    int GetCount() const override { return m_count; }

    void RemoveAll() override
    {
        for (Bucket& bucket : m_buckets)
            bucket.SetCount(0);
        m_count = 0;
    }

    bool Insert(const T& item) override
    {
        const Key key = GetKey(item);
        Bucket& bucket = BucketOf(key);
        const int index = IndexIn(bucket, key);
        if (index >= 0)
        {
            PairAt(bucket, index)->second = item;
            return false;
        }
        bucket.Add(BucketPair::Create(key, item));
        ++m_count;
        return true;
    }

    const T& Find(const Key& key, const T& notFound) const override
    {
        const Bucket& bucket = BucketOf(key);
        const int index = IndexIn(bucket, key);
        return index >= 0 ? PairAt(bucket, index)->second : notFound;
    }

    bool Remove(const Key& key) override
    {
        Bucket& bucket = BucketOf(key);
        const int index = IndexIn(bucket, key);
        if (index < 0)
            return false;
        // The pair dies after the count is right, in case its item's destructor calls back.
        RCPtr<BucketPair> removed;
        bucket.RemoveItem(std::uint32_t(index), removed);
        --m_count;
        return true;
    }

    // Moves the pair of oldKey, with its pair object, to item under item's key, which must not
    // be in the list; false when oldKey is not. The new bucket grows first, so a failed
    // allocation changes nothing. The pair's one reference moves with it: caches rekey on
    // every eviction, and counting the pair up and down again costs more than the move.
    bool Rekey(const Key& oldKey, const T& item)
    {
        const Key key = GetKey(item);
        Bucket& from = BucketOf(oldKey);
        const int index = IndexIn(from, oldKey);
        if (index < 0)
            return false;
        assert(IndexIn(BucketOf(key), key) < 0);
        BucketPair* pair = PairAt(from, index);
        Bucket& to = BucketOf(key);
        if (&to != &from)
        {
            const std::uint32_t last = to.GetCount();
            if (to.SetCount(last + 1) < 0)
                throw std::bad_alloc();
            to.GetData()[last] = std::move(from.GetData()[index]);
            RCPtr<BucketPair> emptied;
            from.RemoveItem(std::uint32_t(index), emptied);
        }
        pair->first = key;
        pair->second = item;
        return true;
    }

private:
    // An emptied bucket keeps room for a few pairs: caches move keys between buckets all the time.
    using Bucket = RCPtrArray<BucketPair, 1, 4>;

    Bucket& BucketOf(const Key& key) { return m_buckets[HashIndex(key)]; }
    const Bucket& BucketOf(const Key& key) const { return m_buckets[HashIndex(key)]; }

    static unsigned HashIndex(const Key& key)
    {
        const unsigned index = GetHashBits(key);
        assert(index < unsigned(BucketCount));
        return index & unsigned(BucketCount - 1);
    }

    static BucketPair* PairAt(const Bucket& bucket, int index) { return bucket.GetDataConst()[index].Get(); }

    // Newest first: the most recently inserted keys are found soonest.
    static int IndexIn(const Bucket& bucket, const Key& key)
    {
        for (int i = int(bucket.GetCount()) - 1; i >= 0; --i)
            if (PairAt(bucket, i)->first == key)
                return i;
        return -1;
    }

    int m_count = 0;
    Bucket m_buckets[BucketCount];
};

} // namespace VX
