/*
 * Ties skin class names to the functions that create their controls, and hands the table out or
 * registers it entry by entry with a factory. Several names share a creator: two make labels, five
 * make panels.
 */
#include "framework/controlbase/ControlBaseClasses.h"

#include "framework/controlbase/LLabel.h"
#include "framework/controlbase/LPanel.h"
#include "framework/skin/ControlFactory.h"

#include <iterator>

namespace VX
{

namespace
{

constexpr ControlBaseClass kClasses[] = {
    {L"Framework.Label", &CreateControlOf<LLabel>},
    {L"PresetEditor.MainControl.DeviceView.ControllerBody", &CreateControlOf<LLabel>},
    {L"Framework.Panel", &CreateControlOf<LPanel>},
    {L"Framework.ScrollChannel", &CreateControlOf<LPanel>},
    {L"Framework.ComboSlider.DropDownPanel", &CreateControlOf<LPanel>},
    {L"Framework.CenteredSliderBounds", &CreateControlOf<LPanel>},
    {L"PresetEditor.ProgramBankPanel", &CreateControlOf<LPanel>},
};

} // namespace

const ControlBaseClass* GetControlBaseClasses(std::size_t& count)
{
    count = std::size(kClasses);
    return kClasses;
}

VXRESULT RegisterControlBaseClasses(LControlFactory& factory)
{
    for (const ControlBaseClass& entry : kClasses)
    {
        // A failure ends the loop: entries before it stay registered, and those after it are not
        // tried.
        const VXRESULT result = factory.RegisterControlCreateFunction(String(entry.name), entry.create);
        if (VX_FAILED(result))
            return result;
    }
    return S_OK;
}

} // namespace VX
