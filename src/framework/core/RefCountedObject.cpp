#include "framework/core/RefCountedObject.h"

namespace VX
{

LRefCountedObject::LRefCountedObject() noexcept
    : m_refCount(0), m_internalCount(0), m_releaseGuard(0), m_shareable(true)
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
    return m_refCount.fetch_add(1) + 1;
}

std::int32_t LRefCountedObject::Release()
{
    const std::int32_t count = m_refCount.load();
    const std::int32_t internal = m_internalCount.load();
    if (count - internal == 1)
    {
        std::int32_t expected = 0;
        if (m_releaseGuard.compare_exchange_strong(expected, 1))
        {
            if (m_internalCount.load() > 0)
                (void)ReleaseInternalReferences();
            if (m_refCount.load() != 1)
            {
                expected = 1;
                m_releaseGuard.compare_exchange_strong(expected, 0);
            }
        }
    }
    const std::int32_t remaining = m_refCount.fetch_sub(1) - 1;
    if (remaining == 0)
        delete this;
    return remaining;
}

VXRESULT LRefCountedObject::ReleaseInternalReferences()
{
    return (m_internalCount.load() == 0 && m_refCount.load() == 1) ? S_OK : E_FAIL;
}

ConstRCPtr<LRefCountedObject> LRefCountedObject::CreateCopy() const
{
    VX_THROW(std::logic_error, "CreateCopy() not implemented for RefCountedObject",
             "VX::LRefCountedObject::CreateCopy");
}

void LRefCountedObject::SetUnshareable(bool unshareable)
{
    if (unshareable && m_refCount.load() > 1)
        VX_THROW(std::runtime_error, "", "VX::LRefCountedObject::SetUnshareable");
    m_shareable = !unshareable;
}

namespace detail
{
void ThrowUnshareFailed(const std::string& typeName)
{
    // The line is fixed: callers and logs know the copy-on-write failure by it.
    Throw<std::logic_error>(typeName, "VX::ConstRCPtr<" + typeName + "," + typeName + " *>::Unshare",
                            "src/framework/core/RefCountedObject.h", 424);
}
} // namespace detail

} // namespace VX
