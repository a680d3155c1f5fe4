// Placement from the layout rules: UpdateLayout and its three passes (the frame from the
// position and size rules against the reference frames, the minimum, the maximum), the extent
// of the children, and the size queries built on them.
//
// Base bodies for now: UpdateLayout keeps the bounds as they are.

#include "framework/controlbase/LControl.h"

namespace VX
{

VXRESULT LControl::UpdateLayout()
{
    if (!mLayout)
        return E_FAIL;
    return SetBounds(mPosition, mSize);
}

void LControl::CalculateFrame(const LLayoutDescriptor&, const LControl*, const RectT<double>&,
                              const PointT<double>&, const PointT<double>&, RectT<double>& out)
{
    out = RectT<double>();
}

bool LControl::ApplyMinimum(PointT<double>&, PointT<double>&)
{
    return false;
}

bool LControl::ApplyMaximum(PointT<double>&, PointT<double>&)
{
    return false;
}

double LControl::GetChildrenExtent(std::int32_t, std::int32_t, std::int32_t)
{
    return 0.0;
}

void LControl::UnionChildFrame(const LControl&, RectT<double>&) const
{
}

void LControl::GetPreferredSize(PointT<double>& size)
{
    size = mSize;
}

void LControl::GetMaxSize(PointT<double>& size)
{
    size = PointT<double>();
    if (!mLayout)
        return;
    size.x = mLayout->MaxSize[0].HasControl ? 0.0 : mLayout->MaxSize[0].Absolute;
    size.y = mLayout->MaxSize[1].HasControl ? 0.0 : mLayout->MaxSize[1].Absolute;
}

} // namespace VX
