// The checker's rule families, one file each. Each looks at its part of the
// module and adds a finding for every fault it sees; none stops the others.
#pragma once

#include <cstdint>
#include <optional>

#include "host/check/check_context.h"
#include "host/model/finding.h"

namespace host {

// The Windows versions the image asks for, and section access.
void CheckImage(const CheckContext& context, Findings& findings);
// Exactly the two data exports, and no imports.
void CheckExports(const CheckContext& context, Findings& findings);
// Linkage: module code, module routines, reserved words, one gauge.
void CheckLinkage(const CheckContext& context, Findings& findings);
// ImportTable: the panel services entry with its host-owned pointer still 0, then the end entry.
void CheckImportTable(const CheckContext& context, Findings& findings);
// GaugeHeader: version, name, routines, reserved words, default size.
void CheckHeader(const CheckContext& context, Findings& findings);
// The element tree: the root dial, its next-element list, the moving elements and their scales.
void CheckTree(const CheckContext& context, Findings& findings);
// Failure lists: bindings with plausible keys and actions, an all-zero end.
void CheckFailureLists(const CheckContext& context, Findings& findings);
// The mouse area list: balanced, ended, boxes inside the dial, unused fields zero.
void CheckMouseAreas(const CheckContext& context, Findings& findings);
// Bitmaps in the one format the host reads, the version block, the language.
void CheckResources(const CheckContext& context, Findings& findings);
// TLS callbacks, which Windows would run before the library entry routine: none expected.
void CheckTlsCallbacks(const CheckContext& context, Findings& findings);
// The library entry routine and the module routines, before the host binds the module.
void CheckEntryRoutines(const CheckContext& context, Findings& findings);
// The seven lifecycle routines and the service calls they make.
void CheckLifecycle(const CheckContext& context, Findings& findings);
// The value callbacks over a sweep of edge values.
void CheckCallbacks(const CheckContext& context, Findings& findings);

// The mouse area list that GaugeInstall hands InstallMouseAreas, or nothing
// when it cannot be run or hands none.
std::optional<uint32_t> FindMouseAreaList(const ModuleUnderCheck& module, const GaugeWalk& walk);

}  // namespace host
