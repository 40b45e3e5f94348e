// What a host and a worker say to each other: the host's requests, each
// about one module whose code runs in the worker alone, and the worker's
// answers. Both are typed here and encoded in one place (codec.h); nothing
// else reads or writes their bytes.
//
//   host                              worker
//   ----                              ------
//                                     Ready                 once it is set up
//   CheckRequest                  ->  FindingFound...       as each is found
//                                     Checked, or Failed    the file cannot be checked
//   OpenRequest                   ->  Opened, or Failed     the file cannot be loaded
//   TickRequest                   ->  Ticked, or Failed     the module's code failed
//
// What routine of the module a worker runs it says on a page it shares with
// its host (host/isolation/running_board.h), not here: a host reads that only
// of a worker that failed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "host/common.h"
#include "host/model/budget.h"
#include "host/model/finding.h"
#include "host/model/gauge_records.h"
#include "host/model/gauge_state.h"
#include "host/model/module_file.h"
#include "host/model/mouse_areas.h"

namespace host::protocol {

// How long a gauge runs once its readings are set: a number of update and
// draw ticks, or until its needles settle, `ticks` at most.
struct Run {
  enum class Until : uint8_t { kTicks, kSettled };
  Until until = Until::kTicks;
  uint32_t ticks = 0;
};

// Every finding of the conformance check.
struct CheckRequest {
  ModuleFile module;
  BudgetLimits budget;
};

// The module laid out at its preferred base, its records walked and
// GaugeInstall run; then, as asked, the readings set, GaugeInitialize run
// and the gauge run. All in one request, so that a picture takes one round
// trip.
struct OpenRequest {
  ModuleFile module;
  BudgetLimits budget;
  // For a gauge ticked live: each call bounded on its own, tighter than the
  // defaults.
  std::optional<CallBounds> call_bounds;
  std::vector<Reading> readings;
  bool initialize = false;
  std::optional<Run> run;
};

// The open gauge: new readings, then the run.
struct TickRequest {
  std::vector<Reading> readings;
  Run run;
};

using Request = std::variant<CheckRequest, OpenRequest, TickRequest>;

struct Ready {};

struct FindingFound {
  Finding finding;
};

struct Checked {};

struct Opened {
  // The records, or why they cannot be walked.
  Result<GaugeRecords> records = Error{"no records"};
  // What GaugeInstall handed the host, or why it failed; walked records
  // come first.
  Result<InstalledMouseAreas> mouse_areas = Error{"no mouse areas"};
  // One per moving element, as the readings, GaugeInitialize and the run
  // left them; or why one of those failed.
  Result<std::vector<ElementState>> states = Error{"not started"};
};

struct Ticked {
  std::vector<ElementState> states;
};

// The request could not be done: the file cannot be checked or loaded, or
// the module's code failed.
struct Failed {
  std::string message;
};

using Answer = std::variant<Ready, FindingFound, Checked, Opened, Ticked, Failed>;

}  // namespace host::protocol
