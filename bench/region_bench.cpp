// Building, cutting and normalising a region of a few hundred rectangles, against the same work
// on a std::vector of rectangles (cut into pieces the same way, then brought into the same
// banded, merged form).
#include "framework/render/RectRegion.h"

#include "Ratios.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

namespace
{

// Times building a region from random rectangles and bringing it to a normal form, once with
// LRectRegion and once with a plain vector. Both benchmarks draw their rectangles from Input. In
// the baseline each rectangle goes through AddToVector, which keeps the vector free of overlaps;
// NormalizeVector then cuts the result into horizontal bands, merges sideways and joins downwards.
// It relies on disjoint rectangles, so it has to come after the adding. Right and bottom edges are
// exclusive, so rectangles that only touch do not overlap.
struct Edges
{
    int left, top, right, bottom;
};

std::vector<Edges> Input(int count)
{
    // The fixed seed yields the same list on every call with the same count, so the region and the
    // baseline work on equal input.
    std::mt19937 random(11);
    std::uniform_int_distribution<int> position(0, 1000);
    std::uniform_int_distribution<int> size(4, 60);
    std::vector<Edges> rects;
    for (int i = 0; i < count; ++i)
    {
        const int x = position(random), y = position(random);
        rects.push_back({x, y, x + size(random), y + size(random)});
    }
    return rects;
}

void BM_RectRegion_BuildAndNormalize(benchmark::State& state)
{
    const auto input = Input(static_cast<int>(state.range(0)));
    for (auto _ : state)
    {
        VX::LRectRegion region;
        for (const Edges& e : input)
            region.AddRect(e.left, e.top, e.right, e.bottom);
        region.Normalize();
        benchmark::DoNotOptimize(region.GetHead());
    }
}
BENCHMARK(BM_RectRegion_BuildAndNormalize)->Arg(100)->Arg(300);

// The baseline: the same cutting rule on a vector.
void AddToVector(std::vector<Edges>& rects, const Edges& r)
{
    std::vector<Edges> pieces;
    for (std::size_t i = 0; i < rects.size();)
    {
        Edges q = rects[i];
        if (!(q.left < r.right && r.left < q.right && q.top < r.bottom && r.top < q.bottom))
        {
            ++i;
            continue;
        }
        // Up to four pieces of q survive around r: full-width strips above and below, then the
        // sides at the remaining height. With q = 0,0,10,10 and r = 4,4,6,6 they are 0,0,10,4,
        // then 0,6,10,10, then 0,4,4,6, then 6,4,10,6. A q that r covers wholly leaves none.
        if (q.top < r.top)
        {
            pieces.push_back({q.left, q.top, q.right, r.top});
            q.top = r.top;
        }
        if (r.bottom < q.bottom)
        {
            pieces.push_back({q.left, r.bottom, q.right, q.bottom});
            q.bottom = r.bottom;
        }
        if (q.left < r.left)
            pieces.push_back({q.left, q.top, r.left, q.bottom});
        if (r.right < q.right)
            pieces.push_back({r.right, q.top, q.right, q.bottom});
        // The last rectangle fills the gap, and i stays where it is so that this one is tested
        // next.
        rects[i] = rects.back();
        rects.pop_back();
    }
    // The pieces lie outside r, so they can join after the loop without being tested against it.
    rects.insert(rects.end(), pieces.begin(), pieces.end());
    rects.push_back(r);
}

// The same normal form: cut at every horizontal edge inside a rectangle, sorted by (top,
// left), touching neighbours of a band merged, equal rectangles of touching bands joined.
std::vector<Edges> NormalizeVector(const std::vector<Edges>& rects)
{
    std::vector<int> edges;
    for (const Edges& e : rects)
    {
        edges.push_back(e.top);
        edges.push_back(e.bottom);
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    std::vector<Edges> banded;
    for (const Edges& e : rects)
    {
        // With edges 0, 4, 6 and 10, a rectangle from 0 to 10 becomes 0-4, 4-6 and 6-10.
        // Afterwards equal tops imply equal bottoms, which is why the sideways merge compares no
        // bottoms.
        int top = e.top;
        for (auto it = std::upper_bound(edges.begin(), edges.end(), e.top); it != edges.end() && *it < e.bottom; ++it)
        {
            banded.push_back({e.left, top, e.right, *it});
            top = *it;
        }
        banded.push_back({e.left, top, e.right, e.bottom});
    }
    std::sort(banded.begin(), banded.end(), [](const Edges& a, const Edges& b) {
        return a.top != b.top ? a.top < b.top : a.left < b.left;
    });
    std::vector<Edges> merged;
    for (const Edges& e : banded)
        if (!merged.empty() && merged.back().top == e.top && merged.back().right == e.left)
            merged.back().right = e.right;
        else
            merged.push_back(e);
    // Join down the bands: the open rectangles end where the next band starts.
    std::vector<Edges> joined;
    // Indexes into joined rather than pointers, because joined may reallocate as it grows. Both
    // lists are ordered by left, so a single forward walk with o matches one band against the
    // previous one.
    std::vector<std::size_t> open, nextOpen;
    for (std::size_t i = 0; i < merged.size();)
    {
        std::size_t end = i;
        while (end < merged.size() && merged[end].top == merged[i].top)
            ++end;
        nextOpen.clear();
        std::size_t o = 0;
        for (; i < end; ++i)
        {
            const Edges& w = merged[i];
            while (o < open.size() && joined[open[o]].left < w.left)
                ++o;
            // The bottom test keeps equal rectangles apart when there is a gap between their
            // bands.
            if (o < open.size() && joined[open[o]].left == w.left && joined[open[o]].right == w.right &&
                joined[open[o]].bottom == w.top)
            {
                joined[open[o]].bottom = w.bottom;
                nextOpen.push_back(open[o++]);
            }
            else
            {
                joined.push_back(w);
                nextOpen.push_back(joined.size() - 1);
            }
        }
        open.swap(nextOpen);
    }
    return joined;
}

void BM_Baseline_Vector_BuildAndNormalize(benchmark::State& state)
{
    const auto input = Input(static_cast<int>(state.range(0)));
    for (auto _ : state)
    {
        std::vector<Edges> rects;
        for (const Edges& e : input)
            AddToVector(rects, e);
        auto normal = NormalizeVector(rects);
        benchmark::DoNotOptimize(normal.data());
    }
}
BENCHMARK(BM_Baseline_Vector_BuildAndNormalize)->Arg(100)->Arg(300);

} // namespace

VX_BENCHMARK_MAIN_WITH_RATIOS(
    {"build and normalise 100 rectangles", "BM_RectRegion_BuildAndNormalize/100",
     "BM_Baseline_Vector_BuildAndNormalize/100"},
    {"build and normalise 300 rectangles", "BM_RectRegion_BuildAndNormalize/300",
     "BM_Baseline_Vector_BuildAndNormalize/300"})
