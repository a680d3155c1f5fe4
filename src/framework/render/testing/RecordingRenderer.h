#pragma once
// A renderer for tests: draws nothing, records every call with its arguments as text and the
// render state it was made in, and measures with fixed metrics (every character the same
// width unless a width function is set). The state operations keep the base behaviour, so the
// states recorded are those a real renderer would see. UI thread only.

#include "framework/render/Renderer.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace VX::Testing
{

struct RecordedCall
{
    std::string name;      // "FillRect"
    std::string arguments; // "(0,0,10,10) #FF102030 blend=1"
    RenderState state;     // the current state when the call came (the scratch one outside a frame)
    std::size_t stateDepth = 0;   // entries on the current context's state stack
    std::size_t contextDepth = 0; // open frames

    // name and arguments, separated by a space when there are arguments
    std::string ToString() const;
    bool IsDrawing() const;
};

class LRecordingRenderContext : public LRenderContextInfo
{
public:
    using LRenderContextInfo::LRenderContextInfo;
    void GetMaxViewportSize(std::int32_t& width, std::int32_t& height) const override
    {
        width = 4096;
        height = 4096;
    }
};

class LRecordingRenderer : public LRenderer
{
public:
    static RCPtr<LRecordingRenderer> Create() { return RCPtr<LRecordingRenderer>(new LRecordingRenderer); }

    struct Metrics
    {
        std::int32_t height = 16;
        std::int32_t ascent = -12;
        std::int32_t descent = 4;
        float charWidth = 8.0f;
    };
    void SetMetrics(const Metrics& metrics) { m_metrics = metrics; }
    const Metrics& GetMetrics() const { return m_metrics; }
    // Replaces characters × charWidth; x of the measured rectangle stays 0.
    void SetTextWidth(std::function<float(const String&)> width) { m_textWidth = std::move(width); }
    // When set, GetFontMetrics leaves the metrics unwritten (a renderer that cannot measure).
    void SetMeasuresFonts(bool measures) { m_measuresFonts = measures; }
    void SetRendererType(std::int32_t type) { m_type = type; }

    const std::vector<RecordedCall>& GetCalls() const { return m_calls; }
    // The calls' texts, optionally only the drawing operations (DrawText .. PresentSurface).
    std::vector<std::string> GetCallTexts(bool drawingOnly = false) const;
    // Only the calls of these names.
    std::vector<const RecordedCall*> GetCallsNamed(const std::string& name) const;
    void ClearCalls() { m_calls.clear(); }
    // Measuring calls are counted, not recorded: layout measures far more often than it draws.
    std::int32_t GetFontMetricsCount() const { return m_fontMetricsCount; }
    std::int32_t GetMeasureTextCount() const { return m_measureTextCount; }

    // A recording context of the view size.
    ConstRCPtr<LRenderContextInfo> MakeContext(const Rect& view);

    VXRESULT GetFontMetrics(const ConstRCPtr<LFont>& font, std::int32_t& height, std::int32_t& ascent,
                            std::int32_t& descent) override;
    void MeasureText(RectT<float>& out, const String& text, const ConstRCPtr<LFont>& font) override;
    std::int32_t GetRendererType() override { return m_type; }
    VXRESULT InitRenderContextInfo(const Rect& view, WindowHandle window, std::int32_t offscreen,
                                   ConstRCPtr<LRenderContextInfo>& out) override;

    VXRESULT SetViewBounds(const Rect& bounds) override;
    VXRESULT SetStencil(const ConstRCPtr<LStencil>& stencil) override;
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

    void PushTranslate(const PointT<double>& p) override;
    void PushClip(const RectT<double>& frame, const RectT<double>& clip, const ConstRCPtr<LStencil>& stencil,
                  bool intersect) override;
    void PushState() override;
    void PopState() override;
    void SetClipRect(const RectT<double>& clip) override;
    void Translate(const PointT<double>& p) override;

    // Text forms used in the recorded arguments.
    static std::string Text(const Rect& r);
    static std::string Text(const RectT<double>& r);
    static std::string Text(const RectT<float>& r);
    static std::string Text(const Point& p);
    static std::string Text(const PointT<double>& p);
    static std::string Text(const PointT<float>& p);
    static std::string Text(const Color& c); // "#AARRGGBB"
    static std::string Text(const String& s);
    static std::string Number(double v);

protected:
    LRecordingRenderer() = default;

private:
    void Record(const char* name, std::string arguments);
    void RecordPolyline(const char* name, const PolylineT<float>& polyline, const Color& color,
                        const PointT<float>& offset, const PointT<float>& scale, bool keepCached);

    std::vector<RecordedCall> m_calls;
    Metrics m_metrics;
    std::function<float(const String&)> m_textWidth;
    bool m_measuresFonts = true;
    std::int32_t m_type = RendererTypeGdiPlus;
    std::int32_t m_fontMetricsCount = 0;
    std::int32_t m_measureTextCount = 0;
};

} // namespace VX::Testing
