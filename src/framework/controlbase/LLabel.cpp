#include "framework/controlbase/LLabel.h"

namespace VX
{

LLabel::LLabel(const ConstRCPtr<LControl>& parent, const String& name) : LControl(parent, name)
{
}

LLabel::~LLabel() = default;

VXRESULT LLabel::OnInitialized()
{
    // Runs after the create parameters, so "NOT_FOCUSABLE" cannot undo it.
    SetNotFocusable(true);
    return S_OK;
}

void LLabel::GetToolTipText(String& text)
{
    text = IsTextClipped() ? mText : mToolTip;
}

} // namespace VX
