// Memory on transparent huge pages, where touching it first costs least.
//
// On a virtual machine whose hypervisor keeps page tables of its own, the
// first touch of each page of a process traps to the hypervisor, even once
// the kernel has the page; a huge page is one trap for 512 pages (measured
// here: 8 MiB first touched in 0.5 ms on huge pages, 23 ms on small ones).
// A huge page is 2 MiB of memory from its first touch on.
#pragma once

#include <cstddef>

namespace support {

// Grows the heap by a stretch of `bytes` now and asks for that stretch to be
// on huge pages, so that the allocations that fill it touch huge pages;
// beyond it, the heap grows as usual, on small pages. Call it first thing in
// main, before any thread starts, once the heap's other options are set:
// blocks larger than the heap's threshold for mapping them on their own
// (2 MiB at least, for this to do anything) are no part of the heap. A heap
// it cannot place so stays as it was.
void PutHeapOnHugePages(size_t bytes);

}  // namespace support
