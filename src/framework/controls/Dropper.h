#pragma once
// VX::LDropper and VX::LFileDropper, skin classes "Framework.Dropper" and
// "Framework.FileDropper": a control the user presses and drags onto a drop target, which
// leaves its parent once dropped, on a target or on nothing. The two behave the same; neither
// takes files dropped from outside the program. UI thread only.

#include "framework/controlbase/LControl.h"

namespace VX
{

class LDropper : public LControl
{
public:
    LDropper(const ConstRCPtr<LControl>& parent, const String& name);
    ~LDropper() override;

    // ---- LControl
    // The drop goes to the target, then the dropper leaves; it is destroyed at the next idle
    // pass, never inside this call.
    void EndDrag() override;
    // A press starts moving the dropper with the pointer at once.
    void OnConditionsChanged(const ConstRCPtr<LConditionsParam>& conditions) override;
    VXRESULT OnInitialized() override;
};

class LFileDropper : public LDropper
{
public:
    using LDropper::LDropper;
};

} // namespace VX
