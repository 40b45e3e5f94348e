// The modules of tests/hostile_modules, each of which attacks the host from
// one routine, where their files are, and what the tool says of each.
#pragma once

#include <string>
#include <vector>

namespace gauge_tests {

struct HostileModule {
  std::string name;  // the folder and file name
  // ECMAScript patterns for the message of each verb; $A stands for an
  // address, and \1 for the first address again. Empty: render never runs
  // the hostile routine, or carries on after it.
  std::string check_finding;
  std::string render_fault;
  // It crashes the emulator itself, and with it any process it runs in: only
  // the tool, which runs it in a worker of its own, may load it.
  bool crashes_the_emulator = false;
};

const std::vector<HostileModule>& HostileModules();
std::string HostileModulePath(const std::string& name);

}  // namespace gauge_tests
