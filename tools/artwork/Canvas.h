#pragma once
// Drawing helpers shared by the pictures and the user guide. Letters come only from the font
// files named on the command line, never from the machine's font configuration, so every build
// draws the same pixels.

#include <cairo.h>

#include <string>

namespace Artwork
{

enum class Face
{
    Regular,
    Bold,
    Condensed,
};

// Loads the three faces; false with a message on stderr when a file cannot be read.
bool LoadFaces(const std::string& regular, const std::string& bold, const std::string& condensed);
void SetFace(cairo_t* cr, Face face, double size);

enum class Align
{
    Left,
    Centre,
    Right,
};

struct RGB
{
    double r, g, b, a = 1.0;
};

inline constexpr RGB Hex(unsigned rgb, double alpha = 1.0)
{
    return {((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, alpha};
}

void SetColour(cairo_t* cr, RGB colour);
void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double radius);
// Text with its baseline at y; extra spacing between letters, as printed on hardware.
double TextWidth(cairo_t* cr, const std::string& utf8, double tracking = 0);
void Text(cairo_t* cr, double x, double y, const std::string& utf8, Align align = Align::Left, double tracking = 0);
void VerticalGradient(cairo_t* cr, double y0, double y1, RGB top, RGB bottom);

} // namespace Artwork
