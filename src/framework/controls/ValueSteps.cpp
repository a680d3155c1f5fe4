/*
 * Turns wheel turns and arrow keys into steps of one user unit on a control with a normalized
 * value. Both input paths end in StepUserUnits, which converts the position to a user value, adds
 * the step and writes the result back through the control's own setter. The caller owns the
 * keyHeld flag, which limits the start notification to the first key-down of a hold.
 */
#include "framework/controls/detail/ValueSteps.h"

#include "framework/controls/detail/KeyWords.h"

#include "platform/VirtualKeys.h"

namespace VX::detail
{

namespace
{

void Send(LControl& control, const wchar_t* name, const ConstRCPtr<LRefCountedObject>& payload)
{
    control.SendNotification(LNotification::Create(name, payload));
}

} // namespace

void StepUserUnits(LControl& control, std::int32_t delta)
{
    const RCPtr<LControl> held(&control);
    const double value = control.ValueFromPosition(control.GetNormalizedValue()) + delta;
    control.SetNormalizedValue(control.PositionFromValue(value));
}

std::int32_t StepForWheel(LControl& control, std::int32_t direction)
{
    StepUserUnits(control, direction == 1 || direction == 3 ? 1 : -1);
    return 0;
}

std::int32_t HandleArrowKey(LControl& control, bool& keyHeld, const ConstRCPtr<LKeyParam>& key)
{
    if (!key)
        return 1;
    const RCPtr<LControl> held(&control);
    const std::uint32_t code = key->Key.Code;
    const std::uint32_t virtualKey = (code & KeyCode::VirtualKeyMask) >> KeyCode::VirtualKeyShift;
    const bool arrow = virtualKey >= Platform::VirtualKey::Left && virtualKey <= Platform::VirtualKey::Down;
    // A key-up is matched by virtual key alone, so releasing an arrow ends the hold even with a
    // modifier down; the key-downs below must equal a plain key word.
    if (!(code & KeyCode::KeyDownBit) && !(code & KeyCode::NoTextBit))
    {
        if (!arrow)
            return 1;
        keyHeld = false;
        Send(control, L"NID_VALUE_CHANGE_KEY_UP", key);
        return 0;
    }
    std::int32_t delta = 0;
    if (code == detail::kKeyUp || code == detail::kKeyRight)
        delta = 1;
    else if (code == detail::kKeyLeft || code == detail::kKeyDown)
        delta = -1;
    else
        return 1;
    if (!keyHeld)
    {
        keyHeld = true;
        Send(control, L"NID_VALUE_CHANGE_KEY_DOWN", key);
    }
    StepUserUnits(control, delta);
    return 0;
}

void ReleaseHeldKey(LControl& control, bool& keyHeld)
{
    if (!keyHeld)
        return;
    keyHeld = false;
    Send(control, L"NID_VALUE_CHANGE_KEY_UP", nullptr);
}

} // namespace VX::detail
