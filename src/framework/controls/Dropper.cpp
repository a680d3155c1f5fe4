/*
 * Starts a drag from the first left press, without a threshold, and takes the control out of its
 * parent when the drag ends.
 */
#include "framework/controls/Dropper.h"

#include "framework/controlbase/detail/ConditionChange.h"

namespace VX
{

LDropper::LDropper(const ConstRCPtr<LControl>& parent, const String& name) : LControl(parent, name)
{
}

LDropper::~LDropper() = default;

void LDropper::EndDrag()
{
    // The parent's reference may be the last one, so this one must outlive RemoveChild.
    const RCPtr<LControl> self(this);
    LControl::EndDrag();
    if (const RCPtr<LControl> parent = mParent)
        parent->RemoveChild(self);
}

void LDropper::OnConditionsChanged(const ConstRCPtr<LConditionsParam>& conditions)
{
    if (!conditions)
        return;
    if (detail::Gained(conditions->OldConditions, conditions->NewConditions, ConditionLeftPressed))
    {
        SetDragMode(1, 3);
        SetDragThreshold(0);
        SetIntProperty(0);
    }
}

VXRESULT LDropper::OnInitialized()
{
    SetNotFocusable(true);
    SetVisible(true);
    return S_OK;
}

} // namespace VX
