// A gauge module run as the host runs it on its panel: loaded and bound,
// its variables read as set, installed and initialised, then ticked, each
// tick an update followed by a draw.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>

#include "host/gauge/gauge_driver.h"
#include "host/module/module_host.h"
#include "host/result.h"

namespace gaugehost {

// The host's reading of one variable.
struct Reading {
  uint32_t token;
  double value;
};

// Every needle travels at most a full turn, 6 degrees a tick in every gauge
// here: a gauge not settled after this many ticks never will be.
inline constexpr int kMaxSettleTicks = 1000;

class GaugeRun {
 public:
  // Loads the module and runs install and initialize. Every error names the
  // module's file.
  static host::Result<GaugeRun> Start(const std::filesystem::path& module, std::span<const Reading> readings);

  host::Status Tick();
  host::Status Tick(int count);
  // Ticks until every needle stands at the angle its value shows; an error
  // when they have not after `max_ticks`.
  host::Status Settle(int max_ticks = kMaxSettleTicks);

  const host::ModuleHost& host() const { return *host_; }
  const host::GaugeDriver& driver() const { return driver_; }

 private:
  GaugeRun(std::filesystem::path module, std::unique_ptr<host::ModuleHost> host, host::GaugeDriver driver)
      : module_(std::move(module)), host_(std::move(host)), driver_(std::move(driver)) {}
  host::Status Named(host::Status status) const;

  std::filesystem::path module_;
  std::unique_ptr<host::ModuleHost> host_;
  host::GaugeDriver driver_;  // drives *host_
};

}  // namespace gaugehost
