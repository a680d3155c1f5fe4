// The "GDI+" renderer on Cairo: a full repaint and present of a 1280 x 550 window of 200 filled
// and framed rectangles with 100 short labels, and a repaint and present of one 60 x 60
// rectangle, each against bare Cairo drawing the same rectangles, frames and labels and copying
// the same pixels to the window. The ratios are printed at the end.
#include "Ratios.h"

#include "framework/render/Font.h"
#include "framework/render/gdiplus/GDIRenderer.h"
#include "platform/TextFonts.h"
#include "platform/testing/RecordingWindowSurface.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

using namespace VX;

// Draws the same grid of 200 cells through the renderer (Scene) and through plain Cairo calls
// (BareCairo), so that the cost of the renderer can be read off as a ratio. Each side has a full
// repaint and a repaint of cell 42 alone; the latter first draws the whole picture outside the
// timing. Scene sets a dirty region, then draws between RenderStart and RenderFinish, while
// BareCairo draws on one image surface and copies the changed rows to a second one standing for
// the window. Both take their cell positions from Scene::Cell.
constexpr int kWidth = 1280;
constexpr int kHeight = 550;

struct Scene
{
    // Declared before the renderer and the context: members are destroyed in reverse order, so the
    // surface outlives the context that was set up with its address.
    Platform::Testing::RecordingWindowSurface window{kWidth, kHeight};
    ConstRCPtr<LRenderer> renderer = LGDIRenderer::CreateRenderer(Rect(), nullptr);
    ConstRCPtr<LRenderContextInfo> context;
    ConstRCPtr<LFont> font = LFont::Get(L"Arial", 9, 0);
    std::vector<String> labels;

    Scene()
    {
        // The context goes in empty and Paint dereferences it, so this call has to come before the
        // first Paint.
        renderer->InitRenderContextInfo(Rect(0, 0, kWidth, kHeight), &window, 0, context);
        for (int i = 0; i < 100; ++i)
            labels.push_back(String((L"Pad " + std::to_wstring(i + 1)).c_str()));
    }

    // Cell i of a 20 x 10 grid.
    static Rect Cell(int i) { return Rect((i % 20) * 64 + 2, (i / 20) * 55 + 2, 60, 51); }

    void DrawCell(int i)
    {
        // Adding i gives each cell its own fill. From i = 192 the low byte carries into green
        // (0x40 + 0xC0 = 0x100); alpha is never reached.
        renderer->FillAndFrameRect(Cell(i), Color::FromARGB(0xFF203040 + static_cast<std::uint32_t>(i)),
                                   Color::FromARGB(0xFFC0C0C0), 1);
        // Even cells carry the labels, so 200 cells use 100 of them: cell 42 takes labels[21],
        // which reads Pad 22.
        if (i % 2 == 0)
        {
            const Rect c = Cell(i);
            renderer->DrawText(labels[static_cast<std::size_t>(i / 2)], font, Point(c.x + 4, c.y + 18),
                               Color::FromARGB(0xFFFFFFFF));
        }
    }

    void Paint(const Rect& dirty, int first, int count)
    {
        // The context is reused, so the previous paint's region has to go before the new rectangle
        // is added and RenderStart is called.
        context->GetDirtyRegion().Clear();
        // AddRect takes edges, not a size: the 60 x 60 rectangle at 130,112 goes in as
        // 130,112,190,172.
        context->GetDirtyRegion().AddRect(dirty.x, dirty.y, dirty.x + dirty.width, dirty.y + dirty.height);
        renderer->RenderStart(context);
        for (int i = first; i < first + count; ++i)
            DrawCell(i);
        renderer->RenderFinish(context);
        window.ClearPresents();
    }
};

void FullRepaint_Renderer(benchmark::State& state)
{
    Scene scene;
    for (auto _ : state)
        scene.Paint(Rect(0, 0, kWidth, kHeight), 0, 200);
}

// The same picture drawn straight with Cairo: the labels are wide text like the renderer's,
// turned into UTF-8 as they are drawn, in the same face and size.
struct BareCairo
{
    // Both surfaces have the same size and format, which lets Present use one stride for the two.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_surface_t* window = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    cairo_scaled_font_t* font = nullptr;
    std::vector<std::wstring> labels;

    BareCairo()
    {
        // Shapes are drawn without smoothing; DrawCell turns grey smoothing on for the labels
        // alone.
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        cairo_font_face_t* face = cairo_toy_font_face_create("DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                                                             CAIRO_FONT_WEIGHT_NORMAL);
        cairo_matrix_t size, identity;
        cairo_matrix_init_scale(&size, 12, 12); // 9 points at 96 dots per inch
        cairo_matrix_init_identity(&identity);
        cairo_font_options_t* options = cairo_font_options_create();
        font = cairo_scaled_font_create(face, &size, &identity, options);
        cairo_font_options_destroy(options);
        // The scaled font holds its own reference to the face, so this one can be dropped here.
        cairo_font_face_destroy(face);
        for (int i = 0; i < 100; ++i)
            labels.push_back(L"Pad " + std::to_wstring(i + 1));
    }
    ~BareCairo()
    {
        cairo_scaled_font_destroy(font);
        cairo_destroy(cr);
        cairo_surface_destroy(window);
        cairo_surface_destroy(surface);
    }
    // A copy would release the same Cairo objects a second time in its destructor.
    BareCairo(const BareCairo&) = delete;
    BareCairo& operator=(const BareCairo&) = delete;

    static std::string Utf8(const std::wstring& text)
    {
        std::string bytes;
        bytes.reserve(text.size());
        for (const wchar_t c : text)
        {
            // The value's size picks one to four bytes, six bits in each trailing one: U+00E9
            // becomes 0xC3 0xA9. The labels here are ASCII and take one byte per character.
            const auto u = static_cast<std::uint32_t>(c);
            if (u < 0x80)
                bytes += static_cast<char>(u);
            else if (u < 0x800)
                bytes += {static_cast<char>(0xC0 | u >> 6), static_cast<char>(0x80 | (u & 0x3F))};
            else if (u < 0x10000)
                bytes += {static_cast<char>(0xE0 | u >> 12), static_cast<char>(0x80 | (u >> 6 & 0x3F)),
                          static_cast<char>(0x80 | (u & 0x3F))};
            else
                bytes += {static_cast<char>(0xF0 | u >> 18), static_cast<char>(0x80 | (u >> 12 & 0x3F)),
                          static_cast<char>(0x80 | (u >> 6 & 0x3F)), static_cast<char>(0x80 | (u & 0x3F))};
        }
        return bytes;
    }

    static void SetColour(cairo_t* cr, std::uint32_t argb)
    {
        // Cairo takes components from 0 to 1 with colour not multiplied by alpha, so each byte is
        // just divided by 255.
        cairo_set_source_rgba(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                              (argb >> 24) / 255.0);
    }

    // The renderer's cell: filled, framed by a one-pixel pen, every other one labelled.
    void DrawCell(int i)
    {
        const Rect c = Scene::Cell(i);
        // cairo_show_text leaves a current point behind and cairo_restore does not bring the old
        // path back, so every cell starts from an empty path.
        cairo_new_path(cr);
        cairo_rectangle(cr, c.x, c.y, c.width, c.height);
        SetColour(cr, 0xFF203040 + static_cast<std::uint32_t>(i));
        cairo_fill(cr);
        cairo_new_path(cr);
        // The half-pixel shift puts a line one pixel wide exactly over whole pixels: at x = 2 the
        // left edge covers column 2 and the right edge column 62.
        cairo_rectangle(cr, c.x + 0.5, c.y + 0.5, c.width, c.height);
        SetColour(cr, 0xFFC0C0C0);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        if (i % 2 == 0)
        {
            const std::string text = Utf8(labels[static_cast<std::size_t>(i / 2)]);
            // Keeps the font, smoothing and colour of the label from reaching the next cell.
            cairo_save(cr);
            cairo_set_scaled_font(cr, font);
            cairo_set_antialias(cr, CAIRO_ANTIALIAS_GRAY);
            SetColour(cr, 0xFFFFFFFF);
            cairo_new_path(cr);
            cairo_move_to(cr, c.x + 6, c.y + 28); // where the renderer puts its baseline
            cairo_show_text(cr, text.c_str());
            cairo_restore(cr);
        }
    }

    // The present: the rectangle's rows copied to the window's pixels.
    void Present(const Rect& r)
    {
        // Pending drawing has to reach the pixels before they are read directly.
        cairo_surface_flush(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        const unsigned char* from = cairo_image_surface_get_data(surface);
        unsigned char* to = cairo_image_surface_get_data(window);
        // Nothing is clipped, so r must lie inside the window. For the 60 x 60 rectangle at
        // 130,112 this copies 60 rows of 240 bytes, each starting 520 bytes into its row.
        for (int y = r.y; y < r.y + r.height; ++y)
            std::memcpy(to + y * stride + r.x * 4, from + y * stride + r.x * 4, static_cast<std::size_t>(r.width) * 4);
        // Tells Cairo that the pixels were changed behind its back.
        cairo_surface_mark_dirty(window);
        benchmark::DoNotOptimize(to);
    }
};

void FullRepaint_BareCairo(benchmark::State& state)
{
    BareCairo bare;
    for (auto _ : state)
    {
        // A full repaint starts from a cleared picture, as the renderer's does.
        cairo_save(bare.cr);
        // Set between save and restore, so that DrawCell paints with the normal operator again.
        cairo_set_operator(bare.cr, CAIRO_OPERATOR_CLEAR);
        cairo_paint(bare.cr);
        cairo_restore(bare.cr);
        for (int i = 0; i < 200; ++i)
            bare.DrawCell(i);
        bare.Present(Rect(0, 0, kWidth, kHeight));
    }
}

void OneRectangle_Renderer(benchmark::State& state)
{
    Scene scene;
    // Untimed: the loop then repaints one cell of a picture that is already complete.
    scene.Paint(Rect(0, 0, kWidth, kHeight), 0, 200);
    const Rect cell = Scene::Cell(42);
    for (auto _ : state)
        scene.Paint(Rect(cell.x, cell.y, 60, 60), 42, 1);
}

void OneRectangle_BareCairo(benchmark::State& state)
{
    BareCairo bare;
    for (int i = 0; i < 200; ++i)
        bare.DrawCell(i);
    bare.Present(Rect(0, 0, kWidth, kHeight));
    const Rect cell = Scene::Cell(42);
    for (auto _ : state)
    {
        bare.DrawCell(42);
        bare.Present(Rect(cell.x, cell.y, 60, 60));
    }
}

BENCHMARK(FullRepaint_BareCairo)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(FullRepaint_Renderer)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(OneRectangle_BareCairo)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(OneRectangle_Renderer)->UseRealTime()->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // The same face on every machine.
    Platform::PinFontFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    // Runs after the font is pinned, since the scenes get their fonts inside the benchmarks. Each
    // entry is a title, the measured function and its baseline.
    return VXBench::RunWithRatios(argc, argv,
                                  {{"full repaint: renderer / bare Cairo", "FullRepaint_Renderer", "FullRepaint_BareCairo"},
                                   {"one rectangle: renderer / bare Cairo", "OneRectangle_Renderer",
                                    "OneRectangle_BareCairo"}});
}
