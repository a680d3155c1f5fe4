// The wide string against std::u16string doing the same work: append, find, compare, copy.
#include "framework/core/String.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{

std::wstring WideText(std::size_t length, wchar_t fill)
{
    std::wstring text(length, fill);
    for (std::size_t i = 0; i < length; i += 7)
        text[i] = L'a' + static_cast<wchar_t>(i % 26);
    return text;
}

std::u16string U16(const std::wstring& text)
{
    return std::u16string(text.begin(), text.end());
}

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
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void Append_U16(benchmark::State& state)
{
    const std::u16string piece = U16(WideText(16, L'p'));
    for (auto _ : state)
    {
        std::u16string s;
        for (int i = 0; i < state.range(0); ++i)
            s.append(piece);
        benchmark::DoNotOptimize(s.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void Find_String(benchmark::State& state)
{
    std::wstring text = WideText(static_cast<std::size_t>(state.range(0)), L'x');
    text.replace(text.size() - 8, 6, L"needle");
    const VX::String haystack(text.c_str());
    const VX::String needle(L"needle");
    for (auto _ : state)
        benchmark::DoNotOptimize(haystack.Find(needle));
}

void Find_U16(benchmark::State& state)
{
    std::wstring text = WideText(static_cast<std::size_t>(state.range(0)), L'x');
    text.replace(text.size() - 8, 6, L"needle");
    const std::u16string haystack = U16(text);
    const std::u16string needle = u"needle";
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
        benchmark::DoNotOptimize(a == b);
        benchmark::DoNotOptimize(a < b);
    }
}

void Compare_U16(benchmark::State& state)
{
    const std::wstring text = WideText(static_cast<std::size_t>(state.range(0)), L'c');
    const std::u16string a = U16(text), b = U16(text);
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
        VX::String copy(text);
        benchmark::DoNotOptimize(copy.GetText());
    }
}

void Copy_U16(benchmark::State& state)
{
    const std::u16string text = U16(WideText(static_cast<std::size_t>(state.range(0)), L'c'));
    for (auto _ : state)
    {
        std::u16string copy(text);
        benchmark::DoNotOptimize(copy.data());
    }
}

} // namespace

BENCHMARK(Append_String)->Arg(8)->Arg(256);
BENCHMARK(Append_U16)->Arg(8)->Arg(256);
BENCHMARK(Find_String)->Arg(64)->Arg(4096);
BENCHMARK(Find_U16)->Arg(64)->Arg(4096);
BENCHMARK(Compare_String)->Arg(16)->Arg(1024);
BENCHMARK(Compare_U16)->Arg(16)->Arg(1024);
BENCHMARK(Copy_String)->Arg(16)->Arg(1024);
BENCHMARK(Copy_U16)->Arg(16)->Arg(1024);

BENCHMARK_MAIN();
