#pragma once
// The reference-counted base of every shared framework object, and the counting pointers that
// hold it. Counts are interlocked: objects may be shared between threads; a pointer's own word
// is not (one thread at a time).

#include "framework/core/Exception.h"
#include "framework/core/Result.h"
#include "framework/core/TypeName.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

namespace VX
{

template <class C, class O> class StringT;
template <class T, class P = T*> class ConstRCPtr;
template <class T, class P = T*> class RCPtr;

class IStringable
{
public:
    virtual StringT<wchar_t, char> ToString() const = 0;

protected:
    ~IStringable() = default;
};

class IUndoable : public IStringable
{
public:
    virtual void Undo() = 0;

protected:
    ~IUndoable() = default;
};

class LRefCountedObject : public IUndoable
{
public:
    LRefCountedObject() noexcept;
    // A copy is a new object: its counts start afresh, whatever the source's state.
    LRefCountedObject(const LRefCountedObject&) noexcept;
    LRefCountedObject& operator=(const LRefCountedObject&) noexcept { return *this; }

    // The default object text: the dynamic class name.
    StringT<wchar_t, char> ToString() const override;
    // Throws: no class supports undo.
    void Undo() override;

    virtual std::int32_t AddRef();
    // Releases one reference; when only the object's own registrations would be left, first
    // asks it to drop them. Deletes the object when the count reaches 0.
    virtual std::int32_t Release();
    // S_OK when nothing but the caller's reference is left, else E_FAIL; overrides drop the
    // registrations that hold references on this object.
    virtual VXRESULT ReleaseInternalReferences();
    // Throws unless overridden (only the counted byte buffers copy themselves).
    virtual ConstRCPtr<LRefCountedObject> CreateCopy() const;

    virtual ~LRefCountedObject();

    // For an object that lives as long as the program and that every thread holds (the empty
    // strings' buffers): from here on its counts stay as they are, so holders never contend on
    // them and it is never deleted. Call before the object is handed out.
    void MakePermanent() { m_permanent = true; }
    bool IsPermanent() const { return m_permanent; }

    // Only the holder of the single reference may make an object unshareable.
    void SetUnshareable(bool unshareable);
    bool IsShareable() const { return m_shareable; }
    // Adds delta to the count of references held by the object's own registrations;
    // returns the value before the change. Lower it before dropping the reference it stands
    // for, and raise it after taking one, so that it never counts a reference that is gone.
    std::int32_t AdjustInternalCount(std::int32_t delta)
    {
        return InternalCountOf(m_counts.fetch_add(static_cast<std::uint64_t>(static_cast<std::int64_t>(delta)) << 32));
    }

    std::int32_t GetRefCount() const { return RefCountOf(m_counts.load()); }
    std::int32_t GetInternalCount() const { return InternalCountOf(m_counts.load()); }

private:
    static std::int32_t RefCountOf(std::uint64_t counts) { return static_cast<std::int32_t>(counts & 0xFFFFFFFFu); }
    static std::int32_t InternalCountOf(std::uint64_t counts) { return static_cast<std::int32_t>(counts >> 32); }

    // The reference count in the low half, the internal count in the high half: Release
    // decides on a pair read at one instant, and decrements only if that pair still holds.
    std::atomic<std::uint64_t> m_counts;
    std::atomic<std::int32_t> m_releaseGuard;
    bool m_shareable;
    bool m_permanent;
};

namespace detail
{
[[noreturn]] void ThrowUnshareFailed(const std::string& typeName);

template <class T>
LRefCountedObject* CountedBase(T* object)
{
    return static_cast<LRefCountedObject*>(const_cast<std::remove_const_t<T>*>(object));
}

// A permanent object's counts never change: its holders skip the calls (empty strings are
// held and dropped everywhere).
inline void ReleaseCounted(LRefCountedObject* base)
{
    if (!base->IsPermanent())
        base->Release();
}

// Base-class conversions always succeed; any other direction is a run-time type test.
template <class T, class U>
T* ConvertPointer(U* object)
{
    if (!object)
        return nullptr;
    if constexpr (std::is_convertible_v<U*, T*>)
        return object;
    else
        return dynamic_cast<T*>(object);
}
} // namespace detail

// One-word intrusive counting pointer with copy on write for unshareable objects.
template <class T, class P>
class ConstRCPtr
{
public:
    using ElementType = T;

    static const ConstRCPtr Null;

    ConstRCPtr() noexcept : m_object(nullptr) {}
    ConstRCPtr(std::nullptr_t) noexcept : m_object(nullptr) {}
    ConstRCPtr(T* object) : m_object(object) { TakeReference(); }
    template <class U, std::enable_if_t<std::is_convertible_v<U*, T*> && !std::is_same_v<U, T>, int> = 0>
    ConstRCPtr(U* object) : m_object(object)
    {
        TakeReference();
    }
    ConstRCPtr(const ConstRCPtr& other) : m_object(other.m_object) { TakeReference(); }
    ConstRCPtr(ConstRCPtr&& other) noexcept : m_object(other.m_object) { other.m_object = nullptr; }
    template <class U, class PU>
    ConstRCPtr(const ConstRCPtr<U, PU>& other) : m_object(detail::ConvertPointer<T>(other.Get()))
    {
        TakeReference();
    }

    ~ConstRCPtr()
    {
        if (m_object)
            detail::ReleaseCounted(detail::CountedBase(m_object));
    }

    ConstRCPtr& operator=(const ConstRCPtr& other)
    {
        Assign(other.m_object);
        return *this;
    }
    ConstRCPtr& operator=(ConstRCPtr&& other) noexcept
    {
        if (this != &other)
        {
            T* old = m_object;
            m_object = other.m_object;
            other.m_object = nullptr;
            if (old)
                detail::ReleaseCounted(detail::CountedBase(old));
        }
        return *this;
    }
    template <class U, class PU>
    ConstRCPtr& operator=(const ConstRCPtr<U, PU>& other)
    {
        ConstRCPtr converted(other);
        Assign(converted.m_object);
        return *this;
    }
    ConstRCPtr& operator=(std::nullptr_t)
    {
        Assign(nullptr);
        return *this;
    }

    // Replaces a shared object by a private copy made with CreateCopy.
    void Unshare();

    T* Get() const noexcept { return m_object; }
    T* operator->() const noexcept { return m_object; }
    T& operator*() const noexcept { return *m_object; }
    explicit operator bool() const noexcept { return m_object != nullptr; }
    bool IsNull() const noexcept { return m_object == nullptr; }

    template <class U, class PU>
    bool operator==(const ConstRCPtr<U, PU>& other) const noexcept
    {
        return static_cast<const void*>(Get()) == static_cast<const void*>(other.Get());
    }
    bool operator==(std::nullptr_t) const noexcept { return m_object == nullptr; }

protected:
    void TakeReference()
    {
        if (!m_object)
            return;
        LRefCountedObject* base = detail::CountedBase(m_object);
        if (!base->IsPermanent())
            base->AddRef();
        if (!base->IsShareable())
            Unshare();
    }

    // The new object is referenced before the old one is released.
    void Assign(T* object)
    {
        if (object == m_object)
            return;
        T* old = m_object;
        m_object = object;
        TakeReference();
        if (old)
            detail::ReleaseCounted(detail::CountedBase(old));
    }

    T* m_object;

    template <class U, class PU> friend class ConstRCPtr;
};

template <class T, class P>
const ConstRCPtr<T, P> ConstRCPtr<T, P>::Null{};

// The same layout and rules as ConstRCPtr; the form containers use for elements the receiver
// may change. Usable wherever a ConstRCPtr of the same object is expected.
template <class T, class P>
class RCPtr : public ConstRCPtr<T, P>
{
    using Base = ConstRCPtr<T, P>;

public:
    static const RCPtr Null;

    using Base::Base;
    RCPtr() noexcept = default;
    RCPtr(const RCPtr&) = default;
    RCPtr(RCPtr&&) noexcept = default;
    RCPtr(const Base& other) : Base(other) {}
    RCPtr(Base&& other) noexcept : Base(std::move(other)) {}
    RCPtr& operator=(const RCPtr&) = default;
    RCPtr& operator=(RCPtr&&) noexcept = default;
    using Base::operator=;

    // Allocates and constructs a T and returns it held (count 1). A throwing constructor
    // frees the allocation and passes the exception on.
    template <class... Args>
    static RCPtr New(Args&&... args)
    {
        return RCPtr(new T(std::forward<Args>(args)...));
    }
};

template <class T, class P>
const RCPtr<T, P> RCPtr<T, P>::Null{};

template <class T, class P>
void ConstRCPtr<T, P>::Unshare()
{
    if (!m_object)
        return;
    LRefCountedObject* base = detail::CountedBase(m_object);
    if (base->GetRefCount() <= 1)
        return;
    ConstRCPtr<LRefCountedObject> copy = base->CreateCopy();
    ConstRCPtr converted(copy);
    T* shared = m_object;
    m_object = converted.m_object;
    if (m_object)
        detail::CountedBase(m_object)->AddRef();
    detail::CountedBase(shared)->Release();
    if (!m_object)
        detail::ThrowUnshareFailed(GetTypeName<T>());
}

// Pointer arrays store and exchange the words directly.
static_assert(sizeof(ConstRCPtr<LRefCountedObject>) == sizeof(void*));
static_assert(sizeof(RCPtr<LRefCountedObject>) == sizeof(void*));

// An object that carries an arbitrary counted tag.
class LTaggableObject : public virtual LRefCountedObject
{
public:
    const ConstRCPtr<LRefCountedObject>& GetTag() const { return m_tag; }
    void SetTag(const ConstRCPtr<LRefCountedObject>& tag) { m_tag = tag; }

private:
    ConstRCPtr<LRefCountedObject> m_tag;
};

} // namespace VX
