// A gauge module run as the host runs it on its panel: loaded and bound,
// its variables read as set, installed and initialised, then ticked, each
// tick an update followed by a draw.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>

#include "host/common.h"
#include "host/gauge/gauge_driver.h"
#include "host/module/module_host.h"

namespace host {

// Every needle travels at most a full turn, 6 degrees a tick in every gauge
// here: a gauge not settled after this many ticks never will be.
inline constexpr int kMaxSettleTicks = 1000;

class GaugeRun {
 public:
  // Loads the module and runs install and initialize. Every error names the
  // module's file.
  // Every call into the module together spends at most `limits`.
  static Result<GaugeRun> Start(const ModuleFile& module, std::span<const Reading> readings,
                                const BudgetLimits& limits = {});
  static Result<GaugeRun> Start(const std::filesystem::path& module, std::span<const Reading> readings,
                                const BudgetLimits& limits = {});

  void SetReading(uint32_t token, double value) { driver_.SetReading(token, value); }
  Status Tick(int count = 1);
  // Ticks until every needle stands at the angle its value shows; an error
  // when they have not after `max_ticks`.
  Status Settle(int max_ticks = kMaxSettleTicks);

  // How messages name the module: its file's path.
  const std::string& module() const { return module_; }
  const ModuleHost& host() const { return *host_; }
  const GaugeDriver& driver() const { return driver_; }

 private:
  GaugeRun(std::string module, std::unique_ptr<ModuleHost> host, GaugeDriver driver,
           std::unique_ptr<ModuleBudget> budget)
      : module_(std::move(module)), host_(std::move(host)), driver_(std::move(driver)), budget_(std::move(budget)) {}
  Error Named(const Error& error) const;

  std::string module_;
  std::unique_ptr<ModuleHost> host_;
  GaugeDriver driver_;                    // drives *host_
  std::unique_ptr<ModuleBudget> budget_;  // the driver's calls spend it
};

}  // namespace host
