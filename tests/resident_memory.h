// The memory a test's own process holds, for the tests that run a gauge for
// a long time and bound how much the process may grow meanwhile; or that of
// a process the test started.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>

namespace gauge_tests {

// Resident bytes of this process, or of process `pid`.
inline uint64_t Resident(pid_t pid = 0) {
  std::ifstream statm(pid == 0 ? std::string("/proc/self/statm") : "/proc/" + std::to_string(pid) + "/statm");
  uint64_t size = 0, resident = 0;
  statm >> size >> resident;
  return resident * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

}  // namespace gauge_tests
