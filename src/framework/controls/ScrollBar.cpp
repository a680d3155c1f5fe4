/*
 * Turns a stored fraction between 0 and 1 into a thumb place along a channel, and turns button
 * repeats, keys, channel presses and thumb drags back into that fraction. Bind finds the child
 * controls and registers the handlers; ReadChannel and UpdateThumbSize then take the measurements
 * that placing and zone tests rely on. Outside requests, steps and pages go through
 * SetNormalizedValue, which parks them in mPendingValue while mDragging is set; the drag itself
 * writes to the base class directly. Paging under a held press runs from OnIdle for as long as
 * mPressedZone is not 0.
 */
#include "framework/controls/ScrollBar.h"

#include "framework/controlbase/LRootWindow.h"
#include "framework/controlbase/detail/ConditionChange.h"
#include "framework/controlbase/detail/LayoutMath.h"
#include "framework/controls/Button.h"
#include "framework/controls/detail/AxisRules.h"
#include "framework/controls/detail/HandlerChain.h"
#include "framework/controls/detail/KeyWords.h"
#include "framework/controls/detail/MissingParts.h"
#include "framework/core/DebugStream.h"
#include "framework/core/StringConversion.h"
#include "framework/render/ApplicationServices.h"

#include <algorithm>
#include <cmath>

namespace VX
{

using Platform::RoundToInteger;
using Platform::RoundToWhole;

namespace
{

double Now()
{
    return AppServices::GetSecondsSinceStart();
}

using detail::OnAxis;

// What a key does to the value: a line or a page back or on, or to an end.
enum class KeyMove
{
    LineBack,
    LineOn,
    PageBack,
    PageOn,
    Start,
    End
};

struct KeyRow
{
    std::uint32_t code;
    std::uint32_t maskBit;
    std::int32_t orientation; // 1 vertical, 0 horizontal, -1 both
    KeyMove move;
};

// The page keys are tied to a vertical bar, while Home and End work in both directions. All eight
// bits that SetKeyMask accepts are taken, so a ninth key needs that limit raised as well as a row
// here.
constexpr KeyRow kKeys[] = {
    {detail::kKeyUp, LScrollbar::KeyUp, 1, KeyMove::LineBack},
    {detail::kKeyDown, LScrollbar::KeyDown, 1, KeyMove::LineOn},
    {detail::kKeyLeft, LScrollbar::KeyLeft, 0, KeyMove::LineBack},
    {detail::kKeyRight, LScrollbar::KeyRight, 0, KeyMove::LineOn},
    {detail::kKeyPageUp, LScrollbar::KeyPageUp, 1, KeyMove::PageBack},
    {detail::kKeyPageDown, LScrollbar::KeyPageDown, 1, KeyMove::PageOn},
    {detail::kKeyHome, LScrollbar::KeyHome, -1, KeyMove::Start},
    {detail::kKeyEnd, LScrollbar::KeyEnd, -1, KeyMove::End},
};

} // namespace

LScrollbar::LScrollbar(const ConstRCPtr<LControl>& parent, const String& name) : LControl(parent, name)
{
    // The qualified call skips this class's override, which would convert and store the value
    // again before there is a thumb to place.
    LControl::SetValueRange(0.0, 100.0, 0);
}

LScrollbar::~LScrollbar() = default;

// ---- binding

template <class Sender>
void LScrollbar::Listen(const RCPtr<Sender>& sender, const wchar_t* name,
                        VXRESULT (LScrollbar::*member)(const RCPtr<LNotificationDistributor>&,
                                                       const RCPtr<LNotification>&))
{
    // A skin change keeps children by name, and with them their registrations.
    if (sender && !mBarHandler->HasHandler(sender.Get(), name))
        mBarHandler->AddNotificationHandler(member, 0, ConstRCPtr<LNotificationDistributor>(sender.Get()), name);
}

void LScrollbar::Bind()
{
    mChannel = FindChildControl(String(L"channel"));
    // The thumb is looked up through the channel, so a skin without a channel has no thumb either.
    mThumb = mChannel ? mChannel->FindChildControl(String(L"thumb")) : nullptr;
    // A child with the right name that is not an LButton fails the cast and counts as missing.
    mDec = RCPtr<LButton>(dynamic_cast<LButton*>(FindChildControl(String(L"dec")).Get()));
    mInc = RCPtr<LButton>(dynamic_cast<LButton*>(FindChildControl(String(L"inc")).Get()));
    if (mBarHandler)
    {
        Listen(mChannel, L"NID_LEFT_DRAG_CONDITION_CHANGE", &LScrollbar::OnChannelPress);
        Listen(mChannel, L"NID_HOVER_CONDITION_CHANGE", &LScrollbar::OnChannelHover);
        Listen(mThumb, L"NID_MOUSE_MOVE", &LScrollbar::OnThumbMove);
        Listen(mThumb, L"NID_LEFT_DRAG_CONDITION_CHANGE", &LScrollbar::OnThumbDrag);
        for (const RCPtr<LButton>& step : {mDec, mInc})
        {
            Listen(step, L"NID_BUTTON_AUTOREPEAT", &LScrollbar::OnStep);
            if (step)
            {
                // OnStep listens to the auto-repeat notification and not to a click, so the step
                // buttons depend on this switch.
                step->SetAutoRepeat(true);
                step->StopRepeating();
            }
        }
    }
    if (auto* thumb = dynamic_cast<LButton*>(mThumb.Get()))
        thumb->SetKeepPressedOutside(true);

    const std::string missing = detail::MissingParts({{mChannel.Get() != nullptr, "channel"},
                                                      {mThumb.Get() != nullptr, "thumb"},
                                                      {mDec.Get() != nullptr, "dec"},
                                                      {mInc.Get() != nullptr, "inc"}});
    if (!missing.empty() && !mReported)
    {
        mReported = true;
        WriteDebugLine("Scroll bar \"" + ToUtf8(mName) + "\" has no " + missing + "; those parts do nothing");
    }
}

// The order matters: Bind and SetKeyMask register nothing without the handler table, and
// OnBoundsChanged measures nothing until Bind has found the thumb.
VXRESULT LScrollbar::Initialize()
{
    const VXRESULT result = LControl::Initialize();
    if (VX_FAILED(result))
        return E_FAIL;
    mBarHandler = RCPtr<LNotificationHandler<LScrollbar>>(new LNotificationHandler<LScrollbar>(*this));
    Bind();
    OnBoundsChanged();
    // mKeyMask starts at 0, so this call both enables the eight keys and registers the key
    // handler.
    SetKeyMask(0xFF);
    return result;
}

VXRESULT LScrollbar::OnInitialized()
{
    // A bar never takes the keyboard focus, nor does any part of it.
    SetNotFocusable(true);
    for (LControl* part : {static_cast<LControl*>(mDec.Get()), static_cast<LControl*>(mInc.Get()), mChannel.Get(),
                           mThumb.Get()})
        if (part)
            part->SetNotFocusable(true);
    OnBoundsChanged();
    return LControl::OnInitialized();
}

VXRESULT LScrollbar::ApplyDescriptor(const ConstRCPtr<LControlDescriptor>& descriptor)
{
    if (!mInitialized)
        return LControl::ApplyDescriptor(descriptor);
    // Holds a reference for the length of the call, so the members used after the base call stay
    // valid even if code reached from it lets go of the bar. The handlers below do the same.
    const RCPtr<LControl> self(this);
    // Until the children are back the old ones may be gone or about to get the skin's layout.
    mThumb = nullptr;
    mChannel = nullptr;
    mDec = mInc = nullptr;
    const VXRESULT result = LControl::ApplyDescriptor(descriptor);
    Bind();
    OnBoundsChanged();
    return result;
}

VXRESULT LScrollbar::ReleaseInternalReferences()
{
    mThumb = nullptr;
    mChannel = nullptr;
    mDec = mInc = nullptr;
    mBarHandler = nullptr;
    return LControl::ReleaseInternalReferences();
}

VXRESULT LScrollbar::SetKeyMask(std::uint32_t mask)
{
    if (mask > 0xFF)
        return E_INVALIDARG;
    // Registration happens on the step from 0 to another mask. Going back to 0 leaves the handler
    // in place, where OnSiblingKey then matches no row, and the HasHandler test keeps a later mask
    // from registering it twice.
    if (mask != 0 && mKeyMask == 0 && mBarHandler && !mBarHandler->HasHandler(nullptr, L"NID_SIBLING_KEY"))
    {
        if (mParent)
            mBarHandler->AddNotificationHandler(&LScrollbar::OnSiblingKey, 0,
                                                ConstRCPtr<LNotificationDistributor>(mParent.Get()),
                                                L"NID_SIBLING_KEY");
        mBarHandler->AddNotificationHandlerAnySender(&LScrollbar::OnSiblingKey, 0, L"NID_SIBLING_KEY");
    }
    mKeyMask = mask;
    return S_OK;
}

// ---- geometry

std::int32_t LScrollbar::GetOrientation() const
{
    // The larger offset from dec to inc decides: dec at (0, 0) and inc at (0, 180) compares 0 <=
    // 180 and gives 1, inc at (180, 0) gives 0. A tie, such as two buttons at one place, counts as
    // vertical.
    if (mDec && mInc)
    {
        const PointT<double> dec = mDec->GetPosition();
        const PointT<double> inc = mInc->GetPosition();
        return inc.x - dec.x <= inc.y - dec.y ? 1 : 0;
    }
    return mSize.x > mSize.y ? 0 : 1;
}

double LScrollbar::GetMinimumThumbLength() const
{
    // Never shorter than the thumb is thick.
    if (mThumb)
    {
        // 1 - orientation picks the other axis, so a vertical bar reads the thumb's width. A thumb
        // without thickness yet falls through to mMinimumThumb.
        const double thickness = OnAxis(mThumb->GetSize(), 1 - GetOrientation());
        if (thickness > 0.0)
            return thickness;
    }
    return mMinimumThumb;
}

void LScrollbar::ReadChannel()
{
    if (!mChannel)
        return;
    const std::int32_t axis = GetOrientation();
    RectT<double> client;
    mChannel->GetClientRect(client);
    const RectT<double> look = mChannel->GetLookRect(-1);
    // Places are counted in the channel's client coordinates, the ones the thumb's position uses,
    // so the start is 0 and only the end depends on the layout.
    mChannelStart = 0.0;
    mChannelEnd = std::max(OnAxis(PointT<double>(client.width, client.height), axis), 0.0);
    mChannelOffset = OnAxis(mChannel->GetPosition(), axis) + OnAxis(PointT<double>(look.x, look.y), axis);
    // A bar without length or a channel without thickness may just not be laid out yet, so neither
    // is reported.
    if (mChannelEnd <= 0.0 && OnAxis(mSize, axis) > 0.0 && OnAxis(mChannel->GetSize(), 1 - axis) > 0.0 &&
        !mReportedChannel)
    {
        mReportedChannel = true;
        WriteDebugLine("Scroll bar \"" + ToUtf8(mName) + "\" has a channel without length; its thumb stays put");
    }
}

void LScrollbar::OnBoundsChanged()
{
    LControl::OnBoundsChanged();
    if (mThumb)
    {
        // The channel has to be read first, because the thumb's length is a share of it.
        ReadChannel();
        UpdateThumbSize();
    }
}

// SetVisibleFraction only stores its number; the thumb takes the new length when this runs.
void LScrollbar::UpdateThumbSize()
{
    const double wanted = GetChannelLength() * mPageFraction;
    // With a channel of 200 and a thumb 16 thick, a fraction of 0.1 gives 20, while 0.05 gives 10
    // and is raised to 16. A fraction that is not finite counts as 0 and so ends at the minimum.
    mThumbLength = RoundToWhole(std::max(GetMinimumThumbLength(), std::isfinite(wanted) ? wanted : 0.0));
    // Until the channel is laid out its length says nothing, and the rules of the wrong axis
    // could be written.
    if (mThumb && GetChannelLength() > 0.0)
        detail::SetAbsoluteLength(*mThumb, GetOrientation(), mThumbLength);
    UpdateThumb();
}

double LScrollbar::ThumbPlace() const
{
    // A thumb that fills the channel has nowhere to go.
    if (Travel() <= 0.0)
        return mChannelStart;
    // A channel of 200 with a thumb of 20 leaves 180 to travel, so the value 0.5 puts the thumb at
    // 90.
    return RoundToWhole(Travel() * mNormalizedValue + mChannelStart);
}

void LScrollbar::UpdateThumb()
{
    if (mDragging || !mThumb || !mThumb->GetLayout() || GetChannelLength() <= 0.0)
        return;
    const std::int32_t axis = GetOrientation();
    const double place = ThumbPlace();
    // Leaves the layout rules untouched when the thumb is already there.
    if (place == OnAxis(mThumb->GetPosition(), axis))
        return;
    AxisPosition position;
    AxisSize size;
    // The size rule is read only to be handed back unchanged, since SetPositionSpec takes both
    // rules for the axis.
    mThumb->GetLayout()->GetAxisLayout(axis, position, size);
    position.Relative = 0.0f;
    position.Absolute = place;
    mThumb->SetPositionSpec(axis, position, size);
}

// ---- value

double LScrollbar::SetNormalizedValue(double position)
{
    if (mDragging)
    {
        // The scroll view follows the drag; what it asks meanwhile waits for the drag's end.
        mPendingValue = position;
        // A later request replaces an earlier one, so only the last survives the drag; the caller
        // gets the value still in force.
        return mNormalizedValue;
    }
    return SetValueDirect(position);
}

double LScrollbar::SetValueDirect(double value)
{
    const RCPtr<LControl> self(this);
    // NaN is caught first because std::clamp would hand it through. Steps may overshoot, as
    // clamping happens here: 0.95 + 0.2 is stored as 1.
    const double stored = LControl::SetNormalizedValue(std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0));
    UpdateThumb();
    return stored;
}

VXRESULT LScrollbar::SetValueRange(double minimum, double maximum, std::int32_t scale)
{
    // Read before the range changes, since afterwards the same position would stand for another
    // value. With a linear mapping, position 0.5 in 0 to 100 is 50, which becomes position 0.25 in
    // 0 to 200.
    const double value = ValueFromPosition(mNormalizedValue);
    const VXRESULT result = LControl::SetValueRange(minimum, maximum, scale);
    SetNormalizedValue(PositionFromValue(value));
    return result;
}

// ---- channel paging

std::int32_t LScrollbar::ZoneAt(double along) const
{
    if (!mThumb)
        return 0;
    const double thumbStart = OnAxis(mThumb->GetPosition(), GetOrientation());
    // With a channel from 0 to 200 and a thumb of 20 at 90, 89 is zone 1, 90 up to but not
    // including 110 is the thumb and gives 0, and 110 to 200 is zone 2.
    if (along >= mChannelStart && along < thumbStart)
        return 1;
    if (along >= thumbStart + mThumbLength && along <= mChannelEnd)
        return 2;
    return 0;
}

bool LScrollbar::PointerInChannel(double& along) const
{
    const RCPtr<LRootWindow>& root = GetRootWindowRef();
    if (!root || !mChannel)
        return false;
    const Point pointer = root->GetCursorPosition();
    const RectT<double> channel = mChannel->GetRootRect();
    // The channel's corner is rounded to match the whole pixels of the pointer: a pointer at 130
    // over a channel at 99.6 gives 30. Taking off a look offset of 4 below makes it 26 in client
    // coordinates.
    const PointT<double> local(pointer.x - std::round(channel.x), pointer.y - std::round(channel.y));
    // The far edges are outside, and along is left unwritten on this path, so callers must test
    // the result first.
    if (local.x < 0.0 || local.y < 0.0 || local.x >= channel.width || local.y >= channel.height)
        return false;
    const RectT<double> look = mChannel->GetLookRect(-1);
    const std::int32_t axis = GetOrientation();
    along = OnAxis(local, axis) - OnAxis(PointT<double>(look.x, look.y), axis);
    return true;
}

void LScrollbar::PageStep(std::int32_t zone)
{
    if (zone == 1)
        SetNormalizedValue(mNormalizedValue - mPageStep);
    else if (zone == 2)
        SetNormalizedValue(mNormalizedValue + mPageStep);
}

void LScrollbar::UpdatePressLook()
{
    if (!mChannel || mChannel->GetLookCount() < 2)
        return;
    double along = 0.0;
    // PointerInChannel has to come before ZoneAt, because it fills in along.
    const bool inZone = mPressedZone != 0 && mThumb && PointerInChannel(along) && ZoneAt(along) == mPressedZone;
    if (!inZone)
    {
        // OnIdle comes through here repeatedly, so the look is reset only if look 1 is showing.
        if (mChannel->GetLookWeight(1) > 0.0f)
        {
            mChannel->SelectLook(0);
            mChannel->ClearLookRegions();
        }
        return;
    }
    const std::int32_t axis = GetOrientation();
    const double thumbStart = OnAxis(mThumb->GetPosition(), axis);
    const double from = mPressedZone == 1 ? mChannelStart : thumbStart + mThumbLength;
    const double to = mPressedZone == 1 ? thumbStart : mChannelEnd;
    const RectT<double> look = mChannel->GetLookRect(-1);
    const Point size = mChannel->GetSize().RoundToInt();
    // Zones are measured in client coordinates but the region is set on the whole channel, so the
    // look offset that PointerInChannel took off is added back.
    const std::int32_t start = RoundToInteger(from + OnAxis(PointT<double>(look.x, look.y), axis));
    const std::int32_t length = std::max(RoundToInteger(to - from), 0);
    const Rect zone = axis == 1 ? Rect(0, start, size.x, length) : Rect(start, 0, length, size.y);
    Array<Rect> rectangles;
    rectangles.Add(zone);
    mChannel->SetLookWeight(0, 1.0f, false);
    mChannel->SetLookWeight(1, 1.0f, false);
    mChannel->SetLookRegion(1, rectangles);
    mChannel->SetLookRegionRect(0, 1);
}

VXRESULT LScrollbar::OnChannelPress(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>& notification)
{
    const auto conditions = notification->GetPayloadAs<LConditionsParam>();
    if (!conditions || !mChannel)
        return 1;
    const RCPtr<LControl> self(this);
    const std::int32_t before = conditions->OldConditions;
    const std::int32_t after = conditions->NewConditions;
    // A press that is already being handled is not started again, which keeps RequestIdle and
    // ReleaseIdle in pairs.
    if (detail::Gained(before, after, ConditionLeftPressed) && mPressedZone == 0)
    {
        // The press point comes in the bar's coordinates.
        const std::int32_t axis = GetOrientation();
        const RectT<double> look = mChannel->GetLookRect(-1);
        // Goes from the bar to the channel and on to its client area: a press at 150 with the
        // channel at 16 and a look offset of 2 gives 132.
        const double along = OnAxis(conditions->Position, axis) - OnAxis(mChannel->GetPosition(), axis) -
                             OnAxis(PointT<double>(look.x, look.y), axis);
        const std::int32_t zone = ZoneAt(along);
        if (zone == 0)
            return 1;
        mPressedZone = zone;
        PageStep(zone);
        // Follows the page step because the thumb may have moved, which changes the marked area or
        // takes the pointer out of the zone.
        UpdatePressLook();
        mLastRepeatTick = Now();
        mRepeatRemaining = mPageRepeatDelay;
        RequestIdle();
    }
    else if (detail::Lost(before, after, ConditionCapture) && mPressedZone != 0)
    {
        // Losing the capture ends the press wherever the pointer is. The zone must be cleared, or
        // OnIdle would go on paging.
        mPressedZone = 0;
        mChannel->SelectLook(0);
        mChannel->ClearLookRegions();
        ReleaseIdle();
    }
    return 1;
}

VXRESULT LScrollbar::OnChannelHover(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>& notification)
{
    // Only the clock is restarted when the pointer comes back; mRepeatRemaining keeps what was
    // left of the wait.
    const auto conditions = notification->GetPayloadAs<LConditionsParam>();
    // Time spent off the channel does not count.
    if (conditions && detail::Gained(conditions->OldConditions, conditions->NewConditions, ConditionHighlight))
        mLastRepeatTick = Now();
    return 1;
}

void LScrollbar::OnIdle()
{
    if (mPressedZone == 0)
        return;
    const RCPtr<LControl> self(this);
    double along = 0.0;
    if (PointerInChannel(along) && ZoneAt(along) == mPressedZone)
    {
        const double now = Now();
        // With 0.4 to wait after the press, an idle call at 0.25 leaves 0.15 and one at 0.42
        // leaves -0.02, so a page is taken and the wait becomes mPageRepeatInterval. Lateness is
        // dropped, and one call takes at most one page.
        mRepeatRemaining -= now - mLastRepeatTick;
        mLastRepeatTick = now;
        if (mRepeatRemaining <= 0.0)
        {
            mRepeatRemaining = mPageRepeatInterval;
            PageStep(mPressedZone);
        }
    }
    // Once the thumb has reached the pointer, the zone no longer matches: paging pauses and the
    // pressed look goes.
    UpdatePressLook();
}

// ---- thumb drag and steps

VXRESULT LScrollbar::OnThumbDrag(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>& notification)
{
    const auto conditions = notification->GetPayloadAs<LConditionsParam>();
    if (!conditions || !mThumb)
        return 1;
    const RCPtr<LControl> self(this);
    if (detail::Gained(conditions->OldConditions, conditions->NewConditions, ConditionLeftDragging))
    {
        mDragging = true;
        // The press point comes in the channel's client coordinates.
        mGrabOffset = (conditions->Position - mThumb->GetPosition()).RoundToInt();
        mPendingValue = -1.0;
    }
    else if (detail::Lost(conditions->OldConditions, conditions->NewConditions, ConditionLeftDragging) && mDragging)
    {
        // Cleared before the pending value is applied, because UpdateThumb does nothing during a
        // drag.
        mDragging = false;
        const double pending = mPendingValue;
        mPendingValue = -1.0;
        // The range test filters out the -1 that means nothing was asked, and with it requests
        // outside 0 to 1.
        if (mApplyPending && pending >= 0.0 && pending <= 1.0)
            SetValueDirect(pending);
    }
    return 1;
}

VXRESULT LScrollbar::OnThumbMove(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>& notification)
{
    const auto point = notification->GetPayloadAs<LPointWithModifiersParam>();
    // A thumb that fills its channel leaves the value alone.
    if (!point || !mDragging || !mThumb || !mThumb->GetLayout() || Travel() <= 0.0)
        return 1;
    const RCPtr<LControl> self(this);
    const std::int32_t axis = GetOrientation();
    const double current = OnAxis(mThumb->GetPosition(), axis);
    // The move comes in the thumb's own coordinates.
    const double pointer = current + (axis == 1 ? point->Y : point->X);
    const double grab = axis == 1 ? mGrabOffset.y : mGrabOffset.x;
    // A thumb at 90 grabbed at 5, with the pointer now at 12 inside it, gives 102 - 5 = 97. The
    // Travel test above also ensures the lower bound lies below the upper one, as std::clamp
    // requires.
    const double place = std::clamp(pointer - grab, mChannelStart, mChannelEnd - mThumbLength);
    if (place == current)
        return 1;
    AxisPosition position;
    AxisSize size;
    mThumb->GetLayout()->GetAxisLayout(axis, position, size);
    position.Relative = 0.0f;
    position.Absolute = place;
    mThumb->SetPositionSpec(axis, position, size);
    // Calls the base class because this class's own method would park the value during a drag.
    // Place 97 with 180 to travel stores about 0.539.
    LControl::SetNormalizedValue(std::clamp((place - mChannelStart) / Travel(), 0.0, 1.0));
    return 1;
}

VXRESULT LScrollbar::OnStep(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>&)
{
    const RCPtr<LControl> self(this);
    const LNotificationDistributor* from = sender.Get();
    // The cast converts to the base class the sender is held as, so both sides compare the same
    // subobject's address.
    if (mDec && from == static_cast<LNotificationDistributor*>(mDec.Get()))
        SetNormalizedValue(mNormalizedValue - mLineStep);
    else if (mInc && from == static_cast<LNotificationDistributor*>(mInc.Get()))
        SetNormalizedValue(mNormalizedValue + mLineStep);
    return 1;
}

VXRESULT LScrollbar::OnSiblingKey(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>& notification)
{
    const auto param = notification->GetPayloadAs<LSiblingKeyParam>();
    if (!param || !IsEffectivelyVisible(true))
        return 0;
    const std::int32_t orientation = GetOrientation();
    for (const KeyRow& row : kKeys)
    {
        // Page Down on a horizontal bar finds its row, fails the direction test and ends with the
        // answer 0, leaving the value alone.
        if (param->Key.Code != row.code || !(mKeyMask & row.maskBit) ||
            (row.orientation >= 0 && row.orientation != orientation))
            continue;
        const RCPtr<LControl> self(this);
        switch (row.move)
        {
        case KeyMove::LineBack:
            SetNormalizedValue(mNormalizedValue - mLineStep);
            break;
        case KeyMove::LineOn:
            SetNormalizedValue(mNormalizedValue + mLineStep);
            break;
        case KeyMove::PageBack:
            SetNormalizedValue(mNormalizedValue - mPageStep);
            break;
        case KeyMove::PageOn:
            SetNormalizedValue(mNormalizedValue + mPageStep);
            break;
        case KeyMove::Start:
            SetNormalizedValue(0.0);
            break;
        case KeyMove::End:
            SetNormalizedValue(1.0);
            break;
        }
        param->Result = 0;
        return 1;
    }
    return 0;
}

// ---- notifications

VXRESULT LScrollbar::OnNotification(const RCPtr<LNotificationDistributor>& sender,
                                    const RCPtr<LNotification>& notification)
{
    // The bar's own handlers are asked first, and the base class sees the notification only if
    // they answer 0.
    const VXRESULT answer = detail::OfferToTable(mInitialized, mBarHandler, sender, notification);
    return answer != 0 ? answer : LControl::OnNotification(sender, notification);
}

VXRESULT LScrollbar::OnRegistrationReleased(const RCPtr<LNotificationDistributor>& sender, NotificationID identifier)
{
    // The table is null before Initialize and after ReleaseInternalReferences, and a registration
    // may be released at such a time.
    if (mBarHandler)
        mBarHandler->OnRegistrationReleased(sender.Get(), identifier);
    return LControl::OnRegistrationReleased(sender, identifier);
}

} // namespace VX
