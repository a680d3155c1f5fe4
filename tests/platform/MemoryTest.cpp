#include "platform/Memory.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace
{

long MinorFaults()
{
    rusage usage{};
    // This thread's own: a thread still filling the heap's room counts its faults apart.
    ::getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

constexpr std::size_t kPage = 4096;

TEST(Memory, resident_blocks_come_zeroed_and_are_written_without_a_fault_per_page)
{
    constexpr std::size_t bytes = 256 * kPage + 100;
    auto* block = static_cast<std::uint8_t*>(VX::Platform::AllocateResident(bytes));
    ASSERT_NE(block, nullptr);
    const long before = MinorFaults();
    bool zero = true;
    for (std::size_t i = 0; i < bytes; i += 509)
        zero = zero && block[i] == 0;
    std::memset(block, 0x5A, bytes);
    const long faults = MinorFaults() - before;
    EXPECT_TRUE(zero);
    EXPECT_EQ(block[bytes - 1], 0x5A);
    // A sanitizer's shadow of the block faults too, a page per eight.
    EXPECT_LT(faults, 257 / 4) << "each of the 257 pages was faulted in on its own";
    VX::Platform::FreeResident(block, bytes);

    EXPECT_EQ(VX::Platform::AllocateResident(0), nullptr);
    VX::Platform::FreeResident(nullptr, 0);
}

TEST(Memory, shared_blocks_made_resident_are_written_without_a_fault_per_page)
{
    constexpr std::size_t bytes = 128 * kPage;
    void* mapped = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapped, MAP_FAILED);
    VX::Platform::MakeResident(static_cast<char*>(mapped) + 10, bytes - 10);
    const long before = MinorFaults();
    std::memset(mapped, 1, bytes);
    EXPECT_LT(MinorFaults() - before, 128 / 4);
    ::munmap(mapped, bytes);
}

// Run in a fresh copy of the test program, whose heap holds nothing yet: the heap is prepared
// once per process. Exits 0 when the allocations found their pages in place.
[[noreturn]] void AllocateOnAPreparedHeap()
{
    std::vector<void*> blocks;
    blocks.reserve(4096);
    if (!VX::Platform::PrepareHeap(8u << 20))
        std::_Exit(2);
    // A block larger than any the fresh heap has free comes from the bottom of the room: waits
    // until the thread has put the pages of the room's first 6 MB in place.
    auto* first = static_cast<char*>(std::malloc(128 * 1024));
    const auto page = reinterpret_cast<std::uintptr_t>(first) & ~std::uintptr_t{kPage - 1};
    std::vector<unsigned char> resident((6u << 20) / kPage);
    const auto resident_all = [&] {
        if (::mincore(reinterpret_cast<void*>(page), 6u << 20, resident.data()) != 0)
            return false;
        for (unsigned char r : resident)
            if (!(r & 1))
                return false;
        return true;
    };
    for (int i = 0; i < 10000 && !resident_all(); ++i)
        ::usleep(1000);
    if (!resident_all())
    {
        std::fprintf(stderr, "the room's pages were not put in place\n");
        std::_Exit(3);
    }
    long before = MinorFaults();
    for (int i = 0; i < 4096; ++i)
    {
        blocks.push_back(std::malloc(1000));
        std::memset(blocks.back(), i, 1000);
    }
    // About 1,000 pages were written: a fault each without the prepared room.
    const long small = MinorFaults() - before;
    for (void* block : blocks)
        std::free(block);
    // Freed and taken again: the room is still there.
    before = MinorFaults();
    void* large = std::malloc(100 * 1024);
    std::memset(large, 3, 100 * 1024);
    const long again = MinorFaults() - before;
    std::free(large);
    // Another thread's blocks come from the same room, not from an arena of the thread's own.
    long threaded = 0;
    std::thread([&threaded] {
        std::vector<void*> own;
        own.reserve(2048);
        const long start = MinorFaults();
        for (int i = 0; i < 2048; ++i)
        {
            own.push_back(std::malloc(1000));
            std::memset(own.back(), i, 1000);
        }
        threaded = MinorFaults() - start;
        for (void* block : own)
            std::free(block);
    }).join();
    const bool once = !VX::Platform::PrepareHeap(8u << 20);
    std::fprintf(stderr, "faults: %ld for the small blocks, %ld for the large one, %ld on another thread; prepared once: %d\n",
                 small, again, threaded, once);
    std::_Exit(small < 100 && again < 10 && threaded < 50 && once ? 0 : 1);
}

TEST(MemoryDeathTest, a_prepared_heap_serves_the_allocations_that_follow_without_a_fault_per_page)
{
    if (!VX::Platform::kHeapCanBePrepared)
        GTEST_SKIP() << "a sanitizer's allocator does not take memory from the heap";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(AllocateOnAPreparedHeap(), testing::ExitedWithCode(0), "") << "exit code 2: the heap was not prepared";
}

} // namespace
