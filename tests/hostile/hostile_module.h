// The modules of tests/hostile_modules, each of which attacks the host from
// one routine, and where their files are.
#pragma once

#include <string>
#include <vector>

namespace gauge_tests {

struct HostileModule {
  std::string name;     // the folder and file name
  std::string routine;  // the routine that attacks, as fault messages name it
};

const std::vector<HostileModule>& HostileModules();
std::string HostileModulePath(const std::string& name);

}  // namespace gauge_tests
