#pragma once
// VX::LLabel: a control that only shows its text through its looks, never takes focus, and
// offers its own text as the tool tip while the text does not fit. UI thread only.

#include "framework/controlbase/LControl.h"

namespace VX
{

class LLabel : public LControl
{
public:
    LLabel(const ConstRCPtr<LControl>& parent, const String& name);
    ~LLabel() override;

    // Never focusable, whatever the create parameters say.
    VXRESULT OnInitialized() override;
    // The label's own text while it is clipped, else the "TOOLTIP" string.
    void GetToolTipText(String& text) override;
};

} // namespace VX
