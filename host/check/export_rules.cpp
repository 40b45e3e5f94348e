// Exports and imports. The host binds a module by the names of exactly two
// data records, Linkage and ImportTable, and hands it every service it may
// call through ImportTable: a module offers nothing else and needs nothing
// from any other module.
#include <string>

#include "host/check/rules.h"
#include "host/common.h"

namespace host {

namespace {

bool IsBindingRecord(const std::string& name) { return name == "Linkage" || name == "ImportTable"; }

void CheckExport(const ModuleUnderCheck& module, const Export& entry, Findings& findings) {
  const std::string subject =
      entry.name.empty() ? "export ordinal " + std::to_string(entry.ordinal) : "export " + entry.name;
  if (!IsBindingRecord(entry.name)) {
    findings.Add(rule::kExports, subject, "a module exports only Linkage and ImportTable");
    return;
  }
  if (entry.forwarder) {
    findings.Add(rule::kExports, subject, "is forwarded to " + *entry.forwarder + ", expected a record of the module");
    return;
  }
  const uint32_t address = module.base() + entry.rva;
  const Section* section = module.SectionHolding(address, 1);
  if (!section) {
    findings.Add(rule::kExports, subject, "lies at " + module.At(address) + ", in no section of the module");
  } else if (!module.WhyNotCode(address)) {
    findings.Add(rule::kExports, subject,
                 "lies at " + module.At(address) + " in " + section->name + ", which is code; expected data");
  }
}

// "KERNEL32.dll!ExitProcess", or "KERNEL32.dll!#23" for an import by ordinal.
std::string ImportName(const ImportedModule& imported, const ImportedFunction& function) {
  std::string name = imported.name + "!";
  if (!function.ordinal) return name + function.name;
  name += '#';
  return name + std::to_string(*function.ordinal);
}

}  // namespace

void CheckExports(const CheckContext& context, Findings& findings) {
  for (const Export& entry : context.module.image().exports()) CheckExport(context.module, entry, findings);
  for (const ImportedModule& imported : context.module.image().imports()) {
    const std::string problem = "a module imports nothing: the host hands it its services through ImportTable";
    if (imported.functions.empty()) findings.Add(rule::kExports, "import of " + imported.name, problem);
    for (const ImportedFunction& function : imported.functions) {
      findings.Add(rule::kExports, "import " + ImportName(imported, function), problem);
    }
  }
}

}  // namespace host
