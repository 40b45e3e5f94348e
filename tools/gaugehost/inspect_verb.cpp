// gaugehost inspect: everything a panel designer wants to know about a
// module, as a readable report or as JSON.
#include <algorithm>

#include "host/inspect/module_overview.h"
#include "tools/gaugehost/report/inspect_report.h"
#include "tools/gaugehost/report/json_report_writer.h"
#include "tools/gaugehost/report/text_report_writer.h"
#include "tools/gaugehost/verbs.h"
#include "tools/gaugehost/worker/in_worker.h"

namespace gaugehost {

namespace {

constexpr std::string_view kDescription =
    "Loads the module at its preferred base, reads its records and runs GaugeInstall once to learn\n"
    "its mouse areas, then shows: the gauge's name and default size; the element tree, the dial and\n"
    "then each moving element in list order, with bitmap, position, pivot, image flags, variable\n"
    "token, callback, needle tip, turning limit and, for a needle, its scale table with each point's\n"
    "bearing (degrees clockwise from straight up, seen from the needle's position) and distance; the\n"
    "failure lists and the elements that name them; the mouse areas as a nested outline; the\n"
    "resources; the version block.\n"
    "\n"
    "--json writes the same facts as one JSON document. Addresses are strings of eight hexadecimal\n"
    "digits (\"0x10002050\"), null when the address is null; numbers read back as the same double;\n"
    "NaN and the infinities, which JSON has no numbers for, are the strings \"NaN\", \"Infinity\" and\n"
    "\"-Infinity\"; a byte of a text that is not UTF-8 becomes U+FFFD. A part that could not be read\n"
    "is null, and \"problem\" says why.\n"
    "\n"
    "Exit status 2, with one line on standard error, when the file cannot be loaded as a module, or\n"
    "when its records or mouse areas cannot be read; the report then shows what could be read.";

int RunInspect(const Invocation& invocation, const VerbContext& context) {
  const std::string& path = invocation.positionals.front();
  auto file = host::ReadModuleFile(path);
  auto inspection = file ? InspectInWorker(*file) : support::Result<host::Inspection>(file.error());
  if (!inspection) return context.Unusable(inspection.error());
  if (invocation.Has("--json")) {
    JsonReportWriter json;
    WriteInspectReport(*inspection, json);
    WriteJson(json.document(), context.out());
  } else {
    TextReportWriter text(context.out());
    WriteInspectReport(*inspection, text);
  }
  if (inspection->problem) return context.Unusable({path + ": " + *inspection->problem});
  return kExitOk;
}

}  // namespace

Verb InspectVerb() {
  return {
      .name = "inspect",
      .summary = "show a module's gauge, elements, scales, failures, mouse areas, resources, version",
      .arguments = "MODULE.dll",
      .description = kDescription,
      .options = {{.name = "--json", .help = "write the report as one JSON document"}},
      .min_positionals = 1,
      .max_positionals = 1,
      .run = RunInspect,
  };
}

}  // namespace gaugehost
