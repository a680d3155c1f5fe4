#pragma once
// The splitters, skin classes "Framework.SplitterH" and "Framework.SplitterV": a bar the user
// drags to resize the sibling it follows (its anchor, the control its position rule names on
// the drag axis), kept within the preferred and maximum sizes of the anchor and of the later
// siblings tied to the bar. VX::LSplitterH is a horizontal bar dragged along Y, VX::LSplitterV
// a vertical one dragged along X. UI thread only.

#include "framework/controlbase/LControl.h"

#include <vector>

namespace VX
{

class LSplitterBase : public LControl
{
public:
    // orientation 0: a horizontal bar, dragged along Y; 1: a vertical bar, dragged along X.
    LSplitterBase(const ConstRCPtr<LControl>& parent, const String& name, std::int32_t orientation);
    ~LSplitterBase() override;

    std::int32_t GetOrientation() const { return mOrientation; }
    // 0 X, 1 Y.
    std::int32_t GetDragAxis() const { return mOrientation == 0 ? 1 : 0; }
    // The sibling the position rule names on the drag axis; null when it names none.
    RCPtr<LControl> FindAnchor() const;
    // The allowed positions of the bar on the drag axis in its parent, with the sizes as they
    // are now; never start past end.
    void ComputeRange(double& start, double& end) const;

    // ---- LControl
    void BeginDrag() override;
    // The pointer is held where the bar stays inside its range.
    void DragTo(const ConstRCPtr<LPointWithModifiersParam>& param) override;
    void OnDragMoved(const ConstRCPtr<LPointWithModifiersParam>& param) override;
    void EndDrag() override;
    // On the drag axis, the range the pointer may move in since the drag began (start and
    // length); the other axis is left as given.
    void GetDragRange(RectT<double>& range) override;
    void OnConditionsChanged(const ConstRCPtr<LConditionsParam>& conditions) override;
    VXRESULT Initialize() override;
    VXRESULT ReleaseInternalReferences() override;
    // A resize that leaves the bar outside its range moves it back by resizing the anchor.
    std::int32_t HandleResize(const Point& size) override;

protected:
    // The siblings after the bar in layout order whose size or place follows it on the axis.
    void CollectTied(std::vector<RCPtr<LControl>>& tied) const;

    std::int32_t mOrientation;
    double mRangeStart = 0.0;
    double mRangeEnd = CoordinateLimit;
    AxisPosition mSavedPosition; // the rule that names the anchor, kept during a drag
    RCPtr<LControl> mAnchor;
    double mAnchorStartSize = 0.0;
};

class LSplitterH : public LSplitterBase
{
public:
    LSplitterH(const ConstRCPtr<LControl>& parent, const String& name) : LSplitterBase(parent, name, 0) {}
};

class LSplitterV : public LSplitterBase
{
public:
    LSplitterV(const ConstRCPtr<LControl>& parent, const String& name) : LSplitterBase(parent, name, 1) {}
};

} // namespace VX
