// Element and counted-pointer arrays against std::vector doing the same work.
#include "framework/containers/Array.h"
#include "framework/containers/RCPtrArray.h"

#include "Ratios.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{

// Holds no data of its own, so the pointer benchmarks time the handling of slots and references
// rather than the pointee.
class Item : public virtual VX::LRefCountedObject
{
};

void BM_Array_Add(benchmark::State& state)
{
    for (auto _ : state)
    {
        // Made anew in each iteration, so the time covers growth from empty and the release of the
        // storage as well as the 1000 adds.
        VX::Array<int> values;
        for (int i = 0; i < state.range(0); ++i)
            values.Add(i);
        benchmark::DoNotOptimize(values.GetData());
    }
}
BENCHMARK(BM_Array_Add)->Arg(1000);

void BM_ArrayBuffer_Add(benchmark::State& state)
{
    for (auto _ : state)
    {
        VX::ArrayBuffer<int, 16, 16> values;
        for (int i = 0; i < state.range(0); ++i)
            values.Add(i);
        benchmark::DoNotOptimize(values.GetData());
    }
}
BENCHMARK(BM_ArrayBuffer_Add)->Arg(1000);

void BM_Baseline_Vector_PushBack(benchmark::State& state)
{
    for (auto _ : state)
    {
        // No reserve call, so the vector reallocates as it grows, and that cost belongs to the
        // baseline.
        std::vector<int> values;
        for (int i = 0; i < state.range(0); ++i)
            values.push_back(i);
        benchmark::DoNotOptimize(values.data());
    }
}
BENCHMARK(BM_Baseline_Vector_PushBack)->Arg(1000);

// A queue-like pattern: fill, then take every element out from the back.
template <std::uint32_t Grow, std::uint32_t Keep>
void BM_RCPtrArray_FillAndDrain(benchmark::State& state)
{
    VX::RCPtr<Item> item(new Item);
    // Lives across iterations, unlike the arrays above: storage it still holds after a drain is
    // there for the next fill.
    VX::RCPtrArray<Item, Grow, Keep> list;
    VX::RCPtr<Item> out;
    for (auto _ : state)
    {
        for (int i = 0; i < state.range(0); ++i)
            list.Add(item);
        // One call both hands over the last element and, by its result, decides whether to go on,
        // so the body stays empty.
        while (list.RemoveLast(out) > 0)
        {
        }
        benchmark::DoNotOptimize(out.Get());
    }
}
BENCHMARK(BM_RCPtrArray_FillAndDrain<1, 0>)->Arg(256);
BENCHMARK(BM_RCPtrArray_FillAndDrain<256, 256>)->Arg(256);

void BM_Baseline_VectorOfRCPtr_FillAndDrain(benchmark::State& state)
{
    VX::RCPtr<Item> item(new Item);
    // pop_back never gives back capacity, so after the first fill the later ones need no
    // allocation.
    std::vector<VX::RCPtr<Item>> list;
    VX::RCPtr<Item> out;
    for (auto _ : state)
    {
        for (int i = 0; i < state.range(0); ++i)
            list.push_back(item);
        while (!list.empty())
        {
            // The element has to be taken before pop_back, which destroys the slot that back()
            // refers to.
            out = std::move(list.back());
            list.pop_back();
        }
        benchmark::DoNotOptimize(out.Get());
    }
}
BENCHMARK(BM_Baseline_VectorOfRCPtr_FillAndDrain)->Arg(256);

void BM_RCPtrArray_InsertFront(benchmark::State& state)
{
    VX::RCPtr<Item> item(new Item);
    for (auto _ : state)
    {
        VX::RCPtrArray<Item, 16, 16> list;
        for (int i = 0; i < state.range(0); ++i)
            list.Insert(0, item);
        benchmark::DoNotOptimize(list.GetData());
    }
}
BENCHMARK(BM_RCPtrArray_InsertFront)->Arg(256);

void BM_Baseline_VectorOfRCPtr_InsertFront(benchmark::State& state)
{
    VX::RCPtr<Item> item(new Item);
    for (auto _ : state)
    {
        std::vector<VX::RCPtr<Item>> list;
        // Each insert shifts what is already there by one slot: for 256 elements that is 0 + 1 +
        // ... + 255 = 32640 shifts per iteration, besides any reallocation.
        for (int i = 0; i < state.range(0); ++i)
            list.insert(list.begin(), item);
        benchmark::DoNotOptimize(list.data());
    }
}
BENCHMARK(BM_Baseline_VectorOfRCPtr_InsertFront)->Arg(256);

} // namespace

// The second and third strings must equal the registered name plus "/" and the argument, down to
// the space in "<1, 0>". A pair with a name that matches no run is dropped from the table without
// a message.
VX_BENCHMARK_MAIN_WITH_RATIOS(
    {"Array add 1000", "BM_Array_Add/1000", "BM_Baseline_Vector_PushBack/1000"},
    {"ArrayBuffer<16,16> add 1000", "BM_ArrayBuffer_Add/1000", "BM_Baseline_Vector_PushBack/1000"},
    {"RCPtrArray<1,0> fill and drain 256", "BM_RCPtrArray_FillAndDrain<1, 0>/256",
     "BM_Baseline_VectorOfRCPtr_FillAndDrain/256"},
    {"RCPtrArray<256,256> fill and drain 256", "BM_RCPtrArray_FillAndDrain<256, 256>/256",
     "BM_Baseline_VectorOfRCPtr_FillAndDrain/256"},
    {"RCPtrArray insert at front 256", "BM_RCPtrArray_InsertFront/256", "BM_Baseline_VectorOfRCPtr_InsertFront/256"})
