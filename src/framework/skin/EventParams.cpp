/*
 * Makes the parameter objects and gives their text forms. The constructors are not public, so
 * outside code goes through the Create functions, which put each new object straight into a
 * counted pointer. The new in them uses the class's own pool where it has one. Derived text forms
 * call the base form and append to it, and a class without its own ToString shows the inherited
 * text.
 */
#include "framework/skin/EventParams.h"
#include "framework/core/StringConversion.h"

namespace VX
{

RCPtr<LPointParam> LPointParam::Create(const Point& point)
{
    return RCPtr<LPointParam>(new LPointParam(point));
}

String LPointParam::ToString() const
{
    return String::Format(L"point(%d, %d)", X, Y);
}

RCPtr<LPointWithModifiersParam> LPointWithModifiersParam::Create(const Point& point, std::int32_t modifiers,
                                                                 std::int32_t pointerIndex)
{
    return RCPtr<LPointWithModifiersParam>(new LPointWithModifiersParam(point, modifiers, pointerIndex));
}

String LPointWithModifiersParam::ToString() const
{
    // Modifiers are printed as eight hex digits: Control and Shift (0x1 and 0x8) at (10, 20) give
    // "point(10, 20)  modifiers: 0x00000009".
    return LPointParam::ToString() + String::Format(L"  modifiers: 0x%08x", Modifiers);
}

RCPtr<LMouseButtonParam> LMouseButtonParam::Create(std::int32_t button, const Point& point, std::int32_t modifiers,
                                                   std::int32_t doubleClick, std::int32_t buttons,
                                                   std::int32_t pointerIndex)
{
    // The class inherits two pools; its using declarations make this new take the button pool,
    // where the name would otherwise be ambiguous. Five of the six arguments are plain integers,
    // so the compiler does not notice two that are swapped.
    return RCPtr<LMouseButtonParam>(new LMouseButtonParam(button, point, modifiers, doubleClick, buttons, pointerIndex));
}

RCPtr<LMouseWheelParam> LMouseWheelParam::Create(const Point& point, std::int32_t modifiers, std::int32_t direction)
{
    return RCPtr<LMouseWheelParam>(new LMouseWheelParam(point, modifiers, direction));
}

String LMouseWheelParam::ToString() const
{
    // Point (5, 6) with Shift and direction 0 gives "point(5, 6)  modifiers: 0x00000008
    // direction: down".
    return LPointWithModifiersParam::ToString() + String::Format(L"  direction: %s", Direction ? L"up" : L"down");
}

RCPtr<LKeyParam> LKeyParam::Create(const KeyCode& key, std::int32_t value)
{
    return RCPtr<LKeyParam>(new LKeyParam(key, value));
}

String LKeyParam::ToString() const
{
    // Only the key is shown; Value and the list of controls are left out.
    return KeyCode::ToString(Key);
}

RCPtr<LSiblingKeyParam> LSiblingKeyParam::Create(const KeyCode& key, const ConstRCPtr<LRefCountedObject>& source)
{
    // The parameter holds a counted reference, so the source control stays alive as long as the
    // parameter does.
    return RCPtr<LSiblingKeyParam>(new LSiblingKeyParam(key, source));
}

RCPtr<LValueParam> LValueParam::Create(double normalizedValue, double value)
{
    return RCPtr<LValueParam>(new LValueParam(normalizedValue, value));
}

String LValueParam::ToString() const
{
    // Six decimals, so 0.25 gives "ValueParam = 0.250000". The value in the control's own range is
    // not shown.
    return String::Format(L"ValueParam = %lf", NormalizedValue);
}

RCPtr<LConditionsParam> LConditionsParam::Create(std::int32_t oldConditions, std::int32_t newConditions,
                                                 const PointT<double>& position)
{
    return RCPtr<LConditionsParam>(new LConditionsParam(oldConditions, newConditions, position));
}

String LConditionsParam::ToString() const
{
    // %g drops trailing zeros: 12.5 and 3.0 give "(12.5, 3)". Item parameters inherit this text,
    // so their row, look and hover do not appear.
    return String::Format(L"(%g, %g)", Position.x, Position.y);
}

RCPtr<LItemConditionsParam> LItemConditionsParam::Create(std::int32_t rowIndex, std::int32_t lookIndex,
                                                         std::int32_t hover, std::int32_t oldConditions,
                                                         std::int32_t newConditions, const PointT<double>& position)
{
    return RCPtr<LItemConditionsParam>(
        new LItemConditionsParam(rowIndex, lookIndex, hover, oldConditions, newConditions, position));
}

RCPtr<LIndexedDataParam> LIndexedDataParam::Create(const ConstRCPtr<LRefCountedObject>& data, std::int32_t index)
{
    return RCPtr<LIndexedDataParam>(new LIndexedDataParam(data, index));
}

String LIndexedDataParam::ToString() const
{
    // The VX:: is needed: inside a member function a plain ToString finds the member, which takes
    // no argument, and hides the free function.
    return String::Format(L"LIndexedDataParam: Index = %d, Data = ", Index) + VX::ToString(Data);
}

RCPtr<LIndexedDataWithValueParam> LIndexedDataWithValueParam::Create(const ConstRCPtr<LRefCountedObject>& data,
                                                                     std::int32_t index, double value)
{
    return RCPtr<LIndexedDataWithValueParam>(new LIndexedDataWithValueParam(data, index, value));
}

String LIndexedDataWithValueParam::ToString() const
{
    // A value of 1.5 adds " Value = 1.500000" to the base text.
    return LIndexedDataParam::ToString() + String(L" Value = ") + String::Format(L"%lf", Value);
}

RCPtr<LCancelArgs> LCancelArgs::Create()
{
    // Cancel starts false, so a listener that does nothing does not hold the dialog open.
    return RCPtr<LCancelArgs>(new LCancelArgs());
}

RCPtr<LTabBecomingUnselectedParams> LTabBecomingUnselectedParams::Create(std::int32_t currentIndex,
                                                                         std::int32_t requestedIndex)
{
    return RCPtr<LTabBecomingUnselectedParams>(new LTabBecomingUnselectedParams(currentIndex, requestedIndex));
}

RCPtr<LMenuActivationParam> LMenuActivationParam::Create(const ConstRCPtr<LRefCountedObject>& menuItem,
                                                         std::int32_t identifier)
{
    return RCPtr<LMenuActivationParam>(new LMenuActivationParam(menuItem, identifier));
}

RCPtr<LMenuItemUpdater> LMenuItemUpdater::Create(const ConstRCPtr<LRefCountedObject>& owner)
{
    // The owner is held by a counted reference; an owner that also kept a counted reference to its
    // updater would form a cycle, and neither would be released.
    return RCPtr<LMenuItemUpdater>(new LMenuItemUpdater(owner));
}

} // namespace VX
