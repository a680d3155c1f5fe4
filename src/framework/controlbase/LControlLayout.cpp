// Placement from the layout rules: UpdateLayout and its three passes (the frame from the
// position and size rules against the reference frames, the minimum, the maximum), the extent
// of the children, and the size queries built on them.

#include "framework/controlbase/LControl.h"

#include "framework/controlbase/LRootWindow.h"
#include "framework/controlbase/WindowOSServices.h"
#include "framework/controlbase/detail/LayoutMath.h"
#include "framework/render/ApplicationServices.h"

#include <algorithm>
#include <cmath>

namespace VX
{

using Platform::ClampToWholeRange;
using Platform::FloorWithTolerance;
using Platform::RoundToWhole;

namespace
{

using detail::CeilToInteger;
using detail::OnAxis;

constexpr std::int32_t kSelfSize = 2;


// Origin and length of a reference on one axis.
struct Reference
{
    double origin = 0.0;
    double size = 0.0;
};

// The references of one axis: kind 0 the parent (or the screen), kind 1 the parent's client
// area (or the window), any other kind the control named in name.
struct References
{
    const LControl* parent;
    RectT<double> screen;
    PointT<double> window;
    PointT<double> pointer;
    // The placed control's reference hints, one per rule; null for a frame worked out alone.
    std::uint32_t* hints;
    // The parent's client area, taken at its first use: up to four rules refer to it.
    mutable RectT<double> client{};
    mutable bool hasClient = false;

    // rule: 0 the position, 1 the size.
    Reference Get(std::int32_t kind, const String& name, std::int32_t axis, std::int32_t rule) const
    {
        if (!parent)
        {
            if (kind == 0)
                return {axis == 0 ? screen.x : screen.y, axis == 0 ? screen.width : screen.height};
            if (kind == 1)
                return {0.0, OnAxis(window, axis)};
            // Top-level controls named against anything sit at the pointer.
            return {OnAxis(pointer, axis), 0.0};
        }
        if (kind == 0 || kind == 1)
        {
            if (!hasClient)
            {
                client = parent->GetLookRect(-1);
                hasClient = true;
            }
            if (kind == 0)
                return {-(axis == 0 ? client.x : client.y), OnAxis(parent->GetSize(), axis)};
            return {0.0, axis == 0 ? client.width : client.height};
        }
        const LControl* sibling =
            (hints ? parent->FindChildControl(name, hints[axis * 2 + rule]) : parent->FindChildControl(name)).Get();
        if (!sibling)
            return {};
        Reference reference{OnAxis(sibling->GetPosition(), axis), OnAxis(sibling->GetSize(), axis)};
        const RCPtr<LLayoutDescriptor>& layout = sibling->GetLayout();
        if (layout && layout->Position[axis].IsDocked)
            reference.origin -= OnAxis(parent->GetScrollOffset(), axis);
        return reference;
    }
};

// The label layout of the active look and the text properties it was laid out with; null
// when the look has no text.
LFontText* ActiveText(const LControl& control, const LookTextProperties*& properties)
{
    const RCPtr<LLook>& look = control.GetLook(-1);
    if (!look || !look->GetFontText() || !look->GetDescriptor() || !look->GetDescriptor()->HasTextProperties())
        return nullptr;
    properties = &look->GetDescriptor()->GetTextProperties();
    return look->GetFontText().Get();
}

// Computed the way the look computes its text area, in floats, then kept within +-2^23.
double TextSpan(float nearRel, std::int32_t nearAbs, float farRel, std::int32_t farAbs, double length)
{
    const float l = static_cast<float>(length);
    const float nearEdge = static_cast<float>(nearAbs) + nearRel * l;
    const float farEdge = static_cast<float>(farAbs) + farRel * l;
    return ClampToFloatCoordinate(static_cast<double>(farEdge) - nearEdge);
}

// The extent a minimum or maximum rule measures: all children for "Children", else the named
// child alone; false when there is no such child.
bool LimitExtent(LControl& control, const String& name, std::int32_t axis, double& extent)
{
    const std::int32_t count = static_cast<std::int32_t>(control.GetChildren().GetCount());
    if (name == String(L"Children"))
    {
        extent = control.GetChildrenExtent(0, count - 1, axis);
        return true;
    }
    const std::int32_t index = control.GetChildren().IndexOf(control.FindChildControl(name).Get());
    if (index < 0)
        return false;
    extent = control.GetChildrenExtent(index, index, axis);
    return true;
}

// The frame from the position and size rules against the reference frames.
RectT<double> PlaceOnAxes(const LLayoutDescriptor& layout, const References& references)
{
    const LControl* parent = references.parent;
    double origin[2] = {0.0, 0.0};
    double length[2] = {0.0, 0.0};
    for (std::int32_t axis = 0; axis < 2; ++axis)
    {
        const AxisPosition& place = layout.Position[axis];
        const AxisSize& extent = layout.Size[axis];
        const Reference at = references.Get(place.Kind, place.Control, axis, 0);
        double position = RoundToWhole(place.Relative * at.size) + at.origin + place.Absolute;

        double size = 0.0;
        if (extent.Kind == kSelfSize)
        {
            size = extent.Absolute > 0.0 ? extent.Absolute : 0.0;
        }
        else
        {
            // The size rule names where the far edge lies; the anchor's share of the size lies
            // before the position.
            const Reference to = references.Get(extent.Kind, extent.Control, axis, 1);
            const double farEdge = RoundToWhole(extent.Relative * to.size) + to.origin + extent.Absolute;
            const double d = farEdge - position;
            const double anchor = place.Anchor;
            if (d > 0.0 && anchor >= 0.0 && anchor < 1.0)
                size = d / (1.0 - anchor);
            else if (d < 0.0 && anchor > 0.0 && anchor <= 1.0)
                size = d / -anchor;
        }
        position -= place.Anchor * size;
        if (parent && place.IsDocked)
            position += OnAxis(parent->GetScrollOffset(), axis);

        origin[axis] = RoundToWhole(position);
        length[axis] = RoundToWhole(position + size) - origin[axis];
    }
    return {origin[0], origin[1], length[0], length[1]};
}

} // namespace

VXRESULT LControl::UpdateLayout()
{
    if (!mLayout)
        return E_FAIL;
    // No reference on itself: nothing here calls out before SetBounds, which takes one once
    // the bounds change.

    RectT<double> screen;
    PointT<double> window;
    PointT<double> pointer;
    if (!mParent)
    {
        // Until it has a window of its own, a top-level control is placed against the active
        // one; with neither there is nothing to place it against.
        RCPtr<LRootWindow> root = mRootWindow;
        if (!root)
            root = RootWindowApplication::Get().GetActiveRootWindow();
        if (!root)
            return E_FAIL;
        const Rect client = root->GetWindowRect();
        const Rect workArea = AppServices::GetWorkArea();
        screen = RectT<double>(-static_cast<double>(client.x), -static_cast<double>(client.y), workArea.width,
                               workArea.height);
        window = PointT<double>(client.width, client.height);
        const Point cursor = root->GetCursorPosition();
        pointer = PointT<double>(cursor.x, cursor.y);
    }

    const RectT<double> frame = PlaceOnAxes(*mLayout, {mParent.Get(), screen, window, pointer, mReferenceHints});
    PointT<double> position(frame.x, frame.y);
    PointT<double> size(frame.width, frame.height);
    ApplyMinimum(position, size);
    ApplyMaximum(position, size);

    // Whole pixels: a negative extent turns round its origin, then every edge goes down to
    // the pixel it lies in.
    for (std::int32_t axis = 0; axis < 2; ++axis)
    {
        double& origin = OnAxis(position, axis);
        double& length = OnAxis(size, axis);
        origin = ClampToWholeRange(origin);
        length = ClampToWholeRange(length);
        if (length < 0.0)
        {
            origin += length;
            length = -length;
        }
        const double nearEdge = FloorWithTolerance(origin);
        const double farEdge = FloorWithTolerance(origin + length);
        origin = nearEdge;
        length = farEdge - nearEdge;
    }
    mBoundsFromRules = true;
    return SetBounds(position, size);
}

void LControl::CalculateFrame(const LLayoutDescriptor& layout, const LControl* parent, const RectT<double>& screen,
                              const PointT<double>& windowSize, const PointT<double>& pointer, RectT<double>& out)
{
    out = PlaceOnAxes(layout, {parent, screen, windowSize, pointer, nullptr});
}

bool LControl::ApplyMinimum(PointT<double>& position, PointT<double>& size)
{
    if (!mLayout)
        return false;
    bool changed = false;
    for (std::int32_t axis = 0; axis < 2; ++axis)
    {
        const SizeLimit& limit = mLayout->MinSize[axis];
        const double anchor = mLayout->Position[axis].Anchor;
        double& at = OnAxis(position, axis);
        double& length = OnAxis(size, axis);
        if (!limit.HasControl)
        {
            double minimum = limit.Absolute;
            const std::int32_t overflow = axis == 0 ? mLayout->TextOverflowXType : mLayout->TextOverflowYType;
            const LookTextProperties* t = nullptr;
            LFontText* text = overflow == 1 ? ActiveText(*this, t) : nullptr;
            if (text && axis == 0)
            {
                // Measured on one line; wrapped again only when the maximum stops the growth.
                text->SetWrap(false);
                const double area = TextSpan(t->TextLeftRel, t->TextLeftAbs, t->TextRightRel, t->TextRightAbs, size.x);
                const double excess = std::ceil(text->GetWidth() - area);
                if (excess > 0.0)
                {
                    // A text area that does not grow with the control cannot be widened.
                    const double span = static_cast<double>(t->TextRightRel) - t->TextLeftRel;
                    if (span > 0.0)
                        minimum = std::max(minimum, size.x + CeilToInteger(excess / span));
                    const SizeLimit& maximum = mLayout->MaxSize[0];
                    if (!maximum.HasControl && maximum.Absolute > 0.0 && minimum > maximum.Absolute)
                    {
                        minimum = maximum.Absolute;
                        text->SetWrap(true);
                    }
                }
            }
            else if (text)
            {
                // Lines wrap where the look will wrap them: at its text area's width.
                const double area = TextSpan(t->TextTopRel, t->TextTopAbs, t->TextBottomRel, t->TextBottomAbs, size.y);
                const std::int32_t wrapWidth = TruncateToInteger(
                    TextSpan(t->TextLeftRel, t->TextLeftAbs, t->TextRightRel, t->TextRightAbs, size.x));
                const double excess = std::ceil(text->GetHeight(wrapWidth) - area);
                const double span = static_cast<double>(t->TextBottomRel) - t->TextTopRel;
                if (excess > 0.0 && span > 0.0)
                    minimum = std::max(minimum, size.y + CeilToInteger(excess / span));
            }
            if (length < minimum)
            {
                at -= RoundToWhole(anchor * (minimum - length));
                length = minimum;
                changed = true;
            }
            continue;
        }

        double extent = 0.0;
        if (!LimitExtent(*this, limit.Control, axis, extent) || !(extent > 0.0) || extent == length)
            continue;
        // The far edge a control of the measured size would have with this anchor point.
        const double edge = limit.Relative * extent + (anchor * length + at - anchor * extent) + limit.Absolute;
        if (at > edge && anchor > 0.0 && anchor <= 1.0)
        {
            const double old = at;
            at = edge;
            length += RoundToWhole((old - edge) / anchor);
            changed = true;
        }
        else if (at + length < edge && anchor >= 0.0 && anchor < 1.0)
        {
            at -= RoundToWhole(anchor * (edge - (at + length)) / (1.0 - anchor));
            length = RoundToWhole(edge) - at;
            changed = true;
        }
    }
    return changed;
}

bool LControl::ApplyMaximum(PointT<double>& position, PointT<double>& size)
{
    if (!mLayout)
        return false;
    bool changed = false;
    const PointT<double> most = GetMaximumFor(size);
    for (std::int32_t axis = 0; axis < 2; ++axis)
    {
        const SizeLimit& limit = mLayout->MaxSize[axis];
        const double anchor = mLayout->Position[axis].Anchor;
        double& at = OnAxis(position, axis);
        double& length = OnAxis(size, axis);
        if (!limit.HasControl)
        {
            // 0 is no limit; a negative one is no size a control can have.
            const double maximum = OnAxis(most, axis);
            if (maximum > 0.0 && length > maximum)
            {
                at -= RoundToWhole(anchor * (maximum - length));
                length = maximum;
                changed = true;
            }
            continue;
        }

        double extent = 0.0;
        if (!LimitExtent(*this, limit.Control, axis, extent) || !(extent > 0.0) || extent == length)
            continue;
        const double edge = limit.Relative * extent + (anchor * length + at - anchor * extent) + limit.Absolute;
        const double farEdge = at + length;
        if (!(edge > at && farEdge > edge))
            continue;
        // Ends at the edge, its anchor point kept: the far edge moves in unless the anchor is
        // the far edge itself, in which case the near edge does.
        if (anchor >= 0.0 && anchor < 1.0)
        {
            at -= RoundToWhole(anchor * (edge - farEdge) / (1.0 - anchor));
            length = RoundToWhole(edge) - at;
            if (length < 0.0)
            {
                // The anchor point lies past the edge: nothing of the control is left before it.
                at = RoundToWhole(edge);
                length = 0.0;
            }
            changed = true;
        }
        else if (anchor == 1.0)
        {
            const double old = at;
            at = edge;
            length += RoundToWhole((old - edge) / anchor);
            changed = true;
        }
    }
    return changed;
}

double LControl::GetChildrenExtent(std::int32_t first, std::int32_t last, std::int32_t axis)
{
    const std::int32_t count = static_cast<std::int32_t>(mChildren.GetCount());
    if (first < 0 || last < 0 || last < first || first >= count || (axis != 0 && axis != 1))
        return 0.0;
    last = std::min(last, count - 1);
    const RectT<double> client = GetLookRect(-1);
    const double clientOrigin = axis == 0 ? client.x : client.y;
    const double scroll = OnAxis(mScrollOffset, axis);
    double extent = 0.0;
    for (std::int32_t i = last; i >= first; --i)
    {
        const LControl& child = *mChildren.GetAtConst(static_cast<std::uint32_t>(i));
        const LLayoutDescriptor* layout = child.mLayout.Get();
        if (first != last && layout && !layout->ClipToParent)
            continue;
        double at = OnAxis(child.mPosition, axis) - scroll + clientOrigin;
        if (layout && layout->Position[axis].IsDocked)
            at -= scroll;
        extent = std::max(extent, at + OnAxis(child.mSize, axis));
    }
    if (!(extent > Platform::kMaxEmptyExtent))
        return 0.0;
    // The frame beyond the client part on the far side belongs to the extent too.
    if (const RCPtr<LLook>& look = GetLook(-1))
    {
        const Rect& part = look->GetClientRect();
        extent += axis == 0 ? static_cast<double>(look->GetSize().x) - part.width - part.x
                            : static_cast<double>(look->GetSize().y) - part.height - part.y;
    }
    return extent;
}

void LControl::UnionChildFrame(const LControl& child, RectT<double>& rect) const
{
    for (std::int32_t axis = 0; axis < 2; ++axis)
    {
        if (child.mLayout && child.mLayout->Position[axis].IsDocked)
            continue;
        const double nearEdge = RoundToWhole(OnAxis(child.mPosition, axis));
        const double farEdge = RoundToWhole(OnAxis(child.mPosition, axis) + OnAxis(child.mSize, axis));
        double& origin = axis == 0 ? rect.x : rect.y;
        double& length = axis == 0 ? rect.width : rect.height;
        const double low = std::min(origin, nearEdge);
        const double high = std::max(origin + length, farEdge);
        origin = low;
        length = high - low;
    }
}

void LControl::GetPreferredSize(PointT<double>& size)
{
    size = mSize;
    if (!mLayout)
        return;
    const RCPtr<LControl> self(this);
    for (std::int32_t axis = 0; axis < 2; ++axis)
    {
        const AxisPosition position = mLayout->Position[axis];
        const AxisSize saved = mLayout->Size[axis];
        AxisSize own;
        own.Kind = kSelfSize;
        SetPositionSpec(axis, position, own);
        OnAxis(size, axis) = OnAxis(mSize, axis);
        SetPositionSpec(axis, position, saved);
    }
}

PointT<double> LControl::GetMaximumFor(const PointT<double>&)
{
    if (!mLayout)
        return {};
    return PointT<double>(mLayout->MaxSize[0].Absolute, mLayout->MaxSize[1].Absolute);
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
