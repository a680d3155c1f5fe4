#pragma once
// The current value of every program parameter, indexed by its offset, under a spin lock.
// A value may also be a nested list addressed by a sub-descriptor path.

#include "framework/core/Locks.h"
#include "framework/core/ParamValues.h"
#include "framework/core/RefCountedObject.h"

#include <cstdint>
#include <vector>

class LParamCache : public virtual VX::LRefCountedObject
{
public:
    static VX::RCPtr<LParamCache> New(std::uint32_t capacity);

    // 0 changed, 1 unchanged, -1 rejected (offset outside, invalid path, unreadable list).
    virtual std::int32_t SetValue(const VX::ParamDescriptor& key, const VX::Variant& value, bool notify);
    // 0 found, 1 not found (nested only), -1 rejected.
    virtual std::int32_t GetValue(const VX::ParamDescriptor& key, VX::Variant& value) const;
    virtual void EnableChangeHook(bool) {}
    // Runs with the lock held: must not call back into the cache.
    virtual VXRESULT OnValueChanged(std::uint32_t, const VX::Variant&) { return E_NOTIMPL; }

    std::uint32_t GetCapacity() const { return static_cast<std::uint32_t>(m_values.size()); }

protected:
    explicit LParamCache(std::uint32_t capacity) : m_values(capacity) {}

private:
    std::vector<VX::Variant> m_values;
    mutable VX::SpinLock m_lock;
};
