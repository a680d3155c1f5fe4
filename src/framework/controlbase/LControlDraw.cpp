// Drawing and hit testing: Draw with its look passes, content, children runs and overlay, the
// unclipped pass collection, ControlFromPoint, the point and transparency tests, the drop
// target search, and the look drawing and look-region operations.
//
// Base bodies for now: nothing is drawn and nothing is hit.

#include "framework/controlbase/LControl.h"

#include "framework/render/RectRegion.h"
#include "framework/render/Renderer.h"

namespace VX
{

VXRESULT LControl::Draw(const ConstRCPtr<LRenderer>&, const LRectRegion&, RCPtrArray<LControl>&, bool unclippedPass)
{
    const bool clip = mLayout ? mLayout->ClipToParent : true;
    if (clip == unclippedPass)
        return E_INVALIDARG;
    return S_OK;
}

VXRESULT LControl::DrawChildren(const ConstRCPtr<LRenderer>&, const LRectRegion&, std::int32_t, RCPtrArray<LControl>&)
{
    return S_OK;
}

VXRESULT LControl::DrawContent(const ConstRCPtr<LRenderer>&)
{
    return S_OK;
}

VXRESULT LControl::DrawOverlay(const ConstRCPtr<LRenderer>&)
{
    return S_OK;
}

RCPtr<LControl> LControl::ControlFromPoint(const Point&, bool, Point& outPoint, std::int32_t&)
{
    outPoint = Point();
    return nullptr;
}

bool LControl::ContainsPoint(const Point& point)
{
    return point.x >= 0 && point.y >= 0 && point.x < mSize.x && point.y < mSize.y;
}

bool LControl::IsTransparentAt(const Point& point)
{
    for (std::uint32_t i = 0; i < mLooks.GetCount(); ++i)
        if (GetLookWeight(i) > 0.0f && (GetColorAtPoint(static_cast<std::int32_t>(i), point) >> 24) != 0)
            return false;
    return true;
}

std::uint32_t LControl::GetColorAtPoint(std::int32_t, const Point&)
{
    return 0x00FFFFFFu;
}

RCPtr<LControl> LControl::FindDropTarget(const ConstRCPtr<LControl>&, const Point&)
{
    return nullptr;
}

std::int32_t LControl::GetEffectiveZOrder() const
{
    std::int32_t order = NoZOrder;
    for (const LControl* c = this; c; c = c->mParent.Get())
        if (c->mLayout && !c->mLayout->ClipToParent && c->mLayout->Z_Order > order)
            order = c->mLayout->Z_Order;
    return order;
}

std::int32_t LControl::CollectUnclipped(RCPtrArray<LControl>&, bool, bool)
{
    return 0;
}

VXRESULT LControl::DrawLook(std::int32_t index, const ConstRCPtr<LRenderer>&, const LRectRegion&)
{
    if (!GetLook(index))
        return E_FAIL;
    return E_NOTIMPL;
}

void LControl::ClearLookRegion(std::int32_t)
{
}

void LControl::ClearLookRegions()
{
}

VXRESULT LControl::SetLookRegionRect(std::int32_t lookA, std::int32_t lookB)
{
    if (!GetLook(lookA) || !GetLook(lookB))
        return E_INVALIDARG;
    return E_NOTIMPL;
}

} // namespace VX
