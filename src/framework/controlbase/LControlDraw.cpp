// Drawing and hit testing: Draw with its look passes, content, children runs and overlay, the
// unclipped pass collection, ControlFromPoint, the point and transparency tests, the drop
// target search, and the look drawing and look-region operations.
//
// Controls that do not clip to their parents are drawn after, and hit before, every clipped
// control: Draw hands them to the caller's list instead of drawing them, and the root window
// draws the list in a second pass ranked by effective Z order.

#include "framework/controlbase/LControl.h"

#include "framework/controlbase/LRootWindow.h"
#include "framework/controlbase/detail/ChildSnapshot.h"
#include "framework/controlbase/detail/ControlState.h"
#include "framework/controlbase/detail/LayoutMath.h"
#include "framework/render/RectRegion.h"
#include "framework/render/Renderer.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace VX
{

using detail::ClipsToParent;
using detail::IntersectRects;
using Platform::ClampToWholeRange;
using Platform::RoundToInteger;
using Platform::RoundToWhole;

namespace
{

RectT<double> RoundRect(const RectT<double>& r)
{
    return {RoundToWhole(r.x), RoundToWhole(r.y), RoundToWhole(r.width), RoundToWhole(r.height)};
}

bool HasArea(const RectT<double>& r)
{
    return r.width > Platform::kMaxEmptyExtent && r.height > Platform::kMaxEmptyExtent;
}

bool IsShown(const LControl& control)
{
    const RCPtr<LLayoutDescriptor>& layout = control.GetLayout();
    return (!layout || layout->IsVisible) && control.GetSize().x > 0.0 && control.GetSize().y > 0.0;
}

// 0 neither axis docked, 1 one, 2 both.
int DockedAxes(const LControl& control)
{
    const RCPtr<LLayoutDescriptor>& layout = control.GetLayout();
    if (!layout)
        return 0;
    return (layout->Position[0].IsDocked ? 1 : 0) + (layout->Position[1].IsDocked ? 1 : 0);
}

// A control reached twice in one paint (children are drawn once per weighted look) goes into
// the list once.
void AppendOnce(RCPtrArray<LControl>& list, LControl* control)
{
    for (std::uint32_t i = 0; i < list.GetCount(); ++i)
        if (list.GetAtConst(i).Get() == control)
            return;
    list.Add(RCPtr<LControl>(control));
}

// The unclipped descendants a skipped control hands to the unclipped pass. Below a control
// that is collected nothing more is taken: its own Draw collects its floating descendants, so
// taking them here as well would draw them twice.
void CollectForUnclippedPass(LControl& control, RCPtrArray<LControl>& list, bool includeSelf)
{
    if (!ClipsToParent(control))
    {
        if (!IsShown(control))
            return;
        if (includeSelf)
        {
            AppendOnce(list, &control);
            return;
        }
    }
    else
    {
        const RCPtr<LLayoutDescriptor>& layout = control.GetLayout();
        if (layout && !layout->IsVisible)
            return;
        if (includeSelf && control.GetUnclippedCount() <= 0)
            return;
    }
    LControl::ChildControlList& children = control.GetChildren();
    for (std::uint32_t i = 0; i < children.GetCount(); ++i)
    {
        CollectForUnclippedPass(*children.GetAt(i, LControl::ChildControlList::DrawOrder), list, true);
    }
}

// The whole subtree below control, parents before children.
void CollectSubtree(LControl& control, RCPtrArray<LControl>& out)
{
    LControl::ChildControlList& children = control.GetChildren();
    for (std::uint32_t i = 0; i < children.GetCount(); ++i)
    {
        const RCPtr<LControl>& child = children.GetAt(i);
        out.Add(child);
        CollectSubtree(*child, out);
    }
}

// Pushes a render state for the scope, its opacity multiplied by a factor. A full weight
// leaves the state as it is, so nothing is pushed for it.
class FadedState
{
public:
    FadedState(const ConstRCPtr<LRenderer>& context, float factor)
    {
        if (factor == 1.0f)
            return;
        m_clip.emplace(context, ClipSpec());
        context->GetRenderState().opacity *= factor;
    }

private:
    std::optional<CAutoClip> m_clip;
};

// DrawContent or DrawOverlay once per dirty rectangle, clipped to it.
void DrawPerDirtyRect(LControl& control, const ConstRCPtr<LRenderer>& context, const LRectRegion& dirty, bool overlay)
{
    const RectT<double> frame(0.0, 0.0, RoundToWhole(control.GetSize().x), RoundToWhole(control.GetSize().y));
    for (const detail::RegionNode* n = dirty.GetHead(); n; n = n->next)
    {
        const RenderState& state = context->GetRenderState();
        const RectT<double> moved(n->left - state.origin.x, n->top - state.origin.y,
                                 static_cast<double>(n->right) - n->left, static_cast<double>(n->bottom) - n->top);
        const RectT<double> cut = IntersectRects(moved, state.clip);
        if (!HasArea(cut))
            continue;
        CNarrowingClip clip(*context, frame, cut, nullptr);
        if (overlay)
            control.DrawOverlay(context);
        else
            control.DrawContent(context);
    }
}

} // namespace

VXRESULT LControl::Draw(const ConstRCPtr<LRenderer>& context, const LRectRegion& dirty, RCPtrArray<LControl>& unclipped,
                        bool unclippedPass)
{
    if (ClipsToParent(*this) == unclippedPass)
        return E_INVALIDARG;
    // What the control draws may take it out of the tree, and a child added to its parent
    // meanwhile destroys what the parent had queued for removal: held to the end of the call.
    const RCPtr<LControl> self(this);

    bool drawn = false;
    if (IsShown(*this))
    {
        const RectT<double> own(mPosition.x, mPosition.y, mSize.x, mSize.y);
        // The part of the control inside the clip; the origin still goes to the control's own
        // corner, so a control partly scrolled out keeps its content where it belongs.
        const RectT<double> visible = unclippedPass ? own : IntersectRects(own, context->GetRenderState().clip);
        if (HasArea(visible))
        {
            CAutoClip frame(context, RoundRect(own), visible, nullptr, true);
            context->GetRenderState().opacity *= mOpacity;
            const RectT<double> local(0.0, 0.0, mSize.x, mSize.y);
            if (dirty.IntersectsRect(local, context->GetRenderState().origin))
            {
                drawn = true;
                // Read afresh at every step: what was drawn since may have changed the looks. Only
                // the weighted ones are asked, the weight first.
                const auto drawsLook = [this](std::uint32_t i) {
                    return i < mLookWeights.GetCount() && mLookWeights.GetAtConst(i) > 0.0f && i < mLooks.GetCount() &&
                           mLooks.GetAtConst(i);
                };
                const std::uint32_t lookCount = mLooks.GetCount();
                // Every look's client part lies under every look's frame.
                for (std::uint32_t i = mWeightedFrom; i < std::min(lookCount, mWeightedTo); ++i)
                    if (drawsLook(i))
                    {
                        FadedState fade(context, mLookWeights.GetAtConst(i));
                        mLooks.GetAt(i)->DrawClientPart(*context, dirty);
                    }
                for (std::uint32_t i = mWeightedFrom; i < std::min(lookCount, mWeightedTo); ++i)
                    if (drawsLook(i))
                    {
                        FadedState fade(context, mLookWeights.GetAtConst(i));
                        mLooks.GetAt(i)->DrawNonClientParts(*context, dirty);
                    }

                if (!mNoContentPass)
                    DrawPerDirtyRect(*this, context, dirty, false);

                const PointT<double> textOffset = mTextScrolls ? mScrollOffset : PointT<double>();
                for (std::uint32_t i = mWeightedFrom; i < std::min(lookCount, mWeightedTo); ++i)
                    if (drawsLook(i))
                    {
                        FadedState fade(context, mLookWeights.GetAtConst(i));
                        mLooks.GetAt(i)->DrawLabelText(*context, dirty, textOffset);
                        if (mChildren.GetCount() > 0)
                            DrawChildren(context, dirty, static_cast<std::int32_t>(i), unclipped);
                    }

                if (!mNoOverlayPass)
                    DrawPerDirtyRect(*this, context, dirty, true);

                // The count covers the whole subtree, so a control without floating
                // descendants has no floating child to hand on.
                if (mUnclippedCount > 0)
                {
                    const RCPtr<LControl>* const stored = mChildren.GetStoredData();
                    const std::uint32_t* const order = mChildren.GetOrderIndices(ChildControlList::DrawOrder);
                    for (std::uint32_t i = 0; i < mChildren.GetCount(); ++i)
                    {
                        LControl* child = stored[order[i]].Get();
                        if (!ClipsToParent(*child) && IsShown(*child))
                            AppendOnce(unclipped, child);
                    }
                }
            }
        }
    }
    // Floating descendants of a control that was not drawn may still show outside it.
    if (!drawn && mUnclippedCount > 0)
        CollectForUnclippedPass(*this, unclipped, false);
    return S_OK;
}

VXRESULT LControl::DrawChildren(const ConstRCPtr<LRenderer>& context, const LRectRegion& dirty, std::int32_t lookIndex,
                                RCPtrArray<LControl>& unclipped)
{
    const bool hasLook = lookIndex >= 0 && static_cast<std::uint32_t>(lookIndex) < mLooks.GetCount() &&
                         mLooks.GetAtConst(static_cast<std::uint32_t>(lookIndex));
    const LLook* look = hasLook ? mLooks.GetAtConst(static_cast<std::uint32_t>(lookIndex)).Get() : nullptr;
    const RectT<double> client =
        look ? look->GetClientRect().ToDouble() : RectT<double>(0.0, 0.0, mSize.x, mSize.y);
    const PointT<double> origin = client.TopLeft() - mScrollOffset;

    // Runs 1 and 2 clip to the client area. The frame only places the origin: it reaches to
    // the client area's far edges so that it cuts nothing the client clip lets through.
    const RectT<double> clippedFrame(origin.x, origin.y, client.x + client.width - origin.x,
                                     client.y + client.height - origin.y);
    const RectT<double> clientClip = RoundRect(client);
    const bool clientShows =
        HasArea(clientClip) && HasArea(IntersectRects(clientClip, context->GetRenderState().clip));

    // The runs follow the draw order as it stood when the walk began; a child that left
    // meanwhile is not drawn (it counts in its run still), one that came is drawn next time.
    const detail::ChildWalk children(mChildren, ChildControlList::DrawOrder);
    const std::uint32_t count = children.GetCount();
    std::uint32_t cursor = 0;

    auto inRun = [&](std::uint32_t index, int docked) {
        const LControl* child = children.Get(index);
        return !child || (ClipsToParent(*child) && DockedAxes(*child) == docked);
    };
    for (int docked = 0; docked <= 1; ++docked)
    {
        if (cursor >= count || !inRun(cursor, docked))
            continue;
        if (clientShows)
        {
            CNarrowingClip clip(*context, clippedFrame, clientClip, look ? look->GetStencil() : ConstRCPtr<LStencil>());
            for (; cursor < count && inRun(cursor, docked); ++cursor)
                if (LControl* child = children.Get(cursor))
                    child->Draw(context, dirty, unclipped, false);
        }
        else
        {
            for (; cursor < count && inRun(cursor, docked); ++cursor)
            {
                LControl* child = children.Get(cursor);
                if (child && child->mUnclippedCount > 0)
                    CollectForUnclippedPass(*child, unclipped, false);
            }
        }
    }

    // Run 3: children docked on both axes may cover the frame, so only the origin moves.
    if (cursor < count && inRun(cursor, 2))
    {
        ClipSpec translated;
        translated.flavor = ClipSpec::PushTranslateFlavor;
        translated.translation = origin;
        CAutoClip clip(context, translated);
        for (; cursor < count && inRun(cursor, 2); ++cursor)
            if (LControl* child = children.Get(cursor))
                child->Draw(context, dirty, unclipped, false);
    }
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

RCPtr<LControl> LControl::ControlFromPoint(const Point& point, bool insideClip, Point& outPoint, std::int32_t& depth)
{
    outPoint = Point();
    mPressTarget = nullptr;
    const bool contains = ContainsPoint(point);
    if (!IsShown(*this) || (!contains && mUnclippedCount <= 0))
        return nullptr;
    const RCPtr<LControl> self(this);
    const std::int32_t effective = GetEffectiveZOrder();

    RCPtr<LControl> hit;
    Point hitPoint;
    std::int32_t hitDepth = depth;
    if (mChildren.GetCount() > 0)
    {
        // Topmost first in the draw order as it stood when the walk began, whatever a child
        // does to the list while it is asked.
        std::optional<detail::ChildSnapshot> children;
        for (std::uint32_t look = 0; look < mLooks.GetCount(); ++look)
        {
            if (!mLooks.GetAtConst(look) || !(GetLookWeight(look) > 0.0f))
                continue;
            if (!children)
                children.emplace(mChildren, ChildControlList::DrawOrder);
            const Rect client = GetLookRect(static_cast<std::int32_t>(look)).RoundToInt();
            const bool inClient = point.x >= client.x && point.x < client.Right() && point.y >= client.y &&
                                  point.y < client.Bottom();
            const PointT<double> inChildren(point.x - client.x + mScrollOffset.x, point.y - client.y + mScrollOffset.y);
            for (std::uint32_t i = children->GetCount(); i-- > 0;)
            {
                const RCPtr<LControl>& child = (*children)[i];
                if (!IsChild(child.Get()))
                    continue;
                const bool examine = (!hit && (effective > NoZOrder ||
                                               (contains && insideClip && (DockedAxes(*child) == 2 || inClient)))) ||
                                     !ClipsToParent(*child) || child->mUnclippedCount > 0;
                if (!examine)
                    continue;
                const Point childPoint = (inChildren - child->mPosition).RoundToInt();
                Point found;
                std::int32_t foundDepth = hitDepth;
                const RCPtr<LControl> result =
                    child->ControlFromPoint(childPoint, insideClip && contains, found, foundDepth);
                if (result && (!hit || foundDepth > hitDepth))
                {
                    hit = result;
                    hitPoint = found;
                    hitDepth = foundDepth;
                }
            }
        }
    }

    if (hit)
    {
        if (!mPressForwardPending)
        {
            outPoint = hitPoint;
            depth = hit->GetEffectiveZOrder();
            return hit;
        }
        // A drag-scrolling control takes the press itself and hands it on later.
        mPressTarget = hit;
        mPressTargetPoint = hitPoint;
        mPressTargetDepth = hitDepth;
    }

    bool outsideParentClient = false;
    if (mParent && DockedAxes(*this) != 2 && ClipsToParent(*this))
    {
        const PointT<double> inParent = GetPositionInParent();
        const Point p(point.x + RoundToInteger(inParent.x), point.y + RoundToInteger(inParent.y));
        const Rect client = mParent->GetLookRect(-1).RoundToInt();
        outsideParentClient = !(p.x >= client.x && p.x < client.Right() && p.y >= client.y && p.y < client.Bottom());
    }
    const bool ranked = (effective > NoZOrder && effective > depth) || (effective == NoZOrder && insideClip);
    if (ranked && contains && !outsideParentClient && !mHitTestExcluded && !IsTransparentAt(point))
    {
        outPoint = point;
        depth = effective;
        return self;
    }
    return nullptr;
}

bool LControl::ContainsPoint(const Point& point)
{
    // The point is taken from the drawn (rounded) corner, so the frame runs from 0 to the size.
    return point.x >= 0 && point.y >= 0 && point.x < ClampToWholeRange(mSize.x) &&
           point.y < ClampToWholeRange(mSize.y);
}

bool LControl::IsTransparentAt(const Point& point)
{
    for (std::uint32_t i = 0; i < mLooks.GetCount(); ++i)
        if (GetLookWeight(i) > 0.0f && (GetColorAtPoint(static_cast<std::int32_t>(i), point) >> 24) != 0)
            return false;
    return true;
}

std::uint32_t LControl::GetColorAtPoint(std::int32_t lookIndex, const Point& point)
{
    const RCPtr<LLook>& look = GetLook(lookIndex);
    if (!look)
        return 0x00FFFFFFu;
    return look->GetColorAtPoint(point);
}

RCPtr<LControl> LControl::FindDropTarget(const ConstRCPtr<LControl>& dragged, const Point& point)
{
    std::vector<RCPtr<LControl>> visited;
    RCPtr<LControl> candidate(this);
    while (candidate)
    {
        if (candidate->IsDropTarget(dragged))
            return candidate;
        if (ClipsToParent(*candidate))
        {
            candidate = candidate->mParent;
            continue;
        }
        // A floating control refused: ask for whatever lies under it at the point.
        if (std::find(visited.begin(), visited.end(), candidate) != visited.end())
            return nullptr;
        visited.push_back(candidate);
        const RCPtr<LRootWindow>& root = candidate->GetRootWindowRef();
        if (!root)
            return nullptr;
        const RCPtr<LRootWindow> window = root;
        RCPtrArray<LControl> marked;
        marked.Add(candidate);
        CollectSubtree(*candidate, marked);
        if (dragged)
            marked.Add(RCPtr<LControl>(dragged));
        std::vector<bool> before;
        for (std::uint32_t i = 0; i < marked.GetCount(); ++i)
        {
            before.push_back(marked.GetAtConst(i)->IsHitTestExcluded());
            marked.GetAt(i)->SetHitTestExcluded(true);
        }
        Point local;
        RCPtr<LControl> under = window->FindControlAt(point, local, false);
        for (std::uint32_t i = marked.GetCount(); i-- > 0;)
            marked.GetAt(i)->SetHitTestExcluded(before[i]);
        if (under && std::find(visited.begin(), visited.end(), under) != visited.end())
            return nullptr;
        candidate = under;
    }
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

std::int32_t LControl::CollectUnclipped(RCPtrArray<LControl>& list, bool stopAtHidden, bool includeSelf)
{
    std::int32_t count = 0;
    if (!ClipsToParent(*this))
    {
        if (stopAtHidden && !IsShown(*this))
            return 0;
        if (includeSelf)
        {
            list.Add(RCPtr<LControl>(this));
            ++count;
        }
    }
    else if (stopAtHidden && mLayout && !mLayout->IsVisible)
    {
        return 0;
    }
    for (std::uint32_t i = 0; i < mChildren.GetCount(); ++i)
    {
        const RCPtr<LControl> child = mChildren.GetAt(i, ChildControlList::DrawOrder);
        count += child->CollectUnclipped(list, stopAtHidden, true);
    }
    return count;
}

VXRESULT LControl::DrawLook(std::int32_t index, const ConstRCPtr<LRenderer>& context, const LRectRegion& dirty)
{
    const RCPtr<LLook> look = GetLook(index);
    if (!look)
        return E_FAIL;
    LRenderer& renderer = *context;
    look->DrawClientPart(renderer, dirty);
    look->DrawNonClientParts(renderer, dirty);
    look->DrawLabelText(renderer, dirty, mTextScrolls ? mScrollOffset : PointT<double>());
    return S_OK;
}

void LControl::ClearLookRegion(std::int32_t index)
{
    if (const RCPtr<LLook>& look = GetLook(index))
        look->GetLookRegion().Clear();
}

void LControl::ClearLookRegions()
{
    for (std::uint32_t i = mLooks.GetCount(); i-- > 0;)
        if (mLooks.GetAtConst(i))
            mLooks.GetAt(i)->GetLookRegion().Clear();
}

VXRESULT LControl::SetLookRegionRect(std::int32_t lookA, std::int32_t lookB)
{
    const auto exists = [this](std::int32_t index) {
        return index >= 0 && static_cast<std::uint32_t>(index) < mLooks.GetCount() &&
               mLooks.GetAtConst(static_cast<std::uint32_t>(index));
    };
    if (!exists(lookA) || !exists(lookB))
        return E_INVALIDARG;
    LLook& a = *mLooks.GetAt(static_cast<std::uint32_t>(lookA));
    LLook& b = *mLooks.GetAt(static_cast<std::uint32_t>(lookB));
    const Point size = mSize.RoundToInt();
    const LRectRegion cut = b.GetLookRegion();
    LRectRegion region;
    region.AddRect(0, 0, size.x, size.y);
    region.SubtractFrom(cut);
    region.Normalize();
    a.GetLookRegion() = std::move(region);
    InvalidateInParent(RectT<double>(0.0, 0.0, mSize.x, mSize.y), ClipsToParent(*this));
    return S_OK;
}

} // namespace VX
