/*
 * Builds the controller's device view: its colours, its looks and the tree of controls that wears
 * them. DefineMainControlColours adds names without a density suffix and belongs once in a
 * document, DefineMainControlLooks adds the suffixed looks for one density, and AddDeviceView
 * hangs the program buttons, knobs, pads and shared settings under the main control. The tree
 * refers to looks by name alone, both its own and those from Looks.h such as "TextBox" and
 * "Popup", so the document needs both sets. Looks scale their lengths through Density, while the
 * tree passes Layout's lengths on unscaled and uses Density to choose names.
 */
#include "MainControlTree.h"

#include "Looks.h"
#include "ScrollBars.h"
#include "layout/ControllerLayout.h"

#include <string>
#include <vector>

namespace Skins
{

namespace
{

using Layout::Rect;

// A container's look: nothing of its own, but a control without a look shows no children.
const char* const kClear = "Device.Clear";

// Has to keep the same prefix as FillPart in Looks.cpp, because colours such as "Accent" and
// "Clear" are defined there and only named here.
std::string FillPart(const std::string& name)
{
    return "Fill." + name;
}

std::string Number(int n)
{
    return std::to_string(n);
}

// ---- looks

// A small flat button with an arrow: the steppers of the number boxes and the ends of the
// scroll bars.
void ArrowButtons(SkinDocument& document, const Density& d, const std::string& name, int arrow)
{
    // SheetCell adds the density suffix and returns the full name, so the bare name goes in. arrow
    // is a column of the sheet: its normal picture is in the first row, the disabled one in the
    // row below.
    const std::string lit = SheetCell(document, d, "Device.Arrow." + name, "Arrows", arrow * Layout::kArrowCell, 0,
                                      Layout::kArrowCell);
    const std::string dim = SheetCell(document, d, "Device.Arrow." + name + ".Disabled", "Arrows",
                                      arrow * Layout::kArrowCell, Layout::kArrowCell, Layout::kArrowCell);
    const std::string base = "Device.ArrowButton." + name;
    struct State
    {
        const char* suffix;
        const char* fill;
        bool disabled;
    };
    const State states[] = {{".Normal", "Device.Stepper", false},
                            {".Hover", "Device.StepperHover", false},
                            {".Pressed", "Accent", false},
                            {".Disabled", "Device.Stepper", true}};
    for (const State& state : states)
        document.AddLook(d.Name(base + state.suffix))
            .Client(FillPart(state.fill))
            .NonClient(state.disabled ? dim : lit, Dock{});
    // The list has the order of Button in Looks.cpp, but 3 to 5 repeat normal, hover and pressed,
    // so an arrow button does not show focus.
    const std::string normal = d.Name(base + ".Normal"), hover = d.Name(base + ".Hover"),
                      pressed = d.Name(base + ".Pressed"), disabled = d.Name(base + ".Disabled");
    document.LookList(d.Name(base), {normal, hover, pressed, normal, hover, pressed, disabled, pressed, pressed, pressed,
                                     pressed, pressed, pressed, disabled});
}

void ScrollBarLooks(SkinDocument& document, const Density& d)
{
    document.AddLook(d.Name("Device.ScrollChannel")).Client(FillPart("Device.Channel"));
    document.AddLook(d.Name("Device.ScrollChannel.Clicked")).Client(FillPart("Device.StepperHover"));
    document.LookList(d.Name("Device.ScrollChannel"),
                      {d.Name("Device.ScrollChannel"), d.Name("Device.ScrollChannel.Clicked")});
    const std::string off = d.Name("Device.Thumb"), hover = d.Name("Device.Thumb.Hover"),
                      pressed = d.Name("Device.Thumb.Pressed");
    // Keeps the thumb's fill off each side so that the channel shows around it. It is scaled once
    // here; the far sides take it negative.
    const int inset = d(2);
    document.AddLook(off).Client(FillPart("Device.Thumb"), inset, inset, -inset, -inset);
    document.AddLook(hover).Client(FillPart("Device.ThumbHover"), inset, inset, -inset, -inset);
    document.AddLook(pressed).Client(FillPart("Accent"), inset, inset, -inset, -inset);
    // Positions 1, 2, 4 and 5 are the ones that differ from the resting thumb; 6 to 13 all rest.
    document.LookList(d.Name("Device.Thumb"), {off, hover, pressed, off, hover, pressed, off, off, off, off, off, off,
                                               off, off});
    // Same fill as the channel, so the corner and the bars read as one surface.
    document.AddLook(d.Name("Device.Corner")).Client(FillPart("Device.Channel"));
    document.LookList(d.Name("Device.Corner"), {d.Name("Device.Corner")});
}

// A flat frame of one-pixel edges around a clear middle, so what lies under shows through;
// inset moves it in from the edge.
Look& Outline(Look& look, const Density& d, const std::string& colour, int width = 1, int inset = 0)
{
    // Both lengths are scaled here, so callers pass them unscaled. Right and bottom take the inset
    // negative because they count inward from the far edge.
    const int line = d(width), in = d(inset);
    return look.NonClient(FillPart(colour), Dock{.left = in, .top = in, .right = -in, .height = line})
        .NonClient(FillPart(colour), Dock{.left = in, .right = -in, .bottom = -in, .height = line})
        .NonClient(FillPart(colour), Dock{.left = in, .top = in, .bottom = -in, .width = line})
        .NonClient(FillPart(colour), Dock{.top = in, .right = -in, .bottom = -in, .width = line});
}

void ColourLooks(SkinDocument& document, const Density& d)
{
    // the selector: a frame around the swatch under it, and the drop arrow on a dark cap
    const std::string arrow = SheetCell(document, d, "Device.Arrow.Palette", "Arrows",
                                        Layout::kArrowDown * Layout::kArrowCell, 0, Layout::kArrowCell);
    // AddColorSetting takes the same kStepperWidth + 2 off the swatch's width. Change one without
    // the other and the cap covers the colour or leaves a wider gap.
    const int cap = d(Layout::kStepperWidth + 2);
    struct State
    {
        const char* suffix;
        const char* edge;
        int width;
    };
    const State states[] = {{".Closed", "Separator", 1}, {".Hover", "TextDim", 1}, {".Focused", "Accent", 2}};
    for (const State& state : states)
    {
        Look look = document.AddLook(d.Name(std::string("Device.ColorCombo") + state.suffix));
        // nearly clear, not clear: a clear pixel lets the press through to the swatch
        look.Client(FillPart("NearlyClear"))
            .NonClient(FillPart("Device.Stepper"), Dock{.top = 0, .right = 0, .bottom = 0, .width = cap})
            .NonClient(arrow, Dock{.right = -d(2), .width = d(Layout::kArrowCell)});
        Outline(look, d, state.edge, state.width);
    }
    const std::string closed = d.Name("Device.ColorCombo.Closed"), hover = d.Name("Device.ColorCombo.Hover"),
                      focused = d.Name("Device.ColorCombo.Focused");
    // The density is a word in this name instead of the usual suffix. AddColorSetting picks the
    // name by the same test on scale, so the two must agree. The order is that of the ComboBox
    // list: focus at 1, hover at 2.
    document.LookList(d.scale == 2 ? "PresetEditor.ColorComboView.HighDPI" : "PresetEditor.ColorComboView.StandardDPI",
                      {closed, focused, hover, focused, focused, focused, closed});

    // a palette's swatch button: the palette paints the colour; the button adds only its edge
    Look swatchHover = document.AddLook(d.Name("Device.Swatch.Hover"));
    Outline(swatchHover.Client(FillPart("NearlyClear")), d, "Text");
    Look swatchOn = document.AddLook(d.Name("Device.Swatch.On"));
    Outline(swatchOn.Client(FillPart("NearlyClear")), d, "Accent", 2);
    // the swatch Tab has reached: a light ring, inside the accent frame when it is on
    Look swatchFocused = document.AddLook(d.Name("Device.Swatch.Focused"));
    Outline(swatchFocused.Client(FillPart("NearlyClear")), d, "Text", 2);
    Look swatchOnFocused = document.AddLook(d.Name("Device.Swatch.OnFocused"));
    // The inner call draws the accent frame, 2 wide, at the rim; the outer call adds a ring that
    // starts at inset 2, right where the frame ends. A smaller inset would paint over the accent.
    Outline(Outline(swatchOnFocused.Client(FillPart("NearlyClear")), d, "Accent", 2), d, "Text", 1, 2);
    const std::string clear = "NearlyClear", h = d.Name("Device.Swatch.Hover"), on = d.Name("Device.Swatch.On"),
                      f = d.Name("Device.Swatch.Focused"), onF = d.Name("Device.Swatch.OnFocused");
    // Off and at rest, a swatch uses the shared nearly clear look, which still takes the press.
    // Focus wins over hover at 3 to 5; a swatch that is on shows its accent frame at 7 to 9 and
    // both frames at 10 to 12.
    document.LookList(d.Name("Device.Swatch"), {clear, h, h, f, f, f, clear, on, on, on, onF, onF, onF, on});
}

void PictureLooks(SkinDocument& document, const Density& d)
{
    // The part is cut with the same Layout sizes that the tree gives the control, so the two keep
    // the same proportions. The pictures below follow the same rule; a new size belongs in Layout.
    document.ImagePart(d.Name("ControllerBody"), d.Image("Controller Body"), 0, 0, d(Layout::kBodyWidth),
                       d(Layout::kBodyHeight), Resize::Stretch);
    document.AddLook(d.Name("Device.Body")).Client(d.Name("ControllerBody"));
    document.LookList(d.Name("Device.Body"), {d.Name("Device.Body")});

    // Only the width and height of the layout rect count here; its x and y place the control in
    // AddPad.
    document.ImagePart(d.Name("Device.PadPicture"), d.Image("Pad"), 0, 0, d(Layout::kPadImage.w),
                       d(Layout::kPadImage.h), Resize::Stretch);
    document.AddLook(d.Name("Device.PadPicture")).Client(d.Name("Device.PadPicture"));
    document.LookList(d.Name("Device.PadPicture"), {d.Name("Device.PadPicture")});

    document.ImagePart(d.Name("Device.KnobPicture"), d.Image("Knob"), 0, 0, d(Layout::kKnobImage.w),
                       d(Layout::kKnobImage.h), Resize::Stretch);
    document.AddLook(d.Name("Device.KnobPicture")).Client(d.Name("Device.KnobPicture"));
    document.LookList(d.Name("Device.KnobPicture"), {d.Name("Device.KnobPicture")});

    document.ImagePart(d.Name("Device.UsbLight"), d.Image("Usb Light"), 0, 0, d(Layout::kUsbLight.w),
                       d(Layout::kUsbLight.h), Resize::Stretch);
    document.AddLook(d.Name("Device.UsbLight")).Client(d.Name("Device.UsbLight"));
    document.LookList(d.Name("Device.UsbLight"), {d.Name("Device.UsbLight")});

    document.AddLook(d.Name("Device.Background")).Client(FillPart("Background"));
    document.LookList(d.Name("Device.Background"), {d.Name("Device.Background")});

    // the note's name beside its number, in the accent colour, to the right
    document.AddLook(d.Name("Device.NoteName"))
        .Client(FillPart("Clear"))
        .Text(FillPart("Accent"), TextArea{0, 0, 0, 0, 1.0});
    // Seven equal entries, so a disabled label looks like an enabled one. The Label list in
    // Looks.cpp differs: its entry 6 is dim.
    document.LookList(d.Name("Device.NoteName"), std::vector<std::string>(7, d.Name("Device.NoteName")));
    // a setting's printed name, dim like the print on the hardware's panel
    document.AddLook(d.Name("Device.SettingLabel"))
        .Client(FillPart("Clear"))
        .Text(FillPart("Text"), TextArea{0, 0, 0, 0, 0.0});
    document.LookList(d.Name("Device.SettingLabel"), std::vector<std::string>(7, d.Name("Device.SettingLabel")));
}

// ---- the tree

Control& Place(Control& control, const Rect& rect)
{
    // The rect is relative to the control's parent, not to the view; rects given in view
    // coordinates go through Within first.
    return control.Position(rect.x, rect.y).Size(rect.w, rect.h);
}

// A part of a setting shows the setting's tip, which its panel holds: the pointer may rest on
// the printed name, the box or its arrows.
Control& ParentTip(Control& control)
{
    // Set on each level below the panel: on an arrow, on its number box and, for a note, on the
    // selector around that box. The arrow's parent is the box, so a level left out would cut it
    // off from the panel's tip.
    return control.Param("USE_PARENT_TOOLTIP", "True");
}

// The device view's and the drop lists' bars, in the device's colours.
void AddDeviceScrollBars(Control& view, const Density& d, const std::string& cornerClass)
{
    const auto arrow = [&](const char* name) { return d.Name(std::string("Device.ArrowButton.") + name); };
    // Filled by position with plain names, so two swapped entries would still compile and show up
    // only as wrong pictures.
    const BarLooks looks{d.Name("Device.Corner"), kClear,        d.Name("Device.ScrollChannel"),
                         d.Name("Device.Thumb"),  arrow("Up"),   arrow("Down"),
                         arrow("Left"),           arrow("Right")};
    AddScrollBars(view, cornerClass, looks, Layout::kScrollBarThickness, BarLength::ToCorner);
}

// A number box: the text, the steppers at its right, and the zero-size slider every up-down
// of the skins carries.
void AddUpDown(Control& upDown, const Density& d, int width, int height)
{
    // A box 60 wide with steppers of 14 gives the text 46 and puts both arrows at x = 46.
    const int text = width - Layout::kStepperWidth;
    ParentTip(upDown.Child("Framework.TextBox", "textBox")).Position(0, 0).Size(text, height).Looks(d.Name("TextBox"));
    ParentTip(upDown.Child("Framework.Button", "buttonUp"))
        .Position(text, 0)
        .Size(Layout::kStepperWidth, height / 2)
        .Looks(d.Name("Device.ArrowButton.Up"));
    // Takes what the division left over, so an odd height loses no pixel: 21 splits into 10 and
    // 11.
    ParentTip(upDown.Child("Framework.Button", "buttonDown"))
        .Position(text, height / 2)
        .Size(Layout::kStepperWidth, height - height / 2)
        .Looks(d.Name("Device.ArrowButton.Down"));
    upDown.Child("Framework.Slider", "slider1").Position(0, 0).Size(0, 0);
}

// The list that drops from a closed list: hidden, free of its parent's clip, above its siblings,
// at the box's lower edge and as wide as the box, its left edge on the box's (not on the box's
// client area, which the frame indents).
void AddDropList(Control& comboBox, const Density& d)
{
    Control& list = comboBox.Child("Framework.ListBox", "listBox");
    // The list has to leave the parent's clip because it lies wholly below the box.
    // kDropListMaxHeight caps its height; rows beyond that are what the scroll bars are for.
    list.Attr("IsVisible", "False")
        .Attr("ClipToParent", "False")
        .Attr("Z_Order", "5")
        .Attr("XPositionToControl", "Parent")
        .Attr("YPositionToControl", "Parent")
        .Attr("YPositionRel", "1")
        .Attr("XSizeToControl", "Parent")
        .Attr("XSizeRel", "1")
        .Attr("XSizeAbs", "0")
        .Length("YSizeAbs", Layout::kDropListHeight)
        .Length("YMaxSizeAbs", Layout::kDropListMaxHeight)
        .Looks(d.Name("Popup"));
    AddDeviceScrollBars(list, d, "PresetEditor.MainControl.DeviceView.ControllerBody");
    // The row measures from the list's client area, while the list measures from its parent. The
    // Popup look keeps one pixel on each side for its edge, which a row as wide as the whole list
    // would cover.
    list.Child("Framework.ListBoxItem", "templateItem")
        .Attr("XSizeToControl", "Client")
        .Attr("XSizeRel", "1")
        .Attr("XSizeAbs", "0")
        .Length("YSizeAbs", Layout::kListRowHeight)
        .Looks(d.Name("ListRow"));
}

// A setting edited in a closed list, with its printed name at the left when it has one.
void AddListSetting(Control& parent, const Density& d, const std::string& className, const std::string& name,
                    const Rect& rect, int labelWidth)
{
    // Positions start again at 0 inside the panel, so the children use just rect's width and
    // height.
    Control& panel = Place(parent.Child(className, name), rect).Looks(kClear);
    // Without a label the list takes the full width. With a rect 100 wide and a labelWidth of 40,
    // the list starts at 40 and is 60 wide.
    if (labelWidth > 0)
        ParentTip(panel.Child("Framework.Label", "label"))
            .Position(0, 0)
            .Size(labelWidth, rect.h)
            .Looks(d.Name("Device.SettingLabel"));
    Control& combo = ParentTip(panel.Child("Framework.ComboBox", "comboBox"))
                         .Position(labelWidth, 0)
                         .Size(rect.w - labelWidth, rect.h)
                         .Looks(d.Name("ComboBox"));
    AddDropList(combo, d);
}

// A setting edited as a number: "CC:", "PG:", "MIN:", "MAX:".
void AddNumberSetting(Control& parent, const Density& d, const std::string& className, const std::string& name,
                      const Rect& rect, int labelWidth)
{
    // Unlike AddListSetting, this makes the label whatever its width, so labelWidth should be
    // above 0 and leave room for the text and the steppers.
    Control& panel = Place(parent.Child(className, name), rect).Looks(kClear);
    ParentTip(panel.Child("Framework.Label", "label"))
        .Position(0, 0)
        .Size(labelWidth, rect.h)
        .Looks(d.Name("Device.SettingLabel"));
    const int width = rect.w - labelWidth;
    Control& upDown = ParentTip(panel.Child("Framework.NumericUpDown", "parameterControl"))
                          .Position(labelWidth, 0)
                          .Size(width, rect.h)
                          .Looks(kClear);
    AddUpDown(upDown, d, width, rect.h);
}

// The note: its number in the box, its name and octave printed over the box's right end.
void AddNoteSetting(Control& pad, const Density& d, const Rect& rect)
{
    const int labelWidth = Layout::kPadLabelWidth;
    // One level deeper than AddNumberSetting: the selector wraps the number box and two labels.
    // Selector and box start at the same point with the same size, so a position in one holds in
    // the other.
    Control& panel = Place(pad.Child("PresetEditor.NoteEditPanel", "note"), rect).Looks(kClear);
    ParentTip(panel.Child("Framework.Label", "label"))
        .Position(0, 0)
        .Size(labelWidth, rect.h)
        .Looks(d.Name("Device.SettingLabel"));
    const int width = rect.w - labelWidth;
    Control& selector = ParentTip(panel.Child("PresetEditor.MidiNoteSelector", "parameterControl"))
                            .Position(labelWidth, 0)
                            .Size(width, rect.h)
                            .Looks(kClear);
    AddUpDown(ParentTip(selector.Child("Framework.NumericUpDown", "numericUpDown"))
                  .Position(0, 0)
                  .Size(width, rect.h)
                  .Looks(kClear),
              d, width, rect.h);
    // Both grow with their text toward the left, the octave's right edge just inside the box and
    // the name's on the octave's left edge; their text margins keep the two a space apart.
    const int right = width - Layout::kStepperWidth - 1;
    // With a width of 60 and steppers of 14 the text part is 46 wide and right is 45, one pixel
    // inside it. Anchor 1 puts the label's right edge there; the width of 1 is a start that Expand
    // widens.
    ParentTip(selector.Child("Framework.Label", "octaveNameLabel"))
        .Position(right, 0)
        .Attr("XPlacementAnchor", "1")
        .Size(1, rect.h)
        .Attr("TextOverflowXType", "Expand")
        .Looks(d.Name("Device.NoteName"));
    // Finds the other label by its name, so the two strings must match. Relative position 0 is
    // that label's left edge, which moves as the octave's text grows and takes the note's name
    // along.
    ParentTip(selector.Child("Framework.Label", "noteNameLabel"))
        .Attr("XPositionToControl", "octaveNameLabel")
        .Attr("XPositionRel", "0")
        .Attr("XPlacementAnchor", "1")
        .Length("YPositionAbs", 0)
        .Size(1, rect.h)
        .Attr("TextOverflowXType", "Expand")
        .Looks(d.Name("Device.NoteName"));
}

// The palette that drops from a colour selector: sixteen swatches and the colour's number.
// It opens below the selector, or above it where the window ends too soon; shifted by dx so it
// never hides the pad whose colour is being chosen.
void AddPalette(Control& selector, const Density& d, bool above, int dx)
{
    const Rect& p = Layout::kPalette;
    Control& view = selector.Child("PresetEditor.ColorSelectorComboView.View", "view");
    // Below, the palette's top (anchor 0) meets the selector's lower edge (relative 1); above, its
    // bottom (anchor 1) meets the upper edge (relative 0). For a selector 20 high and a palette
    // 100 high that is y 20 to 120, or -100 to 0.
    view.Attr("IsVisible", "False")
        .Attr("ClipToParent", "False")
        .Attr("Z_Order", "5")
        .Attr("YPositionToControl", "Parent")
        .Attr("YPositionRel", above ? "0" : "1")
        .Attr("YPlacementAnchor", above ? "1" : "0")
        .Length("XPositionAbs", dx)
        .Size(p.w, p.h)
        .Looks("PresetEditor.ColorView.Background");
    view.Child("Framework.Label", "shortcutsLabel").Position(8, 6).Size(p.w - 16, 16).Looks(d.Name("Label"));
    for (int i = 0; i < 16; ++i)
    {
        // Two rows of eight. i = 10 makes "color11" in column 2 of row 1: x is 8 plus two steps, y
        // is 26 plus one.
        Control& swatch = view.Child("Framework.Button", "color" + Number(i + 1))
                              .Position(8 + (i % 8) * Layout::kSwatchStep, 26 + (i / 8) * Layout::kSwatchStep)
                              .Size(Layout::kSwatchSize, Layout::kSwatchSize)
                              .Looks(d.Name("Device.Swatch"));
        // As radio buttons the swatches allow one choice at a time, and the first starts on so
        // that there is a choice from the beginning.
        swatch.Param("AUTO_VALUE_SET", "True").Param("IS_RADIO", "True");
        if (i == 0)
            swatch.Param("INITIAL_VALUE", "1");
    }
    // The number's row starts at y = 74, so the swatches above must end by then: 26 + kSwatchStep
    // + kSwatchSize may not exceed 74.
    view.Child("Framework.Label", "colorLabel").Position(8, 74).Size(56, 22).Looks(d.Name("Label"));
    view.Child("Framework.TextBox", "colorTextBox")
        .Attr("TabStop", "17")
        .Position(64, 74)
        .Size(72, 22)
        .Looks(d.Name("TextBox"));
}

// "ON" or "OFF", the swatch, and over the swatch the selector that opens the palette.
void AddColorSetting(Control& pad, const Density& d, const std::string& name, const Rect& rect, bool paletteAbove)
{
    const int labelWidth = Layout::kColorLabelWidth;
    Control& panel = Place(pad.Child("PresetEditor.ColorEditPanel", name), rect).Looks(kClear);
    ParentTip(panel.Child("Framework.Label", "label"))
        .Position(0, 0)
        .Size(labelWidth, rect.h)
        .Looks(d.Name("Device.SettingLabel"));
    const int width = rect.w - labelWidth;
    // Leaves 3 free on each side, before the selector's cap as well. With a width of 60 and
    // steppers of 14, the swatch runs from 3 to 41 and the cap starts at 60 - 16 = 44.
    ParentTip(panel.Child("PresetEditor.DynamicColorLabel", "dynamicColorLabel"))
        .Position(labelWidth + 3, 3)
        .Size(width - Layout::kStepperWidth - 2 - 6, rect.h - 6)
        .Looks("SolidColor.Gray");
    // Lies over the whole swatch and takes the press, while its nearly clear middle lets the
    // colour show.
    Control& selector = ParentTip(panel.Child("PresetEditor.ColorSelectorComboView", "parameterControl"))
                            .Position(labelWidth, 0)
                            .Size(width, rect.h)
                            .Looks(d.scale == 2 ? "PresetEditor.ColorComboView.HighDPI"
                                                : "PresetEditor.ColorComboView.StandardDPI");
    // The panel's x in the pad plus the selector's x in the panel, which gives the same
    // coordinates as kPadImage.
    const int selectorLeft = rect.x + labelWidth;
    // How far right the palette must move to start 4 past the pad's picture. A picture ending at
    // 90 and a selector at 34 give 60; a selector at 100 gives -6, and the palette stays where it
    // is. One that opens below is not shifted.
    const int clearOfPad = Layout::kPadImage.Right() + 4 - selectorLeft;
    AddPalette(selector, d, paletteAbove, paletteAbove && clearOfPad > 0 ? clearOfPad : 0);
}

void AddPad(Control& bank, const Density& d, int index, const Rect& cell)
{
    using namespace Layout;
    // index counts from 0, the control's name from 1. cell is relative to the bank, and the kPad
    // rects below are relative to the cell.
    Control& pad = Place(bank.Child("PresetEditor.Pad", "pad" + Number(index + 1)), cell).Looks(kClear);
    // the colour under the translucent pad, so the pad looks lit
    Place(pad.Child("PresetEditor.DynamicColorLabel", "padColor"),
          Rect{kPadImage.x + 2, kPadImage.y + 2, kPadImage.w - 4, kPadImage.h - 4})
        .Looks("SolidColor.Gray");
    // Neither this nor the colour sets a Z_Order, so the picture lies on top by being added
    // second. The colour is 2 in on each side, hence the 4 off its width and height.
    Place(pad.Child("Framework.Label", "padImageLabel"), kPadImage).Looks(d.Name("Device.PadPicture"));
    AddNoteSetting(pad, d, kPadNote);
    AddNumberSetting(pad, d, "PresetEditor.CCEditPanel", "cc", kPadCC, kPadLabelWidth);
    AddNumberSetting(pad, d, "PresetEditor.ProgramNumberEditPanel", "program", kPadProgram, kPadLabelWidth);
    // A label width of 0 means no printed name, so the list fills the whole rect.
    AddListSetting(pad, d, "PresetEditor.MidiChannelEditPanel", "midiChannel", kPadChannel, 0);
    // the bottom row's palettes would run past the window's lower edge
    const bool bottomRow = index < 4;
    // Index 0 to 3, that is pad1 to pad4, is the bottom row and opens both its palettes upward;
    // pad5 to pad8 open theirs downward.
    AddColorSetting(pad, d, "offColor", kPadOffColor, bottomRow);
    AddColorSetting(pad, d, "onColor", kPadOnColor, bottomRow);
}

// Follows the plan of AddPad, with rects relative to the knob's cell. The three numbers differ in
// class, name and place alone, so they share AddNumberSetting.
void AddKnob(Control& bank, const Density& d, int index, const Rect& cell)
{
    using namespace Layout;
    Control& knob = Place(bank.Child("PresetEditor.Knob", "knob" + Number(index + 1)), cell).Looks(kClear);
    Place(knob.Child("Framework.Label", "knobImage"), kKnobImage).Looks(d.Name("Device.KnobPicture"));
    AddNumberSetting(knob, d, "PresetEditor.CCEditPanel", "cc", kKnobCC, kKnobLabelWidth);
    AddNumberSetting(knob, d, "PresetEditor.MinEditPanel", "min", kKnobMin, kKnobLabelWidth);
    AddNumberSetting(knob, d, "PresetEditor.MaxEditPanel", "max", kKnobMax, kKnobLabelWidth);
    AddListSetting(knob, d, "PresetEditor.MidiChannelEditPanel", "midiChannel", kKnobChannel, 0);
}

// Turns a rect from the parent's own coordinate space into one counted from the parent's corner: a
// cell at x = 300 in a plate at x = 280 becomes 20. The size stays the same.
Rect Within(const Rect& rect, const Rect& parent)
{
    return rect.Moved(-parent.x, -parent.y);
}

} // namespace

void DefineMainControlColours(SkinDocument& document)
{
    // The "Device." prefix keeps these apart from the shared colours, which become colorizers and
    // "Fill." parts in the same way.
    const std::pair<const char*, std::uint32_t> fills[] = {{"Device.Stepper", 0xFF34373D},
                                                           {"Device.StepperHover", 0xFF4C5058},
                                                           {"Device.Thumb", 0xFF5A5E66},
                                                           {"Device.ThumbHover", 0xFF7C8088},
                                                           {"Device.Channel", 0xFF121316}};
    for (const auto& [name, argb] : fills)
    {
        document.Colorizer(name, argb);
        document.ColourPart(FillPart(name), 1, 1, Resize::Stretch, name);
    }
    // The list that containers throughout the tree ask for. Its part, "Fill.Clear", comes from
    // DefineSharedLooks.
    document.AddLook(kClear).Client(FillPart("Clear"));
    document.LookList(kClear, {kClear});
}

void DefineMainControlLooks(SkinDocument& document, const Density& density)
{
    // These names become part of the look lists, as in "Device.ArrowButton.Up". The scroll bars
    // need all four, the number boxes Up and Down.
    const std::pair<const char*, int> arrows[] = {{"Down", Layout::kArrowDown},
                                                  {"Up", Layout::kArrowUp},
                                                  {"Left", Layout::kArrowLeft},
                                                  {"Right", Layout::kArrowRight}};
    for (const auto& [name, arrow] : arrows)
        ArrowButtons(document, density, name, arrow);
    ScrollBarLooks(document, density);
    ColourLooks(document, density);
    PictureLooks(document, density);
}

void AddDeviceView(Control& mainControl, const Density& d)
{
    using namespace Layout;
    // The view starts below the menu bar and takes its width from the main control's client area,
    // so it follows that control's size. The body inside keeps a fixed size, and the bars reach
    // what does not fit.
    Control& view = mainControl.Child("PresetEditor.MainControl.DeviceView", "viewDevice");
    view.SkinFont()
        .Position(0, kMenuBarHeight)
        .Attr("XSizeToControl", "Client")
        .Attr("XSizeRel", "1")
        .Attr("XSizeAbs", "0")
        .Attr("YSizeToControl", "Client")
        .Attr("YSizeRel", "1")
        .Attr("YSizeAbs", "0")
        .Looks(d.Name("Device.Background"))
        .Param("AUTO_CLIENT_EXTENT_X", "true")
        .Param("AUTO_CLIENT_EXTENT_Y", "true");
    // the controller's body under everything, scrolling with the settings on it
    view.Child("Framework.Label", "controllerBody")
        .Position(0, 0)
        .Size(kBodyWidth, kBodyHeight)
        .Looks(d.Name("Device.Body"));
    // the device view shows it while the controller is connected
    Place(view.Child("Framework.Label", "usbLight"), kUsbLight)
        .Attr("IsVisible", "False")
        .Looks(d.Name("Device.UsbLight"));

    Control& programBank =
        Place(view.Child("PresetEditor.ProgramBankPanel", "programBankPanel"), kProgramBank).Looks(kClear);
    // The button rects are used as they come, so Layout must give them relative to this bank. Knob
    // and pad cells are given in view coordinates and go through Within instead.
    for (int slot = 0; slot < 4; ++slot)
    {
        Place(programBank.Child("Framework.Button", "getProgram" + Number(slot + 1)), GetButton(slot))
            .Looks(d.Name("Button"));
        Place(programBank.Child("Framework.Button", "sendProgram" + Number(slot + 1)), SendButton(slot))
            .Looks(d.Name("Button"));
    }
    Place(programBank.Child("Framework.Button", "sendToRam"), kSendToRam).Looks(d.Name("Button"));

    Control& knobs = Place(view.Child("PresetEditor.KnobBank", "knobBank1"), kKnobPlate).Looks(kClear);
    for (int i = 0; i < 8; ++i)
        AddKnob(knobs, d, i, Within(KnobCell(i), kKnobPlate));

    // the pad bank reaches down into the strip, where its three shared settings sit
    const Rect padBank{kPadPlate.x, kPadPlate.y, kPadPlate.w, kGlobalStrip.Bottom() - kPadPlate.y};
    // The bank's height runs from the plate's top to the strip's bottom: a plate at y = 200 and a
    // strip ending at 520 make it 320.
    Control& pads = Place(view.Child("PresetEditor.PadBank", "padBank1"), padBank).Looks(kClear);
    for (int i = 0; i < 8; ++i)
        AddPad(pads, d, i, Within(PadCell(i), padBank));
    // Where the strip lies inside the pad bank. The shared settings count from the strip and are
    // moved by this: strip at y = 480, bank at 200 and setting at 6 give 280 + 6 = 286.
    const Rect strip = Within(kGlobalStrip, padBank);
    const std::pair<const char*, const Setting*> shared[] = {
        {"PresetEditor.PadPressureTypeEditPanel", &kPressureType},
        {"PresetEditor.PadVelocityTypeEditPanel", &kVelocityType},
        {"PresetEditor.PadLatchingEditPanel", &kLatchType}};
    // Read with the same index as shared, so a setting added to one needs its entry at the same
    // place in the other.
    const char* sharedNames[] = {"pressureType", "velocityType", "latchType"};
    for (int i = 0; i < 3; ++i)
        AddListSetting(pads, d, shared[i].first, sharedNames[i], shared[i].second->rect.Moved(strip.x, strip.y),
                       shared[i].second->labelWidth);

    // This setting hangs under the view, not under the pad bank, so it moves by the strip's
    // position in the view and not by the one relative to the bank.
    const Rect global = kGlobalChannel.rect.Moved(kGlobalStrip.x, kGlobalStrip.y);
    Control& globalPanel =
        Place(view.Child("PresetEditor.GlobalSettingsPanel", "globalSettings"), global).Looks(kClear);
    ParentTip(globalPanel.Child("Framework.Label", "label"))
        .Position(0, 0)
        .Size(kGlobalChannel.labelWidth, global.h)
        .Looks(d.Name("Device.SettingLabel"));
    // AddListSetting does not fit here, because the label belongs to the outer panel and the
    // channel panel holds just the list. The label's width is taken off in placing the channel
    // panel, so the list starts at 0 inside it.
    Control& channel = ParentTip(globalPanel.Child("PresetEditor.MidiChannelEditPanel", "midiChannel"))
                           .Position(kGlobalChannel.labelWidth, 0)
                           .Size(global.w - kGlobalChannel.labelWidth, global.h)
                           .Looks(kClear);
    Control& combo = ParentTip(channel.Child("Framework.ComboBox", "comboBox"))
                         .Position(0, 0)
                         .Size(global.w - kGlobalChannel.labelWidth, global.h)
                         .Looks(d.Name("ComboBox"));
    AddDropList(combo, d);

    // The same bars as the drop lists have, but with a plain label as the class of the corner.
    AddDeviceScrollBars(view, d, "Framework.Label");
}

} // namespace Skins
