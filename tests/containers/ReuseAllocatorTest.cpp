/*
 * Checks an allocator that keeps freed blocks of one object size and hands them out again, the
 * last one freed first. Requests of another size go to the heap, so the size given to Free must
 * match the one given to Allocate. The later tests use a base class that routes a class's own new
 * and delete through such a pool, and follow it with a larger subclass and a throwing constructor.
 */
#include "framework/containers/ReuseAllocator.h"
#include "framework/core/RefCountedObject.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace
{

struct Small
{
    std::int32_t value;
};

// Three doubles take 24 bytes, which the alignment pads to 32. That alignment is above what plain
// new usually guarantees.
struct alignas(32) Wide
{
    double values[3];
};

TEST(ReuseAllocator, freed_block_is_reused_last_freed_first)
{
    VX::ReuseAllocator<Small, 4> pool(false);
    void* a = pool.Allocate(sizeof(Small));
    pool.Free(a, sizeof(Small));
    EXPECT_EQ(pool.Allocate(sizeof(Small)), a);
    EXPECT_EQ(pool.GetBlockCount(), 1u);

    void* b = pool.Allocate(sizeof(Small));
    void* c = pool.Allocate(sizeof(Small));
    pool.Free(a, sizeof(Small));
    pool.Free(c, sizeof(Small));
    // Free blocks come back as a stack: a was freed before c, so c is handed out first.
    EXPECT_EQ(pool.Allocate(sizeof(Small)), c);
    EXPECT_EQ(pool.Allocate(sizeof(Small)), a);
    // Counts blocks in use as well as free ones: a was reused, so only b and c added to the first.
    EXPECT_EQ(pool.GetBlockCount(), 3u);
    for (void* p : {a, b, c})
        pool.Free(p, sizeof(Small));
    EXPECT_EQ(pool.GetFreeCount(), 3u);
}

TEST(ReuseAllocator, other_sizes_go_to_the_heap_and_back)
{
    VX::ReuseAllocator<Small, 4> pool(true);
    void* pooled = pool.Allocate(sizeof(Small));
    pool.Free(pooled, sizeof(Small));
    // Under the address sanitizer, reading in front of heap storage would be reported.
    void* foreign = pool.Allocate(sizeof(Small) + 8);
    // The pool has a free block at this point, so a different address shows that the size was
    // checked before reusing it.
    EXPECT_NE(foreign, pooled);
    pool.Free(foreign, sizeof(Small) + 8);
    EXPECT_EQ(pool.GetBlockCount(), 1u);
    EXPECT_EQ(pool.GetFreeCount(), 1u);
}

// Five blocks of each type stay allocated together, so alignment is checked on separate blocks and
// not on one that is reused.
TEST(ReuseAllocator, blocks_keep_their_objects_aligned)
{
    VX::ReuseAllocator<Small, 1> small(false);
    VX::ReuseAllocator<Wide, 1> wide(false);
    VX::ReuseAllocator<double, 1> number(false);
    std::vector<void*> smalls, wides, numbers;
    for (int i = 0; i < 5; ++i)
    {
        smalls.push_back(small.Allocate(sizeof(Small)));
        wides.push_back(wide.Allocate(sizeof(Wide)));
        numbers.push_back(number.Allocate(sizeof(double)));
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(smalls.back()) % alignof(Small), 0u);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(wides.back()) % alignof(Wide), 0u);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(numbers.back()) % alignof(double), 0u);
    }
    for (int i = 0; i < 5; ++i)
    {
        small.Free(smalls[i], sizeof(Small));
        wide.Free(wides[i], sizeof(Wide));
        number.Free(numbers[i], sizeof(double));
    }
}

class Pooled : public VX::LRefCountedObject, public VX::ReuseAllocated<Pooled, 4, false>
{
public:
    explicit Pooled(int& destroyed) : m_destroyed(destroyed) {}
    ~Pooled() override { ++m_destroyed; }

private:
    // Must outlive the object, because the destructor increments it.
    int& m_destroyed;
};

// The extra array makes it larger than Pooled, so the inherited operator new is asked for a size
// the pool does not serve.
class Larger : public Pooled
{
public:
    explicit Larger(int& destroyed) : Pooled(destroyed) {}
    char extra[64] = {};
};

// Adds no members. The Pooled part is complete when the throw happens, so its destructor runs
// before the storage is given back.
class Throwing : public Pooled
{
public:
    explicit Throwing(int& destroyed) : Pooled(destroyed) { throw std::runtime_error("refused"); }
};

TEST(ReuseAllocated, class_allocation_goes_through_its_pool)
{
    int destroyed = 0;
    Pooled* first = nullptr;
    {
        VX::RCPtr<Pooled> a(new Pooled(destroyed));
        first = a.Get();
    }
    EXPECT_EQ(destroyed, 1);
    VX::RCPtr<Pooled> b(new Pooled(destroyed));
    // first is dangling by now; just its address is compared, and it is not followed.
    EXPECT_EQ(b.Get(), first) << "the freed block is reused";
    // The pool belongs to the class and is shared between tests, so the count is compared with
    // this earlier reading and not with a fixed number.
    const std::size_t blocks = Pooled::GetPool().GetBlockCount();
    {
        VX::RCPtr<Pooled> larger(new Larger(destroyed));
        EXPECT_NE(larger.Get(), first);
    }
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(Pooled::GetPool().GetBlockCount(), blocks) << "the larger class used the heap";
}

TEST(ReuseAllocated, a_throwing_constructor_returns_the_storage)
{
    int destroyed = 0;
    auto& pool = Pooled::GetPool();
    { VX::RCPtr<Pooled> warm(new Pooled(destroyed)); }
    // The object just destroyed left at least one free block. The failing new takes a block from
    // there and must put it back, so the count ends where it began.
    const std::size_t free = pool.GetFreeCount();
    EXPECT_THROW((void)new Throwing(destroyed), std::runtime_error);
    EXPECT_EQ(pool.GetFreeCount(), free);
}

} // namespace
