#pragma once
// Renderer type 1, the one the program uses: draws each frame into an offscreen pixel surface
// and presents only the dirty rectangles to the window. Bitmaps are pre-scaled once per
// (bitmap, size, resize type) and kept, until their pixels change, in a cache purged by the
// application clock; polylines drawn with "keep" keep their built paths. UI thread only.
//
// The window handle of a context that is not offscreen is a Platform::IWindowSurface* (or
// null: the frame is then drawn and not shown).

#include "framework/containers/PurgableObjectCache.h"
#include "framework/render/Bitmap.h"
#include "framework/render/Renderer.h"
#include "platform/Canvas.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace VX
{

namespace Platform
{
class IWindowSurface;
class TextFont;
} // namespace Platform

// A pixel surface with its canvas.
class LGDIRendererOffscreenSurface : public virtual LRefCountedObject
{
public:
    static ConstRCPtr<LGDIRendererOffscreenSurface> Create(const Point& size, WindowHandle window);

    // A new, transparent surface; sizes below 1 become 1.
    VXRESULT Resize(const Point& size);
    Point GetSize() const;
    // That rectangle of this surface with its top-left at point, drawn over what is there.
    void DrawTo(Platform::Canvas& target, const Point& point, const Rect& source) const;

    Platform::PixelSurface& GetPixels() const { return *m_pixels; }
    Platform::Canvas& GetCanvas() const { return *m_canvas; }

private:
    explicit LGDIRendererOffscreenSurface(WindowHandle window) : m_window(window) {}

    WindowHandle m_window;
    std::unique_ptr<Platform::PixelSurface> m_pixels;
    std::unique_ptr<Platform::Canvas> m_canvas;
};

class LGDIRenderContextInfo : public LRenderContextInfo
{
public:
    // Both surfaces at the view's size.
    LGDIRenderContextInfo(const Rect& view, WindowHandle window, std::int32_t offscreen);

    void GetMaxViewportSize(std::int32_t& width, std::int32_t& height) const override
    {
        width = 4096;
        height = 4096;
    }

    const ConstRCPtr<LGDIRendererOffscreenSurface>& GetFrontSurface() const { return m_front; }
    const ConstRCPtr<LGDIRendererOffscreenSurface>& GetBackSurface() const { return m_back; }
    Platform::Canvas& GetCanvas() const { return m_front->GetCanvas(); }
    void SwapSurfaces() { std::swap(m_front, m_back); }

    // Keeps the surfaces with their pixels unless the size changed or the whole view is dirty.
    void BeginFrame();
    // Presents the dirty rectangles of the front surface to the window (not offscreen).
    void EndFrame();

private:
    ConstRCPtr<LGDIRendererOffscreenSurface> m_front;
    ConstRCPtr<LGDIRendererOffscreenSurface> m_back;
};

class LGDIRenderer : public LRenderer
{
public:
    static ConstRCPtr<LRenderer> CreateRenderer(const Rect& clientRect, WindowHandle window);
    static ConstRCPtr<LMeasurementRenderer> CreateMeasuringRenderer();

    static constexpr int kCacheSize = 256;
    static constexpr std::int32_t kPurgePeriodMs = 300000;

    VXRESULT GetFontMetrics(const ConstRCPtr<LFont>& font, std::int32_t& height, std::int32_t& ascent,
                            std::int32_t& descent) override;
    void MeasureText(RectT<float>& out, const String& text, const ConstRCPtr<LFont>& font) override;

    std::int32_t GetRendererType() override { return RendererTypeGdiPlus; }
    VXRESULT InitRenderContextInfo(const Rect& view, WindowHandle window, std::int32_t offscreen,
                                   ConstRCPtr<LRenderContextInfo>& out) override;
    VXRESULT RenderStart(const ConstRCPtr<LRenderContextInfo>& context) override;
    VXRESULT RenderFinish(const ConstRCPtr<LRenderContextInfo>& context) override;

    void DrawText(const String& text, const ConstRCPtr<LFont>& font, const Point& position,
                  const Color& color) override;
    void DrawRect(const Rect& rect, const Color& color, float penWidth) override;
    void FillRect(const Rect& rect, const Color& color, bool blend) override;
    void FillAndFrameRect(const Rect& rect, const Color& fill, const Color& frame, float penWidth) override;
    void DrawColorRectList(ColorRectListT<float>& list, const PointT<double>& offset, bool cache) override;
    void DrawLine(const PointT<float>& from, const PointT<float>& to, const Color& color, float penWidth) override;
    void DrawLineSegments(PolylineT<float>& polyline, const Color& color, const PointT<float>& offset,
                          const PointT<float>& scale, bool keepCached) override;
    void DrawPolyline(PolylineT<float>& polyline, const Color& color, const PointT<float>& offset,
                      const PointT<float>& scale, bool keepCached) override;
    void DrawPolygon(PolylineT<float>& polyline, const Color& color, const PointT<float>& offset,
                     const PointT<float>& scale, bool keepCached) override;
    void FillPolygon(PolylineT<float>& polyline, const Color& color, const PointT<float>& offset,
                     const PointT<float>& scale, bool keepCached) override;
    void DrawBitmap(const ConstRCPtr<LBitmap>& bitmap, const Rect& target, ResizeType type) override;
    VXRESULT DrawSurface(const ConstRCPtr<LRenderContextInfo>& source, const Point& position,
                         const Rect& sourceRect) override;
    VXRESULT PresentSurface(const ConstRCPtr<LRenderContextInfo>& context, const Point& position) override;

    // The canvas follows the state's clip and origin; the stencil is not applied.
    void SetClipRect(const RectT<double>& clip) override;
    void Translate(const PointT<double>& p) override;

    // What the caches hold, for tests and statistics.
    int GetCachedBitmapCount() const;
    int GetCachedPathCount() const;
    // Builds of cached bitmaps and of paths since construction.
    std::uint64_t GetBitmapBuildCount() const { return m_bitmapBuilds; }
    std::uint64_t GetPathBuildCount() const { return m_pathBuilds; }

    // The pieces of the cache keys; public for the cache's key functions.
    struct BitmapKey
    {
        // Compared, never read: a picture in the cache holds its bitmap, so while the slot has
        // one, no other bitmap can come to this address. Looking up takes no reference.
        const LBitmap* bitmap = nullptr;
        std::int32_t width = 0;
        std::int32_t height = 0;
        std::int32_t type = 0; // the resize type in effect: a tiled and a stretched copy differ

        bool operator==(const BitmapKey& other) const
        {
            return bitmap == other.bitmap && width == other.width && height == other.height &&
                   type == other.type;
        }
    };
    // A bitmap scaled, tiled or centred to its target size, premultiplied.
    class LCachedBitmap : public virtual LRefCountedObject
    {
    public:
        LCachedBitmap(std::unique_ptr<Platform::PixelSurface> pixels, ConstRCPtr<LBitmap> source)
            : m_pixels(std::move(pixels)), m_source(std::move(source)),
              m_pixelChanges(m_source->GetPixelChangeCount())
        {
        }
        const Platform::PixelSurface& GetPixels() const { return *m_pixels; }
        // False once the bitmap's pixels have changed in place since this picture was made.
        bool IsCurrent() const { return m_source->GetPixelChangeCount() == m_pixelChanges; }

    private:
        std::unique_ptr<Platform::PixelSurface> m_pixels;
        ConstRCPtr<LBitmap> m_source;
        std::uint32_t m_pixelChanges;
    };
    // The figures of a polyline; filled even-odd.
    class LGraphicsPath : public virtual LRefCountedObject
    {
    public:
        Platform::CanvasPath& GetPath() { return m_path; }

    private:
        Platform::CanvasPath m_path;
    };

    ~LGDIRenderer() override;

protected:
    // For a renderer that extends this one, such as one that also notes what it draws.
    LGDIRenderer();

private:
    enum class PathKind
    {
        Segments,
        Lines,
        Polygon,
        FilledPolygon,
    };
    void DrawPath(PathKind kind, PolylineT<float>& polyline, const Color& color, const PointT<float>& offset,
                  const PointT<float>& scale, bool keepCached);
    Platform::Canvas* CurrentCanvas() const;
    void PurgeWhenDue();
    // The face to draw a font with; null when it cannot be opened.
    const Platform::TextFont* DrawingFace(const LFont& font);

    static BitmapKey KeyOf(const BitmapKey& key) { return key; }
    // Every part of a skin picture shares its image, and one bitmap is drawn at several sizes:
    // the bucket mixes the whole key, so that those do not all queue in one.
    static unsigned BitmapHashBits(const BitmapKey& key)
    {
        std::uint64_t h = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(key.bitmap)) >> 4;
        h ^= static_cast<std::uint64_t>(static_cast<std::uint32_t>(key.width)) << 21;
        h ^= static_cast<std::uint64_t>(static_cast<std::uint32_t>(key.height)) << 42;
        h ^= static_cast<std::uint64_t>(static_cast<std::uint32_t>(key.type)) << 61;
        return static_cast<unsigned>((h * 0x9E3779B97F4A7C15ull) >> 56);
    }

    ConstRCPtr<LGDIRenderContextInfo> m_current;
    PurgableObjectCache<LCachedBitmap, BitmapKey, BitmapKey, &LGDIRenderer::KeyOf, 8, &LGDIRenderer::BitmapHashBits>
        m_bitmapCache{kCacheSize};
    PurgableObjectCache<LGraphicsPath, PolylineT<float>, std::intptr_t, &PolylineT<float>::GetHandle, 8,
                        &PolylineT<float>::GetHashBits>
        m_pathCache{kCacheSize};
    // Faces drawn with, so that a paint does not look each one up again per text.
    struct DrawingFont
    {
        String face;
        std::int32_t style = 0;
        float size = 0;
        std::shared_ptr<const Platform::TextFont> opened;
    };
    std::vector<DrawingFont> m_drawingFonts;
    std::string m_drawingText;
    std::uint32_t m_fontGeneration = 0;
    std::int32_t m_lastPurgeTime = 0;
    std::uint64_t m_bitmapBuilds = 0;
    std::uint64_t m_pathBuilds = 0;
};

} // namespace VX
