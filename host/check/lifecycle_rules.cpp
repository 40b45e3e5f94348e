// The seven lifecycle routines, each run on a host as freshly loaded: each makes
// its service calls in the fixed order with the root element, the host's
// argument passed on unchanged, the mouse area list and the header, and the
// image reference (the word the host stores at byte 60 of the root during
// InstallElements, plus 4); each removes its arguments, keeps the caller's
// registers and x87 stack, and writes nothing.
#include <string>
#include <vector>

#include "host/check/lifecycle_routines.h"
#include "host/check/routine_run.h"
#include "host/check/rules.h"
#include "host/common.h"

namespace host {

namespace {

// What the host passes GaugeInstall and GaugeGenerate: a value no routine
// would come up with by chance, so one passed on unchanged is told apart.
constexpr uint32_t kHostArgument = 0x5EED1234;

std::vector<uint32_t> ArgumentsOf(const LifecycleRoutineField& routine) {
  return routine.takes_argument ? std::vector<uint32_t>{kHostArgument} : std::vector<uint32_t>{};
}

// The mouse area list a routine hands a mouse-area service, or 0.
uint32_t AreasPassed(const std::vector<ServiceCall>& calls) {
  for (const ServiceCall& call : calls) {
    const bool mouse_area_service = call.service == PanelService::InstallMouseAreas ||
                                    call.service == PanelService::RegisterMouseAreas ||
                                    call.service == PanelService::UnregisterMouseAreas;
    if (mouse_area_service && !call.arguments.empty()) return call.arguments[0];
  }
  return 0;
}

void CheckRoutine(const CheckContext& context, const LifecycleRoutineField& routine, Findings& findings) {
  const uint32_t address = routine.address(*context.walk.header);
  // The header's rules report a routine that is not code.
  if (context.module.WhyNotCode(address)) return;
  const std::string name(routine.name);
  const std::string subject = context.module.RoutineText(name, address);
  auto host = context.module.FreshHost(true);
  if (!host) {
    findings.Add(rule::kLifecycle, subject, host.error().message);
    return;
  }
  const std::vector<uint32_t> arguments = ArgumentsOf(routine);
  auto run = RunRoutine(context.module, **host, address, arguments, name);
  if (!run) {
    findings.Add(rule::kLifecycle, run.error().message);
    return;
  }
  if (auto slow = TooSlow(run->result)) findings.Add(rule::kLifecycle, subject, *slow);
  for (const ConventionFault& fault : ConventionFaults((*host)->emulator(), run->result, 4 * arguments.size(), 0)) {
    findings.Add(rule::kLifecycle, subject, fault.text);
  }
  if (!run->writes.empty()) {
    findings.Add(rule::kLifecycle, subject,
                 WriteText(context.module, run->writes.front()) + ", expected it to write nothing");
  }
  const LifecycleValues values = {
      .root = context.walk.root_address,
      .header = context.walk.header_address,
      // When GaugeInstall could not show the list (a finding of its own says
      // why), the routine's own list stands in; the rest is still checked.
      .areas = context.mouse_areas.value_or(AreasPassed(run->calls)),
      .image_reference = (*host)->services().image_record_address() + kImageReferenceOffset,
      .host_argument = kHostArgument,
  };
  if (const std::vector<ServiceCall> expected = routine.calls(values); run->calls != expected) {
    findings.Add(rule::kLifecycle, subject,
                 "called " + CallsText(context.module, run->calls, run->unrecorded_calls) + "; expected " +
                     CallsText(context.module, expected));
  }
}

}  // namespace

std::optional<uint32_t> FindMouseAreaList(const ModuleUnderCheck& module, const GaugeWalk& walk) {
  if (!walk.header) return std::nullopt;
  const uint32_t install = walk.header->install_routine.raw;
  if (module.WhyNotCode(install)) return std::nullopt;
  auto host = module.FreshHost(true);
  if (!host) return std::nullopt;
  const uint32_t arguments[] = {kHostArgument};
  auto run = RunRoutine(module, **host, install, arguments, "GaugeInstall");
  if (!run) return std::nullopt;
  for (const ServiceCall& call : run->calls) {
    if (call.service == PanelService::InstallMouseAreas) return call.arguments[0];
  }
  return std::nullopt;
}

void CheckLifecycle(const CheckContext& context, Findings& findings) {
  if (!context.walk.header) return;
  for (const LifecycleRoutineField& routine : kLifecycleRoutines) CheckRoutine(context, routine, findings);
}

}  // namespace host
