// The wide string against std::wstring (the same unit type) doing the same work: append, find,
// compare, copy.
#include "framework/core/String.h"

#include "Ratios.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{

// Builds a text of the fill character with a letter picked by index at each seventh unit: 0 gives
// 'a', 7 gives 'h', 28 wraps round to 'c'. With 4096 units index 91 gives 'n', so the searches
// below also meet false starts of the needle.
std::wstring WideText(std::size_t length, wchar_t fill)
{
    std::wstring text(length, fill);
    for (std::size_t i = 0; i < length; i += 7)
        text[i] = L'a' + static_cast<wchar_t>(i % 26);
    return text;
}

// Each iteration grows a new string from empty, so growth and release are both timed. The argument
// counts 16-unit pieces: 256 of them make 4096 units.
void Append_String(benchmark::State& state)
{
    const VX::String piece(WideText(16, L'p').c_str());
    for (auto _ : state)
    {
        VX::String s;
        for (int i = 0; i < state.range(0); ++i)
            s.Append(piece);
        benchmark::DoNotOptimize(s.GetText());
    }
    // Items are pieces, which makes the rates for 8 and 256 comparable per append.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void Append_WString(benchmark::State& state)
{
    const std::wstring piece = WideText(16, L'p');
    for (auto _ : state)
    {
        std::wstring s;
        for (int i = 0; i < state.range(0); ++i)
            s.append(piece);
        benchmark::DoNotOptimize(s.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void Find_String(benchmark::State& state)
{
    std::wstring text = WideText(static_cast<std::size_t>(state.range(0)), L'x');
    // The needle replaces six units and leaves two after it: in 64 units it starts at index 56, so
    // nearly the whole text is searched. The length must be at least 8, since below that the
    // unsigned subtraction wraps and replace throws.
    text.replace(text.size() - 8, 6, L"needle");
    const VX::String haystack(text.c_str());
    const VX::String needle(L"needle");
    for (auto _ : state)
        benchmark::DoNotOptimize(haystack.Find(needle));
}

void Find_WString(benchmark::State& state)
{
    std::wstring text = WideText(static_cast<std::size_t>(state.range(0)), L'x');
    text.replace(text.size() - 8, 6, L"needle");
    const std::wstring haystack = text;
    const std::wstring needle = L"needle";
    for (auto _ : state)
        benchmark::DoNotOptimize(haystack.find(needle));
}

// Equal texts in separate buffers, so both sides scan every unit.
void Compare_String(benchmark::State& state)
{
    const std::wstring text = WideText(static_cast<std::size_t>(state.range(0)), L'c');
    const VX::String a(text.c_str()), b(text.c_str());
    for (auto _ : state)
    {
        // Both operators run in one iteration, so the time reported is for the pair. On equal
        // texts the first yields true and the second false.
        benchmark::DoNotOptimize(a == b);
        benchmark::DoNotOptimize(a < b);
    }
}

void Compare_WString(benchmark::State& state)
{
    const std::wstring text = WideText(static_cast<std::size_t>(state.range(0)), L'c');
    const std::wstring a = text, b = text;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(a == b);
        benchmark::DoNotOptimize(a < b);
    }
}

void Copy_String(benchmark::State& state)
{
    const VX::String text(WideText(static_cast<std::size_t>(state.range(0)), L'c').c_str());
    for (auto _ : state)
    {
        // The copy lives for one pass of the loop, so its destruction is timed along with its
        // making.
        VX::String copy(text);
        benchmark::DoNotOptimize(copy.GetText());
    }
}

void Copy_WString(benchmark::State& state)
{
    const std::wstring text = WideText(static_cast<std::size_t>(state.range(0)), L'c');
    for (auto _ : state)
    {
        std::wstring copy(text);
        benchmark::DoNotOptimize(copy.data());
    }
}

} // namespace

// The argument becomes part of the benchmark's name, as in Append_String/8, and the ratio rows
// below use those names, so change both together.
BENCHMARK(Append_String)->Arg(8)->Arg(256);
BENCHMARK(Append_WString)->Arg(8)->Arg(256);
BENCHMARK(Find_String)->Arg(64)->Arg(4096);
BENCHMARK(Find_WString)->Arg(64)->Arg(4096);
BENCHMARK(Compare_String)->Arg(16)->Arg(1024);
BENCHMARK(Compare_WString)->Arg(16)->Arg(1024);
BENCHMARK(Copy_String)->Arg(16)->Arg(1024);
BENCHMARK(Copy_WString)->Arg(16)->Arg(1024);

VX_BENCHMARK_MAIN_WITH_RATIOS({"append 8 pieces", "Append_String/8", "Append_WString/8"},
                              {"append 256 pieces", "Append_String/256", "Append_WString/256"},
                              {"find in 64", "Find_String/64", "Find_WString/64"},
                              {"find in 4096", "Find_String/4096", "Find_WString/4096"},
                              {"compare 16", "Compare_String/16", "Compare_WString/16"},
                              {"compare 1024", "Compare_String/1024", "Compare_WString/1024"},
                              {"copy 16", "Copy_String/16", "Copy_WString/16"},
                              {"copy 1024", "Copy_String/1024", "Copy_WString/1024"})
