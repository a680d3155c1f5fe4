#include "platform/linux/CairoDetail.h"
#include "platform/Memory.h"
#include "platform/WholeNumbers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace VX::Platform
{

namespace
{

// Cairo keeps coordinates as 24.8 fixed point; everything is clamped well inside that.
constexpr double kCoordinateLimit = 4194304.0;
constexpr int kSurfaceLimit = 32767;

double Clamp(double value, double low, double high)
{
    if (!(value >= low)) // also NaN
        return low;
    return value > high ? high : value;
}

double ClampCoordinate(double value) { return Clamp(value, -kCoordinateLimit, kCoordinateLimit); }

void SetColour(cairo_t* cr, std::uint32_t argb)
{
    cairo_set_source_rgba(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                          (argb >> 24) / 255.0);
}

// The colour as the library keeps it for a fill: premultiplied, 16 bits a channel, rounded the
// same way, so that a fill drawn straight into the pixels gives the library's own.
pixman_color_t FillColour(std::uint32_t argb)
{
    const double alpha = (argb >> 24) / 255.0;
    const auto channel = [](double value) { return static_cast<std::uint16_t>(value * 65535.0 + 0.5); };
    return {channel(((argb >> 16) & 0xFF) / 255.0 * alpha), channel(((argb >> 8) & 0xFF) / 255.0 * alpha),
            channel((argb & 0xFF) / 255.0 * alpha), channel(alpha)};
}

struct Box
{
    double x0, y0, x1, y1;
    bool IsEmpty() const { return !(x1 > x0 && y1 > y0); }
};

// Orders the corners and cuts the box to limit (which must be ordered).
Box Intersect(double x, double y, double width, double height, const Box& limit)
{
    double x0 = x, x1 = x + width, y0 = y, y1 = y + height;
    if (x1 < x0)
        std::swap(x0, x1);
    if (y1 < y0)
        std::swap(y0, y1);
    return {std::max(x0, limit.x0), std::max(y0, limit.y0), std::min(x1, limit.x1), std::min(y1, limit.y1)};
}

// Cohen-Sutherland: each outside end moves onto the box edge it crosses, computed from that
// edge, so far-away ends keep the precision of the part that shows. False when nothing of the
// segment lies in the box.
bool ClipSegment(double& x0, double& y0, double& x1, double& y1, const Box& box)
{
    if (!(std::isfinite(x0) && std::isfinite(y0) && std::isfinite(x1) && std::isfinite(y1)))
        return false;
    auto code = [&box](double x, double y) {
        return (x < box.x0 ? 1 : 0) | (x > box.x1 ? 2 : 0) | (y < box.y0 ? 4 : 0) | (y > box.y1 ? 8 : 0);
    };
    int c0 = code(x0, y0), c1 = code(x1, y1);
    for (int step = 0; step < 8; ++step)
    {
        if ((c0 | c1) == 0)
            return true;
        if (c0 & c1)
            return false;
        const int c = c0 ? c0 : c1;
        double x, y;
        if (c & 1)
            x = box.x0, y = y0 + (y1 - y0) * ((box.x0 - x0) / (x1 - x0));
        else if (c & 2)
            x = box.x1, y = y0 + (y1 - y0) * ((box.x1 - x0) / (x1 - x0));
        else if (c & 4)
            y = box.y0, x = x0 + (x1 - x0) * ((box.y0 - y0) / (y1 - y0));
        else
            y = box.y1, x = x0 + (x1 - x0) * ((box.y1 - y0) / (y1 - y0));
        if (!std::isfinite(x) || !std::isfinite(y))
            return false;
        if (c == c0)
            x0 = x, y0 = y, c0 = code(x0, y0);
        else
            x1 = x, y1 = y, c1 = code(x1, y1);
    }
    return (c0 | c1) == 0;
}

// Frames and large pictures are filled whole right after they are made: their pages are put in
// place in one request instead of one fault each.
constexpr std::size_t kResidentSurfaceBytes = 256 * 1024;

struct ResidentPixels
{
    void* block;
    std::size_t bytes;
};

void FreeResidentPixels(void* data)
{
    auto* pixels = static_cast<ResidentPixels*>(data);
    FreeResident(pixels->block, pixels->bytes);
    delete pixels;
}

cairo_surface_t* NewImage(int width, int height)
{
    width = std::clamp(width, 1, kSurfaceLimit);
    height = std::clamp(height, 1, kSurfaceLimit);
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
    const std::size_t bytes = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
    if (bytes >= kResidentSurfaceBytes)
    {
        if (void* block = AllocateResident(bytes))
        {
            static cairo_user_data_key_t key;
            auto* pixels = new ResidentPixels{block, bytes};
            cairo_surface_t* surface = cairo_image_surface_create_for_data(static_cast<unsigned char*>(block),
                                                                           CAIRO_FORMAT_ARGB32, width, height, stride);
            if (cairo_surface_set_user_data(surface, &key, pixels, FreeResidentPixels) == CAIRO_STATUS_SUCCESS)
                return surface;
            cairo_surface_destroy(surface);
            FreeResidentPixels(pixels);
        }
    }
    return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
}

} // namespace

// PixelSurface --------------------------------------------------------------------------------

PixelSurface::PixelSurface(std::unique_ptr<Impl> impl) : m_impl(std::move(impl))
{
    cairo_surface_t* surface = m_impl->surface;
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS || m_impl->width < 1 || m_impl->height < 1)
        return;
    const pixman_format_code_t format =
        cairo_image_surface_get_format(surface) == CAIRO_FORMAT_RGB24 ? PIXMAN_x8r8g8b8 : PIXMAN_a8r8g8b8;
    m_impl->pixels = pixman_image_create_bits(format, m_impl->width, m_impl->height,
                                              reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(surface)),
                                              cairo_image_surface_get_stride(surface));
}

PixelSurface::~PixelSurface()
{
    if (m_impl->pixels)
        pixman_image_unref(m_impl->pixels);
    cairo_surface_destroy(m_impl->surface);
}

std::unique_ptr<PixelSurface> PixelSurface::Create(int width, int height)
{
    auto impl = std::make_unique<Impl>();
    impl->surface = NewImage(width, height);
    impl->width = cairo_image_surface_get_width(impl->surface);
    impl->height = cairo_image_surface_get_height(impl->surface);
    // A surface that could not be made (out of memory) answers size 0 and draws nothing.
    if (cairo_surface_status(impl->surface) != CAIRO_STATUS_SUCCESS)
        impl->width = impl->height = 0;
    return std::unique_ptr<PixelSurface>(new PixelSurface(std::move(impl)));
}

std::unique_ptr<PixelSurface> PixelSurface::FromStraight(const std::uint32_t* pixels, int width, int height, int stride)
{
    auto result = Create(width, height);
    Impl& impl = *result->m_impl;
    if (!pixels || impl.width == 0 || width < 1 || height < 1)
        return result;
    const int rows = std::min(height, impl.height), columns = std::min(width, impl.width);
    unsigned char* data = cairo_image_surface_get_data(impl.surface);
    const int targetStride = cairo_image_surface_get_stride(impl.surface);
    for (int y = 0; y < rows; ++y)
    {
        const auto* in = reinterpret_cast<const std::uint32_t*>(reinterpret_cast<const std::uint8_t*>(pixels) +
                                                                  static_cast<std::ptrdiff_t>(y) * stride);
        auto* out = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * targetStride);
        for (int x = 0; x < columns; ++x)
        {
            const std::uint32_t p = in[x];
            const std::uint32_t a = p >> 24;
            out[x] = a == 255 ? p : a == 0 ? 0 : PremultiplyPixel(p);
        }
    }
    cairo_surface_mark_dirty(impl.surface);
    return result;
}

std::unique_ptr<PixelSurface> PixelSurface::OverStraight(const std::uint32_t* pixels, int width, int height, int stride)
{
    const bool usable = pixels && width >= 1 && height >= 1 && width <= kSurfaceLimit && height <= kSurfaceLimit &&
                        stride % 4 == 0 && stride / 4 >= width;
    bool opaque = usable;
    for (int y = 0; opaque && y < height; ++y)
    {
        const std::uint32_t* row = pixels + static_cast<std::ptrdiff_t>(y) * (stride / 4);
        std::uint32_t all = 0xFF000000u;
        for (int x = 0; x < width; ++x)
            all &= row[x];
        opaque = all == 0xFF000000u;
    }
    if (!opaque)
        return FromStraight(pixels, width, height, stride);
    auto impl = std::make_unique<Impl>();
    // Only read from: the cast drops nothing that is written through. Taken as pixels without
    // alpha (the words are the same), so that Cairo knows them opaque and copies them where
    // they cover what is under them instead of blending each.
    impl->surface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(pixels)), CAIRO_FORMAT_RGB24, width, height, stride);
    if (cairo_surface_status(impl->surface) != CAIRO_STATUS_SUCCESS)
    {
        cairo_surface_destroy(impl->surface);
        return FromStraight(pixels, width, height, stride);
    }
    impl->width = width;
    impl->height = height;
    return std::unique_ptr<PixelSurface>(new PixelSurface(std::move(impl)));
}

std::unique_ptr<PixelSurface> PixelSurface::ReadPng(const std::string& path)
{
    cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(png) != CAIRO_STATUS_SUCCESS)
    {
        cairo_surface_destroy(png);
        return nullptr;
    }
    auto result = Create(cairo_image_surface_get_width(png), cairo_image_surface_get_height(png));
    cairo_t* cr = cairo_create(result->m_impl->surface);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, png, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(png);
    return result;
}

int PixelSurface::GetWidth() const { return m_impl->width; }
int PixelSurface::GetHeight() const { return m_impl->height; }
int PixelSurface::GetStride() const { return cairo_image_surface_get_stride(m_impl->surface); }

PixelView PixelSurface::View() const
{
    cairo_surface_flush(m_impl->surface);
    return {cairo_image_surface_get_data(m_impl->surface), m_impl->width, m_impl->height, GetStride()};
}

std::uint32_t PixelSurface::GetPixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_impl->width || y >= m_impl->height)
        return 0;
    return View().At(x, y);
}

std::uint32_t PixelSurface::GetStraightPixel(int x, int y) const
{
    const std::uint32_t p = GetPixel(x, y);
    const std::uint32_t a = p >> 24;
    if (a == 0 || a == 255)
        return p;
    auto div = [a](std::uint32_t c) { return std::min<std::uint32_t>(255, (c * 255 + a / 2) / a); };
    return a << 24 | div((p >> 16) & 0xFF) << 16 | div((p >> 8) & 0xFF) << 8 | div(p & 0xFF);
}

bool PixelSurface::WritePng(const std::string& path) const
{
    return cairo_surface_write_to_png(m_impl->surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

void PixelSurface::CopyRectsFrom(const PixelView& from, const std::vector<PixelRect>& rects)
{
    Impl& to = *m_impl;
    if (!from.data)
        return;
    cairo_surface_flush(to.surface);
    unsigned char* toData = cairo_image_surface_get_data(to.surface);
    const int toStride = cairo_image_surface_get_stride(to.surface);
    const Box limit{0, 0, static_cast<double>(std::min(from.width, to.width)),
                    static_cast<double>(std::min(from.height, to.height))};
    for (const PixelRect& rect : rects)
    {
        const Box box = Intersect(rect.x, rect.y, rect.width, rect.height, limit);
        if (box.IsEmpty())
            continue;
        const int x0 = static_cast<int>(box.x0), y0 = static_cast<int>(box.y0);
        const int width = static_cast<int>(box.x1) - x0, height = static_cast<int>(box.y1) - y0;
        for (int y = y0; y < y0 + height; ++y)
            std::memcpy(toData + static_cast<std::ptrdiff_t>(y) * toStride + x0 * 4,
                        from.data + static_cast<std::ptrdiff_t>(y) * from.stride + x0 * 4,
                        static_cast<std::size_t>(width) * 4);
        cairo_surface_mark_dirty_rectangle(to.surface, x0, y0, width, height);
    }
}

// CanvasPath ----------------------------------------------------------------------------------

CanvasPath::CanvasPath() : m_impl(std::make_unique<Impl>()) {}
CanvasPath::~CanvasPath() = default;

void CanvasPath::AddSegments(const Point* points, std::size_t count)
{
    for (std::size_t i = 0; i + 1 < count; i += 2)
        m_impl->figures.push_back({{points[i], points[i + 1]}, false});
}

void CanvasPath::AddLines(const Point* points, std::size_t count)
{
    if (count > 0)
        m_impl->figures.push_back({{points, points + count}, false});
}

void CanvasPath::AddPolygon(const Point* points, std::size_t count)
{
    if (count > 0)
        m_impl->figures.push_back({{points, points + count}, true});
}

// Canvas --------------------------------------------------------------------------------------

struct Canvas::Impl
{
    PixelSurface& surface;
    cairo_t* cr = nullptr;
    double originX = 0;
    double originY = 0;
    // The clip asked for and the one Cairo holds: a frame sets and restores the clip far more
    // often than it draws, so Cairo gets it only before something is drawn, and only when it
    // differs from what it has.
    Box wantedClip{};
    bool wantsClip = false;
    // Whether the wanted clip lies on whole pixels, asked of every fill and picture: found at the
    // first of them after the clip is set (-1 until then). Most clips set draw nothing.
    std::int8_t wantedClipWhole = -1;
    Box heldClip{};
    bool holdsClip = false;

    // The context, with the wanted clip in force.
    cairo_t* Target()
    {
        if (wantsClip != holdsClip || (wantsClip && !SameBox(wantedClip, heldClip)))
        {
            cairo_reset_clip(cr);
            if (wantsClip)
            {
                cairo_new_path(cr);
                cairo_rectangle(cr, wantedClip.x0, wantedClip.y0, wantedClip.x1 - wantedClip.x0,
                                wantedClip.y1 - wantedClip.y0);
                cairo_clip(cr);
            }
            heldClip = wantedClip;
            holdsClip = wantsClip;
        }
        return cr;
    }

    // The context for filling box, which may be cut first. A box on whole pixels cut to a
    // clip on whole pixels keeps exactly the pixels Cairo's clip would keep, so it is drawn
    // under no clip, or under the one Cairo holds when that does not cut it. Null when nothing
    // is left to draw.
    cairo_t* TargetFor(Box& box)
    {
        if (!CutToWholeClip(box))
            return Target();
        if (box.IsEmpty())
            return nullptr;
        if (holdsClip && !(heldClip.x0 <= box.x0 && heldClip.y0 <= box.y0 && box.x1 <= heldClip.x1 &&
                           box.y1 <= heldClip.y1))
        {
            cairo_reset_clip(cr);
            holdsClip = false;
        }
        return cr;
    }

    // Draws into box straight, without the library's general path (a pattern, a path and a
    // clip made and freed for each call), when box and the clip both lie on whole pixels:
    // draw(pixels, x, y, width, height) with box cut to the clip and the surface. False when
    // the library must draw it. A box known to lie on whole pixels is not tested again.
    template <class Draw>
    bool DrawStraight(const Box& box, Draw draw, bool boxOnWholePixels = false)
    {
        const PixelSurface::Impl& target = surface.GetImpl();
        Box cut = box;
        if (!target.pixels || !CutToWholeClip(cut, boxOnWholePixels))
            return false;
        // A box the clip misses comes out of the cut turned over; ordered again, it would be the
        // gap between the two.
        if (cut.IsEmpty())
            return true;
        cut = Intersect(cut.x0, cut.y0, cut.x1 - cut.x0, cut.y1 - cut.y0, Limit(0));
        if (cut.IsEmpty())
            return true;
        const int x = static_cast<int>(cut.x0), y = static_cast<int>(cut.y0);
        const int width = static_cast<int>(cut.x1) - x, height = static_cast<int>(cut.y1) - y;
        cairo_surface_flush(target.surface);
        draw(target.pixels, x, y, width, height);
        cairo_surface_mark_dirty_rectangle(target.surface, x, y, width, height);
        return true;
    }

    bool FillStraight(const Box& box, pixman_op_t op, std::uint32_t argb)
    {
        return DrawStraight(box, [op, argb](pixman_image_t* pixels, int x, int y, int width, int height) {
            const pixman_color_t colour = FillColour(argb);
            const pixman_box32_t cut{x, y, x + width, y + height};
            pixman_image_fill_boxes(op, pixels, &colour, 1, &cut);
        });
    }

    // Whether box and the clip both lie on whole pixels; if so, box is cut to the clip.
    bool CutToWholeClip(Box& box, bool boxOnWholePixels = false)
    {
        if (!boxOnWholePixels && !OnWholePixels(box))
            return false;
        if (wantsClip && wantedClipWhole < 0)
            wantedClipWhole = OnWholePixels(wantedClip) ? 1 : 0;
        if (wantsClip && wantedClipWhole == 0)
            return false;
        if (wantsClip)
            box = {std::max(box.x0, wantedClip.x0), std::max(box.y0, wantedClip.y0), std::min(box.x1, wantedClip.x1),
                   std::min(box.y1, wantedClip.y1)};
        return true;
    }

    static bool OnWholePixels(const Box& b)
    {
        return IsWhole(b.x0) && IsWhole(b.y0) && IsWhole(b.x1) && IsWhole(b.y1);
    }

    static bool SameBox(const Box& a, const Box& b)
    {
        return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
    }

    // The surface with a margin wide enough that a clamped edge is never seen.
    Box Limit(double margin) const
    {
        const PixelSurface::Impl& s = surface.GetImpl();
        return {-margin, -margin, s.width + margin, s.height + margin};
    }

    // Draws the path in device coordinates: (point * scale + origin).
    void AppendPath(const CanvasPath& path, double scaleX, double scaleY)
    {
        cairo_new_path(cr);
        for (const CanvasPath::Impl::Figure& figure : path.GetImpl().figures)
        {
            bool first = true;
            for (const CanvasPath::Point& p : figure.points)
            {
                const double x = ClampCoordinate(p.x * scaleX + originX);
                const double y = ClampCoordinate(p.y * scaleY + originY);
                if (first)
                    cairo_move_to(cr, x, y);
                else
                    cairo_line_to(cr, x, y);
                first = false;
            }
            if (figure.closed)
                cairo_close_path(cr);
        }
    }

    void Stroke(std::uint32_t argb, double penWidth)
    {
        SetColour(cr, argb);
        cairo_set_line_width(cr, Clamp(penWidth, 0, 4096));
        cairo_stroke(cr);
    }
};

Canvas::Canvas(PixelSurface& surface) : m_impl(new Impl{surface})
{
    m_impl->cr = cairo_create(surface.GetImpl().surface);
    cairo_set_antialias(m_impl->cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_line_join(m_impl->cr, CAIRO_LINE_JOIN_MITER);
    cairo_set_line_cap(m_impl->cr, CAIRO_LINE_CAP_BUTT);
}

Canvas::~Canvas() { cairo_destroy(m_impl->cr); }

PixelSurface& Canvas::GetSurface() const { return m_impl->surface; }

void Canvas::ResetTransform() { m_impl->originX = m_impl->originY = 0; }

void Canvas::Translate(double dx, double dy)
{
    m_impl->originX = Clamp(m_impl->originX + dx, -kWholeRange, kWholeRange);
    m_impl->originY = Clamp(m_impl->originY + dy, -kWholeRange, kWholeRange);
}

double Canvas::GetOriginX() const { return m_impl->originX; }
double Canvas::GetOriginY() const { return m_impl->originY; }

void Canvas::SetClip(double x, double y, double width, double height)
{
    // Written in place: a copy of a whole box made here was read back before its halves were
    // stored, which stalls every clip of a paint.
    Box& clip = m_impl->wantedClip;
    clip = Intersect(x + m_impl->originX, y + m_impl->originY, width, height, m_impl->Limit(1));
    if (clip.IsEmpty())
        clip = Box{0, 0, 0, 0};
    m_impl->wantsClip = true;
    m_impl->wantedClipWhole = -1;
}

void Canvas::ResetClip() { m_impl->wantsClip = false; }

void Canvas::Clear()
{
    cairo_t* cr = m_impl->cr;
    cairo_save(cr);
    cairo_reset_clip(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_restore(cr);
}

void Canvas::FillRect(double x, double y, double width, double height, std::uint32_t argb)
{
    Box box = Intersect(x + m_impl->originX, y + m_impl->originY, width, height, m_impl->Limit(1));
    if (box.IsEmpty() || (argb >> 24) == 0 || m_impl->FillStraight(box, PIXMAN_OP_OVER, argb))
        return;
    cairo_t* cr = m_impl->TargetFor(box);
    if (!cr)
        return;
    cairo_new_path(cr);
    cairo_rectangle(cr, box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0);
    SetColour(cr, argb);
    cairo_fill(cr);
}

void Canvas::ReplaceRect(double x, double y, double width, double height, std::uint32_t argb)
{
    Box box = Intersect(x + m_impl->originX, y + m_impl->originY, width, height, m_impl->Limit(1));
    if (box.IsEmpty() || m_impl->FillStraight(box, PIXMAN_OP_SRC, argb))
        return;
    cairo_t* cr = m_impl->TargetFor(box);
    if (!cr)
        return;
    cairo_new_path(cr);
    cairo_rectangle(cr, box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0);
    SetColour(cr, argb);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_fill(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
}

void Canvas::StrokeRect(double x, double y, double width, double height, std::uint32_t argb, double penWidth)
{
    if ((argb >> 24) == 0)
        return;
    // The pen is centred on the pixels the edges name, and no edge moved by the clamp can show.
    const double margin = Clamp(penWidth, 0, 4096) + 2;
    const Box box = Intersect(x + m_impl->originX + 0.5, y + m_impl->originY + 0.5, width, height, m_impl->Limit(margin));
    if (!(box.x1 >= box.x0 && box.y1 >= box.y0))
        return;
    cairo_t* cr = m_impl->Target();
    cairo_new_path(cr);
    cairo_rectangle(cr, box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0);
    m_impl->Stroke(argb, penWidth);
}

void Canvas::StrokeLine(double x0, double y0, double x1, double y1, std::uint32_t argb, double penWidth)
{
    if ((argb >> 24) == 0)
        return;
    const double margin = Clamp(penWidth, 0, 4096) + 2;
    x0 += m_impl->originX + 0.5;
    y0 += m_impl->originY + 0.5;
    x1 += m_impl->originX + 0.5;
    y1 += m_impl->originY + 0.5;
    if (!ClipSegment(x0, y0, x1, y1, m_impl->Limit(margin)))
        return;
    cairo_t* cr = m_impl->Target();
    cairo_new_path(cr);
    cairo_move_to(cr, x0, y0);
    cairo_line_to(cr, x1, y1);
    m_impl->Stroke(argb, penWidth);
}

void Canvas::StrokePath(const CanvasPath& path, std::uint32_t argb, double penWidth, double scaleX, double scaleY)
{
    if ((argb >> 24) == 0)
        return;
    m_impl->Target();
    m_impl->originX += 0.5;
    m_impl->originY += 0.5;
    m_impl->AppendPath(path, scaleX, scaleY);
    m_impl->originX -= 0.5;
    m_impl->originY -= 0.5;
    m_impl->Stroke(argb, penWidth);
}

void Canvas::FillPath(const CanvasPath& path, std::uint32_t argb, double scaleX, double scaleY)
{
    if ((argb >> 24) == 0)
        return;
    cairo_t* cr = m_impl->Target();
    m_impl->AppendPath(path, scaleX, scaleY);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    SetColour(cr, argb);
    cairo_fill(cr);
}

void Canvas::DrawImage(const PixelSurface& image, const PixelRect& source, double x, double y, double width,
                       double height)
{
    const PixelSurface::Impl& src = image.GetImpl();
    const Box sourceBox = Intersect(source.x, source.y, source.width, source.height,
                                    {0, 0, static_cast<double>(src.width), static_cast<double>(src.height)});
    if (sourceBox.IsEmpty() || source.width <= 0 || source.height <= 0 || !(width > 0) || !(height > 0))
        return;
    const double dx = x + m_impl->originX, dy = y + m_impl->originY;
    const Box visible = Intersect(dx, dy, width, height, m_impl->Limit(1));
    if (visible.IsEmpty())
        return;
    // Only the visible part goes to the library, so the mapping keeps small numbers.
    const double scaleX = source.width / width, scaleY = source.height / height;
    const double sx = source.x + (visible.x0 - dx) * scaleX, sy = source.y + (visible.y0 - dy) * scaleY;
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(src.surface);
    cairo_matrix_t matrix;
    cairo_matrix_init_translate(&matrix, sx, sy);
    cairo_matrix_scale(&matrix, scaleX, scaleY);
    cairo_matrix_translate(&matrix, -visible.x0, -visible.y0);
    cairo_pattern_set_matrix(pattern, &matrix);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    // A source rectangle partly outside the image shows only what lies inside.
    Box shown{std::max(visible.x0, dx + (sourceBox.x0 - source.x) / scaleX),
              std::max(visible.y0, dy + (sourceBox.y0 - source.y) / scaleY),
              std::min(visible.x1, dx + (sourceBox.x1 - source.x) / scaleX),
              std::min(visible.y1, dy + (sourceBox.y1 - source.y) / scaleY)};
    if (cairo_t* cr = shown.IsEmpty() ? nullptr : m_impl->TargetFor(shown))
    {
        cairo_new_path(cr);
        cairo_rectangle(cr, shown.x0, shown.y0, shown.x1 - shown.x0, shown.y1 - shown.y0);
        cairo_set_source(cr, pattern);
        cairo_fill(cr);
    }
    cairo_pattern_destroy(pattern);
}

void Canvas::DrawImageAt(const PixelSurface& image, const PixelRect& source, double x, double y)
{
    const PixelSurface::Impl& src = image.GetImpl();
    const double dx = x + m_impl->originX, dy = y + m_impl->originY;
    // A source inside the image put on whole pixels maps one pixel to one: the library's own
    // placement of a surface gives the same pixels as the general mapping, on a shorter path.
    const bool whole =
        std::fabs(dx) < kCoordinateLimit && std::fabs(dy) < kCoordinateLimit && IsWhole(dx) && IsWhole(dy);
    if (!whole || source.x < 0 || source.y < 0 || source.width <= 0 || source.height <= 0 ||
        source.width > src.width - source.x || source.height > src.height - source.y)
    {
        DrawImage(image, source, x, y, source.width, source.height);
        return;
    }
    // Pixel for pixel, blended as the library blends it; the box is on whole pixels (whole dx
    // and dy, whole sizes), and the straight path cuts it to the surface itself.
    const int fromX = source.x - static_cast<int>(dx), fromY = source.y - static_cast<int>(dy);
    if (src.pixels && m_impl->DrawStraight(
                          {dx, dy, dx + source.width, dy + source.height},
                          [&](pixman_image_t* pixels, int x0, int y0, int width, int height) {
                              pixman_image_composite32(PIXMAN_OP_OVER, src.pixels, nullptr, pixels, x0 + fromX,
                                                       y0 + fromY, 0, 0, x0, y0, width, height);
                          },
                          true))
        return;
    Box shown = Intersect(dx, dy, source.width, source.height, m_impl->Limit(1));
    if (shown.IsEmpty())
        return;
    cairo_t* cr = m_impl->TargetFor(shown);
    if (!cr)
        return;
    cairo_set_source_surface(cr, src.surface, dx - source.x, dy - source.y);
    cairo_new_path(cr);
    cairo_rectangle(cr, shown.x0, shown.y0, shown.x1 - shown.x0, shown.y1 - shown.y0);
    cairo_fill(cr);
}

void Canvas::FillTiled(const PixelSurface& image, const PixelRect& source, double x, double y, double width,
                       double height)
{
    const PixelSurface::Impl& src = image.GetImpl();
    const Box sourceBox = Intersect(source.x, source.y, source.width, source.height,
                                    {0, 0, static_cast<double>(src.width), static_cast<double>(src.height)});
    if (sourceBox.IsEmpty())
        return;
    const double dx = x + m_impl->originX, dy = y + m_impl->originY;
    const Box visible = Intersect(dx, dy, width, height, m_impl->Limit(1));
    if (visible.IsEmpty())
        return;
    const int tileX = static_cast<int>(sourceBox.x0), tileY = static_cast<int>(sourceBox.y0);
    const int tileWidth = static_cast<int>(sourceBox.x1) - tileX, tileHeight = static_cast<int>(sourceBox.y1) - tileY;
    // A tile of its own, so the repeat wraps at the rectangle's edges and not the image's.
    cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, tileWidth, tileHeight);
    {
        cairo_t* tcr = cairo_create(tile);
        cairo_set_operator(tcr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(tcr, src.surface, -tileX, -tileY);
        cairo_paint(tcr);
        cairo_destroy(tcr);
    }
    // The phase of the repeat at the visible corner, kept small.
    const double phaseX = std::fmod(visible.x0 - dx, tileWidth), phaseY = std::fmod(visible.y0 - dy, tileHeight);
    Box cut = visible;
    cairo_t* cr = m_impl->TargetFor(cut);
    if (!cr)
    {
        cairo_surface_destroy(tile);
        return;
    }
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(tile);
    cairo_matrix_t matrix;
    cairo_matrix_init_translate(&matrix, phaseX - visible.x0, phaseY - visible.y0);
    cairo_pattern_set_matrix(pattern, &matrix);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
    cairo_new_path(cr);
    cairo_rectangle(cr, cut.x0, cut.y0, cut.x1 - cut.x0, cut.y1 - cut.y0);
    cairo_set_source(cr, pattern);
    cairo_fill(cr);
    cairo_pattern_destroy(pattern);
    cairo_surface_destroy(tile);
}

void Canvas::DrawText(const TextFont& font, const std::string& utf8, double x, double baselineY, std::uint32_t argb)
{
    const TextFont::Impl& f = font.GetImpl();
    if ((argb >> 24) == 0 || !f.scaled)
        return;
    x += m_impl->originX;
    baselineY += m_impl->originY;
    if (!(std::fabs(x) < kCoordinateLimit / 2) || !(std::fabs(baselineY) < kCoordinateLimit / 2))
        return;
    // Plain ASCII is valid as it stands; anything else is repaired into a copy.
    const bool ascii = std::all_of(utf8.begin(), utf8.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte != 0 && byte < 0x80;
    });
    const std::string repaired = ascii ? std::string() : detail::ValidUtf8(utf8);
    const std::string& text = ascii ? utf8 : repaired;
    cairo_t* cr = m_impl->Target();
    // No save and restore around the text: a restore drops the font, and the next text would
    // look it up again in the library's shared map. Only the smoothing is put back.
    cairo_set_scaled_font(cr, f.scaled);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_GRAY);
    SetColour(cr, argb);
    cairo_new_path(cr);
    cairo_move_to(cr, x, baselineY);
    cairo_show_text(cr, text.c_str());
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    if (f.style & (kTextUnderline | kTextStrikeOut))
    {
        const double advance = font.MeasureAdvance(text);
        const double unit = f.pixelSize / f.metrics.emHeight;
        auto bar = [&](int position, int thickness) {
            const double height = std::max(1.0, std::round(thickness * unit));
            const double top = std::round(baselineY - position * unit - height / 2);
            cairo_new_path(cr);
            cairo_rectangle(cr, std::round(x), top, std::round(advance), height);
            cairo_fill(cr);
        };
        if (f.style & kTextUnderline)
            bar(f.metrics.underlinePosition, f.metrics.underlineThickness);
        if (f.style & kTextStrikeOut)
            bar(f.metrics.strikeoutPosition, f.metrics.strikeoutThickness);
    }
}

} // namespace VX::Platform
