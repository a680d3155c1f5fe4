#pragma once
// VX::LLevelMeter, skin class "Framework.LevelMeter": a signal level shown by resizing the child
// "activeOverlay" (the lit part of a horizontal meter, the unlit part of a vertical one), a peak
// marker moved between the children "peakLo" and "peakHi", and an optional clip light
// ("clipButton") lit by each new clip count, which may latch until clicked. Never takes the
// focus. UI thread only.

#include "framework/controlbase/LControl.h"

namespace VX
{

class LLevelMeter : public LControl
{
public:
    LLevelMeter(const ConstRCPtr<LControl>& parent, const String& name);
    ~LLevelMeter() override;

    // ---- added operations, in table order; levels are normalised (0 to 1)
    virtual VXRESULT SetLevels(double level, double peak);
    // A clip count other than the last one lights the clip light. Returns 0.
    virtual VXRESULT SetLevelsWithClip(double level, double peak, std::int32_t clipCount);
    // Turns the clip light off; latched, it then stays lit until clicked. E_FAIL without one.
    virtual VXRESULT SetClipLatch(bool on);
    virtual bool IsClipLit();
    virtual std::int32_t GetClipCount();
    virtual void SetClipCount(std::int32_t count);

    bool IsVertical() const { return mVertical != 0; }
    bool GetClipLatch() const { return mClipLatch; }
    const RCPtr<LControl>& GetActiveOverlay() const { return mActiveOverlay; }
    // Empty when the skin gives no "peakHi".
    const RCPtr<LControl>& GetPeakMarker() const { return mPeakMarker; }
    const RCPtr<LControl>& GetClipLight() const { return mClipLight; }

    // ---- LControl
    void OnValueChanged() override;
    VXRESULT Initialize() override;
    VXRESULT OnInitialized() override;
    VXRESULT ReleaseInternalReferences() override;
    VXRESULT OnNotification(const RCPtr<LNotificationDistributor>& sender,
                            const RCPtr<LNotification>& notification) override;
    VXRESULT OnRegistrationReleased(const RCPtr<LNotificationDistributor>& sender,
                                    NotificationID identifier) override;

protected:
    // "NID_LEFT_CLICK" of the latched clip light. Answers 1.
    VXRESULT OnClipLightClick(const RCPtr<LNotificationDistributor>& sender,
                              const RCPtr<LNotification>& notification);

    RCPtr<LNotificationHandler<LLevelMeter>> mMeterHandler;
    std::int32_t mClipCount = 0;
    bool mClipLatch = false;
    bool mUpdating = false;
    PointT<double> mPeakLowPosition;
    PointT<double> mPeakHighPosition;
    RCPtr<LControl> mPeakMarker;
    RCPtr<LControl> mActiveOverlay;
    RCPtr<LControl> mClipLight;
    std::int32_t mVertical = 0;
};

} // namespace VX
