// Typed values on the parameter path: a parameter read is one value copy, a program travels
// as a packed list of 84 values. Baselines: the same bytes in standard vectors.

#include "framework/core/ParamValues.h"
#include "framework/core/Variant.h"

#include "Ratios.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace
{

// Times copying a six-byte value, packing and reading back a program, and reading a list packed
// beforehand, each beside a baseline on standard vectors. Program builds the entries for the
// packed lists, while the baselines rebuild the same ids and lengths in their own loops, so a
// change to the pattern belongs in all three places. Work placed before a timing loop stays out of
// the figure; construction and destruction inside it count.
constexpr std::uint32_t kParameters = 84;
const std::uint8_t kColour[6] = {0x7F, 0x01, 0x40, 0x00, 0x12, 0x34};

void BM_VariantCopySixBytes(benchmark::State& state)
{
    VX::Variant source;
    source.SetBytes(kColour, sizeof kColour);
    for (auto _ : state)
    {
        VX::Variant copy(source);
        // Without this the compiler could drop the unused copy and time an empty loop.
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_VariantCopySixBytes)->Apply(VXBench::ShortTurns);

void BM_BaselineVectorCopySixBytes(benchmark::State& state)
{
    const std::vector<std::uint8_t> source(kColour, kColour + sizeof kColour);
    for (auto _ : state)
    {
        std::vector<std::uint8_t> copy(source);
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_BaselineVectorCopySixBytes)->Apply(VXBench::ShortTurns);

std::vector<VX::ParamValue> Program(std::uint32_t count = kParameters)
{
    std::vector<VX::ParamValue> program(count);
    for (std::uint32_t i = 0; i < count; ++i)
    {
        program[i].descriptor.id = static_cast<std::int32_t>(i);
        // Every third entry holds all six bytes and the others one: ids 0, 3, 6 get six, ids 1, 2,
        // 4, 5 get one. For 84 entries that is 28 * 6 + 56 = 224 bytes.
        program[i].value.SetBytes(kColour, i % 3 ? 1 : sizeof kColour);
    }
    return program;
}

void BM_PackAndReadProgram(benchmark::State& state)
{
    const std::vector<VX::ParamValue> program = Program();
    for (auto _ : state)
    {
        VX::ParamValues list;
        // The count must not exceed the size of program, which holds since Program() defaults to
        // kParameters.
        list.SetFromParamValueArray(program.data(), kParameters);
        VX::Variant value;
        VX::Variant qualifier;
        std::int32_t id = 0;
        for (std::uint32_t i = 0; i < kParameters; ++i)
            list.GetAt(i, value, id, qualifier);
        benchmark::DoNotOptimize(id);
    }
}
BENCHMARK(BM_PackAndReadProgram)->Apply(VXBench::ShortTurns);

void BM_BaselineVectorOfVectorsProgram(benchmark::State& state)
{
    std::vector<std::pair<std::int32_t, std::vector<std::uint8_t>>> program;
    for (std::uint32_t i = 0; i < kParameters; ++i)
        program.emplace_back(i, std::vector<std::uint8_t>(kColour, kColour + (i % 3 ? 1 : sizeof kColour)));
    for (auto _ : state)
    {
        // Stands in for the packing: copying the outer vector also copies each of the 84 byte
        // vectors.
        auto list = program;
        std::vector<std::uint8_t> value;
        std::int32_t id = 0;
        for (const auto& entry : list)
        {
            id = entry.first;
            // Entry 0 has six bytes, the longest length, so later assignments fit the capacity
            // value already has.
            value = entry.second;
        }
        benchmark::DoNotOptimize(id);
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_BaselineVectorOfVectorsProgram)->Apply(VXBench::ShortTurns);

// Every entry of a packed list read in order; the time per entry stays the same as the list grows.
void BM_ReadPackedList(benchmark::State& state)
{
    const auto count = static_cast<std::uint32_t>(state.range(0));
    const std::vector<VX::ParamValue> program = Program(count);
    VX::ParamValues list;
    // Packed once, ahead of the loop, so that only the reads are timed.
    list.SetFromParamValueArray(program.data(), count);
    VX::Variant value;
    VX::Variant qualifier;
    std::int32_t id = 0;
    for (auto _ : state)
    {
        for (std::uint32_t i = 0; i < count; ++i)
            list.GetAt(i, value, id, qualifier);
        benchmark::DoNotOptimize(id);
    }
    // Counts entries, not passes, which makes the rates for 84 and 1024 entries comparable.
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ReadPackedList)->Arg(84)->Arg(1024)->Apply(VXBench::ShortTurns);

// Baseline: the same entries as (id, bytes) pairs in a vector, each copied out in order.
void BM_BaselineReadVectorList(benchmark::State& state)
{
    const auto count = static_cast<std::uint32_t>(state.range(0));
    std::vector<std::pair<std::int32_t, std::vector<std::uint8_t>>> list;
    for (std::uint32_t i = 0; i < count; ++i)
        list.emplace_back(i, std::vector<std::uint8_t>(kColour, kColour + (i % 3 ? 1 : sizeof kColour)));
    // Kept across iterations, so its buffer is reused from one pass to the next.
    std::vector<std::uint8_t> value;
    std::int32_t id = 0;
    for (auto _ : state)
    {
        for (const auto& entry : list)
        {
            id = entry.first;
            value = entry.second;
        }
        benchmark::DoNotOptimize(id);
        benchmark::DoNotOptimize(value);
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_BaselineReadVectorList)->Arg(84)->Arg(1024)->Apply(VXBench::ShortTurns);

} // namespace

// Each row gives a label, a benchmark and its baseline; a benchmark registered with Arg has the
// argument in its name, as in /84.
VX_BENCHMARK_MAIN_WITH_RATIOS({"copy a six-byte value", "BM_VariantCopySixBytes", "BM_BaselineVectorCopySixBytes"},
                              {"pack and read a program", "BM_PackAndReadProgram", "BM_BaselineVectorOfVectorsProgram"},
                              {"read a packed list of 84", "BM_ReadPackedList/84", "BM_BaselineReadVectorList/84"},
                              {"read a packed list of 1024", "BM_ReadPackedList/1024", "BM_BaselineReadVectorList/1024"})
