// The condition word (focus, hover, capture, pressed and dragging buttons, enabled, visible,
// highlight), its recomputation with the change notifications of each group, the highlight
// flag, and the control's cursor that follows hover and capture.
//
// Base bodies for now: the word is computed; a change reaches OnConditionsChanged and
// "NID_CONDITION_CHANGE" only.

#include "framework/controlbase/LControl.h"

namespace VX
{

std::uint32_t LControl::GetConditionFlags() const
{
    std::uint32_t word = 0;
    if (mHasFocus)
        word |= ConditionHasFocus;
    if (mContainsFocus)
        word |= ConditionContainsFocus;
    if (mHover)
        word |= ConditionHover;
    if (mHasCapture)
        word |= ConditionCapture;
    for (int b = 0; b < 3; ++b)
    {
        if (mButtonDown[b])
            word |= ConditionLeftPressed << b;
        if (mDragging[b])
            word |= ConditionLeftDragging << b;
    }
    if ((!mLayout || mLayout->Enabled) && (!mParent || mParent->IsEnabled(true)))
        word |= ConditionEnabled;
    if (IsEffectivelyVisible(true))
        word |= ConditionVisible;
    if (mHover || mHighlight)
        word |= ConditionHighlight;
    return word;
}

void LControl::UpdateConditions()
{
    const std::int32_t word = static_cast<std::int32_t>(GetConditionFlags());
    if (word == mConditionsParam->NewConditions)
        return;
    mConditionsParam->OldConditions = mConditionsParam->NewConditions;
    mConditionsParam->NewConditions = word;
    mConditionsParam->Position = mPointerPos;
    const RCPtr<LConditionsParam> conditions = mConditionsParam;
    OnConditionsChanged(conditions);
    Notify(L"NID_CONDITION_CHANGE", conditions);
}

void LControl::SetStateFlag(bool highlighted)
{
    if (mHighlight == highlighted)
        return;
    mHighlight = highlighted;
    UpdateConditions();
}

void LControl::SetCursorId(std::int32_t cursorId)
{
    mCursorId = cursorId;
}

void LControl::OnConditionsChanged(const ConstRCPtr<LConditionsParam>&)
{
}

} // namespace VX
