#pragma once
// The drawing interface every renderer implements, with the render-state stack it inherits:
// LMeasurementRenderer measures text (usable before any window exists), LRenderer draws.
// Renderers, their contexts and states live on the UI thread; nothing here is locked.

#include "framework/core/RefCountedObject.h"
#include "framework/core/Result.h"
#include "framework/core/String.h"
#include "framework/render/Color.h"
#include "framework/render/Font.h"
#include "framework/render/Geometry.h"
#include "framework/render/Polyline.h"
#include "framework/render/RenderContextInfo.h"
#include "framework/render/RenderState.h"
#include "framework/render/Stencil.h"

#include <cstdint>
#include <vector>

namespace VX
{

class LBitmap;

// The numbers of LRenderer::Create and GetRendererType.
enum RendererType : std::int32_t
{
    RendererTypeOpenGL = 0,
    RendererTypeGdiPlus = 1,
    RendererTypeDirect3D = 2,
};

class LMeasurementRenderer : public virtual LRefCountedObject
{
public:
    // Pixels; the ascent is negative, measured upward from the baseline.
    virtual VXRESULT GetFontMetrics(const ConstRCPtr<LFont>& font, std::int32_t& height, std::int32_t& ascent,
                                    std::int32_t& descent) = 0;
    // One line of text: x, y (the top relative to the baseline), width, height.
    virtual void MeasureText(RectT<float>& out, const String& text, const ConstRCPtr<LFont>& font) = 0;
};

class LRenderer : public LMeasurementRenderer
{
public:
    using Factory = ConstRCPtr<LRenderer> (*)(const Rect& clientRect, WindowHandle window);

    // Type 0 OpenGL, 1 "GDI+", 2 the Direct3D stub; a type with no renderer linked in throws
    // the domain error of an unknown type. The client rectangle is handed to the factory.
    static ConstRCPtr<LRenderer> Create(std::int32_t type, const Rect& clientRect, WindowHandle window);
    // Installs the factory of a type (null removes it) and answers the one it replaces; the
    // backends linked into the program register theirs on first use of Create.
    static Factory SetFactory(std::int32_t type, Factory factory);

    virtual std::int32_t GetRendererType() = 0;
    // E_FAIL when no context could be made.
    virtual VXRESULT InitRenderContextInfo(const Rect& view, WindowHandle window, std::int32_t offscreen,
                                           ConstRCPtr<LRenderContextInfo>& out) = 0;

    // Base: the current context's view bounds.
    virtual VXRESULT SetViewBounds(const Rect& bounds);
    // Base: replaces the current state's stencil. A hook of push and pop (below).
    virtual VXRESULT SetStencil(const ConstRCPtr<LStencil>& stencil);
    // Base: the context becomes current; throws for a null context or one already open.
    virtual VXRESULT RenderStart(const ConstRCPtr<LRenderContextInfo>& context);
    // Base: closes the innermost frame; throws unless context is the one it opened.
    virtual VXRESULT RenderFinish(const ConstRCPtr<LRenderContextInfo>& context);

    // Position: the top-left of the line box.
    virtual void DrawText(const String& text, const ConstRCPtr<LFont>& font, const Point& position,
                          const Color& color) = 0;
    virtual void DrawRect(const Rect& rect, const Color& color, float penWidth) = 0;
    // Without blend the rectangle's pixels take the colour as it is.
    virtual void FillRect(const Rect& rect, const Color& color, bool blend) = 0;
    virtual void FillAndFrameRect(const Rect& rect, const Color& fill, const Color& frame, float penWidth) = 0;
    virtual void DrawColorRectList(ColorRectListT<float>& list, const PointT<double>& offset, bool cache) = 0;
    virtual void DrawLine(const PointT<float>& from, const PointT<float>& to, const Color& color, float penWidth) = 0;
    // Points in pairs, one segment per pair.
    virtual void DrawLineSegments(PolylineT<float>& polyline, const Color& color, const PointT<float>& offset,
                                  const PointT<float>& scale, bool keepCached) = 0;
    virtual void DrawPolyline(PolylineT<float>& polyline, const Color& color, const PointT<float>& offset,
                              const PointT<float>& scale, bool keepCached) = 0;
    virtual void DrawPolygon(PolylineT<float>& polyline, const Color& color, const PointT<float>& offset,
                             const PointT<float>& scale, bool keepCached) = 0;
    virtual void FillPolygon(PolylineT<float>& polyline, const Color& color, const PointT<float>& offset,
                             const PointT<float>& scale, bool keepCached) = 0;
    virtual void DrawBitmap(const ConstRCPtr<LBitmap>& bitmap, const Rect& target, ResizeType type) = 0;
    // Copies a rectangle of another context's offscreen picture into the current frame.
    virtual VXRESULT DrawSurface(const ConstRCPtr<LRenderContextInfo>& source, const Point& position,
                                 const Rect& sourceRect) = 0;
    virtual VXRESULT PresentSurface(const ConstRCPtr<LRenderContextInfo>& context, const Point& position) = 0;

    // The state operations below act on the current context and do nothing outside a frame.
    // Push and pop are the base's alone: a backend that mirrors the state in its platform
    // overrides SetClipRect, Translate and SetStencil (calling the base first), through which
    // every push and pop reaches it.

    // Pushes, then moves the origin by p rounded to whole pixels and the clip back by the
    // same amount; nothing at all while the state stack is empty.
    virtual void PushTranslate(const PointT<double>& p);
    // Pushes, clips and translates to the frame's top-left (given relative to the current
    // origin with intersect, else in window coordinates); see the source for the rounding.
    virtual void PushClip(const RectT<double>& frame, const RectT<double>& clip, const ConstRCPtr<LStencil>& stencil,
                          bool intersect);
    // The clip PushClip sets, before it moves the origin: clip, cut to the frame and to current
    // with intersect, its edges floored to whole pixels.
    static RectT<double> PushedClip(const RectT<double>& frame, const RectT<double>& clip,
                                    const RectT<double>& current, bool intersect);
    virtual void PushState();
    // Restores the last pushed state through Translate, SetClipRect and SetStencil; nothing
    // while the stack is empty.
    virtual void PopState();
    virtual void SetClipRect(const RectT<double>& clip);
    // Adds p to the origin.
    virtual void Translate(const PointT<double>& p);

    // The innermost open frame's context, or null.
    LRenderContextInfo* GetCurrentContext() const { return m_contexts.empty() ? nullptr : m_contexts.back().Get(); }
    std::size_t GetContextCount() const { return m_contexts.size(); }
    // The current context's state; outside a frame a scratch state of this renderer, so
    // drawing code never has to test for one.
    RenderState& GetRenderState()
    {
        LRenderContextInfo* context = GetCurrentContext();
        return context ? context->GetRenderState() : m_scratchState;
    }

protected:
    LRenderer() = default;

private:
    std::vector<ConstRCPtr<LRenderContextInfo>> m_contexts;
    RenderState m_scratchState;
};

// Pushes a render state for a scope and pops it at the scope's end, also when an exception
// passes. The caller keeps the renderer alive for the scope: clips are pushed several times per
// control on every paint, so they take no reference of their own.
struct ClipSpec
{
    enum Flavor : std::int32_t
    {
        PushStateFlavor = 0,
        PushClipFlavor = 1,
        PushTranslateFlavor = 2,
    };

    std::int32_t flavor = PushStateFlavor;
    RectT<double> frame;
    RectT<double> clip;
    ConstRCPtr<LStencil> stencil;
    bool intersect = false;
    PointT<double> translation;
};

class CAutoClip
{
public:
    // Throws for an unknown flavour.
    CAutoClip(const ConstRCPtr<LRenderer>& renderer, const ClipSpec& request) : CAutoClip(*renderer, request) {}
    CAutoClip(LRenderer& renderer, const ClipSpec& request);
    // Always a clip.
    CAutoClip(const ConstRCPtr<LRenderer>& renderer, const RectT<double>& frame, const RectT<double>& clip,
              const ConstRCPtr<LStencil>& stencil, bool intersect)
        : CAutoClip(*renderer, frame, clip, stencil, intersect)
    {
    }
    CAutoClip(LRenderer& renderer, const RectT<double>& frame, const RectT<double>& clip,
              const ConstRCPtr<LStencil>& stencil, bool intersect);
    // A clip with rect as both frame and clip, intersect set.
    CAutoClip(const ConstRCPtr<LRenderer>& renderer, const RectT<double>& rect, const ConstRCPtr<LStencil>& stencil)
        : CAutoClip(*renderer, rect, rect, stencil, true)
    {
    }
    ~CAutoClip();
    CAutoClip(const CAutoClip&) = delete;
    CAutoClip& operator=(const CAutoClip&) = delete;

private:
    LRenderer* m_renderer;
};

// An intersecting clip for a scope. Where it would leave the origin, the clip and the stencil as
// they are, only a copy of the state is pushed, which tells the backend nothing; the pop at the
// scope's end restores whatever the scope changed either way.
class CNarrowingClip
{
public:
    CNarrowingClip(LRenderer& renderer, const RectT<double>& frame, const RectT<double>& clip,
                   const ConstRCPtr<LStencil>& stencil);
    ~CNarrowingClip();
    CNarrowingClip(const CNarrowingClip&) = delete;
    CNarrowingClip& operator=(const CNarrowingClip&) = delete;

private:
    LRenderer* m_renderer = nullptr; // null outside a frame, where nothing is pushed
};

} // namespace VX
