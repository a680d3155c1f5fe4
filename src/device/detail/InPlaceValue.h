#pragma once
// Copies into a value's own block. A program read rewrites the same 84 values with bytes of the
// same size every time, and a fresh block for each would be most of its cost.
// Only for plain Variant objects: a subclass that keeps its data elsewhere must see every
// change through its Alloc and Free.

#include "framework/core/Variant.h"

#include <cstdint>
#include <cstring>

namespace VX::detail
{

inline bool OwnsBlock(std::int32_t tag)
{
    return tag == VariantTag::Bytes || tag == VariantTag::String || tag == VariantTag::Array;
}

// As target = source.
inline void AssignInPlace(Variant& target, const Variant& source)
{
    if (source.IsEmpty() && target.IsEmpty())
        return;
    if (&target != &source && source.GetType() == target.GetType() && OwnsBlock(source.GetType()) &&
        source.GetSize() != 0 && source.GetSize() == target.GetSize())
    {
        std::uint32_t size = 0;
        std::uint32_t own = 0;
        const std::uint8_t* from = source.GetData(size);
        std::memcpy(target.GetData(own), from, size);
        return;
    }
    target = source;
}

// As target.SetBytes(source, length), source not null.
inline void SetBytesInPlace(Variant& target, const void* source, std::uint32_t length)
{
    if (target.GetType() == VariantTag::Bytes && length != 0 && target.GetSize() == length)
    {
        std::uint32_t own = 0;
        std::memmove(target.GetData(own), source, length);
        return;
    }
    (void)target.SetBytes(source, length);
}

} // namespace VX::detail
