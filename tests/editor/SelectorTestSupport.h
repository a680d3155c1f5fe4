/*
 * Builds skin and string-table XML as plain text and drives the window opened from it. Each
 * control's markup is nested inside its parent's, up to one root control, and lengths are scaled
 * while the text is made, so the scale has to be set first. The fixture registers the control
 * classes in its set-up. A test then loads the skin before sending keys or clicks, and value
 * changes heard from a watched control gather in one string that the test reads and empties.
 */
#pragma once
// Shared by the note and colour selector tests: a small skin with a note selector, a colour
// selector with its palette and a swatch, the editor's classes registered through its table,
// and keys sent to the window's focus as the keyboard would.

#include "../controls/TextBoxTestSupport.h"

#include "editor/Application.h"
#include "editor/ColorControls.h"
#include "editor/MidiNoteSelector.h"
#include "editor/SelectorClasses.h"
#include "framework/controlbase/LLabel.h"
#include "framework/controls/Button.h"
#include "framework/controls/NumericUpDown.h"
#include "framework/skin/EventParams.h"
#include "framework/skin/KeyCode.h"

#include <cstdio>

namespace SelectorTest
{

using namespace ControlsTest;
using VX::RCPtr;

// Every length of the skin is multiplied by this, for the pictures at high density.
inline int& SkinScale()
{
    // One value for the whole process, so it outlives a test: whoever changes it has to put it
    // back to 1, or later skins come out enlarged.
    static int scale = 1;
    return scale;
}

// One control with its children. inner lands between the tags, after the Skin element; extra lands
// in the opening tag as further attributes. Nothing is escaped, so the strings must already be
// valid XML.
inline std::string Element(const char* cls, const char* name, int x, int y, int w, int h, const char* looks,
                           const std::string& inner = "", const char* extra = "")
{
    // Read on each call: at scale 2 an x of 76 is written as 152. Callers pass unscaled lengths,
    // as scaling them first would apply the factor twice.
    const int k = SkinScale();
    x *= k;
    y *= k;
    w *= k;
    h *= k;
    return std::string("<SubControl Class=\"") + cls + "\" Name=\"" + name + "\" XPositionAbs=\"" + std::to_string(x) +
           "\" YPositionAbs=\"" + std::to_string(y) + "\" XSizeAbs=\"" + std::to_string(w) + "\" YSizeAbs=\"" +
           std::to_string(h) + "\" " + extra + "><Skin Name=\"s\" LookList=\"" + looks + "\"/>" + inner +
           "</SubControl>";
}

// The result goes at the front of an Element's inner text, ahead of the child controls.
inline std::string Params(const std::string& entries)
{
    return "<CreateParamList>" + entries + "</CreateParamList>";
}

inline std::string Param(const char* id, const char* value)
{
    return std::string("<CreateParam ID=\"") + id + "\">" + value + "</CreateParam>";
}

// The selector: the up-down fills it, the names sit at its right edge.
inline std::string NoteSelectorXml(const char* name, int x, int y)
{
    // Across the 140 pixels: text box 0 to 48, the two step buttons stacked at 48 to 64, then a
    // gap up to the labels at 76.
    const std::string upDown =
        Element("Framework.NumericUpDown", "numericUpDown", 0, 0, 140, 20, "Back",
                Element("Framework.TextBox", "textBox", 0, 0, 48, 20, "Text", "", "TabStop=\"1\"") + Element("Framework.Button", "buttonUp", 48, 0, 16, 10, "Step") +
                    Element("Framework.Button", "buttonDown", 48, 10, 16, 10, "Step"));
    return Element("PresetEditor.MidiNoteSelector", name, x, y, 140, 20, "Back",
                   upDown + Element("Framework.Label", "noteNameLabel", 76, 0, 32, 20, "Name") +
                       Element("Framework.Label", "octaveNameLabel", 108, 0, 32, 20, "Name"));
}

// The drop-down shows outside the selector. 16 buttons four to a row, 24 pixels with 4 between, then the text box under them.
inline std::string PaletteXml()
{
    // Shared by all sixteen buttons; only the first also gets an initial value, so one colour
    // starts out chosen.
    const std::string radio = Param("IS_RADIO", "true") + Param("AUTO_VALUE_SET", "true");
    std::string buttons;
    for (int i = 0; i < 16; ++i)
    {
        const std::string name = "color" + std::to_string(i + 1);
        const std::string tab = "TabStop=\"" + std::to_string(i + 1) + "\"";
        // For i = 5, column 1 and row 1 give x = 8 + 28 = 36 and y = 28 + 28 = 56, for the button
        // color6 with tab stop 6. The text box follows the last button with tab stop 17.
        buttons += Element("Framework.Button", name.c_str(), 8 + (i % 4) * 28, 28 + (i / 4) * 28, 24, 24, "Glass",
                           Params(radio + (i == 0 ? Param("INITIAL_VALUE", "1") : "")), tab.c_str());
    }
    // The y of 20 is the combo's own height, so the view hangs directly below it. It is far larger
    // than the 40 by 20 combo, hence ClipToParent="false". The width is four buttons, three gaps
    // and a margin of 8 on both sides: 96 + 12 + 16 = 124.
    return Element("PresetEditor.ColorSelectorComboView.View", "view", 0, 20, 124, 196, "PaletteBack",
                   Params(Param("NOT_FOCUSABLE", "false")) +
                       Element("Framework.Label", "shortcutsLabel", 8, 4, 108, 20, "Caption") + buttons +
                       Element("Framework.Label", "colorLabel", 8, 144, 108, 20, "Caption") +
                       Element("Framework.TextBox", "colorTextBox", 8, 168, 72, 20, "Text", "", "TabStop=\"17\""),
                   "ClipToParent=\"false\"");
}

// extra is markup for more controls, placed last inside the root; it can use the look lists
// defined here by name.
inline std::string SelectorSkin(const std::string& extra = "")
{
    SkinBuilder builder;
    builder.LookList("Step", NumberedLooks(0xFF404000))
        .LookList("Name", {{0xFFFFFFFF, 0, 0xFF000000, 0.5f, 1}})
        .LookList("Caption", {{0xFF2B2B2B, 0, 0xFFE0E0E0, 0.0f, 0}})
        .LookList("Glass", std::vector<Fill>(14, Fill{0x10FFFFFF}))
        .LookList("PaletteBack", {{0xFF2B2B2B}})
        .LookList("Combo", NumberedLooks(0xFF606000))
        .LookList("Swatch", {{0xFF808080}});
    // With the combo at 200, 10 the palette covers 200 to 324 across and 30 to 226 down, inside
    // the 400 by 300 root and clear of the note selector, which ends at x = 150.
    const std::string combo = Element("PresetEditor.ColorSelectorComboView", "colors", 200, 10, 40, 20, "Combo",
                                      Params(Param("NOT_FOCUSABLE", "false")) + PaletteXml());
    return builder.LookList("Text", TextBoxLooks())
        .LookList("Back", {{0xFFFFFFFF}})
        .Controls(Element("Test.Control", "root", 0, 0, 400, 300, "Back",
                          NoteSelectorXml("note", 10, 80) + combo +
                              Element("PresetEditor.DynamicColorLabel", "swatch", 250, 10, 30, 20, "Swatch") + extra))
        .Document();
}

// A name's place in the list becomes its key: the first is ITEM.00, the eleventh ITEM.10.
// Reordering a list therefore changes which text a key gives.
inline std::string NameTable(const char* id, const std::vector<const char*>& names)
{
    std::string table = std::string("<StringTable ID=\"") + id + "\">";
    char key[16];
    for (std::size_t i = 0; i < names.size(); ++i)
    {
        std::snprintf(key, sizeof key, "ITEM.%02zu", i);
        table += std::string("<String ID=\"") + key + "\"><Locale LCID=\"0x0409\">" + names[i] + "</Locale></String>";
    }
    return table + "</StringTable>";
}

// The part of a table ID after the bar repeats the Name given to the label in the skin, so
// renaming a label means changing both. Octave names start at -1, so ITEM.05 reads "4".
inline std::string SelectorStrings()
{
    return "<Root>" +
           NameTable("PresetEditor.MidiNoteSelector|noteNameLabel",
                     {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"}) +
           NameTable("PresetEditor.MidiNoteSelector|octaveNameLabel",
                     {"-1", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}) +
           "<StringTable ID=\"PresetEditor.ColorSelectorComboView.View|colorLabel\"><String ID=\"LABEL\">"
           "<Locale LCID=\"0x0409\">Color #:</Locale></String></StringTable>"
           "<StringTable ID=\"PresetEditor.ColorSelectorComboView.View|shortcutsLabel\"><String ID=\"LABEL\">"
           "<Locale LCID=\"0x0409\">Color Shortcuts:</Locale></String></StringTable></Root>";
}

class SelectorFixture : public TextBoxFixture
{
protected:
    void SetUp() override
    {
        TextBoxFixture::SetUp();
        // A failure here leaves SetUp at once, and the test body is not run.
        ASSERT_TRUE(VX::RegisterSelectorControlClasses());
        std::size_t count = 0;
        const VX::LFrameworkApp::ControlClass* classes = VX::LApplication::GetEditorControlClasses(count);
        for (std::size_t i = 0; i < count; ++i)
            m_factory->RegisterControlCreateFunction(VX::String(classes[i].name), classes[i].create);
    }

    // The default skin is built anew at each call, so a SkinScale set just before it takes effect.
    // A skin passed in needs a control named "root", which is the one opened.
    void LoadSkin(const std::string& skin = SelectorSkin())
    {
        Load(skin, SelectorStrings());
        Open("root");
    }

    // A key as the keyboard sends it to the window's focus.
    void Key(std::uint32_t virtualKey, std::uint32_t modifiers = 0)
    {
        window->DispatchKey(VX::LKeyParam::Create(VX::KeyCode::FromVirtualKey(virtualKey, true, 0, modifiers), 1));
    }
    // Sends characters, where Key sends virtual keys. Each byte becomes one key, so the text has
    // to be ASCII.
    void TypeKeys(const char* text)
    {
        for (const char* c = text; *c; ++c)
            window->DispatchKey(VX::LKeyParam::Create(VX::KeyCode(static_cast<wchar_t>(*c), 0), 0));
    }
    void Enter() { Key(0x0D); }

    // The value changes a control announces, by their value in its range: "VALUE 61".
    void Watch(VX::LControl& control)
    {
        ear->Listen(control, L"NID_VALUE_CHANGE");
        // The entry does not say which control spoke. A payload that is not an LValueParam leaves
        // the bare word "VALUE"; %.10g writes 61.0 as "61" and 0.5 as "0.5".
        ear->onHeard = [this](VX::LNotificationDistributor*, VX::LNotification* notification) {
            char text[64] = "VALUE";
            if (const auto value = notification->GetPayloadAs<VX::LValueParam>())
                std::snprintf(text, sizeof text, "VALUE %.10g", value->Value);
            said += (said.empty() ? "" : ", ") + std::string(text);
        };
    }
    // Hands over what was heard and leaves the record empty, so a second call straight after
    // returns "" and each check sees only what is new.
    std::string Said()
    {
        std::string text;
        text.swap(said);
        return text;
    }

    // Presses and releases 4 pixels in from the top left corner. The offset is not scaled, and it
    // fits even the 16 by 10 step buttons.
    void Click(VX::LControl& control)
    {
        const VX::Point at = control.GetRootRect().RoundToInt().TopLeft();
        Press(at.x + 4, at.y + 4);
        Release(at.x + 4, at.y + 4);
    }

    // Filled by the handler Watch installs, oldest first, as in "VALUE 60, VALUE 61", and emptied
    // by Said.
    std::string said;
};

} // namespace SelectorTest
