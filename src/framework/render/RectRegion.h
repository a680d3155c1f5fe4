#pragma once
// An area as a list of non-overlapping integer rectangles (dirty, look and clip regions).
// A region is a value owned by one holder and is not locked; its list nodes come from one
// process-wide pool that any thread may use.

#include "framework/containers/Array.h"
#include "framework/render/Geometry.h"

#include <cstdint>

namespace VX
{

namespace detail
{
// Edges in the order left, top, right, bottom; right and bottom are exclusive.
struct RegionNode
{
    std::int32_t left;
    std::int32_t top;
    std::int32_t right;
    std::int32_t bottom;
    RegionNode* next;
};
} // namespace detail

// The node pool: a block of 512 slots made on the first request and a ring of free slot
// numbers, with the heap as overflow; every operation takes the pool's lock. The pool is never
// destroyed, so a region that outlives the others (a static one) still returns its nodes.
class RegionNodePool
{
public:
    static constexpr std::uint32_t kCapacity = 512;

    // A zeroed node.
    static detail::RegionNode* Allocate();
    static void Free(detail::RegionNode* node);

    struct Statistics
    {
        std::uint32_t freeSlots;   // free slots of the block (512 before the block exists)
        std::int32_t liveNodes;    // nodes handed out and not yet freed, block and heap
        std::int32_t highestLive;  // the most nodes ever live at once
    };
    static Statistics GetStatistics();
    static bool IsInBlock(const detail::RegionNode* node);
};

// A region never holds an empty rectangle, and its rectangles never overlap unless
// AppendRects put them there.
class LRectRegion
{
public:
    LRectRegion() = default;
    LRectRegion(const LRectRegion& other);
    LRectRegion(LRectRegion&& other) noexcept;
    LRectRegion& operator=(const LRectRegion& other);
    LRectRegion& operator=(LRectRegion&& other) noexcept;
    ~LRectRegion() { Clear(); }

    // Cuts away what already covers the rectangle and puts it at the head; a rectangle that
    // one of the region's holds whole changes nothing. Empty rectangles (left >= right or
    // top >= bottom) are ignored.
    void AddRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
    // Left and top are x + 0.5 and y + 0.5 cut toward zero; the size the same way.
    void AddRoundedRect(const RectT<double>& rect);

    // Removes the rectangle's area; the removed pieces move to collect when it is given. An
    // empty or inverted rectangle removes and collects nothing.
    void SubtractRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                      LRectRegion* collect = nullptr);
    // SubtractRect of every rectangle of other in its list order.
    void SubtractFrom(const LRectRegion& other, LRectRegion* collect = nullptr);
    // Keeps only the pieces that lie inside other.
    void IntersectRegion(const LRectRegion& other);
    // Copies other's rectangles to the head without cutting: the result may overlap.
    void AppendRects(const LRectRegion& other);
    // Saturates; a rectangle flattened against the end of the range is dropped.
    void Offset(std::int32_t dx, std::int32_t dy);
    // Sorted by top, split into bands, touching rectangles of a band merged, and equal
    // rectangles of touching bands joined; the area is unchanged.
    void Normalize();
    void Clear();

    // False and four zeros for an empty region.
    bool GetBounds(std::int32_t& left, std::int32_t& top, std::int32_t& right, std::int32_t& bottom) const;
    std::uint32_t GetCount() const;
    bool IsEmpty() const { return m_head == nullptr; }
    // In list order, as (x, y, width, height).
    void GetRects(Array<Rect>& out) const;
    // Strict overlap with some rectangle of the region; never for an empty rectangle.
    bool OverlapsAny(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) const;
    // Whether r moved by offset touches the region; the part at negative coordinates and past
    // the 32-bit range is cut off first.
    bool IntersectsRect(const RectT<double>& r, const PointT<double>& offset) const;

    // For walking without a copy: the first node, each linking to the next.
    const detail::RegionNode* GetHead() const { return m_head; }

private:
    void PushHead(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);

    detail::RegionNode* m_head = nullptr;
};

} // namespace VX
