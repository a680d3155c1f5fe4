// The look list and the blend weights: which looks a control has, which one is active, and
// the exclusive selection that creation and the state changes use.

#include "framework/controlbase/LControl.h"

#include <algorithm>

namespace VX
{

// Keeps a list of looks beside a parallel list of blend weights and works out from the weights
// which look is active. AddLook pads the weights with zeros, so a new look stays inactive until
// SetLookWeight or SelectLook raises it. A weight change recomputes the range of weighted looks
// and then redraws the control.
std::int32_t LControl::AddLook(const ConstRCPtr<LLook>& look)
{
    mLooks.Add(look);
    while (mLookWeights.GetCount() < mLooks.GetCount())
        mLookWeights.Add(0.0f);
    FindWeightedLooks();
    return static_cast<std::int32_t>(mLooks.GetCount()) - 1;
}

float LControl::GetLookWeight(std::uint32_t index) const
{
    return index < mLookWeights.GetCount() ? mLookWeights.GetAtConst(index) : 0.0f;
}

// An index out of range, such as -1, falls back to the active look, then to the first non-null
// one, then to Null. An index in range is returned as it is, even if its entry is null.
const RCPtr<LLook>& LControl::GetLook(std::int32_t index) const
{
    const std::uint32_t count = mLooks.GetCount();
    if (index >= 0 && static_cast<std::uint32_t>(index) < count)
        return mLooks.GetAtConst(static_cast<std::uint32_t>(index));
    const std::int32_t active = GetActiveLookIndex();
    if (active >= 0)
        return mLooks.GetAtConst(static_cast<std::uint32_t>(active));
    for (std::uint32_t i = 0; i < count; ++i)
        if (mLooks.GetAtConst(i))
            return mLooks.GetAtConst(i);
    return RCPtr<LLook>::Null;
}

std::int32_t LControl::GetActiveLookIndex() const
{
    for (std::uint32_t i = 0; i < mLooks.GetCount(); ++i)
        if (mLooks.GetAtConst(i) && GetLookWeight(i) > 0.0f)
            return static_cast<std::int32_t>(i);
    return -1;
}

RectT<double> LControl::GetLookRect(std::int32_t index) const
{
    const RCPtr<LLook>& look = GetLook(index);
    if (!look)
        return RectT<double>(0.0, 0.0, mSize.x, mSize.y);
    const Rect client = look->GetClientRect();
    return client.ToDouble();
}

VXRESULT LControl::SetLookWeight(std::uint32_t index, float weight, bool exclusive)
{
    if (index >= mLooks.GetCount())
        return E_INVALIDARG;
    bool changed = false;
    // A weight outside 0 to 1, or NaN, is ignored without an error, yet an exclusive call still
    // clears the other weights.
    if (weight >= 0.0f && weight <= 1.0f && mLookWeights.GetAtConst(index) != weight)
    {
        mLookWeights.GetAt(index) = weight;
        changed = true;
    }
    if (exclusive)
        for (std::uint32_t i = 0; i < mLookWeights.GetCount(); ++i)
            if (i != index && mLookWeights.GetAtConst(i) != 0.0f)
            {
                mLookWeights.GetAt(i) = 0.0f;
                changed = true;
            }
    if (changed)
    {
        FindWeightedLooks();
        InvalidateWhole();
    }
    return S_OK;
}

// Narrows the looks to a half-open range: weights 0, 0.5, 0, 1, 0 give from 1 and to 4, so zeros
// inside it remain. With no positive weight both ends equal the count and the range is empty.
void LControl::FindWeightedLooks()
{
    const std::uint32_t count = mLookWeights.GetCount();
    const float* const weights = mLookWeights.GetDataConst();
    std::uint32_t from = 0;
    while (from < count && !(weights[from] > 0.0f))
        ++from;
    std::uint32_t to = count;
    while (to > from && !(weights[to - 1] > 0.0f))
        --to;
    mWeightedFrom = from;
    mWeightedTo = to;
}

VXRESULT LControl::SelectLook(std::int32_t index, std::int32_t)
{
    // Tested before the cast, which would turn a negative index into a huge one; SetLookWeight
    // checks the upper bound.
    if (index < 0)
        return E_INVALIDARG;
    return SetLookWeight(static_cast<std::uint32_t>(index), 1.0f, true);
}

} // namespace VX
