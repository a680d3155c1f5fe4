#pragma once
// The user guide, a PDF around the picture of the editor's main window.

#include <cairo.h>

#include <string>

namespace Artwork
{

// The main window as the editor draws it, and where its parts lie in it, in window pixels.
struct WindowPicture
{
    struct Area
    {
        double x = 0, y = 0, width = 0, height = 0;
    };

    cairo_surface_t* pixels = nullptr; // an image surface the window's size
    Area knobs;         // the knob row
    Area pads;          // the pad row
    Area padSettings;   // the row of settings all pads share
    Area globalChannel;
    Area programBank;
    Area knob1;         // knob 1 with its settings
    Area pad1;          // pad 1 with its settings
};

bool WriteUserGuide(const std::string& path, const WindowPicture& window);

} // namespace Artwork
