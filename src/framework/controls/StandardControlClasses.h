#pragma once
// The standard controls by their skin class names ("Framework.PopupMenu", "Framework.Slider",
// ...), and the menu reader the control base calls.

#include "framework/core/Result.h"

namespace VX
{

class LControlFactory;

// Registers the classes with the factory (a class registered before keeps its first function)
// and installs LMenuDescriptor::LoadItems as the control base's menu reader. The first failure,
// else 0.
VXRESULT RegisterStandardControls(LControlFactory& factory);

} // namespace VX
