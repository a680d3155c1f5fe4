#include "platform/Memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23 // Linux 5.14; older kernels refuse it and the pages fault as before
#endif

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VX_OWN_HEAP_ALLOCATOR 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VX_OWN_HEAP_ALLOCATOR 0
#endif
#endif
#ifndef VX_OWN_HEAP_ALLOCATOR
#define VX_OWN_HEAP_ALLOCATOR 1
#endif

namespace VX::Platform
{

namespace
{

std::uintptr_t PageSize()
{
    static const auto size = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    return size;
}

// Keeps the prepared room below it, so that freeing the room does not hand it back to the system.
void* g_heapFence = nullptr;

} // namespace

bool PrepareHeap(std::size_t bytes)
{
#if VX_OWN_HEAP_ALLOCATOR
    if (g_heapFence)
        return false;
    // Blocks under the allocator's mapping threshold come from the heap, each above the last.
    constexpr std::size_t kBlock = 96 * 1024;
    std::vector<void*> blocks;
    blocks.reserve(bytes / kBlock + 1);
    std::uintptr_t low = UINTPTR_MAX, high = 0;
    for (std::size_t total = 0; total < bytes; total += kBlock)
    {
        void* block = std::malloc(kBlock);
        if (!block)
            break;
        blocks.push_back(block);
        low = std::min(low, reinterpret_cast<std::uintptr_t>(block));
        high = std::max(high, reinterpret_cast<std::uintptr_t>(block) + kBlock);
    }
    bool filled = false;
    if (blocks.size() > 1)
    {
        low &= ~(PageSize() - 1);
        filled = ::madvise(reinterpret_cast<void*>(low), high - low, MADV_POPULATE_WRITE) == 0;
        // The highest block, cut down to a few bytes, stays as the fence; the rest is free room.
        const auto top = std::max_element(blocks.begin(), blocks.end());
        g_heapFence = std::realloc(*top, 16);
        blocks.erase(top);
    }
    for (void* block : blocks)
        std::free(block);
    return filled;
#else
    (void)bytes;
    return false;
#endif
}

void* AllocateResident(std::size_t bytes)
{
    if (bytes == 0)
        return nullptr;
    void* block = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    return block == MAP_FAILED ? nullptr : block;
}

void FreeResident(void* block, std::size_t bytes)
{
    if (block)
        (void)::munmap(block, bytes);
}

void MakeResident(void* block, std::size_t bytes)
{
    if (!block || bytes == 0)
        return;
    const auto start = reinterpret_cast<std::uintptr_t>(block) & ~(PageSize() - 1);
    const auto end = reinterpret_cast<std::uintptr_t>(block) + bytes;
    (void)::madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
}

} // namespace VX::Platform
