#pragma once
// One family of looks for buttons, boxes, lists and menus, with hover, pressed, focused and
// disabled states, in both densities. Look lists are named for the controls that use them;
// those holding pictures or lengths carry the density's suffix (Density::Name).

#include "SkinDocument.h"

namespace Skins
{

// Colours and the colour parts that give text its colour; defined once for both skins.
void DefineSharedLooks(SkinDocument& document);
void DefineControlLooks(SkinDocument& document, const Density& density);

} // namespace Skins
