#pragma once
// What the Cairo canvas and the Cairo text fonts share.

#include "platform/Canvas.h"
#include "platform/TextFonts.h"

#include <cairo.h>
#include <pixman.h>

#include <string>
#include <vector>

namespace VX::Platform
{

struct PixelSurface::Impl
{
    cairo_surface_t* surface = nullptr;
    // The same pixels, for drawing one picture into another on whole pixels without the
    // library's general path; null when the surface could not be made.
    pixman_image_t* pixels = nullptr;
    int width = 0;
    int height = 0;
};

struct CanvasPath::Impl
{
    struct Figure
    {
        std::vector<Point> points;
        bool closed = false;
    };
    std::vector<Figure> figures;
};

struct TextFont::Impl
{
    FontFileMatch match;
    FontDesignMetrics metrics;
    double pixelSize = 0;
    int style = 0;
    cairo_scaled_font_t* scaled = nullptr;
};

namespace detail
{
// Text the library will accept: invalid sequences become U+FFFD; the text ends at a NUL.
std::string ValidUtf8(const std::string& text);
} // namespace detail

} // namespace VX::Platform
