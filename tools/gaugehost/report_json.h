// The report of `gaugehost inspect --json`: the same facts as the readable
// report, as one JSON document (see json_writer.h for how texts and numbers
// are written). Addresses are strings of eight hexadecimal digits,
// "0x10002050"; a null address and a part that could not be read are null,
// and "problem" says why.
#pragma once

#include <ostream>

#include "tools/gaugehost/module_report.h"

namespace gaugehost {

void WriteInspectionJson(const Inspection& inspection, std::ostream& out);

}  // namespace gaugehost
