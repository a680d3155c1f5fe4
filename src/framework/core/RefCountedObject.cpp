#include "framework/core/RefCountedObject.h"

namespace VX
{

LRefCountedObject::LRefCountedObject() noexcept
    : m_counts(0), m_releaseGuard(0), m_shareable(true), m_permanent(false)
{
}

LRefCountedObject::LRefCountedObject(const LRefCountedObject&) noexcept : LRefCountedObject() {}

LRefCountedObject::~LRefCountedObject() = default;

void LRefCountedObject::Undo()
{
    VX_THROW(std::logic_error, "Undo() not implemented for RefCountedObject", "VX::LRefCountedObject::Undo");
}

std::int32_t LRefCountedObject::AddRef()
{
    if (m_permanent)
        return GetRefCount();
    return RefCountOf(m_counts.fetch_add(1) + 1);
}

std::int32_t LRefCountedObject::Release()
{
    if (m_permanent)
        return GetRefCount();
    std::uint64_t counts = m_counts.load();
    // The one reference, and no registrations: no other holder is left to change the counts.
    if (counts == 1)
    {
        delete this;
        return 0;
    }
    for (;;)
    {
        const std::int32_t count = RefCountOf(counts);
        const std::int32_t internal = InternalCountOf(counts);
        // The last reference not held by the object's own registrations: they go first.
        if (count - internal == 1 && internal > 0 && m_releaseGuard.load() == 0)
            break;
        if (m_counts.compare_exchange_weak(counts, counts - 1))
        {
            if (count == 1)
                delete this;
            return count - 1;
        }
    }
    std::int32_t expected = 0;
    if (m_releaseGuard.compare_exchange_strong(expected, 1))
    {
        (void)ReleaseInternalReferences();
        // Others hold it again, or a registration stayed: a later Release may try again.
        if (GetRefCount() != 1)
        {
            expected = 1;
            m_releaseGuard.compare_exchange_strong(expected, 0);
        }
    }
    const std::int32_t remaining = RefCountOf(m_counts.fetch_sub(1) - 1);
    if (remaining == 0)
        delete this;
    return remaining;
}

VXRESULT LRefCountedObject::ReleaseInternalReferences()
{
    const std::uint64_t counts = m_counts.load();
    return (InternalCountOf(counts) == 0 && RefCountOf(counts) == 1) ? S_OK : E_FAIL;
}

ConstRCPtr<LRefCountedObject> LRefCountedObject::CreateCopy() const
{
    VX_THROW(std::logic_error, "CreateCopy() not implemented for RefCountedObject",
             "VX::LRefCountedObject::CreateCopy");
}

void LRefCountedObject::SetUnshareable(bool unshareable)
{
    if (unshareable && GetRefCount() > 1)
        VX_THROW(std::runtime_error, "", "VX::LRefCountedObject::SetUnshareable");
    m_shareable = !unshareable;
}

namespace detail
{
void ThrowUnshareFailed(const std::string& typeName)
{
    // The place is fixed: callers and logs know the copy-on-write failure by it.
    Throw<std::logic_error>(typeName, "VX::ConstRCPtr<" + typeName + "," + typeName + " *>::Unshare",
                            "VXFramework/ObjectBase/RefCountedObject", 424);
}
} // namespace detail

} // namespace VX
