#pragma once
// The one sequence interface of every array: counting, positions and iteration
// (IIterable), changing the count and contents (IIterableModifiable), contiguous storage
// (IArray). Containers hand each other over through it. No lock: one thread at a time.
//
// Counts and indexes are unsigned; an int result is a count or index when not negative and
// a VXRESULT failure otherwise (E_INVALIDARG out of range, E_FAIL when a count was not
// reached). Positions, references and data pointers last only until the count next changes.

#include "framework/core/Result.h"

#include <cstdint>
#include <utility>

namespace VX
{

template <class T>
class IIterable
{
public:
    // An opaque word that only the container that made it interprets; null means no element.
    using Position = void*;

    struct Iterator
    {
        const IIterable* container;
        Position position;
        int step; // +1 forward, -1 reverse

        const T& operator*() const { return container->GetAtPositionConst(position); }
        const T* operator->() const { return &**this; }
        Iterator& operator++()
        {
            position = container->MovePosition(position, step);
            return *this;
        }
        bool operator==(const Iterator& other) const { return position == other.position; }
    };

    virtual std::uint32_t GetCount() const = 0;
    virtual int GetMaxCount() const { return 0x7FFFFFFF; }

    virtual Iterator BeginConst() const { return {this, GetFirstPosition(), +1}; }
    virtual Iterator Begin() { return BeginConst(); }
    virtual Iterator EndConst() const { return {this, GetEndPosition(), +1}; }
    virtual Iterator End() { return EndConst(); }
    virtual Iterator RBeginConst() const { return {this, GetLastPosition(), -1}; }
    virtual Iterator RBegin() { return RBeginConst(); }
    virtual Iterator REndConst() const { return {this, GetBeforeFirstPosition(), -1}; }
    virtual Iterator REnd() { return REndConst(); }

    virtual const T& GetAtPositionConst(const Position& position) const
    {
        return const_cast<IIterable*>(this)->GetAtPosition(position);
    }
    virtual T& GetAtPosition(const Position& position) = 0;
    // Unchecked: index must be below the count. The walk costs index steps.
    virtual T& GetAt(std::uint32_t index) { return GetAtPosition(Walk(index)); }
    virtual const T& GetAtConst(std::uint32_t index) const { return GetAtPositionConst(Walk(index)); }
    virtual VXRESULT Swap(std::uint32_t a, std::uint32_t b)
    {
        if (a >= GetCount() || b >= GetCount())
            return E_INVALIDARG;
        T held(GetAtConst(a));
        GetAt(a) = GetAtConst(b);
        GetAt(b) = held;
        return S_OK;
    }

    // Stepping past either end stops at the end or before-first position.
    virtual Position MovePosition(const Position& position, int delta) const = 0;
    virtual Position GetFirstPosition() const = 0;
    virtual Position GetEndPosition() const = 0;
    virtual Position GetLastPosition() const = 0;
    virtual Position GetBeforeFirstPosition() const = 0;

    Iterator begin() const { return BeginConst(); }
    Iterator end() const { return EndConst(); }

protected:
    IIterable() = default;
    IIterable(const IIterable&) = default;
    IIterable& operator=(const IIterable&) = default;
    ~IIterable() = default;

private:
    Position Walk(std::uint32_t index) const
    {
        Iterator it = BeginConst();
        for (std::uint32_t i = 0; i < index; ++i)
            ++it;
        return it.position;
    }
};

template <class T>
class IIterableModifiable : public IIterable<T>
{
public:
    using Iterator = typename IIterable<T>::Iterator;

    virtual VXRESULT RemoveAll() { return SetCount(0) != 0 ? E_FAIL : S_OK; }
    // The value is copied first: it may be an element of this container, which the
    // insertion moves.
    virtual int Insert(std::uint32_t index, const T& value)
    {
        T held(value);
        const int result = InsertItems(index, 1);
        if (result >= 0)
            this->GetAt(index) = std::move(held);
        return result;
    }
    virtual int RemoveItem(std::uint32_t index, T& out)
    {
        if (index >= this->GetCount())
            return E_INVALIDARG;
        out = this->GetAtConst(index);
        return RemoveItems(index, 1);
    }
    virtual int Append(const IIterable<T>& source)
    {
        const std::uint32_t old = this->GetCount();
        const std::uint32_t n = source.GetCount();
        const std::uint32_t total = old + n;
        if (total <= old)
            return static_cast<int>(total);
        if (SetCount(total) != static_cast<int>(total))
            return E_FAIL;
        // Taken only now, so appending a container to itself copies its old elements once.
        Iterator from = source.BeginConst();
        Iterator to = this->Begin();
        to.position = this->MovePosition(to.position, static_cast<int>(old) * to.step);
        for (std::uint32_t i = 0; i < n; ++i, ++from)
        {
            this->GetAtPosition(to.position) = *from;
            to.position = this->MovePosition(to.position, to.step);
        }
        return static_cast<int>(total);
    }
    virtual int Add(const T& value) { return Insert(this->GetCount(), value); }
    virtual int RemoveLast(T& out) { return RemoveItem(this->GetCount() - 1, out); }
    virtual int Assign(const IIterable<T>& source)
    {
        SetCount(0);
        return Append(source);
    }
    virtual int SetCount(std::uint32_t count) = 0;
    virtual int InsertItems(std::uint32_t index, std::uint32_t count) = 0;
    virtual int RemoveItems(std::uint32_t index, std::uint32_t count) = 0;

protected:
    IIterableModifiable() = default;
    IIterableModifiable(const IIterableModifiable&) = default;
    IIterableModifiable& operator=(const IIterableModifiable&) = default;
    ~IIterableModifiable() = default;
};

template <class T>
class IArray : public IIterableModifiable<T>
{
public:
    using Position = typename IIterable<T>::Position;

    T& GetAtPosition(const Position& position) override { return *static_cast<T*>(position); }
    // Unchecked: index must be below the count.
    T& GetAt(std::uint32_t index) override { return GetData()[index]; }
    const T& GetAtConst(std::uint32_t index) const override { return GetDataConst()[index]; }

    Position MovePosition(const Position& position, int delta) const override
    {
        const std::uint32_t count = this->GetCount();
        if (count == 0 || !position)
            return nullptr;
        // In element indexes, so no address arithmetic can wrap.
        const std::intptr_t at =
            (reinterpret_cast<std::intptr_t>(position) - reinterpret_cast<std::intptr_t>(GetDataConst())) /
            static_cast<std::intptr_t>(sizeof(T));
        const std::int64_t moved = static_cast<std::int64_t>(at) + delta;
        if (moved < 0)
            return GetBeforeFirstPosition();
        if (moved >= count)
            return GetEndPosition();
        return PositionOf(static_cast<std::intptr_t>(moved));
    }
    Position GetFirstPosition() const override { return this->GetCount() ? PositionOf(0) : nullptr; }
    Position GetEndPosition() const override
    {
        const std::uint32_t count = this->GetCount();
        return count ? PositionOf(count) : nullptr;
    }
    Position GetLastPosition() const override
    {
        const std::uint32_t count = this->GetCount();
        return count ? PositionOf(static_cast<std::intptr_t>(count) - 1) : nullptr;
    }
    Position GetBeforeFirstPosition() const override { return this->GetCount() ? PositionOf(-1) : nullptr; }

    virtual const T* GetDataConst() const { return const_cast<IArray*>(this)->GetData(); }
    virtual T* GetData() = 0;
    virtual int AppendArray(const IArray<T>& source)
    {
        const std::uint32_t old = this->GetCount();
        const std::uint32_t n = source.GetCount();
        const std::uint32_t total = old + n;
        if (total <= old)
            return static_cast<int>(total);
        if (this->SetCount(total) != static_cast<int>(total))
            return E_FAIL;
        const T* from = source.GetDataConst();
        T* to = GetData() + old;
        for (std::uint32_t i = 0; i < n; ++i)
            to[i] = from[i];
        return static_cast<int>(total);
    }

    // The index of the first element equal to value, or -1.
    int Find(const T& value) const
    {
        const T* data = GetDataConst();
        const std::uint32_t count = this->GetCount();
        for (std::uint32_t i = 0; i < count; ++i)
            if (data[i] == value)
                return static_cast<int>(i);
        return -1;
    }
    bool Equals(const IIterable<T>& other) const
    {
        const std::uint32_t count = this->GetCount();
        if (count != other.GetCount())
            return false;
        const T* data = GetDataConst();
        auto it = other.BeginConst();
        for (std::uint32_t i = 0; i < count; ++i, ++it)
            if (!(data[i] == *it))
                return false;
        return true;
    }

    T* begin() { return GetData(); }
    T* end() { return GetData() + this->GetCount(); }
    const T* begin() const { return GetDataConst(); }
    const T* end() const { return GetDataConst() + this->GetCount(); }

protected:
    IArray() = default;
    IArray(const IArray&) = default;
    IArray& operator=(const IArray&) = default;
    ~IArray() = default;

private:
    // Positions are element addresses; before-first lies one element below the data.
    Position PositionOf(std::intptr_t index) const
    {
        return reinterpret_cast<Position>(reinterpret_cast<std::intptr_t>(GetDataConst()) +
                                          index * static_cast<std::intptr_t>(sizeof(T)));
    }
};

} // namespace VX
