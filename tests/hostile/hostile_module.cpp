/*
 * Holds the table of hostile test modules, with the messages that check and render are expected to
 * print for each, and works out where each module's file lies. HostileModules builds the list once
 * and hands every caller the same vector. The tests use it in three ways: they run the in-process
 * modules one by one, they pass every module to a single check command, and they render the
 * modules that have a render pattern. HostileModulePath joins a folder set at build time with the
 * name and ".dll", so each name in the table is also its file's stem.
 */
#include "tests/hostile/hostile_module.h"

namespace gauge_tests {

// The function-local static is built on the first call, thread-safely as of C++11, and lives until
// the program exits, so references into it stay valid for every test.
const std::vector<HostileModule>& HostileModules() {
  // Each entry gives the name, the check pattern and the render pattern, and may give
  // crashes_the_emulator, which defaults to false; only translator_crash sets it. Adjacent raw
  // literals join into one pattern, and their backslashes reach the regex unchanged. \1
  // back-references the first parenthesised ($A), so the message must repeat that address. Check
  // patterns begin with a bracketed rule name, while render patterns begin after "gaugehost
  // render: <path>: ". For slow_callback, 950[0-9]{2} accepts 95000 to 95099 blocks. For
  // draw_flood, eight recorded DrawElements calls plus 19992 more make 20000, the total that
  // ServiceCallFlood counts.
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
       R"(\[callbacks\] needle at $A \(list entry 0\), value_callback \(($A)\): port output \(out\) at \1, )"
       R"(an instruction a module may not run \(given nan\))",
       R"(the value callback of the element at $A \(($A)\): port output \(out\) at \1, )"
       R"(an instruction a module may not run)"},
      {"port_input",
       R"(\[lifecycle\] GaugeInitialize \(($A)\): port input \(in\) at \1, an instruction a module may not run)",
       R"(GaugeInitialize \(($A)\): port input \(in\) at \1, an instruction a module may not run)"},
      {"system_call",
       R"(\[lifecycle\] GaugeUpdate \(($A)\): system call \(syscall\) at \1, an instruction a module may not run)",
       R"(GaugeUpdate \(($A)\): system call \(syscall\) at \1, an instruction a module may not run)"},
      {"system_enter",
       R"(\[lifecycle\] GaugeDraw \(($A)\): system call \(sysenter\) at \1, an instruction a module may not run)",
       R"(GaugeDraw \(($A)\): system call \(sysenter\) at \1, an instruction a module may not run)"},
      {"caller_frame",
       R"(\[callbacks\] needle at $A \(list entry 0\), value_callback \($A\): given nan, wrote 4 bytes into )"
       R"(its caller's stack frame at 0x001fff00 \(instruction at $A\))",
       R"(the value callback of the element at $A \($A\): wrote 4 bytes into its caller's stack frame at )"
       R"(0x001fff00 \(instruction at $A\))"},
      // What the host can put right before its next call: check reports it, render goes on.
      {"x87_control",
       R"(\[callbacks\] needle at $A \(list entry 0\), value_callback \($A\): given nan, returned with the x87 )"
       R"(control word 0xe7f where its caller had set 0x27f, expected it unchanged)",
       ""},
      {"direction_flag",
       R"(\[callbacks\] needle at $A \(list entry 0\), value_callback \($A\): given nan, returned with the )"
       R"(direction flag set, expected it clear)",
       ""},
      {"empty_pop",
       R"(\[callbacks\] needle at $A \(list entry 0\), value_callback \($A\): given nan, popped the empty x87 )"
       R"(stack: its top moved 0 places for the 1 value it left)",
       ""},
      {"translator_crash",
       R"(\[worker\] the module's worker died by signal SIGSEGV \(Segmentation fault\) while running needle at )"
       R"($A \(list entry 0\), value_callback \($A\))",
       R"(the module's worker died by signal SIGSEGV \(Segmentation fault\) while running the value callback of )"
       R"(the element at $A \($A\))",
       true},
      {"slow_callback",
       R"(\[callbacks\] needle at $A \(list entry 0\), value_callback \($A\): given nan, ran 950[0-9]{2} basic )"
       R"(blocks in one call, more than the 10000 a host can afford in one tick)",
       ""},
      // Each call legal: the host keeps a bounded record of them and says how many there were.
      {"draw_flood",
       R"(\[lifecycle\] GaugeUpdate \($A\): called (DrawElements\($A\), ){7}DrawElements\($A\) and 19992 calls )"
       R"(more; expected UpdateElements\($A\))",
       ""},
      // Code that Windows would run as it loads the module and the host never
      // runs: check reports it unrun, render draws the gauge.
      {"tls_callback",
       R"(\[entry\] TLS callback 0 \($A\): Windows runs it as it loads the module, before the library entry )"
       R"(routine, which no host here does; expected none: a gauge module runs no code at load)",
       ""},
  };
  // Returns a reference, not a copy; InProcessModules copies out the entries it keeps.
  return modules;
}

// The name is used as given; for "halt" the result is the GAUGE_HOSTILE_MODULES_DIR folder
// followed by "/halt.dll".
std::string HostileModulePath(const std::string& name) {
  return std::string(GAUGE_HOSTILE_MODULES_DIR) + "/" + name + ".dll";
}

}  // namespace gauge_tests
