/*
 * Serves requests for a worker: Serve dispatches on the request's type to Check, Open or Tick, and
 * every answer, failures included, goes out through the sink rather than as a return value. Open
 * replaces the one gauge the server keeps by loading the module, building its driver with a budget
 * and call bounds, installing it and running it as asked. Tick then feeds new readings to that
 * gauge and runs it again.
 */
#include "host/worker/worker_server.h"

#include "host/check/check_module.h"
#include "host/emu/emulator.h"
#include "host/gauge/gauge_driver.h"
#include "host/module/module_host.h"

namespace host {

// A module opened for its host, and what the host may ask of it after.
struct WorkerServer::OpenGauge {
  // Members are destroyed in reverse order, so the driver goes before the budget and the module it
  // uses.
  std::unique_ptr<ModuleHost> module;
  std::unique_ptr<ModuleBudget> budget;  // the driver's calls spend it
  GaugeDriver driver;                    // drives *module
};

namespace {

using protocol::Run;

void SetReadings(GaugeDriver& driver, const std::vector<Reading>& readings) {
  for (const Reading& reading : readings) driver.SetReading(reading.token, reading.value);
}

// The gauge run as asked, and where its elements stand after.
Result<std::vector<ElementState>> RunGauge(GaugeDriver& driver, const std::optional<Run>& run) {
  if (run && run->until == Run::Until::kSettled) {
    // Settle takes an int, so a larger tick count is clamped: 4000000000 becomes 2147483647.
    if (auto settled = driver.Settle(static_cast<int>(std::min<uint32_t>(run->ticks, INT32_MAX))); !settled) {
      return settled.error();
    }
  } else if (run) {
    // A fixed run stops at the first tick that fails, and no states are reported then.
    for (uint32_t tick = 0; tick < run->ticks; ++tick) {
      if (auto ticked = driver.Tick(); !ticked) return ticked.error();
    }
  }
  return driver.states();
}

// GaugeInstall run, and the mouse area list it handed the host.
Result<InstalledMouseAreas> Install(GaugeDriver& driver) {
  if (auto installed = driver.Install(); !installed) return installed.error();
  auto entries = driver.MouseAreaEntries();
  if (!entries) return entries.error();
  return InstalledMouseAreas{driver.mouse_areas(), std::move(*entries)};
}

CallOptions OptionsFor(const protocol::OpenRequest& request, ModuleBudget& budget) {
  CallOptions options{.budget = &budget};
  if (request.call_bounds) {
    options.max_blocks = request.call_bounds->max_blocks;
    // A time bound of 250 ms becomes a timeout of 250000 microseconds; with no call bounds, only
    // the budget is set.
    options.timeout_us =
        static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(request.call_bounds->time).count());
  }
  return options;
}

}  // namespace

WorkerServer::WorkerServer(RoutineSink entering) : entering_(std::move(entering)) {}
WorkerServer::~WorkerServer() = default;
WorkerServer::WorkerServer(WorkerServer&&) noexcept = default;
WorkerServer& WorkerServer::operator=(WorkerServer&&) noexcept = default;

void WorkerServer::Serve(const protocol::Request& request, const AnswerSink& sink) {
  const CallObserver observer(entering_);
  std::visit(
      [&](const auto& typed) {
        using Type = std::decay_t<decltype(typed)>;
        if constexpr (std::is_same_v<Type, protocol::CheckRequest>) Check(typed, sink);
        if constexpr (std::is_same_v<Type, protocol::OpenRequest>) Open(typed, sink);
        if constexpr (std::is_same_v<Type, protocol::TickRequest>) Tick(typed, sink);
      },
      request);
}

void WorkerServer::Check(const protocol::CheckRequest& request, const AnswerSink& sink) {
  // Each finding is sent as soon as it is made, before the final Checked or Failed.
  auto checked = CheckModule(request.module, request.budget,
                             [&](const Finding& finding) { sink(protocol::FindingFound{finding}); });
  if (!checked) return sink(protocol::Failed{checked.error().message});
  sink(protocol::Checked{});
}

void WorkerServer::Open(const protocol::OpenRequest& request, const AnswerSink& sink) {
  // Dropping the old gauge first means a failed open leaves none, and a later Tick answers that no
  // gauge is open.
  gauge_.reset();
  auto loaded = ModuleHost::Load(request.module);
  if (!loaded) return sink(protocol::Failed{loaded.error().message});
  auto driver = GaugeDriver::Create(**loaded);
  // A driver that cannot be made is still answered as Opened, carrying the error in its records
  // and no states.
  if (!driver) return sink(protocol::Opened{.records = driver.error(), .states = std::vector<ElementState>{}});
  auto budget = std::make_unique<ModuleBudget>(request.budget);
  driver->set_call_options(OptionsFor(request, *budget));
  gauge_.reset(new OpenGauge{std::move(*loaded), std::move(budget), std::move(*driver)});
  GaugeDriver& gauge = gauge_->driver;
  // Designated initializers are evaluated in order, so the states are read after Install has run.
  protocol::Opened opened{.records = gauge.records(), .mouse_areas = Install(gauge), .states = gauge.states()};
  if (!opened.mouse_areas) return sink(opened);
  // Readings are set only after a successful install, and before Initialize and the run.
  SetReadings(gauge, request.readings);
  if (request.initialize) {
    if (auto initialized = gauge.Initialize(); !initialized) {
      opened.states = initialized.error();
      return sink(opened);
    }
  }
  opened.states = RunGauge(gauge, request.run);
  sink(opened);
}

void WorkerServer::Tick(const protocol::TickRequest& request, const AnswerSink& sink) {
  if (!gauge_) return sink(protocol::Failed{"no gauge is open"});
  SetReadings(gauge_->driver, request.readings);
  auto states = RunGauge(gauge_->driver, request.run);
  if (!states) return sink(protocol::Failed{states.error().message});
  sink(protocol::Ticked{std::move(*states)});
}

}  // namespace host
