/*
 * Checks the renderer's frames and state stack through a renderer that logs its calls, so results
 * can be read both from the render state and from the order of backend operations. The state tests
 * start from Frame, which opens one context; pushes then save origin, clip, opacity and stencil,
 * and pops must bring them back. The scope guards work on the same stack, with their destructors
 * doing the popping. The last tests cover creation by type number, the Direct3D renderer's answers
 * and the log itself.
 */
#include "ThrownText.h"

#include "framework/render/Renderer.h"
#include "framework/render/direct3d/D3D9Renderer.h"
#include "framework/render/testing/RecordingRenderer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{

using VX::ConstRCPtr;
using VX::LRenderContextInfo;
using VX::LRenderer;
using VX::LStencil;
using VX::PointT;
using VX::RectT;
using VX::Testing::LRecordingRenderer;

// The near edge of the unbounded clip is the double that results when -5e15 passes through float.
// Neighbouring floats are far more than one unit apart here, so the plain decimal number would
// fail an exact comparison.
constexpr double kU0 = -5000000136282112.0;
// This is a size, not a far edge: counted from kU0 it reaches to about +5e15, so the clip is
// centred on zero.
constexpr double kUS = 10000000272564224.0;

// Leaves its frame open: nothing calls RenderFinish, so a test ends with the context still
// current.
struct Frame
{
    // Members are initialised in order of declaration and the context is made by the renderer, so
    // renderer must stay first.
    VX::RCPtr<LRecordingRenderer> renderer = LRecordingRenderer::Create();
    ConstRCPtr<LRenderContextInfo> context = renderer->MakeContext({0, 0, 200, 100});
    Frame() { renderer->RenderStart(context); }
    VX::RenderState& State() { return context->GetRenderState(); }
    std::size_t Depth() { return context->GetStateStack().size(); }
};

TEST(RenderContext, a_fresh_context_is_unbounded_opaque_and_without_stencil)
{
    ConstRCPtr<LRenderContextInfo> context(new VX::LD3D9RenderContextInfo({1, 2, 3, 4}, nullptr, 0));
    const VX::RenderState& state = context->GetRenderState();
    EXPECT_EQ(state.origin, (PointT<double>(0, 0)));
    EXPECT_EQ(state.clip, (RectT<double>(kU0, kU0, kUS, kUS)));
    EXPECT_EQ(static_cast<double>(static_cast<float>(-5e15)), kU0);
    EXPECT_EQ(static_cast<double>(static_cast<float>(1e16)), kUS);
    EXPECT_EQ(state.opacity, 1.0f);
    EXPECT_FALSE(state.stencilActive);
    EXPECT_TRUE(state.stencil.IsNull());
    EXPECT_TRUE(context->GetStateStack().empty());
    EXPECT_TRUE(context->GetDirtyRegion().IsEmpty());
    EXPECT_EQ(context->GetWindow(), nullptr);
    EXPECT_EQ(context->GetViewBounds(), VX::Rect(1, 2, 3, 4));
    // Starting at -1 shows that both are written: untouched they would add up to -2.
    int width = -1, height = -1;
    context->GetMaxViewportSize(width, height);
    EXPECT_EQ(width + height, 0);

    ConstRCPtr<LStencil> stencil = LStencil::Create(120, 40);
    EXPECT_EQ(stencil->GetBounds(), VX::Rect(0, 0, 120, 40));
    ConstRCPtr<LStencil> copy = stencil->CreateStencilCopy();
    EXPECT_NE(copy.Get(), stencil.Get());
    EXPECT_EQ(copy->GetBounds(), stencil->GetBounds());
}

TEST(RenderFrames, contexts_nest_and_must_close_in_order)
{
    auto renderer = LRecordingRenderer::Create();
    auto a = renderer->MakeContext({0, 0, 10, 10});
    auto b = renderer->MakeContext({0, 0, 10, 10});
    const char* source = " : VXFramework\\Renderer\\Renderer : Line ";

    // No frame is open for these two calls, so a finish without a start counts as a mismatch.
    EXPECT_EQ(ThrownText([&] { renderer->RenderStart(nullptr); }),
              std::string("Runtime Error : Render context is NULL : VX::LRenderer::RenderStart") + source + "232");
    EXPECT_EQ(ThrownText([&] { renderer->RenderFinish(a); }),
              std::string("Runtime Error : RenderFinish context does not match RenderStart context : "
                          "VX::LRenderer::RenderFinish") + source + "251");

    renderer->RenderStart(a);
    renderer->RenderStart(b);
    // The current context is b, not a, so the check for reentry has to look through the open
    // contexts and not just at the newest.
    EXPECT_EQ(ThrownText([&] { renderer->RenderStart(a); }),
              std::string("Runtime Error : Render context reentered. : VX::LRenderer::RenderStart") + source + "238");
    EXPECT_EQ(ThrownText([&] { renderer->RenderFinish(a); }).substr(0, 30), "Runtime Error : RenderFinish c");
    EXPECT_EQ(renderer->GetContextCount(), 2u) << "a failed call changes nothing";
    EXPECT_EQ(renderer->GetCurrentContext(), b.Get());
    renderer->RenderFinish(b);
    EXPECT_EQ(renderer->GetCurrentContext(), a.Get());
    renderer->RenderFinish(a);
    EXPECT_EQ(renderer->GetContextCount(), 0u);
    EXPECT_EQ(renderer->GetCurrentContext(), nullptr);
}

TEST(RenderState, nested_pushes_give_the_expected_origin_and_clip)
{
    // Each step runs on the state the previous steps left.
    struct Step
    {
        const char* what;
        std::function<void(LRenderer&)> run;
        // Where local zero lies in window coordinates; the clip is stated relative to it.
        PointT<double> origin;
        RectT<double> clip;
        std::size_t depth;
    };
    const auto none = ConstRCPtr<LStencil>();
    // In the first clip row (10.4, 20.6) rounds to (10, 21), while the clip edges 0.5 and 9.5 are
    // floored to 0 and 9. In the intersecting row the frame starts at (2, 3) and the current clip
    // ends at 9 on both axes, so 7 by 6 remains, and seen from the new origin (10+2, 21+3) it
    // starts at zero. The translation (0.5, -1.5) becomes (1, -2) and shifts the clip by (-1, 2).
    // The negative size spans 5.5 to 10.7 and 6.9 to 10.2, floored to 5..10 and 6..10.
    const Step steps[] = {
        {"PushTranslate on an empty stack does nothing",
         [](LRenderer& r) { r.PushTranslate({3.4, 4.6}); }, {0, 0}, {kU0, kU0, kUS, kUS}, 0},
        {"a window-coordinate clip: translated by frame - origin, the clip kept as given",
         [&](LRenderer& r) { r.PushClip({10.4, 20.6, 100, 50}, {0.5, 0.5, 9.0, 9.0}, none, false); },
         {10, 21}, {0, 0, 9, 9}, 1},
        {"an intersecting clip: cut by frame and current clip, then moved to the new origin",
         [&](LRenderer& r) { r.PushClip({2, 3, 20, 20}, {0, 0, 100, 100}, none, true); },
         {12, 24}, {0, 0, 7, 6}, 2},
        {"a translation rounds half away and moves the clip by the same amount",
         [](LRenderer& r) { r.PushTranslate({0.5, -1.5}); }, {13, 22}, {-1, 2, 7, 6}, 3},
        {"a pop restores the state before the translation", [](LRenderer& r) { r.PopState(); }, {12, 24},
         {0, 0, 7, 6}, 2},
        {"an intersection outside the frame is empty but still pushes",
         [&](LRenderer& r) { r.PushClip({0, 0, 5, 5}, {50, 50, 5, 5}, none, true); }, {12, 24}, {50, 50, 0, 0}, 3},
        {"pop", [](LRenderer& r) { r.PopState(); }, {12, 24}, {0, 0, 7, 6}, 2},
        {"a negative clip size is made positive, edges floored",
         [&](LRenderer& r) { r.PushClip({12, 24, 0, 0}, {10.7, 10.2, -5.2, -3.3}, none, false); }, {12, 24},
         {5, 6, 5, 4}, 3},
        {"an edge a hair below a whole number counts as that number",
         [&](LRenderer& r) { r.PushClip({12, 24, 0, 0}, {0, 0, 9.999999999999998, 3}, none, false); }, {12, 24},
         {0, 0, 10, 3}, 4},
        {"pop", [](LRenderer& r) { r.PopState(); }, {12, 24}, {5, 6, 5, 4}, 3},
        {"pop", [](LRenderer& r) { r.PopState(); }, {12, 24}, {0, 0, 7, 6}, 2},
        {"pop", [](LRenderer& r) { r.PopState(); }, {10, 21}, {0, 0, 9, 9}, 1},
        {"pop", [](LRenderer& r) { r.PopState(); }, {0, 0}, {kU0, kU0, kUS, kUS}, 0},
        {"pop on an empty stack does nothing", [](LRenderer& r) { r.PopState(); }, {0, 0}, {kU0, kU0, kUS, kUS}, 0},
        {"an intersecting clip on the unbounded clip", [&](LRenderer& r) {
             // The origin is rounded but the clip edge is floored, so they can differ by one:
             // (-3.5, 2.5) gives the origin (-4, 3), while the top edge 2.5 becomes 2. The cut
             // runs from (0,2) to (4,4), and seen from the new origin it starts at (4,-1).
             r.PushClip({-3.5, 2.5, 10, 10}, {0, 0, 4, 4}, none, true);
         }, {-4, 3}, {4, -1, 4, 2}, 1},
    };
    Frame f;
    for (const Step& step : steps)
    {
        step.run(*f.renderer);
        EXPECT_EQ(f.State().origin, step.origin) << step.what;
        EXPECT_EQ(f.State().clip, step.clip) << step.what << ": " << LRecordingRenderer::Text(f.State().clip);
        EXPECT_EQ(f.Depth(), step.depth) << step.what;
    }
}

TEST(RenderState, popping_goes_through_the_virtual_operations_and_restores_opacity_and_stencil)
{
    Frame f;
    f.renderer->PushState();
    // Written after PushState, so it belongs to the pushed level: the first pop below returns to
    // 0.5 and only the last one to 1.
    f.State().opacity = 0.5f;
    const auto outer = LStencil::Create(120, 40);
    f.renderer->PushClip({10, 10, 20, 20}, {0, 0, 20, 20}, outer, true);
    EXPECT_EQ(f.State().stencil.Get(), outer.Get());
    EXPECT_TRUE(f.State().stencilActive);
    f.renderer->PushClip({1, 1, 5, 5}, {0, 0, 5, 5}, outer, true);
    ASSERT_TRUE(f.State().stencil);
    EXPECT_NE(f.State().stencil.Get(), outer.Get()) << "a second stencil in one frame is a fresh copy";
    EXPECT_EQ(f.State().stencil->GetBounds(), VX::Rect(0, 0, 120, 40));
    // Opacity has no backend operation, so its return must not show in the log, only in the state.
    f.State().opacity = 0.25f;

    f.renderer->ClearCalls();
    f.renderer->PopState();
    // Translate comes first because the saved clip is relative to the saved origin, so the origin
    // has to be back before the clip is set.
    EXPECT_EQ(f.renderer->GetCallTexts(),
              (std::vector<std::string>{"PopState", "Translate (-1,-1)", "SetClipRect (0,0,10,10)",
                                        "SetStencil (120,40)"}));
    EXPECT_EQ(f.State().stencil.Get(), outer.Get());
    EXPECT_EQ(f.State().opacity, 0.5f);
    f.renderer->PopState();
    f.renderer->PopState();
    EXPECT_EQ(f.State().opacity, 1.0f);
    EXPECT_FALSE(f.State().stencilActive);
    EXPECT_TRUE(f.State().stencil.IsNull());
    EXPECT_EQ(f.State().origin, (PointT<double>(0, 0)));
}

// SetClipRect takes coordinates of the current origin, and Translate moves the clip along. Frame
// and clip meet from (4,5) to (10,10), size 6 by 5; set first and then moved, that ends as
// (0,0,6,5). In the reverse order the rectangle would lie (4,5) off.
TEST(RenderState, push_clip_applies_the_clip_before_the_translation)
{
    Frame f;
    f.renderer->ClearCalls();
    f.renderer->PushClip({4, 5, 10, 10}, {0, 0, 10, 10}, nullptr, true);
    EXPECT_EQ(f.renderer->GetCallTexts(),
              (std::vector<std::string>{"PushClip (4,5,10,10) (0,0,10,10) stencil=0 intersect=1",
                                        "SetClipRect (4,5,6,5)", "Translate (4,5)"}));
    EXPECT_EQ(f.State().clip, (RectT<double>(0, 0, 6, 5)));
}

// Guards in one block unwind in reverse order of declaration, which is the order the stack needs.
// The origin adds up on the way in: (5,6), then 2.5 rounded to 3 gives (8,6), then the label's
// (1,1) gives (9,7).
TEST(AutoClip, pushes_by_flavour_and_pops_at_the_end_of_its_scope)
{
    Frame f;
    const ConstRCPtr<LRenderer> renderer(f.renderer);
    {
        VX::ClipSpec clip;
        clip.flavor = VX::ClipSpec::PushClipFlavor;
        clip.frame = {5, 6, 10, 10};
        clip.clip = {0, 0, 10, 10};
        VX::CAutoClip outer(renderer, clip);
        EXPECT_EQ(f.State().origin, (PointT<double>(5, 6)));
        VX::ClipSpec translate;
        translate.flavor = VX::ClipSpec::PushTranslateFlavor;
        translate.translation = {2.5, 0};
        VX::CAutoClip inner(renderer, translate);
        EXPECT_EQ(f.State().origin, (PointT<double>(8, 6)));
        {
            VX::CAutoClip label(renderer, RectT<double>(1, 1, 2, 2), nullptr);
            EXPECT_EQ(f.State().origin, (PointT<double>(9, 7)));
            EXPECT_EQ(f.Depth(), 3u);
        }
        // A default ClipSpec still pushes one state, so there is one for its destructor to pop.
        VX::CAutoClip state(renderer, VX::ClipSpec{});
        EXPECT_EQ(f.Depth(), 3u);
    }
    EXPECT_EQ(f.Depth(), 0u);
    EXPECT_EQ(f.State().origin, (PointT<double>(0, 0)));

    VX::ClipSpec unknown;
    unknown.flavor = 3;
    const std::int32_t references = f.renderer->GetRefCount();
    // An object whose constructor throws gets no destructor call, so the constructor must leave no
    // push behind and must not keep its reference to the renderer.
    EXPECT_EQ(ThrownText([&] { VX::CAutoClip clip(renderer, unknown); }),
              "Runtime Error : Unknown PushClip flavor : VX::CAutoClip::CAutoClip : VXFramework\\Renderer\\Renderer : "
              "Line 405");
    EXPECT_EQ(f.renderer->GetRefCount(), references) << "the renderer reference is released";
    EXPECT_EQ(f.Depth(), 0u);

    // An exception passing a scope still pops.
    EXPECT_EQ(ThrownText([&] {
                  VX::CAutoClip clip(renderer, RectT<double>(1, 1, 2, 2), nullptr);
                  throw std::runtime_error("passing");
              }),
              "passing");
    EXPECT_EQ(f.Depth(), 0u);
}

// A guard that would leave clip, origin and stencil as they are is expected to start with
// PushState, any other with PushClip. Both add one level, so the end of the scope is the same for
// either.
TEST(AutoClip, a_narrowing_clip_tells_the_backend_only_what_changes)
{
    Frame f;
    f.renderer->PushClip({0, 0, 100, 50}, {10, 10, 40, 20}, nullptr, false);
    ASSERT_EQ(f.State().clip, (RectT<double>(10, 10, 40, 20)));
    const ConstRCPtr<LStencil> stencil = LStencil::Create(100, 50);
    struct Case
    {
        const char* what;
        RectT<double> frame;
        RectT<double> clip;
        bool withStencil;
        bool clipped; // a clip pushed, else only a copy of the state
        RectT<double> inside; // the clip in the scope
        PointT<double> origin;
    };
    // Coverage is judged on whole pixels. In the second row the origin (0.4, -0.4) rounds to zero
    // and the far edges 50.4 and 30.6 floor to 50 and 30, exactly those of the present clip, so
    // nothing is cut. A right edge of 49.5 floors to 49 and cuts one column, leaving 39. Moving
    // the origin by 1 needs a PushClip although no pixel is lost; the left edge then reads 9.
    const Case cases[] = {
        {"covers the clip", {0, 0, 100, 50}, {0, 0, 100, 50}, false, false, {10, 10, 40, 20}, {0, 0}},
        {"covers it to the pixel", {0.4, -0.4, 50, 31}, {10, 10, 40, 20}, false, false, {10, 10, 40, 20}, {0, 0}},
        {"cuts it", {0, 0, 100, 50}, {0, 0, 30, 50}, false, true, {10, 10, 20, 20}, {0, 0}},
        {"cuts it by a fraction", {0, 0, 100, 50}, {0, 0, 49.5, 50}, false, true, {10, 10, 39, 20}, {0, 0}},
        {"moves the origin", {1, 0, 100, 50}, {0, 0, 100, 50}, false, true, {9, 10, 40, 20}, {1, 0}},
        {"sets a stencil", {0, 0, 100, 50}, {0, 0, 100, 50}, true, true, {10, 10, 40, 20}, {0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        f.renderer->ClearCalls();
        {
            VX::CNarrowingClip clip(*f.renderer, c.frame, c.clip, c.withStencil ? stencil : nullptr);
            ASSERT_FALSE(f.renderer->GetCalls().empty());
            EXPECT_EQ(f.renderer->GetCalls().front().name, c.clipped ? "PushClip" : "PushState");
            EXPECT_EQ(f.Depth(), 2u);
            EXPECT_EQ(f.State().clip, c.inside);
            EXPECT_EQ(f.State().origin, c.origin);
            EXPECT_EQ(f.State().stencil.Get(), c.withStencil ? stencil.Get() : nullptr);
        }
        // Checked in each round, because a case that left something behind would spoil the start
        // of the next.
        EXPECT_EQ(f.Depth(), 1u);
        EXPECT_EQ(f.State().clip, (RectT<double>(10, 10, 40, 20)));
        EXPECT_EQ(f.State().origin, (PointT<double>(0, 0)));
    }

    // Whatever the scope of a clip left out changes, its end takes back, through the backend's
    // operations.
    {
        VX::CNarrowingClip clip(*f.renderer, {0, 0, 100, 50}, {0, 0, 100, 50}, nullptr);
        f.renderer->Translate({7, 8});
        f.renderer->SetClipRect({1, 2, 3, 4});
        f.renderer->SetStencil(stencil);
        f.State().stencilActive = true;
        f.State().opacity = 0.25f;
        // Cleared inside the block, so the log compared below holds only what the destructor does.
        f.renderer->ClearCalls();
    }
    EXPECT_EQ(f.renderer->GetCallTexts(), (std::vector<std::string>{"PopState", "Translate (-7,-8)",
                                                                    "SetClipRect (10,10,40,20)", "SetStencil null"}));
    EXPECT_EQ(f.Depth(), 1u);
    EXPECT_EQ(f.State().origin, (PointT<double>(0, 0)));
    EXPECT_EQ(f.State().clip, (RectT<double>(10, 10, 40, 20)));
    EXPECT_TRUE(f.State().stencil.IsNull());
    EXPECT_FALSE(f.State().stencilActive);
    EXPECT_EQ(f.State().opacity, 1.0f);
    f.renderer->PopState();

    // Outside a frame there is nothing to push or pop.
    const VX::RCPtr<LRecordingRenderer> idle = LRecordingRenderer::Create();
    {
        // No RenderStart came before, so there is no context, and constructor and destructor must
        // both pass without a logged call.
        VX::CNarrowingClip clip(*idle, {0, 0, 10, 10}, {2, 2, 3, 3}, nullptr);
    }
    EXPECT_EQ(idle->GetCalls().size(), 0u);
}

TEST(RendererFactory, makes_the_linked_renderers_and_refuses_other_types)
{
    ConstRCPtr<LRenderer> stub = LRenderer::Create(VX::RendererTypeDirect3D, {0, 0, 10, 10}, nullptr);
    ASSERT_TRUE(stub);
    EXPECT_EQ(stub->GetRendererType(), 2);
    for (int type : {-1, 3, 129})
        EXPECT_EQ(ThrownText([&] { LRenderer::Create(type, {}, nullptr); }),
                  "Domain Error : VX::LRenderer::Create : Renderer\\Renderer : Line 129")
            << type;

    // A backend plugs in without the interface knowing it.
    const auto previous = LRenderer::SetFactory(
        7, [](const VX::Rect&, VX::WindowHandle) -> ConstRCPtr<LRenderer> { return LRecordingRenderer::Create(); });
    EXPECT_EQ(previous, nullptr);
    // The number given to Create only picks the factory; the renderer reports its own type, here
    // 1.
    EXPECT_EQ(LRenderer::Create(7, {}, nullptr)->GetRendererType(), 1);
    // The registration is static and would carry over into later tests, so it is taken out again.
    // A null factory makes the type unknown.
    LRenderer::SetFactory(7, nullptr);
    EXPECT_EQ(ThrownText([&] { LRenderer::Create(7, {}, nullptr); }).substr(0, 12), "Domain Error");
}

TEST(Direct3DStub, draws_nothing_but_keeps_frames_and_states)
{
    ConstRCPtr<LRenderer> stub = LRenderer::Create(VX::RendererTypeDirect3D, {}, nullptr);
    ConstRCPtr<LRenderContextInfo> context;
    ASSERT_EQ(stub->InitRenderContextInfo({0, 0, 64, 32}, nullptr, 1, context), S_OK);
    ASSERT_TRUE(context);
    EXPECT_TRUE(context->IsOffscreen());
    EXPECT_EQ(context->GetViewBounds(), VX::Rect(0, 0, 64, 32));

    stub->RenderStart(context);
    EXPECT_EQ(stub->GetCurrentContext(), context.Get());
    stub->PushClip({3, 4, 10, 10}, {0, 0, 10, 10}, nullptr, true);
    EXPECT_EQ(context->GetRenderState().origin, (PointT<double>(3, 4)));
    stub->FillRect({0, 0, 5, 5}, VX::Color(1, 0, 0, 1), false);
    EXPECT_EQ(stub->DrawSurface(context, {0, 0}, {0, 0, 1, 1}), E_NOTIMPL);
    EXPECT_EQ(stub->PresentSurface(context, {0, 0}), E_NOTIMPL);
    stub->PopState();
    stub->RenderFinish(context);
    EXPECT_EQ(stub->GetContextCount(), 0u);

    // Filled with other values first, so that the zeros prove that MeasureText wrote the
    // rectangle.
    VX::RectT<float> measured(1, 2, 3, 4);
    stub->MeasureText(measured, VX::String(L"text"), nullptr);
    EXPECT_EQ(measured, (VX::RectT<float>(0, 0, 0, 0)));
    // S_OK does not mean that values were delivered: each variable keeps its -1, so a caller has
    // to set them before the call.
    int height = -1, ascent = -1, descent = -1;
    EXPECT_EQ(stub->GetFontMetrics(nullptr, height, ascent, descent), S_OK);
    EXPECT_EQ(height + ascent + descent, -3) << "no metric written";
}

// A recorded call keeps the state of its own moment: the pop runs before the checks, yet the fill
// still shows origin (10,20) and depth 1.
TEST(RecordingRenderer, records_each_draw_with_the_state_it_was_made_in)
{
    Frame f;
    f.renderer->PushClip({10, 20, 50, 50}, {0, 0, 50, 50}, nullptr, false);
    f.renderer->FillRect({1, 2, 3, 4}, VX::Color::FromARGB(0xFF102030u), true);
    f.renderer->PopState();
    f.renderer->DrawLine({0, 0}, {1.5f, 2}, VX::Color::FromARGB(0x80000000u), 1.0f);
    const auto fills = f.renderer->GetCallsNamed("FillRect");
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0]->arguments, "(1,2,3,4) #FF102030 blend=1");
    EXPECT_EQ(fills[0]->state.origin, (PointT<double>(10, 20)));
    EXPECT_EQ(fills[0]->state.clip, (RectT<double>(0, 0, 50, 50)));
    EXPECT_EQ(fills[0]->stateDepth, 1u);
    // With true the list leaves out the push and the pop and keeps the two drawing calls.
    EXPECT_EQ(f.renderer->GetCallTexts(true),
              (std::vector<std::string>{"FillRect (1,2,3,4) #FF102030 blend=1",
                                        "DrawLine (0,0) (1.5,2) #80000000 pen=1"}));
}

} // namespace
