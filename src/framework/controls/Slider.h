#pragma once
// VX::LSlider, skin class "Framework.Slider": a thumb moving along a straight track between the
// children "thumbStart" (value 0) and "thumbEnd" (value 1), horizontal, vertical or diagonal,
// either way round. The thumb is made from "thumbStart"'s descriptor. The value moves by
// dragging the thumb, by page steps of 0.1 toward a click or a held press on the track, and by
// one user unit per wheel notch or arrow key. A value set from outside during a drag waits for
// the release. UI thread only.

#include "framework/controlbase/LPanel.h"

#include <cstdint>

namespace VX
{

class LSlider : public LPanel
{
public:
    static constexpr double PageStep = 0.1;
    static constexpr double RepeatDelay = 0.3;
    static constexpr double RepeatInterval = 0.1;

    LSlider(const ConstRCPtr<LControl>& parent, const String& name);
    ~LSlider() override;

    // ---- added operations
    // The control-base value, then the thumb at its place; the value it keeps.
    virtual double SetValueAndPlaceThumb(double value);
    void SyncValueFromThumb();
    void PlaceThumb();
    // The point of the track nearest to (x, y) less the grab offset, inside the anchors' box.
    Point ProjectOnTrack(std::int32_t x, std::int32_t y) const;
    // The share of the way from "thumbStart" to "thumbEnd", not clamped; the current value
    // when the anchors coincide.
    double ValueFromPoint(double x, double y) const;
    // One page step toward the point (slider coordinates), never past the value under it.
    void StepTowardPoint(std::int32_t x, std::int32_t y);

    const RCPtr<LControl>& GetThumb() const { return mThumb; }
    bool IsDragging() const { return mDragging; }
    bool IsRepeating() const { return mRepeating; }
    double GetPendingValue() const { return mPendingValue; }
    // The end of a drag sends "NID_VALUE_CHANGE" once more.
    void SetNotifyOnRelease(bool notify) { mNotifyOnRelease = notify; }
    const Point& GetThumbHotSpot() const { return mHotSpot; }

    // ---- LControl
    double SetNormalizedValue(double position) override;
    void OnBoundsChanged() override;
    void OnConditionsChanged(const ConstRCPtr<LConditionsParam>& conditions) override;
    std::int32_t OnMouseWheel(const ConstRCPtr<LMouseWheelParam>& param) override;
    std::int32_t OnMouseWheelHorizontal(const ConstRCPtr<LMouseWheelParam>& param) override;
    void OnLeftClick(const ConstRCPtr<LMouseButtonParam>& param) override;
    std::int32_t HandleHotKey(const ConstRCPtr<LKeyParam>& key) override;
    void OnIdle() override;
    VXRESULT Initialize() override;
    // A skin change makes the thumb again from the new "thumbStart".
    VXRESULT ApplyDescriptor(const ConstRCPtr<LControlDescriptor>& descriptor) override;
    VXRESULT AddChild(const ConstRCPtr<LControl>& child, const ConstRCPtr<LControlDescriptor>& descriptor) override;
    VXRESULT OnInitialized() override;
    VXRESULT ReleaseInternalReferences() override;
    VXRESULT OnNotification(const RCPtr<LNotificationDistributor>& sender,
                            const RCPtr<LNotification>& notification) override;
    VXRESULT OnRegistrationReleased(const RCPtr<LNotificationDistributor>& sender,
                                    NotificationID identifier) override;

protected:
    VXRESULT OnThumbMouseMove(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification);
    VXRESULT OnThumbDragChange(const RCPtr<LNotificationDistributor>& sender,
                               const RCPtr<LNotification>& notification);
    VXRESULT OnThumbLeftClick(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification);

    // The thumb from "thumbStart"'s descriptor, in place of the one there was; none without it.
    void MakeThumb();
    // The layout of "thumbStart"'s descriptor placed by absolute amounts only; null without it.
    RCPtr<LLayoutDescriptor> MakeThumbLayout() const;
    // The thumb's X and Y placement at point (absolute amounts), X first.
    void MoveThumbTo(const Point& point);

    RCPtr<LNotificationHandler<LSlider>> mSliderHandler;
    RCPtr<LControl> mThumb;
    RCPtr<LControl> mThumbStart;
    RCPtr<LControl> mThumbEnd;
    bool mDragging = false;
    Point mGrabOffset;
    double mPageStep = PageStep;
    bool mRepeating = false;
    double mRepeatLastTick = 0.0;
    double mRepeatRemaining = 0.0;
    double mPendingValue = -1.0;
    bool mApplyPendingAtRelease = true;
    bool mNotifyOnRelease = false;
    bool mKeyHeld = false;
    Point mHotSpot;
    mutable bool mWarnedPointTrack = false;
};

} // namespace VX
