/*
 * Clamps a wanted window position on each axis, converts it to the parent's content frame and
 * writes it as an absolute position rule beside the unchanged size rule.
 */
#include "framework/controls/detail/WindowPlacement.h"

#include "framework/controlbase/LRootWindow.h"

#include <cmath>

namespace VX::detail
{

VXRESULT PlaceInWindow(LControl& control, PointT<double> at, PointT<double> size)
{
    const RCPtr<LControl> held(&control);
    const RCPtr<LRootWindow> root = control.GetRootWindowRef();
    const RCPtr<LControl> parent = control.GetParent();
    if (!root || !parent || !control.GetLayout())
        return E_FAIL;
    const Point window = root->GetWindowSize();
    const RectT<double> parentRect = parent->GetRootRect();
    const PointT<double> scroll = parent->GetScrollOffset();
    for (std::int32_t axis = 0; axis < 2; ++axis)
    {
        double p = axis == 0 ? at.x : at.y;
        const double extent = axis == 0 ? size.x : size.y;
        const double limit = axis == 0 ? window.x : window.y;
        // The far edge is corrected first and the near edge last, so an oversized control ends at
        // 0: with limit 800, extent 200 moves 700 to 600, while extent 900 gives -100 and then 0.
        if (p + extent > limit)
            p = limit - extent;
        if (p < 0.0)
            p = 0.0;
        // Into the frame of the position rule: the parent's content origin in the window.
        const double origin =
            std::round(axis == 0 ? parentRect.x : parentRect.y) - std::round(axis == 0 ? scroll.x : scroll.y);
        AxisPosition position;
        AxisSize sizeRule;
        if (const RCPtr<LLayoutDescriptor>& layout = control.GetLayout())
            layout->GetAxisLayout(axis, position, sizeRule);
        position.Kind = 0;
        position.Control = String();
        position.Relative = 0.0f;
        // With the parent at 100 and a scroll of 30 the origin is 70, so 600 is stored as 530.
        position.Absolute = p - origin;
        control.SetPositionSpec(axis, position, sizeRule);
    }
    return S_OK;
}

} // namespace VX::detail
