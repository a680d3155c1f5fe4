// Glyph lookups and render-cache hand-outs against the standard hash map doing the same work.

#include "framework/containers/HashedList.h"
#include "framework/containers/PurgableObjectCache.h"

#include <benchmark/benchmark.h>

#include <unordered_map>
#include <vector>

namespace
{

struct Glyph
{
    long code = 0;
    int advance = 0;
    static long GetUniqueID(const Glyph& glyph) { return glyph.code; }
};
using GlyphList = VX::HashedList<Glyph, long, &Glyph::GetUniqueID, 8, &VX::GetBits<8, 0, long>>;

// Codes a text run asks for: Latin-1 and some of the BMP beyond it.
std::vector<long> GlyphCodes(long count)
{
    std::vector<long> codes;
    for (long i = 0; i < count; ++i)
        codes.push_back(i < 192 ? 32 + i : 0x400 + (i * 37) % 0x2000);
    return codes;
}

void HashedListFind(benchmark::State& state)
{
    const auto codes = GlyphCodes(state.range(0));
    GlyphList list;
    for (long code : codes)
        list.Insert({code, int(code % 13)});
    const Glyph none;
    for (auto _ : state)
        for (long code : codes)
            benchmark::DoNotOptimize(list.Find(code, none).advance);
    state.SetItemsProcessed(state.iterations() * long(codes.size()));
}

void UnorderedMapFind(benchmark::State& state)
{
    const auto codes = GlyphCodes(state.range(0));
    std::unordered_map<long, Glyph> map;
    for (long code : codes)
        map.emplace(code, Glyph{code, int(code % 13)});
    for (auto _ : state)
        for (long code : codes)
        {
            auto it = map.find(code);
            benchmark::DoNotOptimize(it == map.end() ? 0 : it->second.advance);
        }
    state.SetItemsProcessed(state.iterations() * long(codes.size()));
}

class Shape : public VX::LRefCountedObject
{
};

int ShapeKey(const int& source)
{
    return source;
}
using ShapeCache = VX::PurgableObjectCache<Shape, int, int, &ShapeKey, 8, &VX::GetBits<8, 4, int>>;

// A frame that draws more distinct shapes than the cache holds, so hand-outs evict.
void CacheAcquire(benchmark::State& state)
{
    ShapeCache cache(256);
    const int shapes = int(state.range(0));
    int next = 0;
    for (auto _ : state)
    {
        VX::ConstRCPtr<Shape>& slot = cache.Acquire((next++ % shapes) * 16);
        if (!slot)
            slot = VX::ConstRCPtr<Shape>(new Shape);
        benchmark::DoNotOptimize(slot.Get());
    }
}

// The baseline keeps every shape made: an unbounded standard map from key to object.
void UnorderedMapAcquire(benchmark::State& state)
{
    std::unordered_map<int, VX::ConstRCPtr<Shape>> map;
    const int shapes = int(state.range(0));
    int next = 0;
    for (auto _ : state)
    {
        VX::ConstRCPtr<Shape>& slot = map[(next++ % shapes) * 16];
        if (!slot)
            slot = VX::ConstRCPtr<Shape>(new Shape);
        benchmark::DoNotOptimize(slot.Get());
    }
}

} // namespace

BENCHMARK(HashedListFind)->Arg(64)->Arg(256)->Arg(2048);
BENCHMARK(UnorderedMapFind)->Arg(64)->Arg(256)->Arg(2048);
BENCHMARK(CacheAcquire)->Arg(200)->Arg(300);
BENCHMARK(UnorderedMapAcquire)->Arg(200)->Arg(300);
BENCHMARK_MAIN();
