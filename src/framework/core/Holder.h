#pragma once
// Reference-counted boxes that carry plain values, events, string lists and parameter lists as
// counted payloads. A box is filled by its creator before it is shared; afterwards only its
// count changes, so it may travel between threads.

#include "framework/core/RefCountedObject.h"
#include "framework/core/String.h"

#include <type_traits>
#include <utility>

namespace VX
{

// Owns one T, value-initialised (0, false) unless given.
template <class T>
class LHolder : public virtual LRefCountedObject
{
public:
    LHolder() : m_value() {}
    explicit LHolder(const T& value) : m_value(value) {}

    T& GetValue() { return m_value; }
    const T& GetValue() const { return m_value; }

private:
    T m_value;
};

// A T that is itself counted: a T in every respect, with T's own construction.
template <class T, class B = LRefCountedObject>
class LWrapper : public T, public virtual B
{
public:
    template <class... Args>
        requires std::is_constructible_v<T, Args&&...>
    explicit LWrapper(Args&&... args) : T(std::forward<Args>(args)...)
    {
    }
};

// The text of a string box: the string itself.
inline StringT<wchar_t, char> StringToString(const StringT<wchar_t, char>& text)
{
    return text;
}

// A counted, taggable T whose text is ToStringFn of its T part.
template <class T, auto ToStringFn = StringToString, class B = LTaggableObject>
class LWrapperStringable : public T, public virtual B
{
public:
    explicit LWrapperStringable(const T& value) : T(value) {}

    static RCPtr<LWrapperStringable> Create(const T& value) { return RCPtr<LWrapperStringable>::New(value); }

    StringT<wchar_t, char> ToString() const override { return ToStringFn(static_cast<const T&>(*this)); }
};

} // namespace VX
