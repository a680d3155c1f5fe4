#pragma once
// What the slider and the knob share: one user unit up or down, the arrow keys that step it
// with their hold notifications, and the condition bits that start and end a drag. UI thread only.

#include "framework/controlbase/LControl.h"
#include "framework/controlbase/detail/ConditionChange.h"

#include <cstdint>

namespace VX::detail
{

// The user value moved by delta units through the control's own SetNormalizedValue, which
// clamps it (and may keep it pending during a drag).
void StepUserUnits(LControl& control, std::int32_t delta);

// 0 after the wheel stepped: direction 1 or 3 raises, 0 or 2 lowers.
std::int32_t StepForWheel(LControl& control, std::int32_t direction);

// An arrow key without modifiers: the first key-down of a hold sends
// "NID_VALUE_CHANGE_KEY_DOWN", every key-down steps one unit, every key-up of an arrow sends
// "NID_VALUE_CHANGE_KEY_UP". 0 when the key was one of these, else 1.
std::int32_t HandleArrowKey(LControl& control, bool& keyHeld, const ConstRCPtr<LKeyParam>& key);

// The focus went while an arrow was held: "NID_VALUE_CHANGE_KEY_UP" without a key.
void ReleaseHeldKey(LControl& control, bool& keyHeld);

} // namespace VX::detail
