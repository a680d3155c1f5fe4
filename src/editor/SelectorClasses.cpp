/*
 * Ties the skin class names of the note and colour controls to functions that create them.
 */
#include "editor/SelectorClasses.h"

#include "editor/Application.h"
#include "editor/ColorControls.h"
#include "editor/MidiNoteSelector.h"

namespace VX
{

bool RegisterSelectorControlClasses()
{
    bool all = LApplication::SetEditorControlClass(L"PresetEditor.MidiNoteSelector", &CreateControlOf<LMidiNoteSelector>);
    // The &= operator does not short-circuit, so the remaining classes are still registered after
    // one name fails, and the result is false if one did.
    all &= LApplication::SetEditorControlClass(L"PresetEditor.DynamicColorLabel", &CreateControlOf<LDynamicColorLabel>);
    all &= LApplication::SetEditorControlClass(L"PresetEditor.ColorSelectorComboView",
                                               &CreateControlOf<LColorSelectorComboView>);
    all &= LApplication::SetEditorControlClass(L"PresetEditor.ColorSelectorComboView.View",
                                               &CreateControlOf<LColorPaletteView>);
    return all;
}

} // namespace VX
