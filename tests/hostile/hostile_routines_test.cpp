// Hostile module code through the host library: each attack ends within the
// call's bounds with one message naming the routine, its address and where
// the attack happened, and the host goes on to run the module's other
// routines as if nothing had happened.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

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
// Messages show addresses at the module's preferred base, wherever it was laid
// out. None: the host carries on after what the module did.
std::optional<std::string> ExpectedFault(const std::string& module, const host::ModuleHost& host,
                                         const host::GaugeRecords& records) {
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
  const std::string forbidden = ", an instruction a module may not run";
  if (module == "port_input")
    return routine("GaugeInitialize", initialize) + "port input (in) at " + at(initialize) + forbidden;
  if (module == "system_call")
    return routine("GaugeUpdate", update) + "system call (syscall) at " + at(update) + forbidden;
  if (module == "system_enter") return routine("GaugeDraw", draw) + "system call (sysenter) at " + at(draw) + forbidden;
  const std::string value_callback =
      routine("the value callback of the element at " + at(records.moving.at(0).address), callback);
  if (module == "port_output") return value_callback + "port output (out) at " + at(callback) + forbidden;
  if (module == "caller_frame") {
    // mov eax, [esp+4] takes 4 bytes; the write into the frame follows.
    return value_callback + "wrote 4 bytes into its caller's stack frame at 0x001fff00 (instruction at " +
           at(callback + 4) + ")";
  }
  return std::nullopt;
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
  const std::optional<std::string> expected = ExpectedFault(GetParam().name, **module, driver->records());
  if (expected) {
    EXPECT_THAT(faults, ::testing::ElementsAre(*expected));
  } else {
    EXPECT_THAT(faults, IsEmpty());
  }
}

// In this process: all but those that crash the emulator with it.
std::vector<HostileModule> InProcessModules() {
  std::vector<HostileModule> modules;
  for (const HostileModule& module : HostileModules()) {
    if (!module.crashes_the_emulator) modules.push_back(module);
  }
  return modules;
}

// A routine may call the host's services many thousands of times in one
// call and go on doing it every tick: the host records a bounded number of
// the calls and counts the rest.
TEST(ServiceCallFlood, LeavesABoundedRecordAndCountsTheCallsBeyondIt) {
  auto module = host::ModuleHost::LoadFile(HostileModulePath("draw_flood"), {.base = kTestBase});
  ASSERT_TRUE(module) << module.error().message;
  auto driver = host::GaugeDriver::Create(**module);
  ASSERT_TRUE(driver) << driver.error().message;
  const host::PanelServices& services = (*module)->services();
  for (int tick = 0; tick < 50; ++tick) {
    ASSERT_TRUE(driver->Update());
    ASSERT_EQ(services.calls().size(), host::PanelServices::kMaxRecordedCalls);
    ASSERT_EQ(services.calls().size() + services.unrecorded_calls(), 20'000u);
  }
}

INSTANTIATE_TEST_SUITE_P(HostileModules, HostileRoutine, ::testing::ValuesIn(InProcessModules()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace gauge_tests
