/*
 * Checks that memory made resident has its pages in place before it is used, by comparing this
 * thread's count of minor page faults before and after the block is written. Zeroed contents and
 * empty requests are checked too.
 */
#include "platform/Memory.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/resource.h>

#include <cstdint>
#include <cstring>

namespace
{

long MinorFaults()
{
    rusage usage{};
    // This thread's own, so that no other thread's faults are counted.
    ::getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

constexpr std::size_t kPage = 4096;

TEST(Memory, resident_blocks_come_zeroed_and_are_written_without_a_fault_per_page)
{
    // 256 whole pages and 100 bytes more, so the block reaches into a 257th page.
    constexpr std::size_t bytes = 256 * kPage + 100;
    auto* block = static_cast<std::uint8_t*>(VX::Platform::AllocateResident(bytes));
    ASSERT_NE(block, nullptr);
    const long before = MinorFaults();
    bool zero = true;
    // A step of 509 bytes reads each whole page at least eight times, at shifting offsets.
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
    // The range starts 10 bytes into a page, so an address off a page boundary has to be accepted,
    // and the first page made resident too.
    VX::Platform::MakeResident(static_cast<char*>(mapped) + 10, bytes - 10);
    const long before = MinorFaults();
    std::memset(mapped, 1, bytes);
    EXPECT_LT(MinorFaults() - before, 128 / 4);
    ::munmap(mapped, bytes);
}

} // namespace
