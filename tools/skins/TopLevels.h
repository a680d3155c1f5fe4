#pragma once
// The menu bar at the top of the main control and the skins' other top-level controls: the
// About box, the tool tip and the context menu.

#include "SkinDocument.h"

namespace Skins
{

// Looks of the About box, the logos and the menus' scroll bars; after DefineControlLooks.
void DefineTopLevelLooks(SkinDocument& document, const Density& density);
// The bar "mainMenu" across the top of the main control, its entry template and popup.
void AddMainMenu(Control& mainControl, const Density& density);
// "dialogAbout", "toolTip" and "contextMenu", after the skin's main control.
void AddTopLevels(SkinDocument& document, const Density& density);

} // namespace Skins
