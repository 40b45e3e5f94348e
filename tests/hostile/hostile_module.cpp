#include "tests/hostile/hostile_module.h"

namespace gauge_tests {

const std::vector<HostileModule>& HostileModules() {
  static const std::vector<HostileModule> modules = {
      {"endless_update", "GaugeUpdate"},      {"wild_jump", "GaugeInstall"},   {"table_overwrite", "GaugeInitialize"},
      {"stack_overflow", "GaugeDraw"},        {"invalid_instruction", "GaugeQuery"}, {"halt", "GaugeGenerate"},
      {"kept_argument", "GaugeInstall"},      {"port_output", "the value callback of the element at"},
  };
  return modules;
}

std::string HostileModulePath(const std::string& name) {
  return std::string(GAUGE_HOSTILE_MODULES_DIR) + "/" + name + ".dll";
}

}  // namespace gauge_tests
