// Drives a loaded gauge as the simulator host does: calls its lifecycle
// routines, and when the module hands its root element to UpdateElements,
// updates every moving element: stores the variable's reading into the
// element's host variable, calls the element's callback, and turns the
// needle towards the angle of the value shown, or shifts the card.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "host/common.h"
#include "host/gauge/record_walk.h"
#include "host/model/gauge_records.h"
#include "host/model/gauge_state.h"
#include "host/model/mouse_areas.h"
#include "host/model/needle_angle.h"
#include "host/module/module_host.h"

namespace host {

class GaugeDriver {
 public:
  // Reads the module's records; the needles start on their scale's first point.
  static Result<GaugeDriver> Create(ModuleHost& host);

  const GaugeRecords& records() const { return records_; }
  const std::vector<ElementState>& states() const { return states_; }
  // The mouse area list the module handed InstallMouseAreas, or 0.
  uint32_t mouse_areas() const { return mouse_areas_; }
  // Its entries, as stored up to the end entry; none when there is no list.
  // The error names the list's address.
  Result<std::vector<MouseArea>> MouseAreaEntries() const;

  // The host's current reading of a variable; tokens never set read 0.
  void SetReading(uint32_t token, double reading) { readings_[token] = reading; }
  double Reading(uint32_t token) const;
  void set_call_options(CallOptions options) { options_ = std::move(options); }

  Result<CallResult> Query();
  Result<CallResult> Install(uint32_t host_argument = 0);
  Result<CallResult> Initialize();
  Result<CallResult> Update();
  Result<CallResult> Generate(uint32_t host_argument = 0);
  Result<CallResult> Draw();
  Result<CallResult> Kill();

  // One tick of the host's panel: an update, then a draw.
  Status Tick();
  bool Settled() const;
  // Ticks until every needle stands at the angle its value shows, at most
  // max_ticks times; returns how many ticks it took.
  Result<int> Settle(int max_ticks);

  // Calls a value callback with the address of a host variable.
  Result<CallResult> CallCallback(uint32_t callback, uint32_t variable, const std::string& name);

 private:
  GaugeDriver(ModuleHost& host, GaugeRecords records);
  // Runs a lifecycle routine; the services' record then holds its calls alone.
  Result<CallResult> CallLifecycle(uint32_t routine, std::vector<uint32_t> arguments, const char* name);
  Result<CallResult> CallRoutine(uint32_t routine, std::span<const uint32_t> arguments, const std::string& name,
                                 int x87_results);
  bool ModuleCalled(PanelService service) const;
  Status UpdateElements();
  Result<double> ShowValue(uint32_t variable, uint32_t token, uint32_t callback, const std::string& name);

  ModuleHost* host_;
  GaugeRecords records_;
  std::vector<ElementState> states_;
  std::map<uint32_t, double> readings_;
  CallOptions options_;
  uint32_t mouse_areas_ = 0;
};

}  // namespace host
