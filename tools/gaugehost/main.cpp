// gaugehost: inspect, check and render gauge modules in an emulated panel host.
#include <malloc.h>

#include <iostream>
#include <string_view>
#include <vector>

#include "support/huge_pages.h"
#include "tools/gaugehost/command_line.h"

int main(int argc, char** argv) {
  // A picture's buffers (megabytes, made and let go for each gauge and each
  // panel) are kept for the next rather than handed back to the system and
  // asked for again, which costs a fault for every page.
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  // One heap for every thread. A heap of a thread's own is mapped, trimmed
  // and widened by changes to the address space, each of which interrupts
  // every processor running one of the tool's threads to flush its address
  // cache: with a worker's thread a module, that cost more than the heap's
  // lock ever does.
  mallopt(M_ARENA_MAX, 1);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  // Touching its memory first is much of what the tool costs on a virtual
  // machine: its heap is on huge pages (support/huge_pages.h).
  support::PutHeapOnHugePages(64 << 20);
  std::vector<std::string_view> arguments(argv + 1, argv + argc);
  return gaugehost::RunTool(arguments, std::cout, std::cerr);
}
