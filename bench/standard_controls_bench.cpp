// Standard controls: the skins' 1196 buttons built from descriptors through the factory and
// destroyed, against as many labels built the same way; and 1,000 thumb moves that scroll a
// scroll view, against 1,000 scroll offsets set on it directly. The ratios are printed at the end.
#include "BenchSkinFactory.h"
#include "Ratios.h"
#include "ThumbDrag.h"

#include "framework/controlbase/ControlBaseClasses.h"
#include "framework/controlbase/LRootWindow.h"
#include "framework/controlbase/LScrollView.h"
#include "framework/controls/ScrollBar.h"
#include "framework/controls/StandardControlClasses.h"

#include <benchmark/benchmark.h>

#include <string>

using VXBench::W;

namespace
{

// Sets both how many controls the skin gets and how many Build expects, so the two stay in step.
constexpr int kButtons = 1196;
// An even number, so a loop that alternates between there and back ends at the offset it started
// from.
constexpr int kMoves = 1000;

// Both look lists reuse the single look L, so the fourteen entries differ in their index alone.
// NumLooks is written out as 14 and has to agree with the loop's bound.
std::string Looks()
{
    std::string text = "<Colorizers><Colorizer Name='C' ColorType='SolidFill' Color='0xFF102030'/></Colorizers>"
                       "<Parts><Part Name='P' Width='4' Height='4' ResizeType='Stretch' ColorizerName='C'/></Parts>"
                       "<Looks><Look Name='L'><ClientPart Name='P' OffsetLeft='0' OffsetTop='0' OffsetRight='0' "
                       "OffsetBottom='0'/></Look></Looks><LookLists><LookList Name='Button' NumLooks='14'>";
    for (int i = 0; i < 14; ++i)
        text += "<Look Name='L' Index='" + std::to_string(i) + "'/>";
    return text + "</LookList><LookList Name='One' NumLooks='1'><Look Name='L' Index='0'/></LookList></LookLists>";
}

// A root of 1196 controls of a class, each with the button's fourteen looks, and a scroll view
// with a vertical bar whose channel is 268 long.
std::string SkinDocument()
{
    std::string text = "<R><Application Name='Product'>" + Looks() + "<Skins><Skin Name='S'>";
    // Each kind gives a root named with an added s, which Build is asked for as Buttons or Labels,
    // and also the class of its children. Names, positions, sizes and looks of the children are
    // the same in both trees, so the class is the one difference measured.
    for (const char* kind : {"Button", "Label"})
    {
        text += std::string("<SubControl Class='Bench.Control' Name='") + kind + "s'>";
        // Forty controls to a row at a pitch of 20: control 1195 is in column 35 and row 29, so it
        // stands at (700, 580). At 18 pixels square, neighbours do not overlap.
        for (int i = 0; i < kButtons; ++i)
            text += std::string("<SubControl Class='Framework.") + kind + "' Name='c" + std::to_string(i) +
                    "' XPositionAbs='" + std::to_string(i % 40 * 20) + "' YPositionAbs='" + std::to_string(i / 40 * 20) +
                    "' XSizeAbs='18' YSizeAbs='18'><Skin Name='s' LookList='Button'/></SubControl>";
        text += "</SubControl>";
    }
    // The bar is as high as the view, 300. The dec button takes the top 16 and the inc button the
    // bottom 16, so the channel runs from 16 to 284, which is 268.
    text += "<SubControl Class='Framework.Panel' Name='view' XSizeAbs='300' YSizeAbs='300'>"
            "<Skin Name='s' LookList='One'/>"
            "<SubControl Class='Framework.ScrollBar' Name='vBar' XIsDocked='True' YIsDocked='True'"
            " XPositionToControl='Parent' XPositionRel='1' XPlacementAnchor='1' XSizeAbs='16'"
            " YSizeToControl='Parent' YSizeRel='1' YSizeAbs='0'><Skin Name='s' LookList='One'/>"
            "<SubControl Class='Framework.Button' Name='dec' XSizeAbs='16' YSizeAbs='16'>"
            "<Skin Name='s' LookList='Button'/></SubControl>"
            "<SubControl Class='Framework.Button' Name='inc' XSizeAbs='16' YPositionToControl='Parent'"
            " YPositionRel='1' YPlacementAnchor='1' YSizeAbs='16'><Skin Name='s' LookList='Button'/></SubControl>"
            "<SubControl Class='Framework.ScrollChannel' Name='channel' XSizeAbs='16' YPositionAbs='16'"
            " YSizeToControl='Parent' YSizeRel='1' YSizeAbs='-16'><Skin Name='s' LookList='One'/>"
            "<SubControl Class='Framework.Button' Name='thumb' XSizeAbs='16' YSizeAbs='10'>"
            "<Skin Name='s' LookList='Button'/></SubControl></SubControl></SubControl></SubControl>";
    return text + "</Skin></Skins></Application></R>";
}

// The base receives the skin text first, and the control classes are registered in the constructor
// body, so a finished Factory can create controls at once.
struct Factory : VXBench::SkinFactory
{
    Factory() : SkinFactory("BENCH_STANDARD_CONTROLS_SKIN", SkinDocument())
    {
        VX::RegisterStandardControls(Get());
        VX::RegisterControlBaseClasses(Get());
    }
};

void Build(benchmark::State& state, const char* root)
{
    // Made outside the timed loop, so preparing the skin and registering the classes do not count
    // towards the building time.
    Factory factory;
    for (auto _ : state)
    {
        VX::RCPtr<VX::LControl> tree;
        factory.Get().CreateTopLevelControl(W(root), tree);
        // A missing tree or a wrong number of children would make the timing meaningless, so the
        // run is marked as failed. SkipWithError does not leave the loop by itself, hence the
        // break.
        if (!tree || tree->GetChildren().GetCount() != kButtons)
        {
            state.SkipWithError("the controls were not built");
            break;
        }
        // Destruction is inside the timed loop on purpose of the comparison: both kinds pay for
        // it, and no tree is left over when the next one is built.
        tree->Destroy();
        tree = nullptr;
    }
}

void Skin_1196Buttons(benchmark::State& state)
{
    Build(state, "Buttons");
}

void Skin_1196Labels(benchmark::State& state)
{
    Build(state, "Labels");
}

// A 300 x 300 view over content 10000 pixels high, in a window.
struct ScrolledView
{
    ScrolledView()
    {
        factory.Get().CreateTopLevelControl(W("view"), root);
        window->SetRootControl(root);
        view = VX::RCPtr<VX::LScrollView>(dynamic_cast<VX::LScrollView*>(root.Get()));
        // The width of 284 is the view's 300 less the bar's 16, so the content fits across and
        // overflows in height alone.
        view->SetClientExtent(284, 10000);
        bar = VX::RCPtr<VX::LScrollbar>(dynamic_cast<VX::LScrollbar*>(view->GetBar(true).Get()));
        // The drag helper starts out empty and is given the bar here, since the bar can be fetched
        // only after the view has been created.
        drag = VXBench::ThumbDrag(bar);
    }
    // Detaches the tree from the window before the members are destroyed, which happens in reverse
    // order, with the factory last.
    ~ScrolledView() { window->SetRootControl(nullptr); }

    Factory factory;
    VX::RCPtr<VX::LControl> root;
    VX::RCPtr<VX::LRootWindow> window = VX::LRootWindow::Create(nullptr, nullptr);
    VX::RCPtr<VX::LScrollView> view;
    VX::RCPtr<VX::LScrollbar> bar;
    VXBench::ThumbDrag drag{nullptr};
};

void Scroll_1000ThumbMoves(benchmark::State& state)
{
    ScrolledView scrolled;
    if (!scrolled.drag.HasThumb() || !scrolled.view->IsBarShown(true))
    {
        state.SkipWithError("no thumb to move");
        return;
    }
    scrolled.drag.Hold(true);
    scrolled.drag.Move(100);
    // A trial move before timing: if the thumb moved without scrolling the view, the loop would
    // measure the wrong work.
    if (scrolled.view->GetScrollOffset().y == 0.0)
    {
        state.SkipWithError("the view did not scroll");
        return;
    }
    // Undoes the trial move, so the loop's first move of 100 starts from the same place as its
    // later ones.
    scrolled.drag.Move(-100);
    for (auto _ : state)
    {
        for (int i = 0; i < kMoves; ++i)
            scrolled.drag.Move(i % 2 ? -100 : 100);
        benchmark::DoNotOptimize(scrolled.view->GetScrollOffset());
    }
    scrolled.drag.Hold(false);
}

void Scroll_1000Offsets(benchmark::State& state)
{
    ScrolledView scrolled;
    // The offsets the thumb's moves give, taken from one such move.
    if (!scrolled.drag.HasThumb())
    {
        state.SkipWithError("no thumb to move");
        return;
    }
    scrolled.drag.Hold(true);
    scrolled.drag.Move(100);
    // Measured rather than calculated, so the direct calls use the very offset that the thumb
    // gives and the two benchmarks cover the same distance.
    const double step = scrolled.view->GetScrollOffset().y;
    scrolled.drag.Move(-100);
    scrolled.drag.Hold(false);
    // Also proves that a move of 100 followed by one of -100 returns to offset 0, the pattern both
    // loops rely on.
    if (step == 0.0 || scrolled.view->GetScrollOffset().y != 0.0)
    {
        state.SkipWithError("the thumb did not scroll the view there and back");
        return;
    }
    for (auto _ : state)
    {
        // Starts from 0, so i = 0 sets step, i = 1 sets 0 and so on; each call changes the offset
        // and none repeats the current one.
        for (int i = 0; i < kMoves; ++i)
            scrolled.view->SetScrollOffset({0.0, i % 2 ? 0.0 : step});
        benchmark::DoNotOptimize(scrolled.view->GetScrollOffset());
    }
}

BENCHMARK(Skin_1196Buttons)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Skin_1196Labels)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Scroll_1000ThumbMoves)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(Scroll_1000Offsets)->UseRealTime()->Unit(benchmark::kMicrosecond);

} // namespace

// In each entry the first benchmark is set against the second: buttons against labels, thumb moves
// against direct offsets.
VX_BENCHMARK_MAIN_WITH_RATIOS({"1196 buttons built from the skin", "Skin_1196Buttons", "Skin_1196Labels"},
                              {"1000 thumb moves scrolling a view", "Scroll_1000ThumbMoves", "Scroll_1000Offsets"})
