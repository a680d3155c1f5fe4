#pragma once
// The control base holds event parameters, hot-key tables and looks that the layers below
// provide. Until one of them is there, a minimal stand-in with the same names and the same
// signatures takes its place here; the stand-in goes away on its own once the real header
// exists. Only the members the control base uses are stood in for.

#include "framework/containers/RCPtrArray.h"
#include "framework/core/RefCountedObject.h"
#include "framework/core/String.h"
#include "framework/render/Geometry.h"
#include "framework/skin/SkinDescriptors.h"
#include "framework/skin/StringTable.h"

#include <cstdint>

#if __has_include("framework/skin/EventParams.h")
#include "framework/skin/EventParams.h"
#define VX_CONTROLBASE_HAS_EVENT_PARAMS 1
#endif
#if __has_include("framework/skin/HotKeys.h")
#include "framework/skin/HotKeys.h"
#define VX_CONTROLBASE_HAS_HOT_KEYS 1
#endif
#if __has_include("framework/render/Look.h")
#include "framework/render/Look.h"
#define VX_CONTROLBASE_HAS_LOOKS 1
#endif

namespace VX
{

class LControl;
class LFont;

#ifndef VX_CONTROLBASE_HAS_EVENT_PARAMS
// Declared but not defined: pointers and references to them compile, while code that reads their
// members needs the real header.
struct KeyCode;
class LKeyParam;
class LSiblingKeyParam;
class LValueParam;

class LPointParam : public virtual LRefCountedObject
{
public:
    std::int32_t X = 0;
    std::int32_t Y = 0;

protected:
    explicit LPointParam(const Point& point) : X(point.x), Y(point.y) {}
};

class LPointWithModifiersParam : public LPointParam
{
public:
    static RCPtr<LPointWithModifiersParam> Create(const Point& point, std::int32_t modifiers, std::int32_t pointerIndex)
    {
        return RCPtr<LPointWithModifiersParam>(new LPointWithModifiersParam(point, modifiers, pointerIndex));
    }

    std::int32_t Modifiers = 0;
    std::int32_t PointerIndex = 0;

protected:
    LPointWithModifiersParam(const Point& point, std::int32_t modifiers, std::int32_t pointerIndex)
        : LPointParam(point), Modifiers(modifiers), PointerIndex(pointerIndex)
    {
    }
};

class LMouseButtonParam : public LPointWithModifiersParam
{
public:
    // Separate bits, so one number can name several buttons: left and right together are 1 + 4 =
    // 5.
    static constexpr std::int32_t Left = 1;
    static constexpr std::int32_t Middle = 2;
    static constexpr std::int32_t Right = 4;

    static RCPtr<LMouseButtonParam> Create(std::int32_t button, const Point& point, std::int32_t modifiers,
                                           std::int32_t doubleClick, std::int32_t buttons, std::int32_t pointerIndex)
    {
        return RCPtr<LMouseButtonParam>(
            new LMouseButtonParam(button, point, modifiers, doubleClick, buttons, pointerIndex));
    }

    std::int32_t Button = 0;
    std::int32_t DoubleClick = 0;
    std::int32_t Buttons = 0;

private:
    LMouseButtonParam(std::int32_t button, const Point& point, std::int32_t modifiers, std::int32_t doubleClick,
                      std::int32_t buttons, std::int32_t pointerIndex)
        : LPointWithModifiersParam(point, modifiers, pointerIndex), Button(button), DoubleClick(doubleClick),
          Buttons(buttons)
    {
    }
};

class LMouseWheelParam : public LPointWithModifiersParam
{
public:
    std::int32_t Direction = 0;

private:
    LMouseWheelParam(const Point& point, std::int32_t modifiers, std::int32_t direction)
        : LPointWithModifiersParam(point, modifiers, 0), Direction(direction)
    {
    }
};

class LConditionsParam : public virtual LRefCountedObject
{
public:
    // Both whole words travel, so a receiver can find each bit that came or went: from 1 to 3, bit
    // 2 was gained and bit 1 stayed.
    static RCPtr<LConditionsParam> Create(std::int32_t oldConditions, std::int32_t newConditions,
                                          const PointT<double>& position)
    {
        return RCPtr<LConditionsParam>(new LConditionsParam(oldConditions, newConditions, position));
    }

    std::int32_t OldConditions = 0;
    std::int32_t NewConditions = 0;
    PointT<double> Position;

protected:
    LConditionsParam(std::int32_t oldConditions, std::int32_t newConditions, const PointT<double>& position)
        : OldConditions(oldConditions), NewConditions(newConditions), Position(position)
    {
    }
};

class LMenuItemUpdater : public virtual LRefCountedObject
{
public:
    static RCPtr<LMenuItemUpdater> Create(const ConstRCPtr<LRefCountedObject>& owner)
    {
        return RCPtr<LMenuItemUpdater>(new LMenuItemUpdater(owner));
    }

    // A counted reference, so the control lives at least as long as an updater that names it.
    ConstRCPtr<LRefCountedObject> Owner; // the control

private:
    explicit LMenuItemUpdater(const ConstRCPtr<LRefCountedObject>& owner) : Owner(owner) {}
};
#endif

#ifndef VX_CONTROLBASE_HAS_HOT_KEYS
// Stand-in: remembers which notification names the table's "prefix." entries bind.
class HotKeyTable
{
public:
    // Loading adds to the names already held and does not clear them, so a second table or prefix
    // extends the first. A null table gives E_INVALIDARG; a prefix without entries still gives
    // S_OK.
    VXRESULT LoadHotKeys(const LStringTable* table, const String& prefix)
    {
        if (!table)
            return E_INVALIDARG;
        StringPairArray entries;
        // The dot keeps longer words out: prefix "edit" asks for "edit.", which "editor.x" does
        // not begin with.
        table->GetEntriesWithPrefix(prefix + L".", entries);
        for (std::uint32_t i = 0; i < entries.GetCount(); ++i)
            m_names.Add(entries.GetAtConst(i).first);
        return S_OK;
    }
    bool HasHotKey(const String& name) const
    {
        for (std::uint32_t i = 0; i < m_names.GetCount(); ++i)
            if (m_names.GetAtConst(i).Find(name) >= 0)
                return true;
        return false;
    }

private:
    Array<String> m_names;
};
#endif

#ifndef VX_CONTROLBASE_HAS_LOOKS
// Stand-in: a look that knows its descriptor, its size and its client rectangle.
class LLook : public virtual LRefCountedObject
{
public:
    static ConstRCPtr<LLook> Create(const ConstRCPtr<LLookDescriptor>& descriptor, bool wrap)
    {
        RCPtr<LLook> look(new LLook());
        look->SetDescriptor(descriptor, wrap);
        return look;
    }

    void SetDescriptor(const ConstRCPtr<LLookDescriptor>& descriptor, bool wrap)
    {
        m_descriptor = descriptor;
        m_wrap = wrap;
        const Point size(m_width, m_height);
        // Zeroing the stored size defeats the early return in SetSize, so the client rectangle is
        // worked out again from the new descriptor though the size stays the same.
        m_width = m_height = 0;
        SetSize(size);
    }
    bool SetSize(const Point& size)
    {
        if (size.x == m_width && size.y == m_height)
            return true;
        m_width = size.x;
        m_height = size.y;
        DockedPartEntry offsets;
        if (m_descriptor && m_descriptor->GetClientPart())
            offsets = *m_descriptor->GetClientPart();
        // Left and top offsets count from the near edges; right and bottom ones are added to the
        // full size, so an inset there is negative. With width 100, OffsetLeft 4 and OffsetRight
        // -6, x is 4 and the client width 100 - 6 - 4 = 90. An OffsetLeft of 120 is cut to 100,
        // which leaves width 0.
        const std::int32_t x = Clamp(offsets.OffsetLeft, 0, m_width);
        const std::int32_t y = Clamp(offsets.OffsetTop, 0, m_height);
        m_client = Rect(x, y, Clamp(m_width + offsets.OffsetRight - x, 0, m_width - x),
                        Clamp(m_height + offsets.OffsetBottom - y, 0, m_height - y));
        return true;
    }
    bool SetText(const String& text)
    {
        const bool changed = !(m_text == text);
        m_text = text;
        return changed;
    }
    bool SetFont(const ConstRCPtr<LFont>&) { return true; }
    std::uint32_t GetColorAtPoint(const Point&) const { return 0x00FFFFFFu; }

    const ConstRCPtr<LLookDescriptor>& GetDescriptor() const { return m_descriptor; }
    const Rect& GetClientRect() const { return m_client; }
    bool GetWrap() const { return m_wrap; }
    const String& GetText() const { return m_text; }

private:
    // Expects low not above high. The calls in SetSize keep to this for sizes of zero or more,
    // since x and y are clamped to the size first.
    static std::int32_t Clamp(std::int32_t value, std::int32_t low, std::int32_t high)
    {
        return value < low ? low : (value > high ? high : value);
    }

    ConstRCPtr<LLookDescriptor> m_descriptor;
    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    Rect m_client;
    bool m_wrap = false;
    String m_text;
};
#endif

namespace detail
{
// The client rectangle of a look in the look's own coordinates.
inline Rect GetLookClientRect(const LLook& look)
{
    return look.GetClientRect();
}
} // namespace detail

} // namespace VX
