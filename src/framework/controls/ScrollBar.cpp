#include "framework/controls/ScrollBar.h"

#include "framework/controlbase/detail/LayoutMath.h"

#include <algorithm>
#include <cmath>

namespace VX
{

LScrollbar::LScrollbar(const ConstRCPtr<LControl>& parent, const String& name) : LControl(parent, name)
{
    LControl::SetValueRange(0.0, 100.0, 0);
}

LScrollbar::~LScrollbar() = default;

VXRESULT LScrollbar::Initialize()
{
    const VXRESULT result = LControl::Initialize();
    BindThumb();
    return result;
}

VXRESULT LScrollbar::ApplyDescriptor(const ConstRCPtr<LControlDescriptor>& descriptor)
{
    if (!mInitialized)
        return LControl::ApplyDescriptor(descriptor);
    const RCPtr<LControl> self(this);
    // Until the children are back the old thumb may be gone or about to get the skin's layout.
    mThumb = nullptr;
    const VXRESULT result = LControl::ApplyDescriptor(descriptor);
    BindThumb();
    return result;
}

void LScrollbar::BindThumb()
{
    mThumb = nullptr;
    if (const RCPtr<LControl>& channel = FindChildControl(String(L"channel")))
        mThumb = channel->FindChildControl(String(L"thumb"));
    ReadChannel();
    UpdateThumbSize();
}

VXRESULT LScrollbar::ReleaseInternalReferences()
{
    mThumb = nullptr;
    return LControl::ReleaseInternalReferences();
}

void LScrollbar::ReadChannel()
{
    const RCPtr<LControl>& channel = FindChildControl(String(L"channel"));
    if (!channel)
        return;
    RectT<double> client;
    channel->GetClientRect(client);
    mChannelStart = 0.0;
    mChannelEnd = GetOrientation() == 1 ? client.height : client.width;
}

void LScrollbar::OnBoundsChanged()
{
    LControl::OnBoundsChanged();
    if (mThumb)
    {
        ReadChannel();
        UpdateThumbSize();
    }
}

void LScrollbar::UpdateThumbSize()
{
    mThumbLength = detail::RoundHalfAway(std::max(mMinimumThumb, (mChannelEnd - mChannelStart) * mPageFraction));
    if (mThumb && mThumb->GetLayout())
    {
        const std::int32_t axis = GetOrientation() == 1 ? 1 : 0;
        AxisPosition position;
        AxisSize size;
        mThumb->GetLayout()->GetAxisLayout(axis, position, size);
        size.Kind = 2;
        size.Relative = 0.0f;
        size.Absolute = mThumbLength;
        mThumb->SetPositionSpec(axis, position, size);
    }
    UpdateThumb();
}

void LScrollbar::UpdateThumb()
{
    if (!mThumb || !mThumb->GetLayout())
        return;
    const std::int32_t axis = GetOrientation() == 1 ? 1 : 0;
    const double place =
        detail::RoundHalfAway((mChannelEnd - mChannelStart - mThumbLength) * mNormalizedValue + mChannelStart);
    const double current = axis == 1 ? mThumb->GetPosition().y : mThumb->GetPosition().x;
    if (place == current)
        return;
    AxisPosition position;
    AxisSize size;
    mThumb->GetLayout()->GetAxisLayout(axis, position, size);
    position.Relative = 0.0f;
    position.Absolute = place;
    mThumb->SetPositionSpec(axis, position, size);
}

double LScrollbar::SetNormalizedValue(double position)
{
    const double stored = LControl::SetNormalizedValue(position);
    UpdateThumb();
    return stored;
}

VXRESULT LScrollbar::SetValueRange(double minimum, double maximum, std::int32_t scale)
{
    const double value = ValueFromPosition(mNormalizedValue);
    const VXRESULT result = LControl::SetValueRange(minimum, maximum, scale);
    SetNormalizedValue(PositionFromValue(value));
    return result;
}

} // namespace VX
