#pragma once
// Maps counted objects to counted objects by the identity of the key object, not its contents.
// No lock: user-interface thread only.

#include "framework/containers/HashedList.h"
#include "framework/containers/Pair.h"
#include "framework/core/RefCountedObject.h"
#include "framework/core/String.h"
#include "framework/core/StringConversion.h"

#include <cstdint>
#include <utility>

namespace VX
{

// The identity of a counted object: the address of its counted base, pointer-sized so that two
// live objects never share one; 0 for none.
inline std::intptr_t GetObjectHandle(const ConstRCPtr<LRefCountedObject>& object)
{
    return reinterpret_cast<std::intptr_t>(object.Get());
}

// The pair's first member as its counted base; null when the pair or its first is null.
template <class PairT>
ConstRCPtr<LRefCountedObject> GetFirstRCPtr(const RCPtr<PairT>& pair)
{
    if (!pair)
        return ConstRCPtr<LRefCountedObject>();
    return ConstRCPtr<LRefCountedObject>(pair->first);
}

template <class PairT, ConstRCPtr<LRefCountedObject> (*GetFirst)(const RCPtr<PairT>&), int Bits>
struct RCPtrHalfMapHelper
{
    static std::intptr_t GetKey(const RCPtr<PairT>& pair) { return GetObjectHandle(GetFirst(pair)); }
    static unsigned GetHandleBits(const std::intptr_t& handle) { return GetBits<Bits, 4, std::intptr_t>(handle); }
};

// A hashed list of counted pairs keyed by the identity of each pair's first member.
template <class PairT, ConstRCPtr<LRefCountedObject> (*GetFirst)(const RCPtr<PairT>&), int Bits>
class RCPtrHalfMap
    : public HashedList<RCPtr<PairT>, std::intptr_t, &RCPtrHalfMapHelper<PairT, GetFirst, Bits>::GetKey, Bits,
                        &RCPtrHalfMapHelper<PairT, GetFirst, Bits>::GetHandleBits>
{
};

namespace detail
{
template <class K, class V>
using RCPtrMapPair = LPair<ConstRCPtr<K>, RCPtr<V>, &ToString<K, K*>, LTaggableObject>;
} // namespace detail

template <class K, class V, int Bits = 8>
class RCPtrMap : public RCPtrHalfMap<detail::RCPtrMapPair<K, V>, &GetFirstRCPtr<detail::RCPtrMapPair<K, V>>, Bits>
{
public:
    using UserPair = detail::RCPtrMapPair<K, V>;

    // The stored pointer to the pair whose key is that object, or the null pair pointer.
    virtual const RCPtr<UserPair>& FindPair(const ConstRCPtr<LRefCountedObject>& key) const
    {
        return this->Find(GetObjectHandle(key), RCPtr<UserPair>::Null);
    }

    virtual bool RemoveKey(const ConstRCPtr<LRefCountedObject>& key) { return this->Remove(GetObjectHandle(key)); }

    // The stored value pointer, or the null value pointer when the key is absent.
    virtual const RCPtr<V>& GetValue(const ConstRCPtr<K>& key) const
    {
        const RCPtr<UserPair>& pair = FindPair(ConstRCPtr<LRefCountedObject>(key));
        return pair ? pair->second : RCPtr<V>::Null;
    }

    // True when the key was new, false when its entry was replaced.
    virtual bool SetValue(ConstRCPtr<K> key, RCPtr<V> value)
    {
        return this->Insert(NewPair(std::move(key), std::move(value)));
    }

    static RCPtr<UserPair> NewPair(ConstRCPtr<K> key, RCPtr<V> value) { return UserPair::Create(key, value); }
};

} // namespace VX
