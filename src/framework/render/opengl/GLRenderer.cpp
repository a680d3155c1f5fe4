/*
 * Turns the drawing calls of LRenderer into fixed-function GL calls on the one context of a
 * window. A frame opens in RenderStart, which makes the context current and sets viewport,
 * projection and scissor box, and closes in RenderFinish, which shows the picture; frames may
 * nest, and drawing calls made with no frame open draw nothing. Position is kept twice, as the
 * origin in the base class's state and as the GL modelview matrix, and Translate moves both.
 * Polylines, polygons and rectangle lists go through CallCachedList into display lists, bitmaps
 * into textures. Those caches are thinned out between frames by Purge and emptied by the
 * destructor while the context is still there.
 */
#include "framework/render/opengl/GLRenderer.h"

#include "framework/core/DebugStream.h"
#include "framework/core/Exception.h"
#include "framework/render/ApplicationServices.h"
#include "framework/render/freetype/FreetypeFontRenderer.h"
#include "platform/MessageBox.h"
#include "platform/WindowSurface.h"

#include <algorithm>
#include <cmath>

namespace VX
{

using detail::DrainGLErrors;
using detail::GL;
using Platform::RoundToInteger;
using Platform::RoundToWhole;

namespace
{

constexpr const char* kSource = "Renderer/OpenGL/GLRenderer";
// In milliseconds, so 300000 / 1000 / 60 = 5 minutes. RenderFinish tests it after an outermost
// frame, so a renderer that draws nothing purges nothing.
constexpr std::int32_t kPurgeIntervalMs = 300000;

ConstRCPtr<ITextLookup>& ErrorStrings()
{
    // Allocated on first use and never deleted, so the reference stays valid even for code that
    // runs during static destruction. BoxHandler does the same.
    static auto* texts = new ConstRCPtr<ITextLookup>;
    return *texts;
}

LGLRenderer::ErrorBoxHandler& BoxHandler()
{
    static auto* handler = new LGLRenderer::ErrorBoxHandler;
    return *handler;
}

String ErrorText(const wchar_t* id)
{
    String text(id);
    if (const ConstRCPtr<ITextLookup>& texts = ErrorStrings())
        texts->GetString(String(id), text);
    return text;
}

// Non-negative size; a 32-bit rectangle's edges are whole and exact as doubles.
RectT<double> Normalised(const Rect& rect)
{
    // The sums are made in double because x + width can pass the 32-bit range. A negative width
    // swaps the edges: x 10 and width -4 give left 10 and right 6, and so the result x 6 and width
    // 4.
    double left = rect.x, top = rect.y;
    double right = static_cast<double>(rect.x) + rect.width;
    double bottom = static_cast<double>(rect.y) + rect.height;
    if (right < left)
        std::swap(left, right);
    if (bottom < top)
        std::swap(top, bottom);
    return {left, top, right - left, bottom - top};
}

// Lines of odd whole widths run through pixel centres, so that they cover whole pixels as the
// "GDI+" renderer's do; even widths lie on the pixel edges.
float PenShift(float width)
{
    // A width of 1 or 3 gives 0.5 and a width of 2 gives 0. A width of 1.5 rounds to 2, which is
    // not the width itself, so fractional pens are not shifted.
    const float rounded = std::round(width);
    return rounded == width && static_cast<long>(rounded) % 2 == 1 ? 0.5f : 0.0f;
}

Platform::IWindowSurface* SurfaceOf(WindowHandle window)
{
    // The cast is unchecked: the handle must really be an IWindowSurface. Whether that surface
    // offers GL is asked afterwards by the dynamic_cast in the constructor.
    return static_cast<Platform::IWindowSurface*>(window);
}

} // namespace

// Render contexts ------------------------------------------------------------------------------

LGLRenderContextInfo::LGLRenderContextInfo(const Rect& view, WindowHandle window, std::int32_t offscreen)
    : LRenderContextInfo(view, window, offscreen)
{
    if (GL().IsLoaded())
    {
        // GL_MAX_VIEWPORT_DIMS writes two values, width then height. They start at 0 so that a
        // failed query leaves zeros and not garbage.
        GLint dims[2] = {0, 0};
        GL().glGetIntegerv(GL_MAX_VIEWPORT_DIMS, dims);
        DrainGLErrors();
        m_maxViewportWidth = dims[0];
        m_maxViewportHeight = dims[1];
    }
}

void LGLRenderContextInfo::GetMaxViewportSize(std::int32_t& width, std::int32_t& height) const
{
    width = m_maxViewportWidth;
    height = m_maxViewportHeight;
}

void LGLRenderContextInfo::Present(Platform::IGLContext& context) const
{
    if (!IsOffscreen())
        context.Present();
}

// Construction ---------------------------------------------------------------------------------

void LGLRenderer::SetErrorStrings(const ConstRCPtr<ITextLookup>& texts)
{
    ErrorStrings() = texts;
}

void LGLRenderer::SetErrorBoxHandler(ErrorBoxHandler handler)
{
    BoxHandler() = std::move(handler);
}

void LGLRenderer::ShowBox(const String& text, const String& caption, std::uint32_t flags)
{
    if (BoxHandler())
        BoxHandler()(text, caption, flags);
    else
        WriteDebugLine(std::string(caption.ToNarrow().GetText()) + ": " + text.ToNarrow().GetText());
}

void LGLRenderer::FailWithBox(const wchar_t* messageId, const char* method, int line)
{
    // The box is shown before the throw, so the user sees the text whatever the callers do with
    // the exception.
    ShowBox(ErrorText(messageId) + ErrorText(L"GL_ERROR_UPDATE_DRIVER"), ErrorText(L"GL_ERROR_CAPTION"),
            Platform::MB_OK | Platform::MB_ICONWARNING);
    Throw<std::runtime_error>("", method, kSource, line);
}

ConstRCPtr<LRenderer> LGLRenderer::CreateRenderer(const Rect&, WindowHandle window)
{
    // One glyph object fills both parameters of the font renderer's Create. No GL context exists
    // yet at this point; the LGLRenderer constructor makes it.
    RCPtr<LGLGlyphRenderer> glyphs = LGLGlyphRenderer::Create();
    ConstRCPtr<LFontRenderer> fonts(LFreetypeFontRenderer::Create(glyphs, glyphs));
    return ConstRCPtr<LRenderer>(new LGLRenderer(fonts, window));
}

LGLRenderer::LGLRenderer(const ConstRCPtr<LFontRenderer>& fontRenderer, WindowHandle window)
    : m_fontRenderer(fontRenderer), m_window(window), m_lastPurge(AppServices::GetTimeMs())
{
    // A null window and a surface that is no IGLDrawable both leave this null, which then takes
    // the same path as a context that could not be created.
    auto* drawable = window ? dynamic_cast<Platform::IGLDrawable*>(SurfaceOf(window)) : nullptr;
    std::string why;
    if (drawable)
        m_context = drawable->CreateGLContext(&why);
    if (!m_context)
    {
        if (!why.empty())
            WriteDebugLine("OpenGL renderer: " + why);
        FailWithBox(L"GL_ERROR_MESSAGE_CREATE_CONTEXT", "VX::LGLRenderer::LGLRenderer", 173);
    }
    const char* missing = nullptr;
    if (!m_api.Load(*m_context, &missing))
    {
        // The box names the function the GL lacks, then the context cannot serve.
        String text = String::Format(ErrorText(L"GL_ERROR_MESSAGE_GET_PROC_ADDRESS").GetText(), 0,
                                     String(missing ? missing : "").GetText());
        text = (text + ErrorText(L"GL_ERROR_UPDATE_DRIVER")).Left(180);
        ShowBox(text, ErrorText(L"GL_ERROR_CAPTION"), Platform::MB_OK);
        // The destructor does not run for an object whose constructor throws, so the context is
        // given up here, before FailWithBox throws.
        m_context.reset();
        FailWithBox(L"GL_ERROR_MESSAGE_CREATE_CONTEXT", "VX::LGLRenderer::LGLRenderer", 173);
    }
    // Read once and kept: RenderFinish picks its way of showing a frame from these two flags.
    m_doubleBuffered = m_context->IsDoubleBuffered();
    m_copySwap = m_context->SwapsByCopy();
}

// The order matters. Members are destroyed in reverse order of declaration, so without this body
// the cached lists and textures would go with no context made current for them, and
// m_fontRenderer, declared before m_context, would be let go after the context is gone.
LGLRenderer::~LGLRenderer()
{
    // Lists and textures go while their context is current.
    const bool current = m_context && MakeCurrent();
    // One past the use clock is later than any hand-out so far, so each entry counts as old: with
    // the clock at 40 the limit is 41, and even the object handed out last is dropped.
    for (ListCache* cache : {&m_fillPolygonLists, &m_outlineLists, &m_lineSegmentLists, &m_polylineLists})
        cache->PurgeOlderThan(cache->GetUseClock() + 1);
    m_colorRectLists.PurgeOlderThan(m_colorRectLists.GetUseClock() + 1);
    m_textures.PurgeOlderThan(m_textures.GetUseClock() + 1);
    // The glyph atlases are textures of this context too.
    m_fontRenderer = nullptr;
    if (current)
        m_context->ReleaseCurrent();
}

bool LGLRenderer::MakeCurrent()
{
    if (!m_context || !m_context->MakeCurrent())
        return false;
    // The GL function table is shared by all the code that calls GL(), while each renderer loads
    // its own for its context. Installing it here makes the calls that follow use the functions
    // that belong to the context just made current. On failure above, the table stays as it was.
    GL() = m_api;
    return true;
}

// Text -----------------------------------------------------------------------------------------

VXRESULT LGLRenderer::GetFontMetrics(const ConstRCPtr<LFont>& font, std::int32_t& height, std::int32_t& ascent,
                                     std::int32_t& descent)
{
    return m_fontRenderer ? m_fontRenderer->GetFontMetrics(font, height, ascent, descent) : E_FAIL;
}

void LGLRenderer::MeasureText(RectT<float>& out, const String& text, const ConstRCPtr<LFont>& font)
{
    // Cleared first, so that the caller gets a default rectangle and not old contents when there
    // is no font renderer.
    out = RectT<float>();
    if (m_fontRenderer)
        m_fontRenderer->MeasureText(out, text, font);
}

void LGLRenderer::DrawText(const String& text, const ConstRCPtr<LFont>& font, const Point& position,
                           const Color& color)
{
    if (!m_fontRenderer || text.IsEmpty() || !GetCurrentContext())
        return;
    SetColor(color);
    // The text is rendered at 0, 0 after moving the origin to the position: for (30, 12) the
    // origin moves by (30, 12) and afterwards by (-30, -12). Going through Translate keeps the
    // state's origin and the GL matrix in step.
    const PointT<double> at{static_cast<double>(position.x), static_cast<double>(position.y)};
    Translate(at);
    try
    {
        m_fontRenderer->RenderText(text, font, m_fontRenderer->GetTextProcessor(), 0, 0, 15);
    }
    catch (...)
    {
        // Undone on the way out of an exception too, else later drawing in this frame would stay
        // shifted by the text's position.
        Translate({-at.x, -at.y});
        throw;
    }
    Translate({-at.x, -at.y});
}

// Contexts and frames --------------------------------------------------------------------------

VXRESULT LGLRenderer::InitRenderContextInfo(const Rect& view, WindowHandle window, std::int32_t offscreen,
                                            ConstRCPtr<LRenderContextInfo>& out)
{
    // Every context of this renderer draws through the one GL context of its window.
    const bool outside = GetContextCount() == 0;
    // A null window stands for the renderer's own. Inside an open frame the context is current
    // already, so it is neither made current here nor released below, which would take it away
    // from that frame.
    if ((window && window != m_window) || (outside && !MakeCurrent()))
        FailWithBox(L"GL_ERROR_MESSAGE_SET_PIXEL_FORMAT", "VX::LGLRenderer::InitRenderContextInfo", 336);
    // Created only after the context is current, because its constructor reads the viewport limits
    // through GL().
    out = ConstRCPtr<LRenderContextInfo>(new LGLRenderContextInfo(view, window, offscreen));
    SetUpGLState();
    if (outside)
        m_context->ReleaseCurrent();
    return 0;
}

void LGLRenderer::SetUpGLState()
{
    // These settings belong to the GL context and outlast its release, so they are made when a
    // render context is set up and not for each frame. A drawing method that changes one of them
    // for good changes it for the frames that follow.
    auto& gl = GL();
    gl.glClearColor(0, 0, 0, 0);
    gl.glColor4f(1, 1, 1, 1);
    gl.glDisable(GL_LIGHTING);
    gl.glDisable(GL_DITHER);
    gl.glDisable(GL_DEPTH_TEST);
    gl.glDisable(GL_CULL_FACE);
    gl.glShadeModel(GL_SMOOTH);
    gl.glEnable(GL_TEXTURE_2D);
    gl.glEnable(GL_BLEND);
    // Ordinary "over" blending: source times its alpha plus destination times the rest. With alpha
    // 0.25 a pixel becomes a quarter new and three quarters old colour.
    gl.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    gl.glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    gl.glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    gl.glHint(GL_POLYGON_SMOOTH_HINT, GL_NICEST);
    // Uploaded pixel rows are taken as packed without padding. GL's default of 4 would misread
    // rows whose length in bytes is no multiple of 4.
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl.glEnable(GL_ALPHA_TEST);
    // The reference is about 1/255, and a fragment must be above it to be drawn: alpha 0 is
    // dropped and alpha 2/255 passes.
    gl.glAlphaFunc(GL_GREATER, 0.003921569f);
    // Texture colours are multiplied by the current colour, which is why DrawBitmap sets white
    // before it draws.
    gl.glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    gl.glEnable(GL_POINT_SMOOTH);
    gl.glEnable(GL_LINE_SMOOTH);
    gl.glDisable(GL_POLYGON_SMOOTH);
    gl.glMatrixMode(GL_MODELVIEW);
    gl.glLoadIdentity();
    // The scissor test stays on for all drawing; the clip is changed by moving the box. Only
    // CopyBackToFront turns it off for a moment, and restores it.
    gl.glEnable(GL_SCISSOR_TEST);
    DrainGLErrors();
}

VXRESULT LGLRenderer::SetViewBounds(const Rect& bounds)
{
    // The base class is told in any case; with no frame open the GL part is left out, because no
    // context is current then. RenderStart calls this again with the bounds of its own context.
    LRenderer::SetViewBounds(bounds);
    if (!GetCurrentContext())
        return 0;
    auto& gl = GL();
    gl.glViewport(bounds.x, bounds.y, bounds.width, bounds.height);
    // Read back because GL silently limits a viewport to its maximum size. The projection then
    // fits the viewport really in force and keeps one unit equal to one pixel.
    GLint viewport[4] = {0, 0, 0, 0};
    gl.glGetIntegerv(GL_VIEWPORT, viewport);
    gl.glMatrixMode(GL_PROJECTION);
    gl.glLoadIdentity();
    // Bottom and top are passed the other way round from GL's habit, so that y grows downwards: in
    // an 800 x 600 viewport (0, 0) is the top left corner and (800, 600) the bottom right one.
    gl.glOrtho(0, viewport[2], viewport[3], 0, -1, 1);
    gl.glMatrixMode(GL_MODELVIEW);
    return 0;
}

VXRESULT LGLRenderer::RenderStart(const ConstRCPtr<LRenderContextInfo>& context)
{
    // Has to be asked before the base class opens the frame. Only the outermost frame makes the
    // context current; a nested one finds it so.
    const bool outermost = GetContextCount() == 0;
    LRenderer::RenderStart(context);
    if (outermost && !MakeCurrent())
    {
        // Takes back the opening above, so that a failed start leaves no frame open and the caller
        // need not finish it.
        LRenderer::RenderFinish(context);
        return E_FAIL;
    }
    SetViewBounds(context->GetViewBounds());
    // Paired with glPopMatrix in RenderFinish, which drops whatever this frame did to the
    // modelview matrix.
    GL().glPushMatrix();
    // The scissor box belongs to the GL context: set it for this context's clip.
    ApplyClipScissor();
    return 0;
}

void LGLRenderer::CopyBackToFront(const GLint viewport[4])
{
    auto& gl = GL();
    // These groups hold what is changed below: draw buffer and logic operation, raster position,
    // read buffer, and the scissor test. The matrices and the matrix mode are not among them and
    // are put back by hand.
    gl.glPushAttrib(GL_COLOR_BUFFER_BIT | GL_CURRENT_BIT | GL_PIXEL_MODE_BIT | GL_SCISSOR_BIT);
    gl.glReadBuffer(GL_BACK);
    gl.glDrawBuffer(GL_FRONT);
    gl.glMatrixMode(GL_PROJECTION);
    gl.glPushMatrix();
    gl.glLoadIdentity();
    // Here y grows upwards, unlike in SetViewBounds, so that the raster position (0, 0) is the
    // lower left pixel, the corner from which glCopyPixels writes.
    gl.glOrtho(0, viewport[2], 0, viewport[3], -1, 1);
    gl.glMatrixMode(GL_MODELVIEW);
    gl.glPushMatrix();
    gl.glLoadIdentity();
    gl.glRasterPos4f(0, 0, 0, 1);
    gl.glLogicOp(GL_COPY);
    // Copied pixels are subject to the scissor test as well; with it on, only the part inside the
    // last clip would reach the front buffer.
    gl.glDisable(GL_SCISSOR_TEST);
    gl.glCopyPixels(0, 0, viewport[2], viewport[3], GL_COLOR);
    gl.glPopMatrix();
    gl.glMatrixMode(GL_PROJECTION);
    gl.glPopMatrix();
    gl.glMatrixMode(GL_MODELVIEW);
    gl.glPopAttrib();
    gl.glFlush();
}

VXRESULT LGLRenderer::RenderFinish(const ConstRCPtr<LRenderContextInfo>& context)
{
    if (GetCurrentContext() != context.Get())
        return LRenderer::RenderFinish(context); // throws: not the frame that is open
    auto& gl = GL();
    DrainGLErrors();
    gl.glPopMatrix();
    // There are three ways to show a frame. Off-screen or single-buffered drawing has nothing to
    // swap and is only flushed. A swap that copies leaves the back buffer as drawn, so it can be
    // used directly. A swap that exchanges the buffers would leave the back buffer undefined, so
    // there the pixels are copied to the front instead.
    if (context->IsOffscreen() || !m_doubleBuffered)
        gl.glFlush();
    else if (m_copySwap)
        static_cast<const LGLRenderContextInfo*>(context.Get())->Present(*m_context);
    else
    {
        gl.glFlush();
        GLint viewport[4] = {0, 0, 0, 0};
        gl.glGetIntegerv(GL_VIEWPORT, viewport);
        // Back to front: by the system's sub-buffer copy where it has one (the back buffer stays
        // as drawn), else by a pixel copy over the whole viewport.
        if (!m_context->PresentRect(viewport[0], viewport[1], viewport[2], viewport[3]))
            CopyBackToFront(viewport);
    }
    DrainGLErrors();
    LRenderer::RenderFinish(context);
    if (LRenderContextInfo* outer = GetCurrentContext())
    {
        // The nested frame has changed viewport, projection and scissor box, which are not part of
        // the matrix pushed in RenderStart, so the outer frame's are set again. The context stays
        // current for it.
        SetViewBounds(outer->GetViewBounds());
        ApplyClipScissor();
        return 0;
    }
    m_context->ReleaseCurrent();
    const std::int32_t now = AppServices::GetTimeMs();
    // Reached only after the outermost frame, with the context already released; Purge makes it
    // current again for itself. The comparison is strict: at exactly 300000 ms nothing is purged
    // yet.
    if (now - m_lastPurge > kPurgeIntervalMs)
    {
        m_lastPurge = now;
        Purge();
    }
    return 0;
}

void LGLRenderer::Purge()
{
    // The mark is the first hand-out after this purge: whatever was handed out up to now and not
    // again before the next purge goes then.
    auto purge = [](auto& cache) {
        // If a purge finds the use clock at 100, it leaves the mark 101. At the next purge an
        // object last handed out at 90 goes and one handed out at 150 stays. An object used once
        // just after a purge therefore survives the next one and goes at the one after that.
        cache.PurgeOlderThan(cache.GetPurgeMark());
        cache.SetPurgeMark(cache.GetUseClock() + 1);
    };
    // Freeing lists and textures needs the context.
    const bool current = MakeCurrent();
    purge(m_fillPolygonLists);
    purge(m_outlineLists);
    purge(m_lineSegmentLists);
    purge(m_polylineLists);
    purge(m_colorRectLists);
    purge(m_textures);
    if (current)
        m_context->ReleaseCurrent();
}

// State ----------------------------------------------------------------------------------------

void LGLRenderer::ComputeScissor(const RectT<double>& rect, std::int32_t viewWidth, std::int32_t viewHeight,
                                 std::int32_t box[4])
{
    // Cut to the view first, in doubles: the unbounded clip is far beyond 32 bits.
    const double left = std::max(rect.x, 0.0), top = std::max(rect.y, 0.0);
    const double right = std::min(rect.x + rect.width, static_cast<double>(viewWidth));
    const double bottom = std::min(rect.y + rect.height, static_cast<double>(viewHeight));
    // GL counts the box from the bottom of the view, so y is the distance from the view's lower
    // edge to the rectangle's. For {10, 20, 100, 50} in an 800 x 600 view, bottom is 70 and the
    // box is 10, 530, 100, 50.
    const double x = RoundToWhole(left), y = RoundToWhole(viewHeight - bottom);
    const double w = RoundToWhole(right - left), h = RoundToWhole(bottom - top);
    // A rectangle outside the view ends here with a negative size: x -50 and width 20 give left 0,
    // right -30 and w -30, a width glScissor would reject. The negated form also catches a size
    // that is not a number.
    if (!(w >= 1) || !(h >= 1))
    {
        box[0] = viewWidth;
        box[1] = 0;
        box[2] = 1;
        box[3] = 1;
        return;
    }
    // Whole already, and with a width and height of at least 1 all four lie within the view.
    box[0] = static_cast<std::int32_t>(x);
    box[1] = static_cast<std::int32_t>(y);
    box[2] = static_cast<std::int32_t>(w);
    box[3] = static_cast<std::int32_t>(h);
}

void LGLRenderer::ApplyScissor(const RectT<double>& rect)
{
    const LRenderContextInfo* context = GetCurrentContext();
    if (!context)
        return;
    std::int32_t box[4];
    // The rectangle is in window coordinates, with the origin already added by the callers. Only
    // the size of the view is used here, not its position.
    ComputeScissor(rect, context->GetViewBounds().width, context->GetViewBounds().height, box);
    GL().glScissor(box[0], box[1], box[2], box[3]);
}

void LGLRenderer::ApplyClipScissor()
{
    const RenderState& state = GetRenderState();
    // The clip is kept relative to the origin, while a scissor box ignores the matrix, so the
    // origin is added: clip x 5 under origin x 100 starts at 105 in the window.
    ApplyScissor({state.clip.x + state.origin.x, state.clip.y + state.origin.y, state.clip.width, state.clip.height});
}

void LGLRenderer::SetClipRect(const RectT<double>& clip)
{
    // With no frame open only the state is changed; there is no current context that could take
    // the box.
    LRenderer::SetClipRect(clip);
    if (GetCurrentContext())
        ApplyClipScissor();
}

void LGLRenderer::Translate(const PointT<double>& p)
{
    // The base class moves the origin and glTranslatef the matrix by the same amount. Clip and
    // FillRect calculations use the first, vertices the second, so neither may change alone.
    LRenderer::Translate(p);
    if (GetCurrentContext() && (p.x != 0 || p.y != 0))
        GL().glTranslatef(static_cast<float>(p.x), static_cast<float>(p.y), 0);
}

void LGLRenderer::SetColor(const Color& color)
{
    GL().glColor4f(color.red, color.green, color.blue, color.alpha);
}

// Rectangles and lines -------------------------------------------------------------------------

void LGLRenderer::FillQuad(const RectT<double>& r)
{
    auto& gl = GL();
    // The far edges are not covered: x 10 with width 5 fills the pixel columns 10 to 14.
    gl.glBegin(GL_QUADS);
    gl.glVertex2f(static_cast<float>(r.x), static_cast<float>(r.y));
    gl.glVertex2f(static_cast<float>(r.x), static_cast<float>(r.y + r.height));
    gl.glVertex2f(static_cast<float>(r.x + r.width), static_cast<float>(r.y + r.height));
    gl.glVertex2f(static_cast<float>(r.x + r.width), static_cast<float>(r.y));
    gl.glEnd();
}

void LGLRenderer::DrawRect(const Rect& rect, const Color& color, float penWidth)
{
    if (!GetCurrentContext())
        return;
    auto& gl = GL();
    const RectT<double> r = Normalised(rect);
    const float shift = PenShift(penWidth);
    // With a pen of 1, x 10 and width 20 put the vertical lines at 10.5 and 30.5, through the
    // pixel columns 10 and 30. The frame thus reaches one pixel further right and down than
    // FillRect, which ends at column 29.
    const float left = static_cast<float>(r.x) + shift, top = static_cast<float>(r.y) + shift;
    const float right = static_cast<float>(r.x + r.width) + shift, bottom = static_cast<float>(r.y + r.height) + shift;
    gl.glDisable(GL_TEXTURE_2D);
    gl.glLineWidth(penWidth);
    SetColor(color);
    gl.glBegin(GL_LINE_STRIP);
    gl.glVertex2f(left, top);
    gl.glVertex2f(right, top);
    gl.glVertex2f(right, bottom);
    gl.glVertex2f(left, bottom);
    gl.glVertex2f(left, top);
    gl.glEnd();
}

void LGLRenderer::FillRect(const Rect& rect, const Color& color, bool blend)
{
    if (!GetCurrentContext())
        return;
    auto& gl = GL();
    const RectT<double> r = Normalised(rect);
    // With blend the colour is drawn as a quad and mixed by its alpha. Without it the area is
    // cleared, which ignores blending and the alpha test and so writes even a transparent colour
    // unchanged.
    if (blend)
    {
        SetColor(color);
        gl.glDisable(GL_TEXTURE_2D);
        FillQuad(r);
        return;
    }
    // The pixels take the colour as it is, inside the rectangle and the clip.
    const RenderState& state = GetRenderState();
    // glClear knows no matrix, only the scissor box, so the rectangle is moved to window
    // coordinates by hand and then cut to the clip.
    const RectT<double> window{r.x + state.origin.x, r.y + state.origin.y, r.width, r.height};
    const RectT<double> clip{state.clip.x + state.origin.x, state.clip.y + state.origin.y, state.clip.width,
                             state.clip.height};
    const double left = std::max(window.x, clip.x), top = std::max(window.y, clip.y);
    const double right = std::min(window.x + window.width, clip.x + clip.width);
    const double bottom = std::min(window.y + window.height, clip.y + clip.height);
    // When rectangle and clip do not meet, the size becomes 0, ComputeScissor answers with its box
    // outside the view, and the clear touches no visible pixel.
    ApplyScissor({left, top, std::max(0.0, right - left), std::max(0.0, bottom - top)});
    gl.glClearColor(color.red, color.green, color.blue, color.alpha);
    gl.glClear(GL_COLOR_BUFFER_BIT);
    // Back to the clear colour from SetUpGLState, and then back to the clip's own box, which later
    // drawing in this frame relies on.
    gl.glClearColor(0, 0, 0, 0);
    ApplyClipScissor();
}

void LGLRenderer::FillAndFrameRect(const Rect& rect, const Color& fill, const Color& frame, float penWidth)
{
    // The fill comes first so that the frame lies on top of it. A part with alpha 0 is left out
    // altogether.
    if (fill.alpha > 0)
        FillRect(rect, fill, true);
    if (frame.alpha > 0)
        DrawRect(rect, frame, penWidth);
}

template <class Draw>
void LGLRenderer::CallCachedList(ConstRCPtr<LGLDisplayList>& slot, Draw draw)
{
    // The slot is a reference into the cache, so assigning to it is what keeps the list for later
    // calls. It is assigned only once the list is complete; if no list can be begun, the slot is
    // left alone and the next call tries again.
    if (!slot || !slot->HasName())
    {
        RCPtr<LGLDisplayList> made = LGLDisplayList::Create(1);
        if (made->BeginList(0) == 0)
        {
            draw();
            made->EndList();
            ++m_listCompiles;
            slot = made;
        }
        else
            draw();
    }
    // Serves both a list compiled just now and one from an earlier call: compiling records the
    // drawing, and this call makes it appear.
    if (slot)
        slot->CallLists(0, 1);
}

void LGLRenderer::DrawColorRectList(ColorRectListT<float>& list, const PointT<double>& offset, bool cache)
{
    if (!GetCurrentContext())
        return;
    auto& gl = GL();
    gl.glPushMatrix();
    gl.glTranslatef(static_cast<float>(offset.x), static_cast<float>(offset.y), 0);
    auto draw = [&] {
        const auto& rects = list.GetRects();
        const auto& colors = list.GetColors();
        // Runs from the last rectangle to the first, so that where they overlap the first one ends
        // up on top. The decrement inside the test keeps the unsigned index from wrapping, also
        // for an empty list.
        for (std::size_t i = rects.size(); i-- > 0;)
        {
            const RectT<float>& f = rects[i];
            // Position and size are scaled and rounded each for itself: x 1.2 and width 3.3 at
            // scale 2 become 2 and 7.
            const Rect scaled(RoundToInteger(f.x * list.GetScaleX()), RoundToInteger(f.y * list.GetScaleY()),
                              RoundToInteger(f.width * list.GetScaleX()), RoundToInteger(f.height * list.GetScaleY()));
            // Blending is essential here. This may be recorded into a display list, and the other
            // path of FillRect would fix the origin and clip of this moment in it, while a quad
            // follows the matrix in force when the list is called.
            FillRect(scaled, Color::FromARGB(colors[i]), true);
        }
    };
    if (cache)
    {
        // The flag is read and cleared before Acquire is told of it, so the next draw of an
        // unaltered list counts as unchanged and can use the compiled one again.
        const bool changed = list.IsChanged();
        list.SetChanged(false);
        CallCachedList(m_colorRectLists.Acquire(list, changed), draw);
    }
    else
    {
        // Drawing uncached also drops a list kept from before. The changed flag is not cleared
        // here, so a later cached draw still learns of the change.
        m_colorRectLists.Purge(list);
        draw();
    }
    gl.glPopMatrix();
}

void LGLRenderer::DrawLine(const PointT<float>& from, const PointT<float>& to, const Color& color, float penWidth)
{
    if (!GetCurrentContext())
        return;
    auto& gl = GL();
    gl.glDisable(GL_TEXTURE_2D);
    gl.glLineWidth(penWidth);
    SetColor(color);
    const float shift = PenShift(penWidth);
    gl.glBegin(GL_LINES);
    gl.glVertex2f(from.x + shift, from.y + shift);
    gl.glVertex2f(to.x + shift, to.y + shift);
    gl.glEnd();
}

// Polylines ------------------------------------------------------------------------------------

void LGLRenderer::DrawPoints(const PolylineT<float>& polyline, Primitive primitive)
{
    // Expects matrix and colour to be set by DrawPolylineWith, and may run while a display list is
    // being recorded. The pen width set below is then recorded too, so a cached list draws with
    // the width it was compiled with.
    auto& gl = GL();
    const auto& points = polyline.GetPoints();
    gl.glDisable(GL_TEXTURE_2D);
    switch (primitive)
    {
    case Primitive::Lines:
    case Primitive::LineStrip:
        gl.glLineWidth(polyline.GetPenWidth());
        gl.glEnableClientState(GL_VERTEX_ARRAY);
        // GL reads the points during glDrawArrays, also when it records a list, so the compiled
        // list holds its own copy and does not need this array later.
        gl.glVertexPointer(2, GL_FLOAT, sizeof(PointT<float>), points.data());
        gl.glDrawArrays(primitive == Primitive::Lines ? GL_LINES : GL_LINE_STRIP, 0,
                        static_cast<GLsizei>(points.size()));
        gl.glDisableClientState(GL_VERTEX_ARRAY);
        break;
    case Primitive::Outline:
        // Closed whether or not the last point repeats the first.
        gl.glLineWidth(polyline.GetPenWidth());
        gl.glBegin(GL_LINE_LOOP);
        for (const auto& p : points)
            gl.glVertex2f(p.x, p.y);
        gl.glEnd();
        break;
    case Primitive::Fill:
        // Split into simpler pieces because GL itself fills only convex polygons correctly.
        CGLPolygon().Tessellate(polyline);
        break;
    }
}

void LGLRenderer::DrawPolylineWith(PolylineT<float>& polyline, const Color& color, const PointT<float>& offset,
                                   const PointT<float>& scale, bool cacheable, Primitive primitive)
{
    if (!GetCurrentContext())
        return;
    static_assert(sizeof(PointT<float>) == 2 * sizeof(float), "points are packed pairs of floats");
    auto& gl = GL();
    // One polyline may be both filled and outlined, with a list in each of two caches but only one
    // changed flag. The sibling is the other of these two caches.
    ListCache* cache = &m_polylineLists;
    ListCache* sibling = nullptr;
    switch (primitive)
    {
    case Primitive::Lines:
        cache = &m_lineSegmentLists;
        break;
    case Primitive::LineStrip:
        cache = &m_polylineLists;
        break;
    case Primitive::Outline:
        cache = &m_outlineLists;
        sibling = &m_fillPolygonLists;
        break;
    case Primitive::Fill:
        cache = &m_fillPolygonLists;
        sibling = &m_outlineLists;
        break;
    }
    gl.glPushMatrix();
    const float shift = primitive == Primitive::Fill ? 0.0f : PenShift(polyline.GetPenWidth());
    // A point is scaled first, then moved: 3 at scale 2 with offset 10 and a pen of 1 lands at 6 +
    // 10 + 0.5 = 16.5. Offset, scale and colour are set outside the list, so one compiled list
    // serves them all without being compiled again.
    gl.glTranslatef(offset.x + shift, offset.y + shift, 0);
    gl.glScalef(scale.x, scale.y, 1);
    SetColor(color);
    if (cacheable)
    {
        // Whoever draws first clears the flag. When FillPolygon does so on a changed polyline, a
        // following DrawPolygon sees no change and would call the old outline, so the sibling's
        // list has to go now.
        const bool changed = polyline.IsChanged();
        polyline.SetChanged(false);
        if (changed && sibling)
            sibling->Purge(polyline);
        CallCachedList(cache->Acquire(polyline, changed), [&] { DrawPoints(polyline, primitive); });
    }
    else
    {
        // An uncached draw leaves no list of this shape in either cache. The changed flag stays as
        // it is for a later cached draw.
        cache->Purge(polyline);
        if (sibling)
            sibling->Purge(polyline);
        DrawPoints(polyline, primitive);
    }
    gl.glPopMatrix();
}

void LGLRenderer::DrawLineSegments(PolylineT<float>& polyline, const Color& color, const PointT<float>& offset,
                                   const PointT<float>& scale, bool keepCached)
{
    DrawPolylineWith(polyline, color, offset, scale, keepCached, Primitive::Lines);
}

void LGLRenderer::DrawPolyline(PolylineT<float>& polyline, const Color& color, const PointT<float>& offset,
                               const PointT<float>& scale, bool keepCached)
{
    DrawPolylineWith(polyline, color, offset, scale, keepCached, Primitive::LineStrip);
}

void LGLRenderer::DrawPolygon(PolylineT<float>& polyline, const Color& color, const PointT<float>& offset,
                              const PointT<float>& scale, bool keepCached)
{
    DrawPolylineWith(polyline, color, offset, scale, keepCached, Primitive::Outline);
}

void LGLRenderer::FillPolygon(PolylineT<float>& polyline, const Color& color, const PointT<float>& offset,
                              const PointT<float>& scale, bool keepCached)
{
    DrawPolylineWith(polyline, color, offset, scale, keepCached, Primitive::Fill);
}

// Bitmaps and surfaces -------------------------------------------------------------------------

void LGLRenderer::DrawBitmap(const ConstRCPtr<LBitmap>& bitmap, const Rect& target, ResizeType type)
{
    if (!bitmap)
        ThrowIfFailed(E_INVALIDARG, "VX::LGLRenderer::DrawBitmap", kSource, 1104);
    std::int32_t effective = static_cast<std::int32_t>(type);
    // At equal size the three ways of fitting give the same picture, and stretching does it with a
    // single Draw call.
    if (bitmap->GetWidth() == target.width && bitmap->GetHeight() == target.height)
        effective = static_cast<std::int32_t>(ResizeType::Stretch);
    if (effective < 0 || effective > 2)
        Throw<std::logic_error>("Invalid ResizeType passed to DrawBitmap!", "VX::LGLRenderer::DrawBitmap", kSource,
                                1154);
    // Tested after the arguments, so a null bitmap throws even when no frame is open.
    if (!GetCurrentContext() || !bitmap->HasDrawableArea() || target.width <= 0 || target.height <= 0)
        return;

    ConstRCPtr<LGLTexture>& slot = m_textures.Acquire(bitmap);
    // Uploads again when the slot is empty, when its texture has no name or reports itself no
    // longer current, or when GL does not know the name.
    if (!slot || !slot->HasName() || !slot->IsCurrent() || !GL().glIsTexture(slot->GetName()))
    {
        // A new texture is filled first and put in the slot only if that worked; on failure
        // nothing is drawn and the slot keeps what it had.
        RCPtr<LGLTexture> texture = LGLTexture::Create();
        if (texture->SetBitmap(bitmap) != 0)
            return;
        ++m_textureUploads;
        slot = texture;
    }
    LGLTexture& texture = *slot;
    GL().glColor4f(1, 1, 1, 1);
    const float sx = static_cast<float>(bitmap->GetX()), sy = static_cast<float>(bitmap->GetY());
    const float bw = static_cast<float>(bitmap->GetWidth()), bh = static_cast<float>(bitmap->GetHeight());
    const float left = static_cast<float>(target.x), top = static_cast<float>(target.y);
    const float right = left + static_cast<float>(target.width), bottom = top + static_cast<float>(target.height);
    // Edges (left, top, right, bottom) in the fields x, y, width, height.
    if (effective == static_cast<std::int32_t>(ResizeType::Stretch))
        texture.Draw({sx, sy, sx + bw, sy + bh}, {left, top, right, bottom});
    else if (effective == static_cast<std::int32_t>(ResizeType::Tile))
    {
        // Whole copies, the last of each row and column cut at the target's edges. Only the
        // copies that meet the clip and the view are drawn (the scissor hides the others), so a
        // huge target costs no more than the screen; positions are counted in whole tiles, not
        // summed in floats that stop growing far from zero.
        const RenderState& state = GetRenderState();
        const Rect& view = GetCurrentContext()->GetViewBounds();
        // All limits are in the target's coordinates, relative to the origin. The view starts at 0
        // in the window, which is -origin.x here: with the origin at 100 its left edge is -100.
        const double x0 = std::max({static_cast<double>(target.x), state.clip.x, -state.origin.x});
        const double y0 = std::max({static_cast<double>(target.y), state.clip.y, -state.origin.y});
        const double x1 = std::min({static_cast<double>(target.x) + target.width, state.clip.Right(),
                                    static_cast<double>(view.width) - state.origin.x});
        const double y1 = std::min({static_cast<double>(target.y) + target.height, state.clip.Bottom(),
                                    static_cast<double>(view.height) - state.origin.y});
        if (!(x1 > x0 && y1 > y0))
            return;
        const double tileWidth = bitmap->GetWidth(), tileHeight = bitmap->GetHeight();
        // With a target at 0, tiles 32 wide and a visible stretch from 100 to 200, the first
        // column is floor(3.125) = 3 and the end ceil(6.25) = 7, so columns 3 to 6 are drawn.
        const auto firstColumn = static_cast<std::int64_t>(std::floor((x0 - target.x) / tileWidth));
        const auto endColumn = static_cast<std::int64_t>(std::ceil((x1 - target.x) / tileWidth));
        const auto firstRow = static_cast<std::int64_t>(std::floor((y0 - target.y) / tileHeight));
        const auto endRow = static_cast<std::int64_t>(std::ceil((y1 - target.y) / tileHeight));
        const double targetRight = static_cast<double>(target.x) + target.width;
        const double targetBottom = static_cast<double>(target.y) + target.height;
        for (std::int64_t column = firstColumn; column < endColumn; ++column)
            for (std::int64_t row = firstRow; row < endRow; ++row)
            {
                const double x = target.x + static_cast<double>(column) * tileWidth;
                const double y = target.y + static_cast<double>(row) * tileHeight;
                // In a target 100 wide, the tile 32 wide that starts at 96 gets min(32, 4) = 4.
                // The source is cut by the same amount, so the pixels are cropped, not squeezed.
                const double w = std::min(tileWidth, targetRight - x), h = std::min(tileHeight, targetBottom - y);
                texture.Draw({sx, sy, sx + static_cast<float>(w), sy + static_cast<float>(h)},
                             {static_cast<float>(x), static_cast<float>(y), static_cast<float>(x + w),
                              static_cast<float>(y + h)});
            }
    }
    else
    {
        // Centred at its own size and cut at the target's edges, as a tile is.
        const float x = left + static_cast<float>((target.width - bitmap->GetWidth()) / 2);
        const float y = top + static_cast<float>((target.height - bitmap->GetHeight()) / 2);
        const float x0 = std::max(x, left), y0 = std::max(y, top);
        const float x1 = std::min(x + bw, right), y1 = std::min(y + bh, bottom);
        // A bitmap larger than the target starts outside it: 15 wide in 10 gives (10 - 15) / 2 =
        // -2, so 2 source columns are skipped on the left and the next 10 are drawn.
        if (x1 > x0 && y1 > y0)
            texture.Draw({sx + (x0 - x), sy + (y0 - y), sx + (x1 - x), sy + (y1 - y)}, {x0, y0, x1, y1});
    }
}

VXRESULT LGLRenderer::DrawSurface(const ConstRCPtr<LRenderContextInfo>& source, const Point&, const Rect&)
{
    // No offscreen texture exists in this renderer: there is nothing to copy yet.
    if (!source || !source->IsOffscreen())
        return E_INVALIDARG;
    return 0;
}

VXRESULT LGLRenderer::PresentSurface(const ConstRCPtr<LRenderContextInfo>& context, const Point&)
{
    if (!context || !context->IsOffscreen())
        return E_INVALIDARG;
    return 0;
}

// Diagnostics ----------------------------------------------------------------------------------

std::int32_t LGLRenderer::GetCachedListCount(CacheKind kind) const
{
    // Counts entries that hold an object, not entries in use: a slot that was handed out but got
    // no list is not counted.
    auto count = [](const auto& cache) {
        std::int32_t n = 0;
        for (int i = 0; i < cache.GetCapacity(); ++i)
            n += cache.GetEntry(i).object ? 1 : 0;
        return n;
    };
    switch (kind)
    {
    case FillPolygonCache:
        return count(m_fillPolygonLists);
    case PolygonOutlineCache:
        return count(m_outlineLists);
    case LineSegmentCache:
        return count(m_lineSegmentLists);
    case PolylineCache:
        return count(m_polylineLists);
    case ColorRectCache:
        return count(m_colorRectLists);
    // CacheKindCount, and values outside the enumeration, hold no lists.
    default:
        return 0;
    }
}

std::int32_t LGLRenderer::GetCachedTextureCount() const
{
    std::int32_t n = 0;
    for (int i = 0; i < m_textures.GetCapacity(); ++i)
        n += m_textures.GetEntry(i).object ? 1 : 0;
    return n;
}

void RegisterOpenGLRenderer()
{
    // Only stores the function; no window or GL is touched until a renderer of this type is
    // created.
    LRenderer::SetFactory(RendererTypeOpenGL, &LGLRenderer::CreateRenderer);
}

} // namespace VX
