// The heap's stretch on huge pages: what the allocations after it get lies
// in memory the kernel was asked to back with huge pages.
#include "support/huge_pages.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/resource.h>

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

// The address space the process holds, in bytes.
size_t VirtualBytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmSize:", 0) == 0) return std::stoull(line.substr(7)) << 10;
  }
  return 0;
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

// A process allowed little address space still gets what it asks for: the
// stretch is asked for once, not each time the heap grows.
TEST(HeapOnHugePages, AProcessShortOfAddressSpaceStillAllocates) {
  EXPECT_EXIT(
      {
        mallopt(M_MMAP_THRESHOLD, 64 << 20);
        support::PutHeapOnHugePages(16 << 20);
        rlimit limit;
        getrlimit(RLIMIT_AS, &limit);
        limit.rlim_cur = VirtualBytes() + (8 << 20);
        setrlimit(RLIMIT_AS, &limit);
        for (int i = 0; i < 6; ++i) {
          if (!malloc(3 << 20)) std::exit(1);  // past the stretch's 16 MiB
        }
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
