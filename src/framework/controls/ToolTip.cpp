#include "framework/controls/ToolTip.h"

#include "framework/controlbase/LRootWindow.h"
#include "framework/controls/detail/WindowPlacement.h"
#include "framework/render/ApplicationServices.h"

namespace VX
{

namespace
{

std::uint32_t g_lastHide = 0;

std::uint32_t Now()
{
    return static_cast<std::uint32_t>(AppServices::GetTimeMs());
}

} // namespace

LToolTip::LToolTip(const ConstRCPtr<LControl>& parent, const String& name) : LControl(parent, name)
{
}

LToolTip::~LToolTip() = default;

std::uint32_t LToolTip::GetLastHideTime()
{
    return g_lastHide;
}

void LToolTip::SetLastHideTime(std::uint32_t ms)
{
    g_lastHide = ms;
}

RCPtr<LControl> LToolTip::ControlFromPoint(const Point&, bool, Point& outPoint, std::int32_t&)
{
    outPoint = Point();
    return nullptr;
}

VXRESULT LToolTip::ApplyCreateParams()
{
    SetNotFocusable(true);
    return S_OK;
}

VXRESULT LToolTip::OnInitialized()
{
    SetVisible(false);
    return S_OK;
}

VXRESULT LToolTip::Show()
{
    const RCPtr<LControl> self(this);
    if (const RCPtr<LRootWindow> root = GetRootWindowRef(); root && mLayout)
    {
        // A long text wraps within the window.
        const Rect window = root->GetWindowRect();
        SizeLimit minimum;
        SizeLimit maximum;
        mLayout->GetSizeLimits(0, minimum, maximum);
        maximum.Absolute = static_cast<double>(window.width - WidthMargin);
        SetSizeLimits(0, minimum, maximum);
    }
    const std::uint32_t now = Now();
    mStateTime = now;
    // One request while the tip is up, however often it is shown; Hide gives it back.
    if (mState == Hidden)
        RequestIdle();
    if (now - g_lastHide < QuickReshowMs)
    {
        mState = Shown;
        PlaceTip();
        SetVisible(true);
    }
    else
    {
        mState = Waiting;
    }
    return S_OK;
}

VXRESULT LToolTip::Hide()
{
    const RCPtr<LControl> self(this);
    if (mState != Hidden)
    {
        mState = Hidden;
        ReleaseIdle();
    }
    // Only a tip that was on the screen lets the next one come at once.
    if (mLayout && mLayout->IsVisible && mSize.x > 0.0 && mSize.y > 0.0)
        g_lastHide = Now();
    if (const RCPtr<LControl> parent = mParent)
        parent->RemoveChild(self);
    return S_OK;
}

void LToolTip::OnIdle()
{
    // Hide takes the tip out of its parent from inside the window's idle pass.
    const RCPtr<LControl> self(this);
    const std::uint32_t now = Now();
    if (mState == Waiting && now - mStateTime > ShowDelayMs)
    {
        mState = Shown;
        mStateTime = now;
        PlaceTip();
        SetVisible(true);
    }
    else if (mState == Shown && now - mStateTime > DisplayMs)
    {
        Hide();
    }
}

void LToolTip::PlaceTip()
{
    const RCPtr<LRootWindow> root = GetRootWindowRef();
    if (!root)
        return;
    const Point pointer = root->GetCursorPosition();
    const Point tip = mSize.RoundToInt();
    detail::PlaceInWindow(*this, PointT<double>(pointer.x, pointer.y + CursorDistance), PointT<double>(tip.x, tip.y));
}

} // namespace VX
