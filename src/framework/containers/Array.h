#pragma once
// Arrays of plain elements: Array (any copyable type, element by element), ArrayBuffer
// (raw bytes in a growable buffer, new elements zeroed), ArrayBufferM (a few elements
// inline, the buffer beyond), SimpleFixedArray (at most N inline, never on the heap); and
// ArrayUtils, which sorts ranges of any array. Value objects: no lock, no count.

#include "framework/containers/Buffer.h"
#include "framework/containers/Iterable.h"
#include "framework/core/Exception.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace VX
{

template <class T>
class Array : public IArray<T>
{
    static_assert(!std::is_same_v<T, bool>, "an array of flags is an ArrayBuffer<bool>");

public:
    Array() = default;
    Array(std::initializer_list<T> items) : m_items(items) {}
    Array(const Array&) = default;
    Array(Array&&) noexcept = default;
    Array& operator=(const Array&) = default;
    Array& operator=(Array&&) noexcept = default;
    virtual ~Array() = default;

    std::uint32_t GetCount() const override { return static_cast<std::uint32_t>(m_items.size()); }
    // Checked, unlike the other arrays.
    T& GetAt(std::uint32_t index) override
    {
        Check(index);
        return m_items[index];
    }
    const T& GetAtConst(std::uint32_t index) const override
    {
        Check(index);
        return m_items[index];
    }

    int Insert(std::uint32_t index, const T& value) override
    {
        if (index > GetCount())
            return E_INVALIDARG;
        CheckGrowth(1);
        m_items.insert(m_items.begin() + index, value);
        return static_cast<int>(index);
    }
    // The index of the new element, as Insert at the end answers, without its general case.
    int Add(const T& value) override
    {
        CheckGrowth(1);
        m_items.push_back(value);
        return static_cast<int>(m_items.size() - 1);
    }
    int RemoveItem(std::uint32_t index, T& out) override
    {
        out = GetAt(index);
        return RemoveItems(index, 1);
    }

    int SetCount(std::uint32_t count) override
    {
        if (count > GetCount())
            CheckGrowth(count - GetCount());
        m_items.resize(count);
        return static_cast<int>(count);
    }
    int InsertItems(std::uint32_t index, std::uint32_t count) override
    {
        if (index > GetCount())
            return E_INVALIDARG;
        CheckGrowth(count);
        m_items.insert(m_items.begin() + index, count, T());
        return static_cast<int>(GetCount());
    }
    int RemoveItems(std::uint32_t index, std::uint32_t count) override
    {
        const std::uint32_t have = GetCount();
        if (index >= have || count > have - index)
            return E_INVALIDARG;
        m_items.erase(m_items.begin() + index, m_items.begin() + index + count);
        return static_cast<int>(GetCount());
    }

    T* GetData() override { return m_items.empty() ? nullptr : m_items.data(); }
    // Room for count elements; appends up to it allocate nothing.
    void Reserve(std::uint32_t count) { m_items.reserve(count); }

private:
    void Check(std::uint32_t index) const
    {
        if (index >= GetCount())
            throw std::out_of_range("invalid vector<T> subscript");
    }
    // Counts must stay representable as a non-negative result.
    void CheckGrowth(std::uint32_t more) const
    {
        if (more > static_cast<std::uint32_t>(this->GetMaxCount()) - GetCount())
            throw std::length_error("vector<T> too long");
    }

    std::vector<T> m_items;
};

// Elements are raw bytes: moved with memory moves, never constructed one by one.
template <class T, std::uint32_t GrowCount = 1, std::uint32_t KeepCount = 0, std::uint32_t Align = 8,
          IAllocator* (*GetAllocator)() = &GetSystemAllocator>
class ArrayBuffer : public IArray<T>,
                    public BufferT<GrowCount * sizeof(T), KeepCount * sizeof(T), Align, T*, GetAllocator>
{
    static_assert(std::is_trivially_copyable_v<T>, "ArrayBuffer moves elements as bytes");
    using Storage = BufferT<GrowCount * sizeof(T), KeepCount * sizeof(T), Align, T*, GetAllocator>;

public:
    using IArray<T>::Swap;

    ArrayBuffer() = default;

    std::uint32_t GetCount() const override { return Storage::GetLength() / sizeof(T); }
    T* GetData() override { return reinterpret_cast<T*>(Storage::GetBufferData()); }

    // New elements hold undefined bytes. E_OUTOFMEMORY when the bytes would not fit the buffer.
    virtual int SetCountUninitialized(std::uint32_t count)
    {
        if (!Fits(count))
            return E_OUTOFMEMORY;
        return static_cast<int>(Storage::SetLength(count * sizeof(T)) / sizeof(T));
    }

    // Insert at the end without zeroing the new element first. Calls this class's own members:
    // a class that changes where elements live overrides Add as well.
    int Add(const T& value) override
    {
        const T held = value;
        const std::uint32_t length = Storage::GetLength();
        // Only a count of one-byte elements can pass the largest count inside a full block.
        constexpr bool countFits = 0xFFFFFFFFu / sizeof(T) <= 0x7FFFFFFFu;
        if (Storage::GetCapacity() - length >= sizeof(T) && (countFits || length < 0x7FFFFFFFu * sizeof(T)))
        {
            *reinterpret_cast<T*>(Storage::GetBufferData() + length) = held;
            Storage::GrowWithinCapacity(length + sizeof(T));
            return static_cast<int>(length / sizeof(T) + 1);
        }
        const std::uint32_t have = length / sizeof(T);
        if (!Fits(have + 1))
            return E_OUTOFMEMORY;
        // Grown by value, not through this buffer's address, so a caller's loop of adds can
        // keep the block, length and capacity in registers.
        detail::BufferCore& core = Storage::Core();
        const detail::BufferCore::Grown grown =
            detail::BufferCore::Grow(*GetAllocator(), core.block, core.capacity, Storage::GrowStep, length + sizeof(T));
        core.block = grown.block;
        core.capacity = grown.capacity;
        core.length = length + sizeof(T);
        *reinterpret_cast<T*>(core.block + length) = held;
        return static_cast<int>(have + 1);
    }

    int SetCount(std::uint32_t count) override
    {
        const std::uint32_t old = GetCount();
        const int result = SetCountUninitialized(count);
        if (result >= 0 && count > old)
            this->FillBytes(0, old * sizeof(T), -1);
        return result;
    }
    int InsertItems(std::uint32_t index, std::uint32_t count) override
    {
        const std::uint32_t have = GetCount();
        if (count == 0)
            return static_cast<int>(have);
        if (index > have)
            return E_INVALIDARG;
        if (count > static_cast<std::uint32_t>(this->GetMaxCount()) - have)
            return E_OUTOFMEMORY;
        if (index == have)
            return SetCount(have + count);
        const int result = SetCountUninitialized(have + count);
        if (result < 0)
            return result;
        T* data = GetData();
        std::memmove(data + index + count, data + index, (have - index) * sizeof(T));
        this->FillBytes(0, index * sizeof(T), static_cast<std::int32_t>(count * sizeof(T)));
        return static_cast<int>(have + count);
    }
    int RemoveItems(std::uint32_t index, std::uint32_t count) override
    {
        const std::uint32_t have = GetCount();
        if (count == 0)
            return static_cast<int>(have);
        if (index > have || count > have - index)
            return E_INVALIDARG;
        T* data = GetData();
        std::memmove(data + index, data + index + count, (have - index - count) * sizeof(T));
        return SetCountUninitialized(have - count);
    }
    int Insert(std::uint32_t index, const T& value) override
    {
        const T held = value;
        const int result = InsertItems(index, 1);
        if (result >= 0)
            GetData()[index] = held;
        return result;
    }
    int RemoveItem(std::uint32_t index, T& out) override
    {
        if (index >= GetCount())
            return E_INVALIDARG;
        out = GetData()[index];
        return RemoveItems(index, 1);
    }

protected:
    static bool Fits(std::uint32_t count)
    {
        return count <= 0x7FFFFFFFu && static_cast<std::uint64_t>(count) * sizeof(T) <= 0xFFFFFFFFu;
    }
};

// Up to InlineCount elements live inside the object; the buffer is used only beyond that.
template <class T, std::uint32_t InlineCount, std::uint32_t GrowCount = 1, std::uint32_t KeepCount = 0,
          std::uint32_t Align = 8, IAllocator* (*GetAllocator)() = &GetSystemAllocator>
class ArrayBufferM final : public ArrayBuffer<T, GrowCount, KeepCount, Align, GetAllocator>
{
    using Base = ArrayBuffer<T, GrowCount, KeepCount, Align, GetAllocator>;
    using Storage = BufferT<GrowCount * sizeof(T), KeepCount * sizeof(T), Align, T*, GetAllocator>;
    static_assert(InlineCount > 0);

public:
    ArrayBufferM() = default;

    std::uint32_t GetCount() const override { return m_inlineCount ? m_inlineCount : Base::GetCount(); }
    T* GetData() override { return IsInline() ? m_inline : Base::GetData(); }
    // Read on hot paths (a control's look weights on every paint): no detour through GetData.
    const T* GetDataConst() const override
    {
        return IsInline() ? m_inline : const_cast<ArrayBufferM*>(this)->Base::GetData();
    }
    const T& GetAtConst(std::uint32_t index) const override { return GetDataConst()[index]; }
    int Add(const T& value) override { return this->Insert(GetCount(), value); }

    int SetCountUninitialized(std::uint32_t count) override
    {
        if (!Base::Fits(count))
            return E_OUTOFMEMORY;
        const std::uint32_t have = GetCount();
        if (have <= InlineCount && count <= InlineCount)
        {
            m_inlineCount = count;
        }
        else if (have <= InlineCount)
        {
            Storage::Allocate(count * sizeof(T));
            std::memcpy(Base::GetData(), m_inline, have * sizeof(T));
            m_inlineCount = 0;
        }
        else if (count > InlineCount)
        {
            Storage::SetLength(count * sizeof(T));
        }
        else
        {
            std::memcpy(m_inline, Base::GetData(), count * sizeof(T));
            m_inlineCount = count;
            Storage::Allocate(0);
        }
        return static_cast<int>(count);
    }

    // While inline, fills act on the inline elements with the buffer's own checks.
    VXRESULT FillBytes(std::uint8_t value, std::uint32_t offset, std::int32_t count) override
    {
        if (!IsInline())
            return Storage::FillBytes(value, offset, count);
        std::uint32_t bytes = 0;
        VX_RETURN_IF_FAILED(InlineRange(offset, count, 1, bytes));
        std::memset(reinterpret_cast<char*>(m_inline) + offset, value, bytes);
        return S_OK;
    }
    VXRESULT FillWords(std::uint16_t value, std::uint32_t offset, std::int32_t count) override
    {
        if (!IsInline())
            return Storage::FillWords(value, offset, count);
        std::uint32_t bytes = 0;
        VX_RETURN_IF_FAILED(InlineRange(offset, count, 2, bytes));
        char* at = reinterpret_cast<char*>(m_inline) + offset;
        for (std::uint32_t i = 0; i + 2 <= bytes; i += 2)
            std::memcpy(at + i, &value, 2);
        return S_OK;
    }

private:
    bool IsInline() const { return GetCount() <= InlineCount; }

    VXRESULT InlineRange(std::uint32_t offset, std::int32_t count, std::uint32_t unit, std::uint32_t& bytes) const
    {
        const std::uint64_t length = static_cast<std::uint64_t>(GetCount()) * sizeof(T);
        if (count < 0)
        {
            if (offset > length)
                return E_INVALIDARG;
            bytes = static_cast<std::uint32_t>((length - offset) / unit * unit);
            return S_OK;
        }
        if (offset + static_cast<std::uint64_t>(count) * unit > length)
            return E_INVALIDARG;
        bytes = static_cast<std::uint32_t>(count) * unit;
        return S_OK;
    }

    std::uint32_t m_inlineCount = 0;
    T m_inline[InlineCount] = {};
};

// At most N elements, always inline. Growing leaves whatever the storage held.
template <class T, std::uint32_t N>
class SimpleFixedArray : public IArray<T>
{
    static_assert(std::is_trivially_copyable_v<T>, "SimpleFixedArray moves elements as bytes");
    static_assert(N > 0 && N <= 0x7FFFFFFFu);

public:
    explicit SimpleFixedArray(std::uint32_t count = 0) : m_count(count < N ? count : N) {}

    std::uint32_t GetCount() const override { return m_count; }
    int GetMaxCount() const override { return static_cast<int>(N); }
    T* GetData() override { return m_items; }

    int SetCount(std::uint32_t count) override
    {
        m_count = count < N ? count : N;
        return static_cast<int>(m_count);
    }
    int InsertItems(std::uint32_t index, std::uint32_t count) override
    {
        if (count == 0)
            return static_cast<int>(m_count);
        if (index > m_count || count > N - m_count)
            return E_INVALIDARG;
        if (index == m_count)
            return SetCount(m_count + count);
        std::memmove(m_items + index + count, m_items + index, (m_count - index) * sizeof(T));
        m_count += count;
        return static_cast<int>(m_count);
    }
    int RemoveItems(std::uint32_t index, std::uint32_t count) override
    {
        if (count == 0)
            return static_cast<int>(m_count);
        if (index > m_count || count > m_count - index)
            return E_INVALIDARG;
        std::memmove(m_items + index, m_items + index + count, (m_count - index - count) * sizeof(T));
        return SetCount(m_count - count);
    }

private:
    std::uint32_t m_count;
    T m_items[N] = {};
};

namespace ArrayUtils
{
namespace detail
{
[[noreturn]] void ThrowOutOfRange(const char* method, int line);
}

// Sorts array[start .. start + count - 1] of any array in place. Not stable: a caller that
// needs equal keys kept in order breaks ties itself.
template <class A, class Compare>
void Sort(A& array, std::uint32_t start, std::uint32_t count, Compare compare)
{
    if (count < 2)
        return;
    if (static_cast<std::uint64_t>(start) + count > array.GetCount())
        detail::ThrowOutOfRange("VX::ArrayUtils::Sort", 255);
    auto* data = array.GetData() + start;
    std::sort(data, data + count, compare);
}

// Fills order with the indexes start .. start + count - 1 of source, sorted by compare (a
// test on two indexes); source is not touched.
template <class E, class Compare>
void SortIndecies(IArray<std::uint32_t>& order, const IIterable<E>& source, std::uint32_t start,
                  std::uint32_t count, Compare compare)
{
    if (static_cast<std::uint64_t>(start) + count > source.GetCount())
        detail::ThrowOutOfRange("VX::ArrayUtils::SortIndecies", 268);
    const int made = order.SetCount(count);
    const std::uint32_t n = made < 0 ? 0 : static_cast<std::uint32_t>(made);
    std::uint32_t* data = order.GetData();
    for (std::uint32_t i = 0; i < n; ++i)
        data[i] = start + i;
    if (n < 2)
        return;
    std::sort(data, data + n, compare);
}
} // namespace ArrayUtils

} // namespace VX
