#include "UserGuide.h"

#include "Canvas.h"
#include "Pictures.h"
#include "layout/ControllerLayout.h"

#include <cairo-pdf.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <utility>

namespace Artwork
{

namespace
{

// A4 in points.
constexpr double kPageWidth = 595;
constexpr double kPageHeight = 842;
constexpr double kMargin = 56;
constexpr double kColumn = kPageWidth - 2 * kMargin;
constexpr RGB kInk = Hex(0x1E2024);
constexpr RGB kGrey = Hex(0x5A5E66);
constexpr RGB kAccent = Hex(0xD9731A);

// ---- the editor's settings drawn over the controller, in body units

constexpr RGB kFieldFill = Hex(0x15171A);
constexpr RGB kFieldEdge = Hex(0x5A5F69);
constexpr RGB kFieldText = Hex(0xE8EAEE);
constexpr RGB kLabelText = Hex(0xAEB3BC);
// the pads' off colours are the ones the controller picture lights them with
constexpr unsigned kOffColours[8] = {0xFF3B30, 0xFF9500, 0xFFD60A, 0x34C759, 0x00C7BE, 0x0A84FF, 0x5E5CE6, 0xFF2D92};
constexpr unsigned kOnColours[8] = {0xFFFFFF, 0xFFFFFF, 0xFF3B30, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFD60A, 0xFFFFFF};

// labelWidth < 0: the box starts right after the label's letters.
void Field(cairo_t* cr, const Layout::Rect& r, const std::string& label, const std::string& value, bool list,
           int labelWidth = -1)
{
    double left = r.x;
    if (!label.empty())
    {
        SetFace(cr, Face::Bold, 9);
        SetColour(cr, kLabelText);
        Text(cr, r.x, r.y + r.h / 2.0 + 3.5, label);
        left = r.x + (labelWidth >= 0 ? labelWidth : TextWidth(cr, label) + 5);
    }
    RoundedRect(cr, left + 0.5, r.y + 0.5, r.Right() - left - 1, r.h - 1, 3);
    SetColour(cr, kFieldFill);
    cairo_fill_preserve(cr);
    SetColour(cr, kFieldEdge);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    SetFace(cr, Face::Regular, 9.5);
    SetColour(cr, kFieldText);
    Text(cr, left + 6, r.y + r.h / 2.0 + 3.5, value);
    // a list's arrow, or an up-down's pair
    const double ax = r.Right() - 10, ay = r.y + r.h / 2.0;
    SetColour(cr, kLabelText);
    if (list)
    {
        cairo_move_to(cr, ax - 4, ay - 2);
        cairo_line_to(cr, ax + 4, ay - 2);
        cairo_line_to(cr, ax, ay + 3);
    }
    else
    {
        cairo_move_to(cr, ax - 3.5, ay - 2);
        cairo_line_to(cr, ax + 3.5, ay - 2);
        cairo_line_to(cr, ax, ay - 6);
        cairo_close_path(cr);
        cairo_move_to(cr, ax - 3.5, ay + 2);
        cairo_line_to(cr, ax + 3.5, ay + 2);
        cairo_line_to(cr, ax, ay + 6);
    }
    cairo_close_path(cr);
    cairo_fill(cr);
}

void ColourField(cairo_t* cr, const Layout::Rect& r, const std::string& label, unsigned colour)
{
    SetFace(cr, Face::Bold, 9);
    SetColour(cr, kLabelText);
    Text(cr, r.x, r.y + r.h / 2.0 + 3.5, label);
    const double left = r.x + 28;
    RoundedRect(cr, left + 0.5, r.y + 0.5, r.Right() - left - 1, r.h - 1, 3);
    SetColour(cr, kFieldFill);
    cairo_fill_preserve(cr);
    SetColour(cr, kFieldEdge);
    cairo_stroke(cr);
    RoundedRect(cr, left + 4, r.y + 4, r.Right() - left - 22, r.h - 8, 2);
    SetColour(cr, Hex(colour));
    cairo_fill(cr);
    const double ax = r.Right() - 9, ay = r.y + r.h / 2.0;
    SetColour(cr, kLabelText);
    cairo_move_to(cr, ax - 4, ay - 2);
    cairo_line_to(cr, ax + 4, ay - 2);
    cairo_line_to(cr, ax, ay + 3);
    cairo_close_path(cr);
    cairo_fill(cr);
}

void Button(cairo_t* cr, const Layout::Rect& r, const std::string& text)
{
    RoundedRect(cr, r.x + 0.5, r.y + 0.5, r.w - 1, r.h - 1, 4);
    SetColour(cr, Hex(0x3A3E45));
    cairo_fill_preserve(cr);
    SetColour(cr, Hex(0x6B707A));
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    SetFace(cr, Face::Bold, 9);
    SetColour(cr, kFieldText);
    Text(cr, r.x + r.w / 2.0, r.y + r.h / 2.0 + 3.5, text, Align::Centre, 0.5);
}

// Where a setting of the shared strip lies, relative to the strip; its label's width when the
// layout fixes one.
template <class S> Layout::Rect RectOf(const S& setting)
{
    if constexpr (requires { setting.rect; })
        return setting.rect;
    else
        return setting;
}

template <class S> int LabelWidthOf(const S& setting)
{
    if constexpr (requires { setting.labelWidth; })
        return setting.labelWidth;
    else
        return -1;
}

template <class S> void StripField(cairo_t* cr, const S& setting, const std::string& label, const std::string& value)
{
    const Layout::Rect strip = Layout::kGlobalStrip;
    Field(cr, RectOf(setting).Moved(strip.x, strip.y), label, value, true, LabelWidthOf(setting));
}

void PadSettings(cairo_t* cr, int i)
{
    const Layout::Rect cell = Layout::PadCell(i);
    static const char* const notes[8] = {"C 3", "C# 3", "D 3", "D# 3", "E 3", "F 3", "F# 3", "G 3"};
    Field(cr, Layout::kPadNote.Moved(cell.x, cell.y), "NT:", notes[i], false);
    Field(cr, Layout::kPadCC.Moved(cell.x, cell.y), "CC:", std::to_string(20 + i), false);
    Field(cr, Layout::kPadProgram.Moved(cell.x, cell.y), "PG:", std::to_string(i), false);
    Field(cr, Layout::kPadChannel.Moved(cell.x, cell.y), "", "Global", true);
    ColourField(cr, Layout::kPadOnColor.Moved(cell.x, cell.y), "ON", kOnColours[i]);
    ColourField(cr, Layout::kPadOffColor.Moved(cell.x, cell.y), "OFF", kOffColours[i]);
}

void KnobSettings(cairo_t* cr, int i)
{
    const Layout::Rect cell = Layout::KnobCell(i);
    Field(cr, Layout::kKnobCC.Moved(cell.x, cell.y), "CC:", std::to_string(70 + i), false);
    Field(cr, Layout::kKnobMin.Moved(cell.x, cell.y), "MIN:", "0", false);
    Field(cr, Layout::kKnobMax.Moved(cell.x, cell.y), "MAX:", "127", false);
    Field(cr, Layout::kKnobChannel.Moved(cell.x, cell.y), "", "Global", true);
}

// The controller as the editor shows it, every setting in its place.
void DrawEditor(cairo_t* cr)
{
    DrawController(cr);
    for (int i = 0; i < 8; ++i)
    {
        PadSettings(cr, i);
        KnobSettings(cr, i);
    }
    const Layout::Rect bank = Layout::kProgramBank;
    for (int slot = 0; slot < 4; ++slot)
    {
        Button(cr, Layout::GetButton(slot).Moved(bank.x, bank.y), "GET");
        Button(cr, Layout::SendButton(slot).Moved(bank.x, bank.y), "SEND");
    }
    Button(cr, Layout::kSendToRam.Moved(bank.x, bank.y), "SEND TO RAM");
    StripField(cr, Layout::kPressureType, "Pressure Message:", "Channel");
    StripField(cr, Layout::kVelocityType, "Full Level On/Off:", "Off");
    StripField(cr, Layout::kLatchType, "Type:", "Momentary");
    StripField(cr, Layout::kGlobalChannel, "Global MIDI Channel:", "Channel 1");
}

// A numbered marker, in body units.
void Marker(cairo_t* cr, double x, double y, int number)
{
    cairo_new_path(cr);
    cairo_arc(cr, x, y, 13, 0, 6.2831853);
    SetColour(cr, kAccent);
    cairo_fill_preserve(cr);
    SetColour(cr, Hex(0xFFFFFF));
    cairo_set_line_width(cr, 2.5);
    cairo_stroke(cr);
    SetFace(cr, Face::Bold, 15);
    Text(cr, x, y + 5.5, std::to_string(number), Align::Centre);
}

class Page
{
public:
    explicit Page(cairo_t* cr) : m_cr(cr) {}

    void Heading(const std::string& text)
    {
        m_y += 14;
        SetFace(m_cr, Face::Bold, 15);
        SetColour(m_cr, kAccent);
        Text(m_cr, kMargin, m_y + 15, text);
        m_y += 26;
    }

    void Paragraph(const std::string& text, double indent = 0, const char* bullet = nullptr)
    {
        SetFace(m_cr, Face::Regular, 10.5);
        SetColour(m_cr, kInk);
        if (bullet)
            Text(m_cr, kMargin + indent - 14, m_y + 11, bullet);
        std::string line;
        std::size_t start = 0;
        while (start <= text.size())
        {
            std::size_t end = text.find(' ', start);
            if (end == std::string::npos)
                end = text.size();
            const std::string word = text.substr(start, end - start);
            const std::string candidate = line.empty() ? word : line + " " + word;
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
        Text(m_cr, kMargin + indent, m_y + 11, line);
        m_y += 15 + 6;
    }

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

    // The whole body across the column, drawn by draw in body units.
    void Controller(double top, void (*draw)(cairo_t*) = DrawController)
    {
        Figure(top, {0, 0, Layout::kBodyWidth, Layout::kBodyHeight}, kColumn, draw);
    }

    // Part of the body, enlarged to the width given, centred in the column.
    void Figure(double top, const Layout::Rect& part, double width, void (*draw)(cairo_t*))
    {
        const double scale = width / part.w;
        cairo_save(m_cr);
        cairo_translate(m_cr, kMargin + (kColumn - width) / 2, top);
        cairo_scale(m_cr, scale, scale);
        cairo_translate(m_cr, -part.x, -part.y);
        cairo_rectangle(m_cr, part.x, part.y, part.w, part.h);
        cairo_clip(m_cr);
        draw(m_cr);
        cairo_restore(m_cr);
        m_y = top + part.h * scale + 8;
    }

    // Knob 1 and pad 1 side by side, enlarged.
    void CloseUp(double top)
    {
        const Layout::Rect knob = Layout::KnobCell(0), pad = Layout::PadCell(0);
        constexpr double gap = 24;
        const double scale = kColumn * 0.8 / (knob.w + gap + pad.w);
        const double left = kMargin + kColumn * 0.1;
        for (const auto& [part, x] : {std::pair{knob, left}, std::pair{pad, left + (knob.w + gap) * scale}})
        {
            cairo_save(m_cr);
            cairo_translate(m_cr, x, top);
            cairo_scale(m_cr, scale, scale);
            RoundedRect(m_cr, 0, 0, part.w, part.h, 6);
            cairo_clip(m_cr);
            cairo_translate(m_cr, -part.x, -part.y);
            DrawEditor(m_cr);
            cairo_restore(m_cr);
        }
        m_y = top + pad.h * scale + 8;
    }

    void Caption(const std::string& text)
    {
        SetFace(m_cr, Face::Regular, 9);
        SetColour(m_cr, kGrey);
        Text(m_cr, kPageWidth / 2, m_y + 9, text, Align::Centre);
        m_y += 22;
    }

    void Finish(int number)
    {
        SetFace(m_cr, Face::Regular, 8.5);
        SetColour(m_cr, kGrey);
        Text(m_cr, kMargin, kPageHeight - 30, "Kestrel II Program Editor - User Guide - v1.1");
        Text(m_cr, kPageWidth - kMargin, kPageHeight - 30, std::to_string(number), Align::Right);
        cairo_show_page(m_cr);
        m_y = kMargin;
    }

    double m_y = kMargin;

private:
    cairo_t* m_cr;
};

void TitlePage(cairo_t* cr, Page& page)
{
    cairo_rectangle(cr, 0, 0, kPageWidth, 300);
    SetColour(cr, Hex(0x2C2F34));
    cairo_fill(cr);
    DrawProductLogo(cr, kMargin, 70, 64, true);
    SetFace(cr, Face::Bold, 26);
    SetColour(cr, Hex(0xDCDEE3));
    Text(cr, kMargin, 200, "Program Editor");
    SetFace(cr, Face::Regular, 16);
    Text(cr, kMargin, 232, "User Guide  \xC2\xB7  Version 1.1");
    page.Controller(330);
    page.Caption("The Kestrel II: eight knobs, eight pads, the pad bank and global strip, and the program bank.");
    page.m_y += 10;
    page.Paragraph(
        "The Kestrel II Program Editor shows your Kestrel II USB MIDI pad controller on the screen. Every setting of "
        "the controller sits where you find it on the hardware: each pad's and each knob's settings beside it, the "
        "settings shared by all pads in the strip at the bottom, and the program bank at the top right.");
    page.Paragraph("With the editor you get a program from the controller, change it, send it back, and keep programs "
                   "as files on your computer.");
    SetFace(cr, Face::Bold, 10);
    SetColour(cr, kGrey);
    Text(cr, kMargin, kPageHeight - 60, "BRIGHTWAVE");
    page.Finish(1);
}

void EditorAtAGlance(cairo_t* cr)
{
    DrawEditor(cr);
    Marker(cr, Layout::kKnobPlate.Right() - 18, Layout::kKnobPlate.y + 11, 1);
    Marker(cr, Layout::kPadPlate.Right() - 18, Layout::kPadPlate.y + 11, 2);
    // over the strip's printed titles, left of each part's first setting
    const Layout::Rect strip = Layout::kGlobalStrip;
    Marker(cr, strip.x + RectOf(Layout::kPressureType).x - 50, strip.y - 2, 3);
    Marker(cr, strip.x + RectOf(Layout::kGlobalChannel).x - 50, strip.y - 2, 4);
    Marker(cr, Layout::kProgramBank.x + 100, Layout::kProgramBank.y + 64, 5);
}

void OverviewPage(Page& page)
{
    page.Heading("The editor at a glance");
    page.Paragraph("The editor's window is a picture of the Kestrel II. Each setting sits where you find it on the "
                   "hardware; a number from the list below marks each area.");
    page.Controller(page.m_y + 4, EditorAtAGlance);
    page.Caption("The main window: the menu bar (File, Help) sits above the controller.");
    page.Steps(
        {"Knobs 1 to 8: under each knob its controller number (CC), its lowest and highest value (MIN, MAX) and its "
         "MIDI channel.",
         "Pads 1 to 8: beside each pad its note (NT), controller number (CC) and program change (PG); under it its "
         "MIDI channel and its colours while pressed (ON) and while not (OFF). The pad shows its OFF colour.",
         "The pad bank: the settings all pads share.",
         "The global MIDI channel, used by every pad and knob set to Global.",
         "The program bank: GET and SEND for the controller's program slots 1 to 4, and SEND TO RAM."});
    page.Heading("Connecting the controller");
    page.Steps({"Connect the Kestrel II to your computer with its USB cable. The controller takes its power from the "
                "cable; its USB light comes on.",
                "Start the Kestrel II Program Editor. The editor finds the controller by itself and talks to it "
                "whenever you get or send a program.",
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

void EditingPage(Page& page)
{
    page.Heading("Editing the pads");
    page.Paragraph("Each pad shows its off colour under the pad, as the pad lights on the controller. Beside and under "
                   "each pad are its six settings:");
    page.CloseUp(page.m_y + 2);
    page.Caption("Knob 1 and pad 1 with their settings, as the editor shows them.");
    page.Bullets({"NT: the note the pad plays, from C -1 to G 9.", "CC: the controller number the pad sends, 0 to 127.",
                  "PG: the program change the pad sends, 0 to 127.",
                  "The MIDI channel of the pad, Channel 1 to Channel 16, or Global to follow the global channel.",
                  "ON and OFF: the pad's colours while it is pressed and while it is not. Open the list to pick one of "
                  "sixteen shortcut colours or type a colour number."});
    page.Paragraph(
        "The pad bank strip at the bottom holds what all pads share: the pressure message (Off, Channel or "
        "Polyphonic), whether pads always play at full level, and whether a pad is momentary or toggles on and off.");
    page.Heading("Editing the knobs");
    page.Paragraph("Under each knob are its four settings: CC, the controller number it sends; MIN and MAX, the lowest "
                   "and highest value it sends; and its MIDI channel. The global MIDI channel, in the bottom strip, is "
                   "used by every pad and knob set to Global.");
    page.Paragraph("Type a number and press Enter, or use the arrows beside it. A value outside its range is brought "
                   "back into range.");
}

} // namespace

bool WriteUserGuide(const std::string& path)
{
    cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), kPageWidth, kPageHeight);
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, "Kestrel II Program Editor - User Guide - v1.1");
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_AUTHOR, "Brightwave");
    // A fixed date: the same source makes the same file.
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATE_DATE, "2026-01-01T00:00:00Z");
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_MOD_DATE, "2026-01-01T00:00:00Z");
    cairo_t* cr = cairo_create(surface);
    Page page(cr);
    TitlePage(cr, page);
    OverviewPage(page);
    page.Finish(2);
    ProgramsPage(page);
    page.Finish(3);
    EditingPage(page);
    page.Finish(4);
    cairo_destroy(cr);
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
