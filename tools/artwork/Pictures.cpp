/*
 * Draws the artwork of a pad controller: its body, pads, knobs and light, the logos, strips of
 * control states, the window icon and the drag cursors. The table kPictures joins a name and a
 * size to the function that paints it, and Pictures hands the table out. The functions draw from
 * the origin of the context they get and take most positions from Layout. Those that print text
 * need the faces loaded through LoadFaces first. DrawProductLogo is also open to other callers, at
 * any place and size.
 */
#include "Pictures.h"

#include "Canvas.h"
#include "layout/ControllerLayout.h"

#include <cmath>
#include <string>

namespace Artwork
{

namespace
{

constexpr double kPi = 3.14159265358979323846;

// One family of colours: a charcoal body, light print, one warm accent.
constexpr RGB kDesk = Hex(0x17181B);
constexpr RGB kShellTop = Hex(0x4A4E55);
constexpr RGB kShellBottom = Hex(0x2C2F34);
constexpr RGB kPlate = Hex(0x1E2024);
constexpr RGB kPrint = Hex(0xDCDEE3);
constexpr RGB kPrintDim = Hex(0x9A9EA6);
constexpr RGB kAccent = Hex(0xF08A2C);
constexpr RGB kEdge = Hex(0x0B0C0E);

// The colours the guide's picture lights its pads with.
constexpr unsigned kPadColours[8] = {0xFF3B30, 0xFF9500, 0xFFD60A, 0x34C759, 0x00C7BE, 0x0A84FF, 0x5E5CE6, 0xFF2D92};

using Layout::Rect;

// Draws a sunken plate. The half-unit inset centres the one-unit outline on a row of pixels: an
// edge at 10 is stroked at 10.5 and covers 10 to 11, where a stroke at 10 would blur over two
// rows.
void Recess(cairo_t* cr, Rect r, double radius)
{
    RoundedRect(cr, r.x + 0.5, r.y + 0.5, r.w - 1, r.h - 1, radius);
    SetColour(cr, kPlate);
    cairo_fill_preserve(cr);
    SetColour(cr, kEdge);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    // light falls from above: a shadow under the top edge, a highlight on the lower lip
    RoundedRect(cr, r.x + 1.5, r.y + 1.5, r.w - 3, r.h - 3, radius - 1);
    // The whole inner outline is stroked, but the gradient is clear from 8 units down, so the
    // shadow shows only along the top.
    VerticalGradient(cr, r.y, r.y + 8, Hex(0x000000, 0.45), Hex(0x000000, 0));
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    // This line lies just below the plate, on the surface around it, and stops short by the radius
    // at both ends, where the corners curve away.
    cairo_move_to(cr, r.x + radius, r.Bottom() + 0.5);
    cairo_line_to(cr, r.Right() - radius, r.Bottom() + 0.5);
    SetColour(cr, Hex(0xFFFFFF, 0.10));
    cairo_stroke(cr);
}

void PlateTitle(cairo_t* cr, Rect plate, const char* title)
{
    SetFace(cr, Face::Bold, 10);
    SetColour(cr, kAccent);
    Text(cr, plate.x + 12, plate.y + 14, title, Align::Left, 1.6);
}

void CompanyMark(cairo_t* cr, double x, double y, double size, RGB colour)
{
    // a ring with a wave running through it
    cairo_set_line_width(cr, size * 0.11);
    SetColour(cr, colour);
    cairo_arc(cr, x + size / 2, y + size / 2, size * 0.44, 0, 2 * kPi);
    cairo_stroke(cr);
    cairo_move_to(cr, x + size * 0.18, y + size * 0.56);
    cairo_curve_to(cr, x + size * 0.36, y + size * 0.18, x + size * 0.50, y + size * 0.18, x + size * 0.52, y + size * 0.50);
    cairo_curve_to(cr, x + size * 0.54, y + size * 0.82, x + size * 0.68, y + size * 0.82, x + size * 0.84, y + size * 0.44);
    cairo_stroke(cr);
}

void ProductMark(cairo_t* cr, double x, double y, double size)
{
    // a falcon gliding overhead: long swept wings and a fanned tail, drawn as the right half
    // and its mirror image
    auto px = [&](double u, bool left) { return x + size * (left ? 1 - u : u); };
    // Both axes run from 0 to 1 across the mark, with v pointing down. On the left side u is
    // mirrored, so 0.66 lands at 0.34.
    auto py = [&](double v) { return y + size * v; };
    cairo_move_to(cr, px(0.5, false), py(0.16));
    cairo_curve_to(cr, px(0.55, false), py(0.16), px(0.57, false), py(0.22), px(0.57, false), py(0.28));
    cairo_curve_to(cr, px(0.70, false), py(0.20), px(0.86, false), py(0.22), px(1.00, false), py(0.34));
    cairo_curve_to(cr, px(0.86, false), py(0.36), px(0.74, false), py(0.42), px(0.60, false), py(0.52));
    cairo_line_to(cr, px(0.66, false), py(0.80));
    cairo_line_to(cr, px(0.50, false), py(0.74));
    // back up the left side: the same points in reverse
    cairo_line_to(cr, px(0.66, true), py(0.80));
    cairo_line_to(cr, px(0.60, true), py(0.52));
    // Walking back swaps the two control points of each curve: the right wing passes 0.70 and then
    // 0.86, the left one 0.86 and then 0.70. Change a point on one side and its twin has to change
    // too, or the halves no longer match.
    cairo_curve_to(cr, px(0.74, true), py(0.42), px(0.86, true), py(0.36), px(1.00, true), py(0.34));
    cairo_curve_to(cr, px(0.86, true), py(0.22), px(0.70, true), py(0.20), px(0.57, true), py(0.28));
    cairo_curve_to(cr, px(0.57, true), py(0.22), px(0.55, true), py(0.16), px(0.5, true), py(0.16));
    cairo_close_path(cr);
    SetColour(cr, kAccent);
    cairo_fill(cr);
}

void KnobScale(cairo_t* cr, double cx, double cy)
{
    cairo_set_line_width(cr, 1.2);
    SetColour(cr, kPrintDim);
    for (int i = 0; i <= 10; ++i)
    {
        // Cairo's angles grow clockwise on the screen from three o'clock. The eleven marks start
        // at 135 degrees, lower left, pass 270 at the top for i = 5 and end at 405, lower right,
        // which leaves the gap at the bottom.
        const double angle = (135 + i * 27) * kPi / 180;
        // The first, middle and last marks start one unit further in and so are longer, 4.5 units
        // against 3.5.
        const double inner = (i == 0 || i == 10 || i == 5) ? 28.5 : 29.5;
        cairo_move_to(cr, cx + inner * std::cos(angle), cy + inner * std::sin(angle));
        cairo_line_to(cr, cx + 33 * std::cos(angle), cy + 33 * std::sin(angle));
    }
    cairo_stroke(cr);
}

// Paints from back to front: desk, shadow, shell, then the plates with their print, so the order
// of the blocks matters. Knobs and pads have pictures of their own; here they get only labels,
// scales, shadows and surrounds.
void Body(cairo_t* cr)
{
    using namespace Layout;
    SetColour(cr, kDesk);
    cairo_paint(cr);

    // the shell and its shadow on the desk
    RoundedRect(cr, kShell.x + 2, kShell.y + 4, kShell.w, kShell.h, kShellRadius);
    // The shadow is the shell's own outline moved 2 right and 4 down; the shell then covers all
    // but the strip that sticks out.
    SetColour(cr, Hex(0x000000, 0.5));
    cairo_fill(cr);
    RoundedRect(cr, kShell.x + 0.5, kShell.y + 0.5, kShell.w - 1, kShell.h - 1, kShellRadius);
    VerticalGradient(cr, kShell.y, kShell.Bottom(), kShellTop, kShellBottom);
    cairo_fill_preserve(cr);
    SetColour(cr, kEdge);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    RoundedRect(cr, kShell.x + 1.5, kShell.y + 1.5, kShell.w - 3, kShell.h - 3, kShellRadius - 1);
    // A bright rim just inside the edge, fading over the top 30 units; below that the last colour
    // carries on at 0.03.
    VerticalGradient(cr, kShell.y, kShell.y + 30, Hex(0xFFFFFF, 0.22), Hex(0xFFFFFF, 0.03));
    cairo_stroke(cr);

    // the name plate
    DrawProductLogo(cr, kLogoArea.x, kLogoArea.y + 4, 46, true);
    // DrawProductLogo restores the context when it ends, so none of its face or colour reaches
    // this line.
    SetFace(cr, Face::Bold, 9);
    SetColour(cr, kPrintDim);
    Text(cr, kLogoArea.x + 58, kLogoArea.y + 62, "USB MIDI PAD CONTROLLER", Align::Left, 2.2);
    // the "USB" light, dark: the skin lays the lit one over it while a controller is connected
    const double ledX = kUsbLight.x + kUsbLight.w / 2.0, ledY = kUsbLight.y + kUsbLight.h / 2.0;
    cairo_arc(cr, ledX, ledY, 4.5, 0, 2 * kPi);
    SetColour(cr, kEdge);
    cairo_fill(cr);
    // Smaller by one unit than the dark disc before it, which leaves a ring as the light's rim.
    cairo_arc(cr, ledX, ledY, 3.5, 0, 2 * kPi);
    SetColour(cr, Hex(0x1F3A28));
    cairo_fill(cr);
    SetFace(cr, Face::Bold, 8);
    SetColour(cr, kPrintDim);
    Text(cr, ledX, ledY + 18, "USB", Align::Centre, 1);

    // the program bank
    Recess(cr, kProgramBank, 8);
    SetFace(cr, Face::Bold, 13);
    SetColour(cr, kPrint);
    Text(cr, kProgramBank.x + 14, kProgramBank.y + 42, "PROGRAM", Align::Left, 1.5);
    Text(cr, kProgramBank.x + 14, kProgramBank.y + 60, "BANK", Align::Left, 1.5);
    SetFace(cr, Face::Bold, 9);
    SetColour(cr, kAccent);
    for (int slot = 0; slot < 4; ++slot)
    {
        // The button's place is relative to the program bank, so the bank's origin is added. Slots
        // count from 0 and the print from 1.
        const Rect button = GetButton(slot).Moved(kProgramBank.x, kProgramBank.y);
        Text(cr, button.x + button.w / 2.0, kProgramBank.y + 19, std::to_string(slot + 1), Align::Centre);
    }
    Text(cr, kProgramBank.x + kSendToRam.x + kSendToRam.w / 2.0, kProgramBank.y + 19, "RAM", Align::Centre, 1);

    // the knobs
    Recess(cr, kKnobPlate, 10);
    PlateTitle(cr, kKnobPlate, "KNOBS");
    for (int i = 0; i < 8; ++i)
    {
        const Rect cell = KnobCell(i);
        SetFace(cr, Face::Bold, 10);
        // Set again on each turn, because KnobScale and the shadow below leave their own colours
        // behind.
        SetColour(cr, kPrint);
        Text(cr, cell.x + 4, cell.y + 12, "KNOB " + std::to_string(i + 1), Align::Left, 0.6);
        const double cx = cell.x + kKnobImage.x + kKnobImage.w / 2.0;
        // The knob's image is placed relative to its cell; half its size leads to the centre,
        // which the scale and the shadow share.
        const double cy = cell.y + kKnobImage.y + kKnobImage.h / 2.0;
        KnobScale(cr, cx, cy);
        // Moved 1 right and 3 down, so that the shadow shows below a knob laid over it.
        cairo_arc(cr, cx + 1, cy + 3, 26, 0, 2 * kPi);
        SetColour(cr, Hex(0x000000, 0.55));
        cairo_fill(cr);
    }
    // a faint line between the rows
    SetColour(cr, Hex(0xFFFFFF, 0.05));
    cairo_set_line_width(cr, 1);
    // Cell 4 is the first of the second row, so this lies just above that row.
    cairo_move_to(cr, kKnobPlate.x + 12, KnobCell(4).y - 2.5);
    cairo_line_to(cr, kKnobPlate.Right() - 12, KnobCell(4).y - 2.5);
    cairo_move_to(cr, kPadPlate.x + 12, PadCell(0).y - 2.5);
    cairo_line_to(cr, kPadPlate.Right() - 12, PadCell(0).y - 2.5);
    cairo_stroke(cr);

    // the pads
    Recess(cr, kPadPlate, 10);
    PlateTitle(cr, kPadPlate, "PADS");
    for (int i = 0; i < 8; ++i)
    {
        const Rect cell = PadCell(i);
        SetFace(cr, Face::Bold, 10);
        SetColour(cr, kPrint);
        Text(cr, cell.x + kPadImage.x, cell.y + 12, "PAD " + std::to_string(i + 1), Align::Left, 0.6);
        const Rect pad = kPadImage.Moved(cell.x, cell.y);
        // The surround reaches 3.5 units beyond the pad on each side and remains visible as a dark
        // gap around a pad placed there.
        RoundedRect(cr, pad.x - 3.5, pad.y - 3.5, pad.w + 7, pad.h + 7, 10);
        SetColour(cr, Hex(0x08090A));
        cairo_fill_preserve(cr);
        SetColour(cr, Hex(0xFFFFFF, 0.08));
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    }

    // the shared settings
    Recess(cr, kGlobalStrip, 8);
    SetFace(cr, Face::Bold, 10);
    SetColour(cr, kAccent);
    Text(cr, kGlobalStrip.x + 12, kGlobalStrip.y + 26, "GLOBAL", Align::Left, 1.6);
    Text(cr, kGlobalStrip.x + kGlobalDivider + 14, kGlobalStrip.y + 26, "PAD BANK", Align::Left, 1.6);
    SetColour(cr, Hex(0xFFFFFF, 0.12));
    // The half unit keeps the upright line on one column of pixels. Its width of 1 is still the
    // one set by Recess.
    cairo_move_to(cr, kGlobalStrip.x + kGlobalDivider + 0.5, kGlobalStrip.y + 8);
    cairo_line_to(cr, kGlobalStrip.x + kGlobalDivider + 0.5, kGlobalStrip.Bottom() - 8);
    cairo_stroke(cr);
}

// The lit "USB" light with its glow, centred in its square; clear around it.
void UsbLight(cairo_t* cr)
{
    // One value serves as the centre on both axes, so the light's area has to be square.
    const double c = Layout::kUsbLight.w / 2.0;
    cairo_arc(cr, c, c, c - 0.5, 0, 2 * kPi);
    // The glow starts at the lens and has faded to nothing at the rim of the disc, so no edge
    // shows against the body.
    cairo_pattern_t* glow = cairo_pattern_create_radial(c, c, 3.5, c, c, c - 0.5);
    cairo_pattern_add_color_stop_rgba(glow, 0, 0.18, 0.88, 0.42, 0.45);
    cairo_pattern_add_color_stop_rgba(glow, 1, 0.18, 0.88, 0.42, 0);
    cairo_set_source(cr, glow);
    cairo_fill(cr);
    cairo_pattern_destroy(glow);
    // Radius 4 covers the dark lens of radius 3.5 that Body paints in the same place.
    cairo_arc(cr, c, c, 4, 0, 2 * kPi);
    SetColour(cr, Hex(0x2EE06A));
    cairo_fill(cr);
    // the lens's shine, up and left
    cairo_arc(cr, c - 1.3, c - 1.3, 1.4, 0, 2 * kPi);
    SetColour(cr, Hex(0xFFFFFF, 0.6));
    cairo_fill(cr);
}

void Pad(cairo_t* cr)
{
    // The width is used for both directions, so the pad has to be square.
    const double s = Layout::kPadImage.w;
    // translucent rubber: the colour under it shows, shaded like a soft dome
    RoundedRect(cr, 0.5, 0.5, s - 1, s - 1, 7);
    // The inner circle sits up and left for the shine, the outer one is centred. Its radius of
    // 0.75 s goes past the corners, which are about 0.71 s from the middle, so the shading reaches
    // them.
    cairo_pattern_t* dome = cairo_pattern_create_radial(s * 0.35, s * 0.30, s * 0.05, s * 0.5, s * 0.5, s * 0.75);
    // the shine stays off the middle, where the pad's own colour must read true
    cairo_pattern_add_color_stop_rgba(dome, 0, 1, 1, 1, 0.40);
    cairo_pattern_add_color_stop_rgba(dome, 0.25, 1, 1, 1, 0.04);
    cairo_pattern_add_color_stop_rgba(dome, 0.55, 1, 1, 1, 0.0);
    cairo_pattern_add_color_stop_rgba(dome, 1, 0, 0, 0, 0.38);
    cairo_set_source(cr, dome);
    // The path is kept for the outline, which must be stroked after the fill so that the fill
    // doesn't cover its inner half.
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(dome);
    cairo_set_line_width(cr, 1);
    SetColour(cr, Hex(0x000000, 0.6));
    cairo_stroke(cr);
    RoundedRect(cr, 2.5, 2.5, s - 5, s - 5, 5.5);
    VerticalGradient(cr, 0, s, Hex(0xFFFFFF, 0.45), Hex(0xFFFFFF, 0.05));
    cairo_stroke(cr);
    // a fine grain of the rubber
    SetColour(cr, Hex(0x000000, 0.07));
    // Every other row is moved by 3: y = 8 gives 8 / 6 % 2 = 1 and starts at x = 11, y = 14 gives
    // 0 and starts at x = 8. The limits keep the grain off the rim.
    for (int y = 8; y < s - 6; y += 6)
        for (int x = 8 + (y / 6 % 2) * 3; x < s - 6; x += 6)
        {
            cairo_rectangle(cr, x, y, 1, 1);
        }
    // All the dots form a single path and are filled in one go.
    cairo_fill(cr);
}

void Knob(cairo_t* cr)
{
    // The layers shrink towards the middle: skirt c - 1, cap c - 7, shine c - 10. Each is painted
    // over the one before, so their order can't change.
    const double c = Layout::kKnobImage.w / 2.0;
    // the knurled skirt
    cairo_arc(cr, c, c, c - 1, 0, 2 * kPi);
    SetColour(cr, Hex(0x141518));
    cairo_fill(cr);
    cairo_set_line_width(cr, 1.4);
    SetColour(cr, Hex(0x3A3D43));
    // Forty ridges, 9 degrees apart, from c - 6 to c - 1.5: they stay within the skirt and end
    // just outside the cap.
    for (int i = 0; i < 40; ++i)
    {
        const double a = i * 2 * kPi / 40;
        cairo_move_to(cr, c + (c - 6) * std::cos(a), c + (c - 6) * std::sin(a));
        cairo_line_to(cr, c + (c - 1.5) * std::cos(a), c + (c - 1.5) * std::sin(a));
    }
    cairo_stroke(cr);
    // the cap
    cairo_arc(cr, c, c, c - 7, 0, 2 * kPi);
    // The gradient runs exactly from the cap's top at 7 to its bottom at 2c - 7, so both end
    // colours are reached.
    VerticalGradient(cr, 7, 2 * c - 7, Hex(0x6A6E77), Hex(0x26282C));
    cairo_fill_preserve(cr);
    SetColour(cr, Hex(0x0A0A0C));
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    cairo_arc(cr, c, c, c - 10, 0, 2 * kPi);
    // The small circle lies up and left of the centre but inside the large one, so the shine fades
    // evenly out to clear at its edge.
    cairo_pattern_t* shine = cairo_pattern_create_radial(c * 0.8, c * 0.6, 1, c, c, c - 10);
    cairo_pattern_add_color_stop_rgba(shine, 0, 1, 1, 1, 0.25);
    cairo_pattern_add_color_stop_rgba(shine, 1, 1, 1, 1, 0);
    cairo_set_source(cr, shine);
    cairo_fill(cr);
    cairo_pattern_destroy(shine);
    // the pointer, at twelve o'clock
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, 3);
    SetColour(cr, Hex(0xFFFFFF));
    // The round end adds half the line's width: the pointer begins at 9 - 1.5 = 7.5, still inside
    // the cap, whose top is at 7.
    cairo_move_to(cr, c, 9);
    cairo_line_to(cr, c, c - 8);
    cairo_stroke(cr);
}

void CompanyLogo(cairo_t* cr)
{
    CompanyMark(cr, 2, 6, 36, kAccent);
    SetFace(cr, Face::Bold, 22);
    SetColour(cr, kPrint);
    Text(cr, 46, 32, "BRIGHTWAVE", Align::Left, 1.2);
    SetFace(cr, Face::Regular, 8.5);
    SetColour(cr, kPrintDim);
    Text(cr, 47, 44, "MUSICAL INSTRUMENTS", Align::Left, 2.6);
}

void ProductLogo(cairo_t* cr)
{
    // A mark 46 high placed at 5 leaves 5 units above and below in a picture 56 high.
    DrawProductLogo(cr, 4, 5, 46, true);
}

// The button family; one cell per state (Layout::ButtonCell).
void Buttons(cairo_t* cr)
{
    using namespace Layout;
    for (int state = 0; state < kButtonCells; ++state)
    {
        const double x = state * kFrameCell;
        // With its line the outline covers 1 to 23 of the cell, which leaves room around it for
        // the focus ring.
        RoundedRect(cr, x + 1.5, 1.5, 21, 21, 4);
        switch (state)
        {
        // The focused state shares the normal fill; only the ring added at the end tells them
        // apart.
        case kButtonNormal:
        case kButtonFocused: VerticalGradient(cr, 1, 23, Hex(0x5E626A), Hex(0x44474E)); break;
        case kButtonHover: VerticalGradient(cr, 1, 23, Hex(0x747880), Hex(0x555860)); break;
        // Dark at the top and lighter below, the reverse of the raised states, so the button looks
        // pushed in.
        case kButtonPressed: VerticalGradient(cr, 1, 23, Hex(0x2C2E33), Hex(0x3C3F45)); break;
        default: SetColour(cr, Hex(0x34363B)); break;
        }
        cairo_fill_preserve(cr);
        SetColour(cr, state == kButtonDisabled ? Hex(0x26282C) : kEdge);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        // The light on the upper edge suggests a raised button, so the pressed and disabled states
        // go without it.
        if (state != kButtonPressed && state != kButtonDisabled)
        {
            cairo_move_to(cr, x + 5, 2.5);
            cairo_line_to(cr, x + 19, 2.5);
            SetColour(cr, Hex(0xFFFFFF, 0.25));
            cairo_stroke(cr);
        }
        if (state == kButtonFocused)
        {
            // A line of 1.5 centred on 0.75 covers 0 to 1.5, so the ring starts right at the
            // cell's edge. Any further out, it would run into the neighbouring state.
            RoundedRect(cr, x + 0.75, 0.75, 22.5, 22.5, 5);
            SetColour(cr, kAccent);
            cairo_set_line_width(cr, 1.5);
            cairo_stroke(cr);
        }
    }
}

// Text boxes and closed lists; one 24 x 24 cell per state: normal, hover, focused, disabled.
void Boxes(cairo_t* cr)
{
    // Both arrays are indexed by state. Focused has the same fill as normal and differs by its
    // accent frame.
    const RGB fills[4] = {Hex(0x111214), Hex(0x15161A), Hex(0x111214), Hex(0x25272B)};
    const RGB frames[4] = {Hex(0x5A5D64), Hex(0x8A8E96), kAccent, Hex(0x3A3C41)};
    for (int state = 0; state < 4; ++state)
    {
        // The 24 has to equal Layout::kFrameCell, from which kPictures takes the size of this
        // picture.
        const double x = state * 24;
        RoundedRect(cr, x + 0.5, 0.5, 23, 23, 3);
        SetColour(cr, fills[state]);
        cairo_fill_preserve(cr);
        SetColour(cr, frames[state]);
        cairo_set_line_width(cr, state == 2 ? 1.5 : 1);
        cairo_stroke(cr);
    }
}

// Arrows in 12 x 12 cells: down, up, left, right; the lower row disabled.
void Arrows(cairo_t* cr)
{
    for (int row = 0; row < 2; ++row)
        for (int dir = 0; dir < 4; ++dir)
        {
            // Each cell gets a fresh transform; without save and restore the shifts and turns
            // would add up from one arrow to the next.
            cairo_save(cr);
            cairo_translate(cr, dir * 12 + 6, row * 12 + 6);
            // There is one shape, pointing down, turned about the cell's centre. Positive angles
            // turn clockwise on the screen, so 90 degrees points it left and -90 right.
            cairo_rotate(cr, (dir == 0 ? 0 : dir == 1 ? 180 : dir == 2 ? 90 : -90) * kPi / 180);
            cairo_move_to(cr, -4, -2);
            cairo_line_to(cr, 4, -2);
            cairo_line_to(cr, 0, 2.5);
            cairo_close_path(cr);
            SetColour(cr, row == 0 ? kPrint : Hex(0x6A6D73));
            cairo_fill(cr);
            cairo_restore(cr);
        }
}

// 16 x 16 cells: a menu's check mark, the same disabled, an empty check box, a ticked one.
void Checks(cairo_t* cr)
{
    // x is the left edge of the cell, so the same strokes serve the menu marks and the ticked box.
    auto tick = [cr](double x, RGB colour) {
        cairo_move_to(cr, x + 3.5, 8.5);
        cairo_line_to(cr, x + 6.5, 11.5);
        cairo_line_to(cr, x + 12.5, 4.5);
        cairo_set_line_width(cr, 2);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        SetColour(cr, colour);
        cairo_stroke(cr);
    };
    tick(0, kPrint);
    tick(16, Hex(0x6A6D73));
    for (int i = 0; i < 2; ++i)
    {
        const double x = 32 + i * 16;
        RoundedRect(cr, x + 1.5, 1.5, 13, 13, 2.5);
        SetColour(cr, i == 0 ? Hex(0x111214) : kAccent);
        cairo_fill_preserve(cr);
        SetColour(cr, i == 0 ? Hex(0x8A8E96) : kEdge);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    }
    // Drawn last, since the box's fill would cover it. The dark colour stands out against the
    // accent.
    tick(48, Hex(0x111214));
}

void WindowIcon(cairo_t* cr)
{
    RoundedRect(cr, 2, 4, 60, 56, 9);
    VerticalGradient(cr, 4, 60, kShellTop, kShellBottom);
    cairo_fill_preserve(cr);
    SetColour(cr, kEdge);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    for (int i = 0; i < 4; ++i)
    {
        // Two columns and two rows, 19 apart: i = 3 gives x = 27 and y = 41.
        const double x = 8 + (i % 2) * 19, y = 22 + (i / 2) * 19;
        RoundedRect(cr, x, y, 16, 16, 3);
        // Takes every second pad colour, entries 0, 2, 4 and 6, to spread the four pads over the
        // whole range.
        SetColour(cr, Hex(kPadColours[i * 2]));
        cairo_fill(cr);
    }
    for (int i = 0; i < 2; ++i)
    {
        cairo_arc(cr, 51, 30 + i * 19, 6.5, 0, 2 * kPi);
        SetColour(cr, Hex(0x141518));
        cairo_fill_preserve(cr);
        SetColour(cr, Hex(0x8A8E96));
        cairo_set_line_width(cr, 1.2);
        cairo_stroke(cr);
        // The pointer goes from the knob's centre 5 units straight up, like the one in Knob.
        cairo_move_to(cr, 51, 30 + i * 19);
        cairo_line_to(cr, 51, 25 + i * 19);
        SetColour(cr, Hex(0xFFFFFF));
        cairo_stroke(cr);
    }
    cairo_rectangle(cr, 8, 9, 48, 7);
    SetColour(cr, kAccent);
    cairo_fill(cr);
}

// The drag cursors: an arrow whose tip is the hot spot (16, 8), with a sheet under it; the
// copying one carries a plus.
void DropCursor(cairo_t* cr, bool copy)
{
    // Without smoothing each pixel is fully painted or left clear, so the cursor has no
    // half-transparent edges.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_line_width(cr, 1);
    // Takes a function that lays down a path, fills it white and outlines it black, which keeps a
    // cursor visible on light and dark ground alike.
    auto shape = [cr](auto&& path) {
        path();
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_fill_preserve(cr);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_stroke(cr);
    };
    shape([cr] {
        // The tip is the middle of pixel (16, 8), the hot spot. Moving it would make the cursor
        // point beside the place where it drops.
        cairo_move_to(cr, 16.5, 8.5);
        cairo_line_to(cr, 16.5, 25.5);
        cairo_line_to(cr, 20.5, 21.5);
        cairo_line_to(cr, 23.5, 28.5);
        cairo_line_to(cr, 25.5, 27.5);
        cairo_line_to(cr, 22.5, 20.5);
        cairo_line_to(cr, 28.5, 20.5);
        cairo_close_path(cr);
    });
    // the sheet sits on the arrow's tail, away from the hot spot
    shape([cr] { cairo_rectangle(cr, 22.5, 22.5, 8, 8); });
    cairo_set_source_rgb(cr, 0, 0, 0);
    if (copy)
    {
        // Two bars of 5 by 1 cross at pixel (26, 26) within the sheet and form the plus.
        cairo_rectangle(cr, 26, 24, 1, 5);
        cairo_rectangle(cr, 24, 26, 5, 1);
    }
    else
    {
        // Three lines of writing on the sheet, the last one shorter.
        cairo_rectangle(cr, 24, 24, 5, 1);
        cairo_rectangle(cr, 24, 26, 5, 1);
        cairo_rectangle(cr, 24, 28, 3, 1);
    }
    cairo_fill(cr);
}

void DropMove(cairo_t* cr) { DropCursor(cr, false); }
void DropCopy(cairo_t* cr) { DropCursor(cr, true); }

// The size given here and the coordinates in the function have to fit together: a function that
// draws fixed cells doesn't follow a changed size by itself.
const Picture kPictures[] = {
    {"cursors/102", 32, 32, false, true, DropMove},
    {"cursors/103", 32, 32, false, true, DropCopy},
    {"icons/2002", 64, 64, false, false, WindowIcon},
    {"images/Controller Body", Layout::kBodyWidth, Layout::kBodyHeight, true, false, Body},
    {"images/Pad", Layout::kPadImage.w, Layout::kPadImage.h, true, false, Pad},
    {"images/Knob", Layout::kKnobImage.w, Layout::kKnobImage.h, true, false, Knob},
    {"images/Usb Light", Layout::kUsbLight.w, Layout::kUsbLight.h, true, false, UsbLight},
    {"images/Company Logo", 244, 52, true, false, CompanyLogo},
    {"images/Product Logo", 290, 56, true, false, ProductLogo},
    {"images/Button", Layout::kButtonCells * Layout::kFrameCell, Layout::kFrameCell, true, false, Buttons},
    {"images/Box", Layout::kBoxCells * Layout::kFrameCell, Layout::kFrameCell, true, false, Boxes},
    {"images/Arrows", 4 * Layout::kArrowCell, 2 * Layout::kArrowCell, true, false, Arrows},
    {"images/Checks", Layout::kCheckCells * Layout::kCheckCell, Layout::kCheckCell, true, false, Checks},
};

} // namespace

std::span<const Picture> Pictures()
{
    // The span refers to the static table, so it stays valid until the program ends.
    return kPictures;
}

// The logo is laid out for a height of 46 and scaled as a whole, so a height of 92 doubles letters
// and gaps too. onDark changes only the colour of the name; the mark and the numeral keep the
// accent.
void DrawProductLogo(cairo_t* cr, double x, double y, double height, bool onDark)
{
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, height / 46, height / 46);
    ProductMark(cr, 0, 0, 46);
    SetFace(cr, Face::Bold, 34);
    SetColour(cr, onDark ? kPrint : Hex(0x1E2024));
    Text(cr, 56, 36, "KESTREL", Align::Left, 1);
    // Measured with the face still set and with the same tracking as the name, so the numeral
    // starts 6 units after its end: 56 + width + 6.
    const double width = TextWidth(cr, "KESTREL", 1);
    SetColour(cr, kAccent);
    Text(cr, 62 + width, 36, "II", Align::Left, 2);
    cairo_restore(cr);
}

} // namespace Artwork
