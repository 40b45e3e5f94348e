// The routines that may run before the host binds the module: the library
// entry routine, which answers every notification with success and touches
// nothing, and the module routines OnModuleLoad and OnModuleUnload, which do
// nothing. They run here with ImportTable still empty, so a routine that
// calls a panel service faults on the null table.
#include <string>

#include "host/check/routine_run.h"
#include "host/check/rules.h"
#include "host/common.h"

namespace host {

namespace {

constexpr uint32_t kEntryArgumentBytes = 12;

struct Notification {
  uint32_t reason;
  const char* name;
};
constexpr Notification kNotifications[] = {
    {1, "process attach"}, {2, "thread attach"}, {3, "thread detach"}, {0, "process detach"}};

// What a routine that must do nothing did all the same; true when it ran.
bool CheckQuietRun(const ModuleUnderCheck& module, const Result<RoutineRun>& run, const std::string& subject,
                   uint32_t argument_bytes, Findings& findings) {
  if (!run) {
    findings.Add(rule::kEntry, run.error().message + " (run before the host fills ImportTable)");
    return false;
  }
  if (auto slow = TooSlow(run->result)) findings.Add(rule::kEntry, subject, *slow);
  for (const ConventionFault& fault : ConventionFaults(module.records().emulator(), run->result, argument_bytes, 0)) {
    findings.Add(rule::kEntry, subject, fault.text);
  }
  if (!run->writes.empty()) {
    findings.Add(rule::kEntry, subject, WriteText(module, run->writes.front()) + ", expected it to write nothing");
  }
  return true;
}

void CheckLibraryEntry(const ModuleUnderCheck& module, Findings& findings) {
  auto host = module.FreshHost(false);
  if (!host) {
    findings.Add(rule::kEntry, "library entry routine", host.error().message);
    return;
  }
  const uint32_t entry = (*host)->entry_point();
  // A library without an entry routine is one whose loading always succeeds.
  if (entry == 0) return;
  const std::string name = "library entry routine";
  const std::string subject = module.RoutineText(name, entry);
  for (const Notification& notification : kNotifications) {
    const uint32_t arguments[] = {(*host)->base(), notification.reason, 0};
    auto run = RunRoutine(module, **host, entry, arguments, name + " for " + notification.name);
    if (!CheckQuietRun(module, run, subject + " for " + notification.name, kEntryArgumentBytes, findings)) return;
    if (run->result.eax != 1) {
      findings.Add(rule::kEntry, subject,
                   "returned " + std::to_string(run->result.eax) + " for " + notification.name + ", expected 1");
    }
  }
}

void CheckModuleRoutine(const ModuleUnderCheck& module, const char* field, uint32_t routine, Findings& findings) {
  // Linkage's rules report a routine that is not code.
  if (module.WhyNotCode(routine)) return;
  auto host = module.FreshHost(false);
  if (!host) {
    findings.Add(rule::kEntry, field, host.error().message);
    return;
  }
  CheckQuietRun(module, RunRoutine(module, **host, routine, {}, field), module.RoutineText(field, routine), 0,
                findings);
}

}  // namespace

void CheckEntryRoutines(const CheckContext& context, Findings& findings) {
  CheckLibraryEntry(context.module, findings);
  if (!context.walk.linkage) return;
  CheckModuleRoutine(context.module, "load_routine", context.walk.linkage->load_routine.raw, findings);
  CheckModuleRoutine(context.module, "unload_routine", context.walk.linkage->unload_routine.raw, findings);
}

}  // namespace host
