#include "tests/hostile/hostile_module.h"

namespace gauge_tests {

const std::vector<HostileModule>& HostileModules() {
  static const std::vector<HostileModule> modules = {
      {"endless_update",
       R"(\[lifecycle\] GaugeUpdate \(($A)\): still running after 100000 basic blocks, at \1 \(an endless loop\?\))",
       R"(GaugeUpdate \(($A)\): still running after 1000000 basic blocks, at \1 \(an endless loop\?\))"},
      {"wild_jump",
       R"(\[lifecycle\] GaugeInstall \($A\): jump to unmapped memory at 0x60000000 )"
       R"(\(no mapped region\))",
       R"(GaugeInstall \($A\): jump to unmapped memory at 0x60000000 )"
       R"(\(no mapped region\))"},
      {"table_overwrite",
       R"(\[lifecycle\] GaugeInitialize \($A\): write to read-only memory at 0x7ffc0000 )"
       R"(\(4 bytes, host data\) by the instruction at $A)",
       R"(GaugeInitialize \($A\): write to read-only memory at 0x7ffc0000 )"
       R"(\(4 bytes, host data\) by the instruction at $A)"},
      {"host_table_as_root",
       R"(\[lifecycle\] GaugeInstall \($A\): InstallElements was handed the root element 0x7ffbffc4, )"
       R"(whose host-owned word at 0x7ffc0000 is not writable memory of the module)",
       R"(GaugeInstall \($A\): InstallElements was handed the root element 0x7ffbffc4, )"
       R"(whose host-owned word at 0x7ffc0000 is not writable memory of the module)"},
      {"stack_overflow",
       R"(\[lifecycle\] GaugeDraw \($A\): write to unmapped memory at 0x000ffafc )"
       R"(\(4 bytes, below the stack \(stack overflow\)\) by the instruction at $A)",
       R"(GaugeDraw \($A\): write to unmapped memory at 0x000ffafc )"
       R"(\(4 bytes, below the stack \(stack overflow\)\) by the instruction at $A)"},
      {"invalid_instruction", R"(\[lifecycle\] GaugeQuery \(($A)\): invalid instruction at \1)", ""},
      {"halt", R"(\[lifecycle\] GaugeGenerate \(($A)\): privileged instruction at \1)", ""},
      {"kept_argument",
       R"(\[lifecycle\] GaugeInstall \($A\): left 4 bytes of arguments on the stack, )"
       R"(expected it to remove its own 4 bytes of arguments)",
       R"(GaugeInstall \($A\): left 4 bytes of arguments on the stack, )"
       R"(expected it to remove its own 4 bytes of arguments)"},
      {"port_output",
       R"(\[callbacks\] needle at $A \(list entry 0\), value_callback \(($A)\): privileged instruction at \1 )"
       R"(\(given nan\))",
       R"(the value callback of the element at $A \(($A)\): privileged instruction at \1)"},
  };
  return modules;
}

std::string HostileModulePath(const std::string& name) {
  return std::string(GAUGE_HOSTILE_MODULES_DIR) + "/" + name + ".dll";
}

}  // namespace gauge_tests
