/*
 * Keeps a draggable bar and the sibling it follows in step. At rest the bar's place derives from
 * that sibling, so moving the bar means changing the sibling's size amount. BeginDrag turns this
 * round: it fixes the allowed range, saves the position rule and places the bar by an absolute
 * amount, DragTo then holds the pointer inside the range, OnDragMoved passes the offset on to the
 * sibling's size, and EndDrag puts the saved rule back. Outside a drag, HandleResize uses the same
 * range arithmetic through ComputeRange to bring a stray bar back.
 */
#include "framework/controls/Splitter.h"

#include "framework/controlbase/LRootWindow.h"
#include "framework/controlbase/WindowOSServices.h"
#include "framework/controlbase/detail/LayoutMath.h"
#include "framework/core/DebugStream.h"
#include "framework/core/StringConversion.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace VX
{

using Platform::RoundToInteger;

namespace
{

// Position kinds and size kinds are numbered separately: 2 is kNamedPosition in
// Position[axis].Kind but kSelfSize in Size[axis].Kind.
constexpr std::int32_t kClientPosition = 1;
constexpr std::int32_t kNamedPosition = 2;
constexpr std::int32_t kSelfSize = 2;
constexpr std::int32_t kNamedSize = 3;

using detail::OnAxis;

// The range the bar may take on the axis, from the anchor's preferred and maximum sizes and
// those of the tied siblings; P is the bar's position, anchorSize the anchor's size rule amount.
struct RangeBuilder
{
    std::int32_t axis;
    double P;
    // The widest range; each Anchor or Tied call can only narrow it, so their order does not
    // matter, but Finish must come last.
    double start = 0.0;
    double end = LControl::CoordinateLimit;

    // The anchor grows by as much as the bar moves forward, and its preferred size serves as its
    // minimum. With P 200, size 180, preferred 50 and maximum 300, the bar may go from 200 - 130 =
    // 70 to 300 - 180 + 200 = 320. A maximum of 0 sets no limit.
    void Anchor(LControl& anchor, double anchorSize)
    {
        PointT<double> preferred;
        PointT<double> maximum;
        anchor.GetPreferredSize(preferred);
        anchor.GetMaxSize(maximum);
        const double pmin = OnAxis(preferred, axis);
        const double pmax = OnAxis(maximum, axis);
        start = std::max(start, P - (anchorSize - pmin));
        if (pmax > 0.0)
            end = std::min(end, pmax - anchorSize + P);
    }

    // The Relative factor of the rule that names the bar tells which edge follows it, the size
    // rule going before the position rule. For a near edge with P 200, current size 300, minimum
    // 100 and maximum 350, the range is 150 to 400. The layout is dereferenced unchecked;
    // CollectTied leaves out siblings without one.
    void Tied(LControl& sibling)
    {
        const LLayoutDescriptor& layout = *sibling.GetLayout();
        const bool sizeTied = layout.Size[axis].Kind == kNamedSize;
        const float relative = sizeTied ? layout.Size[axis].Relative : layout.Position[axis].Relative;
        PointT<double> preferred;
        PointT<double> maximum;
        sibling.GetPreferredSize(preferred);
        sibling.GetMaxSize(maximum);
        const double c = OnAxis(sibling.GetSize(), axis);
        const double cmin = OnAxis(preferred, axis);
        const double cmax = OnAxis(maximum, axis);
        if (relative != 0.0f)
        {
            // Its near edge follows the bar: moving forward takes from it.
            end = std::min(end, c - cmin + P);
            if (cmax > 0.0)
                start = std::max(start, P - (cmax - c));
        }
        else
        {
            // Its far edge follows the bar: moving forward adds to it.
            start = std::max(start, P - (c - cmin));
            if (cmax > 0.0)
                end = std::min(end, cmax - c + P);
        }
    }

    // Limits that cannot all be met still give a range, never one of negative length.
    void Finish()
    {
        if (start > end)
            std::swap(start, end);
    }
};

} // namespace

LSplitterBase::LSplitterBase(const ConstRCPtr<LControl>& parent, const String& name, std::int32_t orientation)
    : LControl(parent, name), mOrientation(orientation)
{
}

LSplitterBase::~LSplitterBase() = default;

// Works from the rule in force, so it gives null while BeginDrag's absolute placement stands; code
// that runs during a drag uses mAnchor instead. A bar that names itself, or a sibling without a
// layout, counts as no anchor.
RCPtr<LControl> LSplitterBase::FindAnchor() const
{
    if (!mLayout || !mParent)
        return nullptr;
    const AxisPosition& rule = mLayout->Position[GetDragAxis()];
    if (rule.Kind != kNamedPosition || rule.Control.IsEmpty())
        return nullptr;
    const RCPtr<LControl>& anchor = mParent->FindChildControl(rule.Control);
    return anchor && anchor.Get() != this && anchor->GetLayout() ? anchor : nullptr;
}

void LSplitterBase::CollectTied(std::vector<RCPtr<LControl>>& tied) const
{
    tied.clear();
    if (!mParent)
        return;
    const std::int32_t axis = GetDragAxis();
    RCPtrArray<LControl> siblings;
    mParent->CollectChildren(siblings);
    bool after = false;
    for (std::uint32_t i = 0; i < siblings.GetCount(); ++i)
    {
        const RCPtr<LControl>& sibling = siblings.GetAtConst(i);
        if (sibling.Get() == this)
        {
            after = true;
            continue;
        }
        if (!after || !sibling || !sibling->GetLayout())
            continue;
        const LLayoutDescriptor& layout = *sibling->GetLayout();
        const bool sizeTied = layout.Size[axis].Kind == kNamedSize && layout.Size[axis].Control == mName;
        // A sibling placed from the bar counts only when its size kind is not kSelfSize; one whose
        // size rule names the bar counts whatever its position rule.
        const bool placeTied = layout.Position[axis].Kind == kNamedPosition && layout.Position[axis].Control == mName &&
                               layout.Size[axis].Kind != kSelfSize;
        if (sizeTied || placeTied)
            tied.push_back(sibling);
    }
}

void LSplitterBase::ComputeRange(double& start, double& end) const
{
    const std::int32_t axis = GetDragAxis();
    RangeBuilder range{axis, OnAxis(mPosition, axis)};
    if (const RCPtr<LControl> anchor = FindAnchor())
        range.Anchor(*anchor, anchor->GetLayout()->Size[axis].Absolute);
    std::vector<RCPtr<LControl>> tied;
    CollectTied(tied);
    for (const RCPtr<LControl>& sibling : tied)
    {
        // As the layout of the moment gives it, which a resize may not have reached yet.
        sibling->UpdateLayout();
        range.Tied(*sibling);
    }
    range.Finish();
    start = range.start;
    end = range.end;
}

// The order matters: P is read and the rule saved before the bar is placed anew, and the range is
// stored before the base call so that GetDragRange already answers for this drag. Without an
// anchor the rule stays as it is and only the tied siblings narrow the range.
void LSplitterBase::BeginDrag()
{
    if (!mDragging[0] || !mLayout)
    {
        LControl::BeginDrag();
        return;
    }
    // Holds a reference to the bar until the method returns, whatever the layout changes below set
    // off.
    const RCPtr<LControl> self(this);
    const std::int32_t axis = GetDragAxis();
    const double P = OnAxis(mPosition, axis);
    RangeBuilder range{axis, P};
    mAnchor = FindAnchor();
    if (mAnchor)
    {
        mSavedPosition = mLayout->Position[axis];
        // Free of the anchor for the drag, placed where it stands.
        AxisPosition free = mSavedPosition;
        free.Kind = kClientPosition;
        free.Control = String();
        free.Relative = 0.0f;
        free.Absolute = P;
        SetPositionSpec(axis, free, AxisSize(mLayout->Size[axis]));
        // The new rule may not land the bar exactly at P, so the difference is added once: if 200
        // gives 203, the drift is -3 and the amount becomes 197.
        if (const double drift = P - OnAxis(mPosition, axis); drift != 0.0)
        {
            free.Absolute += drift;
            SetPositionSpec(axis, free, AxisSize(mLayout->Size[axis]));
        }
        mAnchorStartSize = mAnchor->GetLayout()->Size[axis].Absolute;
        range.Anchor(*mAnchor, mAnchorStartSize);
    }
    std::vector<RCPtr<LControl>> tied;
    CollectTied(tied);
    for (const RCPtr<LControl>& sibling : tied)
        range.Tied(*sibling);
    range.Finish();
    // In the coordinates of the pointer, which stands off the bar's edge by where it pressed.
    const double shift = OnAxis(mPointerPos, axis) - P;
    mRangeStart = range.start + shift;
    mRangeEnd = range.end + shift;
    LControl::BeginDrag();
}

void LSplitterBase::GetDragRange(RectT<double>& range)
{
    if (GetDragAxis() == 0)
    {
        range.x = mRangeStart;
        range.width = mRangeEnd - mRangeStart;
    }
    else
    {
        range.y = mRangeStart;
        range.height = mRangeEnd - mRangeStart;
    }
}

// The parameter is relative to the bar, so the bar's current position is added before comparing
// with the range and taken off again afterwards. Drag modes outside 2 to 5, and a pointer already
// in range, go to the base unchanged.
void LSplitterBase::DragTo(const ConstRCPtr<LPointWithModifiersParam>& param)
{
    if (!param || mDragMode < 2 || mDragMode > 5)
    {
        LControl::DragTo(param);
        return;
    }
    const std::int32_t axis = GetDragAxis();
    RectT<double> range(-CoordinateLimit, -CoordinateLimit, 2.0 * CoordinateLimit, 2.0 * CoordinateLimit);
    GetDragRange(range);
    const double low = axis == 0 ? range.x : range.y;
    const double high = low + (axis == 0 ? range.width : range.height);
    const double own = axis == 0 ? param->X : param->Y;
    const double pointer = OnAxis(mPosition, axis) + own;
    // Rounds inward, so that the whole-number point stays inside a fractional range: with low
    // 75.5, a pointer at 60 is held at 76, not 75.
    const double held = pointer < low ? std::ceil(low) : pointer > high ? std::floor(high) : pointer;
    if (held == pointer)
    {
        LControl::DragTo(param);
        return;
    }
    const std::int32_t local = RoundToInteger(held - OnAxis(mPosition, axis));
    const Point point = axis == 0 ? Point(local, param->Y) : Point(param->X, local);
    LControl::DragTo(LPointWithModifiersParam::Create(point, param->Modifiers, param->PointerIndex));
}

void LSplitterBase::OnDragMoved(const ConstRCPtr<LPointWithModifiersParam>&)
{
    const RCPtr<LControl> anchor = mAnchor;
    if (!anchor || !anchor->GetLayout())
        return;
    const std::int32_t axis = GetDragAxis();
    AxisPosition position;
    AxisSize size;
    anchor->GetLayout()->GetAxisLayout(axis, position, size);
    // Counted from the size at the start of the drag, not from the last move, so rounding cannot
    // pile up: 180 with an offset of 25 gives 205.
    size.Absolute = mAnchorStartSize + OnAxis(mDragOffset, axis);
    anchor->SetPositionSpec(axis, position, size);
}

void LSplitterBase::EndDrag()
{
    const RCPtr<LControl> self(this);
    // mAnchor is emptied before the rule is restored, so a nested or repeated call finds nothing
    // left to undo. mSavedPosition is valid only while mAnchor is set.
    if (const RCPtr<LControl> anchor = std::exchange(mAnchor, nullptr); anchor && mLayout)
    {
        const std::int32_t axis = GetDragAxis();
        SetPositionSpec(axis, mSavedPosition, AxisSize(mLayout->Size[axis]));
    }
    LControl::EndDrag();
}

// The base runs first, so the check sees the bar after the resize. With P 100, an anchor size of
// 40 and a preferred size of 50, the range starts at 110, so the anchor grows by 10 and carries
// the bar with it. During a drag FindAnchor gives null and no correction is made.
std::int32_t LSplitterBase::HandleResize(const Point& size)
{
    const RCPtr<LControl> self(this);
    const std::int32_t result = LControl::HandleResize(size);
    const RCPtr<LControl> anchor = FindAnchor();
    if (!anchor)
        return result;
    double start = 0.0;
    double end = 0.0;
    ComputeRange(start, end);
    const std::int32_t axis = GetDragAxis();
    const double P = OnAxis(mPosition, axis);
    const double limit = P < start ? start : P > end ? end : P;
    if (limit == P)
        return result;
    AxisPosition position;
    AxisSize anchorSize;
    anchor->GetLayout()->GetAxisLayout(axis, position, anchorSize);
    anchorSize.Absolute += limit - P;
    anchor->SetPositionSpec(axis, position, anchorSize);
    return result;
}

void LSplitterBase::OnConditionsChanged(const ConstRCPtr<LConditionsParam>& conditions)
{
    if (!conditions)
        return;
    const std::uint32_t now = static_cast<std::uint32_t>(conditions->NewConditions);
    const std::uint32_t before = static_cast<std::uint32_t>(conditions->OldConditions);
    // Acts only on the change to pressed, so later condition changes with the button still down do
    // not set the mode again.
    if ((now & ConditionLeftPressed) && !(before & ConditionLeftPressed))
        SetDragMode(3, GetDragAxis() == 0 ? 1 : 2);

    // The button's looks without its value-on half.
    const std::int32_t focused = (now & ConditionHasFocus) ? 3 : 0;
    const bool hover = (now & ConditionHover) != 0;
    const bool captured = (now & ConditionCapture) != 0;
    // Looks 0 to 2 are plain, hovered and dragged under the pointer; focus adds 3, so a focused
    // bar dragged under the pointer gets 5. Disabled is 6 whatever the focus. A drag whose pointer
    // has left the bar shows the hover look.
    std::int32_t look = focused;
    if (!IsEnabled(true))
        look = 6;
    else if (captured && (now & ConditionLeftDragging))
        look = (hover ? 2 : 1) + focused;
    else if (hover && !captured)
        look = 1 + focused;
    SelectLook(look);
}

VXRESULT LSplitterBase::Initialize()
{
    const VXRESULT result = LControl::Initialize();
    SetCursorId(RootWindowApplication::Get().GetCursor(String(mOrientation == 0 ? L"UI_CURSOR_SIZE_NS"
                                                                                 : L"UI_CURSOR_SIZE_WE")));
    // A missing anchor is only logged; the result stays that of the base.
    if (!FindAnchor())
        WriteDebugLine("Splitter \"" + ToUtf8(mName) +
                       "\" names no sibling on its drag axis: it moves alone, within its tied siblings");
    return result;
}

VXRESULT LSplitterBase::ReleaseInternalReferences()
{
    // Drops the reference to the sibling if a drag is still open; a later EndDrag then leaves the
    // position rule alone.
    mAnchor = nullptr;
    return LControl::ReleaseInternalReferences();
}

} // namespace VX
