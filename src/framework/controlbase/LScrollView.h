#pragma once
// VX::LScrollView, a control with a scrollable client area: it keeps the size of its content
// (set by its owner or measured from its children), shows its skin's scroll bars "hBar" and
// "vBar" (and the "corner" between them) only while the content does not fit, keeps the bars
// and its scroll offset in step both ways, and scrolls by bar and wheel. Base of panels,
// dialogs and list boxes. UI thread only.

#include "framework/controlbase/LControl.h"

namespace VX
{

class IScrollBarControl;

class LScrollView : public LControl
{
public:
    // Auto-extent mode bits.
    static constexpr std::int32_t AutoExtentX = 1;
    static constexpr std::int32_t AutoExtentY = 2;

    LScrollView(const ConstRCPtr<LControl>& parent, const String& name);
    ~LScrollView() override;

    // ---- added operations, in table order
    virtual VXRESULT UpdateClientArea();
    virtual void OnClientRectChanged();
    virtual void OnScrollBarVisibilityChanged(bool vertical);

    // 0 changed, 1 when both axes are within 2.220446049250313e-15 of the stored extent.
    VXRESULT SetClientExtent(double x, double y);
    const PointT<double>& GetClientExtent() const { return mClientExtent; }
    VXRESULT SetScrollBarModes(std::int32_t autoExtentMode, std::int32_t marginX, std::int32_t marginY);
    std::int32_t GetAutoExtentMode() const { return mAutoExtentMode; }
    // Mode 0: 1; 1-3: SetClientExtent's answer; another mode: 0.
    VXRESULT UpdateAutoClientExtent();
    // Right and bottom of the children that are not docked on that axis.
    Point GetChildExtent() const;
    PointT<double> GetBarExtents() const;
    // 1 at once while a pass runs.
    VXRESULT UpdateBarsAndExtent();
    void UpdateScrollBars();
    void ShowBar(bool vertical, bool show);
    // The bar of that axis counts in units of unitSize pixels (list boxes: their rows); a unit
    // size below 1 counts in pixels.
    void SetUnitMode(std::int32_t axis, bool unitMode, std::int32_t unitSize);
    bool IsBarShown(bool vertical) const;
    // Scrolls the least that shows the descendant whole in the client area, or its top-left part
    // when it is larger; an axis without a content extent does not move.
    void ScrollToShow(const LControl& descendant);
    // Every scroll view holding the control, the nearest first, scrolls to show it.
    static void ShowInScrollViews(const LControl& control);
    const RCPtr<LControl>& GetBar(bool vertical) const { return vertical ? mVerticalBar : mHorizontalBar; }
    const RCPtr<LControl>& GetCorner() const { return mCorner; }
    const PointT<double>& GetBarThickness() const { return mBarThickness; }

    // ---- LControl
    void OnBoundsChanging() override;
    void OnBoundsChanged() override;
    void UpdateWindowRect(const PointT<double>& oldOffset, const PointT<double>& newOffset) override;
    std::int32_t InvalidateChildArea(const ConstRCPtr<LControl>& child) override;
    void GetMaxSize(PointT<double>& size) override;
    PointT<double> SetScrollOffset(const PointT<double>& offset) override;
    void GetScrollLimits(RectT<double>& limits) override;
    void GetClientRect(RectT<double>& rect) override;
    void OnChildRemoved(const ConstRCPtr<LControl>& child, std::uint32_t index) override;
    VXRESULT ApplyDescriptor(const ConstRCPtr<LControlDescriptor>& descriptor) override;
    std::int32_t OnMouseWheel(const ConstRCPtr<LMouseWheelParam>& param) override;
    std::int32_t OnMouseWheelHorizontal(const ConstRCPtr<LMouseWheelParam>& param) override;
    VXRESULT Initialize() override;
    VXRESULT ApplyCreateParams() override;
    void GetVisibleClientRect(RectT<double>& rect) override;
    VXRESULT ReleaseInternalReferences() override;
    VXRESULT OnNotification(const RCPtr<LNotificationDistributor>& sender,
                            const RCPtr<LNotification>& notification) override;
    VXRESULT OnRegistrationReleased(const RCPtr<LNotificationDistributor>& sender,
                                    NotificationID identifier) override;

protected:
    // "NID_VALUE_CHANGE" of a bar: its value becomes the offset of its axis. Answers 1.
    VXRESULT OnBarValueChange(const RCPtr<LNotificationDistributor>& sender,
                              const RCPtr<LNotification>& notification);
    // Finds the corner and the bars among the children by name and listens to the bars.
    void BindBars();
    // True when the view's own table has an entry for the notification (from this sender or
    // any sender).
    bool OwnsNotification(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification) const;
    bool InUnitMode(std::int32_t axis) const { return mUnitMode[axis] != 0 && mUnitSize[axis] >= 1; }

    RCPtr<LNotificationHandler<LScrollView>> mScrollHandler;
    bool mUpdating = false;
    bool mScrolling = false;
    bool mResizing = false;
    RCPtr<LControl> mHorizontalBar;
    RCPtr<LControl> mVerticalBar;
    RCPtr<LControl> mCorner;
    PointT<double> mClientExtent;
    PointT<double> mBarThickness; // x: width of the vertical bar, y: height of the horizontal one
    std::int32_t mUnitMode[2] = {0, 0};
    std::int32_t mUnitSize[2] = {0, 0};
    std::int32_t mAutoExtentMode = 0;
    std::int32_t mMargin[2] = {0, 0};
};

} // namespace VX
