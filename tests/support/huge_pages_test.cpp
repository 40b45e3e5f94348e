// The heap's stretch on huge pages: what the allocations after it get lies
// in memory the kernel was asked to back with huge pages.
#include "support/huge_pages.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// The flags of the mapping that holds `address`, as /proc/self/smaps gives
// them ("rd wr mr mw me ac hg", say); empty when none holds it.
std::string FlagsOfMappingAt(const void* address) {
  const auto at = reinterpret_cast<uintptr_t>(address);
  std::ifstream smaps("/proc/self/smaps");
  bool inside = false;
  for (std::string line; std::getline(smaps, line);) {
    uintptr_t from = 0, to = 0;
    char dash = 0;
    if (std::istringstream(line) >> std::hex >> from >> dash >> to && dash == '-') inside = from <= at && at < to;
    if (inside && line.rfind("VmFlags:", 0) == 0) return line.substr(8);
  }
  return "";
}

// In a process of its own, as the heap's options hold for the rest of a
// process's life.
TEST(HeapOnHugePages, WhatIsAllocatedAfterwardsLiesInMemoryAskedForHugePages) {
  EXPECT_EXIT(
      {
        mallopt(M_MMAP_THRESHOLD, 64 << 20);
        support::PutHeapOnHugePages(16 << 20);
        auto* block = static_cast<uint8_t*>(malloc(6 << 20));
        std::memset(block, 1, 6 << 20);
        const std::string flags = FlagsOfMappingAt(block + (4 << 20));
        std::fprintf(stderr, "flags:%s\n", flags.c_str());
        std::exit(flags.find(" hg") != std::string::npos ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "flags:");
}

}  // namespace
