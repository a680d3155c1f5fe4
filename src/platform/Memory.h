#pragma once
// Memory whose pages are in place before it is used. The first touch of each page is a fault,
// and on some machines (virtual ones above all) a fault costs ten times what the kernel takes
// to fill the same page as part of one request; a program that starts by touching megabytes
// would pay that thousands of times.

#include <cstddef>

namespace VX::Platform
{

// Grows the heap by about `bytes` with its pages filled in one request, and leaves that room free
// for the allocations that follow. Meant for the start of the process, once; answers whether the
// room was made (not under an allocator of its own, such as a sanitizer's, nor where the system
// cannot fill pages ahead).
bool PrepareHeap(std::size_t bytes);

// A zero-filled block with its pages in place; null when it cannot be had. Given back with
// FreeResident and the same size.
void* AllocateResident(std::size_t bytes);
void FreeResident(void* block, std::size_t bytes);

// Fills the pages of a block already mapped (shared memory, say) ahead of the writes to it.
void MakeResident(void* block, std::size_t bytes);

} // namespace VX::Platform
