#pragma once
// The data carried by input events and control notifications: pointer, wheel, key, value,
// condition, list, dialog, tab and menu parameters. The kinds made at the highest rates come
// from per-class pools, which have no lock: pooled parameters are made and released on the UI
// thread only. Receivers read the fields directly and write the ones meant for answers.
//
// Controls and menu descriptors belong to layers above this one: they are held by their counted
// base, and read back typed through the template accessors, which callers instantiate where
// the class is known.

#include "framework/containers/RCPtrArray.h"
#include "framework/containers/ReuseAllocator.h"
#include "framework/core/RefCountedObject.h"
#include "framework/core/String.h"
#include "framework/render/Geometry.h"
#include "framework/skin/KeyCode.h"

#include <cstdint>

namespace VX
{

class LControl;
class LMenuDescriptor;

// ---- pointer parameters

class LPointParam : public virtual LRefCountedObject
{
public:
    static RCPtr<LPointParam> Create(const Point& point);
    // "point(x, y)"
    String ToString() const override;

    std::int32_t X = 0;
    std::int32_t Y = 0;

protected:
    explicit LPointParam(const Point& point) : X(point.x), Y(point.y) {}
};

class LPointWithModifiersParam : public LPointParam, public ReuseAllocated<LPointWithModifiersParam, 32, false>
{
public:
    // Modifier word: 0x1 Control, 0x8 Shift, 0x40 Alt (the key modifiers of KeyCode).
    static RCPtr<LPointWithModifiersParam> Create(const Point& point, std::int32_t modifiers,
                                                  std::int32_t pointerIndex);
    // The point text, then "  modifiers: 0x%08x".
    String ToString() const override;

    std::int32_t Modifiers = 0;
    std::int32_t PointerIndex = 0; // 0 the mouse, 0-9 touch points

protected:
    LPointWithModifiersParam(const Point& point, std::int32_t modifiers, std::int32_t pointerIndex)
        : LPointParam(point), Modifiers(modifiers), PointerIndex(pointerIndex)
    {
    }
};

class LMouseButtonParam : public LPointWithModifiersParam, public ReuseAllocated<LMouseButtonParam, 32, false>
{
public:
    using ReuseAllocated<LMouseButtonParam, 32, false>::operator new;
    using ReuseAllocated<LMouseButtonParam, 32, false>::operator delete;
    using ReuseAllocated<LMouseButtonParam, 32, false>::GetPool;

    static constexpr std::int32_t Left = 1;
    static constexpr std::int32_t Middle = 2;
    static constexpr std::int32_t Right = 4;

    static RCPtr<LMouseButtonParam> Create(std::int32_t button, const Point& point, std::int32_t modifiers,
                                           std::int32_t doubleClick, std::int32_t buttons, std::int32_t pointerIndex);

    std::int32_t Button = 0;
    // 1 on the second press of a double click and on the release after it.
    std::int32_t DoubleClick = 0;
    // Every button down at that moment.
    std::int32_t Buttons = 0;

private:
    LMouseButtonParam(std::int32_t button, const Point& point, std::int32_t modifiers, std::int32_t doubleClick,
                      std::int32_t buttons, std::int32_t pointerIndex)
        : LPointWithModifiersParam(point, modifiers, pointerIndex), Button(button), DoubleClick(doubleClick),
          Buttons(buttons)
    {
    }
};

class LMouseWheelParam : public LPointWithModifiersParam, public ReuseAllocated<LMouseWheelParam, 4, false>
{
public:
    using ReuseAllocated<LMouseWheelParam, 4, false>::operator new;
    using ReuseAllocated<LMouseWheelParam, 4, false>::operator delete;
    using ReuseAllocated<LMouseWheelParam, 4, false>::GetPool;

    // The point is in window client coordinates.
    static RCPtr<LMouseWheelParam> Create(const Point& point, std::int32_t modifiers, std::int32_t direction);
    // The modifiers text, then "  direction: up" (any direction but 0) or "  direction: down".
    String ToString() const override;

    // 0 vertical negative, 1 vertical positive, 2 horizontal negative, 3 horizontal positive.
    std::int32_t Direction = 0;

private:
    LMouseWheelParam(const Point& point, std::int32_t modifiers, std::int32_t direction)
        : LPointWithModifiersParam(point, modifiers, 0), Direction(direction)
    {
    }
};

// ---- keys

class LKeyParam : public virtual LRefCountedObject
{
public:
    static RCPtr<LKeyParam> Create(const KeyCode& key, std::int32_t value);
    // The key in its stored form ("Ctrl+VKEY_C").
    String ToString() const override;

    // A control whose key handling leaves the key unhandled adds itself before passing it on.
    template <class C = LControl>
    void AddControl(C* control)
    {
        Controls.Add(ConstRCPtr<LRefCountedObject>(control));
    }
    template <class C = LControl>
    C* GetControl(std::uint32_t index) const
    {
        return detail::ConvertPointer<C>(Controls.GetAtConst(index).Get());
    }

    KeyCode Key;
    std::int32_t Value = 0;
    RCPtrArray<LRefCountedObject> Controls; // the controls that saw the key
    // Tab navigation wraps inside the container that receives the key instead of leaving it.
    bool KeepWithin = false;

private:
    LKeyParam(const KeyCode& key, std::int32_t value) : Key(key), Value(value) {}
};

// Sent as "NID_SIBLING_KEY" to a control's listeners before it handles a key itself.
class LSiblingKeyParam : public virtual LRefCountedObject
{
public:
    static RCPtr<LSiblingKeyParam> Create(const KeyCode& key, const ConstRCPtr<LRefCountedObject>& source);

    template <class C = LControl>
    C* GetSource() const
    {
        return detail::ConvertPointer<C>(Source.Get());
    }

    KeyCode Key;
    ConstRCPtr<LRefCountedObject> Source; // the control
    // A listener that handles the key sets 0; the source then leaves it alone.
    std::int32_t Result = -1;

private:
    LSiblingKeyParam(const KeyCode& key, const ConstRCPtr<LRefCountedObject>& source) : Key(key), Source(source) {}
};

// ---- values and conditions

class LValueParam : public virtual LRefCountedObject, public ReuseAllocated<LValueParam, 4, false>
{
public:
    static RCPtr<LValueParam> Create(double normalizedValue, double value);
    // "ValueParam = %lf" with the normalised position.
    String ToString() const override;

    double NormalizedValue = 0; // 0 to 1
    double Value = 0;           // in the control's value range

private:
    LValueParam(double normalizedValue, double value) : NormalizedValue(normalizedValue), Value(value) {}
};

class LConditionsParam : public virtual LRefCountedObject, public ReuseAllocated<LConditionsParam, 4, false>
{
public:
    static RCPtr<LConditionsParam> Create(std::int32_t oldConditions, std::int32_t newConditions,
                                          const PointT<double>& position);
    // "(%g, %g)" with the position.
    String ToString() const override;

    std::int32_t OldConditions = 0;
    std::int32_t NewConditions = 0;
    PointT<double> Position;

protected:
    LConditionsParam(std::int32_t oldConditions, std::int32_t newConditions, const PointT<double>& position)
        : OldConditions(oldConditions), NewConditions(newConditions), Position(position)
    {
    }
};

// Larger than a pooled LConditionsParam: its pool hands it to the heap both ways.
class LItemConditionsParam : public LConditionsParam
{
public:
    static RCPtr<LItemConditionsParam> Create(std::int32_t rowIndex, std::int32_t lookIndex, std::int32_t hover,
                                              std::int32_t oldConditions, std::int32_t newConditions,
                                              const PointT<double>& position);

    std::int32_t RowIndex = 0;
    std::int32_t LookIndex = 0; // active look of the row control
    std::int32_t Hover = 0;

private:
    LItemConditionsParam(std::int32_t rowIndex, std::int32_t lookIndex, std::int32_t hover,
                         std::int32_t oldConditions, std::int32_t newConditions, const PointT<double>& position)
        : LConditionsParam(oldConditions, newConditions, position), RowIndex(rowIndex), LookIndex(lookIndex),
          Hover(hover)
    {
    }
};

// ---- lists, dialogs, tabs and menus

class LIndexedDataParam : public virtual LRefCountedObject
{
public:
    static RCPtr<LIndexedDataParam> Create(const ConstRCPtr<LRefCountedObject>& data, std::int32_t index);
    // "LIndexedDataParam: Index = %d, Data = " and the data's own text.
    String ToString() const override;

    ConstRCPtr<LRefCountedObject> Data;
    std::int32_t Index = 0;

protected:
    LIndexedDataParam(const ConstRCPtr<LRefCountedObject>& data, std::int32_t index) : Data(data), Index(index) {}
};

class LIndexedDataWithValueParam : public LIndexedDataParam
{
public:
    static RCPtr<LIndexedDataWithValueParam> Create(const ConstRCPtr<LRefCountedObject>& data, std::int32_t index,
                                                    double value);
    // The LIndexedDataParam text, then " Value = %lf".
    String ToString() const override;

    std::int32_t Reserved = 0;
    double Value = 0;

private:
    LIndexedDataWithValueParam(const ConstRCPtr<LRefCountedObject>& data, std::int32_t index, double value)
        : LIndexedDataParam(data, index), Value(value)
    {
    }
};

// Sent before a dialog closes; a listener sets Cancel to keep it open.
class LCancelArgs : public virtual LRefCountedObject
{
public:
    static RCPtr<LCancelArgs> Create();

    bool Cancel = false;

private:
    LCancelArgs() = default;
};

class LTabBecomingUnselectedParams : public virtual LRefCountedObject
{
public:
    static RCPtr<LTabBecomingUnselectedParams> Create(std::int32_t currentIndex, std::int32_t requestedIndex);

    std::int32_t CurrentIndex = 0;
    // A listener may change it; the tab control then selects this index instead.
    std::int32_t RequestedIndex = 0;

private:
    LTabBecomingUnselectedParams(std::int32_t currentIndex, std::int32_t requestedIndex)
        : CurrentIndex(currentIndex), RequestedIndex(requestedIndex)
    {
    }
};

class LMenuActivationParam : public virtual LRefCountedObject, public ReuseAllocated<LMenuActivationParam, 4, false>
{
public:
    static RCPtr<LMenuActivationParam> Create(const ConstRCPtr<LRefCountedObject>& menuItem, std::int32_t identifier);

    template <class M = LMenuDescriptor>
    M* GetMenuItem() const
    {
        return detail::ConvertPointer<M>(MenuItem.Get());
    }

    ConstRCPtr<LRefCountedObject> MenuItem; // the activated item's menu descriptor
    std::int32_t Identifier = 0;

private:
    LMenuActivationParam(const ConstRCPtr<LRefCountedObject>& menuItem, std::int32_t identifier)
        : MenuItem(menuItem), Identifier(identifier)
    {
    }
};

class LMenuItemUpdater : public virtual LRefCountedObject
{
public:
    static RCPtr<LMenuItemUpdater> Create(const ConstRCPtr<LRefCountedObject>& owner);

    template <class C = LControl>
    C* GetOwner() const
    {
        return detail::ConvertPointer<C>(Owner.Get());
    }

    ConstRCPtr<LRefCountedObject> Owner; // the control

private:
    explicit LMenuItemUpdater(const ConstRCPtr<LRefCountedObject>& owner) : Owner(owner) {}
};

} // namespace VX
