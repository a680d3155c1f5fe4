#pragma once
// The editor's note and colour controls by their skin class names.

namespace VX
{

// Puts the note selector, the colour selector with its palette, and the colour swatch into the
// editor's class table; false when the table lacks one of their names.
bool RegisterSelectorControlClasses();

} // namespace VX
