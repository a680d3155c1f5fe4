// Pointer motion makes one parameter per move: the pooled parameter against the same object
// taken from the heap each time.
#include "framework/skin/EventParams.h"

#include "Ratios.h"

#include <benchmark/benchmark.h>

namespace
{

// The same layout as the pooled parameter, allocated with plain new.
class HeapPointParam : public virtual VX::LRefCountedObject
{
public:
    HeapPointParam(const VX::Point& point, std::int32_t modifiers, std::int32_t pointerIndex)
        : x(point.x), y(point.y), modifiers(modifiers), pointerIndex(pointerIndex)
    {
    }
    std::int32_t x, y, modifiers, pointerIndex;
};

// The button parameter's layout, allocated with plain new.
class HeapButtonParam : public HeapPointParam
{
public:
    HeapButtonParam(std::int32_t button, const VX::Point& point, std::int32_t modifiers, std::int32_t doubleClick,
                    std::int32_t buttons, std::int32_t pointerIndex)
        : HeapPointParam(point, modifiers, pointerIndex), button(button), doubleClick(doubleClick), buttons(buttons)
    {
    }
    std::int32_t button, doubleClick, buttons;
};

void BM_PointWithModifiersParam_CreateRelease(benchmark::State& state)
{
    std::int32_t i = 0;
    for (auto _ : state)
    {
        VX::RCPtr<VX::LPointWithModifiersParam> param = VX::LPointWithModifiersParam::Create({i, i}, 0, 0);
        benchmark::DoNotOptimize(param.Get());
        ++i;
    }
}
BENCHMARK(BM_PointWithModifiersParam_CreateRelease);

void BM_Baseline_HeapParam_CreateRelease(benchmark::State& state)
{
    std::int32_t i = 0;
    for (auto _ : state)
    {
        VX::RCPtr<HeapPointParam> param(new HeapPointParam({i, i}, 0, 0));
        benchmark::DoNotOptimize(param.Get());
        ++i;
    }
}
BENCHMARK(BM_Baseline_HeapParam_CreateRelease);

// A burst of button events held at once, then released: the pool grows once and is reused.
void BM_MouseButtonParam_Burst(benchmark::State& state)
{
    std::vector<VX::RCPtr<VX::LMouseButtonParam>> held(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
    {
        for (auto& param : held)
            param = VX::LMouseButtonParam::Create(1, {0, 0}, 0, 0, 1, 0);
        for (auto& param : held)
            param = nullptr;
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MouseButtonParam_Burst)->Arg(33);

void BM_Baseline_HeapParam_Burst(benchmark::State& state)
{
    std::vector<VX::RCPtr<HeapButtonParam>> held(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
    {
        for (auto& param : held)
            param = VX::RCPtr<HeapButtonParam>(new HeapButtonParam(1, {0, 0}, 0, 0, 1, 0));
        for (auto& param : held)
            param = nullptr;
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Baseline_HeapParam_Burst)->Arg(33);

} // namespace

VX_BENCHMARK_MAIN_WITH_RATIOS(
    {"create and release a pointer parameter", "BM_PointWithModifiersParam_CreateRelease",
     "BM_Baseline_HeapParam_CreateRelease"},
    {"burst of 33 button parameters", "BM_MouseButtonParam_Burst/33", "BM_Baseline_HeapParam_Burst/33"})
