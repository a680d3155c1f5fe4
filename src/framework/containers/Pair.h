#pragma once
// Plain pairs, and counted pairs whose text is that of their key. A counted pair is shared,
// never copied, and not changed after construction except by the hashed lists that own it.

#include "framework/core/ParamValues.h"
#include "framework/core/RefCountedObject.h"
#include "framework/core/String.h"

namespace VX
{

template <class A, class B>
struct Pair
{
    A first{};
    B second{};

    Pair() = default;
    Pair(const A& a, const B& b) : first(a), second(b) {}

    bool operator==(const Pair&) const = default;
};

// Base comes first so that destruction releases second, then first, then the tag.
template <class K, class V, String (*KeyToString)(const K&), class Base = LTaggableObject>
class LPair : public Base, public Pair<K, V>
{
public:
    using KeyType = K;
    using ValueType = V;

    LPair(const K& key, const V& value) : Pair<K, V>(key, value) {}
    LPair(const LPair&) = delete;
    LPair& operator=(const LPair&) = delete;

    static RCPtr<LPair> Create(const K& key, const V& value) { return RCPtr<LPair>::New(key, value); }

    String ToString() const override { return KeyToString(this->first); }
};

// The identifier read as unsigned decimal; the qualifier plays no part.
String ParamDescriptorToString(const ParamDescriptor& descriptor);

// One parameter's new value, carried as a notification payload.
using LParamChangePair = LPair<ParamDescriptor, Variant, &ParamDescriptorToString, LTaggableObject>;

} // namespace VX
