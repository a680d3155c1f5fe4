/*
 * Checks the arithmetic of a region kept as a linked list of rectangles, and the pool its nodes
 * come from. Helpers turn a region into its raw list, into the set of pixels it covers, or into a
 * yes or no about overlapping and empty rectangles. Table tests fix the exact list order after
 * adding, cutting and normalizing, while others repeat the same work pixel by pixel and compare
 * the areas. The pool tests use up the free slots to reach the heap fallback, and a static region
 * holds nodes from before the first test until exit.
 */
#include "framework/render/RectRegion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace
{

using VX::LRectRegion;
using VX::Rect;

// Right and bottom are the first column and row outside, so {0, 0, 10, 10} covers 100 pixels. Rect
// takes a width and height instead, which is why the tables use this type for edges.
struct Edges
{
    int left, top, right, bottom;
};

// (left, top, right, bottom) in list order.
std::vector<std::vector<int>> ListOf(const LRectRegion& region)
{
    std::vector<std::vector<int>> out;
    // Follows the list from the head without sorting, so the expected lists also pin where each
    // operation puts its pieces.
    for (const VX::detail::RegionNode* n = region.GetHead(); n; n = n->next)
        out.push_back({n->left, n->top, n->right, n->bottom});
    return out;
}

// Adds in the order given, so the last rectangle ends up nearest the head, unless one already
// there contains it.
LRectRegion Build(std::initializer_list<Edges> rects)
{
    LRectRegion region;
    for (const Edges& e : rects)
        region.AddRect(e.left, e.top, e.right, e.bottom);
    return region;
}

// A set hides pixels that are covered twice, and an empty rectangle adds none. Equal pixel sets
// therefore do not show that a list is well formed; AnyOverlap and AnyEmpty check that. The cost
// grows with the area, so this suits small regions only.
std::set<std::pair<int, int>> Pixels(const LRectRegion& region)
{
    std::set<std::pair<int, int>> pixels;
    for (const VX::detail::RegionNode* n = region.GetHead(); n; n = n->next)
        for (int y = n->top; y < n->bottom; ++y)
            for (int x = n->left; x < n->right; ++x)
                pixels.insert({x, y});
    return pixels;
}

// Looks at each pair once. The comparisons are strict, so rectangles that share just an edge, such
// as one ending at x 10 and one starting there, do not overlap.
bool AnyOverlap(const LRectRegion& region)
{
    for (const VX::detail::RegionNode* a = region.GetHead(); a; a = a->next)
        for (const VX::detail::RegionNode* b = a->next; b; b = b->next)
            if (a->left < b->right && b->left < a->right && a->top < b->bottom && b->top < a->bottom)
                return true;
    return false;
}

TEST(RectRegion, cuts_and_adds_give_exact_pieces_in_list_order)
{
    // Each rectangle that is cut gives up to four pieces: above and below at full width, then left
    // and right within the cut's height. Each piece goes to the head of the list, so they read in
    // reverse. Adding {5, 5, 15, 15} to {0, 0, 10, 10} cuts the old one into {0, 0, 10, 5} and {0,
    // 5, 5, 10} and then puts the new one in front.
    struct Case
    {
        const char* what;
        std::vector<Edges> add;
        std::vector<Edges> subtract;
        std::vector<std::vector<int>> expected;
    } cases[] = {
        {"overlapping add keeps the new one whole at the head",
         {{0, 0, 10, 10}, {5, 5, 15, 15}},
         {},
         {{5, 5, 15, 15}, {0, 5, 5, 10}, {0, 0, 10, 5}}},
        {"empty rectangles add nothing", {{3, 3, 3, 10}, {3, 10, 8, 2}}, {}, {}},
        {"a rectangle inside one already there leaves the list as it was",
         {{0, 0, 10, 10}, {20, 0, 30, 10}, {2, 2, 8, 8}, {20, 0, 30, 10}},
         {},
         {{20, 0, 30, 10}, {0, 0, 10, 10}}},
        {"a hole gives band above, band below, then left and right at the head",
         {{0, 0, 30, 30}},
         {{10, 10, 20, 20}},
         {{20, 10, 30, 20}, {0, 10, 10, 20}, {0, 20, 30, 30}, {0, 0, 30, 10}}},
        {"a covering cut removes without pieces", {{2, 2, 4, 4}, {10, 10, 12, 12}}, {{0, 0, 5, 5}}, {{10, 10, 12, 12}}},
        {"touching edges do not overlap", {{0, 0, 10, 10}}, {{10, 0, 20, 10}, {0, 10, 10, 20}}, {{0, 0, 10, 10}}},
        {"pieces are not cut again by the same rectangle",
         {{0, 0, 10, 10}, {20, 0, 30, 10}},
         {{5, 5, 25, 6}},
         {{0, 5, 5, 6}, {0, 6, 10, 10}, {0, 0, 10, 5}, {25, 5, 30, 6}, {20, 6, 30, 10}, {20, 0, 30, 5}}},
        {"a cut through the middle of a tall rectangle",
         {{0, 0, 10, 30}},
         {{-5, 10, 15, 20}},
         {{0, 20, 10, 30}, {0, 0, 10, 10}}},
    };
    for (const Case& c : cases)
    {
        LRectRegion region;
        for (const Edges& e : c.add)
            region.AddRect(e.left, e.top, e.right, e.bottom);
        for (const Edges& e : c.subtract)
            region.SubtractRect(e.left, e.top, e.right, e.bottom);
        EXPECT_EQ(ListOf(region), c.expected) << c.what;
        EXPECT_EQ(region.GetCount(), c.expected.size()) << c.what;
    }
}

TEST(RectRegion, subtracting_collects_the_overlaps_and_intersecting_keeps_them)
{
    LRectRegion region = Build({{0, 0, 10, 10}, {20, 0, 30, 10}});
    LRectRegion collected;
    region.SubtractRect(5, 5, 25, 15, &collected);
    // The rectangle at x 20 is first in the list and is cut first, so its overlap ends up behind
    // the other. The cut reaches down to 15, but only the part within the region, to 10, is
    // collected.
    EXPECT_EQ(ListOf(collected), (std::vector<std::vector<int>>{{5, 5, 10, 10}, {20, 5, 25, 10}}));

    LRectRegion a = Build({{0, 0, 10, 10}});
    a.IntersectRegion(Build({{5, 5, 15, 15}, {-5, -5, 2, 2}}));
    EXPECT_EQ(ListOf(a), (std::vector<std::vector<int>>{{5, 5, 10, 10}, {0, 0, 2, 2}}));

    LRectRegion b = Build({{0, 0, 10, 10}});
    b.IntersectRegion(LRectRegion());
    EXPECT_TRUE(b.IsEmpty());

    LRectRegion self = Build({{0, 0, 10, 10}});
    // The region is its own argument here, so the list being read is also the list being changed.
    // It must still end empty.
    self.SubtractFrom(self);
    EXPECT_TRUE(self.IsEmpty());
}

bool AnyEmpty(const LRectRegion& region)
{
    for (const VX::detail::RegionNode* n = region.GetHead(); n; n = n->next)
        if (n->left >= n->right || n->top >= n->bottom)
            return true;
    return false;
}

TEST(RectRegion, every_cut_removes_and_collects_exactly_its_overlap)
{
    const Edges cuts[] = {
        {2, 2, 2, 8},     // no width, inside
        {2, 5, 8, 5},     // no height, inside
        {-5, 5, 40, 5},   // a line across both rectangles
        {8, 2, 3, 7},     // inverted across
        {2, 7, 8, 3},     // inverted down
        {30, 30, -30, -30}, // inverted, covering both when read the other way
        {INT32_MAX, 0, INT32_MIN, 10},
        {5, 5, 25, 7},    // ordinary cuts, for the same invariants
        {-10, -10, 50, 50},
        {0, 0, 1, 1},
    };
    for (const Edges& cut : cuts)
    {
        LRectRegion region = Build({{0, 0, 10, 10}, {20, 0, 30, 10}});
        const auto before = Pixels(region);
        std::set<std::pair<int, int>> inside;
        // The limits lose nothing, because the region lies within 0 to 30, and they keep the loops
        // short for the cut at the ends of int. An inverted or empty cut runs no pixels and so
        // expects no overlap.
        for (int y = std::max(cut.top, -10); y < std::min(cut.bottom, 50); ++y)
            for (int x = std::max(cut.left, -10); x < std::min(cut.right, 50); ++x)
                inside.insert({x, y});
        std::set<std::pair<int, int>> kept, taken;
        for (const auto& p : before)
            (inside.count(p) ? taken : kept).insert(p);

        // Asked before the cut, since SubtractRect changes the region the answer is about.
        const bool overlapped = region.OverlapsAny(cut.left, cut.top, cut.right, cut.bottom);
        LRectRegion collected;
        region.SubtractRect(cut.left, cut.top, cut.right, cut.bottom, &collected);
        const std::string what = "cut " + std::to_string(cut.left) + "," + std::to_string(cut.top) + "," +
                                 std::to_string(cut.right) + "," + std::to_string(cut.bottom);
        EXPECT_EQ(Pixels(region), kept) << what;
        EXPECT_EQ(Pixels(collected), taken) << what;
        EXPECT_FALSE(AnyEmpty(region)) << what;
        EXPECT_FALSE(AnyEmpty(collected)) << what;
        EXPECT_FALSE(AnyOverlap(region)) << what;
        EXPECT_EQ(overlapped, !taken.empty()) << what;
        if (taken.empty())
        {
            // A cut without area must leave the list untouched, not just the pixels. Cutting along
            // the line at y 5 could otherwise split {0, 0, 10, 10} into two halves that cover the
            // same area.
            EXPECT_EQ(ListOf(region), (std::vector<std::vector<int>>{{20, 0, 30, 10}, {0, 0, 10, 10}})) << what;
            EXPECT_TRUE(collected.IsEmpty()) << what;
        }
    }
}

TEST(RectRegion, appending_copies_in_reverse_without_cutting)
{
    LRectRegion region = Build({{0, 0, 10, 10}});
    // {5, 5, 15, 15} overlaps the rectangle already there and is still kept whole. After an append
    // the region may list the same pixels twice, which adding through AddRect prevents.
    region.AppendRects(Build({{5, 5, 15, 15}, {40, 40, 50, 50}}));
    // The source lists (40..) first, so it lands deeper.
    EXPECT_EQ(ListOf(region),
              (std::vector<std::vector<int>>{{5, 5, 15, 15}, {40, 40, 50, 50}, {0, 0, 10, 10}}));
}

TEST(RectRegion, bounds_count_rects_and_offsets)
{
    // Starting at 1 shows that a failing GetBounds writes zeros instead of leaving the values
    // alone.
    int l = 1, t = 1, r = 1, b = 1;
    LRectRegion empty;
    EXPECT_FALSE(empty.GetBounds(l, t, r, b));
    EXPECT_EQ((std::vector<int>{l, t, r, b}), (std::vector<int>{0, 0, 0, 0}));

    LRectRegion region = Build({{0, 0, 10, 10}, {20, -5, 30, 5}});
    ASSERT_TRUE(region.GetBounds(l, t, r, b));
    EXPECT_EQ((std::vector<int>{l, t, r, b}), (std::vector<int>{0, -5, 30, 10}));

    VX::Array<Rect> rects;
    // Put in first to show that GetRects replaces the contents of the array: the count afterwards
    // is 2 and not 3.
    rects.Add(Rect(9, 9, 9, 9));
    region.GetRects(rects);
    ASSERT_EQ(rects.GetCount(), 2u);
    EXPECT_EQ(rects.GetAt(0), Rect(20, -5, 10, 10));
    EXPECT_EQ(rects.GetAt(1), Rect(0, 0, 10, 10));

    region.Offset(3, -2);
    EXPECT_EQ(ListOf(region), (std::vector<std::vector<int>>{{23, -7, 33, 3}, {3, -2, 13, 8}}));
    // The right edge 33 would become INT32_MAX + 3 and stops at INT32_MAX, while the left edge 23
    // becomes INT32_MAX - 7. The rectangle shrinks from 10 wide to 7, so offsetting back would not
    // restore it.
    region.Offset(INT32_MAX - 30, 0); // saturates instead of wrapping
    EXPECT_EQ(ListOf(region),
              (std::vector<std::vector<int>>{{INT32_MAX - 7, -7, INT32_MAX, 3}, {INT32_MAX - 27, -2, INT32_MAX - 17, 8}}));
    region.Offset(10, 0); // the first is flattened against the end and goes
    EXPECT_EQ(ListOf(region), (std::vector<std::vector<int>>{{INT32_MAX - 17, -2, INT32_MAX - 7, 8}}));
}

TEST(RectRegion, rounded_rectangles_and_rectangle_tests)
{
    LRectRegion region;
    // The edges are what gets rounded: left 0.4 to 0, top 0.6 to 1, right 0.4 + 9.5 = 9.9 to 10,
    // and bottom 0.6 + 9.4 to 10.
    region.AddRoundedRect({0.4, 0.6, 9.5, 9.4});
    EXPECT_EQ(ListOf(region), (std::vector<std::vector<int>>{{0, 1, 10, 10}}));

    region.Clear();
    region.AddRect(0, 0, 100, 100);
    // Lies at the top end of int, so that queries whose right edge goes beyond it still have
    // something to hit. With the offset, the last case spans 2147483640 to 2147483650.
    region.AddRect(2147483000, 0, 2147483647, 10);
    struct Case
    {
        VX::RectT<double> r;
        VX::PointT<double> offset;
        bool expected;
    } cases[] = {
        {{-50, -50, 40, 40}, {0, 0}, false},              // entirely at negative coordinates
        {{-50, -50, 51, 51}, {0, 0}, true},               // reaches into (0, 0)
        {{90, 90, 20, 20}, {5, 5}, true},
        {{100, 0, 10, 10}, {0, 0}, false},                // touching only
        {{50, 50, 1e-17, 10}, {0, 0}, false},             // no width
        {{2147483600.0, 0, 1e12, 5}, {0, 0}, true},       // cut at 2147483647
        {{0, 0, 10, 10}, {2147483640.0, 0}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(region.IntersectsRect(c.r, c.offset), c.expected)
            << c.r.x << "," << c.r.y << "," << c.r.width << "," << c.r.height;
    EXPECT_TRUE(region.OverlapsAny(99, 99, 200, 200));
    EXPECT_FALSE(region.OverlapsAny(100, 0, 200, 100));
}

TEST(RectRegion, normalizing_merges_bands_and_neighbours)
{
    // In the last case the fourth add cuts the tall rectangle around y 5 to 10, leaving 0 to 4
    // beside the new one. That band joins into 0 to 15, and the rest below, 10 to 20, joins with
    // 20 to 30. The cross shows the same: its middle is split into three side by side and comes
    // back as one.
    struct Case
    {
        const char* what;
        std::vector<Edges> add;
        std::vector<std::vector<int>> expected;
    } cases[] = {
        {"side by side", {{0, 0, 5, 10}, {5, 0, 10, 10}}, {{0, 0, 10, 10}}},
        {"one above the other", {{0, 0, 10, 5}, {0, 5, 10, 10}}, {{0, 0, 10, 10}}},
        {"a column of three", {{0, 10, 10, 15}, {0, 0, 10, 5}, {0, 5, 10, 10}}, {{0, 0, 10, 15}}},
        {"an L keeps two bands", {{0, 5, 5, 10}, {0, 0, 10, 5}}, {{0, 0, 10, 5}, {0, 5, 5, 10}}},
        {"the pieces of a cross join again",
         {{0, 0, 30, 30}, {10, -10, 20, 40}},
         {{10, -10, 20, 0}, {0, 0, 30, 30}, {10, 30, 20, 40}}},
        {"band pieces of one rectangle join again across the bands",
         {{0, 0, 5, 20}, {10, 5, 15, 10}},
         {{0, 0, 5, 20}, {10, 5, 15, 10}}},
        {"bands are cut where the next group starts",
         {{0, 0, 5, 20}, {10, 5, 15, 10}, {0, 20, 5, 30}, {4, 5, 10, 10}},
         {{0, 0, 5, 5}, {0, 5, 15, 10}, {0, 10, 5, 30}}},
    };
    for (const Case& c : cases)
    {
        LRectRegion region;
        for (const Edges& e : c.add)
            region.AddRect(e.left, e.top, e.right, e.bottom);
        const auto before = Pixels(region);
        region.Normalize();
        EXPECT_EQ(ListOf(region), c.expected) << c.what;
        EXPECT_EQ(Pixels(region), before) << c.what;
    }
}

TEST(RectRegion, normalizing_random_regions_keeps_the_area_sorted_and_apart)
{
    // The fixed seed repeats the same regions on every run with the same library, so the round
    // number in a message is enough to find a failing one again.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> coordinate(0, 40);
    std::uniform_int_distribution<int> size(1, 15);
    for (int round = 0; round < 50; ++round)
    {
        LRectRegion region;
        // The same adds and cuts on a set of pixels: the area the region must hold.
        std::set<std::pair<int, int>> expected;
        for (int i = 0; i < 12; ++i)
        {
            // The declarators are evaluated from left to right, so x is drawn before y. As
            // arguments of one call, their order would be open and the regions could differ
            // between compilers.
            const int x = coordinate(random), y = coordinate(random);
            const int width = size(random), height = size(random);
            // Cuts at i 3, 7 and 11, so each round has nine adds and three cuts, and every cut has
            // something added before it.
            const bool cut = i % 4 == 3;
            if (cut)
                region.SubtractRect(x, y, x + width, y + height);
            else
                region.AddRect(x, y, x + width, y + height);
            // The casts to void are needed because erase and insert return different types, which
            // the two branches of the conditional could not share.
            for (int py = y; py < y + height; ++py)
                for (int px = x; px < x + width; ++px)
                    cut ? (void)expected.erase({px, py}) : (void)expected.insert({px, py});
        }
        ASSERT_FALSE(AnyOverlap(region));
        const auto before = Pixels(region);
        EXPECT_EQ(before, expected) << "round " << round;
        region.Normalize();
        EXPECT_EQ(Pixels(region), before) << "round " << round;
        EXPECT_FALSE(AnyOverlap(region)) << "round " << round;
        const auto list = ListOf(region);
        // Starts at 1 to compare each rectangle with the one before, so a list of none or one
        // passes without a step.
        for (std::size_t i = 1; i < list.size(); ++i)
        {
            EXPECT_LE(list[i - 1][1], list[i][1]) << "sorted by top, round " << round;
            if (list[i - 1][1] == list[i][1] && list[i - 1][3] == list[i][3])
            {
                // Strictly less: 0 to 5 followed by 5 to 10 in one band would be neighbours that
                // should have become 0 to 10.
                EXPECT_LT(list[i - 1][2], list[i][0]) << "merged within the band, round " << round;
            }
        }
    }
}

TEST(RegionNodePool, nodes_past_the_block_come_from_the_heap_and_go_back_to_it)
{
    VX::RegionNodePool::Free(VX::RegionNodePool::Allocate()); // the block exists from here on
    const auto start = VX::RegionNodePool::GetStatistics();
    std::vector<VX::detail::RegionNode*> pooled;
    // Runs to the number of free slots and not to the capacity, because other nodes may be live
    // already, such as the three of the static region below.
    for (std::uint32_t i = 0; i < start.freeSlots; ++i)
    {
        pooled.push_back(VX::RegionNodePool::Allocate());
        ASSERT_TRUE(VX::RegionNodePool::IsInBlock(pooled.back()));
    }
    EXPECT_EQ(VX::RegionNodePool::GetStatistics().freeSlots, 0u);

    VX::detail::RegionNode* extra = VX::RegionNodePool::Allocate();
    EXPECT_FALSE(VX::RegionNodePool::IsInBlock(extra));
    EXPECT_EQ(extra->left + extra->top + extra->right + extra->bottom, 0);
    EXPECT_EQ(extra->next, nullptr);
    VX::RegionNodePool::Free(extra);
    // Still 0, so the heap node went back to the heap and did not become a slot of the block.
    EXPECT_EQ(VX::RegionNodePool::GetStatistics().freeSlots, 0u);

    VX::RegionNodePool::Free(pooled.back());
    pooled.pop_back();
    EXPECT_EQ(VX::RegionNodePool::GetStatistics().freeSlots, 1u);
    // With one slot free again, the block is used before the heap.
    VX::detail::RegionNode* again = VX::RegionNodePool::Allocate();
    EXPECT_TRUE(VX::RegionNodePool::IsInBlock(again));
    pooled.push_back(again);

    for (auto* node : pooled)
        VX::RegionNodePool::Free(node);
    const auto end = VX::RegionNodePool::GetStatistics();
    EXPECT_EQ(end.freeSlots, start.freeSlots);
    EXPECT_EQ(end.liveNodes, start.liveNodes);
    // At the peak every slot of the block was taken and one heap node was live besides, hence the
    // capacity plus one.
    EXPECT_GE(end.highestLive, static_cast<std::int32_t>(VX::RegionNodePool::kCapacity) + 1);
}

// Cleared during exit, after the tests; must still find the pool.
LRectRegion g_staticRegion = Build({{0, 0, 10, 10}, {5, 5, 15, 15}});

// The region was built before main and its nodes have been live through all tests run so far. The
// count is 3 because the second rectangle cuts the first into two pieces and is then added itself.
TEST(RegionNodePool, a_static_region_is_usable_to_the_end)
{
    EXPECT_EQ(g_staticRegion.GetCount(), 3u);
}

} // namespace
