#pragma once
// The bar of a meter or progress bar: a child overlay shown at a length along one axis, or
// hidden when the length is not above 0. UI thread only.

#include "framework/controlbase/LControl.h"
#include "framework/controls/detail/AxisRules.h"

namespace VX::detail
{

// axis 0 X, 1 Y. The overlay's size rule on the axis becomes its own size, the length; the
// other rules stay as the skin gave them.
inline void ShowBarLength(LControl& overlay, std::int32_t axis, double length)
{
    if (!(length > 0.0) || !overlay.GetLayout())
    {
        overlay.SetVisible(false);
        return;
    }
    overlay.SetVisible(true);
    SetAbsoluteLength(overlay, axis, length);
}

} // namespace VX::detail
