// ImportTable: entry 0 asks for the host's panel services and holds 0 until
// the host writes its table's address there; entry 1 ends the table. The
// host writes into the record, so it must lie in writable data.
#include <string>

#include "host/check/rules.h"
#include "host/common.h"

namespace host {

void CheckImportTable(const CheckContext& context, Findings& findings) {
  if (!context.walk.imports) return;
  const ImportEntry* entries = context.walk.imports->entries;
  const uint32_t address = context.module.records().import_table_address();
  const std::string subject = "ImportTable at " + context.module.At(address);
  if (entries[0].import_id != kPanelServicesImportId) {
    findings.Add(rule::kImportTable, subject,
                 "entry 0 import_id is " + Hex(entries[0].import_id) + ", expected " + Hex(kPanelServicesImportId) +
                     " (the host's panel services)");
  }
  if (entries[0].import_ptr.raw != 0) {
    findings.Add(
        rule::kImportTable, subject,
        "entry 0 import_ptr is " + HexWord(entries[0].import_ptr.raw) + " in the file, expected 0: the host fills it");
  }
  if (entries[1].import_id != 0 || entries[1].import_ptr.raw != 0) {
    findings.Add(rule::kImportTable, subject,
                 "entry 1 is (import_id " + Hex(entries[1].import_id) + ", import_ptr " +
                     HexWord(entries[1].import_ptr.raw) + "), expected the all-zero end entry");
  }
  if (auto why = context.module.WhyNotWritable(address, sizeof(ModuleImports))) {
    findings.Add(rule::kImportTable, subject, *why);
  }
}

}  // namespace host
