// Coordinates and queries: root, parent and client rectangles, point conversion between
// controls, visibility and enabled state with ancestors, clip-to-parent, the value range and
// its mapping, the focus candidates and tab stops among the children, and hot-key lookups.
//
// Children sit in their parent's client coordinates: the origin is the top-left corner of the
// parent's active client part, shifted by the parent's scroll offset.

#include "framework/controlbase/LControl.h"

#include "framework/controlbase/LRootWindow.h"
#include "framework/controlbase/detail/ChildSnapshot.h"
#include "framework/controlbase/detail/ControlState.h"
#include "framework/controlbase/detail/LayoutMath.h"
#include "framework/skin/HotKeys.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace VX
{

using Platform::ClampToWholeRange;
using Platform::RoundToWhole;


namespace
{

// Where a control's children have their origin, seen from the control itself.
PointT<double> ChildOrigin(const LControl& control)
{
    // With the client part at (4, 20) and a scroll offset of (0, 50), the origin is (4, -30), so a
    // child placed at y 60 shows at y 30.
    return control.GetLookRect(-1).TopLeft() - control.GetScrollOffset();
}

} // namespace

// GetOriginFromRoot hands back a negated position, so negating it again gives where this control
// lies in root coordinates.
RectT<double> LControl::GetRootRect() const
{
    PointT<double> origin;
    GetOriginFromRoot(origin);
    return RectT<double>(-origin.x, -origin.y, mSize.x, mSize.y);
}

PointT<double> LControl::GetPositionInParent() const
{
    if (!mParent)
        return mPosition;
    return mPosition + ChildOrigin(*mParent);
}

// Yields the root's origin as seen from this control, hence the minus sign: a control at x 10, in
// a top-level parent at x 100 whose children start at x 4, gets -114. The top control's own
// position is part of the sum.
std::int32_t LControl::GetOriginFromRoot(PointT<double>& origin) const
{
    PointT<double> position = mPosition;
    for (const LControl* c = mParent.Get(); c; c = c->mParent.Get())
        position = position + ChildOrigin(*c) + c->mPosition;
    origin = -position;
    return 0;
}

// The area is expressed in this control's coordinates: at (30, 10) in a 200 by 100 parent it is
// (-30, -10, 200, 100). A top control measures against the window instead, and one without a
// window gets its own bounds.
RectT<double> LControl::GetParentArea() const
{
    if (mParent)
    {
        const PointT<double> p = GetPositionInParent();
        return RectT<double>(-p.x, -p.y, mParent->mSize.x, mParent->mSize.y);
    }
    if (mRootWindow)
    {
        const Point size = mRootWindow->GetWindowSize();
        return RectT<double>(-mPosition.x, -mPosition.y, size.x, size.y);
    }
    return RectT<double>(0.0, 0.0, mSize.x, mSize.y);
}

void LControl::ConvertPointFrom(const LControl& other, PointT<double>& point) const
{
    const RectT<double> from = other.GetRootRect();
    const RectT<double> to = GetRootRect();
    // Each origin is rounded before subtracting, so the shift is a whole number. Origins 10.4 and
    // 3.6 shift by 10 - 4 = 6, where rounding the difference would give 7.
    point.x += RoundToWhole(from.x) - RoundToWhole(to.x);
    point.y += RoundToWhole(from.y) - RoundToWhole(to.y);
}

void LControl::GetClientRect(RectT<double>& rect)
{
    const RectT<double> client = GetLookRect(-1);
    rect = RectT<double>(0.0, 0.0, ClampToWholeRange(client.width), ClampToWholeRange(client.height));
}

void LControl::GetVisibleClientRect(RectT<double>& rect)
{
    GetClientRect(rect);
    // Children are drawn shifted back by the scroll offset, so the visible part begins at that
    // offset in their coordinates.
    rect.x = mScrollOffset.x;
    rect.y = mScrollOffset.y;
}

void LControl::GetScrollLimits(RectT<double>& limits)
{
    limits = RectT<double>(0.0, 0.0, CoordinateLimit, CoordinateLimit);
}

bool LControl::IsEffectivelyVisible(bool withAncestors) const
{
    // A control without a layout counts as hidden, whereas IsEnabled counts it as enabled. The
    // negated comparisons also treat a NaN size as hidden.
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

// Returns the state in force afterwards, which is true without a layout. Leaving early when
// nothing changes keeps the parent's unclipped count balanced, since each real change moves it by
// one.
bool LControl::SetClipToParent(bool clip)
{
    if (!mLayout || mLayout->ClipToParent == clip)
        return mLayout ? mLayout->ClipToParent : true;
    const RCPtr<LControl> self(this);
    const RectT<double> whole(0.0, 0.0, mSize.x, mSize.y);
    // Clipped from now on: repaint where it may have drawn outside the parent.
    if (clip)
        InvalidateInParent(whole, false);
    mLayout->ClipToParent = clip;
    if (mParent)
    {
        mParent->mChildren.MarkChanged();
        if (clip)
            mParent->DecrementUnclippedCount();
        else
            mParent->IncrementUnclippedCount();
    }
    // Unclipping repaints only after the flag has changed, so that the request covers the area
    // outside the parent; clipping has to ask before the change for the same reason.
    if (!clip)
        InvalidateInParent(whole, false);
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
    // Scale 1 is logarithmic: the mappings divide by the minimum and take logarithms, so both ends
    // must be positive. A rejected call leaves the old range in place.
    if (scale != 0 && !(scale == 1 && minimum > 0.0 && maximum > 0.0))
        return E_INVALIDARG;
    mValueMin = minimum;
    mValueMax = maximum;
    mValueScale = scale;
    return S_OK;
}

double LControl::ValueFromPosition(double position) const
{
    // From 20 to 2000, position 0.5 gives 20 * 100^0.5 = 200, against 1010 on the linear scale.
    // Positions outside 0 to 1 are not clamped and extrapolate.
    if (mValueScale == 1)
        return mValueMin * std::pow(mValueMax / mValueMin, position);
    return mValueMin + (mValueMax - mValueMin) * position;
}

double LControl::PositionFromValue(double value) const
{
    // An empty range would divide by zero below.
    if (mValueMin == mValueMax)
        return 0.0;
    // The range may run downwards, and std::clamp needs its bounds in order. For 100 to 0, a value
    // of 120 becomes 100 and maps to position 0.
    value = std::clamp(value, std::min(mValueMin, mValueMax), std::max(mValueMin, mValueMax));
    if (mValueScale == 1)
        return std::log(value / mValueMin) / std::log(mValueMax / mValueMin);
    return (value - mValueMin) / (mValueMax - mValueMin);
}

// True when focus can go to something below this control, found by recursing through TakesFocus.
// SetFocus then passes the focus down instead of keeping it here.
bool LControl::CanTakeFocus()
{
    if (!IsEffectivelyVisible(true) || !IsEnabled(true) || mNotFocusable)
        return false;
    // The walk runs over a snapshot, and IsChild skips a child that has left the list in the
    // meantime.
    for (const RCPtr<LControl>& child : SnapshotChildren())
        if (IsChild(child.Get()) && child->TakesFocus())
            return true;
    return false;
}

// True when this control would hold the focus itself, which requires that no child can take it.
bool LControl::IsFocusTarget()
{
    if (!IsEffectivelyVisible(true) || !IsEnabled(true) || mNotFocusable || CanTakeFocus())
        return false;
    return NoAncestorRefusesFocus();
}

bool LControl::TakesFocus()
{
    if (CanTakeFocus())
        return true;
    // These are the conditions of IsFocusTarget without its call to CanTakeFocus, which has just
    // returned false; asking again would repeat the walk at every level of the tree.
    return IsEffectivelyVisible(true) && IsEnabled(true) && !mNotFocusable && NoAncestorRefusesFocus();
}

bool LControl::NoAncestorRefusesFocus() const
{
    if (!mParent || mActivationBoundary)
        return true;
    for (const LControl* c = mParent.Get(); c; c = c->mParent.Get())
    {
        // The flag is tested before the boundary, so a boundary that is itself not focusable still
        // refuses; only the ancestors above it are ignored.
        if (c->mNotFocusable)
            return false;
        if (c->mActivationBoundary)
            break;
    }
    return true;
}

// Walks the tab order as a ring and does not report wrapping; NavigateFocus detects that by
// comparing indices.
RCPtr<LControl> LControl::GetNextTabStop(const ConstRCPtr<LControl>& from, bool backward)
{
    if (!from || !IsChild(from.Get()))
        return nullptr;
    const std::int32_t count = static_cast<std::int32_t>(mChildren.GetCount());
    const std::int32_t start = mChildren.IndexOf(from.Get(), ChildControlList::TabOrder);
    if (start < 0)
        return nullptr;
    // Adding count keeps the left operand from going negative: from index 0 of 3, backward gives
    // (0 + 3 - 1) % 3 = 2.
    const auto step = [&](std::int32_t index) { return backward ? (index + count - 1) % count : (index + 1) % count; };
    std::int32_t index = step(start);
    // An only child is its own next stop if usable. With several children, the start is never
    // returned, even when no other is usable.
    if (index == start)
        return detail::IsUsable(*from) ? RCPtr<LControl>(from) : RCPtr<LControl>();
    for (; index != start; index = step(index))
    {
        const RCPtr<LControl>& child = mChildren.GetAt(static_cast<std::uint32_t>(index), ChildControlList::TabOrder);
        if (detail::IsUsable(*child))
            return child;
    }
    return nullptr;
}

const RCPtr<LControl>& LControl::FindFocusCandidateFrom(bool last)
{
    const std::uint32_t count = mChildren.GetCount();
    if (count == 0)
        return RCPtr<LControl>::Null;
    const RCPtr<LControl> first = mChildren.GetAt(last ? count - 1 : 0, ChildControlList::TabOrder);
    RCPtr<LControl> current = first;
    // The chain skips hidden and disabled children, so it need not come back to the first one:
    // it ends at the first child it meets twice.
    std::vector<LControl*> seen;
    for (;;)
    {
        // Returns a reference to the list's entry, because current is a local that ends with this
        // call. SetFocus copies the result into its own RCPtr before calling out.
        if (current->TakesFocus())
            return mChildren.GetAt(static_cast<std::uint32_t>(mChildren.IndexOf(current.Get())));
        seen.push_back(current.Get());
        current = GetNextTabStop(current, last);
        // With A hidden and B and C refusing focus, the walk goes A, B, C, B and stops there, as A
        // is never reached again.
        if (!current || current == first || std::find(seen.begin(), seen.end(), current.Get()) != seen.end())
            return RCPtr<LControl>::Null;
    }
}

const RCPtr<LControl>& LControl::FindFocusCandidate()
{
    return FindFocusCandidateFrom(false);
}

const RCPtr<LControl>& LControl::FindLastFocusCandidate()
{
    return FindFocusCandidateFrom(true);
}

// Gives the direct child on the focus branch, which may only contain the holder. It reads the
// children's flags alone, so it still works after SetFocus or HandleFocusLost has cleared this
// control's mContainsFocus.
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

VXRESULT LControl::GetHotKeysFor(const String& command, KeyCode& firstKey) const
{
    Array<KeyCode> keys = mHotKeys.GetHotKeys(command);
    // The root's keys are a fallback, not an addition: a single key of the control's own hides
    // them.
    if (keys.GetCount() == 0)
        if (const RCPtr<LRootWindow>& root = GetRootWindowRef())
            if (LGlobalHotKeyManager* manager = root->GetHotKeyManager())
                keys = manager->GetHotKeys(command);
    if (keys.GetCount() == 0)
    {
        firstKey = KeyCode();
        firstKey.Code = KeyCode::NoTextBit;
        // Callers must compare with S_OK, as HasHotKey does, because 1 is not a negative error
        // code.
        return 1;
    }
    firstKey = keys.GetAtConst(0);
    return S_OK;
}

bool LControl::HasHotKey(const String& command) const
{
    KeyCode key;
    return GetHotKeysFor(command, key) == S_OK;
}

} // namespace VX
