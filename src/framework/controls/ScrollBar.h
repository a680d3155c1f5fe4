#pragma once
// VX::LScrollbar, skin class "Framework.ScrollBar": the bar a scroll view drives. Its value
// (the control's normalised value, 0 at the start, 1 at the end) is the scroll position; line
// step, page step and the visible fraction are shares of its range. The thumb ("thumb" inside
// the child "channel") is sized from the visible fraction and placed from the value.
//
// First form: the values the scroll view reads and writes, and the thumb's size and place; the
// step buttons, the channel paging, the thumb drag and the keys come with the standard controls.

#include "framework/controlbase/LControl.h"
#include "framework/controlbase/StandardControls.h"

namespace VX
{

class LScrollbar : public LControl, public IScrollBarControl
{
public:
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

    // The thumb at the place of the value.
    void UpdateThumb();
    // 1 vertical, 0 horizontal: the longer side of the bar.
    std::int32_t GetOrientation() const { return mSize.x > mSize.y ? 0 : 1; }
    double GetThumbLength() const { return mThumbLength; }
    const RCPtr<LControl>& GetThumb() const { return mThumb; }

    // ---- LControl
    double SetNormalizedValue(double position) override;
    // The value in range units is kept across the change.
    VXRESULT SetValueRange(double minimum, double maximum, std::int32_t scale) override;
    void OnBoundsChanged() override;
    // A skin change: the thumb is looked up again and sized and placed in the new channel.
    VXRESULT ApplyDescriptor(const ConstRCPtr<LControlDescriptor>& descriptor) override;
    VXRESULT Initialize() override;
    VXRESULT ReleaseInternalReferences() override;

private:
    // Finds the thumb in the channel, then sizes and places it.
    void BindThumb();
    void ReadChannel();

    RCPtr<LControl> mThumb;
    double mLineStep = 0.02;
    double mPageStep = 0.2;
    double mPageFraction = 0.1;
    double mMinimumThumb = 10.0;
    double mThumbLength = 0.0;
    double mChannelStart = 0.0;
    double mChannelEnd = 0.0;
};

} // namespace VX
