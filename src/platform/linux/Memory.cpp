#include "platform/Memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23 // Linux 5.14; older kernels refuse it and the pages fault as before
#endif
// Large pages are a wish: where they are not to be had the pages are 4 KB as before.


namespace VX::Platform
{

namespace
{

std::uintptr_t PageSize()
{
    static const auto size = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    return size;
}

// The size of a large page: regions aligned to it can be mapped by a single entry.
constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;

// Asks for large pages over the aligned middle of [start, end), then puts every page of the range
// in place. A fault per 4 KB page costs tens of microseconds on virtual machines that shadow
// the page tables; a large page takes one.
bool Fill(std::uintptr_t start, std::uintptr_t end)
{
    start &= ~(PageSize() - 1);
    const std::uintptr_t largeStart = (start + kLargePage - 1) & ~(kLargePage - 1);
    const std::uintptr_t largeEnd = end & ~(kLargePage - 1);
    if (largeStart < largeEnd)
        (void)::madvise(reinterpret_cast<void*>(largeStart), largeEnd - largeStart, MADV_HUGEPAGE);
    // A large page at a time: each request holds the map's lock, which the program's own mapping
    // and growing of memory wait for meanwhile.
    for (std::uintptr_t piece = start; piece < end;)
    {
        const std::uintptr_t next = std::min(end, (piece + kLargePage) & ~(kLargePage - 1));
        if (::madvise(reinterpret_cast<void*>(piece), next - piece, MADV_POPULATE_WRITE) != 0)
            return false;
        piece = next;
    }
    return true;
}

} // namespace

void* AllocateResident(std::size_t bytes)
{
    if (bytes == 0)
        return nullptr;
    // Mapped a large page wider than asked, so that the block can start on a large page; the
    // slack before and after goes back at once. From one large page up the block takes whole
    // large pages: the last one's unused part costs less than a fault per 4 KB page of the rest.
    const std::size_t round = bytes >= kLargePage ? kLargePage : PageSize();
    const std::size_t length = (bytes + round - 1) & ~(round - 1);
    void* mapped = ::mmap(nullptr, length + kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    const auto base = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t start = (base + kLargePage - 1) & ~(kLargePage - 1);
    if (start > base)
        (void)::munmap(mapped, start - base);
    if (base + kLargePage > start)
        (void)::munmap(reinterpret_cast<void*>(start + length), base + kLargePage - start);
    (void)Fill(start, start + length);
    return reinterpret_cast<void*>(start);
}

void FreeResident(void* block, std::size_t bytes)
{
    if (block)
        (void)::munmap(block, bytes >= kLargePage ? (bytes + kLargePage - 1) & ~(kLargePage - 1) : bytes);
}

void MakeResident(void* block, std::size_t bytes)
{
    if (!block || bytes == 0)
        return;
    (void)Fill(reinterpret_cast<std::uintptr_t>(block), reinterpret_cast<std::uintptr_t>(block) + bytes);
}

} // namespace VX::Platform
