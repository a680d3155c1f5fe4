#pragma once
// Questions about a control that input, focus and drawing each ask.

#include "framework/controlbase/LControl.h"

namespace VX::detail
{

// Visible and enabled counting the ancestors: it may take input, and Tab may stop on it.
inline bool IsUsable(const LControl& control)
{
    return control.IsEffectivelyVisible(true) && control.IsEnabled(true);
}

// A control without a layout yet clips to its parent.
inline bool ClipsToParent(const LControl& control)
{
    const RCPtr<LLayoutDescriptor>& layout = control.GetLayout();
    return !layout || layout->ClipToParent;
}

} // namespace VX::detail
