/*
 * Turns pointer drags, wheel steps and arrow keys into a value from 0 to 1 and shows the frame
 * that matches it. Initialize reads the skin's numbers and chooses between arc and linear turning;
 * OnInitialized then counts the frames and derives what depends on them, so it has to run second.
 * The pointer gestures store through LControl::SetNormalizedValue, past the override here, because
 * the override parks values that arrive during a left drag. The parked value and the last two
 * pointer points are what a drag carries from one event to the next.
 */
#include "framework/controls/Knob.h"

#include "framework/controlbase/WindowOSServices.h"
#include "framework/controls/detail/ValueSteps.h"
#include "framework/core/DebugStream.h"
#include "framework/core/Holder.h"
#include "framework/core/StringConversion.h"
#include "framework/render/VisualPart.h"
#include "framework/skin/StringTable.h"
#include "platform/VirtualKeys.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace VX
{

using Platform::RoundToInteger;

namespace
{

constexpr double kDegreesPerRadian = 57.29577951308232;

// Into [0, 360).
double NormalizeAngle(double degrees)
{
    // fmod keeps the sign of its input, so -90 stays -90 here and becomes 270 below. A tiny
    // negative angle plus 360 can round to exactly 360, which the last line turns into 0.
    double angle = std::fmod(degrees, 360.0);
    if (angle < 0.0)
        angle += 360.0;
    return angle >= 360.0 ? 0.0 : angle;
}

// Blanks, an optional sign, then a digit: what the number readers take as a number.
bool StartsWithNumber(const String& text)
{
    const wchar_t* p = text.GetText();
    while (*p == L' ' || *p == L'\t')
        ++p;
    if (*p == L'+' || *p == L'-')
        ++p;
    return *p >= L'0' && *p <= L'9';
}

} // namespace

LKnob::LKnob(const ConstRCPtr<LControl>& parent, const String& name) : LControl(parent, name)
{
}

LKnob::~LKnob() = default;

// ---- creation

void LKnob::ReadCreateParams()
{
    const LStringTable* params = mDescriptor ? mDescriptor->GetCreateParams().Get() : nullptr;
    if (!params)
        return;
    const auto complain = [this](const char* id, const String& text, const char* why) {
        WriteDebugLine("Knob \"" + ToUtf8(mName) + "\": " + id + " \"" + ToUtf8(text) + "\" " + why);
    };
    String text;
    if (params->GetString(String(L"LINEAR_GESTURE_FULL_RANGE"), text))
    {
        // Zero leaves the range to OnInitialized, which derives it from the frames. One or a
        // negative number leaves the knob without a linear drag, since DragLinear needs more than
        // 1.
        mLinearFullRange = text.ToInt();
        if (!StartsWithNumber(text))
            complain("LINEAR_GESTURE_FULL_RANGE", text, "is not a number; the default is kept");
        else if (mLinearFullRange != 0 && mLinearFullRange < 2)
            complain("LINEAR_GESTURE_FULL_RANGE", text, "gives no linear gesture");
    }
    // "nan" and "inf" read as numbers; such a text keeps the default.
    const auto readNumber = [&](const wchar_t* id, const char* name, double& out) {
        if (!params->GetString(String(id), text))
            return;
        const double value = text.ToDouble();
        if (std::isfinite(value))
            out = value;
        else
            complain(name, text, "is not a finite number; the default is kept");
    };
    readNumber(L"RADIAL_GESTURE_START_ANGLE", "RADIAL_GESTURE_START_ANGLE", mStartAngle);
    readNumber(L"RADIAL_GESTURE_END_ANGLE", "RADIAL_GESTURE_END_ANGLE", mEndAngle);
    readNumber(L"FINE_ADJUST_MULTIPLIER", "FINE_ADJUST_MULTIPLIER", mFineMultiplier);
}

VXRESULT LKnob::Initialize()
{
    const VXRESULT result = LControl::Initialize();
    ReadCreateParams();
    // Decided before the angles are wrapped: an arc from 0 to 360 wraps to 0 and 0 and would
    // otherwise pass for no arc. SetValueFromAngle reads equal angles as a full circle.
    mRadial = mStartAngle != 0.0 || mEndAngle != 0.0;
    mStartAngle = NormalizeAngle(mStartAngle);
    mEndAngle = NormalizeAngle(mEndAngle);
    // DragLinear divides by the multiplier, so zero, which is also what stays when the skin gives
    // none, must be replaced.
    if (mFineMultiplier == 0.0)
        mFineMultiplier = DefaultFineMultiplier;
    SetValueRange(0.0, 127.0, 0);
    return result;
}

VXRESULT LKnob::OnInitialized()
{
    LControl::OnInitialized();
    const std::uint32_t looks = mLooks.GetCount();
    // The first empty look ends the frames. With looks 0 to 30 filled and 31 empty the count is
    // 31, the focus overlay is look 32 and the disabled overlay is look 33.
    mFrameCount = 0;
    while (mFrameCount < looks && mLooks.GetAtConst(mFrameCount))
        ++mFrameCount;
    const auto exists = [&](std::uint32_t index) { return index < looks && mLooks.GetAtConst(index); };
    if (exists(mFrameCount + 1))
    {
        mFocusOverlayLook = static_cast<std::int32_t>(mFrameCount + 1);
        if (mHasFocus)
            OverlayFrames(mFocusOverlayLook, true);
    }
    if (exists(mFrameCount + 2))
    {
        mDisabledOverlayLook = static_cast<std::int32_t>(mFrameCount + 2);
        if (!IsEnabled(true))
            OverlayFrames(mDisabledOverlayLook, true);
    }
    // Without frames there is no step size to derive a range from.
    if (!mRadial && mLinearFullRange == 0)
    {
        // A whole number of pixels for each frame: 64 frames give 64 * 2 = 128 pixels, 31 frames
        // give 31 * 4 = 124.
        if (mFrameCount > 0)
            mLinearFullRange = static_cast<std::int32_t>(mFrameCount) * RoundToInteger(128.0 / mFrameCount);
        else
            WriteDebugLine("Knob \"" + ToUtf8(mName) + "\": no frames and no LINEAR_GESTURE_FULL_RANGE: no linear gesture");
    }
    UpdateCentre();
    return S_OK;
}

void LKnob::OnBoundsChanged()
{
    LControl::OnBoundsChanged();
    // A knob laid out against its window gets its size after it was made.
    if (mInitialized)
        UpdateCentre();
}

void LKnob::UpdateCentre()
{
    const RectT<double> look = GetLookRect(-1);
    mCentre = Point(static_cast<std::int32_t>(std::trunc(look.x + look.width / 2.0)),
                    static_cast<std::int32_t>(std::trunc(look.y + look.height / 2.0)));
}

// ---- value and looks

double LKnob::SetNormalizedValue(double position)
{
    // During a drag the pointer keeps control: a value from outside waits in mPendingValue, a
    // later one replacing it, and the caller gets back the value still in force.
    if (mDragging[0])
    {
        mPendingValue = position;
        return GetNormalizedValue();
    }
    return LControl::SetNormalizedValue(position);
}

void LKnob::OnValueChanged()
{
    if (mFrameCount == 0)
        return;
    // The first frame stands for 0 and the last for 1: with 31 frames, 0.5 selects frame 15.
    SelectLook(RoundToInteger((mFrameCount - 1) * GetNormalizedValue()), 1);
}

void LKnob::OverlayFrames(std::int32_t overlayLook, bool show)
{
    ConstRCPtr<LBitmap> bitmap;
    if (show)
        if (const RCPtr<LLook>& look = GetLook(overlayLook); look && look->GetClientPart())
            bitmap = look->GetClientPart()->GetContentRef();
    for (std::uint32_t i = mFrameCount; i-- > 0;)
        SetLookOverlay(static_cast<std::int32_t>(i), bitmap);
}

void LKnob::OnConditionsChanged(const ConstRCPtr<LConditionsParam>& conditions)
{
    LControl::OnConditionsChanged(conditions);
    const RCPtr<LControl> self(this);
    const std::uint32_t oldWord = static_cast<std::uint32_t>(conditions->OldConditions);
    const std::uint32_t newWord = static_cast<std::uint32_t>(conditions->NewConditions);
    if (detail::Gained(oldWord, newWord, ConditionLeftDragging))
    {
        // Taking off the knob's own position gives knob coordinates, which the centre and the drag
        // use. Both points start equal, so the first move is judged by its own direction alone.
        mPreviousPoint = mPointBefore = (conditions->Position - mPosition).RoundToInt();
        if (mRadial)
            SetValueFromAngle(mPreviousPoint.x, mPreviousPoint.y);
        mPendingValue = -1.0;
        Notify(L"NID_VALUE_CHANGE_CAPTURE", RCPtr<LHolder<bool>>(new LHolder<bool>(true)));
    }
    else if (detail::Lost(oldWord, newWord, ConditionLeftDragging))
    {
        // -1 means that nothing waits. The value goes to the base directly, so the override cannot
        // park it again.
        if (mApplyPendingAtRelease && mPendingValue >= 0.0 && mPendingValue <= 1.0)
            LControl::SetNormalizedValue(mPendingValue);
        mPendingValue = -1.0;
        Notify(L"NID_VALUE_CHANGE_CAPTURE", RCPtr<LHolder<bool>>(new LHolder<bool>(false)));
    }
    if ((oldWord ^ newWord) & ConditionHasFocus)
    {
        if (detail::Lost(oldWord, newWord, ConditionHasFocus))
            detail::ReleaseHeldKey(*this, mKeyHeld);
        if (mFocusOverlayLook > 0)
            OverlayFrames(mFocusOverlayLook, (newWord & ConditionHasFocus) != 0);
    }
    if (((oldWord ^ newWord) & ConditionEnabled) && mDisabledOverlayLook > 0)
        OverlayFrames(mDisabledOverlayLook, (newWord & ConditionEnabled) == 0);
}

// ---- gestures

void LKnob::SetValueFromAngle(std::int32_t x, std::int32_t y)
{
    const double dx = static_cast<double>(x) - mCentre.x;
    const double dy = static_cast<double>(y) - mCentre.y;
    if (dx == 0.0 && dy == 0.0)
        return;
    // atan2 counts from the right; the added quarter turn puts zero at the top, and as y grows
    // downwards the angle runs clockwise. A pointer straight to the right reads 90.
    double a = NormalizeAngle((std::atan2(dy, dx) + std::numbers::pi / 2.0) * kDegreesPerRadian);
    const double s = mStartAngle;
    double e = mEndAngle;
    // Start, end and pointer are unrolled so that they compare as plain numbers. For an arc from
    // 225 to 135 the end becomes 495; a pointer at the top reads 0, becomes 360 and gives (360 -
    // 225) / 270 = 0.5.
    if (e <= s)
        e += 360.0;
    if (a <= s)
        a += 360.0;
    double v = 0.0;
    // In the gap outside the arc the nearer end wins. With 225 to 135 the gap runs from 495 to 585
    // and its middle is 540, so a pointer at 160 (520) gives 1 and one at 200 (560) gives 0.
    if (a >= s && a <= e)
        v = (a - s) / (e - s);
    else
        v = a <= e + (s + 360.0 - e) / 2.0 ? 1.0 : 0.0;
    LControl::SetNormalizedValue(v);
}

void LKnob::OnMouseDragged(const ConstRCPtr<LPointWithModifiersParam>& param)
{
    if (!param || !mDragging[0])
        return;
    const Point p(param->X, param->Y);
    if (mRadial)
    {
        SetValueFromAngle(p.x, p.y);
        return;
    }
    DragLinear(p);
}

void LKnob::DragLinear(const Point& p)
{
    const RCPtr<LControl> self(this);
    // A range of one pixel or less has no steps to move through.
    if (mLinearFullRange > 1)
    {
        const bool fine = RootWindowApplication::Get().IsKeyDown(Platform::VirtualKey::Control);
        double c = static_cast<double>(p.x) - mPreviousPoint.x;
        double d = static_cast<double>(p.y) - mPreviousPoint.y;
        // Rightward minus downward travel over the last two moves. When x and y move with the same
        // sign they would work against each other, so the part that opposes this trend is dropped:
        // after a mostly rightward trend, a step of 2 right and 3 down counts as 2 up in value.
        const double e = (static_cast<double>(p.x) - mPointBefore.x) - (static_cast<double>(p.y) - mPointBefore.y);
        // A diagonal step does not cancel itself.
        if (c > 0 && d > 0)
        {
            if (e > 0 && c < d)
                d = 0;
            else if (e < 0 && c > d)
                c = 0;
        }
        else if (c < 0 && d < 0)
        {
            if (e > 0 && c < d)
                c = 0;
            else if (e < 0 && c > d)
                d = 0;
        }
        const double range = mLinearFullRange;
        double m = (c - d) / (range - 1.0);
        if (fine)
            m *= mFineMultiplier;
        const double t = std::clamp(GetNormalizedValue() + m, 0.0, 1.0);
        // The value snaps to a grid as fine as one pixel's effect. A range of 128 gives 127 steps,
        // and with a multiplier of 0.25 the fine grid has 128 / 0.25 - 1 = 511. A negative
        // multiplier makes the fine step count negative, and the value then stays put.
        const double steps = fine ? range / mFineMultiplier - 1.0 : range - 1.0;
        if (std::isfinite(t) && std::isfinite(steps) && steps > 0.0)
            LControl::SetNormalizedValue(std::round(t * steps) / steps);
    }
    mPointBefore = mPreviousPoint;
    mPreviousPoint = p;
}

std::int32_t LKnob::OnMouseWheel(const ConstRCPtr<LMouseWheelParam>& param)
{
    return param ? detail::StepForWheel(*this, param->Direction) : 1;
}

std::int32_t LKnob::OnMouseWheelHorizontal(const ConstRCPtr<LMouseWheelParam>& param)
{
    return param ? detail::StepForWheel(*this, param->Direction) : 1;
}

std::int32_t LKnob::OnKeyDown(const ConstRCPtr<LKeyParam>& key)
{
    return detail::HandleArrowKey(*this, mKeyHeld, key);
}

} // namespace VX
