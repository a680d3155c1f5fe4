#pragma once
// The editor reads every control value as a whole number the same way: rounded to the nearest,
// so that a position that comes back from a narrowed range as 14.999999999999998 still means 15.

#include "framework/controlbase/LControl.h"
#include "framework/core/StringConversion.h"

#include <cstdint>

namespace VX
{

inline std::int32_t WholeValueOf(const LControl& control)
{
    return RoundToInt(control.ValueFromPosition(control.GetNormalizedValue()));
}

} // namespace VX
