// A gauge module opened and run the one way every part of the host runs
// one: its code behind a worker link (in a worker process of its own, or in
// this process for tests, benchmarks and the fuzzer), asked in typed
// requests. Opening is one round trip: the module, the readings, the start
// and the run travel in one request, and its records, mouse areas and
// states come back in one answer.
//
//   auto session = GaugeSession::Open(WorkerLinksOf(ProgramSpawner(program)),
//                                     {.module = file, .readings = readings, .initialize = true,
//                                      .run = {{.until = protocol::Run::Until::kSettled, .ticks = 1000}}});
//   draw(session->records(), session->states());
#pragma once

#include <chrono>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "host/common.h"
#include "host/model/finding.h"
#include "host/session/worker_link.h"

namespace host {

class GaugeSession {
 public:
  // Opens the module's gauge as `request` asks. An error, which begins with
  // the module's name: no worker started, the file cannot be loaded as a
  // module, or the readings, the start or the run that `request` asked for
  // failed. Records that cannot be walked, and a GaugeInstall that fails,
  // are no error here: records() and mouse_areas() say why.
  static Result<GaugeSession> Open(const LinkStarter& start, protocol::OpenRequest request);

  const std::string& name() const { return name_; }
  const Result<GaugeRecords>& records() const { return records_; }
  // What GaugeInstall handed the host; an error also when the records are one.
  const Result<InstalledMouseAreas>& mouse_areas() const { return mouse_areas_; }
  // One per moving element, as the last request left them.
  const std::vector<ElementState>& states() const { return states_; }

  // New readings, then the run (one tick unless told). Errors begin with
  // the module's name; after one, the session has ended.
  Status Tick(std::span<const Reading> readings = {}, protocol::Run run = {.ticks = 1});
  // The same in two halves, so that the gauges of a panel tick in their
  // workers at once. ReceiveTick waits for the answer; TakeTick takes it if
  // it has come whole, without waiting: false while it has not, and an error
  // once it has not come within the session's patience from SendTick.
  // SendTick's worker must take the request by `taken_by` as well as within
  // the session's patience: a caller that ticks many gauges gives it its
  // tick's deadline, so that one worker that reads nothing holds up no other.
  Status SendTick(std::span<const Reading> readings = {}, protocol::Run run = {.ticks = 1},
                  Clock::time_point taken_by = Clock::time_point::max());
  Status ReceiveTick();
  Result<bool> TakeTick();
  // What tells that the answer to the tick sent has begun to come, for one
  // thread that waits on many sessions at once (AwaitSignals).
  AnswerSignal answer_signal() const { return link_ ? link_->answer_signal() : AnswerSignal::AtOnce(); }

  // Stops the gauge's worker from any thread; a request under way then fails
  // at once.
  WorkerStopper stopper() const { return link_->stopper(); }

  // Ends the worker now, for a caller that asks nothing more of it: what
  // the last request left (records, mouse areas, states) stays readable,
  // and a tick after it is an error.
  void End() { link_.reset(); }

 private:
  GaugeSession(std::string name, std::unique_ptr<WorkerLink> link, std::chrono::milliseconds patience)
      : name_(std::move(name)), link_(std::move(link)), patience_(patience) {}
  Error Named(const Error& error) const { return Error{name_ + ": " + error.message}; }
  // The states a tick's answer holds, taken.
  Status TakeTicked(Result<protocol::Answer> answer);

  std::string name_;
  std::unique_ptr<WorkerLink> link_;
  std::chrono::milliseconds patience_;  // how long one request may take
  Clock::time_point tick_sent_;         // when the tick under way was sent
  Result<GaugeRecords> records_ = Error{"not opened"};
  Result<InstalledMouseAreas> mouse_areas_ = Error{"not opened"};
  std::vector<ElementState> states_;
};

// The limits of the worker a session or a check of `budget` starts. A gauge
// ticked live (with bounds on each call) runs for as long as its host does:
// its worker has no limit of processor time in all.
WorkerLimits LimitsFor(const BudgetLimits& budget, bool lasting);

// Every finding of the conformance check of `module` behind a link; when
// the worker ends before the check does, the findings it sent and one of
// family "worker" that says what happened. An error: the file cannot be
// checked at all, or the worker ended before it ran any of the module's code.
Result<std::vector<Finding>> CheckBehindLink(const LinkStarter& start, const ModuleFile& module,
                                             const BudgetLimits& limits);

}  // namespace host
