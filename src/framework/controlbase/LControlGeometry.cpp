// Coordinates and queries: root, parent and client rectangles, point conversion between
// controls, visibility and enabled state with ancestors, clip-to-parent, the value range and
// its mapping, the focus candidates and tab stops among the children, and hot-key lookups.
//
// Base bodies for now: the queries every creation step needs, and simple answers elsewhere.

#include "framework/controlbase/LControl.h"

#include <algorithm>
#include <cmath>

namespace VX
{

RectT<double> LControl::GetRootRect() const
{
    return RectT<double>(mPosition.x, mPosition.y, mSize.x, mSize.y);
}

PointT<double> LControl::GetPositionInParent() const
{
    return mPosition;
}

std::int32_t LControl::GetOriginFromRoot(PointT<double>& origin) const
{
    origin = -mPosition;
    return 0;
}

RectT<double> LControl::GetParentArea() const
{
    return RectT<double>(0.0, 0.0, mSize.x, mSize.y);
}

void LControl::ConvertPointFrom(const LControl&, PointT<double>&) const
{
}

void LControl::GetClientRect(RectT<double>& rect)
{
    rect = RectT<double>(0.0, 0.0, mSize.x, mSize.y);
}

void LControl::GetVisibleClientRect(RectT<double>& rect)
{
    GetClientRect(rect);
    rect.x = mScrollOffset.x;
    rect.y = mScrollOffset.y;
}

void LControl::GetScrollLimits(RectT<double>& limits)
{
    limits = RectT<double>(0.0, 0.0, CoordinateLimit, CoordinateLimit);
}

bool LControl::IsEffectivelyVisible(bool withAncestors) const
{
    for (const LControl* c = this; c; c = withAncestors ? c->mParent.Get() : nullptr)
        if (!c->mLayout || !c->mLayout->IsVisible || !(c->mSize.x > 0.0) || !(c->mSize.y > 0.0))
            return false;
    return true;
}

bool LControl::IsEnabled(bool withAncestors) const
{
    for (const LControl* c = this; c; c = withAncestors ? c->mParent.Get() : nullptr)
        if (c->mLayout && !c->mLayout->Enabled)
            return false;
    return true;
}

bool LControl::SetClipToParent(bool clip)
{
    if (!mLayout || mLayout->ClipToParent == clip)
        return mLayout ? mLayout->ClipToParent : true;
    mLayout->ClipToParent = clip;
    if (mParent)
    {
        mParent->mChildren.MarkChanged();
        if (clip)
            mParent->DecrementUnclippedCount();
        else
            mParent->IncrementUnclippedCount();
    }
    return clip;
}

RCPtr<LControl> LControl::GetTopLevel() const
{
    const LControl* top = this;
    while (top->mParent)
        top = top->mParent.Get();
    return RCPtr<LControl>(const_cast<LControl*>(top));
}

VXRESULT LControl::SetValueRange(double minimum, double maximum, std::int32_t scale)
{
    if (scale != 0 && !(scale == 1 && minimum > 0.0 && maximum > 0.0))
        return E_INVALIDARG;
    mValueMin = minimum;
    mValueMax = maximum;
    mValueScale = scale;
    return S_OK;
}

double LControl::ValueFromPosition(double position) const
{
    if (mValueScale == 1)
        return mValueMin * std::pow(mValueMax / mValueMin, position);
    return mValueMin + (mValueMax - mValueMin) * position;
}

double LControl::PositionFromValue(double value) const
{
    if (mValueMin == mValueMax)
        return 0.0;
    value = std::clamp(value, std::min(mValueMin, mValueMax), std::max(mValueMin, mValueMax));
    if (mValueScale == 1)
        return std::log(value / mValueMin) / std::log(mValueMax / mValueMin);
    return (value - mValueMin) / (mValueMax - mValueMin);
}

bool LControl::CanTakeFocus()
{
    return false;
}

bool LControl::IsFocusTarget()
{
    return false;
}

RCPtr<LControl> LControl::GetNextTabStop(const ConstRCPtr<LControl>&, bool)
{
    return nullptr;
}

const RCPtr<LControl>& LControl::FindFocusCandidate()
{
    return RCPtr<LControl>::Null;
}

const RCPtr<LControl>& LControl::FindLastFocusCandidate()
{
    return RCPtr<LControl>::Null;
}

const RCPtr<LControl>& LControl::GetFocusedChild() const
{
    for (std::uint32_t i = mChildren.GetCount(); i-- > 0;)
    {
        const RCPtr<LControl>& child = mChildren.GetAtConst(i);
        if (child->mHasFocus || child->mContainsFocus)
            return child;
    }
    return RCPtr<LControl>::Null;
}

VXRESULT LControl::GetHotKeysFor(const String&, KeyCode&) const
{
    return E_NOTIMPL;
}

bool LControl::HasHotKey(const String&) const
{
    return false;
}

} // namespace VX
