#pragma once
// Every picture the program embeds, drawn from vector code. A picture is drawn in its 1x units;
// its "_2x" twin is the same drawing on a surface of twice the size.

#include <cairo.h>

#include <span>

namespace Artwork
{

struct Picture
{
    const char* path;   // under the resource folder, without ".png"
    int width;          // 1x size
    int height;
    bool twin;          // also drawn as "<path>_2x.png"
    bool monochrome;    // cursors: opaque black, opaque white or clear, nothing between
    void (*draw)(cairo_t* cr);
};

std::span<const Picture> Pictures();

// The wing and the name, top left at (x, y).
void DrawProductLogo(cairo_t* cr, double x, double y, double height, bool onDark);

} // namespace Artwork
