#pragma once
// Placing a floating control (a pop-up menu, a tool tip) at a point of its root window, moved
// left and up as far as needed to stay inside the window, never past its left or top edge.
// UI thread only.

#include "framework/controlbase/LControl.h"
#include "framework/core/Result.h"
#include "framework/render/Geometry.h"

namespace VX::detail
{

// at: the wanted top-left corner in the root window's client coordinates; size: the extent kept
// inside the window. Each axis becomes an absolute position in the parent's client area (the
// anchor and the size rule kept), X first. E_FAIL, nothing changed, without a root window, a
// parent or a layout.
VXRESULT PlaceInWindow(LControl& control, PointT<double> at, PointT<double> size);

} // namespace VX::detail
