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

// A look framed by one cell of a drawn sheet cut in nine, named look + the density's suffix.
Look FramedLook(SkinDocument& document, const Density& density, const std::string& look, const std::string& sheet,
                int cell);
// One square cell of a drawn sheet as a part (x, y, size in "Skin1" pixels); answers its name.
std::string SheetCell(SkinDocument& document, const Density& density, const std::string& name,
                      const std::string& sheet, int x, int y, int size);

} // namespace Skins
