// The condition word (focus, hover, capture, pressed and dragging buttons, enabled, visible,
// highlight), its recomputation with the change notifications of each group, the highlight
// flag, and the control's cursor that follows hover and capture.
//
// Listeners run while UpdateConditions announces a change and may change flags and call it
// again. The conditions parameter is shared by those calls, so each call decides what to
// announce from its own copy of the old and new word, never from the parameter.

#include "framework/controlbase/LControl.h"

#include "framework/controlbase/LRootWindow.h"
#include "framework/controlbase/detail/ChildSnapshot.h"
#include "framework/controlbase/detail/ConditionChange.h"

namespace VX
{

namespace
{

struct ConditionGroup
{
    std::uint32_t bits;
    const wchar_t* name;
};

// The order listeners hear about the groups of one change.
constexpr ConditionGroup kGroups[] = {
    {LControl::ConditionHasFocus, L"NID_HAS_FOCUS_CONDITION_CHANGE"},
    {LControl::ConditionContainsFocus, L"NID_CONTAINS_FOCUS_CONDITION_CHANGE"},
    {LControl::ConditionHighlight, L"NID_HOVER_CONDITION_CHANGE"},
    {LControl::ConditionCapture, L"NID_CAPTURE_CONDITION_CHANGE"},
    {LControl::ConditionLeftPressed | LControl::ConditionLeftDragging, L"NID_LEFT_DRAG_CONDITION_CHANGE"},
    {LControl::ConditionMiddlePressed | LControl::ConditionMiddleDragging, L"NID_MIDDLE_DRAG_CONDITION_CHANGE"},
    {LControl::ConditionRightPressed | LControl::ConditionRightDragging, L"NID_RIGHT_DRAG_CONDITION_CHANGE"},
    {LControl::ConditionEnabled, L"NID_ENABLED_CONDITION_CHANGE"},
    {LControl::ConditionVisible, L"NID_VISIBLITY_CONDITION_CHANGE"},
};

} // namespace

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
    if (IsEnabled(true))
        word |= ConditionEnabled;
    if (IsEffectivelyVisible(true))
        word |= ConditionVisible;
    if (mHover || mHighlight)
        word |= ConditionHighlight;
    return word;
}

const RCPtr<LConditionsParam>& LControl::GetConditionsParam() const
{
    if (!mConditionsParam)
        mConditionsParam = LConditionsParam::Create(mPrimedConditions[0], mPrimedConditions[1], PointT<double>());
    return mConditionsParam;
}

void LControl::UpdateConditions()
{
    const std::uint32_t newWord = GetConditionFlags();
    const std::int32_t current = mConditionsParam ? mConditionsParam->NewConditions : mPrimedConditions[1];
    if (newWord == static_cast<std::uint32_t>(current))
        return;
    // Listeners may release the last outside reference.
    const RCPtr<LControl> self(this);
    const RCPtr<LConditionsParam> conditions = GetConditionsParam();
    const std::uint32_t oldWord = static_cast<std::uint32_t>(conditions->NewConditions);
    conditions->OldConditions = static_cast<std::int32_t>(oldWord);
    conditions->NewConditions = static_cast<std::int32_t>(newWord);
    conditions->Position = mPointerPos;

    if (mCursorId != 0)
    {
        const RCPtr<LRootWindow> root = GetRootWindowRef();
        if (detail::Gained(oldWord, newWord, ConditionHover) && !mHasCapture && root)
            mCursorToken = root->SetCursor(mCursorId);
        if (((detail::Lost(oldWord, newWord, ConditionHover) && !mHasCapture) ||
             (detail::Lost(oldWord, newWord, ConditionCapture) && !mHover)) &&
            root)
            root->SetCursor(mCursorToken);
    }

    if (mDragMode != 0 && detail::Lost(oldWord, newWord, ConditionLeftDragging))
        EndDrag();
    OnConditionsChanged(conditions);
    Notify(L"NID_CONDITION_CHANGE", conditions);

    const std::uint32_t changed = oldWord ^ newWord;
    for (const ConditionGroup& group : kGroups)
        if (changed & group.bits)
            Notify(group.name, conditions);

    // OnConditionsChanged or a listener may just have chosen the drag mode, or ended the drag
    // again: a drag that is over already is not begun.
    if (mDragMode != 0 && detail::Gained(oldWord, newWord, ConditionLeftDragging) && mDragging[0])
        BeginDrag();

    // The pointer rests on something else now: let the window find it.
    const bool hiddenUnderPointer =
        mHover && (changed & ConditionVisible) && !IsEffectivelyVisible(true) && !mHasCapture;
    const bool captureGoneElsewhere = detail::Lost(oldWord, newWord, ConditionCapture) && !mHover;
    if (hiddenUnderPointer || captureGoneElsewhere)
    {
        if (const RCPtr<LRootWindow> root = GetRootWindowRef())
        {
            Point local;
            root->FindControlAt(root->GetCursorPosition(), local, true);
        }
    }

    if (changed & (ConditionEnabled | ConditionVisible))
    {
        const detail::ChildSnapshot children = SnapshotChildren();
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            if (IsChild(it->Get()))
                (*it)->UpdateConditions();
    }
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
    if (mCursorId == cursorId)
        return;
    const std::int32_t previous = mCursorId;
    mCursorId = cursorId;
    if (!mHover)
        return;
    if (const RCPtr<LRootWindow> root = GetRootWindowRef())
    {
        const std::int32_t replaced = root->SetCursor(cursorId);
        // Only the first cursor of this control replaced someone else's.
        if (previous == 0)
            mCursorToken = replaced;
    }
}

void LControl::OnConditionsChanged(const ConstRCPtr<LConditionsParam>&)
{
}

} // namespace VX
