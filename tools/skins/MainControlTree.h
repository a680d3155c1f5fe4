#pragma once
// The picture of the controller inside the main control: the device view with the knob bank,
// the pad bank, the strip of shared settings and the program bank, every setting at the place
// tools/layout gives it.

#include "SkinDocument.h"

namespace Skins
{

// Colours of the tree's own looks; once for both skins, after DefineSharedLooks.
void DefineMainControlColours(SkinDocument& document);
// The looks and look lists the tree names, in one density; after DefineControlLooks.
void DefineMainControlLooks(SkinDocument& document, const Density& density);
// "viewDevice" and everything under it, below the menu bar's room.
void AddDeviceView(Control& mainControl, const Density& density);

} // namespace Skins
