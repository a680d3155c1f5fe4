/*
 * Moves a thumb along the straight line between two anchor children and keeps it in step with a
 * normalised value: PlaceThumb turns the value into a point, ValueFromPoint a point into a value.
 * MakeThumb creates the thumb from the start anchor's descriptor, so the anchors must be found
 * first, and again after a skin change. While mDragging is set the thumb leads and outside
 * requests wait in mPendingValue; otherwise SetValueAndPlaceThumb stores and places in one go.
 * Presses on the track step toward the pointer and repeat from OnIdle while held; wheel and arrow
 * keys go to shared helpers.
 */
#include "framework/controls/Slider.h"

#include "framework/controlbase/LRootWindow.h"
#include "framework/controls/Button.h"
#include "framework/controls/detail/AxisRules.h"
#include "framework/controls/detail/HandlerChain.h"
#include "framework/controls/detail/IdleHold.h"
#include "framework/controls/detail/ValueSteps.h"
#include "framework/core/DebugStream.h"
#include "framework/core/Holder.h"
#include "framework/core/StringConversion.h"
#include "framework/render/ApplicationServices.h"
#include "framework/skin/ControlFactory.h"

#include <algorithm>
#include <cmath>

namespace VX
{

using Platform::RoundToInteger;

namespace
{

double Distance(const Point& a, const Point& b)
{
    // Converting before the subtraction keeps coordinates that are far apart from overflowing the
    // integer type.
    return std::hypot(static_cast<double>(b.x) - a.x, static_cast<double>(b.y) - a.y);
}

} // namespace

LSlider::LSlider(const ConstRCPtr<LControl>& parent, const String& name) : LPanel(parent, name)
{
}

LSlider::~LSlider() = default;

// ---- value and thumb

double LSlider::SetNormalizedValue(double position)
{
    if (mDragging)
    {
        // Only the last request made during a drag is kept; OnThumbDragChange decides at the end
        // whether it is applied.
        mPendingValue = position;
        return GetNormalizedValue();
    }
    return SetValueAndPlaceThumb(position);
}

double LSlider::SetValueAndPlaceThumb(double value)
{
    const RCPtr<LControl> self(this);
    // The base call gets past the drag test in this class's override, which lets
    // SyncValueFromThumb store values in mid-drag. PlaceThumb then returns at once, so the dragged
    // thumb is not pulled about.
    LControl::SetNormalizedValue(value);
    PlaceThumb();
    return GetNormalizedValue();
}

void LSlider::SyncValueFromThumb()
{
    if (!mThumb)
        return;
    const Point thumb = mThumb->GetPosition().RoundToInt();
    SetValueAndPlaceThumb(ValueFromPoint(thumb.x, thumb.y));
}

void LSlider::PlaceThumb()
{
    if (mDragging || !mThumb || !mThumbStart || !mThumbEnd)
        return;
    const double v = GetNormalizedValue();
    const Point s = mThumbStart->GetPosition().RoundToInt();
    const Point e = mThumbEnd->GetPosition().RoundToInt();
    // Anchors at (10, 50) and (110, 50) with the value 0.25 give x = 10 + 25 = 35 and y = 50. An
    // end anchor left of or above the start works too, as the difference is then negative.
    const Point target(s.x + RoundToInteger((e.x - s.x) * v), s.y + RoundToInteger((e.y - s.y) * v));
    if (target == mThumb->GetPosition().RoundToInt())
        return;
    MoveThumbTo(target);
}

void LSlider::MoveThumbTo(const Point& point)
{
    // The local reference keeps one thumb for both axes, even if mThumb changes while the first is
    // written.
    const RCPtr<LControl> thumb = mThumb;
    if (!thumb || !thumb->GetLayout())
        return;
    const double at[2] = {static_cast<double>(point.x), static_cast<double>(point.y)};
    for (std::int32_t axis = 0; axis < 2; ++axis)
        detail::SetAbsoluteOffset(*thumb, axis, at[axis]);
}

double LSlider::ValueFromPoint(double x, double y) const
{
    if (!mThumbStart || !mThumbEnd)
        return GetNormalizedValue();
    const PointT<double>& s = mThumbStart->GetPosition();
    const PointT<double>& e = mThumbEnd->GetPosition();
    const double length = std::hypot(e.x - s.x, e.y - s.y);
    // This is plain distance from the start over track length: 25 of 100 gives 0.25. Distance has
    // no sign, so it is a true place on the track only for points on the line between the anchors,
    // which is what ProjectOnTrack supplies during a drag.
    const double value = std::hypot(x - s.x, y - s.y) / length;
    if (std::isfinite(value))
        return value;
    // Anchors at one point give no direction to measure along.
    if (!mWarnedPointTrack)
    {
        mWarnedPointTrack = true;
        WriteDebugLine("Slider \"" + ToUtf8(mName) + "\": thumbStart and thumbEnd at one point; the value stays");
    }
    return GetNormalizedValue();
}

Point LSlider::ProjectOnTrack(std::int32_t x, std::int32_t y) const
{
    if (!mThumb || !mThumbStart || !mThumbEnd)
        return Point(x, y);
    // Widened to 64 bits because a coordinate minus the grab offset could leave the 32-bit range.
    const std::int64_t px = std::int64_t(x) - mGrabOffset.x;
    const std::int64_t py = std::int64_t(y) - mGrabOffset.y;
    const Point s = mThumbStart->GetPosition().RoundToInt();
    const Point e = mThumbEnd->GetPosition().RoundToInt();
    std::int64_t rx = 0;
    std::int64_t ry = 0;
    // Chosen on the rounded anchors the slope is computed from, so it is never infinite.
    if (e.x == s.x)
    {
        // On a vertical track the thumb keeps its own x and only y follows the pointer; the
        // horizontal case below mirrors this.
        rx = static_cast<std::int64_t>(std::trunc(mThumb->GetPosition().x));
        ry = py;
    }
    else if (e.y == s.y)
    {
        rx = px;
        ry = static_cast<std::int64_t>(std::trunc(mThumb->GetPosition().y));
    }
    else
    {
        // Finds where the perpendicular through the pointer meets the track. From (0, 0) to (100,
        // 50) with the pointer at (50, 50): m = 0.5, n = -2, b1 = 0, b2 = 150, so rx = 150 / 2.5 =
        // 60 and ry = 30. m and n have opposite signs, so m - n is not 0.
        const float m = static_cast<float>(e.y - s.y) / static_cast<float>(e.x - s.x);
        const float n = -1.0f / m;
        const float b1 = static_cast<float>(s.y) - static_cast<float>(s.x) * m;
        const float b2 = static_cast<float>(py) - static_cast<float>(px) * n;
        rx = RoundToInteger((b2 - b1) / (m - n));
        ry = RoundToInteger(static_cast<float>(rx) * m + b1);
    }
    // Keeps the thumb between the anchors. The min and max are needed because either anchor may
    // have the larger coordinate.
    rx = std::clamp<std::int64_t>(rx, std::min(s.x, e.x), std::max(s.x, e.x));
    ry = std::clamp<std::int64_t>(ry, std::min(s.y, e.y), std::max(s.y, e.y));
    return Point(static_cast<std::int32_t>(rx), static_cast<std::int32_t>(ry));
}

void LSlider::StepTowardPoint(std::int32_t x, std::int32_t y)
{
    if (!mThumb || !mThumbStart)
        return;
    const RCPtr<LControl> self(this);
    // Taking off the hot spot aims that spot of the thumb at the pointer, not the thumb's corner.
    const Point p(x - mHotSpot.x, y - mHotSpot.y);
    const double under = ValueFromPoint(p.x, p.y);
    const Point s = mThumbStart->GetPosition().RoundToInt();
    const double toPointer = Distance(s, p);
    const double toThumb = Distance(s, mThumb->GetPosition().RoundToInt());
    const double v = GetNormalizedValue();
    // The value under the pointer limits the step. With a page step of 0.2 and 0.45 under the
    // pointer, 0.3 goes to 0.45 and not 0.5, while 0.9 goes to 0.7. Repeated calls therefore
    // settle at the pointer without swinging past it.
    SetValueAndPlaceThumb(toThumb > toPointer ? std::max(v - mPageStep, under) : std::min(v + mPageStep, under));
}

// ---- thumb drag

VXRESULT LSlider::OnThumbDragChange(const RCPtr<LNotificationDistributor>& sender,
                                    const RCPtr<LNotification>& notification)
{
    const RCPtr<LConditionsParam> conditions(notification ? notification->GetPayloadAs<LConditionsParam>() : nullptr);
    // The sender test drops notifications from a thumb that MakeThumb has since replaced.
    if (!conditions || !mThumb || sender.Get() != static_cast<LNotificationDistributor*>(mThumb.Get()))
        return S_OK;
    const RCPtr<LControl> self(this);
    const std::uint32_t oldWord = static_cast<std::uint32_t>(conditions->OldConditions);
    const std::uint32_t newWord = static_cast<std::uint32_t>(conditions->NewConditions);
    if (detail::Gained(oldWord, newWord, ConditionLeftDragging))
    {
        mDragging = true;
        // Where inside the thumb it was grabbed; ProjectOnTrack takes this off so the thumb does
        // not jump to the pointer.
        mGrabOffset = (conditions->Position - mThumb->GetPosition()).RoundToInt();
        mPendingValue = -1.0;
        Notify(L"NID_VALUE_CHANGE_CAPTURE", RCPtr<LHolder<bool>>(new LHolder<bool>(true)));
    }
    else if (detail::Lost(oldWord, newWord, ConditionLeftDragging))
    {
        // Has to be cleared first, or PlaceThumb would refuse to move the thumb to the pending
        // value.
        mDragging = false;
        if (mApplyPendingAtRelease && mPendingValue >= 0.0 && mPendingValue <= 1.0)
            SetValueAndPlaceThumb(mPendingValue);
        mPendingValue = -1.0;
        // Sent after the pending value is stored, so a listener that reads the slider now finds
        // the final value.
        Notify(L"NID_VALUE_CHANGE_CAPTURE", RCPtr<LHolder<bool>>(new LHolder<bool>(false)));
        if (mNotifyOnRelease)
        {
            const double v = GetNormalizedValue();
            Notify(L"NID_VALUE_CHANGE", LValueParam::Create(v, ValueFromPosition(v)));
        }
    }
    return S_OK;
}

VXRESULT LSlider::OnThumbMouseMove(const RCPtr<LNotificationDistributor>& sender,
                                   const RCPtr<LNotification>& notification)
{
    const RCPtr<LPointWithModifiersParam> param(
        notification ? notification->GetPayloadAs<LPointWithModifiersParam>() : nullptr);
    const RCPtr<LControl> thumb = mThumb;
    if (!param || !mDragging || !thumb || sender.Get() != static_cast<LNotificationDistributor*>(thumb.Get()))
        return S_OK;
    const RCPtr<LControl> self(this);
    // The move is relative to the thumb, so the thumb's place, corrected for the parent's scroll
    // offset and look offset, is added to it before projecting.
    PointT<double> origin = thumb->GetPosition();
    if (const RCPtr<LControl>& parent = thumb->GetParent())
    {
        const RectT<double> look = parent->GetLookRect(-1);
        origin = origin - parent->GetScrollOffset() + PointT<double>(look.x, look.y);
    }
    const Point at = origin.RoundToInt();
    const Point p = ProjectOnTrack(at.x + param->X, at.y + param->Y);
    if (p == thumb->GetPosition().RoundToInt())
        return S_OK;
    MoveThumbTo(p);
    // The thumb must be moved first, because the value is read back from its position.
    SyncValueFromThumb();
    return S_OK;
}

VXRESULT LSlider::OnThumbLeftClick(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&)
{
    return S_OK;
}

// ---- track, wheel and keys

void LSlider::OnLeftClick(const ConstRCPtr<LMouseButtonParam>& param)
{
    if (param)
        StepTowardPoint(param->X, param->Y);
}

void LSlider::OnConditionsChanged(const ConstRCPtr<LConditionsParam>& conditions)
{
    LPanel::OnConditionsChanged(conditions);
    const RCPtr<LControl> self(this);
    const std::uint32_t oldWord = static_cast<std::uint32_t>(conditions->OldConditions);
    const std::uint32_t newWord = static_cast<std::uint32_t>(conditions->NewConditions);
    // Only the start asks whether the slider is enabled. The release below does not, so a slider
    // disabled during a press still gives up its idle calls.
    if (detail::Gained(oldWord, newWord, ConditionLeftDragging) && IsEnabled(true))
    {
        detail::HoldIdle(*this, mRepeating, true);
        mRepeatLastTick = AppServices::GetSecondsSinceStart();
        mRepeatRemaining = RepeatDelay;
        return;
    }
    if (detail::Lost(oldWord, newWord, ConditionLeftDragging))
        detail::HoldIdle(*this, mRepeating, false);
    if (detail::Lost(oldWord, newWord, ConditionContainsFocus))
    {
        // A key held when the focus goes is released here, since its key-up may reach another
        // control.
        detail::ReleaseHeldKey(*this, mKeyHeld);
        SelectLook(IsEnabled(true) ? 0 : 2);
        return;
    }
    if (detail::Gained(oldWord, newWord, ConditionContainsFocus))
    {
        SelectLook(1);
        return;
    }
    // The exclusive or catches a change of the enabled state in either direction. Look 2 is for
    // disabled, 1 for focused and 0 for the rest.
    if ((oldWord ^ newWord) & ConditionEnabled)
        SelectLook((newWord & ConditionEnabled) ? (mContainsFocus ? 1 : 0) : 2, 1);
}

void LSlider::OnIdle()
{
    LPanel::OnIdle();
    // A held press pauses while the pointer is off the slider; the hold itself lasts until the
    // drag condition is lost.
    if (!(mHover || mHighlight) || !IsEnabled(true) || !mRepeating)
        return;
    const RCPtr<LControl> self(this);
    const double now = AppServices::GetSecondsSinceStart();
    mRepeatRemaining -= now - mRepeatLastTick;
    mRepeatLastTick = now;
    if (mRepeatRemaining > detail::kDueTolerance)
        return;
    // The wait starts afresh from the interval, so a late idle call makes one step and does not
    // catch up on missed ones.
    mRepeatRemaining = RepeatInterval;
    const RCPtr<LRootWindow> root = GetRootWindowRef();
    if (!root)
        return;
    const Point cursor = root->GetCursorPosition();
    const RectT<double> place = GetRootRect();
    // The cursor comes in root coordinates and StepTowardPoint expects the slider's own, hence the
    // subtraction.
    StepTowardPoint(cursor.x - RoundToInteger(place.x), cursor.y - RoundToInteger(place.y));
}

std::int32_t LSlider::OnMouseWheel(const ConstRCPtr<LMouseWheelParam>& param)
{
    return param ? detail::StepForWheel(*this, param->Direction) : 1;
}

std::int32_t LSlider::OnMouseWheelHorizontal(const ConstRCPtr<LMouseWheelParam>& param)
{
    return param ? detail::StepForWheel(*this, param->Direction) : 1;
}

std::int32_t LSlider::HandleHotKey(const ConstRCPtr<LKeyParam>& key)
{
    // An answer of 0 from the helper ends the matter here; with any other the key goes on to the
    // panel.
    if (detail::HandleArrowKey(*this, mKeyHeld, key) == 0)
        return 0;
    return LPanel::HandleHotKey(key);
}

// ---- creation

RCPtr<LLayoutDescriptor> LSlider::MakeThumbLayout() const
{
    const LControlDescriptor* start = mThumbStart ? mThumbStart->GetDescriptor().Get() : nullptr;
    if (!start || !start->GetLayout())
        return nullptr;
    // Works on a clone so that the anchor's own descriptor keeps its layout.
    RCPtr<LLayoutDescriptor> layout = start->GetLayout()->Clone();
    for (AxisPosition& position : layout->Position)
    {
        // The thumb is placed by absolute offsets in MoveThumbTo, so the anchor's docking, anchor
        // and relative share must not also act on its position. Its size rules are kept.
        position.IsDocked = false;
        position.Anchor = 0.0f;
        position.Relative = 0.0f;
    }
    return layout;
}

void LSlider::MakeThumb()
{
    if (const RCPtr<LControl> old = mThumb)
    {
        // The handlers go before the child does, so the table keeps no entries for a thumb that is
        // no longer used.
        for (const wchar_t* name : {L"NID_MOUSE_MOVE", L"NID_LEFT_DRAG_CONDITION_CHANGE", L"NID_LEFT_CLICK"})
            mSliderHandler->RemoveNotificationHandler(old, name);
        // A skin change may already have removed the old thumb from the children.
        if (IsChild(old.Get()))
            RemoveChild(old);
        mThumb = nullptr;
    }
    // The old thumb can no longer report the end of its drag, and with the flag left set the new
    // one would not be placed.
    mDragging = false;
    const RCPtr<LControlFactory> factory = LControlFactory::GetInstance();
    if (!mThumbStart || !factory)
        return;
    const RCPtr<LControlDescriptor> descriptor =
        factory->AddNamedDescriptor(String(L"thumb"), mThumbStart->GetDescriptor(), MakeThumbLayout());
    mThumb = factory->CreateControlFromDescriptor<LControl>(descriptor, this);
    if (!mThumb)
        return;
    mThumb->SetVisible(true);
    mSliderHandler->AddNotificationHandler(&LSlider::OnThumbMouseMove, 0, mThumb, L"NID_MOUSE_MOVE");
    mSliderHandler->AddNotificationHandler(&LSlider::OnThumbDragChange, 0, mThumb, L"NID_LEFT_DRAG_CONDITION_CHANGE");
    mSliderHandler->AddNotificationHandler(&LSlider::OnThumbLeftClick, 0, mThumb, L"NID_LEFT_CLICK");
    if (auto* button = dynamic_cast<LButton*>(mThumb.Get()))
        button->SetKeepPressedOutside(true);
}

VXRESULT LSlider::Initialize()
{
    if (VX_FAILED(LPanel::Initialize()))
        return E_FAIL;
    // MakeThumb uses this table without testing it, so it must exist first.
    mSliderHandler = RCPtr<LNotificationHandler<LSlider>>(new LNotificationHandler<LSlider>(*this));
    mThumbEnd = FindChildControl(String(L"thumbEnd"));
    mThumbStart = FindChildControl(String(L"thumbStart"));
    MakeThumb();
    OnBoundsChanged();
    SetValueRange(0.0, 127.0, 0);
    SetIntProperty(0);
    return S_OK;
}

VXRESULT LSlider::ApplyDescriptor(const ConstRCPtr<LControlDescriptor>& descriptor)
{
    if (!mInitialized || !mSliderHandler)
        return LPanel::ApplyDescriptor(descriptor);
    const RCPtr<LControl> self(this);
    // A new skin keeps only the children it names: the anchors, never the thumb made from one.
    const VXRESULT result = LPanel::ApplyDescriptor(descriptor);
    mThumbEnd = FindChildControl(String(L"thumbEnd"));
    mThumbStart = FindChildControl(String(L"thumbStart"));
    MakeThumb();
    // Run again because the new skin's anchors have to be hidden and the hot spot measured anew;
    // it ends by placing the new thumb.
    OnInitialized();
    return result;
}

VXRESULT LSlider::AddChild(const ConstRCPtr<LControl>& child, const ConstRCPtr<LControlDescriptor>& descriptor)
{
    // Only a child named thumb whose descriptor brings no layout needs one made; the rest take the
    // normal way.
    if (!child || !descriptor || child->GetName() != String(L"thumb") || descriptor->GetLayout())
        return LPanel::AddChild(child, descriptor);
    const RCPtr<LControl> held(child);
    RCPtr<LControlDescriptor> placed;
    if (const RCPtr<LLayoutDescriptor> layout = MakeThumbLayout())
    {
        // The layout goes on a copy, so the caller's descriptor stays as it was.
        placed = descriptor->Clone(String());
        placed->SetLayout(layout);
    }
    const VXRESULT result = LPanel::AddChild(child, placed ? ConstRCPtr<LControlDescriptor>(placed.Get()) : descriptor);
    held->SetVisible(true);
    return result;
}

VXRESULT LSlider::OnInitialized()
{
    LPanel::OnInitialized();
    if (mThumbEnd)
        mThumbEnd->SetVisible(false);
    if (mThumbStart)
    {
        mThumbStart->SetVisible(false);
        const PointT<double>& size = mThumbStart->GetSize();
        // The middle of the start anchor is the default: a size of 20 by 30 gives (10, 15).
        mHotSpot = PointT<double>(size.x / 2.0, size.y / 2.0).RoundToInt();
        const double extent[2] = {size.x, size.y};
        std::int32_t* hot[2] = {&mHotSpot.x, &mHotSpot.y};
        if (const RCPtr<LLayoutDescriptor>& layout = mThumbStart->GetLayout())
            for (std::int32_t axis = 0; axis < 2; ++axis)
            {
                AxisPosition position;
                AxisSize sizeRule;
                layout->GetAxisLayout(axis, position, sizeRule);
                // An anchor of 0.25 on a width of 20 moves the hot spot to 5. An anchor of 0
                // counts as not set and leaves the middle on that axis.
                if (position.Anchor != 0.0f)
                    *hot[axis] = RoundToInteger(position.Anchor * extent[axis]);
            }
    }
    OnBoundsChanged();
    return S_OK;
}

void LSlider::OnBoundsChanged()
{
    LPanel::OnBoundsChanged();
    // Without a thumb made by MakeThumb, a child of that name is used if there is one.
    if (!mThumb)
        mThumb = FindChildControl(String(L"thumb"));
    // The thumb's offsets are absolute, so when the anchors move with the bounds it has to be
    // placed again though the value is the same.
    if (mThumb)
        PlaceThumb();
}

VXRESULT LSlider::ReleaseInternalReferences()
{
    // Later calls must cope with these being null, which is why the placing and stepping methods
    // test them first.
    mSliderHandler = nullptr;
    mThumb = nullptr;
    mThumbStart = nullptr;
    mThumbEnd = nullptr;
    return LPanel::ReleaseInternalReferences();
}

VXRESULT LSlider::OnNotification(const RCPtr<LNotificationDistributor>& sender,
                                 const RCPtr<LNotification>& notification)
{
    const VXRESULT answer = detail::OfferToTable(mInitialized, mSliderHandler, sender, notification);
    return answer != 0 ? answer : LPanel::OnNotification(sender, notification);
}

VXRESULT LSlider::OnRegistrationReleased(const RCPtr<LNotificationDistributor>& sender, NotificationID identifier)
{
    // Lets the table drop its own entry before the panel handles the release.
    if (mSliderHandler)
        mSliderHandler->OnRegistrationReleased(sender.Get(), identifier);
    return LPanel::OnRegistrationReleased(sender, identifier);
}

} // namespace VX
