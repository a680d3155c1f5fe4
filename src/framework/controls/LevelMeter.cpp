/*
 * Shows a level by resizing one child, a peak by moving another and clipping by switching a third.
 * Initialize finds the children, OnInitialized fixes the direction and the marker's two end
 * positions, and later updates meet in SetLevelsWithClip. A value set through the control base
 * gets there by way of OnValueChanged, and mUpdating keeps that path from looping. Methods copy a
 * child's pointer before using it, so the child outlives a handler that releases the meter's
 * references.
 */
#include "framework/controls/LevelMeter.h"

#include "framework/controlbase/detail/LayoutMath.h"
#include "framework/controls/detail/AxisRules.h"
#include "framework/controls/detail/BarLength.h"
#include "framework/controls/detail/HandlerChain.h"
#include "framework/core/DebugStream.h"
#include "framework/core/StringConversion.h"

#include <algorithm>
#include <cmath>

namespace VX
{

using Platform::RoundToWhole;

namespace
{

double OnAxis(const PointT<double>& point, bool vertical)
{
    return vertical ? point.y : point.x;
}

// Within 0..1; NaN counts as 0.
double Normalised(double value)
{
    return std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0);
}

// Hidden and left out of the focus chain: a part the meter moves itself.
void MakePassive(LControl& part)
{
    part.SetVisible(false);
    part.SetNotFocusable(true);
}

} // namespace

LLevelMeter::LLevelMeter(const ConstRCPtr<LControl>& parent, const String& name) : LControl(parent, name)
{
}

LLevelMeter::~LLevelMeter() = default;

VXRESULT LLevelMeter::SetLevels(double level, double peak)
{
    // Passing the stored count means no new clip: the light is not lit, and without the latch it
    // goes out.
    return SetLevelsWithClip(level, peak, mClipCount);
}

VXRESULT LLevelMeter::SetLevelsWithClip(double level, double peak, std::int32_t clipCount)
{
    const RCPtr<LControl> self(this);
    if (const RCPtr<LControl> light = mClipLight)
    {
        // A difference in either direction lights the light. Without the latch, the next update
        // with an unchanged count turns it off again.
        if (clipCount != mClipCount)
            light->SetNormalizedValue(1.0);
        else if (!mClipLatch)
            light->SetNormalizedValue(0.0);
    }
    mClipCount = clipCount;
    // Storing the level can bring OnValueChanged, which would call back into this method with a
    // peak of 0; the flag makes it return at once.
    mUpdating = true;
    LControl::SetNormalizedValue(level);
    mUpdating = false;

    const bool vertical = mVertical != 0;
    const std::int32_t axis = vertical ? 1 : 0;
    // As stored: the control base keeps it within 0..1, NaN as 0.
    const double stored = mNormalizedValue;
    if (const RCPtr<LControl> overlay = mActiveOverlay)
    {
        // The child covers the lit part of a horizontal meter and the unlit part of a vertical
        // one. At 0.25, a meter 200 wide gets a length of 50 and one 200 high gets 150.
        const double length = vertical ? mSize.y * (1.0 - stored) : mSize.x * stored;
        detail::ShowBarLength(*overlay, axis, RoundToWhole(length));
    }
    if (const RCPtr<LControl> marker = mPeakMarker; marker && marker->GetLayout())
    {
        // The travel is negative when the high end has the smaller coordinate: from 190 to 10 a
        // peak of 0.5 gives -90. That is why the test below is for zero and not for a positive
        // number.
        const double travel = OnAxis(mPeakHighPosition, vertical) - OnAxis(mPeakLowPosition, vertical);
        const double place = RoundToWhole(travel * Normalised(peak));
        if (place != 0.0)
        {
            marker->SetVisible(true);
            detail::SetAbsoluteOffset(*marker, axis, place);
        }
        else
            marker->SetVisible(false);
    }
    return S_OK;
}

VXRESULT LLevelMeter::SetClipLatch(bool on)
{
    const RCPtr<LControl> light = mClipLight;
    if (!light)
        return E_FAIL;
    light->SetNormalizedValue(0.0);
    // The click handler is registered and removed only on a real change, so repeated calls do not
    // stack registrations. The light has already been turned off by then in either case.
    if (on == mClipLatch)
        return S_OK;
    mClipLatch = on;
    if (!mMeterHandler)
        return S_OK;
    if (on)
        mMeterHandler->AddNotificationHandler(&LLevelMeter::OnClipLightClick, 0, light, L"NID_LEFT_CLICK");
    else
        mMeterHandler->RemoveNotificationHandler(light, L"NID_LEFT_CLICK");
    return S_OK;
}

bool LLevelMeter::IsClipLit()
{
    return mClipLight && mClipLight->GetNormalizedValue() >= 0.5;
}

std::int32_t LLevelMeter::GetClipCount()
{
    return mClipCount;
}

void LLevelMeter::SetClipCount(std::int32_t count)
{
    // Stored without touching the light: the next SetLevelsWithClip compares with this number, so
    // a caller can set a new starting count without a false clip.
    mClipCount = count;
}

VXRESULT LLevelMeter::OnClipLightClick(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&)
{
    // A click on a dark light unlatches nothing and is not reported.
    if (!IsClipLit())
        return 1;
    const RCPtr<LControl> self(this);
    mClipLight->SetNormalizedValue(0.0);
    Notify(L"NID_CLIPLIGHT_UNLATCHED");
    return 1;
}

void LLevelMeter::OnValueChanged()
{
    // A value from outside carries no peak, so the marker is hidden.
    if (!mUpdating)
        SetLevelsWithClip(mNormalizedValue, 0.0, mClipCount);
}

VXRESULT LLevelMeter::Initialize()
{
    const VXRESULT result = LControl::Initialize();
    mMeterHandler = RCPtr<LNotificationHandler<LLevelMeter>>(new LNotificationHandler<LLevelMeter>(*this));
    mPeakMarker = FindChildControl(String(L"peakLo"));
    if (mPeakMarker)
        mPeakMarker->SetUseParentToolTip(true);
    mActiveOverlay = FindChildControl(String(L"activeOverlay"));
    if (mActiveOverlay)
        mActiveOverlay->SetUseParentToolTip(true);
    else
        WriteDebugLine("Level meter \"" + ToUtf8(mName) + "\" has no \"activeOverlay\": it shows no level");
    mClipLight = FindChildControl(String(L"clipButton"));
    return result;
}

VXRESULT LLevelMeter::OnInitialized()
{
    const RCPtr<LControl> self(this);
    // Fixed here from the size at this moment; a square meter counts as horizontal.
    mVertical = mSize.y > mSize.x ? 1 : 0;
    if (mPeakMarker)
    {
        MakePassive(*mPeakMarker);
        // Read before the first update moves the marker, as this is the zero point of its travel.
        // Without the other end there is no travel, so the marker is given up and stays hidden.
        mPeakLowPosition = mPeakMarker->GetPosition();
        if (const RCPtr<LControl>& high = FindChildControl(String(L"peakHi")))
        {
            MakePassive(*high);
            mPeakHighPosition = high->GetPosition();
        }
        else
            mPeakMarker = nullptr;
    }
    if (mActiveOverlay)
        MakePassive(*mActiveOverlay);
    if (mClipLight)
        mClipLight->SetNotFocusable(true);
    SetNotFocusable(true);
    // Brings the children in line with the starting value, now that direction and end positions
    // are known.
    OnValueChanged();
    return S_OK;
}

VXRESULT LLevelMeter::ReleaseInternalReferences()
{
    mMeterHandler = nullptr;
    mPeakMarker = nullptr;
    mActiveOverlay = nullptr;
    mClipLight = nullptr;
    return LControl::ReleaseInternalReferences();
}

VXRESULT LLevelMeter::OnNotification(const RCPtr<LNotificationDistributor>& sender,
                                     const RCPtr<LNotification>& notification)
{
    const VXRESULT answer = detail::OfferToTable(mInitialized, mMeterHandler, sender, notification);
    return answer != 0 ? answer : LControl::OnNotification(sender, notification);
}

VXRESULT LLevelMeter::OnRegistrationReleased(const RCPtr<LNotificationDistributor>& sender,
                                             NotificationID identifier)
{
    if (mMeterHandler)
        mMeterHandler->OnRegistrationReleased(sender.Get(), identifier);
    return LControl::OnRegistrationReleased(sender, identifier);
}

} // namespace VX
