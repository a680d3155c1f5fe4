/*
 * Checks how the byte buffers size, fill and copy their memory, by comparing capacities, block
 * addresses and contents after short runs of calls. The first two template arguments of BufferT
 * set the rounding step of the capacity and the slack that a smaller length may leave unused. Most
 * tests drive a buffer directly, and the failure test swaps in an allocator that can be told to
 * refuse. The last tests work through counted pointers to LIBuffer, where taking a second holder
 * can force a copy.
 */
#include "framework/containers/Buffer.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// Capacity after each SetLength, starting from an empty buffer.
template <class Buffer>
std::vector<std::uint32_t> Capacities(std::initializer_list<std::uint32_t> lengths)
{
    // One buffer serves the whole list, so each capacity depends on the lengths before it and the
    // order of the list matters.
    Buffer buffer;
    std::vector<std::uint32_t> result;
    for (std::uint32_t n : lengths)
    {
        buffer.SetLength(n);
        EXPECT_EQ(buffer.GetLength(), n);
        result.push_back(buffer.GetCapacity());
    }
    return result;
}

TEST(BufferT, capacity_follows_the_grow_and_keep_rule)
{
    using V = std::vector<std::uint32_t>;
    // With step 4 and no slack allowed, 5 rounds up to 8, 8 fits exactly, 4 shrinks the block to
    // 4, and 9 rounds up to 12.
    EXPECT_EQ((Capacities<VX::BufferT<4, 0>>)({5, 8, 4, 9}), (V{8, 8, 4, 12}));
    // Length 200 leaves 100 of 300 bytes unused, within the 128 allowed, so the block stays.
    // Length 171 leaves 129, one too many, and the block shrinks.
    EXPECT_EQ((Capacities<VX::BufferT<1, 128>>)({300, 200, 171}), (V{300, 300, 171}));
    // Slack is measured from the length itself, not from its rounded size: 2048 - 1024 = 1024 is
    // still allowed, while 2048 - 1 = 2047 is not, although 1 rounds up to 1024 too.
    EXPECT_EQ((Capacities<VX::BufferT<1024, 1024>>)({2048, 1500, 1024, 1}), (V{2048, 2048, 2048, 1024}));
    EXPECT_EQ((Capacities<VX::BufferT<1024, 1024>>)({2048, 1}), (V{2048, 1024}));
    EXPECT_EQ((Capacities<VX::BufferT<1, 128>>)({300, 0}), (V{300, 0}));
}

TEST(BufferT, set_length_keeps_contents_and_allocate_keeps_a_same_sized_block)
{
    VX::BufferT<4, 0> buffer;
    buffer.SetLength(3);
    std::memcpy(buffer.GetBufferData(), "abc", 3);
    buffer.SetLength(9);
    EXPECT_EQ(std::string(buffer.GetBufferData(), 3), "abc");

    // The address is taken after the growth to 9, because a growing buffer may move its block.
    char* block = buffer.GetBufferData();
    buffer.Allocate(10); // same rounded capacity 12
    EXPECT_EQ(buffer.GetBufferData(), block);
    EXPECT_EQ(std::string(buffer.GetBufferData(), 3), "abc");
    EXPECT_EQ(buffer.GetLength(), 10u);
}

TEST(BufferT, allocate_zero_frees_and_on_an_empty_buffer_changes_nothing)
{
    VX::BufferT<4, 0> empty;
    EXPECT_EQ(empty.Allocate(0), 0u);
    EXPECT_EQ(empty.GetBufferData(), nullptr);

    VX::BufferT<4, 0> buffer;
    buffer.Allocate(5);
    EXPECT_EQ(buffer.Allocate(0), 0u);
    EXPECT_EQ(buffer.GetCapacity(), 0u);
    EXPECT_EQ(buffer.GetBufferData(), nullptr);
}

TEST(BufferT, constructor_reserve_survives_only_within_the_keep_threshold)
{
    // The arguments are length, reserve and zero fill. A reserve of 100 for 3 bytes leaves 97
    // unused, within the 128 allowed, so it is kept.
    VX::BufferT<1, 128> text(3, 100, true);
    EXPECT_EQ(text.GetCapacity(), 100u);
    EXPECT_EQ(std::string(text.GetBufferData(), 3), std::string(3, '\0'));
    text.SetLength(50);
    EXPECT_EQ(text.GetCapacity(), 100u);

    // With no slack allowed, a reserve of 100 for length 0 is given up at once and no block
    // remains.
    VX::BufferT<4, 0> small(0, 100);
    EXPECT_EQ(small.GetCapacity(), 0u);
    EXPECT_EQ(small.GetBufferData(), nullptr);

    // Slack equal to the threshold is still kept: 1024 - 0 = 1024.
    VX::BufferT<1024, 1024> ring(0, 1024);
    EXPECT_EQ(ring.GetCapacity(), 1024u);
}

TEST(BufferT, fills_check_the_used_length)
{
    // A count of -1 fills up to the length. An offset equal to the length is valid and fills
    // nothing, but one past it is refused even with -1, and a refused fill must leave the bytes
    // untouched.
    struct Case
    {
        std::uint32_t offset;
        std::int32_t count;
        VXRESULT result;
        const char* after; // the 6 bytes after filling "abcdef" with 'x'
    } cases[] = {
        {2, -1, S_OK, "abxxxx"},
        {6, -1, S_OK, "abcdef"},
        {7, -1, E_INVALIDARG, "abcdef"},
        {1, 2, S_OK, "axxdef"},
        {5, 2, E_INVALIDARG, "abcdef"},
        {6, 0, S_OK, "abcdef"},
    };
    for (const Case& c : cases)
    {
        VX::BufferT<1, 0> buffer(6);
        std::memcpy(buffer.GetBufferData(), "abcdef", 6);
        EXPECT_EQ(buffer.FillBytes('x', c.offset, c.count), c.result) << c.offset << "," << c.count;
        EXPECT_EQ(std::string(buffer.GetBufferData(), 6), c.after) << c.offset << "," << c.count;
    }
}

TEST(BufferT, fill_words_to_the_end_leaves_an_odd_last_byte)
{
    VX::BufferT<1, 0> buffer(5);
    std::memcpy(buffer.GetBufferData(), "abcde", 5);
    // Five bytes hold two whole words, so a fill to the end writes bytes 0 to 3 and leaves the
    // fifth alone.
    EXPECT_EQ(buffer.FillWords(0x5958, 0, -1), S_OK); // "XY" little-endian
    EXPECT_EQ(std::string(buffer.GetBufferData(), 5), "XYXYe");
    // The offset counts bytes and the count counts words: 2 + 2 * 2 = 6 exceeds the length 5,
    // whereas 1 + 2 * 2 = 5 below just fits, odd offset and all.
    EXPECT_EQ(buffer.FillWords(0x5958, 2, 2), E_INVALIDARG);
    EXPECT_EQ(buffer.FillWords(0x5a5a, 1, 2), S_OK);
    EXPECT_EQ(std::string(buffer.GetBufferData(), 5), "XZZZZ");
}

TEST(BufferT, pointer_at_is_null_past_the_length)
{
    VX::BufferT<1, 0> buffer(4);
    EXPECT_EQ(buffer.GetPointerAt(3), buffer.GetBufferData() + 3);
    EXPECT_EQ(buffer.GetPointerAt(4), nullptr);
}

// An allocator that refuses on demand, to show a failure keeps the old block.
int g_refuse = 0;
// Refusal covers Alloc and Realloc, while AllocZeroed ignores the switch. Blocks come from the C
// heap either way, so Free works whatever the switch says.
class RefusingAllocator : public VX::IAllocator
{
public:
    void* Alloc(std::size_t size) override { return g_refuse ? nullptr : std::malloc(size); }
    void* AllocZeroed(std::size_t count, std::size_t size) override { return std::calloc(count, size); }
    void* Realloc(void* block, std::size_t size) override { return g_refuse ? nullptr : std::realloc(block, size); }
    void Free(void* block) override { std::free(block); }
};
// Passed to BufferT as a template argument. The static object outlives the local buffer that
// allocates and frees through it.
VX::IAllocator* GetRefusingAllocator()
{
    static RefusingAllocator allocator;
    return &allocator;
}

TEST(BufferT, failed_allocation_throws_and_keeps_the_old_block)
{
    VX::BufferT<4, 0, 8, char*, &GetRefusingAllocator> buffer(4);
    std::memcpy(buffer.GetBufferData(), "keep", 4);
    g_refuse = 1;
    EXPECT_THROW(buffer.SetLength(100), std::bad_alloc);
    EXPECT_THROW(buffer.Allocate(100), std::bad_alloc);
    g_refuse = 0;
    EXPECT_EQ(buffer.GetLength(), 4u);
    EXPECT_EQ(buffer.GetCapacity(), 4u);
    EXPECT_EQ(std::string(buffer.GetBufferData(), 4), "keep");
}

TEST(LBufferT, copy_range_pads_with_zeros)
{
    VX::RCPtr<VX::LIBuffer> buffer = VX::LByteBuffer::New(6);
    std::memcpy(buffer->GetBufferData(), "abcdef", 6);

    // The arguments are the new length and the start offset. Three bytes remain from offset 3, and
    // the other seven of the ten must be zero.
    VX::RCPtr<VX::LIBuffer> tail = buffer->CopyRange(10, 3);
    EXPECT_EQ(tail->GetLength(), 10u);
    EXPECT_EQ(std::string(tail->GetBufferData(), 10), std::string("def\0\0\0\0\0\0\0", 10));

    VX::RCPtr<VX::LIBuffer> past = buffer->CopyRange(10, 6);
    EXPECT_EQ(std::string(past->GetBufferData(), 10), std::string(10, '\0'));
}

TEST(LBufferT, unshareable_buffer_is_copied_by_a_second_holder)
{
    VX::RCPtr<VX::LIBuffer> buffer = VX::LTextBuffer::New(3);
    std::memcpy(buffer->GetBufferData(), "abc", 3);
    buffer->SetUnshareable(true);
    // Taking a second holder of an unshareable buffer clones it, so each of the two objects ends
    // with a reference count of 1.
    VX::ConstRCPtr<VX::LIBuffer> second = buffer;
    EXPECT_NE(second.Get(), buffer.Get());
    EXPECT_EQ(std::string(second->GetBufferData(), 3), "abc");
    EXPECT_EQ(buffer->GetRefCount(), 1);
    EXPECT_EQ(second->GetRefCount(), 1);
}

} // namespace
