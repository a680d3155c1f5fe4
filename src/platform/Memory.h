#pragma once
// Memory whose pages are in place before it is used. The first touch of each 4 KB page is a
// fault, and on virtual machines that shadow the page tables a fault costs tens of
// microseconds; a large pixel surface would pay that hundreds of times. These put the pages in
// place in one request, as large pages where the system has them.

#include <cstddef>

namespace VX::Platform
{

// A zero-filled block with its pages in place; null when it cannot be had. Given back with
// FreeResident and the same size.
void* AllocateResident(std::size_t bytes);
void FreeResident(void* block, std::size_t bytes);

// Fills the pages of a block already mapped (shared memory, say) ahead of the writes to it.
void MakeResident(void* block, std::size_t bytes);

} // namespace VX::Platform
