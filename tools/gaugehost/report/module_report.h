// What `gaugehost inspect` tells about a module, in the order it tells it:
// the file, the gauge, the element tree with each needle's scale, the
// failure lists, the mouse areas, the resources and the version block.
#pragma once

#include "host/inspect/module_overview.h"
#include "tools/gaugehost/report/report_writer.h"

namespace gaugehost {

void WriteInspectReport(const host::Inspection& inspection, ReportWriter& writer);

}  // namespace gaugehost
