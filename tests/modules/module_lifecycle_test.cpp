// The routines every module carries, on each real module: the library entry
// routine, the module routines and the seven lifecycle routines with the
// service calls they make.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host/gauge/gauge_driver.h"
#include "support/hex.h"
#include "tests/modules/gauge_expectations.h"

namespace host {
// gtest finds this overload by argument-dependent lookup in namespace host. A failed matcher then
// prints each ServiceCall as the service's name and its arguments, each formatted by HexWord,
// instead of raw bytes.
void PrintTo(const ServiceCall& call, std::ostream* out) {
  *out << ServiceName(call.service) << "(";
  // The separator is empty before the first argument and ", " before each later one, so two
  // arguments print as "Name(a, b)".
  for (size_t i = 0; i < call.arguments.size(); ++i) *out << (i ? ", " : "") << HexWord(call.arguments[i]);
  *out << ")";
}
}  // namespace host

namespace gauge_tests {
namespace {

using host::CallResult;
using host::GaugeDriver;
using host::ModuleHost;
using host::ServiceCall;
using support::Result;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using S = PanelService;

// Each instance gets the gauge named by one GaugeExpectation, freshly loaded by SetUp. Every test
// starts with no routine run yet except what LoadGauge itself does.
class ModuleLifecycle : public ::testing::TestWithParam<GaugeExpectation> {
 protected:
  void SetUp() override {
    auto gauge = LoadGauge(GetParam().module, GetParam().build);
    // A fatal failure in SetUp stops the test body from running, so the tests below may
    // dereference driver_ without a check.
    ASSERT_TRUE(gauge.driver);
    module_ = std::move(gauge.module);
    driver_ = std::move(gauge.driver);
    // Nothing the module's code does may write into its own image.
    ASSERT_TRUE(module_->emulator().WatchWrites(module_->base(), module_->image_end()));
  }

  // Runs a routine and returns the service calls it made, after checking
  // that it returned cleanly: arguments removed, registers and x87 stack as
  // it found them, nothing written.
  std::vector<ServiceCall> CallsOf(const Result<CallResult>& result) {
    // gtest evaluates the streamed message only when the expectation fails, so error() is read
    // only for a failed call.
    EXPECT_TRUE(result) << result.error().message;
    // The fields of a CallResult are read only when the call succeeded.
    if (result) {
      EXPECT_EQ(result->arguments_left, 0);
      EXPECT_THAT(result->clobbered_registers, IsEmpty());
      EXPECT_EQ(result->fpu_depth, 0);
    }
    // The write watch is checked whatever the routine returned, so a failed call is still held to
    // writing nothing into the image.
    EXPECT_THAT(module_->emulator().TakeWrites(), IsEmpty());
    // The calls are copied before the log is cleared, so each CallsOf returns only what the
    // routine just run did. Without the clear, the next routine's list would begin with these
    // calls.
    auto calls = module_->services().calls();
    module_->services().ClearCalls();
    return calls;
  }

  // The dial and header addresses come from the records the driver read. The tests below use them
  // as the expected arguments of the service calls.
  uint32_t dial() const { return driver_->records().dial_address; }
  uint32_t header() const { return driver_->records().header_address; }

  std::unique_ptr<ModuleHost> module_;
  // Members are destroyed in reverse order, so driver_ goes before the module_ it was created
  // from.
  std::optional<GaugeDriver> driver_;
};

TEST_P(ModuleLifecycle, EachRoutineHandsTheRootToItsServicesInOrder) {
  EXPECT_THAT(CallsOf(driver_->Query()), ElementsAre(ServiceCall{S::QueryElements, {dial()}}));
  // An argument of zero and one of a recognisable pattern show that Install passes its argument on
  // unchanged rather than passing a constant.
  for (uint32_t argument : {0u, 0xDEADBEEFu}) {
    const auto calls = CallsOf(driver_->Install(argument));
    // The word at dial + 60 must hold the services' image record address. The second service call
    // then receives that word plus 4; for example a word X gives X + 4 as its third argument.
    auto image_word = module_->emulator().ReadWord(dial() + 60);
    ASSERT_TRUE(image_word);
    ASSERT_EQ(*image_word, module_->services().image_record_address());
    const uint32_t areas = driver_->mouse_areas();
    EXPECT_THAT(calls, ElementsAre(ServiceCall{S::InstallElements, {dial(), argument}},
                                   ServiceCall{S::InstallMouseAreas, {areas, header(), *image_word + 4}},
                                   ServiceCall{S::RegisterMouseAreas, {areas, header()}}));
  }
  EXPECT_THAT(CallsOf(driver_->Initialize()), ElementsAre(ServiceCall{S::InitializeElements, {dial()}}));
  // Straight to the routine: the driver would go on to run the callbacks,
  // which write their values.
  EXPECT_THAT(
      CallsOf(module_->emulator().Call(driver_->records().header.update_routine.raw, {}, {.routine = "GaugeUpdate"})),
      ElementsAre(ServiceCall{S::UpdateElements, {dial()}}));
  for (uint32_t argument : {0u, 0x12345678u}) {
    EXPECT_THAT(CallsOf(driver_->Generate(argument)),
                ElementsAre(ServiceCall{S::GenerateElements, {dial(), argument}}));
  }
  EXPECT_THAT(CallsOf(driver_->Draw()), ElementsAre(ServiceCall{S::DrawElements, {dial()}}));
  // ElementsAre checks the order: the mouse areas are unregistered before the elements are killed.
  EXPECT_THAT(CallsOf(driver_->Kill()),
              ElementsAre(ServiceCall{S::UnregisterMouseAreas, {driver_->mouse_areas(), header()}},
                          ServiceCall{S::KillElements, {dial()}}));
}

// The same Install(7) and Kill run under three service return values. Equal call lists for all
// three runs show that the module's code never branches on what a service returns.
TEST_P(ModuleLifecycle, WhatAServiceReturnsChangesNothing) {
  std::vector<std::vector<ServiceCall>> runs;
  for (uint32_t result : {0u, 1u, 0xFFFFFFFFu}) {
    module_->services().set_result(result);
    auto calls = CallsOf(driver_->Install(7));
    auto killed = CallsOf(driver_->Kill());
    calls.insert(calls.end(), killed.begin(), killed.end());
    runs.push_back(calls);
  }
  EXPECT_EQ(runs[0], runs[1]);
  EXPECT_EQ(runs[0], runs[2]);
}

TEST_P(ModuleLifecycle, EveryServiceCallReadsTheTableAfresh) {
  // The second table starts where the default table's footprint ends, so the two tables do not
  // overlap.
  constexpr uint32_t kOtherTable = host::PanelServices::kDefaultTableAddress + host::PanelServices::kFootprint;
  auto other = host::PanelServices::Create(module_->emulator(), kOtherTable);
  ASSERT_TRUE(other) << other.error().message;
  CallsOf(driver_->Install(0));
  // After rebinding, Draw must reach only the new table. The module therefore reads the table
  // address at each call instead of keeping the one it saw during Install.
  ASSERT_TRUE(module_->Bind(kOtherTable));
  EXPECT_THAT(CallsOf(driver_->Draw()), IsEmpty()) << "the first table was used after the host replaced it";
  EXPECT_THAT((*other)->calls(), ElementsAre(ServiceCall{S::DrawElements, {dial()}}));
}

TEST_P(ModuleLifecycle, LibraryEntryAnswersEveryNotificationWithSuccessAndTouchesNothing) {
  ASSERT_NE(module_->entry_point(), 0u);
  for (uint32_t reason : {0u, 1u, 2u, 3u}) {
    // The first argument is the module base; the third is zero only for reason 1.
    const uint32_t arguments[] = {module_->base(), reason, reason == 1 ? 0u : 0x0012FF00u};
    auto result = module_->emulator().Call(module_->entry_point(), arguments, {.routine = "library entry"});
    ASSERT_TRUE(result) << result.error().message;
    EXPECT_EQ(result->eax, 1u) << "reason " << reason;
    // Passing the raw result through CallsOf also checks that the arguments were removed, the
    // registers and x87 stack were restored, nothing was written and no service was called.
    EXPECT_THAT(CallsOf(result), IsEmpty());
  }
}

TEST_P(ModuleLifecycle, ModuleRoutinesDoNothingEvenBeforeTheHostFillsTheImportTable) {
  // This is a second module, loaded without binding, so its import table is never filled. It is
  // checked directly rather than through CallsOf, which works on module_.
  auto unbound = LoadModule(GetParam().module, {.base = kTestBase, .bind = false}, GetParam().build);
  ASSERT_TRUE(unbound);
  auto records = host::ReadGaugeRecords(*unbound);
  ASSERT_TRUE(records);
  ASSERT_TRUE(unbound->emulator().WatchWrites(unbound->base(), unbound->image_end()));
  // Load and unload each run twice, and unload also runs before the second load, to show that
  // repeated or reordered calls write nothing.
  const uint32_t routines[] = {records->linkage.load_routine.raw, records->linkage.unload_routine.raw,
                               records->linkage.unload_routine.raw, records->linkage.load_routine.raw};
  for (uint32_t routine : routines) {
    auto result = unbound->emulator().Call(routine, {}, {.routine = "module routine"});
    ASSERT_TRUE(result) << result.error().message;
    EXPECT_EQ(result->arguments_left, 0);
  }
  EXPECT_THAT(unbound->emulator().TakeWrites(), IsEmpty());
  EXPECT_THAT(unbound->services().calls(), IsEmpty());
}

// ForEveryBuild(AllGauges()) gives one instance per gauge and build, named by ModuleName.
INSTANTIATE_TEST_SUITE_P(AllModules, ModuleLifecycle, ::testing::ValuesIn(ForEveryBuild(AllGauges())), ModuleName);

}  // namespace
}  // namespace gauge_tests
