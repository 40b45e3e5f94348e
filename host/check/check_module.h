// Checks a gauge module, ours or anyone's, against the record formats and
// the contracts of its routines, as the host relies on them.
//
//   auto findings = host::CheckModule("dist/engtemp.dll");
//   if (!findings) report_unusable(findings.error().message);  // "dist/engtemp.dll: no such file"
//   for (const host::Finding& finding : *findings) print(finding.family, finding.text);
#pragma once

#include <filesystem>
#include <vector>

#include "host/common.h"
#include "host/model/finding.h"
#include "host/module/module_host.h"

namespace host {

// Every finding of every rule family; none means the module is clean. An
// error means the file cannot be checked at all (missing, unreadable, not a
// 32-bit PE library, without the Linkage or ImportTable export); its message
// begins with the path.
// The check spends at most `limits` on the module's routines; a module that
// needs more gets a finding and the rules after it are not run.
Result<std::vector<Finding>> CheckModule(const ModuleFile& file, const BudgetLimits& limits = {},
                                         const std::function<void(const Finding&)>& on_finding = {});
Result<std::vector<Finding>> CheckModule(const std::filesystem::path& path, const BudgetLimits& limits = {});

}  // namespace host
