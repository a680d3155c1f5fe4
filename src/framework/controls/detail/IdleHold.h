#pragma once
// An idle request a control holds while a flag of its own says so: taken once however often the
// flag is set, given back once when it clears; and the slack of the repeats those passes time.
// UI thread only.

#include "framework/controlbase/LControl.h"

namespace VX::detail
{

// Seconds come as doubles: a pass that lands on a due time by the clock's own count must not
// miss it by the rounding of the subtraction.
inline constexpr double kDueTolerance = 1e-9;

inline void HoldIdle(LControl& control, bool& held, bool hold)
{
    if (hold == held)
        return;
    held = hold;
    if (hold)
        control.RequestIdle();
    else
        control.ReleaseIdle();
}

} // namespace VX::detail
