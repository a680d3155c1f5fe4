/*
 * Lays out a four-page A4 user guide as a PDF with cairo, from fixed text and one image of the
 * editor's window. A Page object stacks headings, wrapped paragraphs, pictures and captions
 * downwards by moving its cursor m_y, and Finish prints the footer, ends the sheet and returns the
 * cursor to the top. The page functions supply the content, and WriteUserGuide runs them in order
 * on one shared cairo context. Text does not flow on to a new page by itself, so what is placed
 * between two Finish calls has to fit on one sheet.
 */
#include "UserGuide.h"

#include "Canvas.h"
#include "Pictures.h"

#include <cairo-pdf.h>

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <string>

namespace Artwork
{

namespace
{

// A4 in points.
constexpr double kPageWidth = 595;
constexpr double kPageHeight = 842;
constexpr double kMargin = 56;
// Width left between the two margins: 595 - 2 * 56 = 483 points. Wrapping and picture sizes are
// both measured against it.
constexpr double kColumn = kPageWidth - 2 * kMargin;
constexpr RGB kInk = Hex(0x1E2024);
constexpr RGB kGrey = Hex(0x5A5E66);
constexpr RGB kAccent = Hex(0xD9731A);

using Area = WindowPicture::Area;

// A numbered marker centred on (x, y), in page units.
void Marker(cairo_t* cr, double x, double y, int number)
{
    // Drops any current point left by earlier drawing; otherwise cairo_arc would join that point
    // to the circle with a straight line.
    cairo_new_path(cr);
    cairo_arc(cr, x, y, 7, 0, 6.2831853);
    SetColour(cr, kAccent);
    // Keeps the circle's path so that the stroke below can reuse it. The 1.2 wide white line
    // straddles the radius of 7, covering 6.4 to 7.6, and sets the marker off from the picture
    // under it.
    cairo_fill_preserve(cr);
    SetColour(cr, Hex(0xFFFFFF));
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);
    SetFace(cr, Face::Bold, 8.5);
    // y is the text's baseline, so it goes 3 points below the centre to make the digit look
    // vertically centred.
    Text(cr, x, y + 3, std::to_string(number), Align::Centre);
}

// The area that makes Window draw the image uncropped. It starts at (0, 0), so marks given in
// window pixels need no shift.
Area Whole(const WindowPicture& window)
{
    return {0, 0, double(cairo_image_surface_get_width(window.pixels)),
            double(cairo_image_surface_get_height(window.pixels))};
}

// A marker's place in the unscaled window image; Window converts it to page units when it draws.
struct Mark
{
    double x, y; // window pixels
    int number;
};

// Writes down one page at a time. The methods that set text choose their own face and colour
// first, because the context keeps whatever the previous call left. The context is borrowed, so it
// must outlive the last call made here.
class Page
{
public:
    explicit Page(cairo_t* cr) : m_cr(cr) {}

    void Heading(const std::string& text)
    {
        // Space above the heading, added even at the top of a page: from 56 the cursor goes to 70,
        // the baseline falls at 85 and the next block starts at 96.
        m_y += 14;
        SetFace(m_cr, Face::Bold, 15);
        SetColour(m_cr, kAccent);
        Text(m_cr, kMargin, m_y + 15, text);
        m_y += 26;
    }

    // Wraps greedily at single spaces, adding words to a line until the next one would pass the
    // column's right edge. The bullet is drawn once, beside the first line, and hangs 14 points
    // left of the text: with indent 18 it starts at 56 + 18 - 14 = 60.
    void Paragraph(const std::string& text, double indent = 0, const char* bullet = nullptr)
    {
        // Must come before the loop, since TextWidth measures with the face currently set.
        SetFace(m_cr, Face::Regular, 10.5);
        SetColour(m_cr, kInk);
        if (bullet)
            Text(m_cr, kMargin + indent - 14, m_y + 11, bullet);
        std::string line;
        std::size_t start = 0;
        // The last word ends at text.size(), which puts start one past it and ends the loop. With
        // <= an empty text still makes one pass and takes up one blank line.
        while (start <= text.size())
        {
            std::size_t end = text.find(' ', start);
            if (end == std::string::npos)
                end = text.size();
            const std::string word = text.substr(start, end - start);
            const std::string candidate = line.empty() ? word : line + " " + word;
            // The empty-line test lets a word wider than the column stand on a line of its own
            // instead of first emitting a blank line. With indent 18 the limit is 483 - 18 = 465
            // points.
            if (!line.empty() && TextWidth(m_cr, candidate) > kColumn - indent)
            {
                Text(m_cr, kMargin + indent, m_y + 11, line);
                m_y += 15;
                line = word;
            }
            else
                line = candidate;
            start = end + 1;
        }
        // The loop draws a line only when the next word does not fit, so the last line is still
        // waiting here.
        Text(m_cr, kMargin + indent, m_y + 11, line);
        // One line plus a 6 point gap between paragraphs; a paragraph of three lines moves the
        // cursor 3 * 15 + 6 = 51 in total.
        m_y += 15 + 6;
    }

    // Numbering restarts at 1 on each call. The temporary string behind c_str() lives until
    // Paragraph returns, which is long enough because the label is drawn during the call.
    void Steps(std::initializer_list<const char*> steps)
    {
        int number = 1;
        for (const char* step : steps)
            Paragraph(step, 18, (std::to_string(number++) + ".").c_str());
    }

    void Bullets(std::initializer_list<const char*> items)
    {
        for (const char* item : items)
            Paragraph(item, 18, "\xE2\x80\xA2");
    }

    // Part of the window scaled to the width given, centred in the column; the marks over it.
    void Window(double top, const WindowPicture& window, const Area& part, double width,
                std::initializer_list<Mark> marks = {})
    {
        // One factor for both directions keeps the proportions, so the height follows from the
        // width. A part 966 pixels wide drawn 483 wide gets 0.5. The part's width must not be
        // zero.
        const double scale = width / part.width;
        const double left = kMargin + (kColumn - width) / 2;
        Pixels(left, top, scale, window, part);
        // Drawn after the pixels so the markers lie on top. Subtracting the part's corner makes
        // marks work for a cropped part too: at scale 0.5, a mark at x 300 in a part starting at
        // 100 lands 100 points right of the picture's left edge. The markers themselves are not
        // scaled.
        for (const Mark& mark : marks)
            Marker(m_cr, left + (mark.x - part.x) * scale, top + (mark.y - part.y) * scale, mark.number);
        // Set from top, not added to the old cursor, so the caller decides where the picture goes
        // and the text continues 8 points below it.
        m_y = top + part.height * scale + 8;
    }

    // Knob 1 and pad 1 side by side, enlarged.
    void CloseUp(double top, const WindowPicture& window)
    {
        // In window pixels like the areas, so it is enlarged together with them.
        constexpr double gap = 24;
        const Area& knob = window.knob1;
        const Area& pad = window.pad1;
        // Makes knob, gap and pad together fill 90% of the column, 434.7 points; the 5% added to
        // the left margin centres them. Both parts share this scale, so their relative sizes stay
        // true.
        const double scale = kColumn * 0.9 / (knob.width + gap + pad.width);
        const double left = kMargin + kColumn * 0.05;
        Pixels(left, top, scale, window, knob);
        Pixels(left + (knob.width + gap) * scale, top, scale, window, pad);
        // The taller of the two decides where the text below may start.
        m_y = top + std::max(knob.height, pad.height) * scale + 8;
    }

    // Centred on the page, which is also the column's centre because both side margins are equal.
    void Caption(const std::string& text)
    {
        SetFace(m_cr, Face::Regular, 9);
        SetColour(m_cr, kGrey);
        Text(m_cr, kPageWidth / 2, m_y + 9, text, Align::Centre);
        m_y += 22;
    }

    // Call once per page, after all its content. The footer sits at a fixed height, baseline 812,
    // whatever the cursor says, and the cursor is then reset for the next page.
    void Finish(int number)
    {
        SetFace(m_cr, Face::Regular, 8.5);
        SetColour(m_cr, kGrey);
        Text(m_cr, kMargin, kPageHeight - 30, "Kestrel II Program Editor - User Guide - v1.1");
        Text(m_cr, kPageWidth - kMargin, kPageHeight - 30, std::to_string(number), Align::Right);
        cairo_show_page(m_cr);
        m_y = kMargin;
    }

    // Top edge of the next block, in points down from the page's top; text baselines are offsets
    // from it. Page functions read it to place pictures and may add to it for extra space.
    double m_y = kMargin;

private:
    void Pixels(double x, double y, double scale, const WindowPicture& window, const Area& part)
    {
        // Brackets the scale, the clip and the source. A clip can only be narrowed until it is
        // restored, so without this pair everything drawn later would be cut to this picture.
        cairo_save(m_cr);
        cairo_translate(m_cr, x, y);
        cairo_scale(m_cr, scale, scale);
        cairo_rectangle(m_cr, 0, 0, part.width, part.height);
        cairo_clip(m_cr);
        // Shifts the image so the part's top left corner falls on the origin; the clip then hides
        // the rest of the window. The offset is in window pixels because the scale is already in
        // effect.
        cairo_set_source_surface(m_cr, window.pixels, -part.x, -part.y);
        cairo_paint(m_cr);
        cairo_restore(m_cr);
    }

    cairo_t* m_cr;
};

// Uses the context directly for the fixed items and the Page for the flowing ones; both draw on
// the same sheet. It finishes its own page, unlike the other page functions, whose Finish is
// called by WriteUserGuide.
void TitlePage(cairo_t* cr, Page& page, const WindowPicture& window)
{
    // The dark band goes down first, as the logo and the light title text are painted over it. It
    // ends at 300, and the picture starts at 330.
    cairo_rectangle(cr, 0, 0, kPageWidth, 300);
    SetColour(cr, Hex(0x2C2F34));
    cairo_fill(cr);
    DrawProductLogo(cr, kMargin, 70, 64, true);
    SetFace(cr, Face::Bold, 26);
    SetColour(cr, Hex(0xDCDEE3));
    Text(cr, kMargin, 200, "Program Editor");
    SetFace(cr, Face::Regular, 16);
    Text(cr, kMargin, 232, "User Guide  \xC2\xB7  Version 1.1");
    page.Window(330, window, Whole(window), kColumn);
    page.Caption("The editor's main window as it opens: the menu bar over the Kestrel II with all its settings.");
    page.m_y += 10;
    page.Paragraph(
        "The Kestrel II Program Editor shows your Kestrel II USB MIDI pad controller on the screen. Every setting of "
        "the controller sits where you find it on the hardware: each pad's and each knob's settings beside it, the "
        "settings shared by all pads in the strip at the bottom, and the program bank at the top right.");
    page.Paragraph("With the editor you get a program from the controller, change it, send it back, and keep programs "
                   "as files on your computer.");
    // Face and colour are set again because the paragraphs above changed them on the shared
    // context.
    SetFace(cr, Face::Bold, 10);
    SetColour(cr, kGrey);
    Text(cr, kMargin, kPageHeight - 60, "BRIGHTWAVE");
    page.Finish(1);
}

void OverviewPage(Page& page, const WindowPicture& window)
{
    page.Heading("The editor at a glance");
    page.Paragraph("The editor's window is a picture of the Kestrel II. Each setting sits where you find it on the "
                   "hardware; a number from the list below marks each area.");
    // clear of every printed word: in the panels' title rows past their titles, right of the
    // bottom strip's settings, on the program bank's corner
    auto title = [](const Area& area, int number) { return Mark{area.x + 100, area.y + 10, number}; };
    // Thirty window pixels past the area's right edge, at mid-height: an area at x 20 with width
    // 300 gets its marker at x 350.
    auto after = [](const Area& area, int number) {
        return Mark{area.x + area.width + 30, area.y + area.height / 2, number};
    };
    page.Window(page.m_y + 4, window, Whole(window), kColumn,
                {title(window.knobs, 1), title(window.pads, 2), after(window.padSettings, 3),
                 after(window.globalChannel, 4), Mark{window.programBank.x, window.programBank.y, 5}});
    page.Caption("The main window as it opens: the menu bar (File, Help) above the controller.");
    // The order has to match the marker numbers above: knobs 1, pads 2, pad settings 3, global
    // channel 4, program bank 5.
    page.Steps(
        {"Knobs 1 to 8: under each knob its controller number (CC), its lowest and highest value (MIN, MAX) and its "
         "MIDI channel.",
         "Pads 1 to 8, pads 5 to 8 above pads 1 to 4 as on the controller: beside each pad its note (NT), "
         "controller number (CC) and program change (PG); under it its MIDI channel and its colours while not "
         "pressed (OFF) and while pressed (ON). The pad shows its OFF colour.",
         "The pad bank: the settings all pads share.",
         "The global MIDI channel, used by every pad and knob set to Global.",
         "The program bank: GET and SEND for the controller's program slots 1 to 4, and SEND TO RAM."});
    page.Heading("Connecting the controller");
    page.Steps({"Connect the Kestrel II to your computer with its USB cable. The controller takes its power from the "
                "cable; its USB light comes on.",
                "Start the Kestrel II Program Editor. The editor finds the controller by itself and talks to it "
                "whenever you get or send a program. The USB light beside the Kestrel II name in the editor's window "
                "lights while the controller is connected.",
                "When the editor cannot reach the controller, it says so when you get or send a program. Check the "
                "cable, make sure no other program holds the controller, and try again."});
}

void ProgramsPage(Page& page)
{
    page.Heading("Getting and sending programs");
    page.Paragraph("The editor always shows one program: the settings of all pads and knobs, the pad bank and the "
                   "global channel. Nothing reaches the controller until you send it.");
    page.Bullets({"GET reads a program slot (1 to 4) from the controller into the editor. The same is in the File menu "
                  "under Get Program.",
                  "SEND writes the editor's program into a slot of the controller (File > Send Program > Program 1 to "
                  "Program 4).",
                  "SEND TO RAM sends the program to the controller's working memory (File > Send Program > Ram): the "
                  "controller plays with it at once, and the stored slots stay as they were."});
    page.Paragraph("A message confirms each get and send. When the controller's firmware is too old for the editor, "
                   "the message says so; update the firmware and try again.");
    page.Heading("RAM and the program slots");
    page.Paragraph("The controller keeps four programs in its slots 1 to 4 and plays from its working memory (RAM). "
                   "Sending to RAM is the quickest way to try a change; send to a slot to keep it on the controller.");
    page.Heading("Program files");
    page.Bullets(
        {"File > Save Program (Ctrl+S) writes the program into a file with the extension .kestrel2. When a save fails, "
         "the file on disk is left as it was.",
         "File > Open Program (Ctrl+O) reads a program file into the editor; send it to the controller to use it "
         "there. A file of another version of the editor or of another device is refused and nothing changes.",
         "While it runs, the editor remembers the folder you used last; after a restart the file chooser "
         "opens in its own starting folder again."});
    page.Heading("Help");
    page.Paragraph("Help > Open User Guide opens this guide. Help > About Kestrel II Program Editor shows the version "
                   "of the editor.");
}

void EditingPage(Page& page, const WindowPicture& window)
{
    page.Heading("Editing the pads");
    page.Paragraph("Each pad shows its OFF colour, as the pad lights on the controller while it is not pressed. "
                   "Beside and under each pad are its six settings:");
    page.CloseUp(page.m_y + 2, window);
    page.Caption("Knob 1 and pad 1 with their settings, as the editor shows them.");
    page.Bullets({"NT: the note the pad plays, 0 to 127, with its name and octave beside the number: 36 C 2 is the "
                  "C of octave 2, and the notes run from 0 C -1 to 127 G 9.", "CC: the controller number the pad sends, 0 to 127.",
                  "PG: the program change the pad sends, 0 to 127.",
                  "The MIDI channel of the pad, Channel 1 to Channel 16, or Global to follow the global channel.",
                  "ON and OFF: the pad's colours while it is pressed and while it is not. Open the list to pick one of "
                  "sixteen shortcut colours or type a colour number."});
    page.Paragraph(
        "The pad bank strip at the bottom holds what all pads share: the pressure message (Off, Channel or "
        "Polyphonic), whether pads always play at full level (Full Level On/Off), and whether a pad is on while "
        "held or each press turns it on or off (Type: Momentary or Toggle).");
    page.Heading("Editing the knobs");
    page.Paragraph("Under each knob are its four settings: CC, the controller number it sends; MIN and MAX, the lowest "
                   "and highest value it sends; and its MIDI channel. The global MIDI channel, in the bottom strip, is "
                   "used by every pad and knob set to Global.");
    page.Paragraph("Type a number and press Enter, or use the arrows beside it. A value outside its range is brought "
                   "back into range.");
}

} // namespace

// Returns false, with a message on stderr, when the surface ends in an error. The window's image
// is only read and stays the caller's.
bool WriteUserGuide(const std::string& path, const WindowPicture& window)
{
    // PDF surfaces measure in points, so the page constants go in unchanged. A failure here is not
    // checked at once: cairo keeps the error in the surface and ignores later drawing, and the
    // status is read at the end.
    cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), kPageWidth, kPageHeight);
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, "Kestrel II Program Editor - User Guide - v1.1");
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_AUTHOR, "Brightwave");
    // A fixed date: the same source makes the same file.
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATE_DATE, "2026-01-01T00:00:00Z");
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_MOD_DATE, "2026-01-01T00:00:00Z");
    cairo_t* cr = cairo_create(surface);
    Page page(cr);
    TitlePage(cr, page, window);
    OverviewPage(page, window);
    // The numbers are passed by hand and have to follow the order of the page functions, since
    // Page does not count.
    page.Finish(2);
    ProgramsPage(page);
    page.Finish(3);
    EditingPage(page, window);
    page.Finish(4);
    cairo_destroy(cr);
    // Writes out what is left of the file, so the status is read only after this call to include
    // errors from that last writing, and before the surface is destroyed.
    cairo_surface_finish(surface);
    const cairo_status_t status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS)
    {
        std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), cairo_status_to_string(status));
        return false;
    }
    return true;
}

} // namespace Artwork
