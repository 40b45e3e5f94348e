// What `gaugehost inspect` shows of a module: what its file tells, read
// here, and its records and mouse areas from its gauge opened behind a
// worker link, without running anything after GaugeInstall.
#pragma once

#include "host/inspect/module_overview.h"
#include "host/session/worker_link.h"

namespace gaugehost {

// A worker that ends leaves the report with what it had and `problem` saying
// what happened. An error: the file cannot be loaded as a module.
support::Result<host::Inspection> InspectModule(const host::ModuleFile& file, const host::LinkStarter& links);

}  // namespace gaugehost
