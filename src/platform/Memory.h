#pragma once
// Memory whose pages are in place before it is used. The first touch of each 4 KB page is a
// fault, and on virtual machines that shadow the page tables a fault costs tens of
// microseconds; a program that starts by touching megabytes would pay that thousands of times.
// These put the pages in place in one request, as large pages where the system has them.

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VX_SANITIZED_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VX_SANITIZED_HEAP 1
#endif
#endif

namespace VX::Platform
{

// False under a sanitizer, whose allocator does not take memory from the heap PrepareHeap grows.
#ifdef VX_SANITIZED_HEAP
inline constexpr bool kHeapCanBePrepared = false;
#else
inline constexpr bool kHeapCanBePrepared = true;
#endif

// Grows the heap by about `bytes` and leaves that room free for the allocations that follow; its
// pages are put in place on a thread of its own meanwhile. Every thread allocates from that one
// heap from then on. Meant for the start of the process, before other threads, once; answers
// whether the room was made (not under an allocator of its own, such as a sanitizer's).
bool PrepareHeap(std::size_t bytes);

// A zero-filled block with its pages in place; null when it cannot be had. Given back with
// FreeResident and the same size.
void* AllocateResident(std::size_t bytes);
void FreeResident(void* block, std::size_t bytes);

// Fills the pages of a block already mapped (shared memory, say) ahead of the writes to it.
void MakeResident(void* block, std::size_t bytes);

} // namespace VX::Platform
