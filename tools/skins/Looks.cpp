/*
 * Fills a SkinDocument with the colours, picture parts, looks and look lists that the controls are
 * drawn with. DefineSharedLooks makes each colour a one-pixel part without a density suffix, so it
 * belongs once in a document; DefineControlLooks is for one density at a time and keeps its names
 * apart through Density::Name. Strings tie it all together: a look names its parts and a look list
 * names its looks, so a rename has to reach each place that uses the name. In a look list, the
 * position of an entry decides which state it is drawn for.
 */
#include "Looks.h"

#include "layout/ControllerLayout.h"

#include <string>
#include <vector>

namespace Skins
{

namespace
{

struct Fill
{
    const char* name;
    // Alpha is the top byte: 0xFF is opaque, while NearlyClear's 0x01FFFFFF is white with an alpha
    // of 1 out of 255.
    std::uint32_t argb;
};

// The colours of the controller picture: charcoal, light print, one warm accent.
constexpr Fill kFills[] = {
    {"Background", 0xFF17181B},   {"Text", 0xFFDCDEE3},       {"TextDim", 0xFF7A7E86},
    {"TextOnAccent", 0xFF111214}, {"Accent", 0xFFF08A2C},     {"RowHover", 0xFF3A3D43},
    {"Popup", 0xFF26282C},        {"Edge", 0xFF0B0C0E},       {"Separator", 0xFF44474E},
    {"MenuBar", 0xFF2A2C30},      {"ToolTip", 0xFFF4F1E8},    {"ToolTipText", 0xFF1E2024},
    {"ColorView", 0xFF2B2B2B},    {"Gray", 0xFF808080},       {"Clear", 0x00000000},
    {"NearlyClear", 0x01FFFFFF},
};

// "Accent" gives "Fill.Accent". A misspelt colour still compiles and just names a part that was
// never defined.
std::string FillPart(const std::string& name)
{
    return "Fill." + name;
}

// The four one-pixel edges of a flat frame.
Look& Edged(Look& look, const Density& d, const std::string& colour)
{
    // Each strip runs the whole length of its side, so the corners are covered twice, which makes
    // no difference with an opaque colour.
    const int line = d(1);
    return look.NonClient(FillPart(colour), Dock{.left = 0, .top = 0, .right = 0, .height = line})
        .NonClient(FillPart(colour), Dock{.left = 0, .right = 0, .bottom = 0, .height = line})
        .NonClient(FillPart(colour), Dock{.left = 0, .top = 0, .bottom = 0, .width = line})
        .NonClient(FillPart(colour), Dock{.top = 0, .right = 0, .bottom = 0, .width = line});
}

// A look framed by one cell of a picture sheet cut in nine: the corners keep their size, the
// edges and the middle stretch.
Look Framed(SkinDocument& document, const Density& d, const std::string& look, const std::string& sheet, int cell)
{
    // c is the scaled corner, s the scaled cell and m what is left between two corners, so a cell
    // must be wider than two corners. With c = 8 and s = 24, m is 8 and cell 2 starts at x = 48.
    const int c = d(Layout::kFrameCorner), s = d(Layout::kFrameCell), x = cell * s, m = s - 2 * c;
    const std::string base = d.Name(look);
    const std::string file = d.Image(sheet);
    struct Slice
    {
        const char* name;
        int x, y, w, h;
        Dock dock;
    };
    // x and y are offsets inside the cell; the Dock is the place on the control. A negative right
    // or bottom counts inward from the far edge, so .T runs from c to c short of the right side
    // and widens with the control while its height stays c.
    const Slice slices[] = {
        {".TL", 0, 0, c, c, Dock{.left = 0, .top = 0}},
        {".T", c, 0, m, c, Dock{.left = c, .top = 0, .right = -c, .height = c}},
        {".TR", s - c, 0, c, c, Dock{.top = 0, .right = 0}},
        {".L", 0, c, c, m, Dock{.left = 0, .top = c, .bottom = -c, .width = c}},
        {".R", s - c, c, c, m, Dock{.top = c, .right = 0, .bottom = -c, .width = c}},
        {".BL", 0, s - c, c, c, Dock{.left = 0, .bottom = 0}},
        {".B", c, s - c, m, c, Dock{.left = c, .right = -c, .bottom = 0, .height = c}},
        {".BR", s - c, s - c, c, c, Dock{.right = 0, .bottom = 0}},
    };
    // The middle is not in the table because it becomes the client part, not a docked one. Only x
    // depends on the cell: cells lie in one row.
    document.ImagePart(base + ".C", file, x + c, c, m, m, Resize::Stretch);
    for (const Slice& slice : slices)
        document.ImagePart(base + slice.name, file, x + slice.x, slice.y, slice.w, slice.h, Resize::Stretch);
    Look result = document.AddLook(base);
    result.Client(base + ".C", c, c, -c, -c);
    for (const Slice& slice : slices)
        result.NonClient(base + slice.name, slice.dock);
    // Callers such as Buttons chain Text onto this Look and then drop it, so a Look has to act on
    // the document's entry, not on a copy of its own.
    return result;
}

// One cell of a sheet as a part of its own.
std::string Cell(SkinDocument& document, const Density& d, const std::string& name, const std::string& sheet, int x,
                 int y, int size)
{
    // Position and size come in unscaled and are scaled here; values that already went through d
    // would be scaled twice. Resize::Center keeps the picture from being stretched, unlike the
    // slices in Framed.
    const std::string part = d.Name(name);
    document.ImagePart(part, d.Image(sheet), d(x), d(y), d(size), d(size), Resize::Center);
    return part;
}

void Buttons(SkinDocument& document, const Density& d)
{
    const char* names[] = {"Button.Normal", "Button.Hover", "Button.Pressed", "Button.Focused", "Button.Disabled"};
    // The cell number picks both picture and name, so names must follow the order of the sheet and
    // kButtonCells must not exceed its five entries.
    for (int cell = 0; cell < Layout::kButtonCells; ++cell)
        Framed(document, d, names[cell], "Button", cell)
            .Text(FillPart(cell == Layout::kButtonDisabled ? "TextDim" : "Text"), TextArea{d(4), 0, d(4), 0});
    // Being on hides hover and focus in the list below: position 4 is focused, but 4 + 7 = 11 is
    // pressed.
    const std::string normal = d.Name("Button.Normal"), hover = d.Name("Button.Hover"),
                      pressed = d.Name("Button.Pressed"), focused = d.Name("Button.Focused"),
                      disabled = d.Name("Button.Disabled");
    // off: normal, hover, pressed, the three focused, disabled; then the same seven when on
    document.LookList(d.Name("Button"), {normal, hover, pressed, focused, focused, pressed, disabled, pressed, pressed,
                                         pressed, pressed, pressed, pressed, disabled});
}

void Boxes(SkinDocument& document, const Density& d)
{
    const char* names[] = {"TextBox.Normal", "TextBox.Hover", "TextBox.Focused", "TextBox.Disabled"};
    for (int cell = 0; cell < Layout::kBoxCells; ++cell)
        Framed(document, d, names[cell], "Box", cell)
            .Text(FillPart(cell == Layout::kBoxDisabled ? "TextDim" : "Text"),
                  TextArea{d(5), 0, d(5), 0, 0.0});
    document.AddLook(d.Name("TextBox.Placeholder"))
        .Client(FillPart("Clear"))
        .Text(FillPart("TextDim"), TextArea{d(5), 0, d(5), 0, 0.0});
    // The selected characters are drawn by this look alone, so it carries their text too.
    document.AddLook(d.Name("TextBox.Selection"))
        .Client(FillPart("Accent"))
        .Text(FillPart("TextOnAccent"), TextArea{d(5), 0, d(5), 0, 0.0});
    const std::string normal = d.Name("TextBox.Normal"), hover = d.Name("TextBox.Hover"),
                      focused = d.Name("TextBox.Focused"), disabled = d.Name("TextBox.Disabled"),
                      selection = d.Name("TextBox.Selection");
    // Counted from 0, the placeholder stands at 9 and the selection at 10 and 11. Taking an entry
    // out would shift the later ones into other states.
    document.LookList(d.Name("TextBox"), {normal, hover, normal, focused, focused, "", disabled, "", "",
                                          d.Name("TextBox.Placeholder"), selection, selection, "", ""});

    // closed lists: a box with the drop arrow at its right
    const std::string arrow = Cell(document, d, "Arrow.Down", "Arrows", Layout::kArrowDown * Layout::kArrowCell, 0,
                                   Layout::kArrowCell);
    // The disabled arrows are in the sheet's second row, hence y is one cell down.
    const std::string arrowOff = Cell(document, d, "Arrow.Down.Disabled", "Arrows",
                                      Layout::kArrowDown * Layout::kArrowCell, Layout::kArrowCell, Layout::kArrowCell);
    const char* comboNames[] = {"Combo.Normal", "Combo.Hover", "Combo.Focused", "Combo.Disabled"};
    for (int cell = 0; cell < Layout::kBoxCells; ++cell)
    {
        const bool off = cell == Layout::kBoxDisabled;
        // The right text margin is the arrow's gap of 4 plus its cell, so long text stops before
        // the arrow: a cell of 12 makes it d(16).
        Framed(document, d, comboNames[cell], "Box", cell)
            .NonClient(off ? arrowOff : arrow, Dock{.right = -d(4)})
            .Text(FillPart(off ? "TextDim" : "Text"), TextArea{d(5), 0, d(4 + Layout::kArrowCell), 0, 0.0});
    }
    const std::string closed = d.Name("Combo.Normal"), closedHover = d.Name("Combo.Hover"),
                      withFocus = d.Name("Combo.Focused"), closedOff = d.Name("Combo.Disabled");
    // The order is not the one Button has: here focus is at 1 and hover at 2. ComboView differs in
    // its last entry, which stays normal.
    document.LookList(d.Name("ComboBox"), {closed, withFocus, closedHover, withFocus, withFocus, withFocus, closedOff});
    document.LookList(d.Name("ComboView"), {closed, withFocus, closedHover, withFocus, withFocus, withFocus, closed});

    document.AddLook(d.Name("CheckBox.Off")).Client(Cell(document, d, "Check.BoxOff", "Checks",
                                                         Layout::kCheckBoxOff * Layout::kCheckCell, 0,
                                                         Layout::kCheckCell));
    document.AddLook(d.Name("CheckBox.On")).Client(Cell(document, d, "Check.BoxOn", "Checks",
                                                        Layout::kCheckBoxOn * Layout::kCheckCell, 0,
                                                        Layout::kCheckCell));
    // resize fills just the new places, so 0 to 6 stay off and 7 to 13 become on.
    std::vector<std::string> checkBox(7, d.Name("CheckBox.Off"));
    checkBox.resize(14, d.Name("CheckBox.On"));
    document.LookList(d.Name("CheckBox"), checkBox);
}

void Rows(SkinDocument& document, const Density& d)
{
    const std::string arrow = Cell(document, d, "Arrow.Right", "Arrows", Layout::kArrowRight * Layout::kArrowCell, 0,
                                   Layout::kArrowCell);
    struct Row
    {
        const char* name;
        const char* fill;
        const char* text;
    };
    // The menu bar loop further down reads these by index beside its entries array, so both must
    // keep the same order.
    const Row rows[] = {{"Normal", "Clear", "Text"},
                        {"Hover", "RowHover", "Text"},
                        {"Pressed", "Accent", "TextOnAccent"},
                        {"Disabled", "Clear", "TextDim"}};
    for (const Row& row : rows)
    {
        document.AddLook(d.Name(std::string("Row.") + row.name))
            .Client(FillPart(row.fill))
            .Text(FillPart(row.text), TextArea{d(6), 0, d(6), 0, 0.0});
        // menu rows leave room for the check mark at the left and the submenu arrow at the right
        document.AddLook(d.Name(std::string("MenuRow.") + row.name))
            .Client(FillPart(row.fill))
            .Text(FillPart(row.text), TextArea{d(24), 0, d(20), 0, 0.0});
        // There is no dot after Submenu: "Hover" gives "MenuRow.SubmenuHover", which is how the
        // menu lambda's callers spell it below.
        document.AddLook(d.Name(std::string("MenuRow.Submenu") + row.name))
            .Client(FillPart(row.fill))
            .NonClient(arrow, Dock{.right = -d(4)})
            .Text(FillPart(row.text), TextArea{d(24), 0, d(20), 0, 0.0});
    }
    document.AddLook(d.Name("Row.Separator"))
        .Client(FillPart("Clear"))
        .NonClient(FillPart("Separator"), Dock{.left = d(6), .right = -d(6), .height = d(1)});
    auto row = [&d](const char* name) { return d.Name(std::string("Row.") + name); };
    auto menu = [&d](const char* name) { return d.Name(std::string("MenuRow.") + name); };
    // Positions 3 to 5 repeat 0 to 2, so a row does not show focus, and 7 to 12 are all accent.
    // Position 13, which is on and disabled for a button, holds the separator.
    document.LookList(d.Name("ListRow"), {row("Normal"), row("Hover"), row("Pressed"), row("Normal"), row("Hover"),
                                          row("Pressed"), row("Disabled"), row("Pressed"), row("Pressed"),
                                          row("Pressed"), row("Pressed"), row("Pressed"), row("Pressed"),
                                          row("Separator")});
    // Unselected, its hover and pressed, the same with a submenu, disabled; then selected; then
    // the separator
    document.LookList(d.Name("MenuRow"),
                      {menu("Normal"), menu("Hover"), menu("Pressed"), menu("SubmenuNormal"), menu("SubmenuHover"),
                       menu("SubmenuPressed"), menu("Disabled"), menu("Hover"), menu("Hover"), menu("Pressed"),
                       menu("SubmenuHover"), menu("SubmenuHover"), menu("SubmenuPressed"), row("Separator")});
    const std::string tick =
        Cell(document, d, "Check.Tick", "Checks", Layout::kCheckTick * Layout::kCheckCell, 0, Layout::kCheckCell);
    document.AddLook(d.Name("MenuCheck.Tick")).Client(FillPart("Clear")).NonClient(tick, Dock{});
    // The tick goes to 7 to 13, the places for an entry that is on; resize leaves the first seven
    // as they were.
    std::vector<std::string> check(7, "");
    check.resize(14, d.Name("MenuCheck.Tick"));
    document.LookList(d.Name("MenuCheck"), check);

    // the menu bar and its entries: closed, pointer over it, open, disabled
    const std::string entries[] = {"Normal", "Hover", "Pressed", "Disabled"};
    std::vector<std::string> entryLooks;
    for (int i = 0; i < 4; ++i)
    {
        const Row& look = rows[i];
        entryLooks.push_back(d.Name("MainMenu." + entries[i]));
        document.AddLook(entryLooks.back())
            .Client(FillPart(look.fill))
            .Text(FillPart(look.text), TextArea{d(8), 0, d(8), 0});
    }
    document.LookList(d.Name("MainMenuItem"), entryLooks);
    Look bar = document.AddLook(d.Name("MenuBar"));
    bar.Client(FillPart("MenuBar")).NonClient(FillPart("Edge"), Dock{.left = 0, .right = 0, .bottom = 0, .height = d(1)});
    document.LookList(d.Name("MenuBar"), {d.Name("MenuBar")});
}

void Windows(SkinDocument& document, const Density& d)
{
    // The fill stops one pixel short of each side, which leaves the rim where Edged draws its
    // lines.
    Look popup = document.AddLook(d.Name("Popup"));
    popup.Client(FillPart("Popup"), d(1), d(1), -d(1), -d(1));
    Edged(popup, d, "Edge");
    document.LookList(d.Name("Popup"), {d.Name("Popup")});

    Look tip = document.AddLook(d.Name("ToolTip"));
    tip.Client(FillPart("ToolTip"), d(1), d(1), -d(1), -d(1));
    Edged(tip, d, "Edge").Text(FillPart("ToolTipText"), TextArea{d(5), d(2), d(5), d(2), 0.0});
    document.LookList(d.Name("ToolTip"), {d.Name("ToolTip")});

    document.AddLook(d.Name("Label")).Client(FillPart("Clear")).Text(FillPart("Text"), TextArea{0, 0, 0, 0, 0.0});
    document.AddLook(d.Name("Label.Disabled"))
        .Client(FillPart("Clear"))
        .Text(FillPart("TextDim"), TextArea{0, 0, 0, 0, 0.0});
    // Six equal entries put the disabled look at position 6, where Button has its own.
    std::vector<std::string> label(6, d.Name("Label"));
    label.push_back(d.Name("Label.Disabled"));
    document.LookList(d.Name("Label"), label);
}

} // namespace

void DefineSharedLooks(SkinDocument& document)
{
    // Colorizer and part belong together: the part is a single pixel coloured by the colorizer of
    // that name and stretched to fit.
    for (const Fill& fill : kFills)
    {
        document.Colorizer(fill.name, fill.argb);
        document.ColourPart(FillPart(fill.name), 1, 1, Resize::Stretch, fill.name);
    }
    document.AddLook("NearlyClear").Client(FillPart("NearlyClear"));
    document.AddLook("ColorView.Background").Client(FillPart("ColorView"));
    document.AddLook("SolidColor.Gray").Client(FillPart("Gray"));
    document.LookList("NearlyClear", std::vector<std::string>(14, "NearlyClear"));
    document.LookList("PresetEditor.ColorView.Background", {"ColorView.Background"});
    document.LookList("SolidColor.Gray", {"SolidColor.Gray"});
}

// The looks made here name "Fill." parts, so the same document needs DefineSharedLooks too. None
// of the four groups uses what another defined.
void DefineControlLooks(SkinDocument& document, const Density& density)
{
    Buttons(document, density);
    Boxes(document, density);
    Rows(document, density);
    Windows(document, density);
}

Look FramedLook(SkinDocument& document, const Density& density, const std::string& look, const std::string& sheet,
                int cell)
{
    return Framed(document, density, look, sheet, cell);
}

// The returned name already carries the density suffix, so it must not go through Density::Name
// again.
std::string SheetCell(SkinDocument& document, const Density& density, const std::string& name,
                      const std::string& sheet, int x, int y, int size)
{
    return Cell(document, density, name, sheet, x, y, size);
}

} // namespace Skins
