// Building and destroying a tree of 501 controls from skin descriptors through the factory,
// against plain nodes built from the same descriptors doing the same copying (name, a private
// layout, the looks of the look list) in a std::vector tree. The ratio is printed at the end.
#include "BenchSkinFactory.h"
#include "Ratios.h"

#include "framework/controlbase/LControl.h"
#include "framework/render/Look.h"
#include "framework/skin/ControlFactory.h"
#include "platform/Resources.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

using VXBench::W;

namespace
{

// A root with 20 panels of 24 leaves; every control has two looks.
std::string SkinDocument()
{
    // Both entries of the look list name the same look under different indexes, so each control or
    // plain node gets two looks from one definition. The tree has 1 + 20 + 20 * 24 = 501 controls.
    std::string text = "<R><Application Name='Product'>"
                       "<Colorizers><Colorizer Name='C' ColorType='SolidFill' Color='0xFF102030'/></Colorizers>"
                       "<Parts><Part Name='P' Width='4' Height='4' ResizeType='Stretch' ColorizerName='C'/></Parts>"
                       "<Looks><Look Name='L'><ClientPart Name='P' OffsetLeft='1' OffsetTop='1' OffsetRight='-1' "
                       "OffsetBottom='-1'/></Look></Looks>"
                       "<LookLists><LookList Name='LL' NumLooks='2'><Look Name='L' Index='0'/>"
                       "<Look Name='L' Index='1'/></LookList></LookLists>"
                       "<Skins><Skin Name='S'><SubControl Class='Bench.Control' Name='root'><Skin Name='s' "
                       "LookList='LL'/>";
    for (int panel = 0; panel < 20; ++panel)
    {
        text += "<SubControl Class='Bench.Control' Name='panel" + std::to_string(panel) +
                "' XSizeAbs='200' YSizeAbs='100'><Skin Name='s' LookList='LL'/>";
        // The remainder spreads the tab stops over 0 to 4: leaf 7 gets 2.
        for (int leaf = 0; leaf < 24; ++leaf)
            text += "<SubControl Class='Bench.Control' Name='leaf" + std::to_string(leaf) +
                    "' TabStop='" + std::to_string(leaf % 5) + "'><Skin Name='s' LookList='LL'/></SubControl>";
        text += "</SubControl>";
    }
    return text + "</SubControl></Skin></Skins></Application></R>";
}

// Loading the document happens in the base constructor. Each benchmark makes its Factory before
// the loop, so this is not part of the measured time.
struct Factory : VXBench::SkinFactory
{
    Factory() : SkinFactory("BENCH_CONTROL_SKIN", SkinDocument()) {}
};

// Owns its children, so releasing the root destroys the whole tree.
struct PlainNode
{
    VX::String name;
    VX::RCPtr<VX::LLayoutDescriptor> layout;
    std::vector<VX::ConstRCPtr<VX::LLook>> looks;
    std::vector<std::unique_ptr<PlainNode>> children;
};

// Reads the descriptor without changing it, as the same one serves every iteration.
std::unique_ptr<PlainNode> BuildPlain(const VX::LControlDescriptor& descriptor)
{
    auto node = std::make_unique<PlainNode>();
    node->name = descriptor.GetName();
    // A layout of its own for each node; sharing the descriptor's would leave out copying that the
    // comparison is meant to include.
    node->layout = descriptor.GetLayout()->Clone();
    // A descriptor with no skin, or a skin with no look list, gives a node without looks.
    if (const auto& skin = descriptor.GetSkinDescriptor(); skin && skin->LookList)
        for (std::uint32_t i = 0; i < skin->LookList->GetCount(); ++i)
            node->looks.push_back(VX::LLook::Create(skin->LookList->GetAtConst(i), false));
    const auto& subControls = descriptor.GetSubControls();
    for (std::uint32_t i = 0; i < subControls.GetCount(); ++i)
        node->children.push_back(BuildPlain(*subControls.GetAtConst(i)));
    return node;
}

void ControlTree_PlainNodes(benchmark::State& state)
{
    Factory factory;
    // Looked up once here, while the controls benchmark passes the name to the factory in each
    // iteration.
    const VX::RCPtr<VX::LControlDescriptor> root = factory.Get().FindControlDescriptor(W("root"));
    for (auto _ : state)
    {
        // Goes out of scope within the iteration, so destruction is timed together with building.
        std::unique_ptr<PlainNode> tree = BuildPlain(*root);
        benchmark::DoNotOptimize(tree.get());
    }
}

void ControlTree_Controls(benchmark::State& state)
{
    Factory factory;
    for (auto _ : state)
    {
        VX::RCPtr<VX::LControl> tree;
        factory.Get().CreateTopLevelControl(W("root"), tree);
        benchmark::DoNotOptimize(tree.Get());
        // Drops the benchmark's reference inside the timed loop, to match the plain tree's
        // release.
        tree = nullptr;
    }
}

// UseRealTime makes the ratio compare wall time, and ShortTurns asks for 30 repetitions of at
// least 0.05 s, about 1.5 s for each benchmark, whose medians are then compared.
BENCHMARK(ControlTree_PlainNodes)->UseRealTime()->Apply(VXBench::ShortTurns)->Unit(benchmark::kMicrosecond);
BENCHMARK(ControlTree_Controls)->UseRealTime()->Apply(VXBench::ShortTurns)->Unit(benchmark::kMicrosecond);

} // namespace

// Bare function names, since there is no argument and the reporter leaves the real-time suffix out
// of its keys.
VX_BENCHMARK_MAIN_WITH_RATIOS({"501-control tree built and destroyed", "ControlTree_Controls", "ControlTree_PlainNodes"})
