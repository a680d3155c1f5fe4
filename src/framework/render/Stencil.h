#pragma once
// A stencil: a counted size carried in the render state; looks make one for their size.
// Immutable after creation.

#include "framework/core/RefCountedObject.h"
#include "framework/render/Geometry.h"

#include <cstdint>

namespace VX
{

class LStencil : public virtual LRefCountedObject
{
public:
    static ConstRCPtr<LStencil> Create(std::int32_t width, std::int32_t height);

    // A new stencil of the same size.
    ConstRCPtr<LStencil> CreateStencilCopy() const { return Create(m_width, m_height); }
    ConstRCPtr<LRefCountedObject> CreateCopy() const override { return CreateStencilCopy(); }

    std::int32_t GetWidth() const { return m_width; }
    std::int32_t GetHeight() const { return m_height; }
    // (0, 0, width, height)
    const Rect& GetBounds() const { return m_bounds; }

protected:
    LStencil(std::int32_t width, std::int32_t height) : m_width(width), m_height(height), m_bounds(0, 0, width, height) {}

private:
    std::int32_t m_width;
    std::int32_t m_height;
    Rect m_bounds;
};

inline ConstRCPtr<LStencil> LStencil::Create(std::int32_t width, std::int32_t height)
{
    return ConstRCPtr<LStencil>(new LStencil(width, height));
}

} // namespace VX
