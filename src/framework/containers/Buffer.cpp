/*
 * Supplies the malloc-based default allocator and the byte-level block management beneath the
 * typed buffers. BufferCore keeps block, length and capacity, while allocator, grow step and keep
 * size come in with each call, so a buffer must be given the same allocator throughout. SetLength
 * preserves contents and passes to Allocate when there is no capacity and to Grow when the block
 * is too small; Allocate does not carry contents over to a new block. Failed allocations throw,
 * whereas the fills report a bad range as E_INVALIDARG.
 */
#include "framework/containers/Buffer.h"

#include <algorithm>
#include <cstdlib>

namespace VX
{

void* SystemAllocator::Alloc(std::size_t size)
{
    return std::malloc(size);
}

void* SystemAllocator::AllocZeroed(std::size_t count, std::size_t size)
{
    return std::calloc(count, size);
}

void* SystemAllocator::Realloc(void* block, std::size_t size)
{
    return std::realloc(block, size);
}

void SystemAllocator::Free(void* block)
{
    std::free(block);
}

IAllocator* GetSystemAllocator()
{
    static SystemAllocator allocator;
    return &allocator;
}

namespace detail
{
namespace
{
// Rounds up to a multiple of growStep, which must not be 0: length 10 with step 8 gives 17 / 8 * 8
// = 16, and length 0 stays 0. The 64-bit sum cannot wrap, so a result beyond 32 bits is caught.
std::uint32_t RoundUp(std::uint32_t length, std::uint32_t growStep)
{
    const std::uint64_t rounded = (static_cast<std::uint64_t>(length) + growStep - 1) / growStep * growStep;
    if (rounded > 0xFFFFFFFFu)
        ThrowBadAlloc();
    return static_cast<std::uint32_t>(rounded);
}
} // namespace

void BufferCore::Construct(IAllocator& allocator, std::uint32_t growStep, std::uint32_t keep,
                           std::uint32_t initialLength, std::uint32_t reserve, bool zeroFill)
{
    // The reserve is taken at its exact size. It outlasts the SetLength below as long as the spare
    // bytes exceed neither keep nor a third of the block.
    if (reserve > initialLength)
    {
        block = static_cast<char*>(allocator.Alloc(reserve));
        if (!block)
            ThrowBadAlloc();
        capacity = reserve;
    }
    try
    {
        SetLength(allocator, growStep, keep, initialLength);
    }
    catch (...)
    {
        // Frees the reserved block, which would otherwise be left to the caller when SetLength
        // throws.
        Destroy(allocator);
        throw;
    }
    if (zeroFill && length)
        std::memset(block, 0, length);
}

void BufferCore::Destroy(IAllocator& allocator)
{
    if (block)
        allocator.Free(block);
    block = nullptr;
    length = 0;
    capacity = 0;
}

std::uint32_t BufferCore::Allocate(IAllocator& allocator, std::uint32_t growStep, std::uint32_t newLength)
{
    if (newLength == 0)
    {
        if (capacity != 0)
            Destroy(allocator);
        return length;
    }
    const std::uint32_t rounded = RoundUp(newLength, growStep);
    // An equal rounded size reuses the block: with step 16, going from length 20 to 30 stays at 32
    // bytes.
    if (rounded != capacity)
    {
        // The new block is obtained first, so a failure keeps the old one.
        char* fresh = static_cast<char*>(allocator.Alloc(rounded));
        if (!fresh)
            ThrowBadAlloc();
        if (block)
            allocator.Free(block);
        block = fresh;
        capacity = rounded;
    }
    length = newLength;
    return length;
}

// Returns the new block and capacity without touching any BufferCore, so the caller must store
// both, as the old pointer may be dead. If it throws, the old block is still valid.
BufferCore::Grown BufferCore::Grow(IAllocator& allocator, char* block, std::uint32_t capacity,
                                   std::uint32_t growStep, std::uint32_t newLength)
{
    std::uint32_t rounded = RoundUp(newLength, growStep);
    if (capacity == 0)
    {
        char* fresh = static_cast<char*>(allocator.Alloc(rounded));
        if (!fresh)
            ThrowBadAlloc();
        if (block)
            allocator.Free(block);
        return {fresh, rounded};
    }
    // Growth is geometric, so adding one element at a time copies each byte a bounded number
    // of times.
    const std::uint64_t grown = (capacity + capacity / 2ull + growStep - 1) / growStep * growStep;
    // Capacity 100, step 8 and new length 101 give 104 by rounding but 152 by growth, so 152 wins.
    // Growth past 32 bits falls back to the rounded length.
    if (grown > rounded && grown <= 0xFFFFFFFFu)
        rounded = static_cast<std::uint32_t>(grown);
    char* moved = static_cast<char*>(allocator.Realloc(block, rounded));
    if (!moved)
        ThrowBadAlloc();
    return {moved, rounded};
}

std::uint32_t BufferCore::SetLength(IAllocator& allocator, std::uint32_t growStep, std::uint32_t keep,
                                    std::uint32_t newLength)
{
    if (capacity == 0)
        return Allocate(allocator, growStep, newLength);
    if (newLength > capacity)
    {
        const Grown grown = Grow(allocator, block, capacity, growStep, newLength);
        block = grown.block;
        capacity = grown.capacity;
    }
    // The slack that growth leaves (a third of the block) is kept, not cut back.
    else if (capacity - newLength > std::max(keep, capacity / 3))
    {
        // With capacity 96 and keep 0, length 64 leaves 32 spare bytes and the block stays; length
        // 60 leaves 36, more than a third, and it is cut.
        const std::uint32_t rounded = RoundUp(newLength, growStep);
        if (rounded == 0)
        {
            // Freed explicitly because realloc to size 0 is not portable. With capacity 0, the
            // next SetLength goes through Allocate.
            allocator.Free(block);
            block = nullptr;
        }
        else
        {
            char* moved = static_cast<char*>(allocator.Realloc(block, rounded));
            if (!moved)
                ThrowBadAlloc();
            block = moved;
        }
        capacity = rounded;
    }
    length = newLength;
    return length;
}

VXRESULT BufferCore::FillBytes(std::uint8_t value, std::uint32_t offset, std::int32_t count)
{
    std::uint64_t n;
    if (count < 0)
    {
        if (offset > length)
            return E_INVALIDARG;
        n = length - offset;
    }
    else
    {
        if (static_cast<std::uint64_t>(offset) + static_cast<std::uint64_t>(count) > length)
            return E_INVALIDARG;
        n = static_cast<std::uint64_t>(count);
    }
    // An empty buffer may have a null block, which memset must not be given even for 0 bytes.
    if (n)
        std::memset(block + offset, value, n);
    return S_OK;
}

VXRESULT BufferCore::FillWords(std::uint16_t value, std::uint32_t offset, std::int32_t count)
{
    std::uint64_t n;
    if (count < 0)
    {
        if (offset > length)
            return E_INVALIDARG;
        // The offset counts bytes, the fill whole words: length 7 and offset 2 give 2 words, and
        // the last byte keeps its value.
        n = (length - offset) / 2;
    }
    else
    {
        if (static_cast<std::uint64_t>(offset) + 2 * static_cast<std::uint64_t>(count) > length)
            return E_INVALIDARG;
        n = static_cast<std::uint64_t>(count);
    }
    // Copied with memcpy because the offset may be odd, where a direct 16-bit store would be
    // misaligned.
    for (std::uint64_t i = 0; i < n; ++i)
        std::memcpy(block + offset + 2 * i, &value, 2);
    return S_OK;
}

} // namespace detail
} // namespace VX
