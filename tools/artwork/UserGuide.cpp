#include "UserGuide.h"

#include "Canvas.h"
#include "Pictures.h"
#include "layout/ControllerLayout.h"

#include <cairo-pdf.h>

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
constexpr double kColumn = kPageWidth - 2 * kMargin;
constexpr RGB kInk = Hex(0x1E2024);
constexpr RGB kGrey = Hex(0x5A5E66);
constexpr RGB kAccent = Hex(0xD9731A);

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

    void Controller(double top)
    {
        const double scale = kColumn / Layout::kBodyWidth;
        cairo_save(m_cr);
        cairo_translate(m_cr, kMargin, top);
        cairo_scale(m_cr, scale, scale);
        cairo_rectangle(m_cr, 0, 0, Layout::kBodyWidth, Layout::kBodyHeight);
        cairo_clip(m_cr);
        DrawController(m_cr);
        cairo_restore(m_cr);
        m_y = top + Layout::kBodyHeight * scale + 8;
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
    page.Paragraph("The Kestrel II Program Editor shows your Kestrel II USB MIDI pad controller on the screen. "
                   "Every setting of the controller sits where you find it on the hardware: each pad's and each "
                   "knob's settings beside it, the settings shared by all pads in the strip at the bottom, and "
                   "the program bank at the top right.");
    page.Paragraph("With the editor you get a program from the controller, change it, send it back, and keep "
                   "programs as files on your computer.");
    SetFace(cr, Face::Bold, 10);
    SetColour(cr, kGrey);
    Text(cr, kMargin, kPageHeight - 60, "BRIGHTWAVE");
    page.Finish(1);
}

void ConnectingPage(Page& page)
{
    page.Heading("Connecting the controller");
    page.Steps({"Connect the Kestrel II to your computer with its USB cable. The controller takes its power from "
                "the cable; its USB light comes on.",
                "Start the Kestrel II Program Editor. The editor finds the controller by itself and talks to it "
                "whenever you get or send a program.",
                "When the editor cannot reach the controller, it says so when you get or send a program. Check "
                "the cable, make sure no other program holds the controller, and try again."});
    page.Heading("Getting and sending programs");
    page.Paragraph("The editor always shows one program: the settings of all pads and knobs, the pad bank and "
                   "the global channel. Nothing reaches the controller until you send it.");
    page.Bullets({"GET reads a program slot (1 to 4) from the controller into the editor. The same is in the "
                  "File menu under Get Program.",
                  "SEND writes the editor's program into a slot of the controller (File > Send Program > "
                  "Program 1 to Program 4).",
                  "SEND TO RAM sends the program to the controller's working memory (File > Send Program > Ram): "
                  "the controller plays with it at once, and the stored slots stay as they were."});
    page.Paragraph("A message confirms each get and send. When the controller's firmware is too old for the "
                   "editor, the message says so; update the firmware and try again.");
    page.Heading("RAM and the program slots");
    page.Paragraph("The controller keeps four programs in its slots 1 to 4 and plays from its working memory "
                   "(RAM). Sending to RAM is the quickest way to try a change; send to a slot to keep it on the "
                   "controller.");
}

void EditingPage(Page& page)
{
    page.Heading("Editing the pads");
    page.Paragraph("Each pad shows its off colour under the pad, as the pad lights on the controller. Beside "
                   "and under each pad are its six settings:");
    page.Bullets({"NT: the note the pad plays, from C -1 to G 9.",
                  "CC: the controller number the pad sends, 0 to 127.",
                  "PG: the program change the pad sends, 0 to 127.",
                  "The MIDI channel of the pad, Channel 1 to Channel 16, or Global to follow the global channel.",
                  "ON and OFF: the pad's colours while it is pressed and while it is not. Open the list to pick "
                  "one of sixteen shortcut colours or type a colour number."});
    page.Paragraph("The pad bank strip at the bottom holds what all pads share: the pressure message (Off, "
                   "Channel or Polyphonic), whether pads always play at full level, and whether a pad is "
                   "momentary or toggles on and off.");
    page.Heading("Editing the knobs");
    page.Paragraph("Under each knob are its four settings: CC, the controller number it sends; MIN and MAX, the "
                   "lowest and highest value it sends; and its MIDI channel. The global MIDI channel, at the "
                   "right of the bottom strip, is used by every pad and knob set to Global.");
    page.Paragraph("Type a number and press Enter, or use the arrows beside it. A value outside its range is "
                   "brought back into range.");
    page.Heading("Program files");
    page.Bullets({"File > Save Program (Ctrl+S) writes the program into a file with the extension .kestrel2. "
                  "When a save fails, the file on disk is left as it was.",
                  "File > Open Program (Ctrl+O) reads a program file into the editor; send it to the "
                  "controller to use it there. A file of another version of the editor or of another device is "
                  "refused and nothing changes.",
                  "The editor remembers the folder you used last."});
    page.Heading("Help");
    page.Paragraph("Help > Open User Guide opens this guide. Help > About Kestrel II Program Editor shows the "
                   "version of the editor.");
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
    ConnectingPage(page);
    page.Finish(2);
    EditingPage(page);
    page.Finish(3);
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
