#pragma once
// The OpenGL renderer (renderer type 0): fixed-function GL 1.x drawing into one window's GL
// context, with text from the FreeType font renderer through the GL glyph renderer, shapes in
// display lists and bitmaps in textures, all kept in caches that let go of what was not used for
// five minutes. The window handed to it must offer GL (Platform::IGLDrawable); the context is
// current only inside the outermost frame and while a render context is set up. UI thread only.

#include "framework/containers/PurgableObjectCache.h"
#include "framework/render/Renderer.h"
#include "framework/render/TextLookup.h"
#include "framework/render/opengl/GLApi.h"
#include "framework/render/opengl/GLGlyphRenderer.h"
#include "framework/render/opengl/GLTexture.h"
#include "platform/GLContext.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace VX
{

class LGLRenderContextInfo : public LRenderContextInfo
{
public:
    // The maximum viewport is read from the GL context current at creation (0, 0 without one).
    LGLRenderContextInfo(const Rect& view, WindowHandle window, std::int32_t offscreen);
    void GetMaxViewportSize(std::int32_t& width, std::int32_t& height) const override;
    // Shows the frame through the context unless the context is drawn off screen.
    void Present(Platform::IGLContext& context) const;

private:
    std::int32_t m_maxViewportWidth = 0;
    std::int32_t m_maxViewportHeight = 0;
};

class LGLRenderer : public LRenderer
{
public:
    // What shows an error box: text, caption and message-box flags.
    using ErrorBoxHandler = std::function<void(const String& text, const String& caption, std::uint32_t flags)>;

    // The renderer of type 0 for a window (Platform::IGLDrawable); shows the context error box
    // and throws when the window offers no GL.
    static ConstRCPtr<LRenderer> CreateRenderer(const Rect& clientRect, WindowHandle window);
    LGLRenderer(const ConstRCPtr<LFontRenderer>& fontRenderer, WindowHandle window);
    ~LGLRenderer() override;

    // The texts of the error boxes, from the framework string table (without one, each ID
    // stands for its text). The handler shows the boxes (null writes them to the debug output).
    static void SetErrorStrings(const ConstRCPtr<ITextLookup>& texts);
    static void SetErrorBoxHandler(ErrorBoxHandler handler);

    VXRESULT GetFontMetrics(const ConstRCPtr<LFont>& font, std::int32_t& height, std::int32_t& ascent,
                            std::int32_t& descent) override;
    void MeasureText(RectT<float>& out, const String& text, const ConstRCPtr<LFont>& font) override;
    std::int32_t GetRendererType() override { return RendererTypeOpenGL; }
    VXRESULT InitRenderContextInfo(const Rect& view, WindowHandle window, std::int32_t offscreen,
                                   ConstRCPtr<LRenderContextInfo>& out) override;
    VXRESULT SetViewBounds(const Rect& bounds) override;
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
    void SetClipRect(const RectT<double>& clip) override;
    void Translate(const PointT<double>& p) override;

    // The scissor box (GL window coordinates, y up) for a rectangle in window coordinates (y
    // down) in a view of that size: cut to the view, or the 1 x 1 box just right of the view
    // when nothing of it is inside.
    static void ComputeScissor(const RectT<double>& rect, std::int32_t viewWidth, std::int32_t viewHeight,
                               std::int32_t box[4]);

    // For tests and diagnostics.
    enum CacheKind : std::int32_t
    {
        FillPolygonCache,
        PolygonOutlineCache,
        LineSegmentCache,
        PolylineCache,
        ColorRectCache,
        CacheKindCount,
    };
    std::int32_t GetCachedListCount(CacheKind kind) const;
    std::int32_t GetCachedTextureCount() const;
    std::int32_t GetListCompileCount() const { return m_listCompiles; }
    std::int32_t GetTextureUploadCount() const { return m_textureUploads; }
    std::int32_t GetLastPurgeTime() const { return m_lastPurge; }
    const ConstRCPtr<LFontRenderer>& GetFontRenderer() const { return m_fontRenderer; }
    Platform::IGLContext* GetGLContext() const { return m_context.get(); }

private:
    using ListCache = PurgableObjectCache<LGLDisplayList, PolylineT<float>, std::intptr_t, &PolylineT<float>::GetHandle,
                                          8, &PolylineT<float>::GetHashBits>;
    using RectListCache = PurgableObjectCache<LGLDisplayList, ColorRectListT<float>, std::intptr_t,
                                              &ColorRectListT<float>::GetHandle, 8, &ColorRectListT<float>::GetHashBits>;
    static std::intptr_t BitmapKey(const ConstRCPtr<LBitmap>& bitmap) { return LBitmap::GetHandle(bitmap); }
    static unsigned HandleBits(const std::intptr_t& handle) { return static_cast<unsigned>(handle >> 4) & 0xFFu; }
    using TextureCache =
        PurgableObjectCache<LGLTexture, ConstRCPtr<LBitmap>, std::intptr_t, &LGLRenderer::BitmapKey, 8, &LGLRenderer::HandleBits>;

    enum class Primitive
    {
        Lines,
        LineStrip,
        Outline,
        Fill,
    };

    static void ShowBox(const String& text, const String& caption, std::uint32_t flags);
    [[noreturn]] void FailWithBox(const wchar_t* messageId, const char* method, int line);
    bool MakeCurrent();
    void SetUpGLState();
    void ApplyScissor(const RectT<double>& rect);
    void ApplyClipScissor();
    void SetColor(const Color& color);
    void DrawPolylineWith(PolylineT<float>& polyline, const Color& color, const PointT<float>& offset,
                          const PointT<float>& scale, bool cacheable, Primitive primitive);
    void DrawPoints(const PolylineT<float>& polyline, Primitive primitive);
    // Calls the slot's list, first compiling draw into it when it holds none; draws directly
    // when no list can be begun.
    template <class Draw>
    void CallCachedList(ConstRCPtr<LGLDisplayList>& slot, Draw draw);
    void FillQuad(const RectT<double>& rect);
    void Purge();
    void CopyBackToFront(const GLint viewport[4]);

    ConstRCPtr<LFontRenderer> m_fontRenderer;
    WindowHandle m_window;
    std::unique_ptr<Platform::IGLContext> m_context;
    detail::GLApi m_api;
    bool m_doubleBuffered = true;
    bool m_copySwap = true;
    std::int32_t m_lastPurge;
    ListCache m_fillPolygonLists{256};
    ListCache m_outlineLists{256};
    ListCache m_lineSegmentLists{256};
    ListCache m_polylineLists{256};
    RectListCache m_colorRectLists{256};
    TextureCache m_textures{64};
    std::int32_t m_listCompiles = 0;
    std::int32_t m_textureUploads = 0;
};

// Installs the OpenGL renderer as renderer type 0 of LRenderer::Create.
void RegisterOpenGLRenderer();

} // namespace VX
