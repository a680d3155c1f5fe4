/*
 * Keeps object pointers in a raw byte buffer and derives the element count from the byte length,
 * so no separate count can drift. Growth lengthens the buffer and constructs null pointers in the
 * new slots; an insertion then moves an already held copy into its slot. Removal carries pointers
 * out without touching their counts, closes the gap, shortens the buffer and lets go of references
 * last. The changeable class adds no storage of its own: its overrides forward to the read-only
 * base and view the same slots as RCPtr. Changing the length may move the buffer, so slot
 * addresses must be fetched again afterwards.
 */
#pragma once
// Lists of counted objects: the object addresses side by side in one buffer, one reference
// held for every non-null slot. ConstRCPtrArray hands elements out read-only, RCPtrArray
// also as RCPtr (one store, two faces), LRCPtrArray is an RCPtrArray that is itself counted.
// No lock: one thread at a time, or under the owner's lock. Element counts are interlocked,
// so a removed element may be released on another thread.

#include "framework/containers/Buffer.h"
#include "framework/containers/Iterable.h"
#include "framework/core/RefCountedObject.h"
#include "framework/core/String.h"
#include "framework/core/TypeName.h"

#include <array>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace VX
{

namespace detail
{
// Not a template, so the message is assembled in one place for both array classes. Being noreturn,
// it lets callers go straight on to code that relies on a valid index.
[[noreturn]] void ThrowRemoveOutOfRange(const char* arrayName, const std::string& typeName, std::uint32_t growCount,
                                        std::uint32_t keepCount, const char* source, int line);
}

// GrowCount and KeepCount are given in elements and turned into bytes for the storage: with 8-byte
// slots, a GrowCount of 4 becomes 32 bytes.
template <class T, std::uint32_t GrowCount = 1, std::uint32_t KeepCount = 0>
class ConstRCPtrArray
    : public IArray<ConstRCPtr<T>>,
      protected BufferT<GrowCount * sizeof(T*), KeepCount * sizeof(T*), 8, T**, &GetSystemAllocator>
{
    using Element = ConstRCPtr<T>;
    using Storage = BufferT<GrowCount * sizeof(T*), KeepCount * sizeof(T*), 8, T**, &GetSystemAllocator>;
    // Unit of every length passed to the storage. The raw memory moves below rely on a pointer
    // object being exactly this large, which the assertion checks.
    static constexpr std::uint32_t SlotSize = sizeof(T*);
    static_assert(sizeof(Element) == SlotSize, "a slot is one object address");

public:
    using Position = typename IArray<Element>::Position;

    // count null elements; reserve is honoured only within the storage's keep rule.
    explicit ConstRCPtrArray(std::uint32_t count = 0, std::uint32_t reserve = 0)
        : Storage(Bytes(count), reserve > count ? Bytes(reserve) : 0, false)
    {
        // The storage so far only has its length. Each slot must be constructed as null before an
        // assignment could take its bytes for a reference to release.
        NullSlots(0, count);
    }
    // The delegated constructor has finished when the copying starts, so if AppendArray throws,
    // the destructor still runs and releases what was copied.
    ConstRCPtrArray(const ConstRCPtrArray& other) : ConstRCPtrArray() { this->AppendArray(other); }
    // Swaps with an empty array: the source ends up empty and no reference count changes.
    ConstRCPtrArray(ConstRCPtrArray&& other) noexcept : ConstRCPtrArray() { Storage::Swap(other); }
    ConstRCPtrArray& operator=(const ConstRCPtrArray& other)
    {
        // Assigning an array to itself returns at once, with its elements untouched.
        if (this != &other)
            this->Assign(other);
        return *this;
    }
    // The old content ends up in the local array and is released when that goes out of scope,
    // after this array has its new content. Moving an array onto itself gives the content back
    // through the second swap.
    ConstRCPtrArray& operator=(ConstRCPtrArray&& other) noexcept
    {
        ConstRCPtrArray old(std::move(other));
        Storage::Swap(old);
        return *this;
    }
    // Releases from element 0 upward.
    ~ConstRCPtrArray() { ConstRCPtrArray::SetCount(0); }

    std::uint32_t GetCount() const override { return Storage::GetLength() / SlotSize; }
    // The address holds only until the next change of length.
    Element* GetData() override { return Slots(); }

    // Returns the index.
    int Insert(std::uint32_t index, const Element& item) override { return InsertHeld(index, item); }
    // Hands the array's reference to out; returns the new count. Throws out of range.
    int RemoveItem(std::uint32_t index, Element& out) override
    {
        // TakeOut does not check the index, so this must come first; on an empty array every index
        // throws.
        if (index >= GetCount())
            ThrowOutOfRange();
        return TakeOut(index, out);
    }
    // Empties out even when there is nothing to take (E_FAIL).
    int RemoveLast(Element& out) override { return TakeLast(out); }

    // Returns the new count, or a negative code when the size limit is passed. Shrinking goes
    // through RemoveItems with a range that ends exactly at the last element, so it never takes
    // the throwing path there.
    int SetCount(std::uint32_t count) override
    {
        const std::uint32_t have = GetCount();
        if (count < have)
            return RemoveItems(count, have - count);
        if (count > have)
        {
            if (!Fits(count))
                return E_OUTOFMEMORY;
            Storage::SetLength(count * SlotSize);
            NullSlots(have, count - have);
        }
        return static_cast<int>(count);
    }
    int InsertItems(std::uint32_t index, std::uint32_t count) override
    {
        const std::uint32_t have = GetCount();
        if (count == 0)
            return static_cast<int>(have);
        if (index > have)
            return E_INVALIDARG;
        // Written as a subtraction so that have + count cannot wrap around before it is tested.
        if (count > 0x7FFFFFFFu - have)
            return E_OUTOFMEMORY;
        if (index == have)
            return SetCount(have + count);
        if (!Fits(have + count))
            return E_OUTOFMEMORY;
        // With 5 elements, inserting 3 at index 2 sets the length to 8 slots, moves old slots 2 to
        // 4 up to 5 to 7, and leaves 2 to 4 to be made null.
        Storage::SetLength((have + count) * SlotSize);
        Element* slots = Slots();
        std::memmove(static_cast<void*>(slots + index + count), static_cast<void*>(slots + index),
                     (have - index) * SlotSize);
        // The gap still holds the bytes of pointers that have moved up. They are overwritten
        // without a release, because those references now belong to the higher slots.
        NullSlots(index, count);
        return static_cast<int>(have + count);
    }
    // Removes what there is from index on, then throws when the range ran past the end.
    int RemoveItems(std::uint32_t index, std::uint32_t count) override
    {
        const std::uint32_t have = GetCount();
        if (count == 0)
            return static_cast<int>(have);
        if (index >= have)
            ThrowOutOfRange();
        // Comparing with have - index avoids an overflow of index + count. With 5 elements, index
        // 3 and count 10, take is 2: both elements are removed, and then the call throws.
        const std::uint32_t take = count < have - index ? count : have - index;
        RemoveRange(index, take);
        if (take < count)
            ThrowOutOfRange();
        // Read again rather than computed, since a release in RemoveRange may have changed this
        // array.
        return static_cast<int>(GetCount());
    }

    // Room for count elements; appends up to it allocate nothing.
    void Reserve(std::uint32_t count) { Storage::Reserve(Bytes(count)); }

    // Exchanges the two slots; no count changes.
    VXRESULT Swap(std::uint32_t a, std::uint32_t b) override
    {
        const std::uint32_t have = GetCount();
        if (a >= have || b >= have)
            return E_INVALIDARG;
        std::swap(Slots()[a], Slots()[b]);
        return S_OK;
    }

protected:
    // Shared by the Insert of both classes. An index equal to the count appends; a larger one is
    // refused before anything changes.
    int InsertHeld(std::uint32_t index, const Element& item)
    {
        if (index > GetCount())
            return E_INVALIDARG;
        // Copied before the slots move: the item may be one of them.
        Element held(item);
        const int result = InsertItems(index, 1);
        if (result < 0)
            return result;
        // Moving the held copy into the null slot passes its reference on without another count
        // change.
        Slots()[index] = std::move(held);
        return static_cast<int>(index);
    }

    // The index must be below the count; the callers see to that. The array is already consistent
    // when out is assigned, so releasing the previous content of out may reach back into it.
    int TakeOut(std::uint32_t index, Element& out)
    {
        Element held(std::move(Slots()[index]));
        const std::uint32_t have = GetCount();
        Element* slots = Slots();
        // The slot at index was emptied by the move and can be overwritten. Taking index 1 of 5
        // moves slots 2 to 4 down by one; the stale last slot is cut off by the new length, not
        // released.
        std::memmove(static_cast<void*>(slots + index), static_cast<void*>(slots + index + 1),
                     (have - index - 1) * SlotSize);
        Storage::SetLength((have - 1) * SlotSize);
        out = std::move(held);
        return static_cast<int>(GetCount());
    }

    int TakeLast(Element& out)
    {
        // Done before the count is read, so a release of the old content that changes this array
        // is taken into account.
        out = Element::Null;
        const std::uint32_t have = GetCount();
        if (have == 0)
            return E_FAIL;
        return TakeOut(have - 1, out);
    }

private:
    [[noreturn]] static void ThrowOutOfRange()
    {
        detail::ThrowRemoveOutOfRange("ConstRCPtrArray", GetTypeName<T>(), GrowCount, KeepCount,
                                      "VXFramework/Utilities/Storage/ConstRCPtrArray", 217);
    }

    // The cast is valid because a slot is one object address. It is const yet yields changeable
    // slots, so const callers must not write through it.
    Element* Slots() const { return reinterpret_cast<Element*>(Storage::GetBufferData()); }

    // Keeps byte lengths and counts within the positive range of int, where negative results mean
    // errors. With 8-byte slots the limit is 268435455 elements.
    static bool Fits(std::uint32_t count) { return count <= 0x7FFFFFFFu / SlotSize; }
    // Throws where SetCount and InsertItems return E_OUTOFMEMORY: its users, the constructor and
    // Reserve, have no result to report through.
    static std::uint32_t Bytes(std::uint32_t count)
    {
        if (!Fits(count))
            ThrowBadAlloc();
        return count * SlotSize;
    }

    // Constructs in place rather than assigning: an assignment would release whatever address the
    // bytes happen to hold.
    void NullSlots(std::uint32_t from, std::uint32_t count)
    {
        Element* slots = Slots();
        for (std::uint32_t i = from; i < from + count; ++i)
            new (slots + i) Element();
    }

    // The removed elements leave the array before any is released, so a release that
    // reaches back into this array finds it consistent.
    void RemoveRange(std::uint32_t index, std::uint32_t take)
    {
        // A control's looks and the like fit on the stack.
        std::array<Element, 4> few;
        // Up to 4 elements use the stack, 5 or more this vector. It is sized before the array is
        // touched, so a failed allocation leaves the array as it was.
        std::vector<Element> many;
        Element* held = few.data();
        if (take > few.size())
        {
            many.resize(take);
            held = many.data();
        }
        const std::uint32_t have = GetCount();
        Element* slots = Slots();
        // The raw copy passes the references to the null holders without counting. The old slots
        // are then overwritten or cut off, so each reference still has one owner.
        std::memcpy(static_cast<void*>(held), static_cast<void*>(slots + index), take * SlotSize);
        std::memmove(static_cast<void*>(slots + index), static_cast<void*>(slots + index + take),
                     (have - index - take) * SlotSize);
        Storage::SetLength((have - take) * SlotSize);
        // An explicit loop keeps the release order ascending; a std::array would destroy its
        // elements from the last to the first.
        for (std::uint32_t i = 0; i < take; ++i)
            held[i] = nullptr;
    }
};

// Derives from two separate array interfaces, so a method with the same signature in both is
// overridden once here and serves both.
template <class T, std::uint32_t GrowCount = 1, std::uint32_t KeepCount = 0>
class RCPtrArray : public IArray<RCPtr<T>>, public ConstRCPtrArray<T, GrowCount, KeepCount>
{
    using Element = RCPtr<T>;
    using Face = IArray<Element>;
    using Base = ConstRCPtrArray<T, GrowCount, KeepCount>;

public:
    using Position = typename Face::Position;

    explicit RCPtrArray(std::uint32_t count = 0, std::uint32_t reserve = 0) : Base(count, reserve) {}

    // Both faces present the same slots.
    std::uint32_t GetCount() const override { return Base::GetCount(); }
    int GetMaxCount() const override { return Base::GetMaxCount(); }
    // The slots were constructed as ConstRCPtr and are viewed as RCPtr, which holds only while
    // RCPtr adds no data of its own.
    Element* GetData() override { return static_cast<Element*>(Base::GetData()); }
    // The const_cast is only for reaching the one GetData; computing the address changes nothing.
    const Element* GetDataConst() const override { return const_cast<RCPtrArray*>(this)->GetData(); }
    // A position is the address of a slot, so one kept across an insertion or removal may refer to
    // another element or to none.
    Element& GetAtPosition(const Position& position) override { return *static_cast<Element*>(position); }
    const Element& GetAtPositionConst(const Position& position) const override
    {
        return *static_cast<const Element*>(position);
    }
    // No range check: the index must be below GetCount.
    Element& GetAt(std::uint32_t index) override { return GetData()[index]; }
    const Element& GetAtConst(std::uint32_t index) const override { return GetDataConst()[index]; }
    Position MovePosition(const Position& position, int delta) const override
    {
        return Base::MovePosition(position, delta);
    }
    Position GetFirstPosition() const override { return Base::GetFirstPosition(); }
    Position GetEndPosition() const override { return Base::GetEndPosition(); }
    Position GetLastPosition() const override { return Base::GetLastPosition(); }
    Position GetBeforeFirstPosition() const override { return Base::GetBeforeFirstPosition(); }
    VXRESULT Swap(std::uint32_t a, std::uint32_t b) override { return Base::Swap(a, b); }
    VXRESULT RemoveAll() override { return Base::RemoveAll(); }
    int SetCount(std::uint32_t count) override { return Base::SetCount(count); }
    int InsertItems(std::uint32_t index, std::uint32_t count) override { return Base::InsertItems(index, count); }
    int RemoveItems(std::uint32_t index, std::uint32_t count) override { return Base::RemoveItems(index, count); }

    int Insert(std::uint32_t index, const Element& item) override { return this->InsertHeld(index, item); }
    // Checks the index itself rather than calling the base, so that the exception names this
    // class.
    int RemoveItem(std::uint32_t index, Element& out) override
    {
        if (index >= GetCount())
            detail::ThrowRemoveOutOfRange("RCPtrArray", GetTypeName<T>(), GrowCount, KeepCount,
                                          "VXFramework/Utilities/Storage/RCPtrArray", 175);
        return this->TakeOut(index, out);
    }
    int RemoveLast(Element& out) override { return this->TakeLast(out); }

    // Another RCPtrArray converts to both faces; it is taken through the changeable one.
    template <std::uint32_t G, std::uint32_t K>
    int Append(const RCPtrArray<T, G, K>& source)
    {
        return Face::Append(source);
    }
    template <std::uint32_t G, std::uint32_t K>
    int AppendArray(const RCPtrArray<T, G, K>& source)
    {
        return Face::AppendArray(source);
    }
    template <std::uint32_t G, std::uint32_t K>
    int Assign(const RCPtrArray<T, G, K>& source)
    {
        return Face::Assign(source);
    }
    template <std::uint32_t G, std::uint32_t K>
    bool Equals(const RCPtrArray<T, G, K>& other) const
    {
        return Face::Equals(other);
    }

    using Base::Insert;
    using Base::RemoveItem;
    using Base::RemoveLast;
    using Base::Add;
    using Face::Add;
    using Base::Append;
    using Face::Append;
    using Base::AppendArray;
    using Face::AppendArray;
    using Base::Assign;
    using Face::Assign;
    using Base::Find;
    using Face::Find;
    using Base::Equals;
    using Face::Equals;
    using Face::BeginConst;
    using Face::Begin;
    using Face::EndConst;
    using Face::End;
    using Face::RBeginConst;
    using Face::RBegin;
    using Face::REndConst;
    using Face::REnd;
    using Face::begin;
    using Face::end;
};

// A counted list that several holders share through pointers; never copied on write.
template <class T, std::uint32_t GrowCount = 1, std::uint32_t KeepCount = 0>
class LRCPtrArray : public RCPtrArray<T, GrowCount, KeepCount>, public virtual LTaggableObject
{
public:
    explicit LRCPtrArray(std::uint32_t count = 0, std::uint32_t reserve = 0)
        : RCPtrArray<T, GrowCount, KeepCount>(count, reserve)
    {
    }

    StringT<wchar_t, char> ToString() const override { return m_text; }

private:
    StringT<wchar_t, char> m_text;
};

} // namespace VX
