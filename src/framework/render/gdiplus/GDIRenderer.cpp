/*
 * Draws text, shapes, bitmaps and whole surfaces onto canvases in memory and hands the changed
 * rectangles of a finished frame to the window. RenderStart makes a context current, readies its
 * front surface and sets origin and clip on its canvas; the drawing methods then work on that
 * canvas until RenderFinish presents it and goes back to whichever context is current afterwards.
 * Without a current context the text and shape methods draw nothing, DrawSurface returns E_FAIL
 * and DrawBitmap throws. Opened fonts, built paths and ready-made bitmap pictures are kept between
 * calls, and old pictures are purged as frames finish.
 */
#include "framework/render/gdiplus/GDIRenderer.h"

#include "framework/core/Exception.h"
#include "framework/core/StringConversion.h"
#include "framework/render/ApplicationServices.h"
#include "framework/render/Bitmap.h"
#include "framework/render/Font.h"
#include "platform/TextFonts.h"
#include "platform/WindowSurface.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace VX
{

using Platform::RoundToInteger;
using Platform::RoundToWhole;

namespace
{

constexpr const char* kSource = "Renderer\\Gdi\\GDIRenderer";


// The face of a font at its size in points, at 96 dots per inch.
std::shared_ptr<const Platform::TextFont> OpenFont(const LFont& font)
{
    // A point is 1/72 inch, so 12 points open a face of 12 * 96 / 72 = 16 pixels.
    const double points = font.GetSize();
    return Platform::TextFont::Open(ToUtf8(font.GetFaceName()), font.GetStyle(), points * 96.0 / 72.0);
}

// Pixels at 96 dots per inch for a face opened at size points; the ascent negative.
void FaceMetrics(const Platform::TextFont& face, double size, std::int32_t& height, std::int32_t& ascent,
                 std::int32_t& descent)
{
    const Platform::FontDesignMetrics& m = face.GetDesignMetrics(); // the em is never 0
    const double em = m.emHeight;
    // The line height in points; the next line turns it into pixels. Adding 0.499 before rounding
    // takes nearly every fraction up to the next pixel while whole values stay: 18.2 becomes
    // 18.699 and gives 19, 18.0 becomes 18.499 and gives 18. The ascent is negative, so 0.499 is
    // subtracted there and it grows away from zero as well.
    const double h = m.lineSpacing * size / em;
    height = RoundToInteger(h * 96.0 / 72.0 + 0.499);
    ascent = RoundToInteger(-m.cellAscent * size * 96.0 / (em * 72.0) - 0.499);
    descent = RoundToInteger(m.cellDescent * size * 96.0 / (em * 72.0) + 0.499);
}

// Text drawn or measured in one piece breaks into lines at line feeds.
std::vector<std::string> Lines(const std::string& utf8)
{
    // The result has at least one entry: an empty text gives one empty line, and "a\n" gives "a"
    // and an empty line. Searching bytes is enough, because no byte of a multi-byte UTF-8
    // character equals a line feed.
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;)
    {
        const std::size_t end = utf8.find('\n', start);
        lines.push_back(utf8.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return lines;
        start = end + 1;
    }
}

// Pens thinner than a pixel draw one pixel wide.
double PenWidth(float width) { return width >= 1.0f ? static_cast<double>(width) : 1.0; }

// A borrowed view of a bitmap's pixels: it owns nothing and is good only while the bitmap's image
// lives. A null first means there is nothing to draw.
struct BitmapPixels
{
    const std::uint32_t* first = nullptr; // pixel (0, 0) of the bitmap's rectangle
    int width = 0;
    int height = 0;
    int stride = 0;
};

// Checks that the bitmap's rectangle lies inside its image before any pointer is made, and gives
// the empty view otherwise. The rectangle may be a part of a larger image, so the stride stays the
// image's and not the rectangle's width.
BitmapPixels PixelsOf(const LBitmap& bitmap)
{
    const Platform::RasterImage* image = bitmap.GetImage();
    const Rect r = bitmap.GetRect();
    if (!image || !bitmap.HasDrawableArea() || !image->ContainsArea(r.x, r.y, r.width, r.height))
        return {};
    return {image->Row(r.y) + r.x, r.width, r.height, image->Stride()};
}

// Cached pictures are never larger than a view can be; a larger target is drawn directly.
constexpr int kMaxCachedSide = 4096;

} // namespace

// Surfaces and contexts ------------------------------------------------------------------------

ConstRCPtr<LGDIRendererOffscreenSurface> LGDIRendererOffscreenSurface::Create(const Point& size, WindowHandle window)
{
    ConstRCPtr<LGDIRendererOffscreenSurface> surface(new LGDIRendererOffscreenSurface(window));
    // Makes the first pixels and canvas. DrawTo dereferences the pixels without a check, so a
    // surface must have been through Resize before it is used.
    surface->Resize(size);
    return surface;
}

// Leaves a cleared surface with no clip and no translation, whichever branch runs. Sizes below 1
// are raised to 1, so an empty view still has a surface to draw on.
VXRESULT LGDIRendererOffscreenSurface::Resize(const Point& size)
{
    if (m_pixels && GetSize() == Point(std::max(size.x, 1), std::max(size.y, 1)))
    {
        // The same size: clearing is cheaper than new memory and leaves the same picture.
        m_canvas->Clear();
        m_canvas->ResetClip();
        m_canvas->ResetTransform();
        return S_OK;
    }
    // The canvas is built on a reference to the pixels, so it goes before the pixels it draws on
    // are replaced.
    m_canvas.reset();
    m_pixels = Platform::PixelSurface::Create(std::max(size.x, 1), std::max(size.y, 1));
    m_canvas = std::make_unique<Platform::Canvas>(*m_pixels);
    return S_OK;
}

Point LGDIRendererOffscreenSurface::GetSize() const
{
    return m_pixels ? Point(m_pixels->GetWidth(), m_pixels->GetHeight()) : Point(0, 0);
}

void LGDIRendererOffscreenSurface::DrawTo(Platform::Canvas& target, const Point& point, const Rect& source) const
{
    // Copies the source part unscaled, with its top left corner at the point, which counts in the
    // target canvas's own coordinates.
    target.DrawImageAt(*m_pixels, {source.x, source.y, source.width, source.height}, point.x, point.y);
}

LGDIRenderContextInfo::LGDIRenderContextInfo(const Rect& view, WindowHandle window, std::int32_t offscreen)
    : LRenderContextInfo(view, window, offscreen)
{
    const Point size(view.width, view.height);
    m_front = LGDIRendererOffscreenSurface::Create(size, window);
    // Only PresentSurface of an offscreen context ever shows the back surface: a window's stays
    // one pixel instead of a second picture of the whole view.
    m_back = LGDIRendererOffscreenSurface::Create(offscreen ? size : Point(1, 1), window);
}

// Decides whether the last frame's picture is kept. It is cleared when the view's size has changed
// or when a single dirty rectangle covers the whole view; otherwise the old pixels stay, and only
// the dirty parts need drawing again.
void LGDIRenderContextInfo::BeginFrame()
{
    const Rect& view = GetViewBounds();
    const Point wanted(std::max(view.width, 1), std::max(view.height, 1));
    bool recreate = m_front->GetSize() != wanted;
    if (!recreate && GetDirtyRegion().GetCount() == 1)
    {
        std::int32_t left, top, right, bottom;
        GetDirtyRegion().GetBounds(left, top, right, bottom);
        // The edges are subtracted in 64 bits, as their difference may not fit in 32. A view of
        // 300 x 200 at (10, 20) matches the edges 10, 20, 310, 220; any smaller dirty area keeps
        // the picture.
        recreate = left == view.x && top == view.y && static_cast<std::int64_t>(right) - left == view.width &&
                   static_cast<std::int64_t>(bottom) - top == view.height;
    }
    if (recreate)
    {
        m_front->Resize(wanted);
        // Only PresentSurface of an offscreen context ever shows the back surface.
        if (IsOffscreen())
            m_back->Resize(wanted);
    }
}

// Only contexts with a window present here; the picture of an offscreen one is fetched with
// DrawSurface or moved with PresentSurface. The window handle must point to a
// Platform::IWindowSurface, since the cast below does not check it.
void LGDIRenderContextInfo::EndFrame()
{
    if (IsOffscreen() || !GetWindow())
        return;
    Array<Rect> dirty;
    GetDirtyRegion().GetRects(dirty);
    std::vector<Platform::PixelRect> rects;
    rects.reserve(dirty.GetCount());
    // The index is unsigned, so it is tested before it is lowered; the loop then ends cleanly at 0
    // and does not run for an empty list. The rectangles are passed on in reverse order.
    for (std::uint32_t i = dirty.GetCount(); i-- > 0;)
    {
        const Rect& r = dirty.GetAtConst(i);
        rects.push_back({r.x, r.y, r.width, r.height});
    }
    if (!rects.empty())
        static_cast<Platform::IWindowSurface*>(GetWindow())->Present(m_front->GetPixels().View(), rects);
}

// The renderer ---------------------------------------------------------------------------------

ConstRCPtr<LRenderer> LGDIRenderer::CreateRenderer(const Rect&, WindowHandle)
{
    // Neither the view nor the window is used: both belong to the contexts that
    // InitRenderContextInfo makes, so one renderer can serve several of them.
    return ConstRCPtr<LRenderer>(new LGDIRenderer);
}

ConstRCPtr<LMeasurementRenderer> LGDIRenderer::CreateMeasuringRenderer()
{
    // The same class serves for measuring, because GetFontMetrics and MeasureText open their own
    // face and need no current context.
    return ConstRCPtr<LMeasurementRenderer>(new LGDIRenderer);
}

// Starting from the present time puts the first purge a full period after the renderer is made.
LGDIRenderer::LGDIRenderer() : m_lastPurgeTime(AppServices::GetTimeMs()) {}

LGDIRenderer::~LGDIRenderer() = default;

VXRESULT LGDIRenderer::GetFontMetrics(const ConstRCPtr<LFont>& font, std::int32_t& height, std::int32_t& ascent,
                                      std::int32_t& descent)
{
    // On either failure the three results are left as the caller passed them.
    if (font.IsNull())
        return E_INVALIDARG;
    const auto face = OpenFont(*font);
    if (!face)
        return E_FAIL;
    FaceMetrics(*face, font->GetSize(), height, ascent, descent);
    return S_OK;
}

void LGDIRenderer::MeasureText(RectT<float>& out, const String& text, const ConstRCPtr<LFont>& font)
{
    // Set first, so an empty text, a null font or a face that cannot be opened all give an empty
    // box.
    out = RectT<float>(0, 0, 0, 0);
    const std::string utf8 = ToUtf8(text);
    if (utf8.empty() || font.IsNull())
        return;
    const auto face = OpenFont(*font);
    if (!face)
        return;
    std::int32_t height = 0, ascent = 0, descent = 0;
    FaceMetrics(*face, font->GetSize(), height, ascent, descent);
    // Text is laid out a sixth of an em in from its box's left edge.
    double widest = 0;
    for (const std::string& line : Lines(utf8))
        widest = std::max(widest, face->MeasureAdvance(line));
    // The inset of a sixth of an em is the one DrawText uses, so the two must change together.
    // With a 16 pixel face and a widest line of 40.2, right is 42.87; adding 0.9999 and truncating
    // gives 43, and the 3 spare pixels make the width 46.
    const double right = face->GetPixelSize() / 6.0 + widest;
    std::int32_t width = TruncateToInteger(right + 0.9999);
    // The sum is made in 64 bits and then cut to the 32-bit range, so a huge width cannot wrap to
    // a negative one.
    if (width > 0)
        width = SaturateToInteger(static_cast<std::int64_t>(width) + 3);
    out = RectT<float>(0.0f, static_cast<float>(ascent), static_cast<float>(width), static_cast<float>(height));
}

VXRESULT LGDIRenderer::InitRenderContextInfo(const Rect& view, WindowHandle window, std::int32_t offscreen,
                                             ConstRCPtr<LRenderContextInfo>& out)
{
    // The new context is only handed out here; it becomes current when it is passed to
    // RenderStart.
    out = ConstRCPtr<LRenderContextInfo>(new LGDIRenderContextInfo(view, window, offscreen));
    return out.IsNull() ? E_FAIL : S_OK;
}

VXRESULT LGDIRenderer::RenderStart(const ConstRCPtr<LRenderContextInfo>& context)
{
    // The base class goes first, because the current context is read back from it. If that context
    // is of another type, m_current is null and the call still succeeds.
    LRenderer::RenderStart(context);
    m_current = ConstRCPtr<LGDIRenderContextInfo>(dynamic_cast<LGDIRenderContextInfo*>(GetCurrentContext()));
    if (m_current.IsNull())
        return S_OK;
    m_current->BeginFrame();
    // The canvas follows the context's state: origin and clip as the frame begins.
    const RenderState& state = m_current->GetRenderState();
    Platform::Canvas& canvas = m_current->GetCanvas();
    // The canvas may have been kept from an earlier frame and still hold its translation, so that
    // is dropped before the context's origin is applied.
    canvas.ResetTransform();
    canvas.Translate(state.origin.x, state.origin.y);
    canvas.SetClip(state.clip.x, state.clip.y, state.clip.width, state.clip.height);
    return S_OK;
}

VXRESULT LGDIRenderer::RenderFinish(const ConstRCPtr<LRenderContextInfo>& context)
{
    // Only the context that is current is presented. Finishing another one skips this step and
    // leaves the mismatch to the base class.
    if (!m_current.IsNull() && context.Get() == static_cast<LRenderContextInfo*>(m_current.Get()))
        m_current->EndFrame();
    // Cleared while the base class changes the current context; both ways out read it back from
    // the base class.
    m_current = nullptr;
    VXRESULT result;
    try
    {
        result = LRenderer::RenderFinish(context);
    }
    catch (...)
    {
        // A mismatched finish leaves the frames as they were.
        m_current = ConstRCPtr<LGDIRenderContextInfo>(dynamic_cast<LGDIRenderContextInfo*>(GetCurrentContext()));
        throw;
    }
    // When frames are nested, the outer context becomes the drawing target again here; after the
    // last frame this is null.
    m_current = ConstRCPtr<LGDIRenderContextInfo>(dynamic_cast<LGDIRenderContextInfo*>(GetCurrentContext()));
    PurgeWhenDue();
    return result;
}

void LGDIRenderer::PurgeWhenDue()
{
    // With the last purge at 2147483640 and the clock now at -2147483640, the unsigned difference
    // is 16 milliseconds.
    const std::int32_t now = AppServices::GetTimeMs();
    // Unsigned difference: the millisecond clock wraps.
    if (static_cast<std::uint32_t>(now) - static_cast<std::uint32_t>(m_lastPurgeTime) <=
        static_cast<std::uint32_t>(kPurgePeriodMs))
        return;
    // Removes the pictures last used before the mark set at the previous purge. If the use clock
    // stood at 40 then, the mark is 41: a picture stamped 40 goes now and one stamped 41 stays. A
    // picture no longer drawn therefore goes at the second purge after its last use.
    m_bitmapCache.PurgeOlderThan(m_bitmapCache.GetPurgeMark());
    // A hand-out stamps the clock's new value, so the mark is one past it: the bitmap drawn last
    // before this purge must be drawn again before the next one to stay.
    m_bitmapCache.SetPurgeMark(m_bitmapCache.GetUseClock() + 1);
    m_lastPurgeTime = now;
}

// Ask for the canvas anew in each call instead of keeping the pointer: resizing a surface replaces
// its canvas, and RenderStart and RenderFinish change the current context.
Platform::Canvas* LGDIRenderer::CurrentCanvas() const
{
    return m_current.IsNull() ? nullptr : &m_current->GetCanvas();
}

void LGDIRenderer::SetClipRect(const RectT<double>& clip)
{
    LRenderer::SetClipRect(clip);
    if (Platform::Canvas* canvas = CurrentCanvas())
    {
        // Read back from the state the base class has just updated and not taken from the
        // argument, so canvas and state hold the same clip.
        const RectT<double>& c = GetRenderState().clip;
        canvas->SetClip(static_cast<float>(c.x), static_cast<float>(c.y), static_cast<float>(c.width),
                        static_cast<float>(c.height));
    }
}

void LGDIRenderer::Translate(const PointT<double>& p)
{
    LRenderer::Translate(p);
    if (Platform::Canvas* canvas = CurrentCanvas())
    {
        const PointT<double>& origin = GetRenderState().origin;
        // The translation is rebuilt from the origin kept in double precision instead of adding p
        // to the canvas's own. Pairs such as Translate(shift) and Translate(-shift) in DrawPath
        // then leave no growing float error on the canvas.
        canvas->ResetTransform();
        canvas->Translate(static_cast<float>(origin.x), static_cast<float>(origin.y));
    }
}

// The face returned belongs to m_drawingFonts and is good only until that list is cleared, which a
// later call may do. Null means the font could not be opened; failures are not kept, so the next
// call tries again.
const Platform::TextFont* LGDIRenderer::DrawingFace(const LFont& font)
{
    // A few fonts draw all the text of a window.
    constexpr std::size_t kKeptFonts = 16;
    // A new generation means the set of fonts has changed, so faces opened before it are dropped
    // and looked up afresh.
    const std::uint32_t generation = Platform::GetFontGeneration();
    if (generation != m_fontGeneration)
    {
        m_drawingFonts.clear();
        m_fontGeneration = generation;
    }
    for (const DrawingFont& kept : m_drawingFonts)
        if (kept.style == font.GetStyle() && kept.size == font.GetSize() && kept.face == font.GetFaceName())
            return kept.opened.get();
    auto opened = OpenFont(font);
    if (!opened)
        return nullptr;
    // A full list is emptied as a whole: the 17th font drops the 16 before it and is then the only
    // one kept. Fonts still in use come back as they are next drawn.
    if (m_drawingFonts.size() >= kKeptFonts)
        m_drawingFonts.clear();
    m_drawingFonts.push_back({font.GetFaceName(), font.GetStyle(), font.GetSize(), std::move(opened)});
    return m_drawingFonts.back().opened.get();
}

void LGDIRenderer::DrawText(const String& text, const ConstRCPtr<LFont>& font, const Point& position,
                            const Color& color)
{
    Platform::Canvas* canvas = CurrentCanvas();
    if (!canvas || font.IsNull())
        return;
    const Platform::TextFont* face = DrawingFace(*font);
    if (!face)
        return;
    // The line box starts one pixel above the position; the baseline lies the cell ascent below
    // its top and the text a sixth of an em in from its left.
    const Platform::FontDesignMetrics& m = face->GetDesignMetrics();
    const double px = face->GetPixelSize();
    // With a 16 pixel face whose cell ascent is 0.9 em, a position of y = 100 puts the baseline at
    // 100 - 1 + 14.4 = 113.4.
    double baseline = position.y - 1.0 + m.cellAscent * px / m.emHeight;
    // Converted into a member string, so its memory can be reused from one call to the next.
    ToUtf8(text, m_drawingText);
    const std::string& utf8 = m_drawingText;
    if (utf8.find('\n') == std::string::npos)
    {
        // Labels are one line: drawn without splitting.
        canvas->DrawText(*face, utf8, position.x + px / 6.0, baseline, color.ToARGB());
        return;
    }
    for (const std::string& line : Lines(utf8))
    {
        canvas->DrawText(*face, line, position.x + px / 6.0, baseline, color.ToARGB());
        // The step is not rounded, so fractions do not add up to a drift: a spacing of 1.15 em at
        // 16 pixels moves each line down by 18.4.
        baseline += m.lineSpacing * px / m.emHeight;
    }
}

void LGDIRenderer::DrawRect(const Rect& rect, const Color& color, float penWidth)
{
    if (Platform::Canvas* canvas = CurrentCanvas())
        canvas->StrokeRect(rect.x, rect.y, rect.width, rect.height, color.ToARGB(), PenWidth(penWidth));
}

void LGDIRenderer::FillRect(const Rect& rect, const Color& color, bool blend)
{
    Platform::Canvas* canvas = CurrentCanvas();
    if (!canvas)
        return;
    // Blending mixes the colour with what is already there according to its alpha; otherwise the
    // rectangle's pixels are replaced.
    if (blend)
        canvas->FillRect(rect.x, rect.y, rect.width, rect.height, color.ToARGB());
    else
        canvas->ReplaceRect(rect.x, rect.y, rect.width, rect.height, color.ToARGB());
}

void LGDIRenderer::FillAndFrameRect(const Rect& rect, const Color& fill, const Color& frame, float penWidth)
{
    // The fill comes first, so the frame lies on top of it along the edges. A part with alpha 0 is
    // skipped.
    if (fill.alpha > 0)
        FillRect(rect, fill, true);
    if (frame.alpha > 0)
        DrawRect(rect, frame, penWidth);
}

void LGDIRenderer::DrawColorRectList(ColorRectListT<float>& list, const PointT<double>& offset, bool)
{
    // Tested before the translation, so that without a canvas the state's origin is not touched
    // either.
    if (!CurrentCanvas())
        return;
    Translate(offset);
    const auto& rects = list.GetRects();
    const auto& colors = list.GetColors();
    const double sx = list.GetScaleX(), sy = list.GetScaleY();
    // Runs from the last entry to the first, so where rectangles overlap the earlier one ends up
    // on top. Entries without a partner are ignored: 5 rectangles with 3 colours draw the first 3.
    for (std::size_t i = std::min(rects.size(), colors.size()); i-- > 0;)
    {
        const RectT<float>& r = rects[i];
        const Rect scaled(RoundToInteger(r.x * sx), RoundToInteger(r.y * sy), RoundToInteger(r.width * sx),
                          RoundToInteger(r.height * sy));
        FillRect(scaled, Color::FromARGB(colors[i]), true);
    }
    // Takes back the translation made above; a new way out of the loop would have to do the same.
    Translate(-offset);
}

void LGDIRenderer::DrawLine(const PointT<float>& from, const PointT<float>& to, const Color& color, float penWidth)
{
    if (Platform::Canvas* canvas = CurrentCanvas())
        canvas->StrokeLine(from.x, from.y, to.x, to.y, color.ToARGB(), PenWidth(penWidth));
}

void LGDIRenderer::DrawLineSegments(PolylineT<float>& polyline, const Color& color, const PointT<float>& offset,
                                    const PointT<float>& scale, bool keepCached)
{
    DrawPath(PathKind::Segments, polyline, color, offset, scale, keepCached);
}

void LGDIRenderer::DrawPolyline(PolylineT<float>& polyline, const Color& color, const PointT<float>& offset,
                                const PointT<float>& scale, bool keepCached)
{
    DrawPath(PathKind::Lines, polyline, color, offset, scale, keepCached);
}

void LGDIRenderer::DrawPolygon(PolylineT<float>& polyline, const Color& color, const PointT<float>& offset,
                               const PointT<float>& scale, bool keepCached)
{
    DrawPath(PathKind::Polygon, polyline, color, offset, scale, keepCached);
}

void LGDIRenderer::FillPolygon(PolylineT<float>& polyline, const Color& color, const PointT<float>& offset,
                               const PointT<float>& scale, bool keepCached)
{
    DrawPath(PathKind::FilledPolygon, polyline, color, offset, scale, keepCached);
}

// Shared by the four methods above. The cached path holds the polyline's points without offset,
// scale or colour, so moving, zooming or recolouring a shape needs no new path; only a changed
// polyline or an empty slot does.
void LGDIRenderer::DrawPath(PathKind kind, PolylineT<float>& polyline, const Color& color, const PointT<float>& offset,
                            const PointT<float>& scale, bool keepCached)
{
    Platform::Canvas* canvas = CurrentCanvas();
    if (!canvas)
        return;
    ConstRCPtr<LGraphicsPath>& slot = m_pathCache.Acquire(polyline);
    if (polyline.IsChanged())
    {
        // The flag is cleared as the old path is dropped, so the path built below serves until the
        // points change again.
        polyline.SetChanged(false);
        slot = nullptr;
    }
    if (slot.IsNull())
    {
        ConstRCPtr<LGraphicsPath> path(new LGraphicsPath);
        const auto& points = polyline.GetPoints();
        // The points are passed through a cast without being converted, so both point types must
        // have the same layout. The assert only catches a difference in size, not in the order of
        // the members.
        static_assert(sizeof(Platform::CanvasPath::Point) == sizeof(PointT<float>));
        const auto* first = reinterpret_cast<const Platform::CanvasPath::Point*>(points.data());
        if (kind == PathKind::Segments)
            path->GetPath().AddSegments(first, points.size());
        else if (kind == PathKind::Lines)
            path->GetPath().AddLines(first, points.size());
        else
            path->GetPath().AddPolygon(first, points.size());
        slot = path;
        // Counts paths built, not paths drawn; a draw served by the cache leaves it unchanged.
        ++m_pathBuilds;
    }
    const ConstRCPtr<LGraphicsPath> path = slot; // the slot may be given away while drawing
    const PointT<double> shift = offset.ToDouble();
    // The offset goes into the translation and the scale is applied to the path, so the offset
    // itself is not scaled: a point at x = 10 with scale 2 and offset 5 lands at 25 from the
    // origin.
    Translate(shift);
    constexpr float kScaleTolerance = 1.1920929e-6f;
    // A scale within about a millionth of 1 on both axes, such as 1.0000005, is drawn as exactly
    // 1. If either axis differs by more, both are used as given.
    const bool scaled = std::fabs(scale.x - 1.0f) > kScaleTolerance || std::fabs(scale.y - 1.0f) > kScaleTolerance;
    const double sx = scaled ? scale.x : 1.0, sy = scaled ? scale.y : 1.0;
    if (kind == PathKind::FilledPolygon)
        canvas->FillPath(path->GetPath(), color.ToARGB(), sx, sy);
    else
        canvas->StrokePath(path->GetPath(), color.ToARGB(), PenWidth(polyline.GetPenWidth()), sx, sy);
    Translate(-shift);
    // The path leaves the cache at once, so the next draw of this polyline builds it again.
    if (!keepCached)
        m_pathCache.Purge(polyline);
}

// Draws from a ready picture of the target's size when the cache has one, else makes that picture,
// stores it and draws it. Targets too large for the cache are painted straight onto the canvas.
void LGDIRenderer::DrawBitmap(const ConstRCPtr<LBitmap>& bitmap, const Rect& target, ResizeType type)
{
    Platform::Canvas* canvas = CurrentCanvas();
    if (!canvas)
        Throw<std::runtime_error>("", "VX::LGDIRenderer::DrawBitmap", kSource, 568);
    if (bitmap.IsNull())
        return;
    const std::int32_t w = target.width, h = target.height;
    // A picture in the cache was made from a bitmap that could be drawn, and stays good until
    // the bitmap's pixels change in place: its slot is looked up before the image is read
    // (which also gives a slot to a bitmap that cannot be drawn; it stays empty). A drawable
    // bitmap has the image's width and height, so the key is the one made below.
    ConstRCPtr<LCachedBitmap>* slot = nullptr;
    // A target of the bitmap's own size looks the same for every type, so it is keyed as Stretch:
    // a 32 x 32 bitmap tiled, centred or stretched into 32 x 32 shares one entry.
    const bool ownSize = bitmap->GetWidth() == w && bitmap->GetHeight() == h;
    if ((ownSize || (type >= ResizeType::Stretch && type <= ResizeType::Center)) && w > 0 && h > 0 &&
        w <= kMaxCachedSide && h <= kMaxCachedSide)
    {
        BitmapKey key;
        key.bitmap = bitmap.Get();
        key.width = w;
        key.height = h;
        key.type = static_cast<std::int32_t>(ownSize ? ResizeType::Stretch : type);
        slot = &m_bitmapCache.AcquireHinted(key, bitmap->GetCacheHint());
        if (!slot->IsNull())
        {
            if ((*slot)->IsCurrent())
            {
                canvas->DrawImageAt((*slot)->GetPixels(), {0, 0, w, h}, target.x, target.y);
                return;
            }
            *slot = nullptr;
        }
    }
    const BitmapPixels pixels = PixelsOf(*bitmap);
    std::int32_t effective = static_cast<std::int32_t>(type);
    // The same rule as for the cache key, so the picture painted matches the key it is stored
    // under.
    if (pixels.width == w && pixels.height == h)
        effective = static_cast<std::int32_t>(ResizeType::Stretch);
    // Checked before the return for nothing to draw, so a bad type throws even for a bitmap
    // without pixels, unless the sizes match and the type was replaced above.
    if (effective < 0 || effective > 2)
        Throw<std::invalid_argument>("Invalid ResizeType passed to DrawBitmap.", "VX::LGDIRenderer::DrawBitmap",
                                     kSource, 559);
    if (!pixels.first || w <= 0 || h <= 0)
        return;

    const Platform::PixelRect all{0, 0, pixels.width, pixels.height};
    // Paints the bitmap for the type into a w x h area at (x, y) of a canvas.
    auto paint = [&](Platform::Canvas& into, double x, double y) {
        const auto source =
            Platform::PixelSurface::OverStraight(pixels.first, pixels.width, pixels.height, pixels.stride);
        if (effective == static_cast<std::int32_t>(ResizeType::Stretch))
            into.DrawImage(*source, all, x, y, w, h);
        else if (effective == static_cast<std::int32_t>(ResizeType::Tile))
            into.FillTiled(*source, all, x, y, w, h);
        else
        {
            // Centred and cut by the target's edges.
            const double left = (static_cast<double>(w) - pixels.width) * 0.5;
            // A bitmap 30 wide in a target of 60 has left = 15 and is drawn whole, 15 pixels in.
            // One 100 wide has left = -20, so its columns 20 to 79 are drawn from the target's
            // left edge.
            const double top = (static_cast<double>(h) - pixels.height) * 0.5;
            const double x0 = std::max(0.0, left), y0 = std::max(0.0, top);
            const double x1 = std::min<double>(w, left + pixels.width), y1 = std::min<double>(h, top + pixels.height);
            if (x1 <= x0 || y1 <= y0)
                return;
            // Whole source pixels are taken, rounded outwards. A bitmap 101 wide in 60 has left =
            // -20.5: columns 20 to 80 are used, 61 of them, starting half a pixel before the
            // target's edge.
            const int sx = static_cast<int>(std::floor(x0 - left)), sy = static_cast<int>(std::floor(y0 - top));
            const int sw = static_cast<int>(std::ceil(x1 - left)) - sx, sh = static_cast<int>(std::ceil(y1 - top)) - sy;
            into.DrawImage(*source, {sx, sy, sw, sh}, x + left + sx, y + top + sy, sw, sh);
        }
    };

    if (!slot)
    {
        // Too large to keep: drawn directly, cut by the clip and the surface.
        paint(*canvas, target.x, target.y);
        return;
    }
    // Empty for a new key and also for a picture dropped above because its bitmap had changed.
    if (slot->IsNull())
    {
        std::unique_ptr<Platform::PixelSurface> picture;
        if (effective == static_cast<std::int32_t>(ResizeType::Stretch) && pixels.width == w && pixels.height == h)
        {
            // At its own size the picture is its premultiplied pixels (the bitmap's own, when
            // opaque: the entry holds the bitmap): drawing them onto a second, transparent
            // surface would only copy them again.
            picture = Platform::PixelSurface::OverStraight(pixels.first, w, h, pixels.stride);
        }
        else
        {
            // Painted at (0, 0) on a canvas of its own, so the frame's origin and clip do not get
            // into the picture and it can be reused anywhere.
            picture = Platform::PixelSurface::Create(w, h);
            Platform::Canvas builder(*picture);
            paint(builder, 0, 0);
        }
        *slot = ConstRCPtr<LCachedBitmap>(new LCachedBitmap(std::move(picture), bitmap));
        // Counts pictures made; draws served by the cache and direct paints do not add to it.
        ++m_bitmapBuilds;
    }
    canvas->DrawImageAt((*slot)->GetPixels(), {0, 0, w, h}, target.x, target.y);
}

VXRESULT LGDIRenderer::DrawSurface(const ConstRCPtr<LRenderContextInfo>& source, const Point& position,
                                   const Rect& sourceRect)
{
    const auto* context = dynamic_cast<const LGDIRenderContextInfo*>(source.Get());
    // A window's context is refused as a source, as is a context of another renderer type.
    if (!context || !context->IsOffscreen())
        return E_INVALIDARG;
    Platform::Canvas* canvas = CurrentCanvas();
    if (!canvas)
        return E_FAIL;
    context->GetFrontSurface()->DrawTo(*canvas, position, sourceRect);
    return S_OK;
}

// Moves an offscreen picture within its view: the surfaces swap, the new front is cleared and the
// old picture is copied onto it at the position. A position of (0, -20) shifts the picture up by
// 20 pixels and leaves the lowest 20 rows clear.
VXRESULT LGDIRenderer::PresentSurface(const ConstRCPtr<LRenderContextInfo>& context, const Point& position)
{
    auto* gdiContext = dynamic_cast<LGDIRenderContextInfo*>(context.Get());
    if (!gdiContext || !gdiContext->IsOffscreen())
        return E_INVALIDARG;
    gdiContext->SwapSurfaces();
    const auto& front = gdiContext->GetFrontSurface();
    // After the swap the back surface holds the picture drawn so far, so it must be fetched after
    // the swap and not before.
    const auto& previous = gdiContext->GetBackSurface();
    Platform::Canvas& canvas = front->GetCanvas();
    canvas.Clear();
    // The whole previous picture, unclipped and untranslated.
    canvas.ResetClip();
    // Kept across the copy: the position counts from the surface's corner, so the translation is
    // taken off first and put back afterwards.
    const double ox = canvas.GetOriginX(), oy = canvas.GetOriginY();
    canvas.ResetTransform();
    const Point size = previous->GetSize();
    previous->DrawTo(canvas, position, Rect(0, 0, size.x, size.y));
    canvas.Translate(ox, oy);
    return S_OK;
}

int LGDIRenderer::GetCachedBitmapCount() const
{
    int count = 0;
    // Walks the cache's whole capacity and adds 1 for each entry in use.
    for (int i = 0; i < m_bitmapCache.GetCapacity(); ++i)
        count += !m_bitmapCache.GetEntry(i).IsEmpty();
    return count;
}

int LGDIRenderer::GetCachedPathCount() const
{
    int count = 0;
    for (int i = 0; i < m_pathCache.GetCapacity(); ++i)
        count += !m_pathCache.GetEntry(i).IsEmpty();
    return count;
}

} // namespace VX
