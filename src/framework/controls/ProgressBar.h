#pragma once
// VX::LProgressBar, skin class "Framework.ProgressBar": a horizontal bar whose child
// "activeOverlay" is as wide as the share done, a percentage in "percentCompleteLabel", and an
// optional estimate of the time left in "timeRemainingLabel", from the average rate since the
// estimate began on the application clock. Value range 0 .. 100. Never takes the focus. UI
// thread only.

#include "framework/controlbase/LControl.h"

namespace VX
{

class LProgressBar : public LControl
{
public:
    // The texts the time left is built of, by their framework string-table IDs.
    enum TimeText : std::int32_t
    {
        HoursSingular,
        HoursPlural,
        MinutesSingular,
        MinutesPlural,
        SecondsSingular,
        SecondsPlural,
        Remaining,
        TimeTextCount
    };

    LProgressBar(const ConstRCPtr<LControl>& parent, const String& name);
    ~LProgressBar() override;

    // ---- added operations
    // Shows the time-remaining label with "1 Hour 2 Minutes 5 Seconds Remaining" and the like;
    // a negative time reads as 0.
    virtual void SetTimeRemaining(std::int32_t seconds);
    // Turned on, the estimate starts from now and the current value.
    virtual void SetEstimating(bool on);

    bool IsEstimating() const { return mEstimating; }
    const RCPtr<LControl>& GetActiveOverlay() const { return mActiveOverlay; }
    const RCPtr<LControl>& GetTimeRemainingLabel() const { return mTimeRemainingLabel; }
    const RCPtr<LControl>& GetPercentCompleteLabel() const { return mPercentCompleteLabel; }

    // ---- LControl
    void OnValueChanged() override;
    VXRESULT Initialize() override;
    VXRESULT OnInitialized() override;
    VXRESULT ReleaseInternalReferences() override;

protected:
    // The estimate in whole seconds, saturated to the int range; false when the rate since the
    // start is not above 0.
    bool EstimateSeconds(double now, double value, std::int32_t& seconds) const;

    RCPtr<LControl> mActiveOverlay;
    RCPtr<LControl> mTimeRemainingLabel;
    RCPtr<LControl> mPercentCompleteLabel;
    String mTexts[TimeTextCount];
    double mStartTime = 0.0;
    double mStartValue = 0.0;
    double mCheckpointTime = 0.0;
    double mCheckpointValue = 0.0;
    bool mEstimating = false;
};

} // namespace VX
