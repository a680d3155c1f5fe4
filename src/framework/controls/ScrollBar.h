#pragma once
// VX::LScrollbar, skin class "Framework.ScrollBar": the bar a scroll view drives. Its value
// (the control's normalised value, 0 at the start, 1 at the end) is the scroll position; line
// step, page step and the visible fraction are shares of its range. Built from the skin's
// children "dec" and "inc" (step buttons that repeat while held), "channel" (pages while pressed)
// and "thumb" inside the channel (sized from the visible fraction, placed from the value,
// dragged). A missing child only takes its part away; the bar never takes the focus.
// UI thread only.

#include "framework/controlbase/LControl.h"
#include "framework/controlbase/StandardControls.h"

namespace VX
{

class LButton;

class LScrollbar : public LControl, public IScrollBarControl
{
public:
    // Bits of the key mask.
    static constexpr std::uint32_t KeyUp = 0x01;
    static constexpr std::uint32_t KeyDown = 0x02;
    static constexpr std::uint32_t KeyLeft = 0x04;
    static constexpr std::uint32_t KeyRight = 0x08;
    static constexpr std::uint32_t KeyPageUp = 0x10;
    static constexpr std::uint32_t KeyPageDown = 0x20;
    static constexpr std::uint32_t KeyHome = 0x40;
    static constexpr std::uint32_t KeyEnd = 0x80;

    LScrollbar(const ConstRCPtr<LControl>& parent, const String& name);
    ~LScrollbar() override;

    // ---- IScrollBarControl
    double GetLineStep() const override { return mLineStep; }
    void SetLineStep(double step) override { mLineStep = step; }
    double GetPageStep() const override { return mPageStep; }
    void SetPageStep(double step) override { mPageStep = step; }
    double GetVisibleFraction() const override { return mPageFraction; }
    void SetVisibleFraction(double fraction) override { mPageFraction = fraction; }
    void UpdateThumbSize() override;

    // The thumb at the place of the value; left alone while it is dragged.
    void UpdateThumb();
    // E_INVALIDARG for a mask beyond a byte; the first mask that is not 0 starts listening.
    VXRESULT SetKeyMask(std::uint32_t mask);
    std::uint32_t GetKeyMask() const { return mKeyMask; }
    // Sets the value even while the thumb is dragged.
    double SetValueDirect(double value);
    // Whether a value asked for during a drag is applied when the drag ends (it is by default).
    void SetApplyPending(bool apply) { mApplyPending = apply; }

    // 1 vertical, 0 horizontal: from the step buttons when there are both, else the longer side.
    std::int32_t GetOrientation() const;
    double GetThumbLength() const { return mThumbLength; }
    double GetMinimumThumbLength() const;
    const RCPtr<LControl>& GetThumb() const { return mThumb; }
    double GetChannelLength() const { return mChannelEnd - mChannelStart; }
    bool IsDragging() const { return mDragging; }
    // 0 none, 1 before the thumb, 2 after it.
    std::int32_t GetPressedZone() const { return mPressedZone; }
    double GetPendingValue() const { return mPendingValue; }

    // ---- LControl
    double SetNormalizedValue(double position) override;
    // The value in range units is kept across the change.
    VXRESULT SetValueRange(double minimum, double maximum, std::int32_t scale) override;
    void OnBoundsChanged() override;
    void OnIdle() override;
    // A skin change: the children are looked up again and the thumb sized and placed anew.
    VXRESULT ApplyDescriptor(const ConstRCPtr<LControlDescriptor>& descriptor) override;
    VXRESULT Initialize() override;
    VXRESULT OnInitialized() override;
    VXRESULT ReleaseInternalReferences() override;
    VXRESULT OnNotification(const RCPtr<LNotificationDistributor>& sender,
                            const RCPtr<LNotification>& notification) override;
    VXRESULT OnRegistrationReleased(const RCPtr<LNotificationDistributor>& sender,
                                    NotificationID identifier) override;

protected:
    VXRESULT OnChannelPress(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification);
    VXRESULT OnChannelHover(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification);
    VXRESULT OnThumbMove(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification);
    VXRESULT OnThumbDrag(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification);
    VXRESULT OnStep(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification);
    VXRESULT OnSiblingKey(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification);

    RCPtr<LNotificationHandler<LScrollbar>> mBarHandler;
    RCPtr<LControl> mThumb;
    double mLineStep = 0.02;
    double mPageStep = 0.2;
    double mPageFraction = 0.1;
    double mMinimumThumb = 10.0;
    double mThumbLength = 0.0;
    double mChannelStart = 0.0;
    double mChannelEnd = 0.0;
    double mChannelOffset = 0.0;
    bool mDragging = false;
    Point mGrabOffset;
    std::int32_t mPressedZone = 0;
    double mPageRepeatInterval = 0.2;
    double mPageRepeatDelay = 0.4;
    double mLastRepeatTick = 0.0;
    double mRepeatRemaining = 0.0;
    double mPendingValue = -1.0;
    bool mApplyPending = true;
    std::uint32_t mKeyMask = 0;

private:
    // Finds the children, listens to them and reports once what the skin left out.
    void Bind();
    template <class Sender>
    void Listen(const RCPtr<Sender>& sender, const wchar_t* name,
                VXRESULT (LScrollbar::*member)(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&));
    void ReadChannel();
    // The thumb's place along the bar in the channel.
    double ThumbPlace() const;
    // Room the thumb moves in; 0 or less when it fills the channel.
    double Travel() const { return mChannelEnd - mChannelStart - mThumbLength; }
    // The zone of a point in the channel's client coordinates along the bar.
    std::int32_t ZoneAt(double along) const;
    // Where the pointer is in the channel's client area, along the bar; false when it is off
    // the channel.
    bool PointerInChannel(double& along) const;
    void PageStep(std::int32_t zone);
    // Look 1 between the thumb and the end of the pressed zone while the pointer is there.
    void UpdatePressLook();

    RCPtr<LControl> mChannel;
    RCPtr<LButton> mDec;
    RCPtr<LButton> mInc;
    bool mReported = false;
    bool mReportedChannel = false;
};

} // namespace VX
