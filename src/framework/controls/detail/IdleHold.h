#pragma once
// An idle request a control holds while a flag of its own says so: taken once however often the
// flag is set, given back once when it clears. UI thread only.

#include "framework/controlbase/LControl.h"

namespace VX::detail
{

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
