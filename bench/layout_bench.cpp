// Laying out a tree of 501 controls after its window is resized (a root filling the window,
// 20 panels on a grid of fractions of it, 24 leaves in each stacked one below the other), against
// plain nodes with the same layout records and looks placed by a direct recursive walk that
// resolves the same references, rounds the same way and sizes the same looks.
#include "BenchSkinFactory.h"
#include "PanelGridSkin.h"
#include "Ratios.h"

#include "framework/controlbase/LControl.h"
#include "framework/controlbase/LRootWindow.h"
#include "framework/render/Look.h"
#include "framework/render/Renderer.h"
#include "framework/skin/ControlFactory.h"
#include "platform/Resources.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using VXBench::W;

namespace
{

// Every fourth leaf is half as wide as its panel and centred in it.
std::string SkinDocument()
{
    // PanelGridSkin calls the lambda with a leaf's number and puts the returned attributes into
    // that leaf. Varying them by number gives the tree two kinds of horizontal layout record
    // instead of one repeated everywhere.
    return VXBench::PanelGridSkin(
        "<Colorizers><Colorizer Name='C' ColorType='SolidFill' Color='0xFF102030'/></Colorizers>"
        "<Parts><Part Name='P' Width='4' Height='4' ResizeType='Stretch' ColorizerName='C'/></Parts>"
        "<Looks><Look Name='L'><ClientPart Name='P' OffsetLeft='2' OffsetTop='3' OffsetRight='-2' "
        "OffsetBottom='-3'/></Look></Looks>"
        "<LookLists><LookList Name='LL' NumLooks='1'><Look Name='L' Index='0'/></LookList></LookLists>",
        false, [](int leaf) {
            // Leaves 3, 7, 11 and so on up to 23 take the first form, six of a panel's 24. The
            // others end 2 pixels short of the right side of the client area: in one 100 wide, the
            // far edge is at 98.
            return leaf % 4 == 3 ? " XPositionRel='0.5' XPlacementAnchor='0.5' XSizeToControl='Client' XSizeRel='0.5' "
                                   "XSizeAbs='0'"
                                 : " XSizeToControl='Client' XSizeRel='1' XSizeAbs='-2'";
        });
}

// Both benchmarks build from this one skin, so the controls and the plain nodes start from the
// same descriptors. A change to SkinDocument changes both sides of the ratio together.
struct Factory : VXBench::SkinFactory
{
    Factory() : SkinFactory("BENCH_LAYOUT_SKIN", SkinDocument()) {}
};

// Two window sizes a pixel apart: every fraction of them rounds afresh.
VX::Point WindowSize(std::int64_t iteration)
{
    // The callers increment before they ask, so the first pass gets 1001 by 701 and the sizes then
    // alternate. No pass repeats the size of the one before. Half the width, for example, goes
    // from 500.5, rounded to 501, to 500 and back.
    return iteration % 2 ? VX::Point(1001, 701) : VX::Point(1000, 700);
}

// Times the framework's own path: the window takes its new rectangle, then HandleResize carries
// the size to the root control. Building the tree stays outside the timed loop.
void Layout_Controls(benchmark::State& state)
{
    // Declared first so that it is destroyed last, after the controls and the window made with its
    // help.
    Factory factory;
    VX::RCPtr<VX::LControl> root;
    factory.Get().CreateTopLevelControl(W("root"), root);
    const VX::RCPtr<VX::LRootWindow> window = VX::LRootWindow::Create(nullptr, nullptr);
    window->SetRootControl(root);
    std::int64_t iteration = 0;
    for (auto _ : state)
    {
        const VX::Point size = WindowSize(++iteration);
        window->SetWindowRect({0, 0, size.x, size.y});
        window->HandleResize(size);
        // Guards the measurement: if the resize never reached the root, the loop would time almost
        // nothing and the ratio would look splendid. SkipWithError does not leave the loop by
        // itself, hence the break.
        if (root->GetSize().x != size.x)
        {
            state.SkipWithError("the root did not follow the window");
            break;
        }
    }
    // Takes the tree out of the window while both are still alive, before the locals are released.
    window->SetRootControl(nullptr);
}

// Stands in for a control with just what placement needs. A node owns its children. Index 0 of the
// arrays is horizontal and 1 vertical, and after PlacePlain both arrays hold whole numbers, with
// positions counted from the parent.
struct PlainNode
{
    VX::String name;
    VX::RCPtr<VX::LLayoutDescriptor> layout;
    VX::ConstRCPtr<VX::LLook> look;
    double position[2] = {0.0, 0.0};
    double size[2] = {0.0, 0.0};
    std::vector<std::unique_ptr<PlainNode>> children;
};

// Copies a descriptor and, by recursion, its subcontrols. Children keep the descriptor's order,
// which PlacePlain relies on when one sibling is placed against another.
std::unique_ptr<PlainNode> BuildPlain(const VX::LControlDescriptor& descriptor)
{
    auto node = std::make_unique<PlainNode>();
    node->name = descriptor.GetName();
    node->layout = descriptor.GetLayout()->Clone();
    // A descriptor without a skin or look list leaves the look null. PlacePlain then uses the
    // node's full size as its client area.
    if (const auto& skin = descriptor.GetSkinDescriptor(); skin && skin->LookList)
        node->look = VX::LLook::Create(skin->LookList->GetAtConst(0), false);
    const auto& subControls = descriptor.GetSubControls();
    for (std::uint32_t i = 0; i < subControls.GetCount(); ++i)
        node->children.push_back(BuildPlain(*subControls.GetAtConst(i)));
    return node;
}

// The same rules, references and rounding, without limits, cascades or notifications.
void PlacePlain(PlainNode& node, const PlainNode* parent, const VX::Point& window)
{
    for (int axis = 0; axis < 2; ++axis)
    {
        // Yields the start and length that relative values refer to. Kind 1 is the parent's client
        // area, starting at 0. Other kinds search the parent's children by name, and if none
        // matches, both results stay 0 so that just the absolute part counts.
        auto reference = [&](std::int32_t kind, const VX::String& name, double& origin, double& length) {
            origin = 0.0;
            length = 0.0;
            if (!parent)
            {
                length = axis == 0 ? window.x : window.y;
                return;
            }
            if (kind == 1)
            {
                const VX::Rect client = parent->look ? parent->look->GetClientRect()
                                                     : VX::Rect(0, 0, static_cast<int>(parent->size[0]),
                                                                static_cast<int>(parent->size[1]));
                length = axis == 0 ? client.width : client.height;
                return;
            }
            // Searching from the back lets the last of several equal names win. Siblings are
            // placed in list order, so a reference to a later one reads the position it had in the
            // previous walk.
            for (auto it = parent->children.rbegin(); it != parent->children.rend(); ++it)
                if ((*it)->name == name)
                {
                    origin = (*it)->position[axis];
                    length = (*it)->size[axis];
                    return;
                }
        };
        const VX::AxisPosition& place = node.layout->Position[axis];
        const VX::AxisSize& extent = node.layout->Size[axis];
        double origin = 0.0;
        double length = 0.0;
        reference(place.Kind, place.Control, origin, length);
        double position = std::round(place.Relative * length) + origin + place.Absolute;
        // Kind 2 takes this absolute size as it is, with negative values cut to 0. Other kinds
        // replace it below.
        double size = extent.Absolute > 0.0 ? extent.Absolute : 0.0;
        if (extent.Kind != 2)
        {
            reference(extent.Kind, extent.Control, origin, length);
            // The extent names the far edge, not a length. With a length of 100, Relative 1 and
            // Absolute -2 that edge is 98. From position 50 with anchor 0.5, d is 48 and the size
            // 96, so the node runs from 2 to 98. An anchor of 1 would divide by zero and gives
            // size 0.
            const double d = std::round(extent.Relative * length) + origin + extent.Absolute - position;
            size = d > 0.0 && place.Anchor < 1.0f ? d / (1.0 - place.Anchor) : 0.0;
        }
        position -= place.Anchor * size;
        node.position[axis] = std::round(position);
        // The size is the distance between the rounded edges, not the rounded size, so touching
        // neighbours still touch. Position 10.4 and size 20.3 give edges 10 and 31, hence 21 and
        // not 20.
        node.size[axis] = std::round(position + size) - node.position[axis];
    }
    // Must come before the children are placed, because they read the client rectangle that the
    // look derives from this size.
    if (node.look)
        node.look->SetSize({static_cast<int>(node.size[0]), static_cast<int>(node.size[1])});
    for (const auto& child : node.children)
        PlacePlain(*child, &node, window);
}

void Layout_PlainNodes(benchmark::State& state)
{
    Factory factory;
    // The descriptors are copied once, before timing. The loop then places the same nodes again
    // and again, as the controls are also reused.
    const std::unique_ptr<PlainNode> tree = BuildPlain(*factory.Get().FindControlDescriptor(W("root")));
    std::int64_t iteration = 0;
    for (auto _ : state)
    {
        const VX::Point size = WindowSize(++iteration);
        PlacePlain(*tree, nullptr, size);
        // The last leaf of the last panel is placed last, so using its vertical position keeps the
        // walk from being optimised away.
        benchmark::DoNotOptimize(tree->children.back()->children.back()->position[1]);
    }
}

BENCHMARK(Layout_PlainNodes)->Apply(VXBench::ShortTurns)->Unit(benchmark::kMicrosecond);
BENCHMARK(Layout_Controls)->Apply(VXBench::ShortTurns)->Unit(benchmark::kMicrosecond);

} // namespace

VX_BENCHMARK_MAIN_WITH_RATIOS({"501 controls laid out after a resize", "Layout_Controls", "Layout_PlainNodes"})
