// Drawing a control tree through the recording renderer: the order of looks, content, label,
// children and overlay, the clip each part is drawn in, the second pass for controls that do
// not clip to their parents, and the skips.

#include "ControlTreeSupport.h"

#include "framework/render/ApplicationServices.h"
#include "framework/render/Font.h"
#include "framework/render/RectRegion.h"
#include "framework/render/testing/RecordingRenderer.h"

#include <algorithm>
#include <map>
#include <sstream>

namespace
{

using namespace ControlTest;
using VX::LControl;
using VX::PointT;
using VX::RCPtr;
using VX::RCPtrArray;
using VX::RectT;
using VX::Testing::LRecordingRenderer;

class DrawTree : public ::testing::Test
{
protected:
    DrawTree()
    {
        VX::AppServices::SetStandInRenderer(renderer);
        context = renderer->MakeContext({0, 0, 400, 300});
    }
    ~DrawTree() override
    {
        VX::AppServices::SetStandInRenderer(nullptr);
        EXPECT_EQ(LiveControls(), 0);
    }
    void SetUp() override { LiveControls() = 0; }

    void Name(std::uint32_t argb, const std::string& name) { names[argb] = name; }

    // What the root window does: the top-level control in the normal pass, then each collected
    // control from its parent's client origin, clipped only by its own bounds.
    void Paint(LControl& top, const std::vector<VX::Rect>& dirtyRects)
    {
        VX::LRectRegion dirty;
        for (const VX::Rect& r : dirtyRects)
            dirty.AddRect(r.x, r.y, r.Right(), r.Bottom());
        renderer->RenderStart(context);
        renderer->PushClip({0, 0, 400, 300}, {0, 0, 400, 300}, nullptr, false);
        renderer->ClearCalls();
        collected.clear();
        DrawControls(top, dirty, false);
        renderer->PopState();
        renderer->RenderFinish(context);
    }

    void DrawControls(LControl& control, const VX::LRectRegion& dirty, bool floatingPass)
    {
        RCPtrArray<LControl> floating;
        ASSERT_EQ(control.Draw(renderer, dirty, floating, floatingPass), S_OK);
        for (std::uint32_t i = 0; i < floating.GetCount(); ++i)
            collected.push_back(Utf8(floating.GetAt(i)->GetName()));
        for (std::uint32_t i = 0; i < floating.GetCount(); ++i)
        {
            LControl& child = *floating.GetAt(i);
            const LControl& parent = *child.GetParent();
            const RectT<double> parentRect = parent.GetRootRect();
            const RectT<double> client = parent.GetLookRect(-1);
            const PointT<double> origin(std::round(parentRect.x) + client.x - parent.GetScrollOffset().x,
                                        std::round(parentRect.y) + client.y - parent.GetScrollOffset().y);
            renderer->PushClip({origin.x, origin.y, 1, 1},
                               {child.GetPosition().x, child.GetPosition().y, child.GetSize().x, child.GetSize().y},
                               nullptr, false);
            DrawControls(child, dirty, true);
            renderer->PopState();
        }
    }

    // Each drawing call: "what opacity in window-clip", the clip moved to window coordinates.
    std::vector<std::string> Drawn() const
    {
        std::vector<std::string> out;
        for (const auto& call : renderer->GetCalls())
        {
            if (!call.IsDrawing())
                continue;
            std::string what = call.name;
            if (call.name == "FillRect" || call.name == "DrawRect")
            {
                std::uint32_t argb = 0;
                std::istringstream(call.arguments.substr(call.arguments.find('#') + 1)) >> std::hex >> argb;
                const auto found = names.find(argb);
                what = found != names.end() ? found->second : call.ToString();
            }
            else if (call.name == "DrawText")
            {
                what = "text";
            }
            const RectT<double> clip(call.state.clip.x + call.state.origin.x, call.state.clip.y + call.state.origin.y,
                                     call.state.clip.width, call.state.clip.height);
            out.push_back(what + " " + LRecordingRenderer::Number(call.state.opacity) + " in " +
                          LRecordingRenderer::Text(clip));
        }
        return out;
    }

    RCPtr<LRecordingRenderer> renderer = LRecordingRenderer::Create();
    VX::ConstRCPtr<VX::LRenderContextInfo> context;
    std::map<std::uint32_t, std::string> names;
    std::vector<std::string> collected;
};

// A 200 x 150 root scrolled down by 5 with two looks (weights 0.25 and 0.75), each a client
// part inset by 10 under a 10-pixel bar along the top and a label; children added in the order
// floating (does not clip, Z 3), both (docked on both axes), x (docked on X) and plain.
TEST_F(DrawTree, looks_content_label_children_and_overlay_come_in_order_with_the_clips_of_their_runs)
{
    const auto root = Place(nullptr, "root", {0, 0, 200, 150});
    root->SetScroll(0, 5);
    GiveLooks(*root, {{{0xFF0000A1u, 10, 0xFF0000F1u}, 0.25f}, {{0xFF0000A2u, 10, 0xFF0000F2u}, 0.75f}});
    Name(0xFF0000A1u, "root.client1");
    Name(0xFF0000A2u, "root.client2");
    Name(0xFF0000F1u, "root.frame1");
    Name(0xFF0000F2u, "root.frame2");
    root->onContent = [](VX::LRenderer& r) { r.DrawRect({0, 0, 1, 1}, VX::Color::FromARGB(0xFF0000C0u), 1.0f); };
    root->onOverlay = [](VX::LRenderer& r) { r.DrawRect({0, 0, 1, 1}, VX::Color::FromARGB(0xFF0000D0u), 1.0f); };
    Name(0xFF0000C0u, "root.content");
    Name(0xFF0000D0u, "root.overlay");

    const auto floating = Place(root.Get(), "floating", {.x = 150, .y = 100, .width = 80, .height = 80, .clip = false, .z = 3});
    const auto both = Place(root.Get(), "both", {.x = -10, .y = -10, .width = 200, .height = 10, .dockX = true, .dockY = true});
    const auto x = Place(root.Get(), "x", {.x = 0, .y = 40, .width = 40, .height = 20, .dockX = true});
    const auto plain = Place(root.Get(), "plain", {0, 0, 50, 20});
    GiveLooks(*floating, {{{0xFF0001A0u}, 1.0f}});
    GiveLooks(*both, {{{0xFF0002A0u}, 1.0f}});
    GiveLooks(*x, {{{0xFF0003A0u}, 1.0f}});
    GiveLooks(*plain, {{{0xFF0004A0u}, 1.0f}});
    Name(0xFF0001A0u, "floating");
    Name(0xFF0002A0u, "both");
    Name(0xFF0003A0u, "x");
    Name(0xFF0004A0u, "plain");
    plain->onContent = [](VX::LRenderer& r) { r.DrawRect({0, 0, 1, 1}, VX::Color::FromARGB(0xFF0004C0u), 1.0f); };
    Name(0xFF0004C0u, "plain.content");

    // A label in both looks: text between the content and the children, once per look.
    for (std::uint32_t i = 0; i < root->GetLookCount(); ++i)
    {
        auto descriptor = VX::RCPtr<VX::LLookDescriptor>(root->GetLook(static_cast<std::int32_t>(i))->GetDescriptor());
        VX::LookTextProperties text;
        text.TextRightRel = 1.0f;
        text.TextBottomRel = 1.0f;
        descriptor->SetTextProperties(text, SolidPart("label", 0xFF000000u));
        const RCPtr<VX::LLook>& look = root->GetLook(static_cast<std::int32_t>(i));
        look->SetDescriptor(descriptor, false);
        look->SetFont(VX::LFont::Get(W("Draw Face"), 9.0f, 0));
        look->SetText(W("Hi"));
    }

    Paint(*root, {{0, 0, 400, 300}});

    // The root's frame is (0,0,200,150); its client area (10,10,180,130) in the window; its
    // children's origin (10,5) because of the scroll; "both" sits at (0,0) on screen whatever
    // the scroll, over the frame bar. The looks' parts fill their rectangles whole, so they are
    // drawn under the root's clip.
    const std::vector<std::string> expected = {
        "root.client1 0.25 in (0,0,200,150)",
        "root.client2 0.75 in (0,0,200,150)",
        "root.frame1 0.25 in (0,0,200,150)",
        "root.frame2 0.75 in (0,0,200,150)",
        "root.content 1 in (0,0,200,150)",
        "text 0.25 in (0,0,200,150)",
        "plain 0.25 in (10,10,50,15)",
        "plain.content 0.25 in (10,10,50,15)",
        "x 0.25 in (10,45,40,20)",
        "both 0.25 in (0,0,200,10)",
        "text 0.75 in (0,0,200,150)",
        "plain 0.75 in (10,10,50,15)",
        "plain.content 0.75 in (10,10,50,15)",
        "x 0.75 in (10,45,40,20)",
        "both 0.75 in (0,0,200,10)",
        "root.overlay 1 in (0,0,200,150)",
        // The second pass: past the root's edges, clipped only by its own bounds.
        "floating 1 in (160,105,80,80)",
    };
    EXPECT_EQ(Drawn(), expected);
    EXPECT_EQ(collected, std::vector<std::string>{"floating"});
}

// Four looks, of which the weights pick: the paint draws those above 0 and only those, as the
// weights move before a paint and while one is under way.
TEST_F(DrawTree, the_looks_drawn_follow_their_weights_as_they_change_even_during_the_paint)
{
    const auto root = Place(nullptr, "root", {0, 0, 100, 100});
    GiveLooks(*root, {{{0xFF0000A0u}, 0.0f}, {{0xFF0000A1u}, 0.0f}, {{0xFF0000A2u}, 1.0f}, {{0xFF0000A3u}, 0.0f}});
    for (std::uint32_t i = 0; i < 4; ++i)
        Name(0xFF0000A0u + i, "look" + std::to_string(i));
    const auto child = Place(root.Get(), "child", {0, 0, 10, 10});
    GiveLooks(*child, {{{0xFF0001A0u}, 1.0f}});
    Name(0xFF0001A0u, "child");

    const auto paint = [&] {
        Paint(*root, {{0, 0, 100, 100}});
        std::vector<std::string> names;
        for (const std::string& drawn : Drawn())
            names.push_back(drawn.substr(0, drawn.find(' ')));
        return names;
    };
    using Names = std::vector<std::string>;
    EXPECT_EQ(paint(), (Names{"look2", "child"}));
    root->SetLookWeight(0, 0.5f, false);
    EXPECT_EQ(paint(), (Names{"look0", "look2", "child", "child"}));
    root->SetLookWeight(3, 1.0f, true);
    EXPECT_EQ(paint(), (Names{"look3", "child"}));

    // Weighed by the content pass, after the looks' parts: its children are drawn under it too.
    root->onContent = [&root](VX::LRenderer&) { root->SetLookWeight(1, 1.0f, false); };
    EXPECT_EQ(paint(), (Names{"look3", "child", "child"}));
    root->onContent = nullptr;
    EXPECT_EQ(paint(), (Names{"look1", "look3", "child", "child"}));

    root->SetLookWeight(1, 0.0f, false);
    root->SetLookWeight(3, 0.0f, false);
    EXPECT_TRUE(paint().empty());
}

TEST_F(DrawTree, content_runs_once_per_dirty_rectangle_and_nothing_outside_the_dirty_region_is_drawn)
{
    const auto root = Place(nullptr, "root", {0, 0, 200, 150});
    GiveLooks(*root, {{{0xFF0000A1u}, 1.0f}});
    root->onContent = [](VX::LRenderer& r) { r.DrawRect({0, 0, 1, 1}, VX::Color::FromARGB(0xFF0000C0u), 1.0f); };
    Name(0xFF0000A1u, "root");
    Name(0xFF0000C0u, "root.content");
    const auto left = Place(root.Get(), "left", {0, 0, 50, 50});
    const auto right = Place(root.Get(), "right", {150, 0, 50, 50});
    GiveLooks(*left, {{{0xFF0001A0u}, 1.0f}});
    GiveLooks(*right, {{{0xFF0002A0u}, 1.0f}});
    Name(0xFF0001A0u, "left");
    Name(0xFF0002A0u, "right");

    Paint(*root, {{10, 10, 10, 10}, {0, 100, 30, 20}});
    // The region keeps its newest rectangle first.
    const std::vector<std::string> expected = {
        "root 1 in (0,100,30,20)", "root 1 in (10,10,10,10)",
        "root.content 1 in (0,100,30,20)", "root.content 1 in (10,10,10,10)",
        "left 1 in (10,10,10,10)",
    };
    EXPECT_EQ(Drawn(), expected);
}

// Content drawn in its control's frame and clip gets no clip of its own, yet what it does to the
// render state ends with it: the label, the children and the overlay after it are drawn as if it
// had changed nothing.
TEST_F(DrawTree, content_drawn_without_a_clip_of_its_own_leaves_the_state_to_what_follows_it_unchanged)
{
    const auto root = Place(nullptr, "root", {0, 0, 200, 150});
    GiveLooks(*root, {{{0xFF0000A1u, 10, 0xFF0000F1u}, 1.0f}});
    root->onOverlay = [](VX::LRenderer& r) { r.DrawRect({0, 0, 1, 1}, VX::Color::FromARGB(0xFF0000D0u), 1.0f); };
    const auto child = Place(root.Get(), "child", {5, 5, 50, 20});
    GiveLooks(*child, {{{0xFF0001A0u}, 1.0f}});
    // Everything the drawing calls were made in, the stencil included.
    const auto drawn = [&] {
        std::vector<std::string> out;
        for (const auto& call : renderer->GetCalls())
            if (call.IsDrawing())
                out.push_back(call.ToString() + " at " + LRecordingRenderer::Text(call.state.origin) + " in " +
                              LRecordingRenderer::Text(call.state.clip) + " " +
                              LRecordingRenderer::Number(call.state.opacity) +
                              (call.state.stencil || call.state.stencilActive ? " stencil" : ""));
        return out;
    };
    Paint(*root, {{0, 0, 200, 150}});
    const std::vector<std::string> expected = drawn();
    ASSERT_EQ(expected.size(), 4u) << "client, frame, child, overlay";

    const VX::ConstRCPtr<VX::LStencil> stencil = VX::LStencil::Create(200, 150);
    root->onContent = [&](VX::LRenderer& r) {
        r.Translate({30, 40});
        r.SetClipRect({1, 1, 2, 2});
        r.SetStencil(stencil);
        r.GetRenderState().stencilActive = true;
        r.GetRenderState().opacity = 0.5f;
    };
    Paint(*root, {{0, 0, 200, 150}});
    EXPECT_EQ(drawn(), expected);
    EXPECT_EQ(context->GetStateStack().size(), 0u);
}

// Made from its class, as the factory makes controls, a control whose class inherits its
// content and overlay from a base class draws both; one of a class that keeps the control
// base's draws neither, but still its look.
class InheritsHooks : public TreeControl
{
public:
    using TreeControl::TreeControl;
};

TEST_F(DrawTree, content_and_overlay_inherited_from_a_base_class_are_drawn_for_a_control_made_from_its_class)
{
    const auto made = [](auto create) {
        const auto descriptor = RCPtr<VX::LControlDescriptor>::New(W("Test.Control"), W("made"), nullptr);
        RCPtr<LControl> control;
        create(control, nullptr, *descriptor);
        control->SetBounds({0, 0}, {50, 20});
        return control;
    };
    const RCPtr<LControl> inherits = made(&VX::CreateControlOf<InheritsHooks>);
    auto& hooks = static_cast<InheritsHooks&>(*inherits);
    hooks.onContent = [](VX::LRenderer& r) { r.DrawRect({0, 0, 1, 1}, VX::Color::FromARGB(0xFF0000C0u), 1.0f); };
    hooks.onOverlay = [](VX::LRenderer& r) { r.DrawRect({0, 0, 1, 1}, VX::Color::FromARGB(0xFF0000D0u), 1.0f); };
    Name(0xFF0000C0u, "content");
    Name(0xFF0000D0u, "overlay");
    Paint(*inherits, {{0, 0, 400, 300}});
    EXPECT_EQ(Drawn(), (std::vector<std::string>{"content 1 in (0,0,50,20)", "overlay 1 in (0,0,50,20)"}));

    const RCPtr<LControl> plain = made(&VX::CreateControlOf<RecordingControl>);
    GiveLooks(*plain, {{{0xFF0001A0u}, 1.0f}});
    Name(0xFF0001A0u, "look");
    Paint(*plain, {{0, 0, 400, 300}});
    EXPECT_EQ(Drawn(), std::vector<std::string>{"look 1 in (0,0,50,20)"});
}

TEST_F(DrawTree, a_control_that_is_not_drawn_still_hands_on_its_floating_descendants)
{
    const auto root = Place(nullptr, "root", {0, 0, 300, 200});
    GiveLooks(*root, {{{0xFF0000A1u}, 1.0f}});
    // panel lies outside the dirty rectangle; its floating grandchild (20,20)-(220,120) reaches into it.
    const auto panel = Place(root.Get(), "panel", {0, 0, 50, 50});
    GiveLooks(*panel, {{{0xFF0001A0u}, 1.0f}});
    const auto inner = Place(panel.Get(), "inner", {0, 0, 40, 40});
    GiveLooks(*inner, {{{0xFF0002A0u}, 1.0f}});
    const auto popup = Place(inner.Get(), "popup", {.x = 20, .y = 20, .width = 200, .height = 100, .clip = false});
    GiveLooks(*popup, {{{0xFF0003A0u}, 1.0f}});
    const auto nested = Place(popup.Get(), "nested", {.x = 0, .y = 0, .width = 10, .height = 10, .clip = false});
    GiveLooks(*nested, {{{0xFF0004A0u}, 1.0f}});
    // Hidden floating controls are not handed on.
    const auto hidden = Place(inner.Get(), "hidden", {.x = 0, .y = 0, .width = 10, .height = 10, .clip = false});
    hidden->GetLayout()->IsVisible = false;
    Name(0xFF0000A1u, "root");
    Name(0xFF0003A0u, "popup");
    Name(0xFF0004A0u, "nested");

    Paint(*root, {{100, 100, 50, 50}});
    // The popup's own drawing collects its floating child, so each is collected once.
    EXPECT_EQ(collected, (std::vector<std::string>{"popup", "nested"}));
    const std::vector<std::string> expected = {"root 1 in (100,100,50,50)", "popup 1 in (100,100,50,20)"};
    EXPECT_EQ(Drawn(), expected);

    RCPtrArray<LControl> all;
    EXPECT_EQ(panel->CollectUnclipped(all, false, false), 3);
    RCPtrArray<LControl> shown;
    EXPECT_EQ(panel->CollectUnclipped(shown, true, false), 2);
}

TEST_F(DrawTree, a_control_drawn_in_the_wrong_pass_refuses_and_hidden_or_empty_controls_draw_nothing)
{
    const auto root = Place(nullptr, "root", {0, 0, 100, 100});
    GiveLooks(*root, {{{0xFF0000A1u}, 1.0f}});
    const auto floating = Place(root.Get(), "floating", {.x = 0, .y = 0, .width = 10, .height = 10, .clip = false});
    VX::LRectRegion dirty;
    dirty.AddRect(0, 0, 100, 100);
    RCPtrArray<LControl> list;
    renderer->RenderStart(context);
    EXPECT_EQ(root->Draw(renderer, dirty, list, true), E_INVALIDARG);
    EXPECT_EQ(floating->Draw(renderer, dirty, list, false), E_INVALIDARG);
    renderer->ClearCalls();

    root->GetLayout()->IsVisible = false;
    EXPECT_EQ(root->Draw(renderer, dirty, list, false), S_OK);
    root->GetLayout()->IsVisible = true;
    root->SetLookWeight(0, 0.0f, false);
    EXPECT_EQ(root->Draw(renderer, dirty, list, false), S_OK);
    renderer->RenderFinish(context);
    EXPECT_TRUE(renderer->GetCallTexts(true).empty());
    // A control with no weighted look draws no children either, but still collects.
    EXPECT_EQ(list.GetCount(), 1u);
}

} // namespace
