/*
 * Draws text and simple shapes on a cairo context, with letters taken from three font files.
 * LoadFaces fills a shared table that SetFace reads, so it has to succeed before text is drawn.
 * SetFace, SetColour and VerticalGradient leave their settings on the context for what follows,
 * and RoundedRect only adds a path, which the caller fills or strokes.
 */
#include "Canvas.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>

namespace Artwork
{

namespace
{

FT_Library g_library = nullptr;
// Indexed by the value of Face, so LoadFaces must fill it in the order of that enum.
cairo_font_face_t* g_faces[3] = {};

cairo_font_face_t* Load(const std::string& path)
{
    FT_Face face = nullptr;
    if (FT_New_Face(g_library, path.c_str(), 0, &face) != 0)
    {
        std::fprintf(stderr, "cannot read the font file %s\n", path.c_str());
        return nullptr;
    }
    // The face lives as long as the program: the pictures are drawn once and the process ends.
    return cairo_ft_font_face_create_for_ft_face(face, 0);
}

} // namespace

bool LoadFaces(const std::string& regular, const std::string& bold, const std::string& condensed)
{
    if (!g_library && FT_Init_FreeType(&g_library) != 0)
        return false;
    g_faces[0] = Load(regular);
    g_faces[1] = Load(bold);
    g_faces[2] = Load(condensed);
    // Checked only after all three attempts, so one run reports every file that can't be read.
    return g_faces[0] && g_faces[1] && g_faces[2];
}

void SetFace(cairo_t* cr, Face face, double size)
{
    cairo_set_font_face(cr, g_faces[static_cast<int>(face)]);
    cairo_set_font_size(cr, size);
    // Outlines as designed: no hinting that a machine's settings could change.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
}

void SetColour(cairo_t* cr, RGB colour)
{
    cairo_set_source_rgba(cr, colour.r, colour.g, colour.b, colour.a);
}

void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double radius)
{
    const double pi = 3.14159265358979323846;
    // Without a new sub-path, the first arc would be joined by a line to wherever the last drawing
    // ended. The arcs run clockwise from the top right, and cairo adds the straight sides between
    // them.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - radius, y + radius, radius, -pi / 2, 0);
    cairo_arc(cr, x + w - radius, y + h - radius, radius, 0, pi / 2);
    cairo_arc(cr, x + radius, y + h - radius, radius, pi / 2, pi);
    cairo_arc(cr, x + radius, y + radius, radius, pi, 3 * pi / 2);
    cairo_close_path(cr);
}

double TextWidth(cairo_t* cr, const std::string& utf8, double tracking)
{
    cairo_text_extents_t extents;
    cairo_text_extents(cr, utf8.c_str(), &extents);
    const double letters = static_cast<double>(utf8.size());
    // Counts bytes, which equal letters for ASCII. Spacing goes between letters only: seven
    // letters get six gaps.
    return extents.x_advance + (letters > 1 ? (letters - 1) * tracking : 0);
}

void Text(cairo_t* cr, double x, double y, const std::string& utf8, Align align, double tracking)
{
    const double width = TextWidth(cr, utf8, tracking);
    if (align == Align::Centre)
        x -= width / 2;
    else if (align == Align::Right)
        x -= width;
    // Without tracking the string is drawn whole, so UTF-8 beyond ASCII works on this path only.
    if (tracking == 0)
    {
        cairo_move_to(cr, x, y);
        cairo_show_text(cr, utf8.c_str());
        return;
    }
    // Letter by letter; the printed labels are ASCII.
    char letter[2] = {0, 0};
    for (char c : utf8)
    {
        letter[0] = c;
        cairo_move_to(cr, x, y);
        cairo_show_text(cr, letter);
        cairo_text_extents_t extents;
        cairo_text_extents(cr, letter, &extents);
        x += extents.x_advance + tracking;
    }
}

void VerticalGradient(cairo_t* cr, double y0, double y1, RGB top, RGB bottom)
{
    cairo_pattern_t* pattern = cairo_pattern_create_linear(0, y0, 0, y1);
    cairo_pattern_add_color_stop_rgba(pattern, 0, top.r, top.g, top.b, top.a);
    cairo_pattern_add_color_stop_rgba(pattern, 1, bottom.r, bottom.g, bottom.b, bottom.a);
    cairo_set_source(cr, pattern);
    // The context holds its own reference, so the gradient stays in use after this.
    cairo_pattern_destroy(pattern);
}

} // namespace Artwork
