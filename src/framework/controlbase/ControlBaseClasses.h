#pragma once
// The skin classes the control base itself provides (panels and labels), for the application's
// registration table.

#include "framework/skin/SkinDescriptors.h"

#include <cstddef>

namespace VX
{

class LControlFactory;

struct ControlBaseClass
{
    const wchar_t* name;
    ControlCreateFunction create;
};

// "Framework.Label", "PresetEditor.MainControl.DeviceView.ControllerBody" (labels),
// "Framework.Panel", "Framework.ScrollChannel", "Framework.ComboSlider.DropDownPanel",
// "Framework.CenteredSliderBounds", "PresetEditor.ProgramBankPanel" (panels).
const ControlBaseClass* GetControlBaseClasses(std::size_t& count);

// Registers them with the factory; a class registered before keeps its first function. The
// first failure, else 0.
VXRESULT RegisterControlBaseClasses(LControlFactory& factory);

} // namespace VX
