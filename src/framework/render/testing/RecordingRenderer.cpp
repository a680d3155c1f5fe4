/*
 * Stands in for a real renderer by writing down each drawing or state call as text instead of
 * producing pixels. Drawing methods only call Record; methods that change the view, stencil,
 * context, clip or translation record first and then call LRenderer, so the base class keeps real
 * state. Record stores the name and arguments together with the render state and stack depths of
 * that moment. GetCallTexts and GetCallsNamed read the log back, while the font methods count
 * their calls and answer from preset metrics.
 */
#include "framework/render/testing/RecordingRenderer.h"

#include "framework/core/String.h"

#include <charconv>
#include <cstdio>

namespace VX::Testing
{

namespace
{

// Must match the names passed to Record letter for letter. A new drawing method has to be added
// here, or GetCallTexts(true) will leave it out.
const char* const kDrawingNames[] = {"DrawText",     "DrawRect",         "FillRect",    "FillAndFrameRect",
                                     "DrawColorRectList", "DrawLine",    "DrawLineSegments", "DrawPolyline",
                                     "DrawPolygon",  "FillPolygon",      "DrawBitmap",  "DrawSurface",
                                     "PresentSurface"};

// Null gets a fixed word because the text of %p for null differs between C libraries. Other
// addresses change from run to run, so compare them only within one process.
std::string Pointer(const void* p)
{
    if (!p)
        return "null";
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%p", p);
    return buffer;
}

} // namespace

// A call without arguments, such as PushState, gives its bare name with no trailing space.
std::string RecordedCall::ToString() const
{
    return arguments.empty() ? name : name + " " + arguments;
}

// Compares text, not pointers, because name is a std::string.
bool RecordedCall::IsDrawing() const
{
    for (const char* drawing : kDrawingNames)
        if (name == drawing)
            return true;
    return false;
}

std::string LRecordingRenderer::Number(double v)
{
    // The shortest text that reads back as the same double.
    char buffer[64];
    // Does not depend on the locale: 1.5 gives "1.5" and 2.0 gives "2". No terminator is written,
    // hence the string built from two pointers; 64 characters are more than the shortest form of a
    // double can need.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, result.ptr);
}

std::string LRecordingRenderer::Text(const Rect& r)
{
    return "(" + std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + "," +
           std::to_string(r.height) + ")";
}

std::string LRecordingRenderer::Text(const RectT<double>& r)
{
    return "(" + Number(r.x) + "," + Number(r.y) + "," + Number(r.width) + "," + Number(r.height) + ")";
}

// Widens to double first, so the text shows the float's exact neighbour: 0.5f stays "0.5", but
// 0.1f reads "0.10000000149011612". Pen widths and float points behave the same.
std::string LRecordingRenderer::Text(const RectT<float>& r)
{
    return Text(RectT<double>(r.x, r.y, r.width, r.height));
}

std::string LRecordingRenderer::Text(const Point& p)
{
    return "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
}

std::string LRecordingRenderer::Text(const PointT<double>& p)
{
    return "(" + Number(p.x) + "," + Number(p.y) + ")";
}

std::string LRecordingRenderer::Text(const PointT<float>& p)
{
    return Text(PointT<double>(p.x, p.y));
}

std::string LRecordingRenderer::Text(const Color& c)
{
    char buffer[16];
    // Eight digits with leading zeros kept, so a value of 0x00FF0000 reads "#00FF0000".
    std::snprintf(buffer, sizeof buffer, "#%08X", c.ToARGB());
    return buffer;
}

// Quotes make empty text and outer spaces visible; quotes inside the text are not escaped.
std::string LRecordingRenderer::Text(const String& s)
{
    return std::string("\"") + s.ToNarrow().GetText() + "\"";
}

// Callers that also forward to LRenderer call this first, so state and both depths describe the
// moment before the call takes effect.
void LRecordingRenderer::Record(const char* name, std::string arguments)
{
    RecordedCall call;
    call.name = name;
    call.arguments = std::move(arguments);
    call.state = GetRenderState();
    const LRenderContextInfo* context = GetCurrentContext();
    // Outside any context there is no state stack, and the depth is 0.
    call.stateDepth = context ? context->GetStateStack().size() : 0;
    call.contextDepth = GetContextCount();
    m_calls.push_back(std::move(call));
}

// Keeps the order of the calls; with drawingOnly, state and context calls are left out.
std::vector<std::string> LRecordingRenderer::GetCallTexts(bool drawingOnly) const
{
    std::vector<std::string> texts;
    for (const RecordedCall& call : m_calls)
        if (!drawingOnly || call.IsDrawing())
            texts.push_back(call.ToString());
    return texts;
}

// The pointers lead into m_calls, so the next recorded call may invalidate them when the vector
// grows. Fetch them after the drawing is done.
std::vector<const RecordedCall*> LRecordingRenderer::GetCallsNamed(const std::string& name) const
{
    std::vector<const RecordedCall*> found;
    for (const RecordedCall& call : m_calls)
        if (call.name == name)
            found.push_back(&call);
    return found;
}

// Makes a context with no window and an offscreen value of 0 and, unlike InitRenderContextInfo,
// leaves no entry in the log.
ConstRCPtr<LRenderContextInfo> LRecordingRenderer::MakeContext(const Rect& view)
{
    return ConstRCPtr<LRenderContextInfo>(new LRecordingRenderContext(view, nullptr, 0));
}

// Counted but not logged, and the same for every font. With m_measuresFonts off the outputs keep
// the caller's values although the result is still S_OK.
VXRESULT LRecordingRenderer::GetFontMetrics(const ConstRCPtr<LFont>&, std::int32_t& height, std::int32_t& ascent,
                                            std::int32_t& descent)
{
    ++m_fontMetricsCount;
    if (m_measuresFonts)
    {
        height = m_metrics.height;
        ascent = m_metrics.ascent;
        descent = m_metrics.descent;
    }
    return S_OK;
}

void LRecordingRenderer::MeasureText(RectT<float>& out, const String& text, const ConstRCPtr<LFont>&)
{
    ++m_measureTextCount;
    // A width function, if set, decides; otherwise each character is equally wide, so 5 characters
    // at a charWidth of 7 measure 35.
    const float width = m_textWidth ? m_textWidth(text) : static_cast<float>(text.GetLength()) * m_metrics.charWidth;
    // The y field carries the ascent, not a position, and the height comes from the same metrics
    // GetFontMetrics reports.
    out = RectT<float>(0.0f, static_cast<float>(m_metrics.ascent), width, static_cast<float>(m_metrics.height));
}

VXRESULT LRecordingRenderer::InitRenderContextInfo(const Rect& view, WindowHandle window, std::int32_t offscreen,
                                                   ConstRCPtr<LRenderContextInfo>& out)
{
    // The window handle is passed to the context but kept out of the text.
    Record("InitRenderContextInfo", Text(view) + " offscreen=" + std::to_string(offscreen));
    out = ConstRCPtr<LRenderContextInfo>(new LRecordingRenderContext(view, window, offscreen));
    return S_OK;
}

VXRESULT LRecordingRenderer::SetViewBounds(const Rect& bounds)
{
    Record("SetViewBounds", Text(bounds));
    return LRenderer::SetViewBounds(bounds);
}

// Only the stencil's size is logged, not its contents; a null stencil is logged as "null" and
// still forwarded.
VXRESULT LRecordingRenderer::SetStencil(const ConstRCPtr<LStencil>& stencil)
{
    Record("SetStencil", stencil ? "(" + std::to_string(stencil->GetWidth()) + "," +
                                       std::to_string(stencil->GetHeight()) + ")"
                                 : "null");
    return LRenderer::SetStencil(stencil);
}

VXRESULT LRecordingRenderer::RenderStart(const ConstRCPtr<LRenderContextInfo>& context)
{
    // Recorded before the base class sees the context, so contextDepth is the count from before
    // this start.
    Record("RenderStart", Pointer(context.Get()));
    return LRenderer::RenderStart(context);
}

VXRESULT LRecordingRenderer::RenderFinish(const ConstRCPtr<LRenderContextInfo>& context)
{
    // Recorded before the base class acts, so the entry still carries the state and depth in force
    // until now.
    Record("RenderFinish", Pointer(context.Get()));
    return LRenderer::RenderFinish(context);
}

void LRecordingRenderer::DrawText(const String& text, const ConstRCPtr<LFont>& font, const Point& position,
                                  const Color& color)
{
    // Face name and size, or "null" without a font. A full entry looks like: DrawText "Hi"
    // font=Sans/12 (3,4) #FF000000.
    const std::string fontText = font ? Text(font->GetFaceName()) + "/" + Number(font->GetSize()) : "null";
    Record("DrawText", Text(text) + " font=" + fontText + " " + Text(position) + " " + Text(color));
}

void LRecordingRenderer::DrawRect(const Rect& rect, const Color& color, float penWidth)
{
    Record("DrawRect", Text(rect) + " " + Text(color) + " pen=" + Number(penWidth));
}

void LRecordingRenderer::FillRect(const Rect& rect, const Color& color, bool blend)
{
    Record("FillRect", Text(rect) + " " + Text(color) + " blend=" + (blend ? "1" : "0"));
}

void LRecordingRenderer::FillAndFrameRect(const Rect& rect, const Color& fill, const Color& frame, float penWidth)
{
    Record("FillAndFrameRect", Text(rect) + " " + Text(fill) + " " + Text(frame) + " pen=" + Number(penWidth));
}

// Logs how many rectangles the list has, not their places or colours, so two lists of equal length
// look alike.
void LRecordingRenderer::DrawColorRectList(ColorRectListT<float>& list, const PointT<double>& offset, bool cache)
{
    Record("DrawColorRectList", "count=" + std::to_string(list.GetCount()) + " " + Text(offset) +
                                    " cache=" + (cache ? "1" : "0"));
}

void LRecordingRenderer::DrawLine(const PointT<float>& from, const PointT<float>& to, const Color& color,
                                  float penWidth)
{
    Record("DrawLine", Text(from) + " " + Text(to) + " " + Text(color) + " pen=" + Number(penWidth));
}

// Shared by the four polyline methods, which differ only in the name. The number of points is
// logged instead of their coordinates, and the polyline is left unchanged.
void LRecordingRenderer::RecordPolyline(const char* name, const PolylineT<float>& polyline, const Color& color,
                                        const PointT<float>& offset, const PointT<float>& scale, bool keepCached)
{
    Record(name, "points=" + std::to_string(polyline.GetPoints().size()) + " " + Text(color) + " " + Text(offset) +
                     " " + Text(scale) + " keep=" + (keepCached ? "1" : "0"));
}

void LRecordingRenderer::DrawLineSegments(PolylineT<float>& polyline, const Color& color, const PointT<float>& offset,
                                          const PointT<float>& scale, bool keepCached)
{
    RecordPolyline("DrawLineSegments", polyline, color, offset, scale, keepCached);
}

void LRecordingRenderer::DrawPolyline(PolylineT<float>& polyline, const Color& color, const PointT<float>& offset,
                                      const PointT<float>& scale, bool keepCached)
{
    RecordPolyline("DrawPolyline", polyline, color, offset, scale, keepCached);
}

void LRecordingRenderer::DrawPolygon(PolylineT<float>& polyline, const Color& color, const PointT<float>& offset,
                                     const PointT<float>& scale, bool keepCached)
{
    RecordPolyline("DrawPolygon", polyline, color, offset, scale, keepCached);
}

void LRecordingRenderer::FillPolygon(PolylineT<float>& polyline, const Color& color, const PointT<float>& offset,
                                     const PointT<float>& scale, bool keepCached)
{
    RecordPolyline("FillPolygon", polyline, color, offset, scale, keepCached);
}

void LRecordingRenderer::DrawBitmap(const ConstRCPtr<LBitmap>& bitmap, const Rect& target, ResizeType type)
{
    // The bitmap is identified by address and the resize type by its numeric value, so reordering
    // ResizeType would change the recorded text.
    Record("DrawBitmap", Pointer(bitmap.Get()) + " " + Text(target) + " type=" +
                             std::to_string(static_cast<std::int32_t>(type)));
}

// Reports success without copying anything; source and target stay as they were.
VXRESULT LRecordingRenderer::DrawSurface(const ConstRCPtr<LRenderContextInfo>& source, const Point& position,
                                         const Rect& sourceRect)
{
    Record("DrawSurface", Pointer(source.Get()) + " " + Text(position) + " " + Text(sourceRect));
    return S_OK;
}

VXRESULT LRecordingRenderer::PresentSurface(const ConstRCPtr<LRenderContextInfo>& context, const Point& position)
{
    Record("PresentSurface", Pointer(context.Get()) + " " + Text(position));
    return S_OK;
}

// The point is logged as passed in, before the base class combines it with the current state.
void LRecordingRenderer::PushTranslate(const PointT<double>& p)
{
    Record("PushTranslate", Text(p));
    LRenderer::PushTranslate(p);
}

// Logs only whether a stencil was given, while the base class receives the stencil itself.
void LRecordingRenderer::PushClip(const RectT<double>& frame, const RectT<double>& clip,
                                  const ConstRCPtr<LStencil>& stencil, bool intersect)
{
    Record("PushClip", Text(frame) + " " + Text(clip) + " stencil=" + (stencil ? "1" : "0") +
                           " intersect=" + (intersect ? "1" : "0"));
    LRenderer::PushClip(frame, clip, stencil, intersect);
}

void LRecordingRenderer::PushState()
{
    Record("PushState", "");
    LRenderer::PushState();
}

// Recording first means the entry holds the state that is about to be dropped, not the one
// restored.
void LRecordingRenderer::PopState()
{
    Record("PopState", "");
    LRenderer::PopState();
}

void LRecordingRenderer::SetClipRect(const RectT<double>& clip)
{
    // The rectangle is the caller's argument; the clip in the entry's state is still the previous
    // one.
    Record("SetClipRect", Text(clip));
    LRenderer::SetClipRect(clip);
}

void LRecordingRenderer::Translate(const PointT<double>& p)
{
    Record("Translate", Text(p));
    LRenderer::Translate(p);
}

} // namespace VX::Testing
