#pragma once
// One layout rule of a control on one axis set to an absolute amount, every other rule kept as
// the skin gave it. Nothing happens to a control without a layout. UI thread only.

#include "framework/controlbase/LControl.h"

#include <cstdint>

namespace VX::detail
{

// axis 0 X, 1 Y: the offset of the position rule.
inline void SetAbsoluteOffset(LControl& control, std::int32_t axis, double offset)
{
    if (!control.GetLayout())
        return;
    AxisPosition position;
    AxisSize size;
    control.GetLayout()->GetAxisLayout(axis, position, size);
    position.Absolute = offset;
    control.SetPositionSpec(axis, position, size);
}

// The size rule becomes the control's own size, that length.
inline void SetAbsoluteLength(LControl& control, std::int32_t axis, double length)
{
    if (!control.GetLayout())
        return;
    AxisPosition position;
    AxisSize size;
    control.GetLayout()->GetAxisLayout(axis, position, size);
    size.Kind = 2;
    size.Relative = 0.0f;
    size.Absolute = length;
    control.SetPositionSpec(axis, position, size);
}

} // namespace VX::detail
