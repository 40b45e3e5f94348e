// gaugehost inspect: everything a panel designer wants to know about a
// module, or about several, as a readable report or as JSON.
#include <algorithm>
#include <cstdint>

#include "host/inspect/module_overview.h"
#include "support/in_parallel.h"
#include "tools/gaugehost/module_overview_reader.h"
#include "tools/gaugehost/report/json_report_writer.h"
#include "tools/gaugehost/report/module_report.h"
#include "tools/gaugehost/report/text_report_writer.h"
#include "tools/gaugehost/verbs.h"
#include "tools/gaugehost/worker_links.h"

namespace gaugehost {

namespace {

constexpr std::string_view kDescription =
    "Loads each module at its preferred base, reads its records and runs GaugeInstall once to learn\n"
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
    "Of several modules, each one's report follows the one before in the order given, after a blank\n"
    "line, and opens with the line that names its file; --json then writes one JSON array of their\n"
    "documents, in the order given.\n"
    "\n"
    "Exit status 2, with one line on standard error, when a file cannot be loaded as a module, or when\n"
    "its records or mouse areas cannot be read; the report then shows what could be read. A file that\n"
    "cannot be loaded has no report, and the other modules are reported all the same.";

support::Result<host::Inspection> InspectFile(const std::string& path) {
  auto file = host::ReadModuleFile(path);
  if (!file) return file.error();
  return InspectModule(*file, WorkerLinks());
}

int RunInspect(const Invocation& invocation, const VerbContext& context) {
  const std::vector<std::string>& paths = invocation.positionals;
  const bool json = invocation.Has("--json");
  int status = kExitOk;
  Json documents = Json::array();
  bool reported = false;
  // Each module is inspected in its own worker, the workers at once; each
  // report is written in the order given, as soon as it and those before it
  // are done, and the JSON documents once all are.
  auto take = [&](size_t i, const support::Result<host::Inspection>& inspection) {
    if (!inspection) {
      status = std::max(status, context.Unusable(inspection.error()));
      return;
    }
    if (json) {
      JsonReportWriter writer;
      WriteInspectReport(*inspection, writer);
      documents.push_back(writer.document());
    } else {
      if (reported) context.out() << "\n";
      TextReportWriter writer(context.out());
      WriteInspectReport(*inspection, writer);
      context.out().flush();
    }
    reported = true;
    if (inspection->problem) status = std::max(status, context.Unusable({paths[i] + ": " + *inspection->problem}));
  };
  auto inspect = [&](size_t i) { return InspectFile(paths[i]); };
  support::InParallelInOrder(paths.size(), inspect, take);
  // One module's document stands alone, as it always has.
  if (json && paths.size() > 1) WriteJson(documents, context.out());
  if (json && paths.size() == 1 && reported) WriteJson(documents.front(), context.out());
  return status;
}

}  // namespace

Verb InspectVerb() {
  return {
      .name = "inspect",
      .summary = "show each module's gauge, elements, scales, failures, mouse areas, resources, version",
      .arguments = "MODULE.dll...",
      .description = kDescription,
      .options = {{.name = "--json",
                   .help = "write the report as one JSON document; of several modules, an array of them"}},
      .min_positionals = 1,
      .max_positionals = SIZE_MAX,
      .run = RunInspect,
      .runs_modules = true,
  };
}

}  // namespace gaugehost
