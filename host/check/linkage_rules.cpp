// Linkage, the module descriptor: the host's module code, the two module
// routines, three reserved words and a list of one gauge. That the gauge's
// header can be reached at all is the record walk's to report.
#include <string>

#include "host/check/rules.h"
#include "host/check/zero_fields.h"
#include "host/common.h"

namespace host {

namespace {

constexpr ZeroField kReserved[] = {{"reserved word", offsetof(ModuleLinkage, reserved), 12}};

}  // namespace

void CheckLinkage(const CheckContext& context, Findings& findings) {
  if (!context.walk.linkage) return;
  const ModuleLinkage& linkage = *context.walk.linkage;
  const std::string subject = "Linkage at " + context.module.At(context.module.records().linkage_address());
  if (linkage.module_id != kModuleId) {
    findings.Add(
        rule::kLinkage, subject,
        "module_id is " + Hex(linkage.module_id) + ", expected " + Hex(kModuleId) + " (the host's module code)");
  }
  const std::pair<const char*, uint32_t> routines[] = {{"load_routine", linkage.load_routine.raw},
                                                       {"unload_routine", linkage.unload_routine.raw}};
  for (const auto& [field, address] : routines) {
    if (auto why = context.module.WhyNotCode(address)) {
      findings.Add(rule::kLinkage, subject, std::string(field) + " " + *why + ", expected a routine of the module");
    }
  }
  ExpectZero(linkage, kReserved, rule::kLinkage, subject, findings);
  if (linkage.gauge_list[1].raw != 0) {
    findings.Add(rule::kLinkage, subject,
                 "gauge_list entry 1 is " + context.module.At(linkage.gauge_list[1].raw) +
                     ", expected 0: a module lists one gauge, then the zero end");
  }
}

}  // namespace host
