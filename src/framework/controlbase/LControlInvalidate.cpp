// Invalidation: a dirty rectangle travels from a control up through its parents to the root
// window, clipped on the way where controls clip to their parents, and descendants that draw
// outside their parents are covered too. The bounds and scroll hooks that derived controls
// replace live here as well.
//
// Two rectangles travel up together: the one cut at every level that clips, and the uncut
// one, which the root window receives when some level on the way floats freely.

#include "framework/controlbase/LControl.h"

#include "framework/controlbase/LRootWindow.h"
#include "framework/controlbase/detail/LayoutMath.h"

#include <algorithm>
#include <cmath>

namespace VX
{

using detail::IntersectRects;
using Platform::ClampToWholeRange;
using Platform::RoundToInteger;

namespace
{

RectT<double> Moved(const RectT<double>& r, const PointT<double>& by)
{
    return {r.x + by.x, r.y + by.y, r.width, r.height};
}

// The whole pixels a rectangle touches, so that no partly covered pixel stays stale.
Rect CoveringPixels(const RectT<double>& r)
{
    const double left = std::floor(ClampToWholeRange(r.x));
    const double top = std::floor(ClampToWholeRange(r.y));
    const double right = std::ceil(ClampToWholeRange(r.x + r.width));
    const double bottom = std::ceil(ClampToWholeRange(r.y + r.height));
    const std::int32_t x = RoundToInteger(left);
    const std::int32_t y = RoundToInteger(top);
    return Rect(x, y, SaturateToInteger(static_cast<std::int64_t>(RoundToInteger(right)) - x),
                SaturateToInteger(static_cast<std::int64_t>(RoundToInteger(bottom)) - y));
}

} // namespace

std::int32_t LControl::InvalidateRect(const RectT<double>& rect, bool clip, const RectT<double>& local)
{
    if (!mLayout || !mLayout->IsVisible || !(mSize.x > 0.0) || !(mSize.y > 0.0))
        return 1;
    RectT<double> cut = rect;
    if (clip && mLayout->ClipToParent)
    {
        cut = IntersectRects(rect, RectT<double>(0.0, 0.0, mSize.x, mSize.y));
        if (cut.IsEmpty())
            return 1;
    }
    else
    {
        clip = false;
    }

    if (mParent)
    {
        // Marking dirty calls out to nothing that could let a parent go: no reference is taken
        // on the way up, which every bounds change walks.
        const PointT<double> by = GetPositionInParent();
        return mParent->InvalidateRect(Moved(cut, by), clip, Moved(local, by));
    }
    if (const RCPtr<LRootWindow>& root = mRootWindow)
    {
        // The top-level control's own coordinates sit at its position in the window.
        const RectT<double> dirty = clip ? IntersectRects(cut, local) : local;
        if (!dirty.IsEmpty())
            root->InvalidateRect(CoveringPixels(Moved(dirty, mPosition)));
    }
    return 0;
}

void LControl::InvalidateInParent(const RectT<double>& rect, bool clip)
{
    // A tree without a window (one being built) has nowhere to send the rectangle.
    if (!GetRootWindowRef())
        return;
    if (!mParent)
    {
        InvalidateRect(rect, clip, rect);
        return;
    }
    const PointT<double> by = GetPositionInParent();
    const RectT<double> moved = Moved(rect, by);
    mParent->InvalidateRect(moved, clip, moved);
}

void LControl::InvalidateUnclippedDescendants()
{
    if (mUnclippedCount <= 0)
    {
        if (mLayout && !mLayout->ClipToParent)
            InvalidateInParent(RectT<double>(0.0, 0.0, mSize.x, mSize.y), false);
        return;
    }
    RCPtrArray<LControl> floating;
    CollectUnclipped(floating, false, false);
    for (std::uint32_t i = 0; i < floating.GetCount(); ++i)
    {
        LControl& control = *floating.GetAt(i);
        control.InvalidateInParent(RectT<double>(0.0, 0.0, control.mSize.x, control.mSize.y), false);
    }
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
