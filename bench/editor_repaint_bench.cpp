// A full repaint of the editor's main window (the real editor with its skins, shown on the X
// server, every control drawn and the frame presented), against bare Cairo drawing the same
// fills, frames, pictures and texts to an image surface of the same size and presenting it to a
// window of that size the way the editor's X11 backend does. The bare side replays what the
// editor's renderer was asked to draw in one full repaint, recorded by the program's renderer
// with a recorder added, each operation at the same place and clip; pictures are scaled to
// their target sizes once, as the renderer caches them, and one wholly opaque at its own size
// is given to Cairo as opaque, as the renderer gives it. Fills and pictures on whole pixels go
// to pixman, the pixel library under Cairo, as the editor's canvas hands them; the rest goes to
// Cairo. Texts are kept in the program's own strings and converted to UTF-8 for Cairo at each
// drawing, as the renderer hands them.
// Besides the ratio of the two medians, the median of each editor turn over the bare turns run
// just before and after it, which a slow spell of a shared machine moves far less.
// Set VX_BENCH_PICTURES to a folder to get both frames there as PNG files to compare.
// Needs an X server ($DISPLAY).
#include "Ratios.h"

#include "editor/Application.h"
#include "framework/core/NotificationCenter.h"
#include "framework/core/StringConversion.h"
#include "framework/render/Bitmap.h"
#include "framework/render/gdiplus/GDIRenderer.h"
#include "framework/window/OSWindow.h"
#include "platform/Memory.h"
#include "platform/Midi.h"
#include "platform/RasterImage.h"
#include "platform/Resources.h"
#include "platform/testing/MidiLoopback.h"
#include "platform/testing/SimulatedKestrel.h"

#include "SharedXImage.h" // X11 after the program's headers: its macros clash with names there

#include <X11/Xlib.h>
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pixman.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace
{

using namespace VX;

// One drawing operation in window coordinates, with the clip it was drawn under.
struct Op
{
    enum Kind
    {
        Fill,
        Frame,
        Text,
        Picture,
        Line,
        Path,
    } kind = Fill;
    RectT<double> clip;
    double x = 0, y = 0, width = 0, height = 0;
    Color color; // as the program holds it, packed at each drawing as the renderer packs it
    float pen = 1;
    bool blend = true;
    String text; // as the program holds it
    cairo_scaled_font_t* font = nullptr;     // owned by the font cache
    cairo_surface_t* picture = nullptr;      // owned by the picture cache
    std::vector<PointT<double>> points;      // Line: pairs; Path: one figure
    bool closed = false;
    bool filled = false;
};

struct Recording
{
    bool on = false;
    std::vector<Op> ops;
    int surfaceCopies = 0; // drawn from another context: not replayed
    std::map<std::tuple<std::string, int, int>, cairo_scaled_font_t*> fonts;
    std::map<std::tuple<const void*, int, int, int>, cairo_surface_t*> pictures;
    std::map<cairo_surface_t*, pixman_image_t*> picturePixels; // the same pixels, for pixman

    ~Recording()
    {
        for (auto& [key, font] : fonts)
            cairo_scaled_font_destroy(font);
        for (auto& [picture, pixels] : picturePixels)
            pixman_image_unref(pixels);
        for (auto& [key, picture] : pictures)
            cairo_surface_destroy(picture);
    }
};
Recording g_recording;

pixman_image_t* PixmanImageOf(cairo_surface_t* surface)
{
    cairo_surface_flush(surface);
    return pixman_image_create_bits(
        cairo_image_surface_get_format(surface) == CAIRO_FORMAT_RGB24 ? PIXMAN_x8r8g8b8 : PIXMAN_a8r8g8b8,
        cairo_image_surface_get_width(surface), cairo_image_surface_get_height(surface),
        reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(surface)),
        cairo_image_surface_get_stride(surface));
}

cairo_scaled_font_t* FontFor(const LFont& font)
{
    const std::string face = ToUtf8(font.GetFaceName());
    const double px = font.GetSize() * 96.0 / 72.0;
    const auto key = std::make_tuple(face, static_cast<int>(px * 64), font.GetStyle());
    cairo_scaled_font_t*& cached = g_recording.fonts[key];
    if (!cached)
    {
        cairo_font_face_t* cairoFace = cairo_toy_font_face_create(
            face.c_str(), (font.GetStyle() & 2) ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
            (font.GetStyle() & 1) ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
        cairo_matrix_t size, identity;
        cairo_matrix_init_scale(&size, px, px);
        cairo_matrix_init_identity(&identity);
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        cached = cairo_scaled_font_create(cairoFace, &size, &identity, options);
        cairo_font_options_destroy(options);
        cairo_font_face_destroy(cairoFace);
    }
    return cached;
}

// The bitmap at the target size, as the renderer keeps it: stretched, tiled or centred; at its
// own size and without transparency, as pixels without alpha.
cairo_surface_t* PictureFor(const LBitmap& bitmap, int width, int height, ResizeType type)
{
    const Platform::RasterImage* image = bitmap.GetImage();
    const Rect r = bitmap.GetRect();
    if (!image || !bitmap.HasDrawableArea() || !image->ContainsArea(r.x, r.y, r.width, r.height))
        return nullptr;
    const auto key = std::make_tuple(static_cast<const void*>(&bitmap), width, height, static_cast<int>(type));
    cairo_surface_t*& cached = g_recording.pictures[key];
    if (cached)
        return cached;
    cairo_surface_t* source = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, r.width, r.height);
    const int stride = cairo_image_surface_get_stride(source);
    unsigned char* data = cairo_image_surface_get_data(source);
    bool opaque = true;
    for (int y = 0; y < r.height; ++y)
    {
        const std::uint32_t* from = image->Row(r.y + y) + r.x;
        auto* to = reinterpret_cast<std::uint32_t*>(data + y * stride);
        for (int x = 0; x < r.width; ++x)
        {
            to[x] = Platform::PremultiplyPixel(from[x]);
            opaque = opaque && (from[x] >> 24) == 0xFF;
        }
    }
    cairo_surface_mark_dirty(source);
    const bool same = r.width == width && r.height == height;
    cached = cairo_image_surface_create(same && opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(cached);
    if (same || type == ResizeType::Stretch)
    {
        // Nearest pixel, edges held, as the canvas scales a picture.
        cairo_scale(cr, double(width) / r.width, double(height) / r.height);
        cairo_set_source_surface(cr, source, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
        cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    }
    else if (type == ResizeType::Tile)
    {
        cairo_set_source_surface(cr, source, 0, 0);
        cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_REPEAT);
    }
    else
    {
        cairo_set_source_surface(cr, source, (width - r.width) / 2, (height - r.height) / 2);
    }
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(source);
    g_recording.picturePixels[cached] = PixmanImageOf(cached);
    return cached;
}

// The program's renderer, noting what it draws while the recording is on. Everything else is
// the renderer's own, so the timed repaints run the program's code with only a test of the flag
// in front of each drawing (a cost the editor's side alone pays); fills with frames and lists
// of coloured rectangles come through its own FillRect and DrawRect.
class RecordingRenderer : public LGDIRenderer
{
public:
    static ConstRCPtr<LRenderer> Create(const Rect&, WindowHandle)
    {
        return ConstRCPtr<LRenderer>(new RecordingRenderer);
    }

    void DrawText(const String& text, const ConstRCPtr<LFont>& font, const Point& position,
                  const Color& color) override
    {
        if (g_recording.on && !font.IsNull())
        {
            Op op = Start(Op::Text);
            op.x += position.x;
            op.y += position.y;
            op.text = text;
            op.font = FontFor(*font);
            op.color = color;
            g_recording.ops.push_back(std::move(op));
        }
        LGDIRenderer::DrawText(text, font, position, color);
    }
    void DrawRect(const Rect& rect, const Color& color, float penWidth) override
    {
        if (g_recording.on)
            g_recording.ops.push_back(Shape(Op::Frame, rect, color, penWidth, true));
        LGDIRenderer::DrawRect(rect, color, penWidth);
    }
    void FillRect(const Rect& rect, const Color& color, bool blend) override
    {
        if (g_recording.on)
            g_recording.ops.push_back(Shape(Op::Fill, rect, color, 1, blend));
        LGDIRenderer::FillRect(rect, color, blend);
    }
    void DrawLine(const PointT<float>& from, const PointT<float>& to, const Color& color, float penWidth) override
    {
        if (g_recording.on)
        {
            Op op = Start(Op::Line);
            op.points = {{op.x + from.x, op.y + from.y}, {op.x + to.x, op.y + to.y}};
            op.color = color;
            op.pen = penWidth;
            g_recording.ops.push_back(std::move(op));
        }
        LGDIRenderer::DrawLine(from, to, color, penWidth);
    }
    void DrawLineSegments(PolylineT<float>& polyline, const Color& color, const PointT<float>& offset,
                          const PointT<float>& scale, bool keepCached) override
    {
        RecordPath(Op::Line, polyline, color, offset, scale, false, false);
        LGDIRenderer::DrawLineSegments(polyline, color, offset, scale, keepCached);
    }
    void DrawPolyline(PolylineT<float>& polyline, const Color& color, const PointT<float>& offset,
                      const PointT<float>& scale, bool keepCached) override
    {
        RecordPath(Op::Path, polyline, color, offset, scale, false, false);
        LGDIRenderer::DrawPolyline(polyline, color, offset, scale, keepCached);
    }
    void DrawPolygon(PolylineT<float>& polyline, const Color& color, const PointT<float>& offset,
                     const PointT<float>& scale, bool keepCached) override
    {
        RecordPath(Op::Path, polyline, color, offset, scale, true, false);
        LGDIRenderer::DrawPolygon(polyline, color, offset, scale, keepCached);
    }
    void FillPolygon(PolylineT<float>& polyline, const Color& color, const PointT<float>& offset,
                     const PointT<float>& scale, bool keepCached) override
    {
        RecordPath(Op::Path, polyline, color, offset, scale, true, true);
        LGDIRenderer::FillPolygon(polyline, color, offset, scale, keepCached);
    }
    void DrawBitmap(const ConstRCPtr<LBitmap>& bitmap, const Rect& target, ResizeType type) override
    {
        if (g_recording.on && !bitmap.IsNull() && target.width > 0 && target.height > 0)
        {
            if (cairo_surface_t* picture = PictureFor(*bitmap, target.width, target.height, type))
            {
                Op op = Shape(Op::Picture, target, Color(), 1, true);
                op.picture = picture;
                g_recording.ops.push_back(std::move(op));
            }
        }
        LGDIRenderer::DrawBitmap(bitmap, target, type);
    }
    VXRESULT DrawSurface(const ConstRCPtr<LRenderContextInfo>& source, const Point& position,
                         const Rect& sourceRect) override
    {
        if (g_recording.on)
            ++g_recording.surfaceCopies;
        return LGDIRenderer::DrawSurface(source, position, sourceRect);
    }

private:
    RecordingRenderer() = default;

    // An operation at the current origin, under the current clip (both in window coordinates).
    Op Start(Op::Kind kind)
    {
        const RenderState& state = GetRenderState();
        Op op;
        op.kind = kind;
        op.x = state.origin.x;
        op.y = state.origin.y;
        op.clip = RectT<double>(state.clip.x + state.origin.x, state.clip.y + state.origin.y, state.clip.width,
                                state.clip.height);
        return op;
    }
    Op Shape(Op::Kind kind, const Rect& rect, const Color& color, float pen, bool blend)
    {
        Op op = Start(kind);
        op.x += rect.x;
        op.y += rect.y;
        op.width = rect.width;
        op.height = rect.height;
        op.color = color;
        op.pen = pen;
        op.blend = blend;
        return op;
    }
    void RecordPath(Op::Kind kind, PolylineT<float>& polyline, const Color& color, const PointT<float>& offset,
                    const PointT<float>& scale, bool closed, bool filled)
    {
        if (!g_recording.on)
            return;
        Op op = Start(kind);
        for (const PointT<float>& p : polyline.GetPoints())
            op.points.push_back({op.x + offset.x + p.x * scale.x, op.y + offset.y + p.y * scale.y});
        op.color = color;
        op.closed = closed;
        op.filled = filled;
        g_recording.ops.push_back(std::move(op));
    }
};

void SetColour(cairo_t* cr, std::uint32_t argb)
{
    cairo_set_source_rgba(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                          (argb >> 24) / 255.0);
}

// Tested as the canvas tests it.
bool OnWholePixels(const RectT<double>& r)
{
    return Platform::IsWhole(r.x) && Platform::IsWhole(r.y) && Platform::IsWhole(r.width) &&
           Platform::IsWhole(r.height);
}

// Fills and pictures on whole pixels under a clip on whole pixels go to pixman, Cairo's pixel
// library, as the editor's canvas hands them: cut to the clip and the frame, the frame flushed
// before and marked dirty after. False for what Cairo must draw.
bool DrawnWithPixman(const Op& op, std::uint32_t argb, cairo_surface_t* frame, pixman_image_t* pixels)
{
    if (op.kind != Op::Fill && op.kind != Op::Picture)
        return false;
    const RectT<double> box(op.x, op.y, op.width, op.height);
    if (!OnWholePixels(box) || !OnWholePixels(op.clip))
        return false;
    const int x0 = int(std::max({box.x, op.clip.x, 0.0})), y0 = int(std::max({box.y, op.clip.y, 0.0}));
    const int x1 = int(std::min({box.Right(), op.clip.Right(), double(pixman_image_get_width(pixels))}));
    const int y1 = int(std::min({box.Bottom(), op.clip.Bottom(), double(pixman_image_get_height(pixels))}));
    if (x1 <= x0 || y1 <= y0 || (op.kind == Op::Fill && op.blend && (argb >> 24) == 0))
        return true;
    cairo_surface_flush(frame);
    if (op.kind == Op::Picture)
    {
        pixman_image_composite32(PIXMAN_OP_OVER, g_recording.picturePixels[op.picture], nullptr, pixels,
                                 x0 - int(op.x), y0 - int(op.y), 0, 0, x0, y0, x1 - x0, y1 - y0);
    }
    else
    {
        // The colour as Cairo keeps it: premultiplied, 16 bits a channel.
        const double alpha = (argb >> 24) / 255.0;
        const auto channel = [alpha](std::uint32_t c) {
            return std::uint16_t((c & 0xFF) / 255.0 * alpha * 65535.0 + 0.5);
        };
        const pixman_color_t colour{channel(argb >> 16), channel(argb >> 8), channel(argb),
                                    std::uint16_t(alpha * 65535.0 + 0.5)};
        const pixman_box32_t cut{x0, y0, x1, y1};
        pixman_image_fill_boxes(op.blend ? PIXMAN_OP_OVER : PIXMAN_OP_SRC, pixels, &colour, 1, &cut);
    }
    cairo_surface_mark_dirty_rectangle(frame, x0, y0, x1 - x0, y1 - y0);
    return true;
}

// The recorded frame drawn straight with Cairo and its pixman.
void Replay(cairo_t* cr, pixman_image_t* pixels)
{
    cairo_surface_t* frame = cairo_get_target(cr);
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    RectT<double> clip(-1, -1, -1, -1);
    std::string utf8; // reused, as the renderer reuses its own
    for (const Op& op : g_recording.ops)
    {
        const std::uint32_t argb = op.kind == Op::Picture ? 0 : op.color.ToARGB();
        if (DrawnWithPixman(op, argb, frame, pixels))
            continue;
        if (op.clip.x != clip.x || op.clip.y != clip.y || op.clip.width != clip.width || op.clip.height != clip.height)
        {
            clip = op.clip;
            cairo_reset_clip(cr);
            cairo_rectangle(cr, clip.x, clip.y, clip.width, clip.height);
            cairo_clip(cr);
        }
        cairo_new_path(cr);
        switch (op.kind)
        {
        case Op::Fill:
            cairo_set_operator(cr, op.blend ? CAIRO_OPERATOR_OVER : CAIRO_OPERATOR_SOURCE);
            SetColour(cr, argb);
            cairo_rectangle(cr, op.x, op.y, op.width, op.height);
            cairo_fill(cr);
            cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
            break;
        case Op::Frame:
            SetColour(cr, argb);
            cairo_set_line_width(cr, op.pen);
            cairo_rectangle(cr, op.x + op.pen / 2, op.y + op.pen / 2, op.width - op.pen, op.height - op.pen);
            cairo_stroke(cr);
            break;
        case Op::Picture:
            cairo_set_source_surface(cr, op.picture, op.x, op.y);
            cairo_rectangle(cr, op.x, op.y, op.width, op.height);
            cairo_fill(cr);
            break;
        case Op::Text:
        {
            cairo_set_scaled_font(cr, op.font);
            cairo_font_extents_t extents;
            cairo_scaled_font_extents(op.font, &extents);
            const double px = extents.ascent + extents.descent;
            SetColour(cr, argb);
            cairo_set_antialias(cr, CAIRO_ANTIALIAS_GRAY);
            double baseline = op.y - 1 + extents.ascent;
            // Cairo takes UTF-8: converted on every drawing, as the renderer converts it.
            ToUtf8(op.text, utf8);
            if (utf8.find('\n') == std::string::npos)
            {
                // One line, as every label is: drawn as it stands, as the editor draws it.
                cairo_move_to(cr, op.x + px / 6, baseline);
                cairo_show_text(cr, utf8.c_str());
            }
            else
            {
                for (std::size_t start = 0; start <= utf8.size();)
                {
                    std::size_t end = utf8.find('\n', start);
                    if (end == std::string::npos)
                        end = utf8.size();
                    cairo_move_to(cr, op.x + px / 6, baseline);
                    cairo_show_text(cr, utf8.substr(start, end - start).c_str());
                    baseline += extents.height;
                    start = end + 1;
                }
            }
            cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
            break;
        }
        case Op::Line:
            SetColour(cr, argb);
            cairo_set_line_width(cr, op.pen);
            for (std::size_t i = 0; i + 1 < op.points.size(); i += 2)
            {
                cairo_move_to(cr, op.points[i].x, op.points[i].y);
                cairo_line_to(cr, op.points[i + 1].x, op.points[i + 1].y);
            }
            cairo_stroke(cr);
            break;
        case Op::Path:
            SetColour(cr, argb);
            cairo_set_line_width(cr, 1);
            for (std::size_t i = 0; i < op.points.size(); ++i)
                (i == 0 ? cairo_move_to : cairo_line_to)(cr, op.points[i].x, op.points[i].y);
            if (op.closed)
                cairo_close_path(cr);
            if (op.filled)
            {
                cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
                cairo_fill(cr);
            }
            else
                cairo_stroke(cr);
            break;
        }
    }
    cairo_reset_clip(cr);
}

// The editor, running: set while the benchmarks run inside its start-up.
OSWindow* g_window = nullptr;
Rect g_size;

bool Ready(benchmark::State& state)
{
    if (g_window)
        return true;
    state.SkipWithError(std::getenv("DISPLAY") ? "the editor did not start" : "no X server ($DISPLAY): run under Xvfb");
    return false;
}

// Every turn of either side, as it ran. The ratio of the two medians takes a slow spell of the
// machine that lasts several turns according to how many turns of each side it caught; set
// against the baseline turns just before and after it, each editor turn meets the same spell.
struct Turn
{
    bool editor = false;
    std::chrono::steady_clock::time_point start;
    double seconds = 0;
    double perFrame = 0;
};
std::vector<Turn> g_turns;

void NoteTurn(bool editor, std::chrono::steady_clock::time_point start, const benchmark::State& state)
{
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (state.iterations() > 0)
        g_turns.push_back({editor, start, seconds, seconds / double(state.iterations())});
}

// The median of each editor turn over the mean of the baseline turns beside it. The short
// trial turns that find the number of frames are left out; 0 without a pair.
double TurnByTurnRatio(double minSeconds, std::size_t& pairs)
{
    std::vector<Turn> turns;
    for (const Turn& turn : g_turns)
        if (turn.seconds >= minSeconds)
            turns.push_back(turn);
    std::sort(turns.begin(), turns.end(), [](const Turn& a, const Turn& b) { return a.start < b.start; });
    std::vector<double> ratios;
    const Turn* before = nullptr;
    for (auto turn = turns.begin(); turn != turns.end(); ++turn)
    {
        if (!turn->editor)
        {
            before = &*turn;
            continue;
        }
        const auto after = std::find_if(turn + 1, turns.end(), [](const Turn& t) { return !t.editor; });
        double sum = 0;
        int found = 0;
        if (before)
        {
            sum += before->perFrame;
            ++found;
        }
        if (after != turns.end())
        {
            sum += after->perFrame;
            ++found;
        }
        if (found > 0)
            ratios.push_back(turn->perFrame / (sum / found));
    }
    pairs = ratios.size();
    if (ratios.empty())
        return 0;
    std::sort(ratios.begin(), ratios.end());
    const std::size_t middle = ratios.size() / 2;
    return ratios.size() % 2 ? ratios[middle] : (ratios[middle - 1] + ratios[middle]) / 2;
}

void BM_Editor_FullRepaint(benchmark::State& state)
{
    if (!Ready(state))
        return;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        g_window->Update();
    NoteTurn(true, start, state);
    state.counters["operations"] = double(g_recording.ops.size());
}
BENCHMARK(BM_Editor_FullRepaint)->UseRealTime()->Apply(VXBench::ShortTurns)->Unit(benchmark::kMicrosecond);

// The frame goes to the window as the editor's X11 backend presents it: copied into a shared
// memory image of the window's size and put with XShmPutImage, waiting for the server to
// finish reading the last frame before the next one is written.
class SharedPresenter
{
public:
    SharedPresenter(Display* display, Window window, int width, int height)
        : m_display(display), m_window(window), m_image(display, width, height)
    {
        m_gc = XCreateGC(display, window, 0, nullptr);
        // Its pages put in place as the backend puts the window's in place.
        if (XImage* image = m_image.Get())
            Platform::MakeResident(image->data, std::size_t(image->bytes_per_line) * std::size_t(image->height));
    }
    ~SharedPresenter() { XFreeGC(m_display, m_gc); }
    bool IsReady() const { return m_image.Get() != nullptr; }

    void Present(cairo_surface_t* frame)
    {
        XImage* image = m_image.Get();
        cairo_surface_flush(frame);
        if (m_busy)
            XSync(m_display, False);
        const unsigned char* from = cairo_image_surface_get_data(frame);
        const auto fromStride = std::size_t(cairo_image_surface_get_stride(frame));
        const auto stride = std::size_t(image->bytes_per_line);
        for (int y = 0; y < image->height; ++y)
            std::memcpy(image->data + std::size_t(y) * stride, from + std::size_t(y) * fromStride,
                        std::size_t(image->width) * 4);
        XShmPutImage(m_display, m_window, m_gc, image, 0, 0, 0, 0, unsigned(image->width), unsigned(image->height),
                     False);
        m_busy = true;
        XFlush(m_display);
    }

private:
    Display* m_display;
    Window m_window;
    GC m_gc = nullptr;
    VXBench::SharedXImage m_image;
    bool m_busy = false;
};

void BM_Baseline_BareCairo_SameOperations(benchmark::State& state)
{
    if (!Ready(state))
        return;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
    {
        state.SkipWithError("no X server");
        return;
    }
    const int screen = DefaultScreen(display);
    const Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, unsigned(g_size.width),
                                              unsigned(g_size.height), 0, 0, 0);
    XSelectInput(display, window, ExposureMask);
    XMapWindow(display, window);
    for (XEvent event;;)
    {
        XNextEvent(display, &event);
        if (event.type == Expose)
            break;
    }
    // The frame's memory is had as the canvas has a surface of its size: pages in place, on large
    // pages where the system gives them.
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, g_size.width);
    const std::size_t bytes = std::size_t(stride) * std::size_t(g_size.height);
    void* block = Platform::AllocateResident(bytes);
    cairo_surface_t* image =
        block ? cairo_image_surface_create_for_data(static_cast<unsigned char*>(block), CAIRO_FORMAT_ARGB32,
                                                    g_size.width, g_size.height, stride)
              : cairo_image_surface_create(CAIRO_FORMAT_ARGB32, g_size.width, g_size.height);
    cairo_t* cr = cairo_create(image);
    pixman_image_t* pixels = PixmanImageOf(image);
    {
        SharedPresenter presenter(display, window, g_size.width, g_size.height);
        if (!presenter.IsReady())
            state.SkipWithError("the X server shares no memory (MIT-SHM)");
        else
        {
            // The editor's surface, shared image and caches were all used by the paint before
            // its loop: one frame here first, read by the server to its end, so that the first
            // touch of each fresh page (here and in the server) and the first glyphs are not
            // timed on this side alone.
            Replay(cr, pixels);
            presenter.Present(image);
            XSync(display, False);
            const auto start = std::chrono::steady_clock::now();
            for (auto _ : state)
            {
                Replay(cr, pixels);
                presenter.Present(image);
            }
            NoteTurn(false, start, state);
        }
    }
    if (const char* folder = std::getenv("VX_BENCH_PICTURES"))
        cairo_surface_write_to_png(image, (std::string(folder) + "/bare-cairo.png").c_str());
    state.counters["operations"] = double(g_recording.ops.size());
    pixman_image_unref(pixels);
    cairo_destroy(cr);
    cairo_surface_destroy(image);
    Platform::FreeResident(block, bytes);
    XDestroyWindow(display, window);
    // The server uncovers the editor's window before the editor's next repetition starts.
    XSync(display, False);
    XCloseDisplay(display);
}
BENCHMARK(BM_Baseline_BareCairo_SameOperations)
    ->UseRealTime()
    ->Apply(VXBench::ShortTurns)
    ->Unit(benchmark::kMicrosecond);

int g_argc = 0;
char** g_argv = nullptr;
int g_result = 0;
bool g_ran = false;

int RunBenchmarks()
{
    g_ran = true;
    const int result = VXBench::RunWithRatios(
        g_argc, g_argv,
        {{"full repaint of the main window: editor / bare Cairo", "BM_Editor_FullRepaint",
          "BM_Baseline_BareCairo_SameOperations"}});
    std::size_t pairs = 0;
    if (const double ratio = TurnByTurnRatio(VXBench::kShortTurnSeconds / 2, pairs); ratio > 0)
        std::printf("%-44s %7.2fx (median of %zu editor turns)\n",
                    "full repaint, each turn over the bare turns beside it", ratio, pairs);
    return result;
}

// Once the main window is shown and painted, one repaint is recorded and the benchmarks run;
// then the program ends.
class BenchApplication : public LApplication
{
public:
    BenchApplication(const RCPtr<LControlFactory>& factory, const RCPtr<LStringTable>& strings,
                     const String& commandLine, Platform::WindowSystem* system)
        : LApplication(factory, strings, commandLine, system)
    {
    }
    // The main window has been shown and painted once when the application's loop starts.
    std::int32_t Run() override
    {
        g_window = GetMainWindow();
        if (g_window)
        {
            g_window->GetClientRect(g_size);
            g_recording.on = true;
            g_window->Update();
            g_recording.on = false;
            std::fprintf(stderr, "one full repaint: %zu operations recorded (%d copies between surfaces left out)\n",
                         g_recording.ops.size(), g_recording.surfaceCopies);
            if (const char* folder = std::getenv("VX_BENCH_PICTURES"))
                if (const auto* context = dynamic_cast<const LGDIRenderContextInfo*>(g_window->GetRenderContext().Get()))
                    context->GetFrontSurface()->GetPixels().WritePng(std::string(folder) + "/editor.png");
        }
        g_result = RunBenchmarks();
        g_window = nullptr;
        (void)LNotificationCenterManager::GetDefaultCenter()->PostNew(L"NID_APP_EXIT_REQ");
        return LApplication::Run();
    }
};

} // namespace

int main(int argc, char** argv)
{
    g_argc = argc;
    g_argv = argv;
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        return RunBenchmarks();
    char folder[] = "/tmp/vx-repaint-bench-XXXXXX";
    if (!::mkdtemp(folder))
        return 1;
    ::setenv("XDG_CONFIG_HOME", folder, 1);
    ::setenv("VX_MIDI_BACKEND", "loopback", 1);
    Platform::InstallResourceTable(Platform::GetCompiledResources());
    Version::SetProgramValues(LApplication::GetVersionValues());
    Platform::SetMidiLoopbackFactory([]() -> std::shared_ptr<Platform::IMidiService> {
        const auto loopback = Platform::Testing::MidiLoopback::Create();
        Platform::Testing::SimulatedKestrel::Create(loopback)->Plug();
        return loopback;
    });
    (void)LRenderer::SetFactory(RendererTypeGdiPlus, &RecordingRenderer::Create);
    FrameworkEntryOptions options;
    options.arguments = {"kestrel2-editor"};
    options.runtimeFolder = folder;
    (void)RunFrameworkApplication(options, [](const auto& factory, const auto& strings,
                                              const String& commandLine, auto* system) {
        return RCPtr<LApplicationBaseCore>(new BenchApplication(factory, strings, commandLine, system));
    });
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    // The editor could not start: the benchmarks still run, and say why they skip.
    if (!g_ran)
        return RunBenchmarks();
    return g_result;
}
