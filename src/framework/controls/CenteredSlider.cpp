/*
 * Keeps two marker children on the centre of a slider's thumb. Setting a value, re-applying the
 * descriptor and a NID_MOUSE_MOVE from the thumb each let the base slider act first and then call
 * SetBoundsPosFromThumbPos, which reads the thumb's layout as it stands at that moment. Initialize
 * has to create the handler table before BindBounds, which registers in it.
 */
#include "framework/controls/CenteredSlider.h"

#include "framework/controls/detail/AxisRules.h"
#include "framework/controls/detail/HandlerChain.h"
#include "framework/core/Exception.h"

#include <stdexcept>

namespace VX
{

LCenteredSlider::LCenteredSlider(const ConstRCPtr<LControl>& parent, const String& name) : LSlider(parent, name)
{
}

LCenteredSlider::~LCenteredSlider() = default;

double LCenteredSlider::SetValueAndPlaceThumb(double value)
{
    const double result = LSlider::SetValueAndPlaceThumb(value);
    SetBoundsPosFromThumbPos();
    return result;
}

void LCenteredSlider::SetBoundsPosFromThumbPos()
{
    if (!mThumb)
        Throw<std::runtime_error>("Null Pointer : Thumb Child was not created.",
                                  "VX::LCenteredSlider::SetBoundsPosFromThumbPos", "Controls\\CenteredSlider", 67);
    if (!mThumbStart || !mThumbEnd || !mThumb->GetLayout())
        return;
    // Holds a reference until the method returns, so moving the children cannot destroy the slider
    // halfway.
    const RCPtr<LControl> self(this);
    // Rounded, as the slider tells the track's direction.
    const Point start = mThumbStart->GetPosition().RoundToInt();
    const Point end = mThumbEnd->GetPosition().RoundToInt();
    // Equal y marks a horizontal track (axis 0), equal x a vertical one (axis 1). A track from
    // (10, 20) to (210, 20) gives {true, false}, so only the horizontal offset is written. Ends
    // that coincide make both true.
    const bool axes[2] = {end.y == start.y, end.x == start.x};
    for (std::int32_t axis = 0; axis < 2; ++axis)
    {
        if (!axes[axis])
            continue;
        AxisPosition thumbPosition;
        AxisSize thumbSize;
        mThumb->GetLayout()->GetAxisLayout(axis, thumbPosition, thumbSize);
        // A thumb at 40 with size 12 has its centre at 46, and both bounds get that one offset.
        const double centre = thumbPosition.Absolute + thumbSize.Absolute / 2.0;
        for (const RCPtr<LControl>& bounds : {mLowRangeBounds, mHighRangeBounds})
            if (bounds)
                detail::SetAbsoluteOffset(*bounds, axis, centre);
    }
}

VXRESULT LCenteredSlider::Initialize()
{
    if (VX_FAILED(LSlider::Initialize()))
        return E_FAIL;
    mCenteredHandler =
        RCPtr<LNotificationHandler<LCenteredSlider>>(new LNotificationHandler<LCenteredSlider>(*this));
    BindBounds();
    // Without a thumb this throws out of Initialize instead of returning E_FAIL.
    SetBoundsPosFromThumbPos();
    return S_OK;
}

VXRESULT LCenteredSlider::ApplyDescriptor(const ConstRCPtr<LControlDescriptor>& descriptor)
{
    // Before Initialize has made the table there is no subscription to move to another thumb.
    if (!mInitialized || !mCenteredHandler)
        return LSlider::ApplyDescriptor(descriptor);
    const RCPtr<LControl> self(this);
    // Must come before the base call, while mThumb still names the thumb that was subscribed.
    // BindBounds then registers whichever thumb is there afterwards.
    if (mThumb)
        mCenteredHandler->RemoveNotificationHandler(mThumb, L"NID_MOUSE_MOVE");
    const VXRESULT result = LSlider::ApplyDescriptor(descriptor);
    BindBounds();
    // The test avoids the throw for a missing thumb, so the base class's result still reaches the
    // caller.
    if (mThumb)
        SetBoundsPosFromThumbPos();
    return result;
}

void LCenteredSlider::BindBounds()
{
    mLowRangeBounds = FindChildControl(String(L"lowRangeBounds"));
    mHighRangeBounds = FindChildControl(String(L"highRangeBounds"));
    for (const RCPtr<LControl>& bounds : {mLowRangeBounds, mHighRangeBounds})
    {
        // Either child may be absent; the other is still bound and placed.
        if (!bounds)
            continue;
        bounds->SetHitTestExcluded(true);
        // A bounds child without a fill draws nothing of its own; it is still placed.
        if (const RCPtr<LControl>& fill = bounds->FindChildControl(String(L"fill")))
            fill->SetHitTestExcluded(true);
    }
    if (mThumb)
        mCenteredHandler->AddNotificationHandler(&LCenteredSlider::OnThumbMoved, 0, mThumb, L"NID_MOUSE_MOVE");
}

VXRESULT LCenteredSlider::ReleaseInternalReferences()
{
    mCenteredHandler = nullptr;
    mLowRangeBounds = nullptr;
    mHighRangeBounds = nullptr;
    return LSlider::ReleaseInternalReferences();
}

VXRESULT LCenteredSlider::OnNotification(const RCPtr<LNotificationDistributor>& sender,
                                         const RCPtr<LNotification>& notification)
{
    // The bounds follow the thumb where the slider's own handler has just put it.
    const VXRESULT answer = LSlider::OnNotification(sender, notification);
    const VXRESULT own = detail::OfferToTable(mInitialized, mCenteredHandler, sender, notification);
    // A non-zero answer from this class's own table wins; otherwise the slider's answer stands.
    return own != 0 ? own : answer;
}

VXRESULT LCenteredSlider::OnRegistrationReleased(const RCPtr<LNotificationDistributor>& sender,
                                                 NotificationID identifier)
{
    if (mCenteredHandler)
        mCenteredHandler->OnRegistrationReleased(sender.Get(), identifier);
    return LSlider::OnRegistrationReleased(sender, identifier);
}

VXRESULT LCenteredSlider::OnThumbMoved(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&)
{
    SetBoundsPosFromThumbPos();
    return S_OK;
}

} // namespace VX
