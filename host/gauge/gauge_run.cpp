/*
 * Builds a running gauge from a module file: loads it into a ModuleHost, binds a GaugeDriver,
 * applies the readings, attaches one budget to every driver call, then installs and initializes
 * it; Tick and Settle forward to the driver and prefix errors with the module's name.
 */
#include "host/gauge/gauge_run.h"

#include <string>

namespace host {

Result<GaugeRun> GaugeRun::Start(const std::filesystem::path& module, std::span<const Reading> readings,
                                 const BudgetLimits& limits) {
  auto file = ReadModuleFile(module);
  if (!file) return file.error();
  return Start(*file, readings, limits);
}

Result<GaugeRun> GaugeRun::Start(const ModuleFile& module, std::span<const Reading> readings,
                                 const BudgetLimits& limits) {
  auto host = ModuleHost::Load(module);
  if (!host) return host.error();
  auto driver = GaugeDriver::Create(**host);
  if (!driver) return Error{module.name + ": " + driver.error().message};
  // Readings are set before Install and Initialize, so both calls already see them.
  for (const Reading& reading : readings) driver->SetReading(reading.token, reading.value);
  // The budget is kept on the heap, so the pointer given to the driver stays valid when the run is
  // moved into the Result.
  auto budget = std::make_unique<ModuleBudget>(limits);
  driver->set_call_options({.budget = budget.get()});
  GaugeRun run(module.name, std::move(*host), std::move(*driver), std::move(budget));
  if (auto installed = run.driver_.Install(); !installed) return run.Named(installed.error());
  if (auto initialized = run.driver_.Initialize(); !initialized) return run.Named(initialized.error());
  return run;
}

Error GaugeRun::Named(const Error& error) const { return Error{module_ + ": " + error.message}; }

Status GaugeRun::Tick(int count) {
  for (int i = 0; i < count; ++i) {
    if (auto status = driver_.Tick(); !status) return Named(status.error());
  }
  return Ok();
}

Status GaugeRun::Settle(int max_ticks) {
  if (auto settled = driver_.Settle(max_ticks); !settled) return Named(settled.error());
  return Ok();
}

}  // namespace host
