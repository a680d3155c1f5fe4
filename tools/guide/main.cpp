// Writes the user guide around the editor's own main window: the real editor, with its embedded
// skins, strings and pictures, starts on the in-process display at 96 dpi ("Skin1") with the
// default program and a simulated controller plugged in, draws its window with its own renderer,
// and the guide embeds those pixels. No X server is needed, so the build can run it.
//   kestrel2-guide REGULAR.ttf BOLD.ttf CONDENSED.ttf FILE.pdf [WINDOW.png]
// WINDOW.png, when given, keeps the window's picture as the guide embeds it.
#include "artwork/Canvas.h"
#include "artwork/UserGuide.h"
#include "guide/EditorAtStart.h"

#include <cairo.h>

#include <cstdio>
#include <string>

namespace
{

// Where the parts the guide marks lie in the window; the message names what is missing.
std::string FindAreas(const VX::RCPtr<VX::LControl>& main, Artwork::WindowPicture& areas)
{
    std::string missing;
    auto area = [&](const char* path, Artwork::WindowPicture::Area& out) {
        const VX::RCPtr<VX::LControl> control = GuideTool::FindControl(main, path);
        if (!control || !control->IsEffectivelyVisible(true))
        {
            missing += std::string(" no ") + path + ";";
            return;
        }
        const VX::RectT<double> r = control->GetRootRect();
        out = {r.x, r.y, r.width, r.height};
    };
    // the guide's captions speak of the menu bar over the controller
    Artwork::WindowPicture::Area menuBar;
    area("mainMenu", menuBar);
    area("viewDevice/knobBank1", areas.knobs);
    area("viewDevice/padBank1", areas.pads);
    // the settings all pads share, from the first to the last in the row
    Artwork::WindowPicture::Area last;
    area("viewDevice/padBank1/pressureType", areas.padSettings);
    area("viewDevice/padBank1/latchType", last);
    areas.padSettings.width = last.x + last.width - areas.padSettings.x;
    area("viewDevice/globalSettings", areas.globalChannel);
    area("viewDevice/programBankPanel", areas.programBank);
    area("viewDevice/knobBank1/knob1", areas.knob1);
    area("viewDevice/padBank1/pad1", areas.pad1);
    return missing;
}

} // namespace

int main(int argc, char** argv)
{
    if ((argc != 5 && argc != 6) || !Artwork::LoadFaces(argv[1], argv[2], argv[3]))
    {
        std::fprintf(stderr, "usage: %s REGULAR BOLD CONDENSED FILE.pdf [WINDOW.png]\n", argv[0]);
        return 2;
    }
    Artwork::WindowPicture areas;
    std::string missing;
    GuideTool::EditorAtStart drawn = GuideTool::DrawEditorAtStart(
        [&](const VX::RCPtr<VX::LControl>& main) { missing = FindAreas(main, areas); });
    if (drawn.error.empty() && !missing.empty())
        drawn.error = missing;
    if (!drawn.error.empty())
    {
        std::fprintf(stderr, "the editor's window cannot be drawn: %s\n", drawn.error.c_str());
        return 1;
    }
    // the fake display keeps what the renderer presented: premultiplied ARGB in native order,
    // which is Cairo's own
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(drawn.pixels.data()), CAIRO_FORMAT_ARGB32, drawn.width, drawn.height,
        drawn.width * 4);
    areas.pixels = surface;
    bool written = Artwork::WriteUserGuide(argv[4], areas);
    if (written && argc == 6 && cairo_surface_write_to_png(surface, argv[5]) != CAIRO_STATUS_SUCCESS)
    {
        std::fprintf(stderr, "cannot write %s\n", argv[5]);
        written = false;
    }
    cairo_surface_destroy(surface);
    return written ? 0 : 1;
}
