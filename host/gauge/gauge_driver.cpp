/*
 * Runs a loaded gauge's routines in the emulator and keeps the state the host would show for each
 * moving element. The constructor builds one ElementState per moving element in list order, so
 * states_[i] always belongs to records_.moving[i]. Each lifecycle call first clears the services'
 * call record, so Install and Update can look in that record for what this routine alone asked
 * for: the mouse area list, or an UpdateElements of the dial. Update then writes each reading
 * given to SetReading into the element's host variable, calls its callback, and moves needles and
 * images; Settle repeats Tick until every state's angle equals its target.
 */
#include "host/gauge/gauge_driver.h"

#include <algorithm>
#include <cmath>

#include "host/common.h"
#include "host/emu/call_convention.h"

namespace host {

namespace {

// Offsets of the two source variables inside a moving image record; added to the element's
// address, they give the emulated address handed to its callbacks.
constexpr uint32_t kImageX = offsetof(MovingImageElement, source_x);
constexpr uint32_t kImageY = offsetof(MovingImageElement, source_y);

// A moving image's value stays within its limits; a NaN shows the lowest.
double WithinLimits(double value, double low, double high) {
  // std::clamp would return a NaN unchanged, so it is caught first.
  if (std::isnan(value)) return low;
  // min and max let the limits come in either order: with low 10 and high -10, a value of 15 shows
  // as 10.
  return std::clamp(value, std::min(low, high), std::max(low, high));
}

}  // namespace

GaugeDriver::GaugeDriver(ModuleHost& host, GaugeRecords records) : host_(&host), records_(std::move(records)) {
  for (const MovingElement& element : records_.moving) {
    ElementState state;
    if (const NeedleElement* needle = element.needle()) {
      state.scale = ScaleAngles(needle->header.position, element.scale);
      // Target starts equal to angle, so a fresh driver counts as settled. A needle with an empty
      // scale starts at 0.
      state.angle = state.target = state.scale.empty() ? 0.0 : state.scale.front().angle;
    }
    states_.push_back(std::move(state));
  }
}

Result<GaugeDriver> GaugeDriver::Create(ModuleHost& host) {
  auto records = ReadGaugeRecords(host);
  if (!records) return records.error();
  return GaugeDriver(host, std::move(*records));
}

double GaugeDriver::Reading(uint32_t token) const {
  auto it = readings_.find(token);
  return it == readings_.end() ? 0.0 : it->second;
}

// A routine that leaves its arguments on the stack, or takes more, would put a
// real host's stack out of step, so the call fails even though the routine
// returned.
Result<CallResult> GaugeDriver::CallRoutine(uint32_t routine, std::span<const uint32_t> arguments,
                                            const std::string& name, int x87_results) {
  // A copy, so the routine name set here does not stay in options_ for the next call.
  CallOptions options = options_;
  options.routine = name;
  auto result = host_->emulator().Call(routine, arguments, options);
  if (!result) return result;
  // The routine must take exactly 4 bytes per 32-bit argument, e.g. 4 for a callback's single
  // variable address; x87_results is 1 only for callbacks, whose value comes back in ST(0).
  const auto faults =
      ConventionFaults(host_->emulator(), *result, 4 * static_cast<uint32_t>(arguments.size()), x87_results);
  // Of the convention faults found, only the one StackFault picks out fails the call.
  if (const ConventionFault* fault = StackFault(faults)) {
    return Error{host_->emulator().RoutineText(name, routine) + ": " + fault->text};
  }
  return result;
}

Result<CallResult> GaugeDriver::CallLifecycle(uint32_t routine, std::vector<uint32_t> arguments, const char* name) {
  // Clearing first is what lets ModuleCalled and Install see only this routine's service calls.
  host_->services().ClearCalls();
  return CallRoutine(routine, arguments, name, 0);
}

Result<CallResult> GaugeDriver::CallCallback(uint32_t callback, uint32_t variable, const std::string& name) {
  const uint32_t arguments[] = {variable};
  return CallRoutine(callback, arguments, name, 1);
}

bool GaugeDriver::ModuleCalled(PanelService service) const {
  const auto& calls = host_->services().calls();
  return std::any_of(calls.begin(), calls.end(), [&](const ServiceCall& call) {
    // Only a call naming the dial's address counts, so a call naming any other element moves
    // nothing.
    return call.service == service && !call.arguments.empty() && call.arguments[0] == records_.dial_address;
  });
}

Result<CallResult> GaugeDriver::Query() { return CallLifecycle(records_.header.query_routine.raw, {}, "GaugeQuery"); }

Result<CallResult> GaugeDriver::Install(uint32_t host_argument) {
  auto result = CallLifecycle(records_.header.install_routine.raw, {host_argument}, "GaugeInstall");
  for (const ServiceCall& call : host_->services().calls()) {
    // If the routine hands over several lists, the last one is kept; with none, the earlier value
    // stays.
    if (call.service == PanelService::InstallMouseAreas) mouse_areas_ = call.arguments[0];
  }
  return result;
}

Result<std::vector<MouseArea>> GaugeDriver::MouseAreaEntries() const {
  // 0 means no list was handed over, which is an empty list rather than an error.
  if (mouse_areas_ == 0) return std::vector<MouseArea>{};
  auto entries = ReadMouseAreaEntries(host_->emulator(), mouse_areas_);
  if (!entries)
    return Error{"the mouse area list at " + host_->AddressText(mouse_areas_) + ": " + entries.error().message};
  return entries;
}

Result<CallResult> GaugeDriver::Initialize() {
  return CallLifecycle(records_.header.initialize_routine.raw, {}, "GaugeInitialize");
}

Result<CallResult> GaugeDriver::Update() {
  auto result = CallLifecycle(records_.header.update_routine.raw, {}, "GaugeUpdate");
  if (!result) return result;
  // Elements move only when the routine asked for it with the dial; otherwise the states keep
  // their last values.
  if (ModuleCalled(PanelService::UpdateElements)) {
    if (auto status = UpdateElements(); !status) return status.error();
  }
  return result;
}

Result<CallResult> GaugeDriver::Generate(uint32_t host_argument) {
  return CallLifecycle(records_.header.generate_routine.raw, {host_argument}, "GaugeGenerate");
}

Result<CallResult> GaugeDriver::Draw() { return CallLifecycle(records_.header.draw_routine.raw, {}, "GaugeDraw"); }

Result<CallResult> GaugeDriver::Kill() { return CallLifecycle(records_.header.kill_routine.raw, {}, "GaugeKill"); }

// The host stores a fresh reading before every callback call.
Result<double> GaugeDriver::ShowValue(uint32_t variable, uint32_t token, uint32_t callback, const std::string& name) {
  const uint32_t value = variable + offsetof(HostVariable, value);
  // A host variable outside the module's writable memory is reported under the element's name
  // instead of being written.
  if (!host_->emulator().ModuleMayWrite(value, sizeof(double))) {
    return Error{name + ": the value of its host variable at " + host_->AddressText(variable) +
                 " is not writable memory of the module"};
  }
  if (auto status = host_->emulator().WriteDouble(value, Reading(token)); !status) return status.error();
  // Without a callback the shown value is the reading just stored, read back from memory.
  if (callback == 0) return host_->emulator().ReadDouble(value);
  auto result = CallCallback(callback, variable, name);
  if (!result) return result.error();
  // The callback's ST(0) result, as a double, is the value the element shows.
  return result->st0_double;
}

Status GaugeDriver::UpdateElements() {
  for (size_t i = 0; i < records_.moving.size(); ++i) {
    const MovingElement& element = records_.moving[i];
    ElementState& state = states_[i];
    const std::string name = "the value callback of the element at " + host_->AddressText(element.address);
    if (const NeedleElement* needle = element.needle()) {
      auto shown = ShowValue(element.address + offsetof(NeedleElement, source), needle->source.token,
                             needle->value_callback.raw, name);
      if (!shown) return shown.error();
      state.shown_x = *shown;
      state.target = AngleForValue(state.scale, *shown);
      // A value the scale gives no angle for leaves the needle where it is.
      if (std::isnan(state.target)) state.target = state.angle;
      // Settle counts ticks until this angle reaches the target.
      state.angle = TurnTowards(state.angle, state.target, needle->max_degrees_per_tick);
    } else if (const MovingImageElement* image = element.image()) {
      auto x = ShowValue(element.address + kImageX, image->source_x.token, image->callback_x.raw, name + " (x)");
      if (!x) return x.error();
      auto y = ShowValue(element.address + kImageY, image->source_y.token, image->callback_y.raw, name + " (y)");
      if (!y) return y.error();
      state.shown_x = WithinLimits(*x, image->min_x, image->max_x);
      state.shown_y = WithinLimits(*y, image->min_y, image->max_y);
    }
  }
  return Ok();
}

bool GaugeDriver::Settled() const {
  return std::all_of(states_.begin(), states_.end(),
                     [](const ElementState& state) { return state.angle == state.target; });
}

Status GaugeDriver::Tick() {
  if (auto updated = Update(); !updated) return updated.error();
  if (auto drawn = Draw(); !drawn) return drawn.error();
  return Ok();
}

Result<int> GaugeDriver::Settle(int max_ticks) {
  // Counting from 1 returns the number of ticks run: settling after the first tick returns 1. A
  // max_ticks of 0 or less runs none and fails.
  for (int ticks = 1; ticks <= max_ticks; ++ticks) {
    if (auto status = Tick(); !status) return status.error();
    if (Settled()) return ticks;
  }
  return Error{"the needles had not settled after " + std::to_string(max_ticks) + " ticks"};
}

}  // namespace host
