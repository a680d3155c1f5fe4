// The "GDI+" renderer on Cairo: a full repaint of a 1280 x 550 window of 200 filled and framed
// rectangles with 100 short labels, against a bare Cairo fill of a surface of that size; and a
// repaint and present of one 60 x 60 rectangle, against a bare Cairo fill of that rectangle and a
// copy of it to the window. The ratios are printed at the end.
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

constexpr int kWidth = 1280;
constexpr int kHeight = 550;

struct Scene
{
    Platform::Testing::RecordingWindowSurface window{kWidth, kHeight};
    ConstRCPtr<LRenderer> renderer = LGDIRenderer::CreateRenderer(Rect(), nullptr);
    ConstRCPtr<LRenderContextInfo> context;
    ConstRCPtr<LFont> font = LFont::Get(L"Arial", 9, 0);
    std::vector<String> labels;

    Scene()
    {
        renderer->InitRenderContextInfo(Rect(0, 0, kWidth, kHeight), &window, 0, context);
        for (int i = 0; i < 100; ++i)
            labels.push_back(String((L"Pad " + std::to_wstring(i + 1)).c_str()));
    }

    // Cell i of a 20 x 10 grid.
    static Rect Cell(int i) { return Rect((i % 20) * 64 + 2, (i / 20) * 55 + 2, 60, 51); }

    void DrawCell(int i)
    {
        renderer->FillAndFrameRect(Cell(i), Color::FromARGB(0xFF203040 + static_cast<std::uint32_t>(i)),
                                   Color::FromARGB(0xFFC0C0C0), 1);
        if (i % 2 == 0)
        {
            const Rect c = Cell(i);
            renderer->DrawText(labels[static_cast<std::size_t>(i / 2)], font, Point(c.x + 4, c.y + 18),
                               Color::FromARGB(0xFFFFFFFF));
        }
    }

    void Paint(const Rect& dirty, int first, int count)
    {
        context->GetDirtyRegion().Clear();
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

void FullRepaint_BareCairo(benchmark::State& state)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    for (auto _ : state)
    {
        cairo_rectangle(cr, 0, 0, kWidth, kHeight);
        cairo_set_source_rgb(cr, 0.2, 0.3, 0.4);
        cairo_fill(cr);
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

void OneRectangle_Renderer(benchmark::State& state)
{
    Scene scene;
    scene.Paint(Rect(0, 0, kWidth, kHeight), 0, 200);
    const Rect cell = Scene::Cell(42);
    for (auto _ : state)
        scene.Paint(Rect(cell.x, cell.y, 60, 60), 42, 1);
}

void OneRectangle_BareCairo(benchmark::State& state)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_surface_t* window = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    const Rect cell = Scene::Cell(42);
    for (auto _ : state)
    {
        cairo_rectangle(cr, cell.x, cell.y, 60, 60);
        cairo_set_source_rgb(cr, 0.2, 0.3, 0.4);
        cairo_fill(cr);
        cairo_surface_flush(surface);
        // The present: the rectangle's rows copied to the window's pixels.
        const int stride = cairo_image_surface_get_stride(surface);
        const unsigned char* from = cairo_image_surface_get_data(surface);
        unsigned char* to = cairo_image_surface_get_data(window);
        for (int y = cell.y; y < cell.y + 60; ++y)
            std::memcpy(to + y * stride + cell.x * 4, from + y * stride + cell.x * 4, 60 * 4);
        benchmark::DoNotOptimize(to);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(window);
    cairo_surface_destroy(surface);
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
    return VXBench::RunWithRatios(argc, argv,
                                  {{"full repaint: renderer / bare Cairo", "FullRepaint_Renderer", "FullRepaint_BareCairo"},
                                   {"one rectangle: renderer / bare Cairo", "OneRectangle_Renderer",
                                    "OneRectangle_BareCairo"}});
}
