// State setters: enabled, visible, text, font, normalised value, scroll offset, look regions
// and parts, the position, size and size-limit rules, the bounds, and the root window of a
// top-level control. Each returns early when nothing changes, keeps focus consistent,
// re-lays out, redraws and announces what changed.
//
// Moving focus, laying out and notifying all call out of the control, so every setter that
// does holds the control for its whole run and walks its children through a snapshot.

#include "framework/controlbase/LControl.h"

#include "framework/controlbase/LRootWindow.h"
#include "framework/controlbase/detail/ChildSnapshot.h"
#include "framework/controlbase/detail/LayoutMath.h"
#include "framework/render/ApplicationServices.h"
#include "framework/render/Font.h"
#include "framework/render/VisualPart.h"

#include <algorithm>
#include <cmath>

namespace VX
{

using Platform::RoundToWhole;


namespace
{

// Sizes closer than this are the same size.
constexpr double kSizeTolerance = 2.220446049250313e-15;

bool SameRule(const AxisPosition& a, const AxisPosition& b)
{
    return a.Anchor == b.Anchor && a.Kind == b.Kind && a.Control == b.Control && a.Relative == b.Relative &&
           a.Absolute == b.Absolute && a.IsDocked == b.IsDocked;
}

bool SameRule(const AxisSize& a, const AxisSize& b)
{
    return a.Kind == b.Kind && a.Control == b.Control && a.Relative == b.Relative && a.Absolute == b.Absolute;
}

bool SameRule(const SizeLimit& a, const SizeLimit& b)
{
    return a.HasControl == b.HasControl && a.Control == b.Control && a.Relative == b.Relative &&
           a.Absolute == b.Absolute;
}

// A minimum or maximum measured on children.
bool MeasuresChildren(const LLayoutDescriptor& layout)
{
    return layout.MinSize[0].HasControl || layout.MinSize[1].HasControl || layout.MaxSize[0].HasControl ||
           layout.MaxSize[1].HasControl;
}

bool SameFont(const LFont& a, const LFont& b)
{
    return a.GetFaceName() == b.GetFaceName() && a.GetSize() == b.GetSize() && a.GetStyle() == b.GetStyle();
}

} // namespace

void LControl::SetEnabled(bool enabled)
{
    if (!mLayout || mLayout->Enabled == enabled)
        return;
    const RCPtr<LControl> self(this);
    mLayout->Enabled = enabled;
    const RCPtr<LControl> parent = mParent;
    if (!enabled && (mHasFocus || mContainsFocus) && parent)
        parent->SetFocus(true);
    if (TakesFocus() && parent && parent->mHasFocus)
        SetFocus(true);
    UpdateConditions();
    InvalidateWhole();
}

bool LControl::SetVisible(bool visible)
{
    if (mLayout && mLayout->IsVisible != visible)
    {
        const RCPtr<LControl> self(this);
        const RCPtr<LControl> parent = mParent;
        // Once hidden it no longer reaches the window.
        if (!visible)
            InvalidateWhole();
        mLayout->IsVisible = visible;
        if (visible)
        {
            if (TakesFocus() && parent && parent->mHasFocus)
                SetFocus(true);
            InvalidateWhole();
        }
        else if ((mHasFocus || mContainsFocus) && parent)
        {
            parent->SetFocus(true);
        }
        UpdateConditions();
    }
    return IsEffectivelyVisible(true);
}

bool LControl::AssignText(const String& text, bool relayout)
{
    if (mText == text)
        return false;
    const RCPtr<LControl> self(this);
    if (!mParent && mRootWindow)
        RCPtr<LRootWindow>(mRootWindow)->SetTitle(text);
    mText = text;
    for (std::uint32_t i = mLooks.GetCount(); i-- > 0;)
        if (mLooks.GetAtConst(i))
            mLooks.GetAt(i)->SetText(text);
    // Only a control that sizes to its text moves with it.
    if (relayout && mLayout &&
        ((!mLayout->MinSize[0].HasControl && mLayout->TextOverflowXType != 0) ||
         (!mLayout->MinSize[1].HasControl && mLayout->TextOverflowYType != 0)))
        UpdateLayout();
    InvalidateWhole();
    return true;
}

VXRESULT LControl::SetText(const String& text)
{
    return AssignText(text, true) ? S_OK : 1;
}

VXRESULT LControl::SetFont(const ConstRCPtr<LFont>& font)
{
    if (!font)
        return E_INVALIDARG;
    for (std::uint32_t i = mLooks.GetCount(); i-- > 0;)
        if (mLooks.GetAtConst(i))
            mLooks.GetAt(i)->SetFont(font);
    if (mFont && (mFont.Get() == font.Get() || SameFont(*mFont, *font)))
        return 1;
    const RCPtr<LControl> self(this);
    mFont = font;
    mFontFlags[1] = mFontFlags[2] = mFontFlags[3] = false;
    OnFontChanged();
    // A child whose font changes holds itself meanwhile (SetFont above).
    const detail::ChildWalk children(mChildren, ChildControlList::StoredOrder);
    for (std::uint32_t i = 0; i < children.GetCount(); ++i)
        if (LControl* child = children.Get(i))
            child->UpdateFont();
    // A new control is placed from nothing once its descriptor is applied.
    if (mInFirstApplication && mPosition == PointT<double>() && mSize == PointT<double>())
        return S_OK;
    UpdateLayout();
    InvalidateWhole();
    return S_OK;
}

namespace
{

// The system font as LFont::Get last gave it on this thread. Every new control asks for it,
// and it seldom changes: its name then comes back in the buffer the cache has already, and
// while the font list is as it was, Get would give the same font again.
struct SystemFontCache
{
    String name;
    float size = 0.0f;
    std::int32_t style = 0;
    ConstRCPtr<LFont> font;
    std::uint32_t listCount = 0;
    std::int32_t index = -1;

    const ConstRCPtr<LFont>& Get()
    {
        float systemSize = 0.0f;
        std::int32_t systemStyle = 0;
        AppServices::GetSystemFont(name, systemSize, systemStyle);
        const RCPtrArray<LFont, 1, 0>& list = LFont::GetFontList();
        if (font && systemSize == size && systemStyle == style && font->GetFaceName() == name &&
            list.GetCount() == listCount && index >= 0 &&
            list.GetAtConst(static_cast<std::uint32_t>(index)).Get() == font.Get())
            return font;
        font = LFont::Get(name, systemSize, systemStyle);
        size = systemSize;
        style = systemStyle;
        listCount = list.GetCount();
        index = LFont::FindIndex(name, systemSize, systemStyle);
        return font;
    }
};

} // namespace

VXRESULT LControl::ApplyFontSpec(const String& name, float size, std::int32_t style, bool sizeIsRelative)
{
    const bool fromParent = mFontFlags[0] && mParent && mParent->mFont;
    thread_local SystemFontCache systemFonts;
    const ConstRCPtr<LFont> base = fromParent ? mParent->mFont : systemFonts.Get();
    if (!base)
        return E_FAIL;
    const bool takeName = name.GetLength() == 0;
    const bool takeSize = size <= 0.0f || sizeIsRelative;
    const bool takeStyle = style == -1;
    const String& finalName = takeName ? base->GetFaceName() : name;
    const float finalSize =
        takeSize ? (sizeIsRelative && size > 0.0f ? base->GetSize() * size : base->GetSize()) : size;
    const std::int32_t finalStyle = takeStyle ? base->GetStyle() : style;
    ConstRCPtr<LFont> other;
    const bool differs =
        finalName != base->GetFaceName() || finalSize != base->GetSize() || finalStyle != base->GetStyle();
    if (differs)
        other = LFont::Get(finalName, finalSize, finalStyle);
    const ConstRCPtr<LFont>& font = differs ? other : base;
    if (!font)
        return E_FAIL;
    const VXRESULT result = SetFont(font);
    if (VX_SUCCEEDED(result))
    {
        mFontFlags[1] = takeName;
        mFontFlags[2] = takeSize;
        mFontFlags[3] = takeStyle;
        mFontFlags[4] = sizeIsRelative;
        mFontSize = size;
    }
    return result;
}

VXRESULT LControl::UpdateFont()
{
    if (!mFontFlags[0] || !(mFontFlags[1] || mFontFlags[2] || mFontFlags[3]) || !mFont)
        return S_OK;
    // What this control chose stays; what it took from its parent is taken again.
    const String name = mFontFlags[1] ? String() : mFont->GetFaceName();
    const float size = mFontFlags[2] ? (mFontFlags[4] ? mFontSize : 0.0f) : mFont->GetSize();
    const std::int32_t style = mFontFlags[3] ? -1 : mFont->GetStyle();
    ApplyFontSpec(name, size, style, mFontFlags[4]);
    return S_OK;
}

void LControl::OnFontChanged()
{
}

double LControl::SetNormalizedValue(double position)
{
    position = std::isnan(position) ? 0.0 : std::clamp(position, 0.0, 1.0);
    if (position != mNormalizedValue)
    {
        const RCPtr<LControl> self(this);
        mNormalizedValue = position;
        OnValueChanged();
        Notify(L"NID_VALUE_CHANGE", LValueParam::Create(position, ValueFromPosition(position)));
    }
    return mNormalizedValue;
}

void LControl::OnValueChanged()
{
}

PointT<double> LControl::SetScrollOffset(const PointT<double>& offset)
{
    const PointT<double> rounded(RoundToWhole(offset.x), RoundToWhole(offset.y));
    if (rounded == mScrollOffset)
        return mScrollOffset;
    const RCPtr<LControl> self(this);
    InvalidateUnclippedDescendants();
    const PointT<double> old = mScrollOffset;
    mScrollOffset = rounded;
    for (const RCPtr<LControl>& child : SnapshotChildren())
        if (IsChild(child.Get()))
            child->OnParentScrolled(old, rounded);
    InvalidateWhole();
    UpdateWindowRect(old, rounded);
    Notify(L"NID_SCROLL_OFFSET_CHANGE");

    // The content moved under a pointer that stayed where it was.
    if (const RCPtr<LRootWindow> root = GetRootWindowRef(); root && root->GetHoverControl())
    {
        const Point pointer = root->GetCursorPosition();
        const RectT<double> area = GetRootRect();
        if (pointer.x >= area.x && pointer.x < area.x + area.width && pointer.y >= area.y &&
            pointer.y < area.y + area.height)
        {
            Point local;
            root->FindControlAt(pointer, local, true);
        }
    }
    return mScrollOffset;
}

VXRESULT LControl::SetLookRegion(std::int32_t index, const Array<Rect>& rectangles)
{
    if (index < 0 || static_cast<std::uint32_t>(index) >= mLooks.GetCount() || !mLooks.GetAtConst(index))
        return E_INVALIDARG;
    LRectRegion& region = mLooks.GetAt(static_cast<std::uint32_t>(index))->GetLookRegion();
    region.Clear();
    for (std::uint32_t i = 0; i < rectangles.GetCount(); ++i)
    {
        const Rect& r = rectangles.GetAtConst(i);
        region.AddRect(r.x, r.y, r.Right(), r.Bottom());
    }
    InvalidateWhole();
    return S_OK;
}

VXRESULT LControl::SetLookClientPart(const ConstRCPtr<LVisualPart>& part, std::int32_t index)
{
    const RCPtr<LLook>& look = GetLook(index);
    if (!look)
        return E_FAIL;
    if (!part)
        return E_INVALIDARG;
    if (look->GetClientPart().Get() == part.Get())
        return S_OK;
    look->SetClientPart(part);
    InvalidateWhole();
    return S_OK;
}

VXRESULT LControl::SetLookOverlay(std::int32_t index, const ConstRCPtr<LBitmap>& bitmap)
{
    if (index < 0 || static_cast<std::uint32_t>(index) >= mLooks.GetCount() || !mLooks.GetAtConst(index))
        return E_FAIL;
    LLook& look = *mLooks.GetAt(static_cast<std::uint32_t>(index));
    const ConstRCPtr<LBitmap>& shown = look.GetOverlayPart() ? look.GetOverlayPart()->GetContentRef() : nullptr;
    if (shown.Get() == bitmap.Get())
        return 1;
    const ConstRCPtr<LVisualPart> overlay =
        bitmap ? LVisualPart::CreateFromDescriptor(String(L"overlay"), bitmap, static_cast<std::int32_t>(ResizeType::Stretch),
                                                   nullptr, 1.0f, nullptr)
               : nullptr;
    look.SetOverlayPart(overlay);
    if (index == GetActiveLookIndex())
        InvalidateWhole();
    return S_OK;
}

bool LControl::SetPositionSpec(std::int32_t axis, const AxisPosition& position, const AxisSize& size)
{
    if (!mLayout || axis < 0 || axis > 1)
        return true;
    const RCPtr<LControl> self(this);
    if (mLayout->Position[axis].IsDocked != position.IsDocked)
    {
        // Docking moves the control in its parent's draw order as well.
        mChildren.MarkChanged();
        if (mParent)
            mParent->mChildren.MarkChanged();
    }
    mLayout->Position[axis] = position;
    mLayout->Size[axis] = size;
    UpdateLayout();
    return !SameRule(mLayout->Position[axis], position) || !SameRule(mLayout->Size[axis], size);
}

bool LControl::SetPlacement(const AxisPosition& xPosition, const AxisSize& xSize, const AxisPosition& yPosition,
                            const AxisSize& ySize)
{
    if (!mLayout)
        return true;
    const RCPtr<LControl> self(this);
    if (mLayout->Position[0].IsDocked != xPosition.IsDocked || mLayout->Position[1].IsDocked != yPosition.IsDocked)
    {
        // Docking moves the control in its parent's draw order as well.
        mChildren.MarkChanged();
        if (mParent)
            mParent->mChildren.MarkChanged();
    }
    mLayout->Position[0] = xPosition;
    mLayout->Size[0] = xSize;
    mLayout->Position[1] = yPosition;
    mLayout->Size[1] = ySize;
    UpdateLayout();
    return !SameRule(mLayout->Position[0], xPosition) || !SameRule(mLayout->Size[0], xSize) ||
           !SameRule(mLayout->Position[1], yPosition) || !SameRule(mLayout->Size[1], ySize);
}

bool LControl::SetSizeLimits(std::int32_t axis, const SizeLimit& minimum, const SizeLimit& maximum)
{
    if (!mLayout || axis < 0 || axis > 1)
        return true;
    const RCPtr<LControl> self(this);
    mLayout->MinSize[axis] = minimum;
    mLayout->MaxSize[axis] = maximum;
    UpdateLayout();
    return !SameRule(mLayout->MinSize[axis], minimum) || !SameRule(mLayout->MaxSize[axis], maximum);
}

VXRESULT LControl::SetBounds(const PointT<double>& position, const PointT<double>& size)
{
    const bool fromRules = mBoundsFromRules;
    mBoundsFromRules = false;
    if (position == mPosition && size == mSize)
        return 1;
    mPlacedOnApply = false;
    const RCPtr<LControl> self(this);
    OnBoundsChanging();
    const bool sizeChanged =
        std::fabs(size.x - mSize.x) >= kSizeTolerance || std::fabs(size.y - mSize.y) >= kSizeTolerance;
    InvalidateWhole();
    mPosition = position;
    mSize = size;
    const Point rounded = size.RoundToInt();
    for (std::uint32_t i = 0; i < mLooks.GetCount(); ++i)
        if (mLooks.GetAtConst(i))
            mLooks.GetAt(i)->SetSize(rounded);

    // The children follow the new size, then this control measures them again (its minimum
    // may be theirs); their own bounds changes do not bring it back here meanwhile.
    // Without children, and without a minimum measured on its text, the rules would give again
    // what they just gave.
    const bool measuresAgain = !fromRules || mChildren.GetCount() > 0 ||
                               (mLayout && (mLayout->TextOverflowXType == 1 || mLayout->TextOverflowYType == 1));
    if (sizeChanged && !mInChildLayout && measuresAgain)
    {
        mInChildLayout = true;
        const detail::ChildWalk children(mChildren, ChildControlList::StoredOrder);
        for (std::uint32_t i = 0; i < children.GetCount(); ++i)
            if (LControl* child = children.Get(i))
                child->HandleResize(rounded);
        UpdateLayout();
        mInChildLayout = false;
    }

    if (const RCPtr<LControl> parent = mParent)
    {
        // Later siblings may be placed against this one; the first that moves carries the
        // change on to those after it. The last child has none.
        const std::uint32_t siblingCount = parent->mChildren.GetCount();
        if (siblingCount > 0 && parent->mChildren.m_controls.GetAtConst(siblingCount - 1).Get() != this)
        {
            const detail::ChildWalk siblings(parent->mChildren, ChildControlList::StoredOrder);
            for (std::uint32_t i = siblings.Find(this) + 1; i < siblings.GetCount(); ++i)
                if (LControl* sibling = siblings.Get(i); sibling && sibling->UpdateLayout() != 1)
                    break;
        }
        parent->OnChildBoundsChanged(self);
    }
    else if (const RCPtr<LRootWindow> root = mRootWindow)
    {
        const Rect window = root->GetWindowRect();
        root->SetWindowRect(Rect(window.x, window.y, mSize.RoundToInt().x, mSize.RoundToInt().y));
    }

    // Shrunk to nothing: focus cannot stay in here.
    if (!(mSize.x > 0.0 && mSize.y > 0.0) && (mHasFocus || mContainsFocus))
        if (const RCPtr<LControl> parent = mParent)
            parent->SetFocus(true);
    InvalidateWhole();
    OnBoundsChanged();
    return S_OK;
}

VXRESULT LControl::SetRootWindow(const ConstRCPtr<LRootWindow>& rootWindow)
{
    if (mParent)
        return E_FAIL;
    const RCPtr<LControl> self(this);
    if (const RCPtr<LRootWindow> old = mRootWindow)
        LeaveIdleTicks(*old);
    mRootWindow = rootWindow;
    if (const RCPtr<LRootWindow> root = mRootWindow)
    {
        root->SetTitle(mText);
        OnRootWindowAttached();
    }
    return S_OK;
}

void LControl::OnRootWindowAttached()
{
    // Idle ticks asked for before the tree had a window start now.
    if (mIdleRequests > 0 && mNotificationHandler)
        if (const RCPtr<LRootWindow> root = GetRootWindowRef())
            if (VX_FAILED(mNotificationHandler->AddNotificationHandler(
                    &LControl::OnIdleNotification, 0, ConstRCPtr<LNotificationDistributor>(root.Get()), L"NID_IDLE")))
                mIdleRequests = 0;
    const detail::ChildSnapshot children = SnapshotChildren();
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (IsChild(it->Get()))
            (*it)->OnRootWindowAttached();
}

VXRESULT LControl::OnParentScrolled(const PointT<double>&, const PointT<double>&)
{
    if (mLayout && (mLayout->Position[0].IsDocked || mLayout->Position[1].IsDocked))
        UpdateLayout();
    return S_OK;
}

VXRESULT LControl::OnChildBoundsChanged(const ConstRCPtr<LControl>& child)
{
    // The child's SetBounds holds this control for the call. While its children are being
    // made it is laid out once they are all in; until then only a limit measured on them
    // could move it.
    if (!mInChildLayout && (!mCreatingChildren || !mLayout || MeasuresChildren(*mLayout)))
        UpdateLayout();
    InvalidateChildArea(child);
    return S_OK;
}

VXRESULT LControl::SetIntProperty(std::int32_t value)
{
    if (value < 0)
        return E_INVALIDARG;
    mIntProperty = value;
    return S_OK;
}

} // namespace VX
