#include "tools/gaugehost/gauge_run.h"

#include <string>

namespace gaugehost {

namespace {

host::Status Done(const host::Result<host::CallResult>& call) {
  if (!call) return call.error();
  return host::Ok();
}

}  // namespace

host::Result<GaugeRun> GaugeRun::Start(const std::filesystem::path& module, std::span<const Reading> readings) {
  auto host = host::ModuleHost::LoadFile(module, {});
  if (!host) return host.error();
  auto driver = host::GaugeDriver::Create(**host);
  if (!driver) return host::Error{module.string() + ": " + driver.error().message};
  for (const Reading& reading : readings) driver->SetReading(reading.token, reading.value);
  GaugeRun run(module, std::move(*host), std::move(*driver));
  if (auto status = run.Named(Done(run.driver_.Install())); !status) return status.error();
  if (auto status = run.Named(Done(run.driver_.Initialize())); !status) return status.error();
  return run;
}

host::Status GaugeRun::Named(host::Status status) const {
  if (!status) return host::Error{module_.string() + ": " + status.error().message};
  return status;
}

host::Status GaugeRun::Tick() {
  if (auto status = Done(driver_.Update()); !status) return Named(status);
  return Named(Done(driver_.Draw()));
}

host::Status GaugeRun::Tick(int count) {
  for (int i = 0; i < count; ++i) {
    if (auto status = Tick(); !status) return status;
  }
  return host::Ok();
}

host::Status GaugeRun::Settle(int max_ticks) {
  for (int i = 0; i < max_ticks; ++i) {
    if (auto status = Tick(); !status) return status;
    if (driver_.Settled()) return host::Ok();
  }
  return Named(host::Error{"the needles had not settled after " + std::to_string(max_ticks) + " ticks"});
}

}  // namespace gaugehost
