#pragma once
// VX::LKnob, skin class "Framework.Knob": a rotary knob drawn as a film strip, its leading looks
// being one frame each; the look after the gap (N + 1) is laid over every frame while it has
// the focus, the next (N + 2) while it is disabled. Turned by a linear drag (right or up
// raises; Ctrl for fine steps) or, when the skin gives an arc, by the angle of the pointer
// around the centre; and by the arrow keys and the wheel. A value set from outside during a
// drag waits for the release. UI thread only.

#include "framework/controlbase/LControl.h"

#include <cstdint>

namespace VX
{

class LKnob : public LControl
{
public:
    static constexpr double DefaultFineMultiplier = 0.25;

    LKnob(const ConstRCPtr<LControl>& parent, const String& name);
    ~LKnob() override;

    // The value under the pointer around the centre (knob coordinates).
    void SetValueFromAngle(std::int32_t x, std::int32_t y);

    bool IsRadial() const { return mRadial; }
    std::int32_t GetLinearFullRange() const { return mLinearFullRange; }
    double GetStartAngle() const { return mStartAngle; }
    double GetEndAngle() const { return mEndAngle; }
    double GetFineMultiplier() const { return mFineMultiplier; }
    std::uint32_t GetFrameCount() const { return mFrameCount; }
    const Point& GetCentre() const { return mCentre; }
    std::int32_t GetFocusOverlayLook() const { return mFocusOverlayLook; }
    std::int32_t GetDisabledOverlayLook() const { return mDisabledOverlayLook; }

    // ---- LControl
    double SetNormalizedValue(double position) override;
    void OnValueChanged() override;
    void OnBoundsChanged() override;
    void OnConditionsChanged(const ConstRCPtr<LConditionsParam>& conditions) override;
    void OnMouseDragged(const ConstRCPtr<LPointWithModifiersParam>& param) override;
    std::int32_t OnMouseWheel(const ConstRCPtr<LMouseWheelParam>& param) override;
    std::int32_t OnMouseWheelHorizontal(const ConstRCPtr<LMouseWheelParam>& param) override;
    std::int32_t OnKeyDown(const ConstRCPtr<LKeyParam>& key) override;
    VXRESULT Initialize() override;
    VXRESULT OnInitialized() override;

private:
    void ReadCreateParams();
    // The middle of the active look's client rectangle, truncated.
    void UpdateCentre();
    // The overlay look's picture over every frame, last to first; null clears them.
    void OverlayFrames(std::int32_t overlayLook, bool show);
    void DragLinear(const Point& p);

    bool mRadial = false;
    std::int32_t mLinearFullRange = 0;
    double mStartAngle = 0.0;
    double mEndAngle = 0.0;
    double mFineMultiplier = 0.0;
    std::uint32_t mFrameCount = 0;
    Point mPreviousPoint;
    Point mPointBefore;
    Point mCentre;
    double mPendingValue = -1.0;
    bool mApplyPendingAtRelease = true;
    bool mKeyHeld = false;
    std::int32_t mFocusOverlayLook = -1;
    std::int32_t mDisabledOverlayLook = -1;
};

} // namespace VX
