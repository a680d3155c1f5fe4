#include "platform/Memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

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

bool g_heapPrepared = false;

} // namespace

bool PrepareHeap(std::size_t bytes)
{
#if VX_OWN_HEAP_ALLOCATOR
    if (g_heapPrepared || bytes == 0)
        return false;
    g_heapPrepared = true;
    // A mapped block freed raises the allocator's thresholds to its size (and the trimming one to
    // twice that), as any large picture freed later would: the room taken next then comes from
    // the heap, and stays on top of it when freed instead of going back to the system.
    // (Held in a volatile: a block nobody looks at may be optimised away.)
    void* volatile large = std::malloc(bytes + PageSize());
    std::free(large);
    void* room = std::malloc(bytes);
    if (!room)
        return false;
    const auto start = reinterpret_cast<std::uintptr_t>(room) & ~(PageSize() - 1);
    const bool filled = ::madvise(reinterpret_cast<void*>(start), reinterpret_cast<std::uintptr_t>(room) + bytes - start,
                                  MADV_POPULATE_WRITE) == 0;
    std::free(room);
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
