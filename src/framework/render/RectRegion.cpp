/*
 * Keeps an area as a linked list of integer rectangles and changes it by cutting, adding, shifting
 * and tidying them. Nodes come from a shared, locked pool: a ring of free slots in one block, then
 * the heap when the slots run out. SubtractRect is the core: AddRect cuts the new rectangle's area
 * out before putting it at the head, and IntersectRegion keeps what subtraction hands to a
 * collecting region. Normalize rewrites the list into sorted bands; the queries accept it in any
 * order.
 */
#include "framework/render/RectRegion.h"

#include "framework/core/Locks.h"

#include <algorithm>
#include <new>
#include <utility>
#include <vector>

namespace VX
{

using detail::RegionNode;
using Platform::RoundToInteger;

namespace
{

struct PoolSlot
{
    // Must stay the first member: Free casts a node's address back to its slot to get the slot
    // number.
    RegionNode node;
    // Belongs to the ring, not to this slot's node: word p can be in use while node p is handed
    // out.
    std::uint32_t index;
};

struct PoolState
{
    Mutex lock;
    PoolSlot* block = nullptr;
    std::uint32_t freeCount = RegionNodePool::kCapacity;
    // Ring position of the next slot to hand out; the freeCount positions from here, wrapping at
    // kCapacity, are valid.
    std::uint32_t ringHead = 0;
    std::int32_t liveCount = 0;
    std::int32_t highestLive = 0;
};

// Made on first use and never destroyed: regions held in statics are cleared at exit in an
// order nobody controls.
PoolState& Pool()
{
    static PoolState* state = new PoolState;
    return *state;
}

bool InsideBlock(const PoolState& pool, const RegionNode* node)
{
    if (!pool.block)
        return false;
    const auto* first = reinterpret_cast<const char*>(pool.block);
    const auto* last = reinterpret_cast<const char*>(pool.block + RegionNodePool::kCapacity);
    const auto* at = reinterpret_cast<const char*>(node);
    return at >= first && at < last;
}

bool IsEmptyRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom)
{
    return left >= right || top >= bottom;
}

// For a rectangle that is not empty: the edge tests alone would let an empty or inverted one
// "overlap" whatever straddles its edges.
bool Overlaps(const RegionNode& q, std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom)
{
    // Strict tests, as right and bottom are exclusive: (0,0,10,10) and (10,0,20,10) share an edge
    // and do not overlap.
    return q.left < right && left < q.right && q.top < bottom && top < q.bottom;
}

// The floor of a fraction-free sum, saturating.
std::int32_t Add(std::int32_t a, std::int32_t b)
{
    return SaturateToInteger(static_cast<std::int64_t>(a) + b);
}

} // namespace

RegionNode* RegionNodePool::Allocate()
{
    PoolState& pool = Pool();
    RegionNode* node;
    {
        MutexLock guard(pool.lock);
        // Runs before any count changes, so a failed block allocation leaves the pool as it was
        // and the next call tries again.
        if (pool.highestLive == 0 && !pool.block)
        {
            pool.block = static_cast<PoolSlot*>(::operator new(sizeof(PoolSlot) * kCapacity));
            for (std::uint32_t i = 0; i < kCapacity; ++i)
                pool.block[i].index = i;
            pool.freeCount = kCapacity;
            pool.ringHead = 0;
        }
        ++pool.liveCount;
        pool.highestLive = std::max(pool.highestLive, pool.liveCount);
        if (pool.freeCount > 0)
        {
            node = &pool.block[pool.block[pool.ringHead].index].node;
            pool.ringHead = (pool.ringHead + 1) % kCapacity;
            --pool.freeCount;
        }
        else
        {
            node = nullptr;
        }
    }
    // The heap call is made outside the lock, so other threads need not wait for it. The node is
    // already counted, hence the decrement if new throws.
    if (!node)
    {
        try
        {
            node = new RegionNode;
        }
        catch (...)
        {
            MutexLock guard(pool.lock);
            --pool.liveCount;
            throw;
        }
    }
    *node = RegionNode{0, 0, 0, 0, nullptr};
    return node;
}

// Returns a slot to the tail of the ring, or a heap node to the heap. Null leaves the count alone.
// The node must come from Allocate.
void RegionNodePool::Free(RegionNode* node)
{
    if (!node)
        return;
    PoolState& pool = Pool();
    bool toHeap = true;
    {
        MutexLock guard(pool.lock);
        if (pool.freeCount < kCapacity && InsideBlock(pool, node))
        {
            // The ring lives in the slots' index words: ring position p names a free slot.
            const auto slot = static_cast<std::uint32_t>(reinterpret_cast<PoolSlot*>(node) - pool.block);
            // The tail follows the last free position: with ringHead 510 and freeCount 3,
            // positions 510, 511 and 0 are taken and the slot goes to 513 % 512 = 1.
            pool.block[(pool.ringHead + pool.freeCount) % kCapacity].index = slot;
            ++pool.freeCount;
            toHeap = false;
        }
        --pool.liveCount;
    }
    if (toHeap)
        delete node;
}

RegionNodePool::Statistics RegionNodePool::GetStatistics()
{
    PoolState& pool = Pool();
    MutexLock guard(pool.lock);
    return {pool.freeCount, pool.liveCount, pool.highestLive};
}

bool RegionNodePool::IsInBlock(const RegionNode* node)
{
    PoolState& pool = Pool();
    MutexLock guard(pool.lock);
    return InsideBlock(pool, node);
}

LRectRegion::LRectRegion(const LRectRegion& other)
{
    *this = other;
}

LRectRegion::LRectRegion(LRectRegion&& other) noexcept : m_head(std::exchange(other.m_head, nullptr))
{
}

LRectRegion& LRectRegion::operator=(const LRectRegion& other)
{
    if (this == &other)
        return *this;
    Clear();
    // Keeps other's order.
    RegionNode** tail = &m_head;
    for (const RegionNode* n = other.m_head; n; n = n->next)
    {
        RegionNode* copy = RegionNodePool::Allocate();
        copy->left = n->left;
        copy->top = n->top;
        copy->right = n->right;
        copy->bottom = n->bottom;
        *tail = copy;
        tail = &copy->next;
    }
    return *this;
}

LRectRegion& LRectRegion::operator=(LRectRegion&& other) noexcept
{
    if (this != &other)
    {
        Clear();
        m_head = std::exchange(other.m_head, nullptr);
    }
    return *this;
}

// Makes no checks: the caller sees to it that the rectangle is not empty and that any unwanted
// overlap is already cut away.
void LRectRegion::PushHead(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom)
{
    RegionNode* node = RegionNodePool::Allocate();
    node->left = left;
    node->top = top;
    node->right = right;
    node->bottom = bottom;
    node->next = m_head;
    m_head = node;
}

// Adding (5,0,15,10) to a region holding (0,0,10,10) cuts that one to (0,0,5,10) and puts the new
// one ahead of it.
void LRectRegion::AddRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom)
{
    if (IsEmptyRect(left, top, right, bottom))
        return;
    // A layout pass adds every moved control's rectangle to a dirty region that mostly holds
    // its parent's already: cutting the parent's into pieces around each would add nothing.
    for (const RegionNode* n = m_head; n; n = n->next)
        if (n->left <= left && n->top <= top && right <= n->right && bottom <= n->bottom)
            return;
    SubtractRect(left, top, right, bottom, nullptr);
    PushHead(left, top, right, bottom);
}

// The size is rounded on its own, not as a far edge: x 1.6 with width 1.6 gives left 2 and right 2
// + 2 = 4.
void LRectRegion::AddRoundedRect(const RectT<double>& rect)
{
    const std::int32_t left = TruncateToInteger(rect.x + 0.5);
    const std::int32_t top = TruncateToInteger(rect.y + 0.5);
    const std::int32_t right = Add(left, TruncateToInteger(rect.width + 0.5));
    const std::int32_t bottom = Add(top, TruncateToInteger(rect.height + 0.5));
    AddRect(left, top, right, bottom);
}

// Each overlapped rectangle is unlinked, up to four strips around the hole are pushed at the head,
// and q itself shrinks to the shared part, which is collected or freed. For (0,0,10,10) less
// (3,4,6,8) the strips are (0,0,10,4), (0,8,10,10), (0,4,3,8) and (6,4,10,8).
void LRectRegion::SubtractRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                               LRectRegion* collect)
{
    if (IsEmptyRect(left, top, right, bottom))
        return;
    RegionNode* prev = nullptr;
    RegionNode* q = m_head;
    while (q)
    {
        // Read first, because q may be freed or relinked into collect. New strips sit ahead of
        // next, so the walk does not meet them.
        RegionNode* next = q->next;
        if (!Overlaps(*q, left, top, right, bottom))
        {
            prev = q;
            q = next;
            continue;
        }
        // The pieces go to the head as they are made; q is unlinked from where it sits.
        if (prev)
            prev->next = next;
        else
            m_head = next;
        const bool wasHead = prev == nullptr;
        RegionNode* const oldHead = m_head;
        // Top and bottom strips take q's full width. q is trimmed after each, so the left and
        // right strips cover only the rows in between and no two strips overlap.
        if (q->top < top)
        {
            PushHead(q->left, q->top, q->right, top);
            q->top = top;
        }
        if (bottom < q->bottom)
        {
            PushHead(q->left, bottom, q->right, q->bottom);
            q->bottom = bottom;
        }
        if (q->left < left)
        {
            PushHead(q->left, q->top, left, q->bottom);
            q->left = left;
        }
        if (right < q->right)
        {
            PushHead(right, q->top, q->right, q->bottom);
            q->right = right;
        }
        // When q was the head, the last new piece (if any) now precedes its old successor.
        if (wasHead && m_head != oldHead)
        {
            // prev must name the node just before next; left null, a later unlinking would set
            // m_head past the new strips and lose them.
            RegionNode* last = m_head;
            while (last->next != oldHead)
                last = last->next;
            prev = last;
        }
        if (collect)
        {
            q->next = collect->m_head;
            collect->m_head = q;
        }
        else
        {
            RegionNodePool::Free(q);
        }
        q = next;
    }
}

void LRectRegion::SubtractFrom(const LRectRegion& other, LRectRegion* collect)
{
    // Subtracting a region from itself would free the nodes being walked, so the walk uses a copy.
    if (&other == this)
    {
        const LRectRegion copy(other);
        SubtractFrom(copy, collect);
        return;
    }
    for (const RegionNode* n = other.m_head; n; n = n->next)
        SubtractRect(n->left, n->top, n->right, n->bottom, collect);
}

// A piece inside other moves to collected as soon as it is found, so none is taken twice. After
// the swap collected owns the remainder outside other and frees it on return.
void LRectRegion::IntersectRegion(const LRectRegion& other)
{
    LRectRegion collected;
    SubtractFrom(other, &collected);
    std::swap(m_head, collected.m_head);
}

void LRectRegion::AppendRects(const LRectRegion& other)
{
    if (&other == this)
    {
        const LRectRegion copy(other);
        AppendRects(copy);
        return;
    }
    for (const RegionNode* n = other.m_head; n; n = n->next)
        PushHead(n->left, n->top, n->right, n->bottom);
}

void LRectRegion::Offset(std::int32_t dx, std::int32_t dy)
{
    if (dx == 0 && dy == 0)
        return;
    for (RegionNode** link = &m_head; *link;)
    {
        RegionNode* n = *link;
        // With dx 20, a left of 2147483630 and a right of 2147483640 both clamp to 2147483647, and
        // the rectangle is dropped below.
        n->left = Add(n->left, dx);
        n->right = Add(n->right, dx);
        n->top = Add(n->top, dy);
        n->bottom = Add(n->bottom, dy);
        // Saturation at the range's end can flatten a rectangle; it then covers nothing.
        if (IsEmptyRect(n->left, n->top, n->right, n->bottom))
        {
            *link = n->next;
            RegionNodePool::Free(n);
        }
        else
        {
            link = &n->next;
        }
    }
}

void LRectRegion::Clear()
{
    RegionNode* n = m_head;
    m_head = nullptr;
    while (n)
    {
        RegionNode* next = n->next;
        RegionNodePool::Free(n);
        n = next;
    }
}

namespace
{

// A stable merge sort of a null-terminated list: the order the exchange passes of the
// original produce, in n log n.
template <class Less>
RegionNode* SortList(RegionNode* head, Less less)
{
    if (!head || !head->next)
        return head;
    RegionNode* slow = head;
    // fast starts one node ahead so that a list of two splits into one and one. Started level,
    // slow would end on the last node, the second half would be empty and the recursion would not
    // end.
    for (RegionNode* fast = head->next; fast && fast->next; fast = fast->next->next)
        slow = slow->next;
    RegionNode* second = slow->next;
    slow->next = nullptr;
    RegionNode* a = SortList(head, less);
    RegionNode* b = SortList(second, less);
    RegionNode* merged = nullptr;
    RegionNode** tail = &merged;
    while (a && b)
    {
        // Only a strictly smaller b goes first; on a tie a does, which keeps equal keys in their
        // old order.
        if (less(*b, *a))
        {
            *tail = b;
            b = b->next;
        }
        else
        {
            *tail = a;
            a = a->next;
        }
        tail = &(*tail)->next;
    }
    *tail = a ? a : b;
    return merged;
}

} // namespace

// Each step relies on the order the one before leaves. For (0,0,10,10) and (10,5,20,15), banding
// cuts at 5 and 10 into (0,0,10,5), (0,5,10,10), (10,5,20,10) and (10,10,20,15). The middle two
// then merge into (0,5,20,10), and as no touching bands hold equal rectangles, three remain.
void LRectRegion::Normalize()
{
    if (!m_head)
        return;
    // 1. By top edge.
    m_head = SortList(m_head, [](const RegionNode& a, const RegionNode& b) { return a.top < b.top; });

    // 2. Bands: a group of equal tops ends at its smallest bottom or at the next group's top;
    // the part below is inserted after the last rectangle above the cut, so the order holds.
    for (RegionNode* group = m_head; group;)
    {
        const std::int32_t top = group->top;
        RegionNode* last = group;
        // cut ends up greater than top, because no rectangle is empty and the next group starts
        // lower; so each band has some height and the loop advances.
        std::int32_t cut = group->bottom;
        while (last->next && last->next->top == top)
        {
            last = last->next;
            cut = std::min(cut, last->bottom);
        }
        if (last->next)
            cut = std::min(cut, last->next->top);
        // last is fixed before pieces go in behind it, so this walk covers only the group.
        // Afterwards its rectangles all have cut as their bottom.
        for (RegionNode* n = group;; n = n->next)
        {
            if (n->bottom > cut)
            {
                RegionNode* piece = RegionNodePool::Allocate();
                piece->left = n->left;
                piece->top = cut;
                piece->right = n->right;
                piece->bottom = n->bottom;
                n->bottom = cut;
                RegionNode* after = last;
                while (after->next && after->next->top < cut)
                    after = after->next;
                piece->next = after->next;
                after->next = piece;
            }
            if (n == last)
                break;
        }
        group = last->next;
    }

    // 3. Within each band: by left edge, touching neighbours merged.
    for (RegionNode **link = &m_head; *link;)
    {
        RegionNode* band = *link;
        RegionNode* last = band;
        while (last->next && last->next->top == band->top)
            last = last->next;
        RegionNode* const end = last->next;
        // Cut loose so that SortList, which runs to a null link, sorts this band alone; end is
        // joined on again below.
        last->next = nullptr;
        band = SortList(band, [](const RegionNode& a, const RegionNode& b) { return a.left < b.left; });
        *link = band;
        for (last = band; last->next;)
            last = last->next;
        last->next = end;
        bool merged = true;
        while (merged)
        {
            merged = false;
            for (RegionNode* n = band; n != end && n->next != end;)
            {
                RegionNode* m = n->next;
                // n stays put after a merge, so a run such as 0-5, 5-8, 8-12 becomes 0-12 in one
                // pass. The band's first node is never the one freed, so the link to it stays
                // valid.
                if (n->right == m->left)
                {
                    n->right = m->right;
                    n->next = m->next;
                    RegionNodePool::Free(m);
                    merged = true;
                }
                else
                {
                    n = m;
                }
            }
        }
        for (last = band; last->next != end;)
            last = last->next;
        link = &last->next;
    }

    // 4. Across touching bands: an equal rectangle below joins the one above, which takes its
    // bottom and keeps its place, so the list stays sorted by top. The open rectangles (those
    // whose bottom is the next band's top: the band's own and those grown down to it) are
    // kept in left order, so each band is matched in one walk.
    std::vector<RegionNode*> open;
    std::vector<RegionNode*> nextOpen;
    RegionNode* beforeLower = m_head;
    open.push_back(m_head);
    while (beforeLower->next && beforeLower->next->top == m_head->top)
    {
        beforeLower = beforeLower->next;
        open.push_back(beforeLower);
    }
    while (beforeLower->next)
    {
        const std::int32_t lowerTop = beforeLower->next->top;
        RegionNode* prev = beforeLower;
        std::size_t i = 0;
        nextOpen.clear();
        for (RegionNode* w = beforeLower->next; w && w->top == lowerTop;)
        {
            RegionNode* next = w->next;
            // Both lists run by left edge, so an open rectangle left of w cannot match a later w
            // either.
            while (i < open.size() && open[i]->left < w->left)
                ++i;
            RegionNode* upper = nullptr;
            if (i < open.size() && open[i]->left == w->left && open[i]->right == w->right &&
                open[i]->bottom == w->top)
                upper = open[i++];
            if (upper)
            {
                // The grown rectangle stays open, so a third equal one below joins it too: rows
                // 0-5, 5-10 and 10-15 become 0-15.
                upper->bottom = w->bottom;
                prev->next = next;
                RegionNodePool::Free(w);
                nextOpen.push_back(upper);
            }
            else
            {
                prev = w;
                nextOpen.push_back(w);
            }
            w = next;
        }
        open.swap(nextOpen);
        // prev is the last node kept from this band, or the old beforeLower if every rectangle
        // joined one above.
        beforeLower = prev;
    }
}

bool LRectRegion::GetBounds(std::int32_t& left, std::int32_t& top, std::int32_t& right, std::int32_t& bottom) const
{
    if (!m_head)
    {
        left = top = right = bottom = 0;
        return false;
    }
    left = m_head->left;
    top = m_head->top;
    right = m_head->right;
    bottom = m_head->bottom;
    for (const RegionNode* n = m_head->next; n; n = n->next)
    {
        left = std::min(left, n->left);
        top = std::min(top, n->top);
        right = std::max(right, n->right);
        bottom = std::max(bottom, n->bottom);
    }
    return true;
}

std::uint32_t LRectRegion::GetCount() const
{
    std::uint32_t count = 0;
    for (const RegionNode* n = m_head; n; n = n->next)
        ++count;
    return count;
}

void LRectRegion::GetRects(Array<Rect>& out) const
{
    out.RemoveAll();
    // Sizes are taken in 64 bits: from -2000000000 to 2000000000 is 4000000000, which does not fit
    // in 32 bits and is clamped.
    for (const RegionNode* n = m_head; n; n = n->next)
        out.Add(Rect(n->left, n->top, SaturateToInteger(static_cast<std::int64_t>(n->right) - n->left),
                     SaturateToInteger(static_cast<std::int64_t>(n->bottom) - n->top)));
}

bool LRectRegion::OverlapsAny(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) const
{
    if (IsEmptyRect(left, top, right, bottom))
        return false;
    for (const RegionNode* n = m_head; n; n = n->next)
        if (Overlaps(*n, left, top, right, bottom))
            return true;
    return false;
}

bool LRectRegion::IntersectsRect(const RectT<double>& r, const PointT<double>& offset) const
{
    const double x = r.x + offset.x;
    const double y = r.y + offset.y;
    const double left = std::max(x, 0.0);
    const double top = std::max(y, 0.0);
    const double right = std::min(x + r.width, 2147483647.0);
    const double bottom = std::min(y + r.height, 2147483647.0);
    // Written as a negated greater-than so that a NaN edge also answers false, before anything is
    // rounded to an integer.
    if (!(right - left > Platform::kMaxEmptyExtent) || !(bottom - top > Platform::kMaxEmptyExtent))
        return false;
    return OverlapsAny(RoundToInteger(left), RoundToInteger(top), RoundToInteger(right), RoundToInteger(bottom));
}

} // namespace VX
