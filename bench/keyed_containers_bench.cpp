// Glyph lookups and render-cache hand-outs against the standard hash map doing the same work.

#include "framework/containers/HashedList.h"
#include "framework/containers/PurgableObjectCache.h"

#include "Ratios.h"

#include <benchmark/benchmark.h>

#include <list>
#include <unordered_map>
#include <vector>

namespace
{

// Two pairs of benchmarks run the same key sequence through a project container and a
// standard-library counterpart. The lookup pair fills its container before timing and then only
// reads, so each timed lookup hits. The acquire pair starts empty and creates a Shape inside the
// timed loop whenever the slot it gets is null, so misses are part of the cost.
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
    // Codes must not repeat, or the containers would hold fewer entries than asked for. The first
    // 192 are 32 to 223; index 192 gives 0x400 + 7104 = 8128, and index 222 wraps to 0x400 + 22 =
    // 1046. As 37 is odd, the remainders repeat only after 8192 steps.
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

// The int source serves as its own key.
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
        // Multiplying by 16 leaves the low four bits of each key zero, so keys differ only from
        // bit 4 upwards. The slot is held by reference, so the assignment below fills the cache's
        // own entry.
        VX::ConstRCPtr<Shape>& slot = cache.Acquire((next++ % shapes) * 16);
        if (!slot)
            slot = VX::ConstRCPtr<Shape>(new Shape);
        benchmark::DoNotOptimize(slot.Get());
    }
}

// The baseline holds as many shapes as the cache and evicts the least recently used one when
// full: a standard hash map into a use-ordered list.
void UnorderedMapAcquire(benchmark::State& state)
{
    constexpr std::size_t capacity = 256;
    using Order = std::list<std::pair<int, VX::ConstRCPtr<Shape>>>;
    // The front is the most recently used entry. Splicing moves nodes without invalidating
    // iterators, so those stored in the map stay usable.
    Order order;
    std::unordered_map<int, Order::iterator> map;
    map.reserve(capacity);
    const int shapes = int(state.range(0));
    int next = 0;
    for (auto _ : state)
    {
        const int key = (next++ % shapes) * 16;
        auto found = map.find(key);
        if (found != map.end())
            order.splice(order.begin(), order, found->second);
        else if (map.size() < capacity)
            map.emplace(key, order.emplace(order.begin(), key, nullptr));
        else
        {
            // The old key must leave the map before the node is overwritten. Clearing the pointer
            // makes the shared code below create a new Shape. With 300 shapes in turn, shape 256
            // evicts shape 0, which is then missing at request 300, so each later request misses
            // too.
            auto victim = std::prev(order.end());
            map.erase(victim->first);
            victim->first = key;
            victim->second = nullptr;
            order.splice(order.begin(), order, victim);
            map.emplace(key, victim);
        }
        // All three branches leave the requested entry at the front.
        VX::ConstRCPtr<Shape>& slot = order.front().second;
        if (!slot)
            slot = VX::ConstRCPtr<Shape>(new Shape);
        benchmark::DoNotOptimize(slot.Get());
    }
}

} // namespace

BENCHMARK(HashedListFind)->Arg(64)->Arg(256)->Arg(2048)->Apply(VXBench::ShortTurns);
BENCHMARK(UnorderedMapFind)->Arg(64)->Arg(256)->Arg(2048)->Apply(VXBench::ShortTurns);
// 200 shapes fit within the capacity of 256, while 300 exceed it.
BENCHMARK(CacheAcquire)->Arg(200)->Arg(300)->Apply(VXBench::ShortTurns);
BENCHMARK(UnorderedMapAcquire)->Arg(200)->Arg(300)->Apply(VXBench::ShortTurns);
VX_BENCHMARK_MAIN_WITH_RATIOS({"glyph find among 64", "HashedListFind/64", "UnorderedMapFind/64"},
                              {"glyph find among 256", "HashedListFind/256", "UnorderedMapFind/256"},
                              {"glyph find among 2048", "HashedListFind/2048", "UnorderedMapFind/2048"},
                              {"cache hand-out, 200 shapes", "CacheAcquire/200", "UnorderedMapAcquire/200"},
                              {"cache hand-out, 300 shapes (evicting)", "CacheAcquire/300", "UnorderedMapAcquire/300"})
