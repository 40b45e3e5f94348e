// Hostile module code through the host library: each attack ends within the
// call's bounds with one message naming the routine, its address and where
// the attack happened, and the host goes on to run the module's other
// routines as if nothing had happened.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "host/gauge/gauge_driver.h"
#include "support/hex.h"
#include "tests/hostile/hostile_module.h"
#include "tests/modules/gauge_expectations.h"

namespace gauge_tests {
namespace {

using ::testing::IsEmpty;

struct Lifecycle {
  const char* name;
  std::function<support::Result<host::CallResult>(host::GaugeDriver&)> call;
};

const Lifecycle kLifecycle[] = {
    {"GaugeQuery", [](host::GaugeDriver& d) { return d.Query(); }},
    {"GaugeInstall", [](host::GaugeDriver& d) { return d.Install(); }},
    {"GaugeInitialize", [](host::GaugeDriver& d) { return d.Initialize(); }},
    {"GaugeUpdate", [](host::GaugeDriver& d) { return d.Update(); }},
    {"GaugeGenerate", [](host::GaugeDriver& d) { return d.Generate(); }},
    {"GaugeDraw", [](host::GaugeDriver& d) { return d.Draw(); }},
    {"GaugeKill", [](host::GaugeDriver& d) { return d.Kill(); }},
};

// The message each module's attack gets, from the addresses of its records.
// Messages show addresses at the module's preferred base, wherever it was laid out.
std::string ExpectedFault(const std::string& module, const host::ModuleHost& host, const host::GaugeRecords& records) {
  const GaugeHeader& header = records.header;
  const auto at = [&](uint32_t address) { return host.AddressText(address); };
  const auto routine = [&](const std::string& name, uint32_t address) { return name + " (" + at(address) + "): "; };
  const uint32_t update = header.update_routine.raw, install = header.install_routine.raw;
  const uint32_t initialize = header.initialize_routine.raw, draw = header.draw_routine.raw;
  const uint32_t query = header.query_routine.raw, generate = header.generate_routine.raw;
  const uint32_t callback = records.moving.at(0).needle()->value_callback.raw;
  if (module == "endless_update") {
    return routine("GaugeUpdate", update) + "still running after 1000000 basic blocks, at " + at(update) +
           " (an endless loop?)";
  }
  if (module == "wild_jump") {
    return routine("GaugeInstall", install) + "jump to unmapped memory at 0x60000000 (no mapped region)";
  }
  if (module == "table_overwrite") {
    // mov eax, [ImportTable + 4] takes 5 bytes; the store into the table follows.
    return routine("GaugeInitialize", initialize) +
           "write to read-only memory at 0x7ffc0000 (4 bytes, host data) "
           "by the instruction at " +
           at(initialize + 5);
  }
  if (module == "host_table_as_root") {
    return routine("GaugeInstall", install) +
           "InstallElements was handed the root element 0x7ffbffc4, whose "
           "host-owned word at 0x7ffc0000 is not writable memory of the module";
  }
  if (module == "stack_overflow") {
    // The 256th call, after its sub esp of 6 bytes, pushes its return address below the stack.
    return routine("GaugeDraw", draw) +
           "write to unmapped memory at 0x000ffafc (4 bytes, below the stack (stack "
           "overflow)) by the instruction at " +
           at(draw + 6);
  }
  if (module == "invalid_instruction") return routine("GaugeQuery", query) + "invalid instruction at " + at(query);
  if (module == "halt") return routine("GaugeGenerate", generate) + "privileged instruction at " + at(generate);
  if (module == "kept_argument") {
    return routine("GaugeInstall", install) +
           "left 4 bytes of arguments on the stack, expected it to remove its own 4 bytes of arguments";
  }
  return routine("the value callback of the element at " + at(records.moving.at(0).address), callback) +
         "privileged instruction at " + at(callback);
}

class HostileRoutine : public ::testing::TestWithParam<HostileModule> {};

TEST_P(HostileRoutine, EndsWithOneMessageAndTheOtherRoutinesStillRun) {
  auto module = host::ModuleHost::LoadFile(HostileModulePath(GetParam().name), {.base = kTestBase});
  ASSERT_TRUE(module) << module.error().message;
  auto driver = host::GaugeDriver::Create(**module);
  ASSERT_TRUE(driver) << driver.error().message;

  std::vector<std::string> faults;
  for (const Lifecycle& routine : kLifecycle) {
    auto result = routine.call(*driver);
    if (!result) faults.push_back(result.error().message);
  }
  EXPECT_THAT(faults, ::testing::ElementsAre(ExpectedFault(GetParam().name, **module, driver->records())));
}

INSTANTIATE_TEST_SUITE_P(HostileModules, HostileRoutine, ::testing::ValuesIn(HostileModules()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace gauge_tests
