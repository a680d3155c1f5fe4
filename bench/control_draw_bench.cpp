// Repainting a tree of 501 controls (a root filling a 1000 x 700 window, 20 panels on a grid,
// 24 leaves stacked in each, one look apiece) in full and for one 12 x 12 dirty rectangle,
// against plain nodes holding the same rectangles and looks drawn by a direct recursive walk
// that makes the same clip, dirty-region and look calls. The renderer draws nothing and keeps
// the base render-state stack, so the comparison is of the tree walks and the looks.
#include "BenchSkinFactory.h"
#include "PanelGridSkin.h"
#include "Ratios.h"

#include "framework/controlbase/LControl.h"
#include "framework/controlbase/LRootWindow.h"
#include "framework/render/Look.h"
#include "framework/render/RectRegion.h"
#include "framework/render/Renderer.h"
#include "framework/skin/ControlFactory.h"
#include "platform/Resources.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

using VXBench::W;

namespace
{

// Inherits the base constructors so that InitRenderContextInfo below can build one from the view,
// window and offscreen values. The fixed viewport is larger than the 1000 x 700 scene.
class NullContext : public VX::LRenderContextInfo
{
public:
    using LRenderContextInfo::LRenderContextInfo;
    void GetMaxViewportSize(std::int32_t& width, std::int32_t& height) const override
    {
        width = 4096;
        height = 4096;
    }
};

// Counts fills; draws nothing.
class NullRenderer : public VX::LRenderer
{
public:
    // Fixed metrics that agree with each other: 12 above the baseline, given as a negative ascent,
    // and 4 below make the height of 16.
    VXRESULT GetFontMetrics(const VX::ConstRCPtr<VX::LFont>&, std::int32_t& height, std::int32_t& ascent,
                            std::int32_t& descent) override
    {
        height = 16;
        ascent = -12;
        descent = 4;
        return S_OK;
    }
    void MeasureText(VX::RectT<float>& out, const VX::String& text, const VX::ConstRCPtr<VX::LFont>&) override
    {
        // Every character counts 8 wide, so a text of 5 gives a 40 x 16 rectangle whose top lies
        // 12 above the baseline.
        out = VX::RectT<float>(0, -12, 8.0f * static_cast<float>(text.GetLength()), 16);
    }
    std::int32_t GetRendererType() override { return VX::RendererTypeGdiPlus; }
    VXRESULT InitRenderContextInfo(const VX::Rect& view, VX::WindowHandle window, std::int32_t offscreen,
                                   VX::ConstRCPtr<VX::LRenderContextInfo>& out) override
    {
        out = VX::ConstRCPtr<VX::LRenderContextInfo>(new NullContext(view, window, offscreen));
        return S_OK;
    }
    void DrawText(const VX::String&, const VX::ConstRCPtr<VX::LFont>&, const VX::Point&, const VX::Color&) override {}
    void DrawRect(const VX::Rect&, const VX::Color&, float) override {}
    // The one drawing call with an effect; the count becomes the "fills" counter of both
    // benchmarks.
    void FillRect(const VX::Rect&, const VX::Color&, bool) override { ++fills; }
    void FillAndFrameRect(const VX::Rect&, const VX::Color&, const VX::Color&, float) override {}
    void DrawColorRectList(VX::ColorRectListT<float>&, const VX::PointT<double>&, bool) override {}
    void DrawLine(const VX::PointT<float>&, const VX::PointT<float>&, const VX::Color&, float) override {}
    void DrawLineSegments(VX::PolylineT<float>&, const VX::Color&, const VX::PointT<float>&, const VX::PointT<float>&,
                          bool) override
    {
    }
    void DrawPolyline(VX::PolylineT<float>&, const VX::Color&, const VX::PointT<float>&, const VX::PointT<float>&,
                      bool) override
    {
    }
    void DrawPolygon(VX::PolylineT<float>&, const VX::Color&, const VX::PointT<float>&, const VX::PointT<float>&,
                     bool) override
    {
    }
    void FillPolygon(VX::PolylineT<float>&, const VX::Color&, const VX::PointT<float>&, const VX::PointT<float>&,
                     bool) override
    {
    }
    void DrawBitmap(const VX::ConstRCPtr<VX::LBitmap>&, const VX::Rect&, VX::ResizeType) override {}
    VXRESULT DrawSurface(const VX::ConstRCPtr<VX::LRenderContextInfo>&, const VX::Point&, const VX::Rect&) override
    {
        return S_OK;
    }
    VXRESULT PresentSurface(const VX::ConstRCPtr<VX::LRenderContextInfo>&, const VX::Point&) override { return S_OK; }

    std::int64_t fills = 0;
};

std::string SkinDocument()
{
    // Defines the look list "LL" that the grid document refers to, with one look of two parts: a
    // client part inset by 2 and 3, and a strip 3 high along the top. The root gets the look too,
    // and each leaf is as wide as its panel's client area less 2.
    return VXBench::PanelGridSkin(
        "<Colorizers><Colorizer Name='C' ColorType='SolidFill' Color='0xFF102030'/>"
        "<Colorizer Name='F' ColorType='SolidFill' Color='0xFF405060'/></Colorizers>"
        "<Parts><Part Name='P' Width='4' Height='4' ResizeType='Stretch' ColorizerName='C'/>"
        "<Part Name='B' Width='4' Height='4' ResizeType='Stretch' ColorizerName='F'/></Parts>"
        "<Looks><Look Name='L'><ClientPart Name='P' OffsetLeft='2' OffsetTop='3' OffsetRight='-2' "
        "OffsetBottom='-3'/><NonClientPart Name='B' OffsetLeft='0' OffsetTop='0' OffsetRight='0' "
        "Height='3'/></Look></Looks>"
        "<LookLists><LookList Name='LL' NumLooks='1'><Look Name='L' Index='0'/></LookList></LookLists>",
        true, [](int) { return " XSizeToControl='Client' XSizeRel='1' XSizeAbs='-2'"; });
}

// The tree, built, placed in its window and ready to paint.
class Scene
{
public:
    // The member m_factory is complete before this body runs, so the skin is loaded and
    // "Bench.Control" registered when the root is created by name. There is no system window to
    // report a size, so HandleResize is called by hand.
    Scene() : m_factory("BENCH_DRAW_SKIN", SkinDocument())
    {
        m_factory.Get().CreateTopLevelControl(W("root"), root);
        window = VX::LRootWindow::Create(renderer, nullptr);
        window->SetRootControl(root);
        window->SetWindowRect({0, 0, 1000, 700});
        window->HandleResize({1000, 700});
        renderer->InitRenderContextInfo({0, 0, 1000, 700}, nullptr, 1, context);
    }
    // Runs before any member is destroyed, so the tree is detached from its window while the
    // window, the root and the installed factory all still exist.
    ~Scene()
    {
        window->SetRootControl(nullptr);
        window->ReleaseInternalReferences();
    }

    // Declared first and so destroyed last, after the context, the tree and the window made with
    // it.
    const VX::RCPtr<NullRenderer> renderer = VX::RCPtr<NullRenderer>(new NullRenderer);
    VX::ConstRCPtr<VX::LRenderContextInfo> context;
    VX::RCPtr<VX::LControl> root;
    VX::RCPtr<VX::LRootWindow> window;

private:
    // Last, so that it goes first: the installed factory is cleared before the tree goes.
    VXBench::SkinFactory m_factory;
};

// The rectangles are given as edges, not sizes: 300 to 312 and 200 to 212 make the 12 x 12 one.
// With grid cells of about 200 x 175 it falls in the cell at column 1, row 1.
VX::LRectRegion Dirty(bool full)
{
    VX::LRectRegion dirty;
    if (full)
        dirty.AddRect(0, 0, 1000, 700);
    else
        dirty.AddRect(300, 200, 312, 212);
    return dirty;
}

void Repaint_Controls(benchmark::State& state)
{
    Scene scene;
    const VX::LRectRegion dirty = Dirty(state.range(0) != 0);
    VX::RCPtrArray<VX::LControl> floating;
    for (auto _ : state)
    {
        // The inner block ends the clip's life before RenderFinish, so the window-wide clip is
        // undone while the frame is still open.
        scene.renderer->RenderStart(scene.context);
        {
            VX::CAutoClip clip(scene.renderer, VX::RectT<double>(0, 0, 1000, 700), VX::RectT<double>(0, 0, 1000, 700),
                               nullptr, false);
            scene.root->Draw(scene.renderer, dirty, floating, false);
        }
        scene.renderer->RenderFinish(scene.context);
    }
    // Each benchmark run builds its own Scene, so the count starts at zero and the quotient is
    // fills per repaint. Equal values for controls and plain nodes show that both sides asked for
    // the same amount of filling.
    state.counters["fills"] = static_cast<double>(scene.renderer->fills) / static_cast<double>(state.iterations());
}

// The same rectangles and looks without the control machinery.
struct PlainNode
{
    // In the parent's child coordinates, as DrawPlain compares it with the clip that the parent
    // has set.
    VX::RectT<double> frame;
    VX::PointT<double> childOrigin;
    VX::ConstRCPtr<VX::LLook> look;
    std::vector<std::unique_ptr<PlainNode>> children;
};

// Takes a snapshot: rectangles are copied by value and looks are shared, so a control moved later
// would not move its node. Children are read in draw order, which makes the plain walk paint
// siblings in the same sequence as the list gives them.
std::unique_ptr<PlainNode> Copy(VX::LControl& control)
{
    auto node = std::make_unique<PlainNode>();
    node->frame = VX::RectT<double>(control.GetPosition().x, control.GetPosition().y, control.GetSize().x,
                                    control.GetSize().y);
    node->look = control.GetLook(-1);
    // Where the children's (0, 0) lies within the node. A look rectangle at (2, 3) and a scroll
    // offset of (0, 10) give (2, -7): scrolling down moves the children up.
    node->childOrigin = control.GetLookRect(-1).TopLeft() - control.GetScrollOffset();
    for (std::uint32_t i = 0; i < control.GetChildren().GetCount(); ++i)
        node->children.push_back(Copy(*control.GetChildren().GetAt(i, VX::LControl::ChildControlList::DrawOrder)));
    return node;
}

// Clips to the node's frame, tests it against the dirty region, draws the look, then clips to the
// client area for the children. Either early exit leaves out the whole subtree, and the clip
// objects restore the render state on each way out.
void DrawPlain(const PlainNode& node, const VX::ConstRCPtr<VX::LRenderer>& renderer, const VX::LRectRegion& dirty)
{
    VX::RenderState& state = renderer->GetRenderState();
    // Refers to the live render state, not to a copy, so the four edges below must be worked out
    // before the next clip changes it.
    const VX::RectT<double>& c = state.clip;
    const double left = std::max(node.frame.x, c.x);
    const double top = std::max(node.frame.y, c.y);
    const double right = std::min(node.frame.Right(), c.Right());
    const double bottom = std::min(node.frame.Bottom(), c.Bottom());
    // A frame from 10 to 30 under a clip from 0 to 25 leaves 10 to 25 and is drawn; one that
    // starts at 25 leaves no width and is skipped, as touching edges do not count.
    if (right - left <= 0.0 || bottom - top <= 0.0)
        return;
    VX::CAutoClip frame(renderer, node.frame, VX::RectT<double>(left, top, right - left, bottom - top), nullptr, true);
    // Comes after the clip because the node's rectangle is now given from (0, 0), and the origin
    // that places it in the window is read from the updated state.
    if (!dirty.IntersectsRect(VX::RectT<double>(0, 0, node.frame.width, node.frame.height),
                              renderer->GetRenderState().origin))
        return;
    node.look->DrawClientPart(*renderer, dirty);
    node.look->DrawNonClientParts(*renderer, dirty);
    // Spares the 480 leaves a second clip that nothing would be drawn in.
    if (node.children.empty())
        return;
    const VX::Rect client = node.look->GetClientRect();
    // The first rectangle places the children's coordinates, the second bounds what may show. They
    // differ once the node is scrolled, so children shifted by the offset are still cut at the
    // client area.
    VX::CAutoClip children(renderer,
                           VX::RectT<double>(node.childOrigin.x, node.childOrigin.y, client.width, client.height),
                           VX::RectT<double>(client.x, client.y, client.width, client.height), node.look->GetStencil(),
                           true);
    for (const auto& child : node.children)
        DrawPlain(*child, renderer, dirty);
}

void Repaint_PlainNodes(benchmark::State& state)
{
    Scene scene;
    // Copied after Scene has sized the window, so the frames are those the controls are drawn
    // with, and outside the loop, so copying is not timed.
    const std::unique_ptr<PlainNode> tree = Copy(*scene.root);
    const VX::LRectRegion dirty = Dirty(state.range(0) != 0);
    for (auto _ : state)
    {
        scene.renderer->RenderStart(scene.context);
        {
            VX::CAutoClip clip(scene.renderer, VX::RectT<double>(0, 0, 1000, 700), VX::RectT<double>(0, 0, 1000, 700),
                               nullptr, false);
            DrawPlain(*tree, scene.renderer, dirty);
        }
        scene.renderer->RenderFinish(scene.context);
    }
    state.counters["fills"] = static_cast<double>(scene.renderer->fills) / static_cast<double>(state.iterations());
}

// 1: the whole window, 0: one small rectangle.
BENCHMARK(Repaint_PlainNodes)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(Repaint_Controls)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

} // namespace

// Neither benchmark asks for real time, so the ratios compare CPU time per repaint.
VX_BENCHMARK_MAIN_WITH_RATIOS({"501 controls repainted in full", "Repaint_Controls/1", "Repaint_PlainNodes/1"},
                              {"501 controls repainted for a 12 x 12 rectangle", "Repaint_Controls/0",
                               "Repaint_PlainNodes/0"})
