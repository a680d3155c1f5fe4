// Invalidation: a dirty rectangle travels from a control up through its parents to the root
// window, clipped on the way where controls clip to their parents, and descendants that draw
// outside their parents are covered too. The bounds and scroll hooks that derived controls
// replace live here as well.
//
// Base bodies for now: nothing reaches the root window.

#include "framework/controlbase/LControl.h"

namespace VX
{

std::int32_t LControl::InvalidateRect(const RectT<double>&, bool, const RectT<double>&)
{
    return 1;
}

void LControl::InvalidateInParent(const RectT<double>&, bool)
{
}

void LControl::InvalidateUnclippedDescendants()
{
}

void LControl::InvalidateWhole()
{
    InvalidateInParent(RectT<double>(0.0, 0.0, mSize.x, mSize.y), mLayout ? mLayout->ClipToParent : true);
    InvalidateUnclippedDescendants();
}

void LControl::OnBoundsChanging()
{
}

void LControl::OnBoundsChanged()
{
}

void LControl::UpdateWindowRect(const PointT<double>&, const PointT<double>&)
{
}

std::int32_t LControl::InvalidateChildArea(const ConstRCPtr<LControl>&)
{
    return 1;
}

} // namespace VX
