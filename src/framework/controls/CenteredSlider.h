#pragma once
// VX::LCenteredSlider, skin class "Framework.CenteredSlider": a slider whose children
// "lowRangeBounds" and "highRangeBounds" (each holding a "fill") are kept at the thumb's centre
// on the track's axis, so that the skin can draw a bar from the middle of the track to the
// thumb. The bounds let the pointer through to the track and the thumb. UI thread only.

#include "framework/controls/Slider.h"

namespace VX
{

class LCenteredSlider : public LSlider
{
public:
    LCenteredSlider(const ConstRCPtr<LControl>& parent, const String& name);
    ~LCenteredSlider() override;

    // Throws the runtime error "Thumb Child was not created." without a thumb. A diagonal
    // track leaves the bounds where they are.
    void SetBoundsPosFromThumbPos();

    // ---- LSlider
    double SetValueAndPlaceThumb(double value) override;

    // ---- LControl
    VXRESULT Initialize() override;
    VXRESULT ApplyDescriptor(const ConstRCPtr<LControlDescriptor>& descriptor) override;
    VXRESULT ReleaseInternalReferences() override;
    VXRESULT OnNotification(const RCPtr<LNotificationDistributor>& sender,
                            const RCPtr<LNotification>& notification) override;
    VXRESULT OnRegistrationReleased(const RCPtr<LNotificationDistributor>& sender,
                                    NotificationID identifier) override;

protected:
    // Finds the bounds, lets the pointer through them and follows the thumb's moves.
    void BindBounds();
    VXRESULT OnThumbMoved(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification);

    RCPtr<LNotificationHandler<LCenteredSlider>> mCenteredHandler;
    RCPtr<LControl> mLowRangeBounds;
    RCPtr<LControl> mHighRangeBounds;
};

} // namespace VX
