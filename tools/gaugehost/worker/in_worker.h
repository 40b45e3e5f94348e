// A module's code run in a worker process of its own, as gaugehost runs
// every module: the host library's work (check a module, open and drive its
// gauge) on the far side of a pipe, with what the worker sends checked and
// a worker that dies, loops or grows without end told of in one line that
// names the module, the routine it ran and what became of it.
#pragma once

#include <filesystem>
#include <span>
#include <vector>

#include "host/check/finding.h"
#include "host/gauge/gauge_driver.h"
#include "host/gauge/gauge_run.h"
#include "host/inspect/module_overview.h"
#include "host/isolation/worker_process.h"
#include "host/module/module_host.h"

namespace gaugehost {

// The worker program: gaugehost-worker beside the running program, or where
// the build put it.
std::filesystem::path WorkerProgram();

// Every finding of the check; when the worker ends before the check does,
// the findings it sent and one of family "worker" that says what happened.
// An error: the file cannot be checked at all, as CheckModule's errors.
support::Result<std::vector<host::Finding>> CheckInWorker(const host::ModuleFile& file,
                                                          const host::BudgetLimits& limits);

// What `gaugehost inspect` shows: the file read here, the records and mouse
// areas from a worker. A worker that ends leaves the report with what it had
// and `problem` saying what happened.
support::Result<host::Inspection> InspectInWorker(const host::ModuleFile& file);

// Tighter bounds on each call of a gauge that a panel ticks live: a host
// cannot wait on one gauge for more than a fraction of its tick.
struct LiveCallBounds {
  uint64_t max_blocks = 100'000;
  std::chrono::milliseconds time{50};
};

// A gauge opened in a worker: its records and mouse areas as GaugeInstall
// left them, then driven request by request. Errors begin with the module's
// name.
class GaugeInWorker {
 public:
  // `live`: the gauge runs for as long as its host does, so its worker has
  // no limit of processor time in all, and each call and each request is
  // bounded instead. An error: the file cannot be loaded as a module, or no
  // worker started.
  static support::Result<GaugeInWorker> Open(const host::ModuleFile& file, const host::BudgetLimits& limits,
                                             std::optional<LiveCallBounds> live = std::nullopt);

  // The records, or why they cannot be walked (or the worker ended); and
  // what GaugeInstall handed the host, or why it failed (or the worker
  // ended), once the records are there.
  const support::Result<host::GaugeRecords>& records() const { return records_; }
  const support::Result<host::InstalledMouseAreas>& mouse_areas() const { return mouse_areas_; }
  const std::vector<host::ElementState>& states() const { return states_; }
  const std::string& name() const { return name_; }

  support::Status Initialize();
  support::Status SetReadings(std::span<const host::Reading> readings);
  // `readings`, when there are any, are set before the ticks.
  support::Status Tick(int count = 1, std::span<const host::Reading> readings = {});
  // One tick in two halves, the request and its answer, so that the gauges
  // of a panel tick in their workers at once.
  support::Status SendTick(std::span<const host::Reading> readings = {});
  support::Status ReceiveTick();
  support::Status Settle(int max_ticks = host::kMaxSettleTicks);

 private:
  GaugeInWorker(std::string name, host::WorkerProcess worker, std::chrono::milliseconds patience)
      : name_(std::move(name)), worker_(std::move(worker)), patience_(patience) {}
  support::Result<host::Message> Ask(const host::Message& request);
  support::Status Send(const host::Message& request);
  support::Result<host::Message> Answer();
  support::Status AskForStates(const host::Message& request);
  support::Status TakeAnsweredStates(const support::Result<host::Message>& answer);
  void TakeRecords(const support::Result<host::Message>& answer);
  void TakeMouseAreas(const support::Result<host::Message>& answer);
  // The states an answer holds, one per moving element; an error when it
  // holds none.
  support::Status TakeStates(const host::Message& answer);
  support::Error Named(const support::Error& error) const;

  std::string name_;
  host::WorkerProcess worker_;
  std::chrono::milliseconds patience_;  // how long one request may take
  support::Result<host::GaugeRecords> records_ = support::Error{"not opened"};
  support::Result<host::InstalledMouseAreas> mouse_areas_ = support::Error{"not opened"};
  std::vector<host::ElementState> states_;
};

}  // namespace gaugehost
