#pragma once
// Growable byte blocks. The capacity follows the length by the grow-and-keep rule: a block
// that must grow takes the larger of the length and one and a half times its capacity, and
// every computed capacity is rounded up to the grow step G; a block is kept while it exceeds
// the length by at most max(K, G - 1, a third of the capacity). No lock: one owner at a time.

#include "framework/core/RefCountedObject.h"

#include <cstdint>
#include <cstring>

namespace VX
{

class IAllocator
{
public:
    virtual void* Alloc(std::size_t size) = 0;
    virtual void* AllocZeroed(std::size_t count, std::size_t size) = 0;
    virtual void* Realloc(void* block, std::size_t size) = 0;
    virtual void Free(void* block) = 0;

protected:
    ~IAllocator() = default;
};

class SystemAllocator final : public IAllocator
{
public:
    void* Alloc(std::size_t size) override;
    void* AllocZeroed(std::size_t count, std::size_t size) override;
    void* Realloc(void* block, std::size_t size) override;
    void Free(void* block) override;
};

IAllocator* GetSystemAllocator();

class IBuffer
{
public:
    virtual ~IBuffer() = default;

    virtual std::uint32_t GetLength() const = 0;
    // Sets the length; the old contents are lost.
    virtual std::uint32_t Allocate(std::uint32_t length) = 0;
    // Sets the length; the contents up to the smaller length survive.
    virtual std::uint32_t SetLength(std::uint32_t length) = 0;
    // A negative count fills to the end. E_INVALIDARG past the used length.
    virtual VXRESULT FillBytes(std::uint8_t value, std::uint32_t offset, std::int32_t count) = 0;
    // Offset in bytes, count in 16-bit words; a negative count fills to the end.
    virtual VXRESULT FillWords(std::uint16_t value, std::uint32_t offset, std::int32_t count) = 0;
    virtual std::uint32_t GetCapacity() const = 0;
    virtual char* GetBufferData() const = 0;

    // Null when index is not inside the used length.
    char* GetPointerAt(std::uint32_t index) const
    {
        return static_cast<std::uint64_t>(index) + 1 > GetLength() ? nullptr : GetBufferData() + index;
    }
};

namespace detail
{
// The buffer algorithms, shared by every instance; growStep and keep come from the template.
class BufferCore
{
public:
    char* block = nullptr;
    std::uint32_t length = 0;
    std::uint32_t capacity = 0;

    // The block grown, geometrically, to hold newLength bytes (more than capacity), its bytes
    // kept. The fields go in and out by value, so an inlined append never hands out the buffer's
    // address and the loop around it can keep them in registers.
    struct Grown
    {
        char* block;
        std::uint32_t capacity;
    };
    static Grown Grow(IAllocator& allocator, char* block, std::uint32_t capacity, std::uint32_t growStep,
                      std::uint32_t newLength);

    void Construct(IAllocator& allocator, std::uint32_t growStep, std::uint32_t keep, std::uint32_t length,
                   std::uint32_t reserve, bool zeroFill);
    void Destroy(IAllocator& allocator);
    std::uint32_t Allocate(IAllocator& allocator, std::uint32_t growStep, std::uint32_t length);
    std::uint32_t SetLength(IAllocator& allocator, std::uint32_t growStep, std::uint32_t keep, std::uint32_t length);
    VXRESULT FillBytes(std::uint8_t value, std::uint32_t offset, std::int32_t count);
    VXRESULT FillWords(std::uint16_t value, std::uint32_t offset, std::int32_t count);
};
} // namespace detail

template <std::uint32_t G, std::uint32_t K, std::uint32_t Align = 8, class E = char*,
          IAllocator* (*GetAllocator)() = &GetSystemAllocator>
class BufferT : public virtual IBuffer
{
    static_assert(G > 0, "grow step must be positive");

public:
    static constexpr std::uint32_t GrowStep = G;
    static constexpr std::uint32_t KeepThreshold = K > G - 1 ? K : G - 1;

    // An empty buffer, and the destructor, do not hand out the buffer's address either.
    explicit BufferT(std::uint32_t length = 0, std::uint32_t reserve = 0, bool zeroFill = false)
    {
        if (length != 0 || reserve != 0)
            m_core.Construct(*GetAllocator(), G, KeepThreshold, length, reserve, zeroFill);
    }
    BufferT(const BufferT& other) : BufferT(other.m_core.length)
    {
        if (other.m_core.length)
            std::memcpy(m_core.block, other.m_core.block, other.m_core.length);
    }
    BufferT& operator=(const BufferT& other)
    {
        if (this != &other)
        {
            Allocate(other.m_core.length);
            if (other.m_core.length)
                std::memcpy(m_core.block, other.m_core.block, other.m_core.length);
        }
        return *this;
    }
    ~BufferT() override
    {
        if (m_core.block)
            GetAllocator()->Free(m_core.block);
    }

    std::uint32_t GetLength() const override { return m_core.length; }
    std::uint32_t Allocate(std::uint32_t length) override { return m_core.Allocate(*GetAllocator(), G, length); }
    std::uint32_t SetLength(std::uint32_t length) override
    {
        // Growing within the block keeps it: the slack only gets smaller.
        if (length >= m_core.length && length <= m_core.capacity)
            return m_core.length = length;
        return m_core.SetLength(*GetAllocator(), G, KeepThreshold, length);
    }
    VXRESULT FillBytes(std::uint8_t value, std::uint32_t offset, std::int32_t count) override
    {
        return m_core.FillBytes(value, offset, count);
    }
    VXRESULT FillWords(std::uint16_t value, std::uint32_t offset, std::int32_t count) override
    {
        return m_core.FillWords(value, offset, count);
    }
    std::uint32_t GetCapacity() const override { return m_core.capacity; }
    char* GetBufferData() const override { return m_core.block; }

    // The data pointer typed for the container that owns the buffer.
    E GetData() const { return reinterpret_cast<E>(m_core.block); }

    // One block with room for bytes, the length unchanged: that many bytes of appends then
    // move nothing.
    void Reserve(std::uint32_t bytes)
    {
        if (bytes <= m_core.capacity)
            return;
        const std::uint32_t length = m_core.length;
        m_core.SetLength(*GetAllocator(), G, KeepThreshold, bytes);
        m_core.length = length;
    }

    // Hands the block over to another buffer of the same instance, leaving this one empty.
    void Swap(BufferT& other) noexcept { std::swap(m_core, other.m_core); }

protected:
    // For a length between the current length and the capacity: the block stays.
    void GrowWithinCapacity(std::uint32_t length) { m_core.length = length; }
    detail::BufferCore& Core() { return m_core; }

private:
    detail::BufferCore m_core;
};

class LIBuffer;

// A reference-counted byte buffer, shared between owners (strings, typed values).
class LIBuffer : public virtual IBuffer, public virtual LRefCountedObject
{
public:
    // A new buffer of count bytes holding this buffer's bytes from offset on, zero-padded.
    virtual RCPtr<LIBuffer> CopyRange(std::uint32_t count, std::uint32_t offset) const = 0;
    ConstRCPtr<LRefCountedObject> CreateCopy() const override = 0;

    // The same as GetBufferData, GetLength and GetCapacity without a virtual call, for the
    // strings' hot paths.
    char* Data() const { return m_core->block; }
    std::uint32_t Length() const { return m_core->length; }
    std::uint32_t Capacity() const { return m_core->capacity; }
    // Sets the length without resizing the block; the length must not pass the capacity.
    void SetLengthWithinCapacity(std::uint32_t length) { m_core->length = length; }
    // IsShareable and GetRefCount without finding the counted base through the class layout.
    bool IsShareableDirect() const { return m_counted->IsShareable(); }
    std::int32_t GetRefCountDirect() const { return m_counted->GetRefCount(); }

protected:
    explicit LIBuffer(detail::BufferCore& core) : m_core(&core), m_counted(this) {}

private:
    detail::BufferCore* m_core;
    const LRefCountedObject* m_counted;
};

template <std::uint32_t G, std::uint32_t K, std::uint32_t Align = 8,
          IAllocator* (*GetAllocator)() = &GetSystemAllocator>
class LBufferT : public BufferT<G, K, Align, char*, GetAllocator>, public LIBuffer
{
    using Storage = BufferT<G, K, Align, char*, GetAllocator>;

public:
    LBufferT(std::uint32_t length, std::uint32_t reserve, bool zeroFill)
        : Storage(length, reserve, zeroFill), LIBuffer(Storage::Core())
    {
    }

    static RCPtr<LIBuffer> New(std::uint32_t length, std::uint32_t reserve = 0, bool zeroFill = false)
    {
        return RCPtr<LIBuffer>(static_cast<LIBuffer*>(new LBufferT(length, reserve, zeroFill)));
    }

    RCPtr<LIBuffer> CopyRange(std::uint32_t count, std::uint32_t offset) const override
    {
        RCPtr<LIBuffer> copy = New(count, 0, true);
        const std::uint32_t length = this->GetLength();
        if (offset < length)
        {
            const std::uint32_t n = count < length - offset ? count : length - offset;
            if (n)
                std::memcpy(copy->GetBufferData(), this->GetBufferData() + offset, n);
        }
        return copy;
    }

    ConstRCPtr<LRefCountedObject> CreateCopy() const override
    {
        RCPtr<LIBuffer> copy = New(this->GetLength(), 0, true);
        if (this->GetLength())
            std::memcpy(copy->GetBufferData(), this->GetBufferData(), this->GetLength());
        return ConstRCPtr<LRefCountedObject>(copy);
    }
};

// The instances used for shared payloads.
using LByteBuffer = LBufferT<1, 0>;     // decoded bytes, registry values, pixel data
using LTextBuffer = LBufferT<1, 128>;   // string text, heap data of typed values
using LFileBuffer = LBufferT<512, 512>; // a program file while it is read or written

} // namespace VX
