// The memory a test's own process holds, for the tests that run a gauge for
// a long time and bound how much the process may grow meanwhile.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <fstream>

namespace gauge_tests {

// Resident bytes of this process.
inline uint64_t Resident() {
  std::ifstream statm("/proc/self/statm");
  uint64_t size = 0, resident = 0;
  statm >> size >> resident;
  return resident * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

}  // namespace gauge_tests
