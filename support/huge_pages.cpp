#include "support/huge_pages.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdlib>

namespace support {

namespace {

// The C library's own pad, which the heap grows by beyond what it needs.
constexpr int kUsualTopPad = 128 << 10;

}  // namespace

void PutHeapOnHugePages(size_t bytes) {
  constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
  if (bytes > INT_MAX) bytes = INT_MAX;
  mallopt(M_TOP_PAD, static_cast<int>(bytes));
  // A block larger than the room left after start-up makes the heap grow by
  // it and the pad; once freed, what lies between it and the heap's end is
  // room for what comes next, as yet untouched. Untouched is what counts:
  // a stretch of 2 MiB with a small page already in it stays on small pages.
  void* block = malloc(kHugePage);
  const auto top = reinterpret_cast<uintptr_t>(sbrk(0));
  const auto at = reinterpret_cast<uintptr_t>(block);
  // A block mapped on its own (larger than the heap's threshold for that)
  // is no part of the heap.
  if (block && at < top) {
    const uintptr_t begin = (at + kHugePage - 1) & ~(kHugePage - 1), end = top & ~(kHugePage - 1);
    if (end > begin) (void)madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
  }
  free(block);
  // Later growth is as usual: a heap that must grow by the whole stretch
  // each time fails under a limit of address space that a small growth fits.
  mallopt(M_TOP_PAD, kUsualTopPad);
}

}  // namespace support
