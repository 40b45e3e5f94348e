// The readable report of `gaugehost inspect`: the module, its gauge and
// element tree, failure lists, mouse areas, resources and version block.
#pragma once

#include <ostream>

#include "tools/gaugehost/module_report.h"

namespace gaugehost {

void WriteInspectionText(const Inspection& inspection, std::ostream& out);

}  // namespace gaugehost
