#pragma once
// 2D drawing into in-memory pixel surfaces: the drawing service of the "GDI+" renderer and of
// whatever the window layer paints itself. UI thread; a surface and its canvas are used by one
// thread at a time.
//
// Pixels are premultiplied ARGB, 32 bits in native byte order, rows `stride` bytes apart.
// Colours handed to the canvas are straight 0xAARRGGBB words. Shapes are aliased; text is
// grey-scale anti-aliased. Every coordinate is clamped before it reaches the library, so huge
// or negative values draw nothing wrong.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace VX::Platform
{

class TextFont;

// A straight 0xAARRGGBB pixel premultiplied by its alpha, each channel rounded to nearest.
constexpr std::uint32_t PremultiplyPixel(std::uint32_t argb)
{
    const std::uint32_t a = argb >> 24;
    auto channel = [a](std::uint32_t c) { return (c * a + 127) / 255; };
    return (a << 24) | (channel((argb >> 16) & 0xFF) << 16) | (channel((argb >> 8) & 0xFF) << 8) | channel(argb & 0xFF);
}

struct PixelRect
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool IsEmpty() const { return width <= 0 || height <= 0; }
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// A read-only look at premultiplied pixels owned by someone else.
struct PixelView
{
    const std::uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0; // bytes from one row to the next

    std::uint32_t At(int x, int y) const
    {
        return reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride)[x];
    }
};

class PixelSurface
{
public:
    // Fully transparent; sizes below 1 become 1.
    static std::unique_ptr<PixelSurface> Create(int width, int height);
    // Premultiplies straight 0xAARRGGBB pixels (rows stride bytes apart) into a new surface.
    static std::unique_ptr<PixelSurface> FromStraight(const std::uint32_t* pixels, int width, int height, int stride);
    // A source for drawing the same pixels: the pixels themselves when every one is opaque (they
    // are premultiplied already, and are then neither copied nor touched anew), else a
    // premultiplied copy. The pixels must outlive the surface, and it is never drawn on.
    static std::unique_ptr<PixelSurface> OverStraight(const std::uint32_t* pixels, int width, int height, int stride);
    // Null when the file cannot be read as a PNG.
    static std::unique_ptr<PixelSurface> ReadPng(const std::string& path);

    ~PixelSurface();
    PixelSurface(const PixelSurface&) = delete;
    PixelSurface& operator=(const PixelSurface&) = delete;

    int GetWidth() const;
    int GetHeight() const;
    int GetStride() const;
    // Valid until the surface is drawn on again.
    PixelView View() const;
    std::uint32_t GetPixel(int x, int y) const;
    // Straight 0xAARRGGBB of the pixel.
    std::uint32_t GetStraightPixel(int x, int y) const;
    bool WritePng(const std::string& path) const;

    // Copies these rectangles of source to the same places of this surface (clipped to both),
    // replacing what is there.
    void CopyRectsFrom(const PixelView& source, const std::vector<PixelRect>& rects);
    void CopyRectsTo(PixelSurface& target, const std::vector<PixelRect>& rects) const
    {
        target.CopyRectsFrom(View(), rects);
    }

    struct Impl;
    Impl& GetImpl() const { return *m_impl; }

private:
    explicit PixelSurface(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

// A list of figures built once and drawn many times at any offset and scale.
class CanvasPath
{
public:
    struct Point
    {
        float x;
        float y;
    };

    CanvasPath();
    ~CanvasPath();
    CanvasPath(const CanvasPath&) = delete;
    CanvasPath& operator=(const CanvasPath&) = delete;

    // One figure per pair of points (an odd last point is dropped).
    void AddSegments(const Point* points, std::size_t count);
    // One open figure through all points.
    void AddLines(const Point* points, std::size_t count);
    // One closed figure.
    void AddPolygon(const Point* points, std::size_t count);

    struct Impl;
    Impl& GetImpl() const { return *m_impl; }

private:
    std::unique_ptr<Impl> m_impl;
};

class Canvas
{
public:
    explicit Canvas(PixelSurface& surface);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    PixelSurface& GetSurface() const;

    // The world transform is a translation.
    void ResetTransform();
    void Translate(double dx, double dy);
    double GetOriginX() const;
    double GetOriginY() const;

    // The clip is fixed in surface pixels when set: a later translation does not move it.
    // Replaces the previous clip.
    void SetClip(double x, double y, double width, double height);
    void ResetClip();

    void Clear(); // transparent black everywhere, ignoring transform and clip

    void FillRect(double x, double y, double width, double height, std::uint32_t argb);
    // Sets the pixels of the rectangle (transformed and clipped) to the colour.
    void ReplaceRect(double x, double y, double width, double height, std::uint32_t argb);

    // Pens are centred on the pixel the coordinate names and their width is not transformed.
    void StrokeRect(double x, double y, double width, double height, std::uint32_t argb, double penWidth);
    void StrokeLine(double x0, double y0, double x1, double y1, std::uint32_t argb, double penWidth);
    void StrokePath(const CanvasPath& path, std::uint32_t argb, double penWidth, double scaleX = 1, double scaleY = 1);
    // Even-odd fill.
    void FillPath(const CanvasPath& path, std::uint32_t argb, double scaleX = 1, double scaleY = 1);

    // The source rectangle of image scaled onto the destination, nearest neighbour.
    void DrawImage(const PixelSurface& image, const PixelRect& source, double x, double y, double width, double height);
    // Unscaled; the rectangle of image drawn with its top-left at (x, y).
    void DrawImageAt(const PixelSurface& image, const PixelRect& source, double x, double y);
    // The source rectangle repeated from the destination's top-left over the destination.
    void FillTiled(const PixelSurface& image, const PixelRect& source, double x, double y, double width, double height);

    // baselineY is the baseline of the text; x its left edge.
    void DrawText(const TextFont& font, const std::string& utf8, double x, double baselineY, std::uint32_t argb);

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

} // namespace VX::Platform
