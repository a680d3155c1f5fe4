// The scroll view: client extent, the decision which bars show, the bars' ranges and steps, and
// the two-way link between the bars' values and the scroll offset.

#include "framework/controlbase/LScrollView.h"

#include "framework/controlbase/LRootWindow.h"
#include "framework/controlbase/StandardControls.h"
#include "framework/controlbase/detail/LayoutMath.h"

#include <algorithm>
#include <cmath>

namespace VX
{

using Platform::FloorWithTolerance;
using Platform::RoundToWhole;

namespace
{

// Above 16, neighbouring doubles lie further apart than this, so there the test in SetClientExtent
// amounts to plain equality.
constexpr double kExtentTolerance = 2.220446049250313e-15;

// A control whose size is 0 on either axis counts as hidden even while its layout says visible.
// ShowBar relies on this: it hides a bar by taking its thickness to 0, not by clearing IsVisible.
bool IsShown(const RCPtr<LControl>& control)
{
    if (!control)
        return false;
    const RCPtr<LLayoutDescriptor>& layout = control->GetLayout();
    return layout && layout->IsVisible && control->GetSize().x > 0.0 && control->GetSize().y > 0.0;
}

// The pointer is borrowed and holds no reference, so the caller has to keep the control alive
// while using it.
IScrollBarControl* BarOf(const RCPtr<LControl>& control)
{
    return dynamic_cast<IScrollBarControl*>(control.Get());
}

// A line, or a page with Shift, back or on; 1 when the control is no bar. The bar is held: what
// its change sets off may rebind the view's bars.
std::int32_t StepBar(const RCPtr<LControl> control, std::int32_t modifiers, bool back)
{
    IScrollBarControl* bar = BarOf(control);
    if (!bar)
        return 1;
    // Steps are fractions of the bar's whole travel. With a line step of 0.025, a bar at 0.5 goes
    // back to 0.475. The offset is not touched here; it follows through OnBarValueChange.
    const double step = (modifiers & KeyCode::ModShift) ? bar->GetPageStep() : bar->GetLineStep();
    control->SetNormalizedValue(control->GetNormalizedValue() + (back ? -step : step));
    return 0;
}

// A child without a layout counts as not docked, so GetChildExtent includes it.
bool IsDocked(const LControl& child, std::int32_t axis)
{
    const RCPtr<LLayoutDescriptor>& layout = child.GetLayout();
    return layout && layout->Position[axis].IsDocked;
}

} // namespace

LScrollView::LScrollView(const ConstRCPtr<LControl>& parent, const String& name) : LControl(parent, name)
{
}

LScrollView::~LScrollView() = default;

// ---- extent

VXRESULT LScrollView::SetClientExtent(double x, double y)
{
    if (std::fabs(x - mClientExtent.x) < kExtentTolerance && std::fabs(y - mClientExtent.y) < kExtentTolerance)
        return 1;
    // Keeps the view alive through the pass and the notification, whose receivers may drop the
    // last other reference.
    const RCPtr<LControl> self(this);
    mClientExtent = PointT<double>(x, y);
    // Needs the new extent already stored, because the pass reads it. When this call comes from
    // inside a running pass, UpdateBarsAndExtent returns at once, so only the stored value and the
    // notification take effect.
    UpdateClientArea();
    Notify(L"NID_CLIENT_EXTENT_CHANGE");
    return S_OK;
}

// The margins are added to the measured child extent, so they matter only on an axis whose
// auto-extent bit is set. With mode 0 the stored extent stays as it was.
VXRESULT LScrollView::SetScrollBarModes(std::int32_t autoExtentMode, std::int32_t marginX, std::int32_t marginY)
{
    mAutoExtentMode = autoExtentMode;
    mMargin[0] = marginX;
    mMargin[1] = marginY;
    UpdateAutoClientExtent();
    return S_OK;
}

VXRESULT LScrollView::UpdateAutoClientExtent()
{
    if (mAutoExtentMode == 0)
        return 1;
    if (mAutoExtentMode < 0 || mAutoExtentMode > 3)
        return S_OK;
    const Point children = GetChildExtent();
    // Starts from the stored extent so that an axis without its bit keeps its value. With mode 1,
    // margin 5, children of 300 x 200 and a stored extent of 100 x 50, the result is 305 x 50.
    PointT<double> extent = mClientExtent;
    if (mAutoExtentMode & AutoExtentX)
        extent.x = static_cast<double>(children.x) + mMargin[0];
    if (mAutoExtentMode & AutoExtentY)
        extent.y = static_cast<double>(children.y) + mMargin[1];
    return SetClientExtent(extent.x, extent.y);
}

// Each axis is taken by itself: a child docked on x still counts on y. A child at (10, 20) of size
// 50 x 30 gives 60 x 50. The result starts at 0, so children lying wholly at negative positions
// never make it negative.
Point LScrollView::GetChildExtent() const
{
    Point extent(0, 0);
    for (std::uint32_t i = mChildren.GetCount(); i-- > 0;)
    {
        const LControl& child = *mChildren.GetAtConst(i);
        const Point position = child.GetPosition().RoundToInt();
        const Point size = child.GetSize().RoundToInt();
        if (!IsDocked(child, 0))
            extent.x = std::max(extent.x, position.x + size.x);
        if (!IsDocked(child, 1))
            extent.y = std::max(extent.y, position.y + size.y);
    }
    return extent;
}

// x is the width of the vertical bar and y the height of the horizontal one, as in mBarThickness.
// These are sizes on screen now, so a collapsed bar gives 0, while mBarThickness keeps the size to
// restore.
PointT<double> LScrollView::GetBarExtents() const
{
    if (mCorner)
        return mCorner->GetSize();
    return PointT<double>(mVerticalBar ? mVerticalBar->GetSize().x : 0.0,
                          mHorizontalBar ? mHorizontalBar->GetSize().y : 0.0);
}

bool LScrollView::IsBarShown(bool vertical) const
{
    return IsShown(vertical ? mVerticalBar : mHorizontalBar);
}

// An axis other than 0 or 1 is ignored. The bars are settled again at once, since steps, range and
// value are computed differently in unit mode.
void LScrollView::SetUnitMode(std::int32_t axis, bool unitMode, std::int32_t unitSize)
{
    if (axis < 0 || axis > 1)
        return;
    mUnitMode[axis] = unitMode ? 1 : 0;
    mUnitSize[axis] = unitSize;
    UpdateBarsAndExtent();
}

// ---- bars

void LScrollView::BindBars()
{
    mCorner = FindChildControl(String(L"corner"));
    const RCPtr<LControl>& hBar = FindChildControl(String(L"hBar"));
    // A child that has the name but is no scroll bar is left out, and the view then works as if
    // that bar did not exist.
    mHorizontalBar = BarOf(hBar) ? hBar : nullptr;
    const RCPtr<LControl>& vBar = FindChildControl(String(L"vBar"));
    mVerticalBar = BarOf(vBar) ? vBar : nullptr;

    // The descriptor is asked rather than the corner itself, because ShowBar sets the corner's
    // live size to 0 while a bar is hidden. A bar's own live size is used below only where this
    // leaves 0.
    mBarThickness = PointT<double>();
    if (mCorner)
        if (const RCPtr<LControlDescriptor>& descriptor = mCorner->GetDescriptor())
            if (const RCPtr<LLayoutDescriptor>& layout = descriptor->GetLayout())
                mBarThickness = PointT<double>(layout->Size[0].Absolute, layout->Size[1].Absolute);
    // A skin change keeps the bars by name and with them their registrations; a bar the new
    // skin brought in is registered here.
    const auto listen = [this](const RCPtr<LControl>& bar) {
        const ConstRCPtr<LNotificationDistributor> sender(bar.Get());
        if (mScrollHandler && !mScrollHandler->HasHandler(sender.Get(), L"NID_VALUE_CHANGE"))
            mScrollHandler->AddNotificationHandler(&LScrollView::OnBarValueChange, 0, sender, L"NID_VALUE_CHANGE");
    };
    if (mHorizontalBar)
    {
        listen(mHorizontalBar);
        if (mBarThickness.y == 0.0)
            mBarThickness.y = mHorizontalBar->GetSize().y;
    }
    if (mVerticalBar)
    {
        listen(mVerticalBar);
        if (mBarThickness.x == 0.0)
            mBarThickness.x = mVerticalBar->GetSize().x;
    }
    UpdateBarsAndExtent();
}

VXRESULT LScrollView::UpdateBarsAndExtent()
{
    // Showing a bar or storing a new extent leads back here. Without this guard the pass would
    // recurse.
    if (mUpdating)
        return 1;
    const RCPtr<LControl> self(this);
    // The flag also stops InvalidateChildArea from measuring while the bars are being resized. It
    // stays set during both hooks below, so a pass requested from an override is refused with 1.
    mUpdating = true;

    // The bars' thickness on screen now.
    const PointT<double> shown = GetBarExtents();
    const double a = shown.x;
    const double b = shown.y;
    RectT<double> before;
    GetClientRect(before);
    // The room as if no bar were shown: the client rectangle already lacks a visible bar, so its
    // thickness is added back. A width of 184 beside a vertical bar of 16 gives 200.
    const double roomX = before.width + (a > 0.0 ? mBarThickness.x : 0.0);
    const double roomY = before.height + (b > 0.0 ? mBarThickness.y : 0.0);

    // Measured before the decision so that the bars are judged by the current content. Because
    // mUpdating is set, this only stores the extent and notifies.
    UpdateAutoClientExtent();

    // A bar on one axis takes room from the other, so the vertical decision is made again once
    // the horizontal bar turns out to be needed.
    bool vertical = mClientExtent.y > roomY;
    const bool horizontal = mClientExtent.x > roomX - (vertical ? mBarThickness.x : 0.0);
    // With room for 200 x 100, bars of 16 and content of 210 x 90, the height fits at first. The
    // horizontal bar leaves only 84, so the vertical bar is needed too. No further round is
    // required, as horizontal is already true.
    if (horizontal && !vertical)
        vertical = mClientExtent.y > roomY - mBarThickness.y;

    // Both bars must be settled before UpdateScrollBars, which works from the client rectangle
    // that remains beside them.
    ShowBar(true, vertical);
    ShowBar(false, horizontal);
    UpdateScrollBars();

    // Compares what is really shown with the state at the start, not with the decision, since
    // ShowBar can return without changing anything.
    if (IsBarShown(true) != (a > 0.0))
        OnScrollBarVisibilityChanged(true);
    if (IsBarShown(false) != (b > 0.0))
        OnScrollBarVisibilityChanged(false);
    RectT<double> after;
    GetClientRect(after);
    if (after.x != before.x || after.y != before.y || after.width != before.width || after.height != before.height)
        OnClientRectChanged();

    // Takes in what the new layout or the hooks did to the children. The flag is still set, so a
    // changed extent is stored but the bars are not decided again in this pass.
    UpdateAutoClientExtent();
    mUpdating = false;
    return S_OK;
}

void LScrollView::ShowBar(bool vertical, bool show)
{
    const RCPtr<LControl> bar = vertical ? mVerticalBar : mHorizontalBar;
    if (IsShown(bar) == show)
        return;
    // The corner carries the thickness of both bars when there is one; the bars follow it.
    const RCPtr<LControl> sized = mCorner ? mCorner : bar;
    if (!sized || !sized->GetLayout())
        return;
    const std::int32_t axis = vertical ? 0 : 1;
    AxisPosition position;
    AxisSize size;
    // The current position is read and written back unchanged; only the size along this axis is
    // replaced. The vertical bar's thickness is a width, hence axis 0.
    sized->GetLayout()->GetAxisLayout(axis, position, size);
    size.Kind = 2;
    size.Relative = 0.0f;
    size.Absolute = show ? (vertical ? mBarThickness.x : mBarThickness.y) : 0.0;
    sized->SetPositionSpec(axis, position, size);
}

void LScrollView::UpdateScrollBars()
{
    RectT<double> client;
    GetClientRect(client);
    for (std::int32_t axis = 0; axis < 2; ++axis)
    {
        // A counted reference, because setting ranges and values can run handlers that rebind the
        // bars. A bar that has no parent is skipped.
        const RCPtr<LControl> control = axis == 0 ? mHorizontalBar : mVerticalBar;
        IScrollBarControl* bar = BarOf(control);
        if (!bar || !control->GetParent())
            continue;
        const double extent = axis == 0 ? mClientExtent.x : mClientExtent.y;
        const double clientSize = axis == 0 ? client.width : client.height;
        if (InUnitMode(axis))
        {
            const double unit = mUnitSize[axis];
            // Only whole units count. An extent of 1000, units of 20 and a client size of 205 give
            // 50 units with 10 visible: line step 1/40 = 0.025, page step 0.25, visible fraction
            // 0.2 and a range of 0 to 40.
            const double total = std::trunc(extent / unit);
            const double visible = std::trunc(clientSize / unit);
            const double line = visible < total ? 1.0 / (total - visible) : 1.0;
            bar->SetLineStep(line);
            bar->SetPageStep(std::min(visible * line, 1.0));
            bar->SetVisibleFraction(visible < total ? visible / total : 1.0);
            bar->UpdateThumbSize();
            // Read before SetValueRange so that the old range converts it; the new range then
            // converts it back. The same unit thus stays first when the count changes, limited to
            // the new maximum.
            const double current = control->ValueFromPosition(control->GetNormalizedValue());
            const double maximum = std::max(total - visible, 0.0);
            control->SetValueRange(0.0, maximum, 0);
            control->SetNormalizedValue(control->PositionFromValue(std::min(current, maximum)));
            continue;
        }
        double fraction = 1.0;
        double page = 1.0;
        // The strict comparison keeps the divisor below positive. A client size of 200 in an
        // extent of 1000 gives fraction 0.2 and page 200/800 = 0.25; a client size of 600 would
        // give 600/400 = 1.5, which is cut to 1.
        if (clientSize < extent)
        {
            fraction = clientSize / extent;
            page = std::clamp(clientSize / (extent - clientSize), 0.0, 1.0);
        }
        bar->SetVisibleFraction(fraction);
        bar->SetPageStep(page);
        bar->SetLineStep(page / 10.0);
        const double range = std::max(extent - clientSize, 0.0);
        control->SetValueRange(0.0, range, 0);
        bar->UpdateThumbSize();
        // The offset follows the bar, so content that shrank under a scrolled view comes back.
        const double wanted = std::max(RoundToWhole(range * control->GetNormalizedValue()), 0.0);
        PointT<double> offset = mScrollOffset;
        double& moved = axis == 0 ? offset.x : offset.y;
        if (wanted != moved)
        {
            moved = wanted;
            SetScrollOffset(offset);
        }
    }
}

VXRESULT LScrollView::OnBarValueChange(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>&)
{
    auto* control = dynamic_cast<LControl*>(sender.Get());
    if (!control)
        return 1;
    const RCPtr<LControl> self(this);
    // A control that is no longer one of the bound bars, for instance after a skin change, is
    // ignored.
    const std::int32_t axis = control == mHorizontalBar.Get() ? 0 : control == mVerticalBar.Get() ? 1 : -1;
    if (axis < 0)
        return 1;
    // A whole unit comes back from the bar's fraction a hair short of itself.
    const double value = control->ValueFromPosition(control->GetNormalizedValue());
    // Copied from the present offset so that the other axis stays where it is. In unit mode, value
    // 7 with units of 20 gives an offset of 140.
    PointT<double> offset = mScrollOffset;
    (axis == 0 ? offset.x : offset.y) =
        InUnitMode(axis) ? FloorWithTolerance(value) * mUnitSize[axis] : RoundToWhole(value);
    SetScrollOffset(offset);
    return 1;
}

// The opposite direction to OnBarValueChange: the offset divided by the scrollable range becomes
// the bar's position, so 200 of 800 gives 0.25. Where everything fits the range is 0 and the bar
// goes to 0, which also avoids dividing by zero.
void LScrollView::UpdateWindowRect(const PointT<double>& oldOffset, const PointT<double>& newOffset)
{
    RectT<double> client;
    GetClientRect(client);
    for (std::int32_t axis = 0; axis < 2; ++axis)
    {
        const RCPtr<LControl> bar = axis == 0 ? mHorizontalBar : mVerticalBar;
        if (!bar)
            continue;
        const double range = std::max((axis == 0 ? mClientExtent.x - client.width : mClientExtent.y - client.height), 0.0);
        const double position = range > 0.0 ? (axis == 0 ? newOffset.x : newOffset.y) / range : 0.0;
        const ConstRCPtr<LNotificationDistributor> sender(bar.Get());
        // The bar's own change must not come back as a second scroll.
        if (mScrollHandler && mScrollHandler->HasHandler(sender.Get(), L"NID_VALUE_CHANGE"))
        {
            CAutoNotificationDisabler<LScrollView> quiet(*mScrollHandler, sender, L"NID_VALUE_CHANGE");
            bar->SetNormalizedValue(position);
        }
        else
        {
            bar->SetNormalizedValue(position);
        }
    }
    LControl::UpdateWindowRect(oldOffset, newOffset);
}

// ---- LControl

void LScrollView::OnBoundsChanging()
{
    // Set before the base call and cleared in OnBoundsChanged, so children reporting changes
    // during the resize do not each set off a measurement.
    mResizing = true;
    LControl::OnBoundsChanging();
}

void LScrollView::OnBoundsChanged()
{
    LControl::OnBoundsChanged();
    mResizing = false;
    UpdateAutoClientExtent();
    // Needed besides the line above, which starts a pass only when the extent changed. A new view
    // size can call for other bars with the same extent.
    UpdateBarsAndExtent();
}

std::int32_t LScrollView::InvalidateChildArea(const ConstRCPtr<LControl>& child)
{
    if (!mUpdating && !mScrolling && !mResizing && child)
    {
        const RCPtr<LLayoutDescriptor>& layout = child->GetLayout();
        // A child docked on both axes adds nothing to GetChildExtent, so only the bars are
        // settled. Any other child may change the extent, and a changed extent starts the bar pass
        // by itself.
        if (!layout || !layout->Position[0].IsDocked || !layout->Position[1].IsDocked)
            UpdateAutoClientExtent();
        else
            UpdateBarsAndExtent();
    }
    return LControl::InvalidateChildArea(child);
}

// A limit in the layout wins on its axis unless its HasControl is set; otherwise the extent of the
// children is the maximum.
void LScrollView::GetMaxSize(PointT<double>& size)
{
    const Point children = GetChildExtent();
    const RCPtr<LLayoutDescriptor>& layout = mLayout;
    size.x = layout && !layout->MaxSize[0].HasControl ? layout->MaxSize[0].Absolute : children.x;
    size.y = layout && !layout->MaxSize[1].HasControl ? layout->MaxSize[1].Absolute : children.y;
}

PointT<double> LScrollView::SetScrollOffset(const PointT<double>& offset)
{
    // The earlier value is put back rather than false, so a nested call does not end the outer
    // one's scrolling state. While it is set, InvalidateChildArea does not measure.
    const bool wasScrolling = mScrolling;
    mScrolling = true;
    const PointT<double> result = LControl::SetScrollOffset(offset);
    mScrolling = wasScrolling;
    return result;
}

// Width and height of the result are the largest offsets: an extent of 1000 in a client width of
// 200 gives 800. An axis with no content extent gets CoordinateLimit instead of 0.
void LScrollView::GetScrollLimits(RectT<double>& limits)
{
    RectT<double> client;
    GetClientRect(client);
    const double x = mClientExtent.x > 0.0 ? std::max(mClientExtent.x - client.width, 0.0) : CoordinateLimit;
    const double y = mClientExtent.y > 0.0 ? std::max(mClientExtent.y - client.height, 0.0) : CoordinateLimit;
    limits = RectT<double>(0.0, 0.0, x, y);
}

void LScrollView::ScrollToShow(const LControl& descendant)
{
    const RCPtr<LControl> self(this);
    RectT<double> client;
    GetClientRect(client);
    RectT<double> limits;
    GetScrollLimits(limits);
    const RectT<double> own = GetRootRect();
    const RectT<double> its = descendant.GetRootRect();
    const PointT<double> origin = GetLookRect(-1).TopLeft();
    const double extent[2] = {mClientExtent.x, mClientExtent.y};
    // Both root rectangles show the present scroll position, so the offset is added to get the
    // place within the content.
    const double start[2] = {its.x - own.x - origin.x + mScrollOffset.x, its.y - own.y - origin.y + mScrollOffset.y};
    const double size[2] = {its.width, its.height};
    const double room[2] = {client.width, client.height};
    const double limit[2] = {limits.width, limits.height};
    double offset[2] = {mScrollOffset.x, mScrollOffset.y};
    for (int axis = 0; axis < 2; ++axis)
    {
        if (!(extent[axis] > 0.0))
            continue;
        // The far edge is handled first and the near edge second, so the near edge wins when the
        // descendant is too large. With room 100 and offset 0, start 150 and size 30 give 80; size
        // 200 gives 250 first, then 150.
        if (start[axis] + size[axis] > offset[axis] + room[axis])
            offset[axis] = start[axis] + size[axis] - room[axis];
        if (start[axis] < offset[axis])
            offset[axis] = start[axis];
        offset[axis] = std::clamp(offset[axis], 0.0, limit[axis]);
    }
    if (offset[0] != mScrollOffset.x || offset[1] != mScrollOffset.y)
        SetScrollOffset(PointT<double>(offset[0], offset[1]));
}

void LScrollView::ShowInScrollViews(const LControl& control)
{
    // Scrolling can run handlers that release the control, which is still needed for the outer
    // views. Each view reads the root rectangles anew, so an outer one sees where the inner one
    // moved the control.
    const RCPtr<LControl> held(const_cast<LControl*>(&control));
    for (RCPtr<LControl> up = control.GetParent(); up; up = up->GetParent())
        if (auto* view = dynamic_cast<LScrollView*>(up.Get()))
            view->ScrollToShow(control);
}

// Each shown bar takes its thickness from the width or height, never below 0. The result thus
// depends on the bars' state, which is why the pass compares it before and after.
void LScrollView::GetClientRect(RectT<double>& rect)
{
    LControl::GetClientRect(rect);
    const PointT<double> bars = GetBarExtents();
    if (IsShown(mVerticalBar))
        rect.width = std::max(rect.width - bars.x, 0.0);
    if (IsShown(mHorizontalBar))
        rect.height = std::max(rect.height - bars.y, 0.0);
}

void LScrollView::OnChildRemoved(const ConstRCPtr<LControl>& child, std::uint32_t index)
{
    // The references go before the base call and the measurement, so neither finds the removed
    // control still bound. Without a root window nothing is measured.
    if (child.Get() == mHorizontalBar.Get())
        mHorizontalBar = nullptr;
    if (child.Get() == mVerticalBar.Get())
        mVerticalBar = nullptr;
    if (child.Get() == mCorner.Get())
        mCorner = nullptr;
    LControl::OnChildRemoved(child, index);
    if (GetRootWindowRef())
        UpdateAutoClientExtent();
}

VXRESULT LScrollView::ApplyDescriptor(const ConstRCPtr<LControlDescriptor>& descriptor)
{
    // Before initialization there is no handler table to register bars with; Initialize does the
    // binding.
    if (!mInitialized)
        return LControl::ApplyDescriptor(descriptor);
    const RCPtr<LControl> self(this);
    const std::int32_t mode = mAutoExtentMode;
    // Mode 0 turns automatic measuring off while children are being replaced. The saved mode
    // returns only after BindBars, so the pass in there still uses the old extent.
    mAutoExtentMode = 0;
    const VXRESULT result = LControl::ApplyDescriptor(descriptor);
    // The skin may have replaced the sub-controls.
    BindBars();
    mAutoExtentMode = mode;
    // Measures the extent again and settles the bars.
    OnBoundsChanged();
    return result;
}

std::int32_t LScrollView::OnMouseWheel(const ConstRCPtr<LMouseWheelParam>& param)
{
    const bool vertical = IsShown(mVerticalBar);
    const bool horizontal = IsShown(mHorizontalBar);
    if (!vertical && !horizontal)
        return 1;
    // The vertical bar is preferred. The horizontal one is used when it is the only one shown, or
    // with Alt when both are.
    const bool useHorizontal = !vertical || (horizontal && (param->Modifiers & KeyCode::ModAlt));
    return StepBar(useHorizontal ? mHorizontalBar : mVerticalBar, param->Modifiers, param->Direction == 1);
}

std::int32_t LScrollView::OnMouseWheelHorizontal(const ConstRCPtr<LMouseWheelParam>& param)
{
    const bool vertical = IsShown(mVerticalBar);
    const bool horizontal = IsShown(mHorizontalBar);
    if (!vertical && !horizontal)
        return 1;
    // Here the horizontal bar comes first and the vertical one stands in when it is hidden. Every
    // direction but 2 steps back.
    return StepBar(horizontal ? mHorizontalBar : mVerticalBar, param->Modifiers, param->Direction != 2);
}

VXRESULT LScrollView::Initialize()
{
    const VXRESULT result = LControl::Initialize();
    // Must exist before BindBars, which registers the bars only when there is a table.
    mScrollHandler = RCPtr<LNotificationHandler<LScrollView>>(new LNotificationHandler<LScrollView>(*this));
    BindBars();
    return result;
}

VXRESULT LScrollView::ApplyCreateParams()
{
    const VXRESULT result = LControl::ApplyCreateParams();
    if (const LStringTable* params = mDescriptor ? mDescriptor->GetCreateParams().Get() : nullptr)
    {
        // Surrounding blanks and letter case do not matter, so " True " counts. Bits are only
        // added: a missing or different value does not clear one that is already set.
        const auto isTrue = [params](const wchar_t* name) {
            String text;
            return params->GetString(String(name), text) && text.Trim().ToLower() == L"true";
        };
        if (isTrue(L"AUTO_CLIENT_EXTENT_X"))
            mAutoExtentMode |= AutoExtentX;
        if (isTrue(L"AUTO_CLIENT_EXTENT_Y"))
            mAutoExtentMode |= AutoExtentY;
        mMargin[0] = mMargin[1] = 0;
        UpdateAutoClientExtent();
    }
    return result;
}

// Starts from the base rectangle, so the bars take nothing off here. With 200 x 100, children of
// 150 x 400 and offset (0, 50), the result is at (0, 50) with size 150 x 100. Width and height are
// at least 1, even without children.
void LScrollView::GetVisibleClientRect(RectT<double>& rect)
{
    LControl::GetClientRect(rect);
    const Point children = GetChildExtent();
    const double width = rect.width;
    const double height = rect.height;
    rect.x = std::max(mScrollOffset.x, 0.0);
    rect.y = std::max(mScrollOffset.y, 0.0);
    rect.width = std::max(std::min(width, static_cast<double>(children.x)), 1.0);
    rect.height = std::max(std::min(height, static_cast<double>(children.y)), 1.0);
}

VXRESULT LScrollView::ReleaseInternalReferences()
{
    // Once the table is gone, OwnsNotification answers false and notifications pass to the base
    // class.
    mHorizontalBar = nullptr;
    mVerticalBar = nullptr;
    mCorner = nullptr;
    mScrollHandler = nullptr;
    return LControl::ReleaseInternalReferences();
}

bool LScrollView::OwnsNotification(const RCPtr<LNotificationDistributor>& sender,
                                   const RCPtr<LNotification>& notification) const
{
    if (!mScrollHandler || !notification)
        return false;
    const NotificationID identifier = notification->GetIdentifier();
    return mScrollHandler->HasHandler(sender.Get(), identifier) || mScrollHandler->HasHandler(nullptr, identifier);
}

VXRESULT LScrollView::OnNotification(const RCPtr<LNotificationDistributor>& sender,
                                     const RCPtr<LNotification>& notification)
{
    if (mInitialized && OwnsNotification(sender, notification))
    {
        // The local reference keeps the table alive if the invoked handler leads to
        // ReleaseInternalReferences. A notification found in the table does not go on to the base
        // class.
        const RCPtr<LNotificationHandler<LScrollView>> handler = mScrollHandler;
        return handler->InvokeHandler(sender, notification);
    }
    return LControl::OnNotification(sender, notification);
}

VXRESULT LScrollView::OnRegistrationReleased(const RCPtr<LNotificationDistributor>& sender, NotificationID identifier)
{
    // The view's own table and the base class are both told, as each may hold a registration for
    // this sender.
    if (mScrollHandler)
        mScrollHandler->OnRegistrationReleased(sender.Get(), identifier);
    return LControl::OnRegistrationReleased(sender, identifier);
}

// Called by SetClientExtent on each change of extent, so an override decides what such a change
// sets off.
VXRESULT LScrollView::UpdateClientArea()
{
    return UpdateBarsAndExtent();
}

// Runs inside the bar pass, after the bars are settled and only when the client rectangle changed.
void LScrollView::OnClientRectChanged()
{
}

void LScrollView::OnScrollBarVisibilityChanged(bool)
{
}

} // namespace VX
