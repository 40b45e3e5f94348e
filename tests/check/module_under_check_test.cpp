// The checker runs a module's routines one after another on the host that
// holds its records, which it rewinds after each: after routines that write
// their records, trample the stack or their caller's frame, the records and
// each run after must find the module and the host's memory as a host loaded
// afresh holds them.
#include "host/check/module_under_check.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "host/check/lifecycle_routines.h"
#include "host/check/routine_run.h"
#include "host/gauge/record_walk.h"
#include "tests/hostile/hostile_module.h"

namespace gauge_tests {
namespace {

struct DirtyingModule {
  std::string name;
  std::string path;
};

void PrintTo(const DirtyingModule& module, std::ostream* out) { *out << module.name; }

const DirtyingModule kModules[] = {
    {"engtemp", std::string(GAUGE_DIST_DIR) + "/engtemp.dll"},
    {"stray_write", std::string(GAUGE_BROKEN_MODULES_DIR) + "/stray_write.dll"},
    {"stack_overflow", HostileModulePath("stack_overflow")},
    {"caller_frame", HostileModulePath("caller_frame")},
    {"table_overwrite", HostileModulePath("table_overwrite")},
};

// Every lifecycle routine, then each needle's callback given its variable:
// whatever a routine of the module can write gets written.
void RunEveryRoutine(const host::ModuleUnderCheck& module, host::ModuleHost& host) {
  auto records = host::ReadGaugeRecords(module.records());
  ASSERT_TRUE(records) << records.error().message;
  constexpr uint32_t kHostArgument = 0x5EED1234;
  for (const host::LifecycleRoutineField& routine : host::kLifecycleRoutines) {
    std::vector<uint32_t> arguments;
    if (routine.takes_argument) arguments.push_back(kHostArgument);
    (void)host::RunRoutine(module, host, routine.address(records->header), arguments, std::string(routine.name));
  }
  for (const host::MovingElement& element : records->moving) {
    const NeedleElement* needle = element.needle();
    if (!needle) continue;
    const uint32_t variable[] = {element.address + static_cast<uint32_t>(offsetof(NeedleElement, source))};
    (void)host::RunRoutine(module, host, needle->value_callback.raw, variable, "value_callback");
  }
}

class RewoundHost : public ::testing::TestWithParam<DirtyingModule> {};

// The stack, the host's data and the module's image of two hosts differ
// nowhere.
void ExpectSameMemory(const host::ModuleUnderCheck& module, const host::ModuleHost& used,
                      const host::ModuleHost& fresh) {
  const struct {
    const char* what;
    uint32_t begin;
    uint32_t size;
  } regions[] = {
      {"the module's image", module.base(), module.end() - module.base()},
      {"the stack", host::kStackBase, host::kStackSize},
      {"the host's data", host::kHostDataBase, host::kHostDataSize},
  };
  for (const auto& region : regions) {
    auto now = used.emulator().Read(region.begin, region.size);
    auto loaded = fresh.emulator().Read(region.begin, region.size);
    ASSERT_TRUE(now && loaded) << region.what;
    EXPECT_TRUE(*now == *loaded) << region.what << " differs from a fresh host's";
  }
}

TEST_P(RewoundHost, HoldsWhatAFreshlyLoadedHostHolds) {
  auto file = host::ReadModuleFile(GetParam().path);
  ASSERT_TRUE(file) << file.error().message;
  host::Findings findings;
  auto module = host::ModuleUnderCheck::Load(*file, {}, findings);
  ASSERT_TRUE(module) << module.error().message;
  {
    auto used = module->FreshHost(true);
    ASSERT_TRUE(used) << used.error().message;
    RunEveryRoutine(*module, **used);
  }
  auto unbound = host::ModuleHost::Load(*file, {.base = module->base(), .bind = false});
  ASSERT_TRUE(unbound) << unbound.error().message;
  ExpectSameMemory(*module, module->records(), **unbound);

  auto rewound = module->FreshHost(true);
  ASSERT_TRUE(rewound) << rewound.error().message;
  auto bound = host::ModuleHost::Load(*file, {.base = module->base()});
  ASSERT_TRUE(bound) << bound.error().message;
  ExpectSameMemory(*module, **rewound, **bound);
  EXPECT_THAT((*rewound)->emulator().TakeWrites(), ::testing::IsEmpty());
  EXPECT_THAT((*rewound)->services().calls(), ::testing::IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Modules, RewoundHost, ::testing::ValuesIn(kModules),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace gauge_tests
