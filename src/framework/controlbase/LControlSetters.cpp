// State setters: enabled, visible, text, font, normalised value, scroll offset, look regions
// and parts, the position, size and size-limit rules, the bounds, and the root window of a
// top-level control. Each returns early when nothing changes, keeps focus consistent,
// re-lays out, redraws and announces what changed.
//
// Base bodies for now: values are stored and the looks follow, bounds changes reach the
// children, the later siblings and the parent, and scrolling reaches the children; focus moves,
// redraws and notifications are not there yet.

#include "framework/controlbase/LControl.h"

#include "framework/controlbase/LRootWindow.h"
#include "framework/render/ApplicationServices.h"
#include "framework/render/Font.h"

#include <algorithm>
#include <cmath>

namespace VX
{

namespace
{

// Sizes closer than this are the same size.
constexpr double kSizeTolerance = 2.220446049250313e-15;

} // namespace

void LControl::SetEnabled(bool enabled)
{
    if (!mLayout || mLayout->Enabled == enabled)
        return;
    mLayout->Enabled = enabled;
    UpdateConditions();
}

bool LControl::SetVisible(bool visible)
{
    if (mLayout && mLayout->IsVisible != visible)
    {
        mLayout->IsVisible = visible;
        UpdateConditions();
    }
    return IsEffectivelyVisible(true);
}

bool LControl::AssignText(const String& text, bool relayout)
{
    if (mText == text)
        return false;
    mText = text;
    for (std::uint32_t i = mLooks.GetCount(); i-- > 0;)
        if (mLooks.GetAtConst(i))
            mLooks.GetAt(i)->SetText(text);
    // Only a control that sizes to its text moves with it.
    if (relayout && mLayout &&
        ((!mLayout->MinSize[0].HasControl && mLayout->TextOverflowXType != 0) ||
         (!mLayout->MinSize[1].HasControl && mLayout->TextOverflowYType != 0)))
        UpdateLayout();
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
    if (mFont.Get() == font.Get())
        return 1;
    mFont = font;
    OnFontChanged();
    return S_OK;
}

VXRESULT LControl::ApplyFontSpec(const String& name, float size, std::int32_t style, bool sizeIsRelative)
{
    String baseName;
    float baseSize = 0.0f;
    std::int32_t baseStyle = 0;
    if (mFontFlags[0] && mParent && mParent->mFont)
    {
        baseName = mParent->mFont->GetFaceName();
        baseSize = mParent->mFont->GetSize();
        baseStyle = mParent->mFont->GetStyle();
    }
    else
    {
        AppServices::GetSystemFont(baseName, baseSize, baseStyle);
    }
    const bool takeName = name.GetLength() == 0;
    const bool takeSize = size <= 0.0f || sizeIsRelative;
    const bool takeStyle = style == -1;
    const float finalSize = takeSize ? (sizeIsRelative && size > 0.0f ? baseSize * size : baseSize) : size;
    const ConstRCPtr<LFont> font =
        LFont::Get(takeName ? baseName : name, finalSize, takeStyle ? baseStyle : style);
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
    return S_OK;
}

void LControl::OnFontChanged()
{
}

double LControl::SetNormalizedValue(double position)
{
    position = std::clamp(position, 0.0, 1.0);
    if (position != mNormalizedValue)
    {
        mNormalizedValue = position;
        OnValueChanged();
    }
    return mNormalizedValue;
}

void LControl::OnValueChanged()
{
}

PointT<double> LControl::SetScrollOffset(const PointT<double>& offset)
{
    const PointT<double> rounded(std::round(offset.x), std::round(offset.y));
    if (rounded == mScrollOffset)
        return mScrollOffset;
    const PointT<double> old = mScrollOffset;
    mScrollOffset = rounded;
    for (const RCPtr<LControl>& child : SnapshotChildren())
        if (IsChild(child.Get()))
            child->OnParentScrolled(old, rounded);
    return mScrollOffset;
}

VXRESULT LControl::SetLookRegion(std::int32_t index, const Array<Rect>&)
{
    if (index < 0 || static_cast<std::uint32_t>(index) >= mLooks.GetCount() || !mLooks.GetAtConst(index))
        return E_INVALIDARG;
    return E_NOTIMPL;
}

VXRESULT LControl::SetLookClientPart(const ConstRCPtr<LVisualPart>& part, std::int32_t index)
{
    if (!GetLook(index))
        return E_FAIL;
    if (!part)
        return E_INVALIDARG;
    return E_NOTIMPL;
}

VXRESULT LControl::SetLookOverlay(std::int32_t index, const ConstRCPtr<LBitmap>&)
{
    if (index < 0 || static_cast<std::uint32_t>(index) >= mLooks.GetCount() || !mLooks.GetAtConst(index))
        return E_FAIL;
    return E_NOTIMPL;
}

bool LControl::SetPositionSpec(std::int32_t axis, const AxisPosition& position, const AxisSize& size)
{
    if (!mLayout || axis < 0 || axis > 1)
        return true;
    if (mLayout->Position[axis].IsDocked != position.IsDocked)
        mChildren.MarkChanged();
    mLayout->Position[axis] = position;
    mLayout->Size[axis] = size;
    UpdateLayout();
    return false;
}

bool LControl::SetPlacement(const AxisPosition& xPosition, const AxisSize& xSize, const AxisPosition& yPosition,
                            const AxisSize& ySize)
{
    if (!mLayout)
        return true;
    mLayout->Position[0] = xPosition;
    mLayout->Size[0] = xSize;
    mLayout->Position[1] = yPosition;
    mLayout->Size[1] = ySize;
    UpdateLayout();
    return false;
}

bool LControl::SetSizeLimits(std::int32_t axis, const SizeLimit& minimum, const SizeLimit& maximum)
{
    if (!mLayout || axis < 0 || axis > 1)
        return true;
    mLayout->MinSize[axis] = minimum;
    mLayout->MaxSize[axis] = maximum;
    UpdateLayout();
    return false;
}

VXRESULT LControl::SetBounds(const PointT<double>& position, const PointT<double>& size)
{
    if (position == mPosition && size == mSize)
        return 1;
    const RCPtr<LControl> self(this);
    OnBoundsChanging();
    const bool sizeChanged = std::fabs(size.x - mSize.x) >= kSizeTolerance || std::fabs(size.y - mSize.y) >= kSizeTolerance;
    mPosition = position;
    mSize = size;
    const Point rounded = size.RoundToInt();
    for (std::uint32_t i = 0; i < mLooks.GetCount(); ++i)
        if (mLooks.GetAtConst(i))
            mLooks.GetAt(i)->SetSize(rounded);

    // The children follow the new size, then this control measures them again (its minimum
    // may be theirs); their own bounds changes do not bring it back here meanwhile.
    if (sizeChanged && !mInChildLayout)
    {
        mInChildLayout = true;
        for (const RCPtr<LControl>& child : SnapshotChildren())
            if (IsChild(child.Get()))
                child->HandleResize(rounded);
        UpdateLayout();
        mInChildLayout = false;
    }

    if (mParent)
    {
        // Later siblings may be placed against this one; the first that moves carries the
        // change on to those after it.
        const RCPtr<LControl> parent = mParent;
        const std::vector<RCPtr<LControl>> siblings = parent->SnapshotChildren();
        auto it = std::find(siblings.begin(), siblings.end(), self);
        if (it != siblings.end())
            for (++it; it != siblings.end(); ++it)
                if (parent->IsChild(it->Get()) && (*it)->UpdateLayout() != 1)
                    break;
        parent->OnChildBoundsChanged(self);
    }
    else if (mRootWindow)
    {
        const RCPtr<LRootWindow> root = mRootWindow;
        const Rect window = root->GetWindowRect();
        root->SetWindowRect(Rect(window.x, window.y, mSize.RoundToInt().x, mSize.RoundToInt().y));
    }
    OnBoundsChanged();
    return S_OK;
}

VXRESULT LControl::SetRootWindow(const ConstRCPtr<LRootWindow>& rootWindow)
{
    if (mParent)
        return E_FAIL;
    mRootWindow = rootWindow;
    if (mRootWindow)
        OnRootWindowAttached();
    return S_OK;
}

void LControl::OnRootWindowAttached()
{
    const std::vector<RCPtr<LControl>> children = SnapshotChildren();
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

VXRESULT LControl::OnChildBoundsChanged(const ConstRCPtr<LControl>&)
{
    if (!mInChildLayout)
        UpdateLayout();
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
