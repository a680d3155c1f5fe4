/*
 * Fills in the drawing interface with calls that leave no picture. A caller gets the renderer from
 * the factory, has it make a context and opens a frame on that context; clips and translations
 * then change the context's state through the base alone, because no state hook is overridden.
 * Text measurement and surface copies are the calls whose answers a caller has to expect to be
 * empty or failing.
 */
#pragma once
// Renderer type 2: a renderer that draws nothing. Its frames and state stack work as the base
// has them, so code above can run through it; it measures every text as empty and leaves fonts
// unmeasured. UI thread only.

#include "framework/render/Renderer.h"

namespace VX
{

// Takes over the base's constructors, so InitRenderContextInfo can pass view, window and offscreen
// straight on.
class LD3D9RenderContextInfo : public LRenderContextInfo
{
public:
    using LRenderContextInfo::LRenderContextInfo;
    void GetMaxViewportSize(std::int32_t& width, std::int32_t& height) const override
    {
        // Zero here is no usable limit: do not divide by it or clamp a size to it.
        width = 0;
        height = 0;
    }
};

// Overrides the pure functions of both base interfaces; a new one added there needs a body here
// too, or CreateRenderer no longer compiles.
class LD3D9Renderer : public LRenderer
{
public:
    // Both arguments are ignored; a window matters only once a context is made for it.
    static ConstRCPtr<LRenderer> CreateRenderer(const Rect& clientRect, WindowHandle window);

    // Answers 0 and writes no metric.
    VXRESULT GetFontMetrics(const ConstRCPtr<LFont>& font, std::int32_t& height, std::int32_t& ascent,
                            std::int32_t& descent) override;
    void MeasureText(RectT<float>& out, const String& text, const ConstRCPtr<LFont>& font) override;

    // Must stay the number under which the factory is registered.
    std::int32_t GetRendererType() override { return RendererTypeDirect3D; }
    VXRESULT InitRenderContextInfo(const Rect& view, WindowHandle window, std::int32_t offscreen,
                                   ConstRCPtr<LRenderContextInfo>& out) override;

    void DrawText(const String&, const ConstRCPtr<LFont>&, const Point&, const Color&) override {}
    void DrawRect(const Rect&, const Color&, float) override {}
    void FillRect(const Rect&, const Color&, bool) override {}
    void FillAndFrameRect(const Rect&, const Color&, const Color&, float) override {}
    void DrawColorRectList(ColorRectListT<float>&, const PointT<double>&, bool) override {}
    void DrawLine(const PointT<float>&, const PointT<float>&, const Color&, float) override {}
    void DrawLineSegments(PolylineT<float>&, const Color&, const PointT<float>&, const PointT<float>&, bool) override {}
    void DrawPolyline(PolylineT<float>&, const Color&, const PointT<float>&, const PointT<float>&, bool) override {}
    void DrawPolygon(PolylineT<float>&, const Color&, const PointT<float>&, const PointT<float>&, bool) override {}
    void FillPolygon(PolylineT<float>&, const Color&, const PointT<float>&, const PointT<float>&, bool) override {}
    void DrawBitmap(const ConstRCPtr<LBitmap>&, const Rect&, ResizeType) override {}
    // Unlike the void drawing calls, the surface calls can report that nothing happened, and do so
    // with a failure code.
    VXRESULT DrawSurface(const ConstRCPtr<LRenderContextInfo>&, const Point&, const Rect&) override
    {
        return E_NOTIMPL;
    }
    VXRESULT PresentSurface(const ConstRCPtr<LRenderContextInfo>&, const Point&) override { return E_NOTIMPL; }
};

} // namespace VX
